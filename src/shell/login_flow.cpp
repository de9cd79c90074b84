/*
 * Carries the steps of a login that need no window of their own: captcha and try counting, the
 * password check, the remembered logins in the registry, loading the investor, and what follows
 * once the mailed code matches. LoadInvestor fills the shared ProgramState, and SendLoginCode puts
 * the code into Code2 there, where the code window compares it. After the match, two workers write
 * the login to the database, each from its own copy of the investor record. The hooks and the mail
 * sender are process-wide, each guarded by a mutex.
 */
#include "shell/login_flow.h"

#include "core/activity_log.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/settings.h"
#include "platform/registry.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QPointer>

#include <mutex>

namespace login {

namespace {

QString loginTableOr(const QString& fromDB, const char* logical) {
    return fromDB.isEmpty() ? db::Schema::physicalName(QString::fromLatin1(logical)) : fromDB;
}

} // namespace

// ---------------------------------------------------------------- captcha

CaptchaGate::Next CaptchaGate::next() {
    // Stops at 4: going from 2 to 3 still answers Shown, from 3 to 4 Suspicious, and later calls
    // stay Suspicious. A new value is drawn in either case.
    counter_ = qMin(counter_ + 1, 4);
    value_ = NewCaptchaValue();
    return counter_ >= 4 ? Next::Suspicious : Next::Shown;
}

// An over-long entry is rejected before countAttempt, so it is not counted, while an empty one is.
// The online flag only chooses between the two solved answers.
CaptchaGate::Check CaptchaGate::check(const QString& typed, bool online, const platform::Registry& registry) {
    if (typed.size() > kMaxLength) return Check::TooLong;
    countAttempt(registry, platform::Now().time().hour());
    if (typed.isEmpty()) return Check::Empty;
    if (value_.isEmpty() || typed != value_) {
        // Lockout is for a four-character entry that does not occur in the value even when case is
        // ignored. With the value aB3d, ab3x gives Lockout, whereas ab3d, wrong in case only, and
        // the shorter ab give Wrong.
        if (typed.size() == 4 && !value_.contains(typed, Qt::CaseInsensitive)) return Check::Lockout;
        return Check::Wrong;
    }
    return online ? Check::Solved : Check::SolvedOffline;
}

// ---------------------------------------------------------------- tries

PasswordTries::After PasswordTries::failed() {
    // From a count of 0 the first two failures give TryAgain, the third LastTry and the fourth,
    // like any later one, CloseProgram.
    ++count_;
    if (count_ >= 4) return After::CloseProgram;
    if (count_ == 3) return After::LastTry;
    return After::TryAgain;
}

// ---------------------------------------------------------------- password

QString Digest(const QString& login, const QString& password) { return PasswordDigest(login, password); }

// The status is settled in order: connection, complete input, known login, block, password. A
// blocked login is therefore reported as Blocked whether or not the password is right, and a
// std::exception from the query gives Failed.
PasswordCheck CheckPassword(db::Database& database, const QString& investorsTable, const QString& login,
                            const QString& password) {
    PasswordCheck result;
    if (database.CheckConnection() != 1) {
        result.status = PasswordStatus::NoConnection;
        return result;
    }
    if (login.isEmpty() || password.isEmpty()) {
        result.status = PasswordStatus::Incomplete;
        return result;
    }
    try {
        db::Query q(database.CON_4,
                    QStringLiteral("select c2,c52,c162,c68 from %1 where c1=?").arg(loginTableOr(investorsTable, "Investors")));
        q.bind(investor::loginKey(login));
        q.exec();
        if (!q.next()) {
            result.status = PasswordStatus::UnknownLogin;
            return result;
        }
        const QString c2 = q.text(0), c52 = q.text(1), c162 = q.text(2), c68 = q.text(3);
        if (Decipher(c52) == QLatin1String("true")) {
            result.status = PasswordStatus::Blocked;
            return result;
        }
        const QString digest = Digest(login, password);
        // An empty stored digest never matches.
        const bool primary = !c2.isEmpty() && digest == c2;
        const bool extension = !c162.isEmpty() && digest == c162;
        // The inheritance password opens no session, even where a digest
        // stored earlier equals it.
        const bool inheritance = !c68.isEmpty() && digest == c68;
        // The inheritance digest overrules the other two: if the entered password matches both c2
        // and c68, the answer is still WrongPassword.
        if ((!primary && !extension) || inheritance) {
            result.status = PasswordStatus::WrongPassword;
            return result;
        }
        result.status = PasswordStatus::Accepted;
        result.matchedExtension = extension;
    } catch (const std::exception&) {
        result.status = PasswordStatus::Failed;
    }
    return result;
}

// ---------------------------------------------------------------- remembered logins

RememberedLogins::RememberedLogins(const platform::Registry& registry) : registry_(registry) {}

// p6 holds the enciphered number of entries. Text that is not a number, zero or a negative number
// counts as 0, and a larger number is cut to kMaxEntries, which bounds the loops over the entries
// whatever the registry holds.
int RememberedLogins::count() const {
    bool ok = false;
    const int n = Decipher(registry_.RegReadString(QStringLiteral("p6"))).toInt(&ok);
    return ok && n > 0 ? qMin(n, kMaxEntries) : 0;
}

QStringList RememberedLogins::list() const {
    QStringList out;
    const int n = count();
    for (int i = 1; i <= n; ++i) {
        const QString login = Decipher(registry_.RegReadString(entryName(i)));
        if (!login.isEmpty()) out << login;
    }
    return out;
}

bool RememberedLogins::add(const QString& login) const {
    if (login.isEmpty() || list().contains(login, Qt::CaseSensitive)) return false;
    const int n = count();
    if (n >= kMaxEntries) return false;
    // The entry is written before the count, so the count does not cover an entry not yet written:
    // with two logins stored, entry 3 is written first and p6 then becomes 3.
    registry_.RegWriteString(entryName(n + 1), Encipher(login));
    registry_.RegWriteString(QStringLiteral("p6"), Encipher(QString::number(n + 1)));
    return true;
}

// index starts at 0, the stored entries at 1. Later entries move down one place so that the
// numbering keeps no gap: with three entries, index 0 copies 2 to 1 and 3 to 2, removes 3 and sets
// p6 to 2.
bool RememberedLogins::removeAt(int index) const {
    const int n = count();
    const int k = index + 1;
    if (k < 1 || k > n) return false;
    for (int i = k; i < n; ++i) {
        registry_.RegWriteString(entryName(i), registry_.RegReadString(entryName(i + 1)));
    }
    registry_.remove(entryName(n));
    registry_.RegWriteString(QStringLiteral("p6"), Encipher(QString::number(n - 1)));
    return true;
}

// ---------------------------------------------------------------- registrations switch

std::optional<bool> SwitchValue(const QString& deciphered) {
    // The words count in any letter case, and a whole number is true unless it is 0: TRUE gives
    // true, 0 gives false, 7 gives true. Other text, such as yes, gives no value, so the caller
    // chooses the default.
    const QString t = deciphered.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok) return n != 0;
    return std::nullopt;
}

// Answers true only for a row whose status reads as true; no connection, no row, an unreadable
// status and a std::exception all keep registrations closed.
bool NewInvestorsOpen(db::Database& database, const QString& infoTable) {
    if (database.CheckConnection() != 1) return false;
    try {
        db::Query q(database.CON_4,
                    QStringLiteral("select prvok, status from %1 where prvok=?").arg(loginTableOr(infoTable, "Info")));
        // The search value is enciphered to equal the stored name, which relies on Encipher giving
        // the same text for the same input.
        q.bind(Encipher(QStringLiteral("NewInvestors")));
        q.exec();
        if (!q.next()) return false;
        return SwitchValue(Decipher(q.text(1))).value_or(false);
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- loading

LoadStatus LoadInvestor(ProgramState& state, db::Database& database, const QString& login, bool matchedExtension) {
    if (database.CheckConnection() != 1) return LoadStatus::NoConnection;
    try {
        // Every login starts from an empty record: nothing of the previous
        // investor's session (banned state, fee flags, ...) carries over.
        std::optional<RInvestor> loaded = investor::loadInvestor(database.CON_4, investor::loginKey(login), RInvestor{});
        if (!loaded) return LoadStatus::NotFound;
        const auto sc = state.sc.snapshot();
        // The flag takes the TR or FL text of state.sc. TR needs both matchedExtension, which
        // CheckPassword reports, and a non-empty SF_EXT.
        loaded->Is_SF_Open = matchedExtension && !loaded->SF_EXT.isEmpty() ? sc->TR : sc->FL;
        settings::applyFiatPermissions(*state.Options.snapshot(), *loaded);
        // The rows are read before the shared options and investor change, so a failed read
        // returns Failed with both still as they were.
        const QList<settings::Row> rows = settings::readRows(database.CON_4);
        state.Options.update([&](ROptions& o) { settings::applyProviderRows(o, rows, loaded->Provider); });
        state.Investor.replace(std::move(*loaded));
        // From now on the activity log's rows are his.
        activity::LogUnderInvestorLoggedIn(state);
    } catch (const std::exception&) {
        return LoadStatus::Failed;
    }
    return LoadStatus::Loaded;
}

// ---------------------------------------------------------------- after the code matched

LoginNotices NoticesFor(const RInvestor& investor, const RShortCuts& sc) {
    LoginNotices n;
    // One field drives two notices: confirm_true means accepted, confirm_false refused, and any
    // other text gives neither, so the two never appear together.
    const QString verified = Decipher(investor.IsVerified);
    n.verificationAccepted = verified == QLatin1String("confirm_true");
    n.automatedTradingStarted = Decipher(investor.AutomatedTradingActivated) == QLatin1String("confirm_true");
    if (n.automatedTradingStarted) {
        QString parts;
        // An empty TR never counts as set, otherwise empty flags would match it. The tests run in
        // turn and the last match wins: with medium and profi both set, parts is 150.
        auto is = [&](const QString& flag) { return !sc.TR.isEmpty() && flag == sc.TR; };
        if (is(investor.lite)) parts = QStringLiteral("50");
        if (is(investor.medium)) parts = QStringLiteral("100");
        if (is(investor.profi)) parts = QStringLiteral("150");
        n.automatedTradingText =
            QStringLiteral("In accordance with the business strategy, your BTC balance will be divided into ") + parts +
            QStringLiteral(" cryptocurrencies");
    }
    n.verificationRefused = verified == QLatin1String("confirm_false");
    return n;
}

QString LoginNoticeSubject() { return QStringLiteral("Quillmont : notification of Your successful login to Your account"); }

// The record's fields are deciphered here, while date and time arrive as plain text. The login
// location fields must already be filled, so the location look-up has to run first.
ComposedMail ComposeLoginNotice(const RInvestor& i, const QString& serverDate, const QString& serverTime) {
    const QStringList lines = {
        QStringLiteral("Dear ") + Decipher(i.name) + QLatin1Char(' ') + Decipher(i.Surname),
        QString(),
        QStringLiteral("This is to notify you of a successful login to your account."),
        QStringLiteral("Login time : ") + serverDate + QStringLiteral(", ") + serverTime,
        QStringLiteral("IP address : ") + Decipher(i.ip_login),
        QStringLiteral("Hostname : ") + Decipher(i.hostname_login),
        QStringLiteral("City : ") + Decipher(i.city_login),
        QStringLiteral("Region : ") + Decipher(i.region_login),
        QStringLiteral("Location : ") + Decipher(i.loc_login),
        QStringLiteral("Timezone : ") + Decipher(i.timezone_login),
        QStringLiteral("Net provider : ") + Decipher(i.org_login),
        QString(),
        QString(),
        QStringLiteral("If you do not recognize this e-mail, it means that someone logged in to the application "
                       "Quillmont with Your data."),
        QStringLiteral("The attacker knows your login, primary password and password to Your e-mail. Go to the "
                       "Quillmont application, use secondary password and security question to secure You account "
                       "again."),
        QStringLiteral("After changing passwords, all previous logins will be terminated."),
        QString(),
        QString(),
        QStringLiteral("Best regards"),
        QStringLiteral("Quillmont team"),
    };
    return {LoginNoticeSubject(), JoinMailLines(lines)};
}

bool WriteLoginToRow(const QString& investorsTable, const db::ConnectionPtr& connection, const RInvestor& i) {
    const QString table = loginTableOr(investorsTable, "Investors");
    // The row is looked up by login and then updated by its id; with no such row nothing is
    // written and the answer is false.
    const std::optional<qint64> id = investor::findInvestorId(connection, i.login);
    if (!id) return false;
    db::Query q(connection, QStringLiteral("update %1 set c51=?,c20=?,c21=?,c22=?,c23=?,c24=?,c25=?,c26=?,c27=?,"
                                           "c28=?,c29=? where id=?")
                                .arg(table));
    // The binds follow the placeholders by position: c51, then c20 to c29, then the id, twelve in
    // all. A new column needs its value at the same place in both lists.
    q.bind(i.Date_of_Login)
        .bind(i.ip_login)
        .bind(i.hostname_login)
        .bind(i.city_login)
        .bind(i.region_login)
        .bind(i.IP_Country_login)
        .bind(i.loc_login)
        .bind(i.org_login)
        .bind(i.postal_login)
        .bind(i.timezone_login)
        .bind(i.readme_login)
        .bind(*id);
    q.exec();
    return true;
}

// Date and time are read over the given connection, joined with a comma and enciphered as one
// text. The same stamp goes into the Activity row and back to the caller, so both hold identical
// text.
QString RecordLogin(ProgramState& state, db::Database& database, const db::ConnectionPtr& connection,
                    const RInvestor& investor) {
    const QString date = serverclock::ServerDate_2(database, connection);
    const QString time = serverclock::ServerTime_2(database, connection);
    const QString stamp = Encipher(date + QStringLiteral(", ") + time);
    activity::ActivityRow row;
    row.name = investor.login;
    row.when = stamp;
    row.country = investor.IP_Country_login;
    row.kind = Encipher(QStringLiteral("login"));
    row.ip = investor.ip_login;
    row.installCode = state.Options.snapshot()->InstallCode;
    activity::RecordActivity(loginTableOr(state.DB.Activity, "Activity"), connection, row);
    return stamp;
}

TUpdateUserThread::TUpdateUserThread(RInvestor investor, workers::WorkerEnv env)
    : workers::Worker(workers::Process::UpdateUser, env), investor_(std::move(investor)) {}

void TUpdateUserThread::Execute() {
    WriteLoginToRow(env_.S().DB.Investors, NewConnection(), investor_);
}

TUpdateUserActivityThread::TUpdateUserActivityThread(RInvestor investor, workers::WorkerEnv env)
    : workers::Worker(workers::Process::UpdateUserActivity, env), investor_(std::move(investor)) {}

void TUpdateUserActivityThread::Execute() {
    const QString stamp = RecordLogin(env_.S(), env_.Db(), NewConnection(), investor_);
    const QString login = investor_.login;
    // Another investor may have logged in while the worker ran; the stamp is stored only if the
    // record still holds the same login.
    env_.S().Investor.update([&](RInvestor& r) {
        if (r.login == login) r.timestamp = stamp;
    });
}

// ---------------------------------------------------------------- hooks

namespace {
std::mutex g_loginHooksMutex;
LoginHooks g_loginHooks{"LoginHooks"};
std::mutex g_loginSenderMutex;
QPointer<TForm3> g_loginSender;
QPointer<TForm3> g_loginDefaultSender;
} // namespace

void SetLoginHooks(LoginHooks hooks) {
    std::lock_guard lock(g_loginHooksMutex);
    g_loginHooks = std::move(hooks);
}

// change runs with the mutex held, so no other thread can alter the hooks in between. It must not
// call SetLoginHooks, UpdateLoginHooks or CurrentLoginHooks, since a std::mutex cannot be locked
// twice by one thread.
void UpdateLoginHooks(const std::function<void(LoginHooks&)>& change) {
    std::lock_guard lock(g_loginHooksMutex);
    change(g_loginHooks);
}

LoginHooks CurrentLoginHooks() {
    std::lock_guard lock(g_loginHooksMutex);
    return g_loginHooks;
}

// ---------------------------------------------------------------- mail

MailHooks ProgramMailHooks(ProgramState& state, db::Database& database) {
    // The lambdas hold references, so state and database must outlive every copy of these hooks.
    MailHooks h;
    h.mayRun = [&state, &database] { return state.CanStart() && database.ConnectionForThread(); };
    h.reportErrors = [&state] { return ReportsThreadErrors(*state.Options.snapshot()); };
    // leave takes these steps back in reverse order, so the thread is counted for as long as it is
    // listed.
    h.enter = [&state](int number, const QString& text, QThread* thread) {
        state.PocetVlaken.fetch_add(1);
        state.VlaknoList.take(number, text);
        if (thread) state.ThreadList.add(thread);
    };
    // The count goes last: nothing of the state is touched after it.
    h.leave = [&state](int number, QThread* thread) {
        if (thread) state.ThreadList.remove(thread);
        state.VlaknoList.release(number);
        state.PocetVlaken.fetch_sub(1);
    };
    return h;
}

MailHooks CurrentProgramMailHooks() {
    // Each call takes the program state current at that moment: a sender made
    // once for the process never keeps a state that has ended.
    const auto now = [] { return ProgramMailHooks(ProgramState::current(), db::Database::instance()); };
    MailHooks h;
    h.mayRun = [now] { return now().mayRun(); };
    h.reportErrors = [now] { return now().reportErrors(); };
    h.enter = [now](int number, const QString& text, QThread* thread) { now().enter(number, text, thread); };
    h.leave = [now](int number, QThread* thread) { now().leave(number, thread); };
    return h;
}

// Null brings back the default sender. The QPointer does not own the sender, and one destroyed
// elsewhere reads as null with the same effect.
void SetMailSender(TForm3* sender) {
    std::lock_guard lock(g_loginSenderMutex);
    g_loginSender = sender;
}

// A set sender comes first; otherwise one default is made on first use and kept. It is a child of
// the application object, so the call that creates it belongs on that object's thread, as Qt
// requires of parent and child.
TForm3& MailSender() {
    std::lock_guard lock(g_loginSenderMutex);
    if (g_loginSender) return *g_loginSender;
    if (!g_loginDefaultSender) {
        g_loginDefaultSender = new TForm3(QCoreApplication::instance());
        g_loginDefaultSender->setHooks(CurrentProgramMailHooks());
    }
    return *g_loginDefaultSender;
}

// The callback stores the code in Code2, which TForm9::Control compares with the clicked digits;
// state must live until the callback has run.
CodeMailResult SendLoginCode(ProgramState& state, TForm3& sender) {
    const auto investor = state.Investor.snapshot();
    return Confirmation_Mail(sender, MailAccountFrom(*state.Options.snapshot()), MailRecipientFrom(*investor),
                             [&state](const QString& code) { state.Code2.replace(code); });
}

} // namespace login
