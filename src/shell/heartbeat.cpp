/*
 * Runs a periodic background loop that refreshes what the client knows of the logged-in investor
 * and mirrors it in the windows. TTimer10Thread repeats a pass; Heartbeat::Pass reloads settings
 * and keys, then launches one worker per check, whose body queries on a connection of its own and
 * hands the result to the window thread through the Host callbacks. The session count taken at the
 * start of a pass travels with its work, so results arriving after a log-out are dropped.
 * registerHeartbeat wires it all to the hub window and must run before the hub's links can start
 * the loop.
 */
#include "shell/heartbeat.h"
#include "platform/link.h"
#include "platform/thread_sanitizer.h"

#include "core/activity_log.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/message_store.h"
#include "core/schema.h"
#include "core/settings.h"
#include "exchange/exchange_caches.h"
#include "platform/config.h"
#include "platform/seams.h"
#include "platform/session_end.h"
#include "platform/window_base.h"
#include "platform/window_thread.h"
#include "shell/automated_trading_notice_window.h"
#include "shell/delisting_window.h"
#include "shell/login_flow.h"
#include "shell/product_hub_window.h"
#include "shell/product_menu_windows.h"
#include "shell/product_states.h"
#include "shell/shared_helpers.h"

#include <QLabel>
#include <QRegularExpression>

#include <chrono>
#include <mutex>

namespace heartbeat {

using workers::Process;

namespace {
// Queries name tables logically; the schema supplies the name the database really uses, so a table
// name written directly into a query would bypass that mapping.
QString table(const char* logical) { return db::Schema::physicalName(QString::fromLatin1(logical)); }

// Guards both g_current and g_versionCheck. It is not recursive, so no callback may be run while
// it is held.
std::mutex g_currentMutex;
// Weak on purpose: the holder under the hub window owns the heartbeat, and this entry must not
// prolong its life.
std::weak_ptr<Heartbeat> g_current;
// Registered by the start-up, checked with the program.
platform::Link<void()> g_versionCheck{"heartbeat", "versionCheck"};
} // namespace

// ---- Rules -----------------------------------------------------------------------------------

TRemovalList delistingNotices(const TCurrencies& currencies, const QString& word) {
    // Keeps a currency when its notice contains "remov" in any letter case, so "Will be REMOVED"
    // and "removal planned" both match while an empty notice does not. The order of the currencies
    // is kept.
    TRemovalList list;
    for (const TCurrency& c : currencies) {
        if (!c.Notice.toLower().contains(QLatin1String("remov"))) continue;
        QString notice = c.Notice;
        // The emptiness test matters: QString::replace with an empty search text would insert the
        // replacement between the characters of the notice. The filter above looked at the notice
        // before this replacement.
        if (!word.isEmpty()) notice.replace(word, QStringLiteral("Quillmont"), Qt::CaseInsensitive);
        list.append(RRemoval{c.Symbol, notice});
    }
    return list;
}

QString delistingWord() {
    // The word is stored enciphered in the configuration and is deciphered again at each call, so
    // a changed configuration value is picked up by the next removal check.
    return Decipher(platform::Config::current().text(QStringLiteral("heartbeat/delisting_word")));
}

TPartnerList readPartners(const db::ConnectionPtr& connection, const QString& loginKey) {
    // The result columns fill RPartner1 by position, so the select list and the record's fields
    // must change together. Ordering by id keeps the list stable from pass to pass.
    db::Query q(connection, QStringLiteral("select id, c1, c2, c3, c4, c5 from %1 where c3=? order by id").arg(table("Partners")));
    q.bind(loginKey);
    q.exec();
    TPartnerList list;
    while (q.next()) list.append(RPartner1{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5)});
    return list;
}

int countUnread(const db::ConnectionPtr& connection, const QString& tr, const QString& investorKey) {
    db::Query q(connection, QStringLiteral("select count(c2) from %1 where c12=? and c2=?").arg(table("Messages")));
    q.bind(tr).bind(investorKey);
    q.exec();
    // Without a result row the count is 0, which callers cannot tell from a real count of none.
    return q.next() ? MyStrToInt(q.text(0)) : 0;
}

int countPartnerRequests(const db::ConnectionPtr& connection, const QString& referralCode) {
    db::Query q(connection, QStringLiteral("select count(c2) from %1 where c2=?").arg(table("PartnersRequests")));
    q.bind(referralCode);
    q.exec();
    return q.next() ? MyStrToInt(q.text(0)) : 0;
}

void ProductStates::applyTo(RInvestor& r) const {
    // The members are named after the columns they were read from; this is the one place here that
    // pairs them with the investor's fields.
    r.AutomatedTradingActivated = c132;
    r.ConsumerAccountActivated = c133;
    r.RegularSavingsActivated = c134;
    r.SwapBalanceActivated = c138;
    r.DepositDistributionActivated = c146;
    r.SafeBoxActivated = c154;
    r.TaxAdvisorActivated = c165;
    r.FreeTradingActivated = c171;
}

std::optional<ProductStates> readProductStates(const db::ConnectionPtr& connection, const QString& loginKey) {
    // ProductStates is filled by position from these eight columns: a column added or moved here
    // needs the same change in the initialiser below and in the struct.
    db::Query q(connection, QStringLiteral("select c132,c133,c134,c138,c146,c154,c165,c171 from %1 where c1=?")
                                .arg(table("Investors")));
    q.bind(loginKey);
    q.exec();
    // No row is reported apart from a row with empty texts, so the caller can leave the investor's
    // record untouched instead of clearing its states.
    if (!q.next()) return std::nullopt;
    return ProductStates{q.text(0), q.text(1), q.text(2), q.text(3), q.text(4), q.text(5), q.text(6), q.text(7)};
}

std::optional<QPair<QString, QString>> readFeeMonth(const db::ConnectionPtr& connection, const QString& loginKey,
                                                     FeeCheck check) {
    // Both checks share one query shape and differ in the column pair alone. The first column is
    // taken as the month and the second as the year, which is how feeBody unpacks the pair.
    const QString columns = check == FeeCheck::Paid ? QStringLiteral("c115,c116") : QStringLiteral("c166,c167");
    db::Query q(connection, QStringLiteral("select %1 from %2 where c1=?").arg(columns, table("Investors")));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return std::nullopt;
    return QPair<QString, QString>{q.text(0), q.text(1)};
}

// ---- Loop ------------------------------------------------------------------------------------

TTimer10Thread::TTimer10Thread(Heartbeat& heartbeat) : heartbeat_(heartbeat) {
    setObjectName(QStringLiteral("Form73.TTimer10Thread"));
}

TTimer10Thread::~TTimer10Thread() {
    // The interruption is requested before the wait; otherwise the loop would go on with its
    // passes and the wait would not end.
    requestStop();
    // It may be waiting for a call of its own on the window thread.
    platform::WaitForThreadRunningHandOffs(this);
}

// Only sets the flag. The loop sees it between passes and within about 20 ms while sleeping; a
// pass already under way is not cut short by it.
void TTimer10Thread::requestStop() { requestInterruption(); }

// Cuts the current sleep short. The flag stays set until the next loop body clears it, so a
// request made shortly before the sleep begins is not lost.
void TTimer10Thread::passNow() { passNow_.store(true); }

// Returns true when the next pass is due, either by time or by passNow, and false when the thread
// must end. A negative period counts as 0 and returns true at once unless a stop was requested.
bool TTimer10Thread::sleepFor(int ms) {
    // A steady clock keeps the sleep's length independent of changes to the system time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(qMax(0, ms));
    while (!isInterruptionRequested()) {
        if (passNow_.load() || std::chrono::steady_clock::now() >= until) return true;
        // Short slices keep the thread responsive: with a period of 5000 ms, a stop or passNow is
        // noticed after roughly 20 ms rather than at the end.
        QThread::msleep(20);
    }
    return false;
}

void TTimer10Thread::run() {
    QM_MARK_THREAD_END(this);
    const workers::WorkerEnv env = heartbeat_.env();
    for (;;) {
        if (isInterruptionRequested()) return;
        // Each round is a body of its own under RunBody, whose status decides below whether the
        // loop goes on.
        const workers::BodyStatus s = workers::RunBody(env, Process::HeartbeatLoop, this, [this] {
            bool on = false;
            unsigned long session = 0;
            // A pass asked for now is this one.
            passNow_.store(false);
            // Whether the heartbeat is enabled and which session it serves are read in one call on
            // the window thread, so both describe the same moment. The lambda writes to locals,
            // which are read as soon as the call returns.
            workers::RunOnWindowThread([&] {
                on = heartbeat_.host().enabled && heartbeat_.host().enabled();
                session = platform::SessionsEnded();
            });
            // Leaves this round's body, not the thread: a disabled heartbeat keeps sleeping and
            // asks again next time.
            if (!on) return;
            ++passes_;
            try {
                heartbeat_.Pass(session);
            } catch (...) {
                // A failed pass ends silently; the next one follows after the sleep.
            }
        });
        // Counts rounds, including those that found the heartbeat disabled; passes_ counts just
        // the rounds that went on to a pass.
        ++loops_;
        // These two outcomes end the thread for good, and a later start() builds a new one. With
        // other outcomes the loop sleeps and tries again.
        if (s == workers::BodyStatus::NotRunning || s == workers::BodyStatus::Failed) return;
        // The period is read afresh for each sleep, so a changed timing applies from the next one
        // without restarting the loop.
        if (!sleepFor(workers::CurrentTiming().periodMs)) return;
    }
}

// ---- Heartbeat --------------------------------------------------------------------------------

namespace {
// A check worker: its body gets the worker's own connection.
class CheckWorker final : public workers::Worker {
public:
    CheckWorker(workers::WorkerId id, workers::WorkerEnv env, std::function<void(const db::ConnectionPtr&)> body,
                std::function<void()> noGuard)
        : workers::Worker(std::move(id), env), body_(std::move(body)), noGuard_(std::move(noGuard)) {}

protected:
    // The connection is made inside Execute, so it belongs to this worker's run and is not shared
    // with the pass or with other checks.
    void Execute() override { body_(NewConnection()); }
    void Ended(workers::BodyStatus status) override {
        // The fallback runs for the NoGuard outcome alone; a body that failed in another way does
        // not trigger it.
        if (status == workers::BodyStatus::NoGuard && noGuard_) noGuard_();
    }

private:
    std::function<void(const db::ConnectionPtr&)> body_;
    std::function<void()> noGuard_;
};
} // namespace

Heartbeat::Heartbeat(Host host, workers::WorkerEnv env, exchange::ExchangeCaches* caches, TForm3* mailer)
    : host_(std::move(host)), env_(env), caches_(caches), mailer_(mailer) {}

// Ends the loop while the members it uses through its heartbeat reference still exist.
Heartbeat::~Heartbeat() { stop(); }

// Returns null when the program state does not allow a start, otherwise the running loop. At most
// one loop runs per heartbeat.
QThread* Heartbeat::start() {
    if (!env_.S().CanStart()) return nullptr;
    if (loop_ && loop_->isRunning()) {
        // A later log-in: its first pass comes now, not after the sleep the
        // loop began for the session before.
        loop_->passNow();
        return loop_.get();
    }
    // Reached on the first start and after a loop has ended. Replacing the pointer destroys a
    // finished thread object, whose destructor waits for it.
    loop_ = std::make_unique<TTimer10Thread>(*this);
    loop_->start();
    return loop_.get();
}

void Heartbeat::stop() {
    if (loop_) {
        loop_->requestStop();
        // Waits with hand-offs still running, since the loop may itself be waiting for a call on
        // the window thread; a plain wait there could block both. The thread object is kept, so
        // start() can follow.
        platform::WaitForThreadRunningHandOffs(loop_.get());
    }
}

// Runs the call whatever the session; an empty function is ignored. Callers pass lambdas that
// refer to their own locals, so the call has to be finished when this returns.
void Heartbeat::onWindow(const std::function<void()>& call) const {
    if (call) workers::RunOnWindowThread(call);
}

void Heartbeat::onWindow(unsigned long session, const std::function<void()>& call) const {
    if (call) workers::RunOnWindowThread([&] {
        // The session is compared when the call runs on the window thread, not when it is
        // requested. If a pass began at count 3 and a log-out made it 4 meanwhile, the result is
        // dropped.
        if (platform::SessionsEnded() == session) call();
    });
}

// For steps that write to the database or open notices with stored answers: they wait until no
// transaction is held, unlike the two onWindow forms. The session is not checked here, so the
// caller's lambda must do it.
void Heartbeat::onWindowToWrite(const std::function<void()>& call) const {
    if (call) workers::RunOnWindowThreadOutsideHeldTransactions(env_, call);
}

void Heartbeat::Pass(unsigned long session) {
    // Each step first: the pass's session still lasts (a log-out during the
    // pass ends it; the next log-in's pass follows).
    const auto lasts = [session] { return platform::SessionsEnded() == session; };
    int connected = 0;
    workers::RunOnWindowThread([&] { connected = env_.Db().CheckConnection(); });
    // Only the result 1 lets the pass go on; without a connection it ends here and the loop tries
    // again after its sleep.
    if (connected != 1 || !lasts()) return;
    settings::Load_Options(env_.S(), env_.Db());
    onWindow(session, host_.checkNewVersion);
    // The keys are read here, on a connection of the pass's own, and only
    // taken into the investor's record (Investor_Keys keeps a record of
    // another investor as it is).
    if (const db::ConnectionPtr keys = env_.Db().NewConnection(); keys && lasts()) Investor_Keys(env_.S(), keys);
    onWindow(session, host_.refreshApp);
    // Each of these only launches a worker, and the returned bool is ignored, so one that cannot
    // start does not hold back the rest. The workers may finish in a different order from this
    // list.
    for (bool (Heartbeat::*check)(unsigned long) :
         {&Heartbeat::LoadPartners, &Heartbeat::RefreshProductActivation, &Heartbeat::Check_Partners_Request,
          &Heartbeat::NewMessagesCount, &Heartbeat::Check_Removal, &Heartbeat::IsCAFeePaid, &Heartbeat::IsCAFeeRequest}) {
        if (!lasts()) return;
        (this->*check)(session);
    }
    if (!lasts()) return;
    activity::IsFromBannedCountry(env_);
    // Launched last because its findings can end the session, which would make the remaining steps
    // of the pass pointless.
    AccountControl(session);
}

// Puts the windows and lists back to the state of no investor: badges, icons and warnings off,
// caption for "0", withdraw controls visible. Results still on their way from workers of the ended
// session are stopped by the session test in onWindow.
void Heartbeat::sessionEnded() {
    if (host_.setUnreadCount) host_.setUnreadCount(0);
    if (host_.setPartnerRequestBadge) host_.setPartnerRequestBadge(false);
    if (host_.setDelistingIcon) host_.setDelistingIcon(false);
    if (host_.setFeeWarning) host_.setFeeWarning(false);
    if (host_.setSpecialAttention) host_.setSpecialAttention(accountcontrol::specialAttentionCaption(QStringLiteral("0")));
    if (host_.setWithdrawSelectedVisible) host_.setWithdrawSelectedVisible(true);
    env_.S().PartnerList.replace(TPartnerList{});
    env_.S().RemovalList.replace(TRemovalList{});
}

bool Heartbeat::launch(Process process, std::function<void(const db::ConnectionPtr&)> body, std::function<void()> noGuard) {
    // The worker's lambdas hold this shared pointer, which keeps the heartbeat alive while they
    // exist. That is what makes the raw this captured by the bodies valid, and it requires the
    // heartbeat to be owned by a shared_ptr.
    auto self = shared_from_this();
    auto* w = new CheckWorker(workers::WorkerId(process), env_,
                              [self, body = std::move(body)](const db::ConnectionPtr& c) { body(c); },
                              noGuard ? std::function<void()>([self, noGuard] { noGuard(); }) : std::function<void()>());
    return workers::Worker::Launch(w);
}

bool Heartbeat::LoadPartners(unsigned long session) {
    return launch(Process::LoadPartners, [this, session](const db::ConnectionPtr& c) { partnersBody(c, session); });
}
bool Heartbeat::NewMessagesCount(unsigned long session) {
    return launch(Process::NewMessagesCount, [this, session](const db::ConnectionPtr& c) { unreadBody(c, session); });
}
bool Heartbeat::Check_Removal(unsigned long session) {
    // The connection is left unused: this check works from the cached currency list, not from the
    // database.
    return launch(Process::CheckRemoval, [this, session](const db::ConnectionPtr&) { removalBody(session); });
}
bool Heartbeat::AccountControl(unsigned long session) {
    return launch(Process::AccountControl, [this, session](const db::ConnectionPtr& c) { accountControlBody(c, session); });
}
bool Heartbeat::RefreshProductActivation(unsigned long session) {
    return launch(Process::RefreshProductActivation,
                  [this, session](const db::ConnectionPtr& c) { productStatesBody(c, session); });
}
bool Heartbeat::IsCAFeeRequest(unsigned long session) {
    return launch(Process::IsCAFeeRequest,
                  [this, session](const db::ConnectionPtr& c) { feeBody(c, FeeCheck::Requested, session); });
}
bool Heartbeat::IsCAFeePaid(unsigned long session) {
    return launch(Process::IsCAFeePaid, [this, session](const db::ConnectionPtr& c) { feeBody(c, FeeCheck::Paid, session); });
}
bool Heartbeat::Check_Partners_Request(unsigned long session) {
    // When the worker ends without its guard no count is known, so the badge is hidden rather than
    // left showing an earlier answer.
    const auto hide = [this, session] {
        onWindow(session, [this] { if (host_.setPartnerRequestBadge) host_.setPartnerRequestBadge(false); });
    };
    return launch(Process::CheckNewPartnerRequest,
                  [this, session](const db::ConnectionPtr& c) { partnerRequestsBody(c, session); }, hide);
}
bool Heartbeat::WithdrawCAFeeRequest() {
    // Takes no session: it is started through the hub's link on request and is not one of the
    // checks of a pass.
    return launch(Process::WithdrawCAFeeRequest, [this](const db::ConnectionPtr& c) { feeRequestBody(c); });
}

// ---- Bodies ----------------------------------------------------------------------------------

void Heartbeat::partnersBody(const db::ConnectionPtr& connection, unsigned long session) {
    const TPartnerList list = readPartners(connection, env_.S().Investor.snapshot()->login);
    // The query has already run on the worker; only the swap of the finished list happens on the
    // window thread.
    onWindow(session, [&] { env_.S().PartnerList.replace(list); });
}

void Heartbeat::unreadBody(const db::ConnectionPtr& connection, unsigned long session) {
    const QString key = investor::investorKey(*env_.S().Investor.snapshot());
    const int count = countUnread(connection, env_.S().sc.snapshot()->TR, key);
    onWindow(session, [this, count] { if (host_.setUnreadCount) host_.setUnreadCount(count); });
}

void Heartbeat::removalBody(unsigned long session) {
    // Caches given at construction take precedence over the program's current ones.
    exchange::ExchangeCaches& caches = caches_ ? *caches_ : exchange::ExchangeCaches::current();
    const TRemovalList list = delistingNotices(*caches.CurrencyList.snapshot(), delistingWord());
    onWindow(session, [&] {
        // List and icon change in one call, so the icon agrees with the list it stands for; an
        // empty list hides it.
        env_.S().RemovalList.replace(list);
        if (host_.setDelistingIcon) host_.setDelistingIcon(!list.isEmpty());
    });
}

void Heartbeat::accountControlBody(const db::ConnectionPtr& connection, unsigned long session) {
    const auto investor = env_.S().Investor.snapshot();
    const auto row = accountcontrol::readAccountRow(connection, investor->login);
    // Without an account row nothing is decided: no notice, no log-out, and the controls keep
    // their state.
    if (!row) return;
    const accountcontrol::Actions a = accountcontrol::decide(*row, *investor);
    // The steps that open notices whose answers are stored, or end the
    // session, never run while the client holds a transaction (a withdrawal
    // request's claim), whose lock what they write would wait for.
    // What this control found belongs to the session its pass began in: once
    // that session ended (a log-out, perhaps by another control of an earlier
    // pass that found the same, even before this one began), it says and does
    // nothing more.
    const auto current = [session] { return platform::SessionsEnded() == session; };
    // On the window thread: whether this control is the one that ends the
    // session (the first that found a reason; a control of another pass that
    // found one too says nothing, even while this one's box is open).
    bool mine = false;
    // Runs on the window thread only, so the plain fields need no lock. Example for session 3:
    // control A claims and stores 3; control B then finds 3 without owning it and gets false; A
    // asking again gets true through mine.
    const auto claim = [&] {
        if (!current()) return false;
        if (!mine && forcedLogOutSession_ == session) return false;
        forcedLogOutSession_ = session;
        mine = true;
        return true;
    };
    bool loggedOut = false;
    // One forced log-out per control, however many reasons it finds.
    const auto logOut = [&] {
        if (loggedOut || !claim()) return;
        loggedOut = true;
        if (host_.forcedLogOut) host_.forcedLogOut();
    };
    if (a.specialAttention)
        onWindow(session, [&] { if (host_.setSpecialAttention) host_.setSpecialAttention(*a.specialAttention); });
    bool ours = false;
    // The claim is taken before the mail goes out, so of two overlapping controls that both found
    // a changed password, one sends it. The session test is inside claim, hence the onWindow form
    // without a session.
    if (a.passwordChanged) onWindow([&] { ours = claim(); });
    if (ours) {
        // Without a mailer only the mail is skipped; the message and the log-out below still
        // follow.
        if (mailer_) {
            MessagesTable store(env_.Db());
            const NoticeMailer mailer{store, *mailer_, MailAccountFrom(*env_.S().Options.snapshot())};
            PrimaryPasswordControl_Mail(mailer, Decipher(investor->id) + QLatin1Char('_') + Decipher(investor->login),
                                        Decipher(investor->name), Decipher(investor->Surname),
                                        Decipher(investor->Mail), QString());
        }
        onWindowToWrite([&] {
            // Tested again because sending the mail takes time, during which the user may have
            // logged out. logOut tests once more after the box closes.
            if (!current()) return;
            platform::ShowInfo(accountcontrol::passwordChangedText());
            logOut();
        });
    }
    if (a.blocked) {
        onWindowToWrite([&] {
            // Claims for itself, since the account may be blocked without a changed password. If
            // the step above already ended the session, the claim fails and no second message
            // appears.
            if (!claim()) return;
            platform::ShowInfo(accountcontrol::blockedText());
            logOut();
        });
    }
    // The notices and the account state belong to the session too: after a
    // log-out (this control's own included) they show nothing of it.
    const auto whileCurrent = [&](const std::function<void()>& step) {
        // The host's callbacks may be empty. The session is tested for each step separately,
        // because a notice can stay open long enough for the session to end before the next.
        if (step) onWindowToWrite([&] { if (current()) step(); });
    };
    if (a.verification == accountcontrol::VerificationNotice::Accepted) whileCurrent(host_.showVerificationAccepted);
    if (a.verification == accountcontrol::VerificationNotice::Refused) whileCurrent(host_.showVerificationRefused);
    if (a.automatedTradingNotice) whileCurrent(host_.showAutomatedTradingNotice);
    // Ends the session without a message and comes after the notices, which would otherwise be
    // suppressed by the ended session.
    if (a.maintenance) onWindowToWrite(logOut);
    onWindow(session, [&] { if (host_.setWithdrawSelectedVisible) host_.setWithdrawSelectedVisible(!a.bannedCountry); });
}

void Heartbeat::productStatesBody(const db::ConnectionPtr& connection, unsigned long session) {
    // Remembered before the query so the answer can be matched to the record it was asked for.
    const QString login = env_.S().Investor.snapshot()->login;
    const auto states = readProductStates(connection, login);
    if (!states) return;
    onWindow(session, [&] {
        env_.S().Investor.update([&](RInvestor& r) {
            // The record may have passed to another investor since the query; states of one login
            // must not land in the record of another.
            if (r.login == login) states->applyTo(r);
        });
        if (host_.showProductStates) host_.showProductStates();
    });
}

void Heartbeat::feeBody(const db::ConnectionPtr& connection, FeeCheck check, unsigned long session) {
    // Year and month come from the database server, so the client's own clock does not decide
    // whether a fee is current.
    const auto [year, month] = monthlyfee::serverYearMonth(connection);
    const QString login = env_.S().Investor.snapshot()->login;
    const auto stored = readFeeMonth(connection, login, check);
    // The investor's record and the warning change together, on the window
    // thread, while the session lasts.
    onWindow(session, [&] {
        // Stays empty when the record belongs to another login by now; the test after the update
        // then leaves the warning alone.
        QString flag;
        env_.S().Investor.update([&](RInvestor& r) {
            if (r.login != login) return;
            QString& m = check == FeeCheck::Paid ? r.CA_Fee_Month : r.CA_FeeRequestOnly_Month;
            QString& y = check == FeeCheck::Paid ? r.CA_Fee_Year : r.CA_FeeRequestOnly_Year;
            // Without a stored row the record keeps its month and year, and the flag is worked out
            // from those.
            if (stored) {
                m = stored->first;
                y = stored->second;
            }
            // An exempt investor gets "true" whatever months are stored; for others the stored
            // pair is compared with the server's.
            const bool current = products::isFeeExempt(r) || monthlyfee::isCurrent(m, y, year, month);
            flag = current ? QStringLiteral("true") : QStringLiteral("false");
            (check == FeeCheck::Paid ? r.CA_IsFeePaid : r.CA_IsFeeRequest) = flag;
        });
        // Only the paid check drives the warning; the request check ends here with its flag
        // updated.
        if (check != FeeCheck::Paid || flag.isEmpty() || !host_.setFeeWarning) return;
        // A paid or exempt investor has the warning cleared. An unpaid one sees it only when
        // verified; for an unverified investor it is left as it stands, neither shown nor hidden.
        const bool verified = env_.S().Investor.snapshot()->IsVerified == env_.S().sc.snapshot()->TR;
        if (flag == QLatin1String("true")) host_.setFeeWarning(false);
        else if (verified) host_.setFeeWarning(true);
    });
}

int Heartbeat::partnerRequestsBody(const db::ConnectionPtr& connection, unsigned long session) {
    const int count = countPartnerRequests(connection, env_.S().Investor.snapshot()->MyReferalCode);
    onWindow(session, [this, count] { if (host_.setPartnerRequestBadge) host_.setPartnerRequestBadge(count != 0); });
    return count;
}

monthlyfee::RequestResult Heartbeat::feeRequestBody(const db::ConnectionPtr& connection) {
    monthlyfee::RequestEnv e;
    e.state = &env_.S();
    e.database = &env_.Db();
    e.caches = caches_ ? caches_ : &exchange::ExchangeCaches::current();
    e.mailer = mailer_.data();
    e.hideFeeWarning = [this] { if (host_.setFeeWarning) host_.setFeeWarning(false); };
    const monthlyfee::RequestResult r = monthlyfee::requestFee(e, connection);
    // Kept for readers on other threads, and stored before the failure report so they see the
    // outcome first.
    lastFeeRequest_.store(r.status);
    // Nothing was stored: reported like any failed worker ("Process #60 error"
    // when the service switches reports on); the next request tries again.
    if (r.status == monthlyfee::RequestStatus::Failed)
        reportWorkerFailure(env_.S(), int(Process::WithdrawCAFeeRequest));
    return r;
}

// ---- Registration -----------------------------------------------------------------------------

std::shared_ptr<Heartbeat> current() {
    // Null when nothing is registered or the heartbeat is gone. The caller receives a shared
    // pointer, so the heartbeat cannot vanish during use.
    std::lock_guard lock(g_currentMutex);
    return g_current.lock();
}

void setVersionCheck(std::function<void()> check) {
    std::lock_guard lock(g_currentMutex);
    g_versionCheck = std::move(check);
}

bool hasVersionCheck() {
    std::lock_guard lock(g_currentMutex);
    return static_cast<bool>(g_versionCheck);
}

Host hubHost(TForm73* hubWindow, platform::Forms& forms, db::Database& database) {
    // The callbacks hold a guarded pointer and do nothing once the hub is destroyed. The forms are
    // held by plain pointer and must outlive the host.
    QPointer<TForm73> hub(hubWindow);
    platform::Forms* f = &forms;
    Q_UNUSED(database);
    Host h;
    h.enabled = [hub] { return hub && hub->T10enabled.load() == 1; };
    h.setUnreadCount = [hub](int count) {
        if (!hub) return;
        hub->NewMessagesCount = count;
        hub->Image8->setVisible(count != 0);
    };
    h.setPartnerRequestBadge = [hub](bool on) { if (hub) hub->Image10->setVisible(on); };
    h.setDelistingIcon = [hub](bool on) { if (hub) hub->Image11->setVisible(on); };
    h.setFeeWarning = [hub](bool on) {
        // The warning picture sits in a window the hub points to, so each step of the path is
        // tested before use.
        if (hub && hub->Form133 && hub->Form133->Image12) hub->Form133->Image12->setVisible(on);
    };
    h.checkNewVersion = [] {
        // The function is copied under the lock and called after its release; a check that itself
        // calls setVersionCheck would otherwise deadlock.
        std::function<void()> check;
        {
            std::lock_guard lock(g_currentMutex);
            check = g_versionCheck.function();
        }
        if (check) check();
    };
    h.refreshApp = [hub] { if (hub) hub->RefreshApp(); };
    h.showProductStates = [hub] { if (hub) hub->ShowProductStates(); };
    h.forcedLogOut = [hub] { if (hub) hub->ForcedLogOut(); };
    h.setSpecialAttention = [f](const QString& text) {
        // The window is looked up by name at each call, so one that does not exist yet, or no
        // longer, is simply skipped.
        if (QWidget* w = f->byName(QStringLiteral("Form6")))
            if (auto* l = w->findChild<QLabel*>(QStringLiteral("Label26"))) l->setText(text);
    };
    h.setWithdrawSelectedVisible = [f](bool on) {
        if (QWidget* w = f->byName(QStringLiteral("Form6")))
            for (const char* name : {"Image23", "Label39"})
                if (auto* c = w->findChild<QWidget*>(QString::fromLatin1(name))) c->setVisible(on);
    };
    h.showVerificationAccepted = [] {
        // The hook is fetched when the notice is due, so one installed after the registration is
        // used as well.
        if (const auto show = login::CurrentLoginHooks().showVerificationAccepted) show();
    };
    h.showVerificationRefused = [] {
        if (const auto show = login::CurrentLoginHooks().showVerificationRefused) show();
    };
    h.showAutomatedTradingNotice = [f] {
        if (auto* notice = f->get<TForm29>()) platform::ExecModal(notice);
    };
    return h;
}

namespace {
// Ends the heartbeat with the hub that owns it.
class HeartbeatHolder final : public QObject {
public:
    HeartbeatHolder(std::shared_ptr<Heartbeat> hb, QObject* parent) : QObject(parent), hb_(std::move(hb)) {
        // registerHeartbeat searches for this object name to recognise a hub that already has a
        // heartbeat.
        setObjectName(QStringLiteral("heartbeat"));
    }
    ~HeartbeatHolder() override {
        // Stopped before the lock is taken: the wait runs window-thread calls, and the version
        // check among them needs the same mutex.
        hb_->stop();
        std::lock_guard lock(g_currentMutex);
        // Clears the entry only if it still names this heartbeat, so another one registered
        // meanwhile stays.
        if (g_current.lock() == hb_) g_current.reset();
    }

private:
    std::shared_ptr<Heartbeat> hb_;
};
} // namespace

void registerHeartbeat(platform::Forms& forms, db::Database& database) {
    TForm73* hub = forms.get<TForm73>();
    // A repeated call for the same hub does nothing, which prevents two loops side by side.
    if (!hub || hub->findChild<QObject*>(QStringLiteral("heartbeat"), Qt::FindDirectChildrenOnly)) return;
    forms.create<TForm135>();
    // Created before the callbacks are wired, since the automated trading notices ask the forms
    // for this window and do nothing when they get null.
    forms.create<TForm29>(database, forms);
    auto hb = std::make_shared<Heartbeat>(hubHost(hub, forms, database),
                                          workers::WorkerEnv{&ProgramState::current(), &database},
                                          &exchange::ExchangeCaches::current(), &login::MailSender());
    // Owned by the hub as its parent; destroying the hub destroys the holder, which stops the
    // loop.
    new HeartbeatHolder(hb, hub);
    {
        std::lock_guard lock(g_currentMutex);
        g_current = hb;
    }
    // The links may outlive the hub. A shared pointer in them would keep the heartbeat alive; with
    // a weak one they turn into no-ops, and startHeartbeat returns null.
    std::weak_ptr<Heartbeat> weak = hb;
    hubLinks().startHeartbeat = [weak]() -> QThread* {
        auto h = weak.lock();
        return h ? h->start() : nullptr;
    };
    hubLinks().withdrawCAFeeRequest = [weak] {
        if (auto h = weak.lock()) h->WithdrawCAFeeRequest();
    };
    hubLinks().heartbeatSessionEnded = [weak] {
        if (auto h = weak.lock()) h->sessionEnded();
    };
    login::UpdateLoginHooks([&forms](login::LoginHooks& h) {
        // A hook already installed is kept; this one only fills a gap. Unlike the host's callback,
        // it sets the notice's text before showing it.
        if (h.showAutomatedTradingNotice) return;
        platform::Forms* f = &forms;
        h.showAutomatedTradingNotice = [f](const QString& text) {
            if (auto* notice = f->get<TForm29>()) {
                notice->Label6->setText(text);
                platform::ExecModal(notice);
            }
        };
    });
}

} // namespace heartbeat
