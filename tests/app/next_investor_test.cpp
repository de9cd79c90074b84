// Two investors one after the other in one program: the demo, who has a
// partner request waiting, logs out by the hub's command; Paula, who has a new
// message, logs in, and the service's maintenance state logs her out; the
// demo logs in again. Each session's end takes every mark of the investor
// off the hub and reads nothing more from the exchange for him; each log-in
// shows the new investor's own badges from its first heartbeat pass, and
// never the previous investor's. After a log-out, what the login window's
// password recovery and registration log names the investor they concern,
// or nobody, never the investor logged out.
#include "journeys_fixture.h"

#include "core/keys.h"
#include "shell/heartbeat.h"
#include "shell/password_recovery_windows.h"

#include <QEvent>
#include <QLabel>
#include <QSet>
#include <QSqlQuery>

namespace apptest {
namespace {

const QString kPaulasPassword = QStringLiteral("Paula-2026!");

// Records whether a widget was shown while it lives.
class ShownWatch final : public QObject {
public:
    explicit ShownWatch(QWidget* widget) { widget->installEventFilter(this); }
    bool shown = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Show) shown = true;
        return false;
    }
};

class NextInvestor : public Journeys {
protected:
    void SetUp() override {
        Journeys::SetUp();
        if (HasFatalFailure()) return;
        const auto& sc = *running->sc.snapshot();
        tr = sc.TR;
        const QString messages = db::Schema::physicalName(QStringLiteral("Messages"));
        const QString requests = db::Schema::physicalName(QStringLiteral("PartnersRequests"));
        demo = record(QStringLiteral("demo"));
        paula = record(QStringLiteral("paula"));
        // The demo has read his messages and has a partner request waiting;
        // Paula has a new message and no partner request.
        ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("update %1 set c12=? where c2=?").arg(messages),
                                    {sc.FL, investor::investorKey(demo)}));
        ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("insert into %1 (c1,c2,c12) values (?,?,?)").arg(messages),
                                    {Encipher(QStringLiteral("Quillmont")), investor::investorKey(paula), tr}));
        ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("delete from %1 where c2=?").arg(requests), {paula.MyReferalCode}));
        QSqlQuery waiting(fixture.open());
        ASSERT_TRUE(waiting.prepare(QStringLiteral("select count(*) from %1 where c2=?").arg(requests)));
        waiting.addBindValue(demo.MyReferalCode);
        ASSERT_TRUE(waiting.exec() && waiting.next());
        ASSERT_EQ(waiting.value(0).toInt(), 1) << "the demo's partner request";
    }

    // The investor's record as his log-in loads it.
    RInvestor record(const QString& login) { return *clientOf(login)->state.Investor.snapshot(); }
    // The plain keys of every account of the investor.
    static QSet<QByteArray> keysOf(const RInvestor& r) {
        QSet<QByteArray> out;
        for (const auto& [key, secret] :
             {std::pair{r.AK, r.SR}, {r.AK_RS_ROnly, r.SC_RS_ROnly}, {r.AK_FT_ReadTrade, r.SC_FT_ReadTrade},
              {r.AK_SB_ReadTrade, r.SC_SB_ReadTrade}, {r.AK_DD_ReadTrade, r.SC_DD_ReadTrade},
              {r.AK_SF_ReadTrade, r.SC_SF_ReadTrade}, {r.AK_CA_ReadTrade, r.SC_CA_ReadTrade}})
            if (const ApiKeyPair pair = UnwrapKeyPair(r.prefix, key, secret); !pair.key.isEmpty()) out << pair.key.toUtf8();
        return out;
    }
    // The signed requests the exchange received from the request number `from`
    // on (with `keys`: only those signed with one of them), as "GET /v3/... key".
    QStringList signedSince(qsizetype from, const QSet<QByteArray>& keys = {}) const {
        QStringList out;
        const auto all = ex.requests();
        for (qsizetype i = from; i < all.size(); ++i) {
            const QByteArray key = all[i].header("Api-Key");
            if (key.isEmpty() || (!keys.isEmpty() && !keys.contains(key))) continue;
            out << QString::fromLatin1(all[i].method + ' ') + all[i].path + QLatin1Char(' ') + QString::fromLatin1(key);
        }
        return out;
    }
    // Once the session has ended: the login window shows, no window of the
    // investor's, and nothing of him on the hub.
    void sessionOver(const char* how) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(waitUntil([&] { return main->isVisible() && !hub->isVisible(); }, 20000)) << said();
        settle();
        ASSERT_TRUE(waitUntil([&] { return running->PocetVlaken.load() == 0; }, 20000));
        settle();
        for (QWidget* mark : {static_cast<QWidget*>(hub->Image8), static_cast<QWidget*>(hub->Image10),
                              static_cast<QWidget*>(hub->Image11), static_cast<QWidget*>(hub->Image12),
                              static_cast<QWidget*>(hub->Image17)})
            EXPECT_FALSE(mark->isVisibleTo(hub)) << mark->objectName().toStdString() << " outlived the session";
        EXPECT_EQ(hub->NewMessagesCount, 0);
        EXPECT_EQ(hub->Label27->text(), QStringLiteral("Investor name"));
        auto* daily = platform::forms().get<TForm133>();
        EXPECT_FALSE(daily->Image12->isVisibleTo(daily)) << "the monthly-fee warning outlived the session";
        EXPECT_TRUE(running->PartnerList.snapshot()->isEmpty()) << "the partner list outlived the session";
    }
    // The investor logs in: from the hub's showing the other investor's badge
    // never shows, and the first heartbeat pass of the session (the one the
    // log-in starts at once) shows his own.
    void logInSeeing(const QString& login, const QString& password, platform::ClickLabel* own, platform::ClickLabel* other) {
        SCOPED_TRACE(login.toStdString());
        ShownWatch watch(other);
        const int passes = heartbeat::current()->loop()->passes();
        ASSERT_NO_FATAL_FAILURE(logIn(login, password));
        EXPECT_FALSE(other->isVisibleTo(hub)) << other->objectName().toStdString() << " of the investor before shows";
        EXPECT_TRUE(waitUntil([&] { return heartbeat::current()->loop()->passes() > passes && own->isVisibleTo(hub); }, 20000))
            << "no pass of the new session: " << heartbeat::current()->loop()->passes() << " passes (" << passes
            << " before the log-in), " << own->objectName().toStdString() << " shown: " << own->isVisibleTo(hub);
        settle();
        EXPECT_TRUE(waitUntil([&] { return running->PocetVlaken.load() == 0; }, 20000));
        settle();
        EXPECT_TRUE(own->isVisibleTo(hub));
        EXPECT_FALSE(other->isVisibleTo(hub));
        EXPECT_FALSE(watch.shown) << other->objectName().toStdString() << " of the investor before showed in this session";
    }

    QString tr;
    RInvestor demo, paula;
};

TEST_F(NextInvestor, EachLogInShowsItsOwnInvestorsMarksAndEachLogOutReadsNothingMoreForHim) {
    // The demo: his partner-request badge, no message badge.
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return hub->Image10->isVisibleTo(hub); }, 20000)) << "no partner-request badge";
    settle();
    EXPECT_FALSE(hub->Image8->isVisibleTo(hub));

    // He logs out by the hub's command.
    qsizetype from = ex.requests().size();
    ASSERT_TRUE(click(hub->logout.caption));
    ASSERT_NO_FATAL_FAILURE(sessionOver("the demo's log-out"));
    EXPECT_EQ(signedSince(from), QStringList{}) << "read from the exchange after the demo's log-out";

    // Paula: her message badge from her first pass, never the demo's partner-request badge.
    QuickHeartbeat quick;  // from her first pass on, the account control follows the service at once
    from = ex.requests().size();
    ASSERT_NO_FATAL_FAILURE(logInSeeing(QStringLiteral("paula"), kPaulasPassword, hub->Image8, hub->Image10));
    EXPECT_EQ(signedSince(from, keysOf(demo)), QStringList{}) << "read with the demo's keys in Paula's session";

    // The service puts her account into maintenance: the heartbeat logs her out.
    from = ex.requests().size();
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("update %1 set c136=? where c1=?").arg(db::Schema::physicalName(QStringLiteral("Investors"))),
                                {Encipher(QStringLiteral("maintanence")), paula.login}));
    ASSERT_NO_FATAL_FAILURE(sessionOver("Paula's forced log-out"));
    quick.end();
    EXPECT_EQ(signedSince(from), QStringList{}) << "read from the exchange after Paula's log-out";

    // The demo again: his partner-request badge, never Paula's message badge.
    from = ex.requests().size();
    ASSERT_NO_FATAL_FAILURE(logInSeeing(QStringLiteral("demo"), devdb::Demo().password, hub->Image10, hub->Image8));
    EXPECT_EQ(signedSince(from, keysOf(paula)), QStringList{}) << "read with Paula's keys in the demo's session";
}

// The demo logs out. At the same client Paula recovers her password through
// the login window's "Forgot password", then a newcomer registers. Each row
// of the activity log names whom it concerns: the recovery's rows from the
// match of her login and address on Paula (with her registration data), the
// registration's rows from its accepted form on the newcomer once he is
// stored (with his registration data), and what came before either knew
// whom it concerns nobody; no row after the log-out names the demo.
TEST_F(NextInvestor, ActionsAtTheLoginWindowAfterALogOutNameWhomTheyConcern) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(click(hub->logout.caption));
    ASSERT_NO_FATAL_FAILURE(sessionOver("the demo's log-out"));
    const QString logTable = db::Schema::physicalName(QStringLiteral("LogTable"));
    const qint64 loggedOut = maxId(logTable);

    // Paula's password recovery, from the login card.
    TLoginCards& cards = *main->Login;
    ASSERT_NO_FATAL_FAILURE(toLoginCard());
    ASSERT_TRUE(click(cards.Label26));
    auto* addressWindow = showing<TForm14>();
    ASSERT_NE(addressWindow, nullptr) << said();
    typed = {QStringLiteral("paula")};
    ASSERT_TRUE(click(addressWindow->Image1));
    ASSERT_TRUE(testing_support::retype(addressWindow->Edit2, QStringLiteral("paula@localhost")));
    const auto keyboardOf = [](QWidget* window, const char* name) {
        return window->findChild<platform::ClickLabel*>(QString::fromLatin1(name));
    };
    auto* secondaryWindow = showing<TForm15>();
    ASSERT_NE(secondaryWindow, nullptr) << said();
    typed = {QStringLiteral("Second-2026!")};
    ASSERT_TRUE(click(keyboardOf(secondaryWindow, "Image3")));
    // Checked by a read off the window thread; the question read likewise.
    ASSERT_TRUE(testing_support::waitForWindowReads());
    auto* answerWindow = showing<TForm16>();
    ASSERT_NE(answerWindow, nullptr) << said();
    typed = {QStringLiteral("vienna")};
    ASSERT_TRUE(click(keyboardOf(answerWindow, "Image3")));
    ASSERT_TRUE(testing_support::waitForWindowReads());
    auto* passwordWindow = showing<TForm17>();
    ASSERT_NE(passwordWindow, nullptr) << said();
    typed = {QStringLiteral("Paula-2027!")};
    ASSERT_TRUE(click(keyboardOf(passwordWindow, "Image3")));
    typed = {QStringLiteral("Paula-2027!")};
    ASSERT_TRUE(click(keyboardOf(passwordWindow, "Image1")));
    ASSERT_TRUE(click(passwordWindow->Label3));
    ASSERT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Primary password updated"))) << said();
    ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, 10000)) << said();
    settle();

    // A newcomer registers at the same client.
    ASSERT_NO_FATAL_FAILURE(registerPersonal({}));

    // The rows logged since the log-out, by sentence.
    const QString noran = Encipher(QStringLiteral("noran"));
    const auto since = [&] {
        QMap<QString, StoredRow> out;
        for (const StoredRow& r : testing_support::storedRows(fixture.open(), logTable, QStringLiteral("c8,c1,c2,c3,c4,c11"),
                                                               QStringLiteral("id > ?"), {loggedOut}))
            out.insert(Decipher(r.value(0).value), r.mid(1));
        return out;
    };
    const QString lastRegistrationRow = QStringLiteral("Confirmation e-mail procedure successful");
    ASSERT_TRUE(waitUntil([&] { return since().contains(lastRegistrationRow); }, 20000)) << said();
    ASSERT_TRUE(waitUntil([&] { return running->PocetVlaken.load() == 0; }, 20000));
    const QMap<QString, StoredRow> rows = since();
    const StoredRow nobody(5, Stored::text(QString()));
    const StoredRow ofPaula{Stored::text(paula.login), Stored::text(paula.ip), Stored::text(paula.org),
                            Stored::text(paula.timezone), Stored::text(paula.IP_Country)};
    // The newcomer as his stored row names him: his login key and registration data.
    const StoredRow ofNewcomer = testing_support::storedRow(fixture.open(), db::Schema::physicalName(QStringLiteral("Investors")),
                                                            QStringLiteral("c1,c10,c16,c18,c14"), QStringLiteral("c1=?"), {noran});
    ASSERT_EQ(ofNewcomer.size(), 5) << "the newcomer was not stored";
    const std::pair<const char*, StoredRow> expected[] = {
        {"Open Recovery password (Login, Mail) window", nobody},
        {"Recovery password (Login, Mail) procedure successfull", ofPaula},
        {"Show Recovery password (Secondary) window", ofPaula},
        {"Recovery password (Secondary) procedure successful", ofPaula},
        {"Open Security question and answer window", ofPaula},
        {"Open New primary password window", ofPaula},
        {"New primary password procedure successful", ofPaula},
        {"Personal Registration process to next step", nobody},
        {"Open Confirmation e-mail window", ofNewcomer},
        {"Confirmation e-mail procedure successful", ofNewcomer},
    };
    for (const auto& [sentence, named] : expected) {
        ASSERT_TRUE(rows.contains(QString::fromLatin1(sentence))) << sentence << " was not logged";
        EXPECT_EQ(rows.value(QString::fromLatin1(sentence)), named) << sentence;
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        EXPECT_NE(it.value().value(0).value, demo.login) << it.key().toStdString() << " names the demo logged out";
}

} // namespace
} // namespace apptest
