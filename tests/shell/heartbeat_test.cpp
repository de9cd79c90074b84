// The hub's heartbeat: its rhythm, pause and resumption, the checks that
// follow the database between passes, the account control's forced
// log-outs, and the monthly-fee request.
#include "core/mail.h"
#include "core/memo_text.h"
#include "core/server_clock.h"
#include "core/transaction.h"
#include "devdb/seed.h"
#include "shell/account_control.h"
#include "shell/automated_trading_notice_window.h"
#include "shell/delisting_window.h"
#include "shell/heartbeat.h"
#include "shell/login_flow.h"
#include "shell/monthly_fee.h"
#include "platform/session_end.h"

#include "hub_fixture.h"
#include "support/threads.h"
#include "support/window_input.h"

#include <QDir>
#include <QSqlError>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace heartbeattests {

using hubtest::HubFixture;
using hubtest::waitUntil;

const auto E = [](const QString& s) { return Encipher(s); };

// ---- Rules ------------------------------------------------------------------------------------

TEST(MonthlyFeeRule, ComparesYearAndMonthTogether) {
    struct Case { const char* month; const char* year; int serverYear, serverMonth; bool current; };
    const Case cases[] = {
        {"5", "2026", 2026, 5, true},    {"4", "2026", 2026, 5, false},  {"", "2026", 2026, 5, false},
        {"5", "", 2026, 5, false},       {"1", "2027", 2026, 12, true},  {"12", "2026", 2027, 1, false},
        {"6", "2025", 2026, 5, false},   {"x", "2026", 2026, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(monthlyfee::isCurrent(E(QString::fromLatin1(c.month)), E(QString::fromLatin1(c.year)), c.serverYear,
                                        c.serverMonth),
                  c.current)
            << c.month << "/" << c.year << " at " << c.serverMonth << "/" << c.serverYear;
}

TEST(AccountControlRule, SpecialAttentionAndStates) {
    EXPECT_EQ(accountcontrol::specialAttentionCaption(QStringLiteral("0")), QStringLiteral("Special Attention"));
    EXPECT_EQ(accountcontrol::specialAttentionCaption(QStringLiteral("7")), QStringLiteral("Special Attention [ 7 ]"));
    EXPECT_EQ(accountcontrol::specialAttentionCaption(QStringLiteral("10")), QStringLiteral("Special Attention [ 10 ]"));
    EXPECT_EQ(accountcontrol::specialAttentionCaption(QStringLiteral("11")), QStringLiteral("Special Attention [ >10 ]"));

    RInvestor inv;
    inv.password = QStringLiteral("digest-1");
    accountcontrol::AccountRow row{QStringLiteral("login"), QStringLiteral("digest-1"), E(QStringLiteral("confirm_true")),
                                   E(QStringLiteral("false")), E(QStringLiteral("confirm_true")),
                                   E(QStringLiteral("BannedCountry")), E(QStringLiteral("3"))};
    auto a = accountcontrol::decide(row, inv);
    EXPECT_FALSE(a.passwordChanged);
    EXPECT_FALSE(a.blocked);
    EXPECT_FALSE(a.maintenance);
    EXPECT_TRUE(a.bannedCountry);
    EXPECT_TRUE(a.automatedTradingNotice);
    EXPECT_EQ(a.verification, accountcontrol::VerificationNotice::Accepted);
    row.c2 = QStringLiteral("digest-2");
    row.c52 = E(QStringLiteral("true"));
    row.c136 = E(QStringLiteral("maintanence"));
    a = accountcontrol::decide(row, inv);
    EXPECT_TRUE(a.passwordChanged);
    EXPECT_TRUE(a.blocked);
    EXPECT_TRUE(a.maintenance);
    EXPECT_FALSE(a.bannedCountry);
    EXPECT_EQ(a.specialAttention, QStringLiteral("Special Attention [ 3 ]"));
    // A count that is not a number skips its own check only.
    row.c137 = E(QStringLiteral("3x"));
    a = accountcontrol::decide(row, inv);
    EXPECT_FALSE(a.specialAttention.has_value());
    EXPECT_TRUE(a.passwordChanged);
    EXPECT_TRUE(a.blocked);
    EXPECT_TRUE(a.maintenance);
    EXPECT_EQ(a.verification, accountcontrol::VerificationNotice::Accepted);
}

TEST(DelistingRule, ListsRemovedCoinsWithTheServiceName) {
    TCurrencies list;
    auto add = [&](const char* symbol, const char* notice) {
        TCurrency c;
        c.Symbol = QString::fromLatin1(symbol);
        c.Notice = QString::fromLatin1(notice);
        list.Add(c);
    };
    add("BTC", "");
    add("OLD", "SANDBOX will be REMOVED on Friday; sandbox support ends");
    add("LOW", "Trading is Removal pending");
    add("ETH", "Wallet maintenance");
    const TRemovalList r = heartbeat::delistingNotices(list, QStringLiteral("Sandbox"));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].name, QStringLiteral("OLD"));
    EXPECT_EQ(r[0].notice, QStringLiteral("Quillmont will be REMOVED on Friday; Quillmont support ends"));
    EXPECT_EQ(r[1].name, QStringLiteral("LOW"));
    EXPECT_TRUE(heartbeat::delistingNotices(TCurrencies{}, QStringLiteral("Sandbox")).isEmpty());
}

// ---- With a hub -------------------------------------------------------------------------------

class Heartbeat : public HubFixture {
protected:
    void SetUp() override {
        HubFixture::SetUp();
        saved = workers::CurrentTiming();
        ASSERT_TRUE(outbox.isValid());
        MailTransport t;
        t.outboxDir = outbox.path();
        mailer.setTransport(t);
        mailer.setHooks(login::ProgramMailHooks(state, database));
        state.Options.update([](ROptions& o) { o.ml = Encipher(QStringLiteral("service@example.test")); });
        state.Investor.update([](RInvestor& r) {
            r.Mail = Encipher(QStringLiteral("jana@example.test"));
            r.CA_IsFeeRequest = QStringLiteral("false");
        });
    }
    void TearDown() override {
        if (auto hb = heartbeat::current()) hb->stop();
        hb.reset();
        waitUntil([&] { return state.PocetVlaken.load() == 0; }, 10000);
        workers::SetTiming(saved);
        HubFixture::TearDown();
    }

public:
    void exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(fixture->open());
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << " " << q.lastError().text().toStdString();
    }
    void setColumn(const QString& column, const QVariant& value) {
        exec(QStringLiteral("update %1 set %2=? where c1=?").arg(db::Schema::physicalName(QStringLiteral("Investors")), column),
             {value, investor::loginKey(QStringLiteral("payer"))});
    }
    void setServerMonth(int year, int month) {
        for (const auto& [key, value] : {std::pair{QStringLiteral("S_DT1"), year}, std::pair{QStringLiteral("S_DT2"), month}})
            exec(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()),
                 {Encipher(QString::number(value)), key});
    }
    int mails(const QString& subjectPart) const {
        int n = 0;
        for (const QString& f : QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files)) {
            QFile file(QDir(outbox.path()).filePath(f));
            if (file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()).contains(subjectPart)) ++n;
        }
        return n;
    }
    std::shared_ptr<heartbeat::Heartbeat> makeHeartbeat(TForm73* hub) {
        hb = std::make_shared<heartbeat::Heartbeat>(heartbeat::hubHost(hub, forms, database),
                                                    workers::WorkerEnv{&state, &database}, &caches, &mailer);
        return hb;
    }
    // The hub, the automated-trading window and the heartbeat of an investor
    // signed in with the primary password's digest "digest-at-login"; the
    // log-outs are counted in `logOuts`.
    struct SignedInHub {
        TForm73* hub;
        QWidget* form6;
        std::shared_ptr<heartbeat::Heartbeat> beat;
    };
    SignedInHub signedInHub(int& logOuts) {
        TForm73* hub = makeHub();
        QWidget* form6 = automatedTradingWindow();
        auto beat = makeHeartbeat(hub);
        hubLinks().returnToLogin = [&logOuts] { ++logOuts; };
        state.Investor.update([](RInvestor& r) { r.password = QStringLiteral("digest-at-login"); });
        return {hub, form6, beat};
    }
    // The hub and its heartbeat after the service changed the investor's
    // primary password; the log-outs are counted in `logOuts`.
    std::shared_ptr<heartbeat::Heartbeat> passwordChangedElsewhere(int& logOuts) {
        auto beat = makeHeartbeat(makeHub());
        hubLinks().returnToLogin = [&logOuts] { ++logOuts; };
        state.Investor.update([](RInvestor& r) { r.password = QStringLiteral("digest-at-login"); });
        setColumn(QStringLiteral("c2"), QStringLiteral("new-digest"));
        return beat;
    }
    // The exchange's coin list gains a coin it is about to delist.
    void addCoinBeingDelisted() {
        TCurrencies currencies = *caches.CurrencyList.snapshot();
        TCurrency old;
        old.Symbol = QStringLiteral("OLD");
        old.Notice = QStringLiteral("Sandbox will REMOVE this coin");
        currencies.Add(old);
        caches.CurrencyList.replace(currencies);
    }
    // A stand-in of the automated-trading window with the controls the control changes.
    QWidget* automatedTradingWindow() {
        struct Form6 : platform::WindowBase {
            Form6() : platform::WindowBase(QStringLiteral("Form6")) {
                (new QLabel(this))->setObjectName(QStringLiteral("Label26"));
                (new QLabel(this))->setObjectName(QStringLiteral("Image23"));
                (new QLabel(this))->setObjectName(QStringLiteral("Label39"));
            }
        };
        return forms.create<Form6>();
    }

    workers::WorkerTiming saved;
    QTemporaryDir outbox;
    TForm3 mailer;
    std::shared_ptr<heartbeat::Heartbeat> hb;
};

TEST_F(Heartbeat, FirstPassAboutOneSecondAfterTheHubThenPausedAndResumedWithOneWorker) {
    workers::SetTiming({2000, 400, 5000});
    TForm73* hub = makeHub();
    heartbeat::registerHeartbeat(forms, database);
    auto beat = heartbeat::current();
    heartbeat::registerHeartbeat(forms, database);   // a second registration changes nothing
    EXPECT_EQ(heartbeat::current(), beat);
    ASSERT_TRUE(beat);
    QElapsedTimer shown;
    shown.start();
    hub->ShowProcedure = 1;
    hub->show();
    ASSERT_TRUE(waitUntil([&] { return beat->loop() && beat->loop()->passes() >= 1; }, 5000))
        << (beat->loop() ? beat->loop()->loops() : -1) << " T10=" << hub->T10enabled.load();
    EXPECT_GE(shown.elapsed(), 900);
    EXPECT_EQ(hub->Timer10.data(), beat->loop());

    // Between passes the checks follow the database and the caches.
    const QString key = investor::investorKey(*state.Investor.snapshot());
    exec(QStringLiteral("insert into %1 (c1,c2,c12) values (?,?,?)").arg(db::Schema::physicalName(QStringLiteral("Messages"))),
         {E(QStringLiteral("admin")), key, state.sc.snapshot()->TR});
    exec(QStringLiteral("insert into %1 (c1,c2) values (?,?)").arg(db::Schema::physicalName(QStringLiteral("PartnersRequests"))),
         {QStringLiteral("OTHER001"), QStringLiteral("PAY00001")});
    exec(QStringLiteral("insert into %1 (c1,c2,c3) values (?,?,?)").arg(db::Schema::physicalName(QStringLiteral("Partners"))),
         {E(QStringLiteral("My partner")), QStringLiteral("OTHER001"), investor::loginKey(QStringLiteral("payer"))});
    addCoinBeingDelisted();
    EXPECT_TRUE(waitUntil([&] {
        return hub->Image8->isVisibleTo(hub) && hub->Image10->isVisibleTo(hub) && hub->Image11->isVisibleTo(hub) &&
               state.PartnerList.snapshot()->size() == 1;
    }, 5000)) << hub->Image8->isVisibleTo(hub) << hub->Image10->isVisibleTo(hub) << hub->Image11->isVisibleTo(hub)
               << state.PartnerList.snapshot()->size() << " passes " << beat->loop()->passes();
    EXPECT_EQ(hub->NewMessagesCount, 1);
    ASSERT_EQ(state.RemovalList.snapshot()->size(), 1);
    EXPECT_EQ(state.RemovalList.snapshot()->at(0).notice, QStringLiteral("Quillmont will REMOVE this coin"));
    // No paid month yet: the fee warning shows; a paid month hides it.
    EXPECT_TRUE(waitUntil([&] { return hub->Form133->Image12->isVisibleTo(hub->Form133); }, 5000));
    setColumn(QStringLiteral("c115"), E(QStringLiteral("12")));
    setColumn(QStringLiteral("c116"), E(QStringLiteral("2026")));
    EXPECT_TRUE(waitUntil([&] { return !hub->Form133->Image12->isVisibleTo(hub->Form133); }, 5000));
    // A product requested elsewhere: its lock marker goes.
    EXPECT_TRUE(hub->Form133->Image2->isVisibleTo(hub->Form133));
    setColumn(QStringLiteral("c171"), E(QStringLiteral("pending")));
    EXPECT_TRUE(waitUntil([&] { return !hub->Form133->Image2->isVisibleTo(hub->Form133); }, 5000));
    exec(QStringLiteral("update %1 set c12=?").arg(db::Schema::physicalName(QStringLiteral("Messages"))),
         {state.sc.snapshot()->FL});
    EXPECT_TRUE(waitUntil([&] { return !hub->Image8->isVisibleTo(hub); }, 5000));

    // Logged out: the loop keeps its rhythm without passes.
    hub->T10enabled = 0;
    QThread::msleep(50);
    const int passes = beat->loop()->passes();
    const int loops = beat->loop()->loops();
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(beat->loop()->passes(), passes);
    EXPECT_GT(beat->loop()->loops(), loops);
    // The next login resumes the same worker.
    QThread* first = beat->loop();
    hub->hide();
    hub->ShowProcedure = 1;
    hub->show();
    EXPECT_TRUE(waitUntil([&] { return beat->loop()->passes() > passes; }, 5000));
    EXPECT_EQ(beat->loop(), first);
}

// A check that answers after the session of its pass ended (a log-out, and
// perhaps the next investor's log-in) changes no mark and no list: each check
// run for the ended session leaves everything as it was, and run for the
// session now changes it. The end of a session takes every mark off.
TEST_F(Heartbeat, AChecksAnswerForAnEndedSessionChangesNothing) {
    TForm73* hub = makeHub();
    QWidget* form6 = automatedTradingWindow();
    auto beat = makeHeartbeat(hub);
    const QString key = investor::investorKey(*state.Investor.snapshot());
    const auto visible = [](QWidget* w) { return w->isVisibleTo(w->window()); };
    struct Case {
        const char* check;
        std::function<void()> arrange;
        std::function<void(unsigned long session)> run;
        std::function<bool()> changed;
    };
    const Case cases[] = {
        {"unread messages",
         [&] {
             exec(QStringLiteral("insert into %1 (c1,c2,c12) values (?,?,?)").arg(db::Schema::physicalName(QStringLiteral("Messages"))),
                  {E(QStringLiteral("admin")), key, state.sc.snapshot()->TR});
         },
         [&](unsigned long session) { beat->unreadBody(database.NewConnection(), session); },
         [&] { return visible(hub->Image8) || hub->NewMessagesCount != 0; }},
        {"partner requests",
         [&] {
             exec(QStringLiteral("insert into %1 (c1,c2) values (?,?)").arg(db::Schema::physicalName(QStringLiteral("PartnersRequests"))),
                  {QStringLiteral("OTHER001"), QStringLiteral("PAY00001")});
         },
         [&](unsigned long session) { beat->partnerRequestsBody(database.NewConnection(), session); },
         [&] { return visible(hub->Image10); }},
        {"partners",
         [&] {
             exec(QStringLiteral("insert into %1 (c1,c2,c3) values (?,?,?)").arg(db::Schema::physicalName(QStringLiteral("Partners"))),
                  {E(QStringLiteral("My partner")), QStringLiteral("OTHER001"), investor::loginKey(QStringLiteral("payer"))});
         },
         [&](unsigned long session) { beat->partnersBody(database.NewConnection(), session); },
         [&] { return !state.PartnerList.snapshot()->isEmpty(); }},
        {"delisting",
         [&] { addCoinBeingDelisted(); },
         [&](unsigned long session) { beat->removalBody(session); },
         [&] { return visible(hub->Image11) || !state.RemovalList.snapshot()->isEmpty(); }},
        {"product states",
         [&] { setColumn(QStringLiteral("c171"), E(QStringLiteral("pending"))); },
         [&](unsigned long session) { beat->productStatesBody(database.NewConnection(), session); },
         [&] { return state.Investor.snapshot()->FreeTradingActivated == E(QStringLiteral("pending")); }},
        {"monthly fee paid",
         [&] { state.Investor.update([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("true"); }); },  // none stored
         [&](unsigned long session) { beat->feeBody(database.NewConnection(), heartbeat::FeeCheck::Paid, session); },
         [&] {
             return state.Investor.snapshot()->CA_IsFeePaid != QLatin1String("true") ||
                    hub->Form133->Image12->isVisibleTo(hub->Form133);
         }},
    };
    const unsigned long ended = platform::SessionsEnded();
    platform::EndSession([](const QWidget*) { return true; }, [] {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        c.arrange();
        ASSERT_FALSE(c.changed());
        c.run(ended);
        EXPECT_FALSE(c.changed()) << "an answer for the ended session was shown";
        c.run(platform::SessionsEnded());
        EXPECT_TRUE(c.changed()) << "the check found nothing to show";
    }

    // The session ends: every mark the checks set comes off, the lists empty.
    const heartbeat::Host& host = beat->host();
    host.setSpecialAttention(accountcontrol::specialAttentionCaption(QStringLiteral("7")));
    host.setWithdrawSelectedVisible(false);
    beat->sessionEnded();
    for (QWidget* mark : {static_cast<QWidget*>(hub->Image8), static_cast<QWidget*>(hub->Image10),
                          static_cast<QWidget*>(hub->Image11)})
        EXPECT_FALSE(visible(mark)) << mark->objectName().toStdString();
    EXPECT_EQ(hub->NewMessagesCount, 0);
    EXPECT_FALSE(hub->Form133->Image12->isVisibleTo(hub->Form133));
    EXPECT_TRUE(state.PartnerList.snapshot()->isEmpty());
    EXPECT_TRUE(state.RemovalList.snapshot()->isEmpty());
    EXPECT_EQ(form6->findChild<QLabel*>(QStringLiteral("Label26"))->text(), QStringLiteral("Special Attention"));
    EXPECT_FALSE(form6->findChild<QLabel*>(QStringLiteral("Image23"))->isHidden());
}

TEST_F(Heartbeat, NoPassWhileOffline) {
    workers::SetTiming({2000, 300, 5000});
    TForm73* hub = makeHub();
    auto beat = makeHeartbeat(hub);
    hub->T10enabled = 1;
    testing_support::fakes().internet.setOnline(false);
    ASSERT_TRUE(beat->start());
    waitUntil([] { return false; }, 1000);
    EXPECT_GE(beat->loop()->loops(), 2);
    EXPECT_EQ(beat->loop()->passes(), 0);
    EXPECT_TRUE(state.PartnerList.snapshot()->isEmpty());
}

struct ControlCase {
    const char* name;
    std::function<void(Heartbeat&)> prepare;
    QStringList messages;
    int logOuts;
    bool withdrawVisible;
    int passwordMails;
};

TEST_F(Heartbeat, AccountControlLogsOutForPasswordBlockAndMaintenance) {
    int logOuts = 0;
    auto [hub, form6, beat] = signedInHub(logOuts);
    const ControlCase cases[] = {
        {"all well", [](Heartbeat& t) { t.setColumn(QStringLiteral("c2"), QStringLiteral("digest-at-login")); }, {}, 0,
         true, 0},
        {"password changed elsewhere",
         [](Heartbeat& t) { t.setColumn(QStringLiteral("c2"), QStringLiteral("new-digest")); },
         {accountcontrol::passwordChangedText()}, 1, true, 1},
        {"blocked",
         [](Heartbeat& t) {
             t.setColumn(QStringLiteral("c2"), QStringLiteral("digest-at-login"));
             t.setColumn(QStringLiteral("c52"), E(QStringLiteral("true")));
         },
         {accountcontrol::blockedText()}, 1, true, 0},
        {"maintenance",
         [](Heartbeat& t) {
             t.setColumn(QStringLiteral("c52"), E(QStringLiteral("false")));
             t.setColumn(QStringLiteral("c136"), E(QStringLiteral("maintanence")));
         },
         {}, 1, true, 0},
        {"banned country",
         [](Heartbeat& t) { t.setColumn(QStringLiteral("c136"), E(QStringLiteral("BannedCountry"))); }, {}, 0, false, 0},
    };
    for (const ControlCase& c : cases) {
        c.prepare(*this);
        testing_support::fakes().dialogs.clear();
        logOuts = 0;
        const int mailsBefore = mails(QStringLiteral("Quillmont"));
        beat->accountControlBody(database.NewConnection(), platform::SessionsEnded());
        EXPECT_EQ(testing_support::fakes().dialogs.texts(), c.messages) << c.name;
        EXPECT_EQ(logOuts, c.logOuts) << c.name;
        EXPECT_EQ(form6->findChild<QWidget*>(QStringLiteral("Image23"))->isVisibleTo(form6), c.withdrawVisible) << c.name;
        if (c.passwordMails) {
            EXPECT_TRUE(waitUntil([&] { return mails(QStringLiteral("Quillmont")) > mailsBefore; })) << c.name;
        }
    }
    // The control's other steps ran in the same pass.
    EXPECT_EQ(form6->findChild<QLabel*>(QStringLiteral("Label26"))->text(), QStringLiteral("Special Attention [  ]"));
}

// What a control can find that ends the session with a box of its own: the
// primary password changed elsewhere (the notice is mailed first) or the
// account blocked.
struct SessionEndingFinding {
    const char* name;
    bool passwordChanged;
    QString (*text)();
    int mails;
};

void PrintTo(const SessionEndingFinding& f, std::ostream* out) { *out << f.name; }

class TwoControlsThatFind : public Heartbeat, public ::testing::WithParamInterface<SessionEndingFinding> {};

// A pass does not wait for the controls of the pass before: two of them can
// find the same. The later one reports while the first one's box is open;
// the investor reads one box, gets at most one mail and is logged out once.
TEST_P(TwoControlsThatFind, ThePasswordChangedOrTheAccountBlockedSayItAndLogOutOnce) {
    const SessionEndingFinding& finding = GetParam();
    int logOuts = 0;
    auto beat = passwordChangedElsewhere(logOuts);
    if (!finding.passwordChanged) {
        setColumn(QStringLiteral("c2"), QStringLiteral("digest-at-login"));
        setColumn(QStringLiteral("c52"), E(QStringLiteral("true")));
    }
    testing_support::fakes().dialogs.clear();
    const int mailsBefore = mails(QStringLiteral("Quillmont"));
    bool later = false;
    testing_support::fakes().dialogs.setMessageObserver([&](const testing_support::FakeDialogs::Shown&) {
        if (later) return;
        later = true;
        // While the box is open, the next pass's control runs whole.
        QThread* t = testing_support::startThread([&] { beat->accountControlBody(database.NewConnection(), platform::SessionsEnded()); });
        EXPECT_TRUE(testing_support::joinThread(t, 30000, true)) << "the later control did not end";
    });
    beat->accountControlBody(database.NewConnection(), platform::SessionsEnded());
    testing_support::fakes().dialogs.setMessageObserver(nullptr);
    EXPECT_TRUE(later) << "no box";
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{finding.text()});
    EXPECT_EQ(logOuts, 1);
    if (finding.mails) {
        EXPECT_TRUE(waitUntil([&] { return mails(QStringLiteral("Quillmont")) > mailsBefore; }));
    }
    waitUntil([] { return false; }, 300);   // a second mail would be on its way by now
    EXPECT_EQ(mails(QStringLiteral("Quillmont")), mailsBefore + finding.mails);
}

INSTANTIATE_TEST_SUITE_P(Heartbeat, TwoControlsThatFind,
                         ::testing::Values(SessionEndingFinding{"PasswordChanged", true, &accountcontrol::passwordChangedText, 1},
                                           SessionEndingFinding{"AccountBlocked", false, &accountcontrol::blockedText, 0}),
                         [](const ::testing::TestParamInfo<SessionEndingFinding>& info) {
                             return std::string(info.param.name);
                         });

// The control that finds the password changed mails the notice before its
// box. When the session ends while it mails (the investor logs out), it
// shows no box and logs out nothing: the session that follows is not his
// old one. A control of that session says it.
TEST_F(Heartbeat, AControlWhoseSessionEndsWhileItMailsShowsNoBox) {
    int logOuts = 0;
    auto beat = passwordChangedElsewhere(logOuts);
    const int mailsBefore = mails(QStringLiteral("Quillmont"));
    bool ended = false;
    MailHooks hooks = mailer.hooksCopy();
    hooks.enter = [&ended, enter = hooks.enter](int process, const QString& slot, QThread* thread) {
        // The notice is being handed to the mailer: the session ends now.
        if (process == TForm3::ProcessNumber && !ended) {
            ended = true;
            workers::RunOnWindowThread([] { platform::EndSession([](const QWidget*) { return true; }, [] {}); });
        }
        if (enter) enter(process, slot, thread);
    };
    mailer.setHooks(hooks);
    testing_support::fakes().dialogs.clear();
    const unsigned long pass = platform::SessionsEnded();
    // The control runs on a worker of its own, as the heartbeat runs it.
    QThread* control = testing_support::startThread([&] { beat->accountControlBody(database.NewConnection(), pass); });
    ASSERT_TRUE(testing_support::joinThread(control, 30000, true)) << "the control did not end";
    EXPECT_TRUE(ended) << "the control mailed nothing";
    EXPECT_NE(platform::SessionsEnded(), pass);
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty()) << testing_support::fakes().dialogs.texts().join('|').toStdString();
    EXPECT_EQ(logOuts, 0);
    EXPECT_TRUE(waitUntil([&] { return mails(QStringLiteral("Quillmont")) == mailsBefore + 1; }));

    beat->accountControlBody(database.NewConnection(), platform::SessionsEnded());
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{accountcontrol::passwordChangedText()});
    EXPECT_EQ(logOuts, 1);
}

// A control runs after the pass that launched it began: when the session of
// that pass ends meanwhile (a log-out by a control of an earlier pass), it
// says and does nothing; a control of the next session says it.
TEST_F(Heartbeat, AControlWhosePassesSessionEndedBeforeItRanSaysNothing) {
    int logOuts = 0;
    auto beat = passwordChangedElsewhere(logOuts);
    const int mailsBefore = mails(QStringLiteral("Quillmont"));
    const unsigned long pass = platform::SessionsEnded();
    platform::EndSession([](const QWidget*) { return true; }, [] {});
    testing_support::fakes().dialogs.clear();
    beat->accountControlBody(database.NewConnection(), pass);
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty()) << testing_support::fakes().dialogs.texts().join('|').toStdString();
    EXPECT_EQ(logOuts, 0);
    waitUntil([] { return false; }, 300);   // a mail would be on its way by now
    EXPECT_EQ(mails(QStringLiteral("Quillmont")), mailsBefore);

    beat->accountControlBody(database.NewConnection(), platform::SessionsEnded());
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{accountcontrol::passwordChangedText()});
    EXPECT_EQ(logOuts, 1);
}

// While the client holds a transaction (a withdrawal request's claim, whose
// order windows let the window thread's events run), a control that finds
// the account blocked neither says it nor logs out: the log-out would end
// the claim's windows, and what the session's end writes would wait on the
// client's own lock. Its steps that only show run meanwhile; once the hold
// ends it says it and logs out.
TEST_F(Heartbeat, AControlWaitsForTheClientsHeldTransactionBeforeItsBoxAndLogOut) {
    int logOuts = 0;
    auto [hub, form6, beat] = signedInHub(logOuts);
    setColumn(QStringLiteral("c2"), QStringLiteral("digest-at-login"));
    setColumn(QStringLiteral("c52"), E(QStringLiteral("true")));
    setColumn(QStringLiteral("c137"), E(QStringLiteral("3")));
    auto* label26 = form6->findChild<QLabel*>(QStringLiteral("Label26"));
    label26->setText(QString());
    testing_support::fakes().dialogs.clear();
    auto held = std::make_unique<db::HeldTransaction>(database, database.NewConnection(), [] { return true; });
    ASSERT_TRUE(held->held()) << held->error().toStdString();
    // The control runs on a worker of its own, as the heartbeat runs it.
    QThread* control = testing_support::startThread(
        [&] { beat->accountControlBody(database.NewConnection(), platform::SessionsEnded()); });
    ASSERT_TRUE(waitUntil([&] { return !label26->text().isEmpty(); }, 10000)) << "the control never reached its steps";
    waitUntil([] { return false; }, 300);   // its next step would have shown its box by now
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty())
        << testing_support::fakes().dialogs.texts().join('|').toStdString();
    EXPECT_EQ(logOuts, 0);
    held.reset();
    ASSERT_TRUE(testing_support::joinThread(control, 30000, true)) << "the control did not end";
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{accountcontrol::blockedText()});
    EXPECT_EQ(logOuts, 1);
}

TEST_F(Heartbeat, UnreadableSpecialAttentionCountSkipsOnlyItsOwnCheck) {
    int logOuts = 0;
    auto [hub, form6, beat] = signedInHub(logOuts);
    auto* label26 = form6->findChild<QLabel*>(QStringLiteral("Label26"));
    label26->setText(QStringLiteral("Special Attention [ 2 ]"));
    setColumn(QStringLiteral("c2"), QStringLiteral("digest-at-login"));
    setColumn(QStringLiteral("c137"), E(QStringLiteral("twelve")));
    setColumn(QStringLiteral("c136"), E(QStringLiteral("BannedCountry")));
    testing_support::fakes().dialogs.clear();
    beat->accountControlBody(database.NewConnection(), platform::SessionsEnded());
    // The later checks ran.
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
    EXPECT_EQ(logOuts, 0);
    EXPECT_FALSE(form6->findChild<QWidget*>(QStringLiteral("Image23"))->isVisibleTo(form6));
    // The unreadable count leaves the caption as it was.
    EXPECT_EQ(label26->text(), QStringLiteral("Special Attention [ 2 ]"));
}

// A control that logs the investor out shows nothing more of his: the
// account state and the notices its later steps find are not applied.
TEST_F(Heartbeat, AfterItsLogOutAControlShowsNothingMoreOfTheInvestor) {
    int logOuts = 0;
    auto [hub, form6, beat] = signedInHub(logOuts);
    QStringList notices;
    login::UpdateLoginHooks([&notices](login::LoginHooks& h) {
        h.showVerificationAccepted = [&notices] { notices << QStringLiteral("verification accepted"); };
    });
    setColumn(QStringLiteral("c2"), QStringLiteral("digest-at-login"));
    setColumn(QStringLiteral("c52"), E(QStringLiteral("true")));
    setColumn(QStringLiteral("c33"), E(QStringLiteral("confirm_true")));
    setColumn(QStringLiteral("c136"), E(QStringLiteral("BannedCountry")));
    testing_support::fakes().dialogs.clear();
    beat->accountControlBody(database.NewConnection(), platform::SessionsEnded());
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{accountcontrol::blockedText()});
    EXPECT_EQ(logOuts, 1);
    EXPECT_TRUE(form6->findChild<QWidget*>(QStringLiteral("Image23"))->isVisibleTo(form6));
    EXPECT_EQ(notices, QStringList{});
    login::UpdateLoginHooks([](login::LoginHooks& h) { h.showVerificationAccepted = nullptr; });
}

TEST_F(Heartbeat, MonthlyFeeRequestedOncePerMonthAcrossTheYearBoundary) {
    TForm73* hub = makeHub();
    auto beat = makeHeartbeat(hub);
    setServerMonth(2026, 12);
    auto conn = database.NewConnection();
    const QString orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));

    // Too little on the consumer account: nothing is written.
    ex.addAccount(hubtest::kCaKey, hubtest::kCaSecret, {{QStringLiteral("XRP"), QStringLiteral("3")}});
    EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::InsufficientBalance);
    EXPECT_EQ(feeRows(), 0);
    EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c166")), QString());

    ex.addAccount(hubtest::kCaKey, hubtest::kCaSecret, {{QStringLiteral("XRP"), QStringLiteral("100")}});
    state.Investor.update([](RInvestor& r) { r.CA_IsFeeRequest = QStringLiteral("false"); });
    const auto first = beat->feeRequestBody(conn);
    ASSERT_EQ(first.status, monthlyfee::RequestStatus::Requested);
    EXPECT_EQ(first.amount.toString(), QStringLiteral("25"));
    EXPECT_EQ(feeRows(), 1);
    EXPECT_EQ(Decipher(investorColumn(QStringLiteral("payer"), QStringLiteral("c166"))), QStringLiteral("12"));
    EXPECT_EQ(Decipher(investorColumn(QStringLiteral("payer"), QStringLiteral("c167"))), QStringLiteral("2026"));
    {
        QSqlQuery q(fixture->open());
        q.exec(QStringLiteral("select c3, c10, c12, c52 from %1").arg(orders));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(Decipher(q.value(0).toString()), QStringLiteral("25"));
        EXPECT_EQ(Decipher(q.value(1).toString()), QStringLiteral("pending"));
        EXPECT_EQ(Decipher(q.value(2).toString()), QStringLiteral("12/2026"));
        EXPECT_EQ(Decipher(q.value(3).toString()), QStringLiteral("true"));
    }
    EXPECT_TRUE(waitUntil([&] { return mails(QStringLiteral("Quillmont")) >= 1; }));
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("true"));

    // The same pass again asks nothing; the fee-requested check finds this month requested.
    EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::AlreadyAsked);
    beat->feeBody(conn, heartbeat::FeeCheck::Requested);
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeeRequest, QStringLiteral("true"));
    // A flag cleared while this month's order is pending: no second row.
    state.Investor.update([](RInvestor& r) { r.CA_IsFeeRequest = QStringLiteral("false"); });
    EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::AlreadyPending);
    EXPECT_EQ(feeRows(), 1);
    // The service has executed it (no order of the month pending any more):
    // the month marks still say it was asked; no second row.
    exec(QStringLiteral("update %1 set c10=?").arg(orders), {Encipher(QStringLiteral("closed"))});
    state.Investor.update([](RInvestor& r) {
        r.CA_IsFeeRequest = QStringLiteral("false");
        r.CA_IsFeePaid = QStringLiteral("false");
    });
    EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::AlreadyRequested);
    EXPECT_EQ(feeRows(), 1);
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("true"));

    // January: the check clears the flag and one new request follows.
    setServerMonth(2027, 1);
    beat->feeBody(conn, heartbeat::FeeCheck::Requested);
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeeRequest, QStringLiteral("false"));
    EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::Requested);
    EXPECT_EQ(feeRows(), 2);
    beat->feeBody(conn, heartbeat::FeeCheck::Requested);
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeeRequest, QStringLiteral("true"));

    // February. The prices' read fails before the request: the list keeps
    // the last answer's prices, which would price the fee, but no fee is
    // worked out of them; nothing is requested or written.
    setServerMonth(2027, 2);
    const auto tickers = caches.TickerList.snapshot();
    ASSERT_GT(tickers->Count(), 0);
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("markets/tickers")), fails);
    exchange::RefreshTickers(caches);
    ex.clearTraps();
    ASSERT_TRUE(caches.TickersState.get().failing());
    ASSERT_EQ(caches.TickerList.snapshot()->Count(), tickers->Count());
    state.Investor.update([](RInvestor& r) { r.CA_IsFeeRequest = QStringLiteral("false"); });
    const monthlyfee::RequestResult failing = beat->feeRequestBody(conn);
    EXPECT_EQ(failing.status, monthlyfee::RequestStatus::NoPrice);
    EXPECT_TRUE(failing.amount.isZero()) << failing.amount.toString().toStdString();
    EXPECT_EQ(feeRows(), 2);
    EXPECT_EQ(Decipher(investorColumn(QStringLiteral("payer"), QStringLiteral("c166"))), QStringLiteral("1"));

    // The read answers again, and its whole answer lacks the fee's price:
    // the fee converts to 0, nothing is requested or written.
    exchange::RefreshTickers(caches);
    ASSERT_FALSE(caches.TickersState.get().failing());
    caches.TickerList.replace(TTickerList{});
    state.Investor.update([](RInvestor& r) { r.CA_IsFeeRequest = QStringLiteral("false"); });
    EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::NoPrice);
    EXPECT_EQ(feeRows(), 2);
    EXPECT_EQ(Decipher(investorColumn(QStringLiteral("payer"), QStringLiteral("c166"))), QStringLiteral("1"));
}

// The demo database's clock executes the fee order the client wrote, as the
// service does: the consumer account of a partner whose paid month is old
// (Paula as the demo database seeds her) is limited only until the fee is
// asked for, stays usable from pass to pass, and the fee is asked for once.
TEST_F(Heartbeat, AFeeOrderTheDemoClockExecutedKeepsTheAccountUsableAcrossPasses) {
    TForm73* hub = makeHub();
    auto beat = makeHeartbeat(hub);
    setServerMonth(2026, 12);
    ASSERT_EQ(fixture->investorColumns(QStringLiteral("paula"), QStringLiteral("c133,c115,c116")),
              (QStringList{Encipher(QStringLiteral("true")), QString(), QString()}));
    state.Investor.replace(investor(QStringLiteral("paula")));
    auto conn = database.NewConnection();
    QSqlDatabase clock = fixture->open();
    const auto pass = [&] {
        beat->feeBody(conn, heartbeat::FeeCheck::Paid);
        beat->feeBody(conn, heartbeat::FeeCheck::Requested);
    };
    pass();
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("false"));   // limited
    EXPECT_FALSE(hub->Form133->Image12->isHidden());
    // The consumer account opens: the fee is asked for; the clock's next tick executes it.
    ASSERT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::Requested);
    EXPECT_EQ(devdb::ExecuteMonthlyFees(clock), 1);
    for (int n = 1; n <= 3; ++n) {
        pass();
        EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("true")) << "pass " << n;
        EXPECT_TRUE(hub->Form133->Image12->isHidden()) << "pass " << n;
        EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::AlreadyAsked) << "pass " << n;
        EXPECT_EQ(devdb::ExecuteMonthlyFees(clock), 0) << "pass " << n;
    }
    EXPECT_EQ(feeRows(), 1);
}

TEST_F(Heartbeat, MonthlyFeeRowCarriesEveryColumn) {
    TForm73* hub = makeHub();
    auto beat = makeHeartbeat(hub);
    setServerMonth(2026, 12);
    ex.exchange().addAddress(hubtest::kCaKey, QStringLiteral("XRP"), QStringLiteral("rConsumerDeposit"),
                             QStringLiteral("4242"));
    auto conn = database.NewConnection();
    ASSERT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::Requested);

    QSqlQuery q(fixture->open());
    const QString orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    ASSERT_TRUE(q.exec(QStringLiteral("select *, typeof(c28), typeof(c29), typeof(c36) from %1").arg(orders)));
    ASSERT_TRUE(q.next());
    const auto col = [&](int n) { return q.value(QStringLiteral("c%1").arg(n)).toString(); };
    const auto dec = [&](int n) { return Decipher(col(n)); };
    const QString date = dec(8), time = dec(9);
    ASSERT_FALSE(date.isEmpty());
    ASSERT_FALSE(time.isEmpty());
    const QString fee = QStringLiteral("Daily solutions monthly fee ");
    const struct {
        int column;
        QString plain;
    } text[] = {
        {2, "XRP"},
        {3, "25"},
        {10, "pending"},
        {11, "payer_" + date + "_" + time + "_25"},
        {12, "12/2026"},
        {13, "PAY00001"},
        {16, fee + time + ", " + date},
        {18, "Quillmont"},
        {20, "once"},
        {30, fee},
        {31, "false"},
        {32, "rConsumerDeposit"},
        {33, "4242"},
        {52, "true"},
    };
    for (const auto& t : text) EXPECT_EQ(dec(t.column), t.plain) << "c" << t.column;
    EXPECT_EQ(col(1), investor::loginKey(QStringLiteral("payer")));
    EXPECT_EQ(col(4), Encipher(QStringLiteral("rServiceFeeAddress")));   // as held
    EXPECT_EQ(col(5), Encipher(QStringLiteral("77")));
    EXPECT_EQ(col(19), QStringLiteral("QUILLMONT"));
    for (int empty : {6, 7, 14, 15, 17, 21, 22, 23, 24, 25, 26, 27}) EXPECT_TRUE(col(empty).isEmpty()) << "c" << empty;
    // The integer columns hold integers: -1 (once-only) and the server day index.
    EXPECT_EQ(q.value(53).toString(), QStringLiteral("integer"));
    EXPECT_EQ(q.value(QStringLiteral("c28")).toLongLong(), -1);
    EXPECT_EQ(q.value(54).toString(), QStringLiteral("integer"));
    EXPECT_EQ(q.value(QStringLiteral("c29")).toLongLong(), 20261212);
    EXPECT_EQ(q.value(55).toString(), QStringLiteral("null"));
    EXPECT_FALSE(q.next());
}

TEST_F(Heartbeat, AFeeRowThatCannotBeStoredLeavesNoMonthMarks) {
    TForm73* hub = makeHub();
    auto beat = makeHeartbeat(hub);
    setServerMonth(2026, 12);
    state.Investor.update([](RInvestor& r) { r.CA_IsFeePaid = QStringLiteral("false"); });
    state.Options.update([](ROptions& o) { o.ThreadErrors = QStringLiteral("tssOn"); });
    hub->Form133->Image12->show();
    exec(QStringLiteral("create trigger refuse before insert on %1 begin select raise(abort, 'refused'); end")
             .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
    auto conn = database.NewConnection();
    EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::Failed);
    QCoreApplication::processEvents();
    EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{QStringLiteral("Process #60 error")});
    EXPECT_EQ(feeRows(), 0);
    EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c166")), QString());
    EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c167")), QString());
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("false"));  // still limited
    EXPECT_FALSE(hub->Form133->Image12->isHidden());
    EXPECT_EQ(mails(QStringLiteral("Quillmont")), 0);

    // The next check finds this month not requested, so the next request runs.
    exec(QStringLiteral("drop trigger refuse"));
    beat->feeBody(conn, heartbeat::FeeCheck::Requested);
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeeRequest, QStringLiteral("false"));
    EXPECT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::Requested);
    EXPECT_EQ(feeRows(), 1);
    EXPECT_EQ(Decipher(investorColumn(QStringLiteral("payer"), QStringLiteral("c166"))), QStringLiteral("12"));
    EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("true"));
}

// A balance or a deposit address the exchange does not give is no balance of
// 0 and no account without an address: the request does nothing (no order,
// no month marks, the fee still unpaid and its warning shown, no mail, no
// worker error on a timer), and the next request after the fee-requested
// check asks again and stores the order with the account's address.
TEST_F(Heartbeat, AFeeRequestWhoseReadFailsStoresAndMarksNothing) {
    TForm73* hub = makeHub();
    auto beat = makeHeartbeat(hub);
    setServerMonth(2026, 12);
    state.Options.update([](ROptions& o) { o.ThreadErrors = QStringLiteral("tssOn"); });
    ex.exchange().addAddress(hubtest::kCaKey, QStringLiteral("XRP"), QStringLiteral("rConsumerDeposit"),
                             QStringLiteral("4242"));
    auto conn = database.NewConnection();
    const struct Case {
        const char* endpoint;
        monthlyfee::RequestStatus status;
    } cases[] = {
        {"balances", monthlyfee::RequestStatus::BalanceNotRead},
        {"addresses", monthlyfee::RequestStatus::AddressNotRead},
    };
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        testing_support::fakes().dialogs.clear();
        state.Investor.update([](RInvestor& r) {
            r.CA_IsFeePaid = QStringLiteral("false");
            r.CA_IsFeeRequest = QStringLiteral("false");
        });
        hub->Form133->Image12->show();
        testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
        fails.method = "GET";
        ex.setTrap(ex.path(QString::fromLatin1(c.endpoint)), fails);
        EXPECT_EQ(beat->feeRequestBody(conn).status, c.status);
        QCoreApplication::processEvents();
        EXPECT_EQ(feeRows(), rows);
        EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c166")), QString());
        EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c167")), QString());
        EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("false"));  // still limited
        EXPECT_FALSE(hub->Form133->Image12->isHidden());
        EXPECT_EQ(mails(QStringLiteral("Quillmont")), 0);
        EXPECT_EQ(testing_support::fakes().dialogs.texts(), QStringList{});

        // The exchange answers again: the next check lets one request run,
        // and it stores the order with the account's own address.
        ex.clearTraps();
        beat->feeBody(conn, heartbeat::FeeCheck::Requested);
        EXPECT_EQ(state.Investor.snapshot()->CA_IsFeeRequest, QStringLiteral("false"));
        ASSERT_EQ(beat->feeRequestBody(conn).status, monthlyfee::RequestStatus::Requested);
        EXPECT_EQ(feeRows(), ++rows);
        QSqlQuery q(fixture->open());
        ASSERT_TRUE(q.exec(QStringLiteral("select c32, c33 from %1 order by id desc")
                               .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal")))));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(Decipher(q.value(0).toString()), QStringLiteral("rConsumerDeposit"));
        EXPECT_EQ(Decipher(q.value(1).toString()), QStringLiteral("4242"));
        EXPECT_EQ(state.Investor.snapshot()->CA_IsFeePaid, QStringLiteral("true"));
        // The next month begins with nothing asked for.
        exec(QStringLiteral("delete from %1").arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
        setColumn(QStringLiteral("c166"), QString());
        setColumn(QStringLiteral("c167"), QString());
        rows = 0;
        ASSERT_TRUE(waitUntil([&] { return mails(QStringLiteral("Quillmont")) >= 1; }));
        for (const QString& f : QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files))
            QFile::remove(QDir(outbox.path()).filePath(f));
    }
}

TEST_F(Heartbeat, DelistingWindowShowsTheListOrHidesItsGrid) {
    forms.create<TForm135>();
    auto* w = forms.get<TForm135>();
    state.RemovalList.replace({});
    w->show();
    EXPECT_FALSE(w->StringGrid1->isVisibleTo(w));
    EXPECT_TRUE(logged.contains(QStringLiteral("Cryptocurrencies delisting window opened")));
    w->close();
    state.RemovalList.replace({RRemoval{QStringLiteral("OLD"), QStringLiteral("Quillmont removes it")}});
    w->show();
    ASSERT_TRUE(w->StringGrid1->isVisibleTo(w));
    ASSERT_EQ(w->StringGrid1->rowCount(), 1);
    EXPECT_EQ(w->StringGrid1->item(0, 1)->text(), QStringLiteral("Quillmont removes it"));
}

} // namespace heartbeattests

namespace heartbeattests {

TEST_F(Heartbeat, AutomatedTradingNoticeContinueMarksTheProductOnlyOnline) {
    auto* notice = forms.create<TForm29>(database, forms);
    setColumn(QStringLiteral("c132"), E(QStringLiteral("confirm_true")));
    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(testing_support::handled([&] { return notice->Continue(); }), NoticeConfirmStatus::NoConnection);
    EXPECT_EQ(Decipher(investorColumn(QStringLiteral("payer"), QStringLiteral("c132"))), QStringLiteral("confirm_true"));
    testing_support::fakes().internet.setOnline(true);
    EXPECT_EQ(testing_support::handled([&] { return notice->Continue(); }), NoticeConfirmStatus::Stored);
    EXPECT_EQ(investorColumn(QStringLiteral("payer"), QStringLiteral("c132")), state.sc.snapshot()->TR);
    EXPECT_EQ(state.Investor.snapshot()->AutomatedTradingActivated, state.sc.snapshot()->TR);
}

// The account control shows the notice for "confirm_true"; while it is open,
// another client of the investor answers it, or the service takes automated
// trading back (and the investor may ask for it again in another client).
// "Continue" then writes nothing over that: the investor reads what the
// state is, the session's copy and the lock markers follow it, and the notice
// closes. Another client's lock held past the time-out says the database is
// busy and keeps the notice open; "Continue" again stores.
TEST_F(Heartbeat, AutomatedTradingNoticeWritesOnlyOverTheStateItShowed) {
    TForm73* hub = makeHub();
    auto beat = makeHeartbeat(hub);
    auto* notice = forms.create<TForm29>(database, forms);
    QWidget* marker = hub->Form132->Image1;
    database.setTimeoutMs(500);
    const QString tr = state.sc.snapshot()->TR;
    const QString shown = E(QStringLiteral("confirm_true"));
    state.Investor.update([](RInvestor& r) { r.password = QStringLiteral("digest-at-login"); });
    setColumn(QStringLiteral("c2"), QStringLiteral("digest-at-login"));
    QSqlQuery otherClient(fixture->open());
    const struct {
        const char* name;
        QString meanwhile;   // c132 as the other side leaves it while the notice is open
        bool locked;         // another client holds the write lock at the first "Continue"
        QString stored;      // c132 afterwards
        QStringList said;
        bool markerShown;
    } cases[] = {
        {"answered in another client", tr, false, tr, {}, false},
        {"taken back by the service", QStringLiteral(""), false, QStringLiteral(""),
         {QStringLiteral("Automated trading is no longer activated on Your account")}, true},
        {"asked for again in another client", E(QStringLiteral("pending")), false, E(QStringLiteral("pending")),
         {QStringLiteral("Your automated trading activation request has been sent, please wait for answer")}, false},
        {"another client's lock", shown, true, tr, {db::BusyText()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setColumn(QStringLiteral("c132"), shown);
        state.Investor.update([&](RInvestor& r) { r.AutomatedTradingActivated = shown; });
        hub->ShowProductStates();
        ASSERT_TRUE(marker->isHidden());
        testing_support::fakes().dialogs.clear();
        int runs = 0;
        testing_support::fakes().dialogs.setModalHandler([&](QDialog* d) {
            if (d != notice) return 0;
            ++runs;
            QTimer::singleShot(0, d, [&] {
                setColumn(QStringLiteral("c132"), c.meanwhile);
                if (c.locked) {
                    ASSERT_TRUE(otherClient.exec(QStringLiteral("BEGIN IMMEDIATE")));
                }
                EXPECT_TRUE(testing_support::click(notice->Label7));
                if (!c.locked) return;
                EXPECT_TRUE(notice->isVisible());
                ASSERT_TRUE(otherClient.exec(QStringLiteral("ROLLBACK")));
                EXPECT_TRUE(testing_support::click(notice->Label7));
            });
            return d->exec();
        });
        beat->accountControlBody(database.NewConnection(), platform::SessionsEnded());
        testing_support::fakes().dialogs.setModalHandler(nullptr);
        EXPECT_EQ(runs, 1);
        EXPECT_FALSE(notice->isVisible());
        EXPECT_EQ(notice->result(), int(QDialog::Accepted));
        EXPECT_EQ(testing_support::storedRow(fixture->open(), db::Schema::physicalName(QStringLiteral("Investors")),
                                             QStringLiteral("c132"), QStringLiteral("c1=?"),
                                             {investor::loginKey(QStringLiteral("payer"))}),
                  testing_support::StoredRow{testing_support::Stored::text(c.stored)});
        EXPECT_EQ(testing_support::fakes().dialogs.texts(), c.said);
        EXPECT_EQ(state.Investor.snapshot()->AutomatedTradingActivated, c.stored);
        EXPECT_EQ(!marker->isHidden(), c.markerShown);
    }
}

} // namespace heartbeattests
