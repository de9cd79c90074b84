// Every write guarded by a check (no current request yet, nothing pending,
// the limit not reached, the partner still allowing it, the balance still
// covering it), run by two clients of the demo investor on one database at
// the same moment: both pass the check before either writes unless the check
// is read where its write is stored. One row per guard.
//
// And what SQL Server receives for each of these checks: update and
// key-range locks held to the end of the transaction.
#include "analytics/automated_trading_options.h"
#include "consumer_account/encashment_card_rules.h"
#include "consumer_account/payment_orders.h"
#include "consumer_account/schedule.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/investor_pictures.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/settings.h"
#include "exchange/exchange_caches.h"
#include "funds/address_book_store.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "funds/withdrawal_request.h"
#include "onboarding/identity_checks.h"
#include "onboarding/registration.h"
#include "onboarding/verification_decision.h"
#include "onboarding/verification_upload.h"
#include "products/dd_requests.h"
#include "products/swap_requests.h"
#include "shell/activation.h"
#include "shell/automated_trading_notice.h"
#include "shell/monthly_fee.h"
#include "support/client_context.h"
#include "support/client_race.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/sql_server_stand_in.h"
#include "support/test_config.h"
#include "support/test_database.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace guardrace {

using testing_support::RaceClient;
using testing_support::RaceStop;

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }
QString E(const QString& plain) { return Encipher(plain); }

// "stored" for the status of a write that went through, "refused" for the
// refusal the guard gives, anything else by number.
template <class Status>
QString outcome(Status s, Status stored, Status refused) {
    if (s == stored) return QStringLiteral("stored");
    if (s == refused) return QStringLiteral("refused");
    return QStringLiteral("status %1").arg(int(s));
}

// The demo investor logged in on the development database, his sandbox
// accounts at the sandbox exchange; the tables the guards write start empty.
class Demo : public testing_support::SandboxSuite {
public:   // the cases below reach the fixture
    void SetUp() override {
        testing_support::fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30)));
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        testing_support::configureSandboxClient(*sandbox, *fixture);
        testing_support::openDemoSandboxAccounts(*sandbox);
        ASSERT_TRUE(fixture->connectClient(database, state));
        testing_support::makeClientCurrent(state, caches);
        ROptions options;
        ASSERT_EQ(settings::loadInto(database.CON_4, options, settings::Pass::Startup).status,
                  settings::LoadStatus::Loaded);
        state.Options.replace(options);
        auto investor = investor::loadInvestor(database.CON_4, investor::loginKey(QStringLiteral("demo")));
        ASSERT_TRUE(investor);
        state.Investor.replace(*investor);
        exchange::RefreshTickers(caches);
        exchange::RefreshCurrencies(caches);
        for (const QString& t : {state.DB.DDRequests, state.DB.DDPartners, state.DB.SBRequests, state.DB.Withdrawals,
                                 db::Schema::physicalName(QStringLiteral("CAWithdrawal")),
                                 db::Schema::physicalName(QStringLiteral("FTWithdrawal")),
                                 db::Schema::physicalName(QStringLiteral("RSWithdrawal")),
                                 db::Schema::physicalName(QStringLiteral("Partners"))})
            exec(QStringLiteral("delete from %1").arg(t));
        demoCode = fixture->investorColumns(QStringLiteral("demo"), QStringLiteral("c89")).value(0);
        paulaCode = fixture->investorColumns(QStringLiteral("paula"), QStringLiteral("c89")).value(0);
        ASSERT_FALSE(demoCode.isEmpty());
        ASSERT_FALSE(paulaCode.isEmpty());
    }
    void TearDown() override {
        database.releaseConnections();
        testing_support::clearClientCurrent();
        platform::Config::setCurrent(fixture->config());
        fixture.reset();
    }

    void exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(fixture->open());
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    // The rows of a statement, each row's values joined by blanks, rows by "|".
    QString rows(const QString& sql, const QVariantList& values = {}) {
        QStringList out;
        for (const QStringList& r : testing_support::rowsOf(fixture->open(), sql, values)) out << r.join(QLatin1Char(' '));
        return out.join(QLatin1Char('|'));
    }

    static QString demoKey() { return investor::loginKey(QStringLiteral("demo")); }
    static QString paulaKey() { return investor::loginKey(QStringLiteral("paula")); }
    dd::Store ddStore(const QString& loginKey) const {
        return dd::Store(state.DB.DDRequests, state.DB.DDPartners, state.DB.Investors, loginKey);
    }
    // A deposit-distribution request of the demo investor, still "null".
    dd::RRequest ddRequest() {
        dd::NewRequest v;
        v.date = QStringLiteral("12.12.2026");
        v.time = QStringLiteral("19:30:00");
        v.dayIndex = QStringLiteral("20261212");
        v.ownerFullName = QStringLiteral("Demo Investor");
        v.ownerReferralCode = demoCode;
        v.amount = E(QStringLiteral("0.5"));
        v.currency = E(QStringLiteral("ETH"));
        qint64 id = 0;
        EXPECT_EQ(ddStore(demoKey()).InsertRequest(database.CON_4, v, &id), dd::Status::Stored);
        dd::RRequest r;
        r.IDPointer = E(QString::number(id));
        return r;
    }
    // Paula added to the request whose schema showed `shown` (by default the
    // schema as it stands).
    dd::Status addPaula(const db::ConnectionPtr& c, const dd::RRequest& r,
                        const std::optional<QList<dd::SchemaRow>>& shown = std::nullopt) const {
        return addPartner(c, r, paulaCode, {paulaKey(), QStringLiteral("Paula"), QStringLiteral("Partner")}, shown);
    }
    dd::Status addPartner(const db::ConnectionPtr& c, const dd::RRequest& r, const QString& code, const dd::RInv& partner,
                          const std::optional<QList<dd::SchemaRow>>& shown = std::nullopt) const {
        const dd::Store store = ddStore(demoKey());
        return store.InsertPartner(c, r, shown ? *shown : store.Schema(c, r), code, partner, Decimal(60),
                                   QStringLiteral("12.12.2026"), QStringLiteral("19:30:00"), QStringLiteral("Demo Investor"));
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    QString demoCode, paulaCode;
    dd::RRequest request;   // the demo's distribution request, when a case made one
    QList<dd::SchemaRow> schema;  // its participants as its schema window shows them
    ProgramState other;     // the second client's session, when a case needs one of its own
};

// One guard. `prepare` brings the database to the moment before both
// clients write; `write` is one client's command (both run the same one
// unless it asks which side it is); `stop` is where client A stands with
// its check passed; `table` reads what was stored afterwards.
struct GuardCase {
    const char* name;
    std::function<void(Demo&)> prepare;
    std::function<RaceStop()> stop;   // table names are known once the configuration is
    std::function<QString(Demo&, RaceClient&)> write;
    QString a, b;       // the outcomes: A writes, B finds A's row (or, for one statement, the reverse)
    bool bWaits;        // B's check waited for A's lock
    std::function<QString(Demo&)> table;
    QString stored;
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.name; }

class TwoClients : public Demo, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(TwoClients, PassTheGuardOnlyOnce) {
    const GuardCase& c = GetParam();
    if (c.prepare) c.prepare(*this);
    ASSERT_FALSE(HasFatalFailure());
    const auto race = testing_support::raceOfTwoClients<QString>(
        *fixture, c.stop(), [&](RaceClient& client) { return c.write(*this, client); });
    EXPECT_TRUE(race.aStopped) << "client A never stood at its check";
    EXPECT_EQ(race.a, c.a);
    EXPECT_EQ(race.b, c.b);
    EXPECT_EQ(race.bWaitedForA, c.bWaits);
    EXPECT_EQ(c.table(*this), c.stored);
}

QString ordersTable() { return db::Schema::physicalName(QStringLiteral("CAWithdrawal")); }
// A stands before the statement after its `nth` check that starts with
// `sql` followed by the physical name of `table` (when given).
std::function<RaceStop()> after(const char* sql, const char* table = nullptr, int nth = 1) {
    return [=] {
        QString check = QString::fromLatin1(sql);
        if (table) check += db::Schema::physicalName(QString::fromLatin1(table));
        return RaceStop{check, {}, nth};
    };
}
// A stands before its write, which holds its check in itself.
std::function<RaceStop()> at(const char* sql, const char* table) {
    return [=] { return RaceStop{{}, QString::fromLatin1(sql) + db::Schema::physicalName(QString::fromLatin1(table))}; };
}

// One run of the verification wizard of the demo investor; client A's and
// client B's differ in their selfie and date of birth.
QImage plainPicture(QRgb colour) {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}
QByteArray selfieOf(bool first) { return verification::Jpeg(plainPicture(first ? qRgb(200, 0, 0) : qRgb(0, 0, 200))); }
verification::UploadData verificationRun(bool first) {
    verification::UploadData d;
    d.selfieJpeg = selfieOf(first);
    for (QImage& frame : d.movement) frame = plainPicture(qRgb(90, 90, 90));
    d.record.DateOfBirth = first ? QStringLiteral("01.01.1990") : QStringLiteral("02.02.1992");
    d.today = QStringLiteral("12.12.2026");
    d.depositMarker = E(QStringLiteral("true"));
    return d;
}
// The demo's state (c33), whose selfie (c36: A's or B's) and date of birth
// (c37), with the stored types.
QString verificationColumns(Demo& d) {
    const testing_support::StoredRow r = testing_support::storedRow(
        d.fixture->open(), d.state.DB.Investors, QStringLiteral("c33,c36,c37"), QStringLiteral("c1=?"), {Demo::demoKey()});
    if (r.size() != 3) return QStringLiteral("no row");
    const QString selfie = r[1].value == PictureText(selfieOf(true))    ? QStringLiteral("A")
                           : r[1].value == PictureText(selfieOf(false)) ? QStringLiteral("B")
                                                                         : QStringLiteral("other");
    return QStringList{Decipher(r[0].value), r[0].type, selfie, r[1].type, Decipher(r[2].value)}.join(QLatin1Char(' '));
}

// A picture chosen in the wizard's first steps (the ID's front, c34): the
// request's own picture (A's) and one a stale wizard chooses (B's), each as
// a file; and the demo's state (c33) with whose picture c34 holds.
QString choicePicture(bool first) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(first ? QStringLiteral("a.jpg") : QStringLiteral("b.jpg"));
    if (!QFile::exists(path)) plainPicture(first ? qRgb(200, 0, 0) : qRgb(0, 0, 200)).save(path, "JPG", 100);
    return path;
}
QString choiceText(bool first) {
    QFile file(choicePicture(first));
    return file.open(QIODevice::ReadOnly) ? PictureText(file.readAll()) : QString();
}
QString verificationPicture(Demo& d) {
    const testing_support::StoredRow r = testing_support::storedRow(
        d.fixture->open(), d.state.DB.Investors, QStringLiteral("c33,c34"), QStringLiteral("c1=?"), {Demo::demoKey()});
    if (r.size() != 2) return QStringLiteral("no row");
    const QString picture = r[1].value == choiceText(true)    ? QStringLiteral("A")
                            : r[1].value == choiceText(false) ? QStringLiteral("B")
                                                              : QStringLiteral("other");
    return QStringList{Decipher(r[0].value), r[0].type, picture, r[1].type}.join(QLatin1Char(' '));
}

// Each client's session asks for the month's fee (its own flag says not asked
// yet); the second client's session is `other`.
// The second client's session: a copy of the first one's, then `change`d
// (the state it showed when it began).
void otherSessionShowing(Demo& d, const std::function<void(RInvestor&)>& change = {}) {
    d.other.DB = d.state.DB;
    d.other.sc.replace(d.state.sc.get());
    d.other.Options.replace(d.state.Options.get());
    d.other.Investor.replace(d.state.Investor.get());
    if (change) d.other.Investor.update(change);
}
void staleFeeSessions(Demo& d) {
    d.state.Investor.update([](RInvestor& r) {
        r.CA_IsFeeRequest = QStringLiteral("false");
        r.CA_IsFeePaid = QStringLiteral("false");
    });
    otherSessionShowing(d);
}
// The server clock's year and month, written over `connection` (the
// service's clock moving on).
void setServerMonth(const db::ConnectionPtr& connection, int year, int month) {
    for (const auto& [key, value] : {std::pair{QStringLiteral("S_DT1"), year}, std::pair{QStringLiteral("S_DT2"), month}}) {
        db::Query q(connection, QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()));
        q.bind(E(QString::number(value))).bind(key);
        q.exec();
    }
}
// One client's fee request (A's session or B's).
monthlyfee::RequestStatus requestFee(Demo& d, RaceClient& client) {
    monthlyfee::RequestEnv env;
    env.state = client.first ? &d.state : &d.other;
    env.database = &client.database;
    env.caches = &d.caches;
    return monthlyfee::requestFee(env, client.database.CON_4).status;
}

const GuardCase kCases[] = {
    {"distribution_request", {},
     after("select count(*) from ", "DDPartners"),
     [](Demo& d, RaceClient& client) {
         dd::NewRequest v;
         v.date = QStringLiteral("12.12.2026");
         v.ownerReferralCode = d.demoCode;
         return outcome(d.ddStore(Demo::demoKey()).InsertRequest(client.database.CON_4, v), dd::Status::Stored,
                        dd::Status::HasRequest);
     },
     "stored", "refused", true,
     [](Demo& d) { return d.rows(QStringLiteral("select count(*), typeof(c4) from %1").arg(d.state.DB.DDRequests)); },
     "1 integer"},

    {"distribution_partner",
     [](Demo& d) {
         d.request = d.ddRequest();
         d.schema = d.ddStore(Demo::demoKey()).Schema(d.database.CON_4, d.request);
     },
     after("select (select count(*) from ", "DDRequests"),
     [](Demo& d, RaceClient& client) {
         return outcome(d.addPaula(client.database.CON_4, d.request, d.schema), dd::Status::Stored, dd::Status::Duplicate);
     },
     "stored", "refused", true,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*) from %1 where c2=?").arg(d.state.DB.DDPartners), {Demo::paulaKey()});
     },
     "1"},

    // Each client adds another partner to the schema both showed (the demo
    // alone): the second finds a participant it did not show.
    {"distribution_partner_schema",
     [](Demo& d) {
         d.request = d.ddRequest();
         d.schema = d.ddStore(Demo::demoKey()).Schema(d.database.CON_4, d.request);
     },
     after("select (select count(*) from ", "DDRequests"),
     [](Demo& d, RaceClient& client) {
         if (client.first)
             return outcome(d.addPaula(client.database.CON_4, d.request, d.schema), dd::Status::Stored,
                            dd::Status::SchemaChanged);
         const QString oskarCode = d.fixture->investorColumns(QStringLiteral("oskar"), QStringLiteral("c89")).value(0);
         return outcome(d.addPartner(client.database.CON_4, d.request, oskarCode,
                                     {investor::loginKey(QStringLiteral("oskar")), QStringLiteral("Oskar"), QStringLiteral("Second")},
                                     d.schema),
                        dd::Status::Stored, dd::Status::SchemaChanged);
     },
     "stored", "refused", true,
     [](Demo& d) {
         // The partners of the request, and whether the one is Paula.
         return d.rows(QStringLiteral("select count(*), sum(c2=?) from %1 where c2<>?").arg(d.state.DB.DDPartners),
                       {Demo::paulaKey(), Demo::demoKey()});
     },
     "1 1"},

    // Finish counts the participants where the state changes; the partner
    // cancels while A stands before that statement.
    {"distribution_finish",
     [](Demo& d) {
         d.request = d.ddRequest();
         ASSERT_EQ(d.addPaula(d.database.CON_4, d.request), dd::Status::Stored);
         d.schema = d.ddStore(Demo::demoKey()).Schema(d.database.CON_4, d.request);
     },
     at("update ", "DDRequests"),
     [](Demo& d, RaceClient& client) {
         const dd::RRequest& r = d.request;
         if (client.first)
             return outcome(d.ddStore(Demo::demoKey()).Finish(client.database.CON_4, r, d.schema), dd::Status::Stored,
                            dd::Status::NoPartner);
         return outcome(d.ddStore(Demo::paulaKey()).CancelParticipation(client.database.CON_4, r), dd::Status::Stored,
                        dd::Status::Changed);
     },
     "refused", "stored", false,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*) from %1").arg(d.state.DB.DDPartners)) + QLatin1Char(' ') +
                Decipher(d.rows(QStringLiteral("select c5 from %1").arg(d.state.DB.DDRequests)));
     },
     "1 null"},

    {"swap_request", {},
     after("select id from ", "SBRequests", 2),
     [](Demo& d, RaceClient& client) {
         const sbreq::NewSwapRequest r{Demo::demoKey(), Demo::paulaKey(), QStringLiteral("12.12.2026"),
                                       QStringLiteral("19:30:00"), QStringLiteral("20261212")};
         return outcome(sbreq::InsertRequest(client.database.CON_4, d.state.DB.SBRequests, d.state.DB.Investors, r),
                        sbreq::InsertStatus::Stored, sbreq::InsertStatus::PartnerBusy);
     },
     "stored", "refused", true,
     [](Demo& d) { return d.rows(QStringLiteral("select count(*) from %1").arg(d.state.DB.SBRequests)); }, "1"},

    {"address_book",
     [](Demo& d) {
         d.exec(QStringLiteral("delete from %1").arg(db::Schema::physicalName(QStringLiteral("AddressBook"))));
         QSqlDatabase h = d.fixture->open();
         h.transaction();
         QSqlQuery q(h);
         q.prepare(QStringLiteral("insert into %1 (c1, c2, c3, c5, c6) values (?, ?, ?, ?, ?)")
                       .arg(db::Schema::physicalName(QStringLiteral("AddressBook"))));
         for (int i = 0; i < addressbook::kMaxEntries - 1; ++i) {
             for (const QString& v : {Demo::demoKey(), E(QStringLiteral("N")), E(QStringLiteral("S%1").arg(i)),
                                      E(QStringLiteral("BTC")), E(QStringLiteral("a"))})
                 q.addBindValue(v);
             ASSERT_TRUE(q.exec());
         }
         h.commit();
     },
     after("select count(*) from ", "AddressBook"),
     [](Demo&, RaceClient& client) {
         addressbook::Entry e;
         e.surname = QStringLiteral("Last");
         e.currency = QStringLiteral("BTC");
         e.address = QStringLiteral("bc1qlast");
         return outcome(addressbook::Store(client.database.CON_4, Demo::demoKey()).insert(e),
                        addressbook::WriteStatus::Stored, addressbook::WriteStatus::Full);
     },
     "stored", "refused", true,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*) from %1 where c1=?")
                           .arg(db::Schema::physicalName(QStringLiteral("AddressBook"))),
                       {Demo::demoKey()});
     },
     "1000"},

    {"registration", {},
     after("select id from ", "Investors"),
     [](Demo& d, RaceClient& client) {
         registration::PersonalInput in;
         in.login = QStringLiteral("newbie");
         in.password = QStringLiteral("Pw-1");
         in.mail = QStringLiteral("newbie@example.org");
         RInvestor r;
         registration::FillPersonal(r, in);
         return outcome(registration::InsertNewUser(client.database.CON_4, r, d.state.DB.Investors, d.state.DB.Activity,
                                                    E(QStringLiteral("ts")), QStringLiteral("ic")),
                        registration::StoreStatus::Stored, registration::StoreStatus::Taken);
     },
     "stored", "refused", true,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*) from %1 where c1=?").arg(d.state.DB.Investors),
                       {E(QStringLiteral("newbie"))}) +
                QLatin1Char(' ') +
                d.rows(QStringLiteral("select count(*) from %1 where c1=?").arg(d.state.DB.Activity),
                       {E(QStringLiteral("newbie"))});
     },
     "1 1"},

    // Paula encashes from the demo investor while he withdraws the
    // permission: the withdrawal comes after the stored encashment.
    {"encashment_permission",
     [](Demo& d) {
         d.exec(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)")
                    .arg(db::Schema::physicalName(QStringLiteral("Partners"))),
                {E(QStringLiteral("Demo")), d.demoCode, Demo::paulaKey(), E(QStringLiteral("true")), QStringLiteral("X"),
                 QString()});
     },
     after("select id from ", "Partners"),
     [](Demo& d, RaceClient& client) {
         const QString partners = db::Schema::physicalName(QStringLiteral("Partners"));
         if (!client.first) {
             db::Query q(client.database.CON_4, QStringLiteral("update %1 set c4=? where c3=? and c2=?").arg(partners));
             q.bind(E(QStringLiteral("false"))).bind(Demo::paulaKey()).bind(d.demoCode);
             q.exec();
             return q.rowsAffected() == 1 ? QStringLiteral("withdrawn") : QStringLiteral("not withdrawn");
         }
         consumer_account::EncashCardValues card;
         card.partner.login = QStringLiteral("paula");
         card.partner.ReferalCode = d.demoCode;
         card.partnerShown = QStringLiteral("Paula Partner");
         card.target = {QStringLiteral("0"), QStringLiteral("BTC"), QStringLiteral("bc1demo"), QString()};
         card.amount = D("0.01");
         card.schedule = consumer_account::OneOffSchedule();
         const consumer_account::OrderValues v =
             consumer_account::EncashOrderValues(card, consumer_account::OrderMode::ForSignature);
         const auto row = consumer_account::OrderRow(v, {QStringLiteral("12.12.2026"), QStringLiteral("19:30:00"),
                                                         QStringLiteral("20261212")},
                                                     E(QStringLiteral("true")), E(QStringLiteral("false")));
         return outcome(consumer_account::StoreEncashment(client.database.CON_4, ordersTable(), partners, row, v,
                                                          E(QStringLiteral("true")))
                            .status,
                        consumer_account::StoreStatus::Stored, consumer_account::StoreStatus::PartnerRefused);
     },
     "stored", "withdrawn", true,
     [](Demo& d) { return d.rows(QStringLiteral("select count(*), typeof(c29) from %1").arg(ordersTable())); },
     "1 integer"},

    {"automated_trading_withdrawal_per_coin", {},
     after("select c1,c21,c18 from ", "Withdrawals"),
     [](Demo&, RaceClient& client) {
         atwithdrawal::Request r;
         r.investorKey = QStringLiteral("1_demo");
         r.coin = QStringLiteral("BTC");
         r.share = QStringLiteral("100");
         r.address = QStringLiteral("bc1qdemo");
         r.serverDate = QStringLiteral("12.12.2026");
         r.serverTime = QStringLiteral("19:30:00");
         return outcome(atwithdrawal::storeRequest(client.database.CON_4, r), atwithdrawal::StoreStatus::Stored,
                        atwithdrawal::StoreStatus::AlreadyOpen);
     },
     "stored", "refused", true,
     [](Demo& d) { return d.rows(QStringLiteral("select count(*) from %1").arg(d.state.DB.Withdrawals)); }, "1"},

    {"automated_trading_account_withdrawal", {},
     after("Select c1, c18, c21 from ", "Withdrawals"),
     [](Demo& d, RaceClient& client) {
         atopt::WithdrawalRequest r;
         r.investorKey = E(QStringLiteral("1_demo"));
         r.share = QStringLiteral("50");
         r.address = QStringLiteral("bc1qdemo");
         r.serverDate = QStringLiteral("12.12.2026");
         r.serverTime = QStringLiteral("19:30:00");
         return outcome(atopt::StoreWithdrawalRequest(client.database.CON_4, d.state.DB.Withdrawals, r,
                                                      E(QStringLiteral("true"))),
                        atopt::RequestStatus::Stored, atopt::RequestStatus::AlreadyPending);
     },
     "stored", "refused", true,
     [](Demo& d) { return d.rows(QStringLiteral("select count(*) from %1").arg(d.state.DB.Withdrawals)); }, "1"},

    // Each request would take the whole balance: only one may be pending.
    {"product_withdrawal_per_coin", {},
     after("select c1 from ", "FTWithdrawal"),
     [](Demo&, RaceClient& client) {
         withdrawal::RequestInput in;
         in.loginKey = Demo::demoKey();
         in.login = QStringLiteral("demo");
         in.coin = QStringLiteral("ETH");
         in.feeCurrency = QStringLiteral("BTC");
         in.amount = D("0.5");
         in.fee = D("0.0001");
         in.address = QStringLiteral("0xdestination");
         in.serverDate = QStringLiteral("12.12.2026");
         in.serverTime = QStringLiteral("19:30:00");
         return outcome(withdrawal::storeRequestRows(client.database, client.database.CON_4,
                                                     QStringLiteral("FTWithdrawal"),
                                                     {withdrawal::withdrawalRow(in), withdrawal::feeRow(in)}),
                        withdrawal::StoreStatus::Stored, withdrawal::StoreStatus::AlreadyPending);
     },
     "stored", "refused", true,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*) from %1").arg(db::Schema::physicalName(QStringLiteral("FTWithdrawal"))));
     },
     "2"},  // the withdrawal and its fee

    {"regular_savings_withdrawal", {},
     after("select c1, c7 from ", "RSWithdrawal"),
     [](Demo&, RaceClient& client) {
         rswithdrawal::RequestInput in;
         in.id = QStringLiteral("1");
         in.login = QStringLiteral("demo");
         in.savingsCurrency = QStringLiteral("EUR");
         in.share = QStringLiteral("100");
         in.serverDate = QStringLiteral("12.12.2026");
         in.serverTime = QStringLiteral("19:30:00");
         return outcome(rswithdrawal::storeRequest(client.database.CON_4,
                                                   db::Schema::physicalName(QStringLiteral("RSWithdrawal")),
                                                   rswithdrawal::requestRow(in)),
                        rswithdrawal::StoreStatus::Stored, rswithdrawal::StoreStatus::Pending);
     },
     "stored", "refused", true,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*) from %1").arg(db::Schema::physicalName(QStringLiteral("RSWithdrawal"))));
     },
     "1"},

    // The heartbeat of each client asks for the month's fee; each client
    // has its own session flag, so both ask.
    {"monthly_fee", staleFeeSessions,
     after("select id from ", "CAWithdrawal", 2),
     [](Demo& d, RaceClient& client) {
         return outcome(requestFee(d, client), monthlyfee::RequestStatus::Requested,
                        monthlyfee::RequestStatus::AlreadyPending);
     },
     "stored", "refused", true,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*), typeof(c29) from %1 where c52=?").arg(ordersTable()),
                       {E(QStringLiteral("true"))});
     },
     "1 integer"},

    // The product's state as stored decides, not the session's copy. (The
    // command around it runs on the window thread: each client stores its
    // fee row and the state as the command does.)
    {"activation_fee",
     [](Demo& d) {
         ASSERT_TRUE(d.fixture->setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c171"), QString()));
         d.state.Investor.update([](RInvestor& r) { r.FreeTradingActivated.clear(); });
     },
     after("select c171 from ", "Investors"),
     [](Demo& d, RaceClient& client) {
         const auto row = activation::activationFeeRow(
             d.state.Options.get(), d.state.Investor.get(), QStringLiteral("BTC"), D("0.0012"),
             {QStringLiteral("12.12.2026"), QStringLiteral("19:30:00"), QStringLiteral("12"), QStringLiteral("2026"),
              QStringLiteral("20261212")},
             QStringLiteral("c171"));
         return outcome(activation::writeActivation(client.database, client.database.CON_4, Demo::demoKey(),
                                                    products::Product::FT, row),
                        activation::WriteStatus::Written, activation::WriteStatus::AlreadyRequested);
     },
     "stored", "refused", true,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*), typeof(c29) from %1 where c50=?").arg(ordersTable()),
                       {E(QStringLiteral("c171"))});
     },
     "1 integer"},

    // 0.05 BTC on the card: one payment of 0.03 and its fees fits, two do not.
    {"payment_within_balance", {},
     after("select c3, c39 from ", "CAWithdrawal"),
     [](Demo&, RaceClient& client) {
         consumer_account::OrderValues v;
         v.kind = consumer_account::OrderKind::Payment;
         v.mode = consumer_account::OrderMode::SignNow;
         v.payerKey = Demo::demoKey();
         v.payerLogin = QStringLiteral("demo");
         v.coin = QStringLiteral("BTC");
         v.amount = D("0.03");
         v.blockchainFee = D("0.0003");
         v.serviceFee = D("0.0001");
         v.toAddress = QStringLiteral("bc1qpaula");
         v.schedule = consumer_account::OneOffSchedule();
         v.balance = D("0.05");
         const auto row = consumer_account::OrderRow(v, {QStringLiteral("12.12.2026"), QStringLiteral("19:30:00"),
                                                         QStringLiteral("20261212")},
                                                     E(QStringLiteral("true")), E(QStringLiteral("false")));
         return outcome(consumer_account::StorePayment(client.database.CON_4, ordersTable(), row, v).status,
                        consumer_account::StoreStatus::Stored, consumer_account::StoreStatus::OverBalance);
     },
     "stored", "refused", true,
     [](Demo& d) { return d.rows(QStringLiteral("select count(*), typeof(c29) from %1").arg(ordersTable())); },
     "1 integer"},

    // Nine code mails went to the address: one more may go, not two.
    {"registration_mail_counter",
     [](Demo& d) {
         d.exec(QStringLiteral("insert into %1 (mail, requestcount) values (?, ?)").arg(d.state.DB.MailRequest),
                {E(QStringLiteral("newbie@example.org")), E(QStringLiteral("9"))});
     },
     after("select mail,requestcount from ", "MailRequest"),
     [](Demo& d, RaceClient& client) {
         return outcome(registration::CountMailRequest(client.database.CON_4, d.state.DB.MailRequest,
                                                       QStringLiteral("newbie@example.org")),
                        registration::CountStatus::Counted, registration::CountStatus::Blocked);
     },
     "stored", "refused", true,
     [](Demo& d) {
         return Decipher(d.rows(QStringLiteral("select requestcount from %1 where mail=?").arg(d.state.DB.MailRequest),
                                {E(QStringLiteral("newbie@example.org"))}));
     },
     "10"},

    // Both clients of the investor finish the verification wizard, which
    // each started while the state was "false": one request goes in, the
    // other client's pictures and data do not replace it.
    {"verification_upload",
     [](Demo& d) {
         ASSERT_TRUE(d.fixture->setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c33"), E(QStringLiteral("false"))));
     },
     after("select id, c33 from ", "Investors"),
     [](Demo&, RaceClient& client) {
         return outcome(verification::UploadVerification(client.database, Demo::demoKey(), verificationRun(client.first)),
                        verification::UploadStatus::Stored, verification::UploadStatus::Moved);
     },
     "stored", "refused", true, verificationColumns, "waiting text A text 01.01.1990"},

    // One client sends the request while the other one's wizard, started
    // while the state was "false", is still on its first steps: the picture
    // it chooses then does not replace the request's.
    {"verification_picture_choice",
     [](Demo& d) {
         ASSERT_TRUE(d.fixture->setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c33"), E(QStringLiteral("false"))));
         ASSERT_TRUE(d.fixture->setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c34"), choiceText(true)));
     },
     after("select id, c33 from ", "Investors"),
     [](Demo&, RaceClient& client) {
         if (client.first)
             return outcome(verification::UploadVerification(client.database, Demo::demoKey(), verificationRun(true)),
                            verification::UploadStatus::Stored, verification::UploadStatus::Moved);
         QString now;
         const auto status = identity::StoreChosenPicture(client.database, Demo::demoKey(), QStringLiteral("c34"),
                                                          choicePicture(false), D("1"), &now);
         return outcome(status, identity::PictureStore::Stored, identity::PictureStore::StateMoved) + QLatin1Char(' ') +
                Decipher(now);
     },
     "stored", "refused waiting", true, verificationPicture, "waiting text A text"},

    // The refusal notice is still open in one client while the other one,
    // having answered it, sends a new request: closing the stale notice
    // leaves the new request waiting.
    {"verification_refusal_notice",
     [](Demo& d) {
         ASSERT_TRUE(d.fixture->setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c33"), E(QStringLiteral("false"))));
         otherSessionShowing(d, [](RInvestor& r) { r.IsVerified = E(QStringLiteral("confirm_false")); });
     },
     after("select id, c33 from ", "Investors"),
     [](Demo& d, RaceClient& client) {
         if (client.first)
             return outcome(verification::UploadVerification(client.database, Demo::demoKey(), verificationRun(true)),
                            verification::UploadStatus::Stored, verification::UploadStatus::Moved);
         const auto status = verification::StoreDecision(client.database, d.other, verification::Decision::Refused);
         return outcome(status, verification::DecisionStatus::Stored, verification::DecisionStatus::Moved) +
                QLatin1Char(' ') + Decipher(d.other.Investor.snapshot()->IsVerified);
     },
     "stored", "refused waiting", true, verificationColumns, "waiting text A text 01.01.1990"},

    // The month's fee asked for by one client and executed by the service
    // before the other client, whose session still says "not asked", writes
    // its own: no order of the month is pending any more, but the month marks
    // name the month. A is the client with the stale session, standing after
    // its first look; B asks, and the service closes B's order and marks the
    // month paid, before A writes.
    {"monthly_fee_executed_meanwhile", staleFeeSessions,
     after("select id from ", "CAWithdrawal"),
     [](Demo& d, RaceClient& client) {
         const monthlyfee::RequestStatus status = requestFee(d, client);
         if (!client.first && status == monthlyfee::RequestStatus::Requested) {
             db::Query closed(client.database.CON_4,
                              QStringLiteral("update %1 set c10=? where c52=? and c10=?").arg(ordersTable()));
             closed.bind(E(QStringLiteral("closed"))).bind(E(QStringLiteral("true"))).bind(E(QStringLiteral("pending")));
             closed.exec();
             db::Query paid(client.database.CON_4,
                            QStringLiteral("update %1 set c115=c166, c116=c167 where c1=?").arg(d.state.DB.Investors));
             paid.bind(Demo::demoKey());
             paid.exec();
         }
         return outcome(status, monthlyfee::RequestStatus::Requested, monthlyfee::RequestStatus::AlreadyRequested);
     },
     "refused", "stored", false,
     [](Demo& d) {
         return d.rows(QStringLiteral("select count(*) from %1 where c52=?").arg(ordersTable()), {E(QStringLiteral("true"))});
     },
     "1"},

    // The month turns between two clients' fee requests: A read the server
    // clock in December, B asks for January's fee before A writes. The month
    // marks then name a later month than A's: asked for already, so A writes
    // neither a December order nor December marks over January's.
    {"monthly_fee_marks_of_a_later_month",
     [](Demo& d) {
         staleFeeSessions(d);
         setServerMonth(d.database.CON_4, 2026, 12);
     },
     after("select id from ", "CAWithdrawal"),
     [](Demo& d, RaceClient& client) {
         if (!client.first) setServerMonth(client.database.CON_4, 2027, 1);
         return outcome(requestFee(d, client), monthlyfee::RequestStatus::Requested,
                        monthlyfee::RequestStatus::AlreadyRequested);
     },
     "refused", "stored", false,
     [](Demo& d) {
         QStringList orders;
         for (const QStringList& r : testing_support::rowsOf(
                  d.fixture->open(), QStringLiteral("select c12 from %1 where c52=?").arg(ordersTable()),
                  {E(QStringLiteral("true"))}))
             orders << Decipher(r.value(0));
         const QStringList marks = d.fixture->investorColumns(QStringLiteral("demo"), QStringLiteral("c166,c167"));
         return orders.join(QLatin1Char(',')) + QStringLiteral(" marks ") + Decipher(marks.value(0)) +
                QLatin1Char('/') + Decipher(marks.value(1));
     },
     "1/2027 marks 1/2027"},

    // The service took automated trading back (its state empty again) while
    // a client still shows the notice that it was activated, and the
    // investor asks for it again in another client: "Continue" in the stale
    // notice leaves the new request pending.
    {"automated_trading_notice",
     [](Demo& d) {
         ASSERT_TRUE(d.fixture->setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c132"), QString()));
         otherSessionShowing(d, [](RInvestor& r) { r.AutomatedTradingActivated = E(QStringLiteral("confirm_true")); });
     },
     after("select c132 from ", "Investors"),
     [](Demo& d, RaceClient& client) {
         if (client.first)
             return outcome(activation::writeActivation(client.database, client.database.CON_4, Demo::demoKey(),
                                                        products::Product::AT, std::nullopt),
                            activation::WriteStatus::Written, activation::WriteStatus::AlreadyRequested);
         const NoticeConfirmStatus status = atnotice::StoreContinue(client.database, d.other);
         return outcome(status, NoticeConfirmStatus::Stored, NoticeConfirmStatus::Moved) + QLatin1Char(' ') +
                Decipher(d.other.Investor.snapshot()->AutomatedTradingActivated);
     },
     "stored", "refused pending", true,
     [](Demo& d) {
         const testing_support::StoredRow r = testing_support::storedRow(
             d.fixture->open(), d.state.DB.Investors, QStringLiteral("c132"), QStringLiteral("c1=?"), {Demo::demoKey()});
         return r.size() == 1 ? Decipher(r[0].value) + QLatin1Char(' ') + r[0].type : QStringLiteral("no row");
     },
     "pending text"},
};

INSTANTIATE_TEST_SUITE_P(Guards, TwoClients, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// ---- What SQL Server receives ---------------------------------------------------------------

// Every write run by a client configured for SQL Server, each on tables in
// which its checks pass, so that it goes on to its write: its statements are
// recorded as the server would receive them (the stand-in takes the hints
// out before SQLite runs them). Every read of a guarded table up to the
// write, in the write's own statement too, carries the hints, and each
// guarded table is read there.
TEST(GuardedWritesOnSqlServer, EveryGuardingReadAsksForUpdateAndRangeLocks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("server.sqlite"));
    const auto physical = [](const char* logical) { return db::Schema::physicalName(QString::fromLatin1(logical)); };
    const QString me = E(QStringLiteral("demo"));
    // The tables the writes name, each with the columns any of them uses;
    // the rows that let every check pass.
    {
        QSqlDatabase sqlite = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("server-tables"));
        sqlite.setDatabaseName(file);
        ASSERT_TRUE(sqlite.open());
        QStringList columns{QStringLiteral("id integer primary key autoincrement")};
        for (int i = 1; i <= 183; ++i) columns << QStringLiteral("c%1").arg(i);
        QSqlQuery q(sqlite);
        for (const QString& t : {QStringLiteral("dd_requests"), QStringLiteral("dd_partners"), QStringLiteral("investors"),
                                 QStringLiteral("activity"), QStringLiteral("sb_requests"), QStringLiteral("partners"),
                                 QStringLiteral("orders"), QStringLiteral("withdrawals"), QStringLiteral("rs_withdrawals"),
                                 physical("AddressBook"), physical("Withdrawals"), physical("FTWithdrawal"),
                                 physical("CAWithdrawal"), physical("Investors"), db::FeeViewName()})
            ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (%2)").arg(t, columns.join(QLatin1Char(',')))))
                << q.lastError().text().toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("create table mail_requests (id integer primary key autoincrement, mail, requestcount)")));
        const auto insert = [&](const QString& sql, const QVariantList& values) {
            ASSERT_TRUE(q.prepare(sql));
            for (const QVariant& v : values) q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        };
        insert(QStringLiteral("insert into dd_requests (id, c1, c5) values (7, ?, ?)"), {me, E(QStringLiteral("null"))});
        // The participant the partner addition's schema showed (of another
        // login: the new request's check finds no current one of the demo).
        insert(QStringLiteral("insert into dd_partners (id, c1, c2, c3, c6) values (1, ?, ?, ?, 'DEMO0001')"),
               {E(QStringLiteral("7")), E(QStringLiteral("owner")), E(QStringLiteral("0"))});
        insert(QStringLiteral("insert into partners (c2, c3, c4) values ('DEMO0001', ?, ?)"), {me, E(QStringLiteral("true"))});
        insert(QStringLiteral("insert into %1 (c1, c171, c33) values (?, '', ?)").arg(physical("Investors")),
               {me, E(QStringLiteral("false"))});
        insert(QStringLiteral("insert into %1 (c1, c166, c167) values (?, '', '')").arg(db::FeeViewName()), {me});
        q.finish();
        sqlite.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("server-tables"));

    const platform::Config previous = platform::Config::current();
    platform::Config::setCurrent(testing_support::testConfigWith(
        {{QStringLiteral("bootstrap/driver"), QStringLiteral("odbc")},
         {QStringLiteral("bootstrap/server"), QStringLiteral("localhost")},
         {QStringLiteral("bootstrap/catalog"), QStringLiteral("quillmont")}}));
    {
        const testing_support::SqlServerStandIn server(file);
        db::Database database;
        database.configure(platform::Config::current());
        const db::ConnectionPtr c = database.OpenBootstrap();
        ASSERT_TRUE(c->isOpen()) << c->lastError().toStdString();
        ASSERT_EQ(c->driver(), db::Driver::Odbc);
        QStringList sent;
        database.setStatementObserver([&](const QString& sql, int) { sent << sql; });
        const dd::Store store(QStringLiteral("dd_requests"), QStringLiteral("dd_partners"), QStringLiteral("investors"), me);
        dd::RRequest request;
        request.IDPointer = E(QStringLiteral("7"));
        const consumer_account::RowValues orderRow{{QStringLiteral("c1"), me}};
        consumer_account::OrderValues payment;
        payment.payerKey = me;
        payment.coin = QStringLiteral("BTC");
        payment.amount = D("0.01");
        payment.balance = Decimal(1);
        consumer_account::OrderValues encashment;
        encashment.amount = *Decimal::parse(u"0.1");
        encashment.payerKey = me;
        encashment.recipientCode = QStringLiteral("DEMO0001");
        RInvestor newcomer;
        monthlyfee::Stamp stamp;
        stamp.month = QStringLiteral("12");
        stamp.year = QStringLiteral("2026");
        struct Case {
            const char* what;
            std::function<void()> write;
            QStringList guarded;   // the tables its checks read, each read with the hints
        } cases[] = {
            {"distribution request", [&] { store.InsertRequest(c, {}); }, {"dd_partners"}},
            {"distribution partner",
             [&] {
                 store.InsertPartner(c, request, {{"1", "Demo Investor", "DEMO0001", "0", E(QStringLiteral("0"))}}, "ALICE001",
                                     {"alice", "Alice", "Baker"}, Decimal(1), {}, {}, {});
             },
             {"dd_requests", "dd_partners"}},
            {"distribution finish",
             [&] {
                 store.Finish(c, request, {{"1", "Demo Investor", "DEMO0001", "0", E(QStringLiteral("0"))},
                                           {"2", "Alice Baker", "ALICE001", "60", E(QStringLiteral("60"))}});
             },
             {"dd_partners"}},
            {"swap request",
             [&] { sbreq::InsertRequest(c, QStringLiteral("sb_requests"), QStringLiteral("investors"), {"me", "you", {}, {}, {}}); },
             {"sb_requests"}},
            {"address book",
             [&] {
                 addressbook::Entry e;
                 e.surname = QStringLiteral("Last");
                 e.currency = QStringLiteral("BTC");
                 e.address = QStringLiteral("bc1qlast");
                 addressbook::Store(c, me).insert(e);
             },
             {physical("AddressBook")}},
            {"registration",
             [&] { registration::InsertNewUser(c, newcomer, QStringLiteral("investors"), QStringLiteral("activity"), {}, {}); },
             {"investors"}},
            {"registration mail counter",
             [&] { registration::CountMailRequest(c, QStringLiteral("mail_requests"), QStringLiteral("a@b.c")); },
             {"mail_requests"}},
            {"encashment permission",
             [&] {
                 consumer_account::StoreEncashment(c, QStringLiteral("orders"), QStringLiteral("partners"), orderRow,
                                                   encashment, E(QStringLiteral("true")));
             },
             {"partners"}},
            {"payment within balance",
             [&] { consumer_account::StorePayment(c, QStringLiteral("orders"), orderRow, payment); }, {"orders"}},
            {"automated trading withdrawal", [&] { atwithdrawal::storeRequest(c, {}); }, {physical("Withdrawals")}},
            {"automated trading account withdrawal",
             [&] { atopt::StoreWithdrawalRequest(c, QStringLiteral("withdrawals"), {}, {}); }, {"withdrawals"}},
            {"regular savings withdrawal",
             [&] { rswithdrawal::storeRequest(c, QStringLiteral("rs_withdrawals"), {}); }, {"rs_withdrawals"}},
            {"product withdrawal",
             [&] { withdrawal::storeRequestRows(database, c, QStringLiteral("FTWithdrawal"), {withdrawal::RequestRow{}}); },
             {physical("FTWithdrawal")}},
            {"monthly fee",
             [&] { monthlyfee::writeRequest(database, c, me, stamp, QList<QPair<QString, QVariant>>{}); },
             {physical("CAWithdrawal"), db::FeeViewName()}},
            {"activation fee",
             [&] { activation::writeActivation(database, c, me, products::Product::FT, std::nullopt); },
             {physical("Investors")}},
            {"product withdrawal, claimed before its fee orders and stored in the claim",
             [&] {
                 withdrawal::RequestClaim claim(database, c, QStringLiteral("FTWithdrawal"), me, QStringLiteral("ETH"));
                 claim.store({withdrawal::RequestRow{}});
             },
             {physical("FTWithdrawal")}},
            {"verification upload",
             [&] { verification::UploadVerification(database, c, me, verificationRun(true)); }, {physical("Investors")}},
        };
        const QRegularExpression write(QStringLiteral("^\\s*(insert|update|delete)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
        for (const Case& k : cases) {
            sent.clear();
            try {
                k.write();
            } catch (const db::DbError&) {
            }
            // The statements up to the first that writes, that one included.
            qsizetype last = 0;
            while (last < sent.size() && !write.match(sent[last]).hasMatch()) ++last;
            ASSERT_LT(last, sent.size()) << k.what << " sent no write: " << sent.join(QStringLiteral(" | ")).toStdString();
            const QStringList upToWrite = sent.mid(0, last + 1);
            for (const QString& table : k.guarded) {
                const QRegularExpression read(QStringLiteral("\\b(from|join)\\s+%1(?!\\w)").arg(QRegularExpression::escape(table)),
                                              QRegularExpression::CaseInsensitiveOption);
                int reads = 0;
                for (const QString& sql : upToWrite) {
                    for (auto it = read.globalMatch(sql); it.hasNext();) {
                        const QRegularExpressionMatch m = it.next();
                        ++reads;
                        EXPECT_TRUE(sql.mid(m.capturedEnd()).startsWith(testing_support::SqlServerStandIn::lockHints()))
                            << k.what << ", a read of " << table.toStdString() << " without the hints: " << sql.toStdString();
                    }
                }
                EXPECT_GT(reads, 0) << k.what << " reads " << table.toStdString() << " nowhere up to its write: "
                                    << upToWrite.join(QStringLiteral(" | ")).toStdString();
            }
        }
        database.setStatementObserver(nullptr);
        database.releaseConnections();
    }
    platform::Config::setCurrent(previous);
}

} // namespace guardrace
