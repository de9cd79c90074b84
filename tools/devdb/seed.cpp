#include "devdb/seed.h"
#include "core/keys.h"

#include "core/cipher.h"
#include "platform/version.h"
#include "core/sql_dialect.h"
#include "core/database.h"
#include "core/numeric.h"
#include "core/investor_pictures.h"
#include "platform/codepage.h"
#include "platform/config.h"

#include <QBuffer>
#include <cmath>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>
#include <openssl/evp.h>

namespace devdb {

namespace {

const platform::Config& config() { return platform::Config::current(); }

QString E(const QString& plain) { return Encipher(plain); }

// Investor columns that stay NULL while they have no value: the pictures
// (none stored), the questionnaire's (not filled in yet) and the referral
// code (a key other rows are found by: a row without one must not match an
// empty code).
bool keepsNullInvestorColumn(int n) {
    return IsPictureColumn(QStringLiteral("c%1").arg(n)) || (n >= 81 && n <= 83) || (n >= 172 && n <= 175) || n == 89;
}

void run(QSqlDatabase& database, const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(database);
    if (!q.prepare(sql)) throw SeedError(("cannot prepare: " + sql + ": " + q.lastError().text()).toStdString());
    for (const QVariant& v : values) q.addBindValue(db::StoredValue(v));
    if (!q.exec()) throw SeedError(("cannot run: " + sql + ": " + q.lastError().text()).toStdString());
}

struct Opened {
    QString name;
    QSqlDatabase database;
    explicit Opened(const QString& file) {
        static std::atomic<int> counter{0};
        name = QStringLiteral("qm-devseed-%1").arg(++counter);
        database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(file);
        database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!database.open())
            throw SeedError(("cannot open " + file + ": " + database.lastError().text()).toStdString());
    }
    ~Opened() {
        database.close();
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
};

void removeCatalog(const QString& file) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (QFile::exists(file + suffix) && !QFile::remove(file + suffix))
            throw SeedError(("cannot replace " + file + suffix).toStdString());
    }
}

QString physicalName(const db::TableDef& def) {
    switch (def.rule) {
    case db::NameRule::Cipher: return db::CipheredTableName(def.cipherSource.isEmpty() ? def.logical : def.cipherSource);
    case db::NameRule::Config: return config().text(def.configKey);
    case db::NameRule::Template: break;
    }
    return {};
}

void insertRow(QSqlDatabase& database, const QString& table, const QList<QPair<QString, QVariant>>& values) {
    QStringList columns;
    QVariantList v;
    for (const auto& p : values) {
        columns << p.first;
        v << p.second;
    }
    run(database, db::dialect::InsertReturningId(db::Driver::Sqlite, table, columns), v);
}

// Inserts the row unless a row with the same values in `keyColumns` (the
// first values of `values`) exists already; true when it inserted.
bool insertMissing(QSqlDatabase& database, const QString& table, const QList<QPair<QString, QVariant>>& values,
                   int keyColumns = 1) {
    QStringList where;
    QVariantList keys;
    for (int i = 0; i < keyColumns && i < values.size(); ++i) {
        where << values[i].first + QStringLiteral("=?");
        keys << values[i].second;
    }
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select count(*) from %1 where %2").arg(table, where.join(QStringLiteral(" and "))));
    for (const QVariant& v : keys) q.addBindValue(db::StoredValue(v));
    if (!q.exec() || !q.next()) throw SeedError(("cannot read " + table + ": " + q.lastError().text()).toStdString());
    if (q.value(0).toLongLong() > 0) return false;
    insertRow(database, table, values);
    return true;
}

bool objectExists(QSqlDatabase& database, const QString& name) {
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select count(*) from sqlite_master where name=?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next()) throw SeedError(("cannot read the catalog: " + q.lastError().text()).toStdString());
    return q.value(0).toLongLong() > 0;
}

// Creates a registered table that is missing, and adds the columns an
// older layout of an existing table lacks (rows stay as they are).
void ensureTable(QSqlDatabase& database, const db::TableDef& def, const QString& physical, const QString& investors) {
    if (!objectExists(database, physical)) {
        for (const QString& sql : CreateStatements(def, physical, investors)) run(database, sql);
        return;
    }
    if (def.view) return;
    QSqlQuery q(database);
    if (!q.exec(QStringLiteral("pragma table_info(%1)").arg(physical)))
        throw SeedError(("cannot read the columns of " + physical).toStdString());
    QSet<QString> present;
    while (q.next()) present.insert(q.value(1).toString().toLower());
    for (int i = 1; i <= def.columns; ++i) {
        const QString column = def.columnName(i);
        if (present.contains(column.toLower())) continue;
        run(database, QStringLiteral("alter table %1 add column %2 %3")
                          .arg(physical, column,
                               def.isInteger(i) ? db::dialect::IntegerType(db::Driver::Sqlite)
                                                : db::dialect::TextType(db::Driver::Sqlite)));
    }
}

void createTables(QSqlDatabase& database, db::Catalog catalog) {
    const QString investors = db::CipheredTableName(QStringLiteral("Investors"));
    const auto tables = db::Schema::tables();
    // Tables first, then views (which refer to tables).
    for (int pass = 0; pass < 2; ++pass) {
        for (const db::TableDef& def : tables) {
            if (def.catalog != catalog || def.rule == db::NameRule::Template || def.view != (pass == 1)) continue;
            ensureTable(database, def, physicalName(def), investors);
        }
    }
}

// The markets table as the service writes it, matching the sandbox
// exchange's markets: all four quotes, several recommended for EUR and USD
// investors, and rows for every mark and check of the free-trading list (an
// OFFLINE market whose notice names the exchange, a wallet notice with the
// offline sentence, a coin whose transfers are disabled, STELLAR, memo and
// contract coins, a coin whose minimal withdrawal is above the demo balance).
struct SeedMarket {
    const char *base, *quote, *min, *status, *name, *marketNotice, *walletNotice;
    bool enabled, eur, usd;
};
const SeedMarket kMarkets[] = {
    {"ETH", "BTC", "0.01", "online", "Ethereum", "", "", true, true, true},
    {"LTC", "BTC", "0.1", "online", "Litecoin", "", "", true, false, true},
    {"XRP", "BTC", "10", "online", "Ripple", "", "", true, true, false},
    {"ADA", "BTC", "20", "online", "Cardano", "", "", true, true, false},
    {"BTC", "EUR", "0.0001", "online", "Bitcoin", "", "", true, true, false},
    {"BTC", "USD", "0.0001", "online", "Bitcoin", "", "", true, false, true},
    {"ETH", "EUR", "0.005", "online", "Ethereum", "", "", true, true, false},
    {"DOGE", "BTC", "100", "online", "Dogecoin", "",
     "Deposits and withdrawals are temporarily OFFLINE for wallet maintenance", true, true, false},
    {"XLM", "BTC", "50", "online", "Lumen", "", "", false, true, false},
    {"DOT", "BTC", "1", "online", "Polkadot", "", "", true, true, true},
    {"BSV", "BTC", "0.1", "OFFLINE", "Bitcoin SV", "Sandbox US has delisted BSV; SANDBOX us support ends soon", "",
     true, true, false},
    {"LINK", "BTC", "1", "online", "Chainlink", "", "", true, false, false},
    {"SOL", "BTC", "0.05", "online", "Solana", "", "", true, true, true},
    {"LTC", "ETH", "0.1", "online", "Litecoin", "", "", true, true, false},
    {"ADA", "ETH", "20", "online", "Cardano", "", "", true, true, true},
    {"LINK", "ETH", "1", "online", "Chainlink", "", "", true, false, false},
    {"ETH", "USD", "0.005", "online", "Ethereum", "", "", true, false, true},
    {"LTC", "USD", "0.05", "online", "Litecoin", "", "", true, false, true},
};

// Minimums (c4) that older seeds wrote before they matched the sandbox's
// minTradeSize; ensure replaces them where the row still holds them.
const QList<QPair<QString, QString>> kOlderMinimums = {
    {QStringLiteral("ETH-BTC"), QStringLiteral("0.001")}, {QStringLiteral("LTC-BTC"), QStringLiteral("0.01")},
    {QStringLiteral("XRP-BTC"), QStringLiteral("1")},     {QStringLiteral("ADA-BTC"), QStringLiteral("1")},
    {QStringLiteral("ETH-EUR"), QStringLiteral("0.001")},
};

QList<QPair<QString, QVariant>> marketRow(const SeedMarket& m) {
    const QString tr = E(QStringLiteral("true")), fl = E(QStringLiteral("false"));
    const QString base = QString::fromLatin1(m.base), quote = QString::fromLatin1(m.quote);
    return {{QStringLiteral("c1"), base + QLatin1Char('-') + quote}, {QStringLiteral("c2"), base},
            {QStringLiteral("c3"), quote}, {QStringLiteral("c4"), QString::fromLatin1(m.min)},
            {QStringLiteral("c5"), QString::fromLatin1(m.status)}, {QStringLiteral("c6"), QString::fromLatin1(m.name)},
            {QStringLiteral("c7"), QString()}, {QStringLiteral("c8"), QString::fromLatin1(m.marketNotice)},
            {QStringLiteral("c9"), QString::fromLatin1(m.walletNotice)}, {QStringLiteral("c10"), m.enabled ? tr : fl},
            {QStringLiteral("c11"), m.eur ? tr : fl}, {QStringLiteral("c12"), m.usd ? tr : fl},
            {QStringLiteral("c13"), QString()}};
}

// Adds the rows of kMarkets whose symbol (c1) the table lacks; returns how many.
int seedMarkets(QSqlDatabase& database) {
    const QString table = db::Schema::physicalName(QStringLiteral("Markets"));
    int added = 0;
    for (const SeedMarket& m : kMarkets) {
        QSqlQuery q(database);
        q.prepare(QStringLiteral("select count(*) from %1 where c1=?").arg(table));
        q.addBindValue(QString::fromLatin1(m.base) + QLatin1Char('-') + QString::fromLatin1(m.quote));
        if (!q.exec() || !q.next()) throw SeedError(("cannot read " + table).toStdString());
        if (q.value(0).toInt() > 0) {
            // A row an older seed wrote with another minimum than the sandbox's.
            for (const auto& [symbol, before] : kOlderMinimums)
                if (symbol == QString::fromLatin1(m.base) + QLatin1Char('-') + QString::fromLatin1(m.quote))
                    run(database, QStringLiteral("update %1 set c4=? where c1=? and c4=?").arg(table),
                        {QString::fromLatin1(m.min), symbol, before});
            continue;
        }
        insertRow(database, table, marketRow(m));
        ++added;
    }
    return added;
}

// The demo's pending withdrawal of `coin` in a product's withdrawal request
// table, a complete row as the withdrawal window writes it (c1 to c12),
// unless the investor has a request of that coin there. A row an older seed
// wrote without its date, time and key gets them.
int seedPendingRequest(QSqlDatabase& database, const QString& logicalTable, const QString& coin, const QString& amount,
                       const QString& address, const QDateTime& now) {
    const QString table = db::Schema::physicalName(logicalTable);
    const QString plainLogin = Demo().login.toLower();
    const QString login = E(plainLogin);
    const QString date = now.toString(QStringLiteral("dd.MM.yyyy")), time = now.toString(QStringLiteral("hh:mm:ss"));
    const QString key = plainLogin + QLatin1Char('_') + date + QLatin1Char('_') + time + QLatin1Char('_') + amount;
    run(database,
        QStringLiteral("update %1 set c8=?, c9=?, c11=?, c12=? where c1=? and c2=? and c3=? and c8 is null").arg(table),
        {E(date), E(time), E(key), E(QStringLiteral("---")), login, E(coin), E(amount)});
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select count(*) from %1 where c1=? and c2=?").arg(table));
    q.addBindValue(login);
    q.addBindValue(E(coin));
    if (!q.exec() || !q.next()) throw SeedError(("cannot read " + table).toStdString());
    if (q.value(0).toInt() > 0) return 0;
    insertRow(database, table,
              {{QStringLiteral("c1"), login}, {QStringLiteral("c2"), E(coin)}, {QStringLiteral("c3"), E(amount)},
               {QStringLiteral("c4"), E(address)}, {QStringLiteral("c5"), QString()}, {QStringLiteral("c6"), QString()},
               {QStringLiteral("c7"), QString()}, {QStringLiteral("c8"), E(date)}, {QStringLiteral("c9"), E(time)},
               {QStringLiteral("c10"), E(QStringLiteral("pending"))}, {QStringLiteral("c11"), E(key)},
               {QStringLiteral("c12"), E(QStringLiteral("---"))}});
    return 1;
}

// The demo investor's pending free-trading withdrawal of ADA.
int seedPendingWithdrawal(QSqlDatabase& database, const QDateTime& now) {
    return seedPendingRequest(database, QStringLiteral("FTWithdrawal"), QStringLiteral("ADA"), QStringLiteral("100"),
                              QStringLiteral("addr1sandboxdemo"), now);
}

// The demo's safe-box password extension (README: log in with "Demo-2026!Box7").
const QString kDemoSafeBoxExtension = QStringLiteral("Box7");

// The demo's safe box active (c154, unless the investor changed it) and a
// pending safe-box withdrawal of BTC, which the safe box holds, unless the
// demo has a request of BTC there.
void seedSafeBox(QSqlDatabase& database, const QDateTime& now) {
    const QString login = E(Demo().login.toLower());
    run(database,
        QStringLiteral("update %1 set c154=? where c1=? and (c154 is null or c154='')")
            .arg(db::Schema::physicalName(QStringLiteral("Investors"))),
        {E(QStringLiteral("true")), login});
    // The safe-box password extension: logging in with the password followed
    // by it opens the safe box (c162 the digest of both, c163 the extension).
    // Only while the demo has no extension and still the seeded password.
    const QString plainLogin = Demo().login.toLower();
    run(database,
        QStringLiteral("update %1 set c162=?, c163=? where c1=? and (c163 is null or c163='') and c2=?")
            .arg(db::Schema::physicalName(QStringLiteral("Investors"))),
        {PasswordDigest(plainLogin, Demo().password + kDemoSafeBoxExtension), E(kDemoSafeBoxExtension), login,
         PasswordDigest(plainLogin, Demo().password)});
    seedPendingRequest(database, QStringLiteral("SFWithdrawal"), QStringLiteral("BTC"), QStringLiteral("0.05"),
                       QStringLiteral("bc1qdemo0safeboxpayout000000000000000000"), now);
}

// The demo's regular savings: the product active with a plan (five coins of
// the BTC markets, EUR, an amount above both windows' minimums over the
// sandbox's market data), and the service's records of it: one purchase per
// plan coin and month over twelve months, twelve valuations, the credited
// deposits and one executed withdrawal (none pending). A plan or product
// state the investor set stays; the records are added only while the demo
// has none.
void seedRegularSavings(QSqlDatabase& database, const QDateTime& now) {
    const DemoAccount& d = Demo();
    const QString login = E(d.login.toLower());
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QStringList coins{QStringLiteral("ETH"), QStringLiteral("XRP"), QStringLiteral("ADA"), QStringLiteral("DOT"),
                            QStringLiteral("SOL")};
    const QList<QPair<int, QString>> plan{{105, coins[0]}, {106, coins[1]}, {107, coins[2]}, {108, coins[3]},
                                          {109, coins[4]}, {110, QStringLiteral("EUR")}, {111, QStringLiteral("800")},
                                          {134, QStringLiteral("true")},
                                          // the demo's own bank account, the FROM of its transfers
                                          {78, QStringLiteral("AT611904300234573201")}, {178, QStringLiteral("BKAUATWW")}};
    for (const auto& [column, value] : plan)
        run(database, QStringLiteral("update %1 set c%2=? where c1=? and (c%2 is null or c%2='')").arg(investors).arg(column),
            {E(value), login});

    auto hasRows = [&](const QString& table, const QString& owner) {
        QSqlQuery q(database);
        q.prepare(QStringLiteral("select count(*) from %1 where c1=?").arg(table));
        q.addBindValue(owner);
        if (!q.exec() || !q.next()) throw SeedError(("cannot read " + table).toStdString());
        return q.value(0).toInt() > 0;
    };
    auto monthLabel = [&](int monthsAgo) { return now.date().addMonths(-monthsAgo).toString(QStringLiteral("MM/yyyy")); };

    // Purchases: EUR 160 a month per coin at a price near the sandbox's.
    const QString purchases = db::Schema::physicalName(QStringLiteral("RegularSaving"));
    if (!hasRows(purchases, login)) {
        const double perCoin[] = {0.0524, 61.5, 225.0, 32.4, 1.21};
        for (int m = 11; m >= 0; --m)
            for (int i = 0; i < coins.size(); ++i) {
                const double amount = perCoin[i] * (1.0 + ((m * 7 + i) % 5 - 2) * 0.04);
                insertRow(database, purchases,
                          {{QStringLiteral("c1"), login}, {QStringLiteral("c3"), E(coins[i])},
                           {QStringLiteral("c4"), E(QString::number(amount, 'f', 6))},
                           {QStringLiteral("c5"), E(monthLabel(m))}});
            }
    }
    // Valuations: the account's value in EUR over the twelve months of its
    // deposits (EUR 800 each), less the withdrawal of two months ago.
    const QString valuations = db::Schema::physicalName(QStringLiteral("RegularSavingSumar"));
    if (!hasRows(valuations, login)) {
        for (int m = 11; m >= 0; --m) {
            const int month = 12 - m;
            const double value = month * 800.0 * (1.0 + ((month * 5) % 9 - 3) * 0.02) - (m < 2 ? 250.0 : 0.0);
            insertRow(database, valuations,
                      {{QStringLiteral("c1"), login}, {QStringLiteral("c3"), E(QString::number(value, 'f', 2))},
                       {QStringLiteral("c4"), E(monthLabel(m))}});
        }
    }
    // Credited deposits: the twelve monthly transfers the sandbox account shows.
    const QString deposits = db::Schema::physicalName(QStringLiteral("RSDeposit"));
    if (!hasRows(deposits, login))
        for (int m = 11; m >= 0; --m)
            insertRow(database, deposits,
                      {{QStringLiteral("c1"), login}, {QStringLiteral("c2"), E(monthLabel(m))},
                       {QStringLiteral("c3"), E(QStringLiteral("800"))}});
    // One executed withdrawal of 25 % (EUR 250).
    const QString withdrawals = db::Schema::physicalName(QStringLiteral("RSWithdrawal"));
    const QString investorKey = E(d.investorNumber + QLatin1Char('_') + d.login.toLower());
    if (!hasRows(withdrawals, investorKey)) {
        const QDate day = now.date().addMonths(-2);
        const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
        insertRow(database, withdrawals,
                  {{QStringLiteral("c1"), investorKey}, {QStringLiteral("c2"), QString()},
                   {QStringLiteral("c3"), investorKey + QStringLiteral(" IBAN: AT611904300234573201 SWIFT BKAUATWW")},
                   {QStringLiteral("c4"), E(date)}, {QStringLiteral("c5"), E(QStringLiteral("10:00:00"))},
                   {QStringLiteral("c6"), E(QStringLiteral("25"))}, {QStringLiteral("c7"), E(QStringLiteral("executed"))},
                   {QStringLiteral("c8"), E(d.investorNumber + QLatin1Char('_') + d.login.toLower() + QLatin1Char('_') +
                                            date + QStringLiteral("_10:00:00_25"))},
                   {QStringLiteral("c9"), E(QStringLiteral("---"))}, {QStringLiteral("c10"), E(QStringLiteral("250"))}});
    }
}

// The demo investor's address book (external withdrawal addresses, values
// enciphered): with and without a company, a tagged coin and a currency typed
// in lower case (which the withdrawal windows do not offer), and one entry of
// another investor that the demo investor never sees. Keyed by owner and address.
void seedAddressBook(QSqlDatabase& database) {
    const QString table = db::Schema::physicalName(QStringLiteral("AddressBook"));
    struct Row {
        const char *owner, *name, *surname, *company, *currency, *address, *tag, *notice;
    };
    const QString demo = Demo().login.toLower();
    const Row rows[] = {
        {"", "Jana", "Novak", "", "BTC", "bc1qjananovak0sandbox000000000000000000", "", "Savings wallet"},
        {"", "Peter", "Horvath", "Acme Trading", "ETH", "0xacme0000000000000000000000000000000000e7", "", ""},
        {"", "Maria", "Keller", "", "XRP", "rKellerSandbox000000000000000000", "104729", "Exchange deposit, tag required"},
        {"", "Eva", "Kral", "", "eth", "0xeva00000000000000000000000000000000000e1", "", ""},
        {"guest", "Other", "Investor", "Guest Holding", "BTC", "bc1qotherinvestor0sandbox00000000000000", "", ""},
    };
    for (const Row& r : rows) {
        auto enc = [](const char* text) { return *text ? E(QString::fromUtf8(text)) : QString(); };
        const QString owner = *r.owner ? QString::fromLatin1(r.owner) : demo;
        insertMissing(database, table,
                      {{QStringLiteral("c1"), E(owner)}, {QStringLiteral("c6"), enc(r.address)},
                       {QStringLiteral("c2"), enc(r.name)}, {QStringLiteral("c3"), enc(r.surname)},
                       {QStringLiteral("c4"), enc(r.company)}, {QStringLiteral("c5"), enc(r.currency)},
                       {QStringLiteral("c7"), enc(r.tag)}, {QStringLiteral("c8"), enc(r.notice)}},
                      2);
    }
}

// The minimal deposits the service credits, per coin (plain symbol and
// amount); DOGE has no row, so the deposit window shows "0" for it.
void seedMinDeposits(QSqlDatabase& database) {
    const QString table = db::Schema::physicalName(QStringLiteral("MinDeposits"));
    for (const auto& [coin, amount] : {std::pair{"BTC", "0.0002"}, {"ETH", "0.005"}, {"LTC", "0.05"}, {"ADA", "10"},
                                       {"XRP", "20"}})
        insertMissing(database, table,
                      {{QStringLiteral("c1"), QString::fromLatin1(coin)}, {QStringLiteral("c2"), QString::fromLatin1(amount)}},
                      1);
}

void seedBanned(QSqlDatabase& database) {
    const QString table = db::Schema::physicalName(QStringLiteral("BannedCountries"));
    // Spelled as in the registration forms' country list.
    for (const char* c : {"North Korea", "Iran", "Syria"})
        insertMissing(database, table, {{QStringLiteral("c1"), QString::fromLatin1(c)}});
}

// An address that reached the registration mail limit (blocked example).
void seedMailRequests(QSqlDatabase& database) {
    const QString table = db::Schema::physicalName(QStringLiteral("MailRequest"));
    const QString mail = E(QStringLiteral("blocked@localhost"));
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select mail from %1 where mail=?").arg(table));
    q.addBindValue(mail);
    if (q.exec() && q.next()) return;
    insertRow(database, table, {{QStringLiteral("mail"), mail}, {QStringLiteral("requestcount"), E(QStringLiteral("10"))}});
}

// The demo's trades for the tax advisor (only when it has none yet): two
// years of 372 days, a sale matched across two purchases, a sale exactly
// matching a purchase, and a loss year.
void seedCashFlow(QSqlDatabase& database) {
    const QString table = db::Schema::physicalName(QStringLiteral("CashFlow"));
    const QString owner = E(Demo().login.toLower());
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select count(*) from %1 where c1=?").arg(table));
    q.addBindValue(owner);
    if (q.exec() && q.next() && q.value(0).toInt() > 0) return;
    const int y2025 = 2024 * 372;   // first day of the year 2025
    const struct {
        const char* coin;
        const char* qty;
        const char* price;
        const char* fiat;
        const char* perOne;
        int day;
    } rows[] = {
        {"BTC", "1.0", "0.00004", "-25000", "-25000", y2025 + 12},
        {"BTC", "2.0", "0.000025", "-80000", "-40000", y2025 + 72},
        {"ETH", "2.0", "0.0005", "-4000", "-2000", y2025 + 172},
        {"ETH", "2.0", "1", "4400", "2200", y2025 + 272},
        {"BTC", "1.5", "1", "67500", "45000", y2025 + 371},
        {"BTC", "1.5", "1", "45000", "30000", y2025 + 372},
    };
    for (const auto& r : rows)
        insertRow(database, table,
                  {{QStringLiteral("c1"), owner}, {QStringLiteral("c2"), E(QStringLiteral("trade"))},
                   {QStringLiteral("c3"), E(QStringLiteral("automated"))}, {QStringLiteral("c4"), E(QLatin1String(r.coin))},
                   {QStringLiteral("c5"), E(QLatin1String(r.qty))}, {QStringLiteral("c6"), E(QLatin1String(r.price))},
                   {QStringLiteral("c7"), QString()}, {QStringLiteral("c8"), E(QLatin1String(r.fiat))},
                   {QStringLiteral("c9"), E(QLatin1String(r.perOne))}, {QStringLiteral("c10"), r.day},
                   {QStringLiteral("c11"), E(QStringLiteral("EUR"))}});
}

// Small generated JPEGs for the demo's identity pictures (front and back of
// the ID, selfie, bank statement), stored where the columns are still empty.
void seedDemoPictures(QSqlDatabase& database) {
    const QString table = db::Schema::physicalName(QStringLiteral("Investors"));
    const struct {
        const char* column;
        QRgb colour;
    } pictures[] = {{"c34", qRgb(70, 110, 160)}, {"c35", qRgb(90, 140, 110)}, {"c36", qRgb(170, 130, 90)},
                    {"c80", qRgb(150, 150, 160)}};
    for (const auto& p : pictures) {
        QImage image(240, 150, QImage::Format_RGB32);
        image.fill(p.colour);
        {
            QPainter painter(&image);
            painter.fillRect(16, 16, 70, 90, QColor(235, 235, 235));
            for (int line = 0; line < 5; ++line) painter.fillRect(100, 24 + line * 20, 120 - line * 12, 8, QColor(40, 40, 40));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "JPG", 80)) return;  // no JPEG writer here: the sheet shows its notice
        run(database,
            QStringLiteral("update %1 set %2=? where c1=? and (%2 is null or %2='')").arg(table, QLatin1String(p.column)),
            {PictureText(bytes), E(Demo().login.toLower())});
    }
}

// The tax advisor active for the demo (when the column is still empty).
void activateDemoTaxAdvisor(QSqlDatabase& database) {
    run(database,
        QStringLiteral("update %1 set c165=? where c1=? and (c165 is null or c165='')")
            .arg(db::Schema::physicalName(QStringLiteral("Investors"))),
        {E(QStringLiteral("true")), E(Demo().login.toLower())});
}

// The demo's consumer account active, with the monthly fee paid for the
// seed month (month c115, year c116), each only while the column is empty.
void activateDemoConsumerAccount(QSqlDatabase& database, const QDateTime& now) {
    const QString table = db::Schema::physicalName(QStringLiteral("Investors"));
    const QString login = E(Demo().login.toLower());
    const std::pair<const char*, QString> values[] = {{"c133", E(QStringLiteral("true"))},
                                                      {"c115", E(QString::number(now.date().month()))},
                                                      {"c116", E(QString::number(now.date().year()))}};
    for (const auto& [column, value] : values)
        run(database,
            QStringLiteral("update %1 set %2=? where c1=? and (%2 is null or %2='')").arg(table, QLatin1String(column)),
            {value, login});
}

void seedInfo(QSqlDatabase& database) {
    insertMissing(database, db::Schema::physicalName(QStringLiteral("Info")),
              {{QStringLiteral("prvok"), E(QStringLiteral("NewInvestors"))}, {QStringLiteral("status"), E(QStringLiteral("true"))}});
}

void seedSettings(QSqlDatabase& database, const QDateTime& now) {
    const QString table = db::SettingsTableName();
    for (const SettingRow& r : SettingsRows(now))
        insertMissing(database, table,
                  {{QStringLiteral("c1"), r.key}, {QStringLiteral("c2"), E(r.value)},
                   {QStringLiteral("c3"), r.value3.isEmpty() ? QString() : E(r.value3)}});
    // Databases seeded before the trading fee was given in percent held it as
    // a fraction; the investor never changes this row.
    QSqlQuery fee(database);
    fee.prepare(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET c2 = ? WHERE c1 = ? AND c2 = ?"));
    fee.addBindValue(E(QStringLiteral("0.25")));
    fee.addBindValue(QStringLiteral("M_E30"));
    fee.addBindValue(E(QStringLiteral("0.0025")));
    fee.exec();
}

// One investor row as the registration and verification leave it.
struct Profile {
    QString login, password, secondaryPassword, mail, name, surname, number, referralCode, prefix, street;
    // The sandbox accounts of its product pairs: account number per key column.
    QList<QPair<int, int>> pairs;
};

Profile DemoProfile() {
    const DemoAccount& d = Demo();
    return {d.login, d.password, d.secondaryPassword, d.mail, QStringLiteral("Demo"), QStringLiteral("Investor"),
            d.investorNumber, d.referralCode, QStringLiteral("4821"), QStringLiteral("1 Demo Street, Vienna"),
            {{1, 103}, {2, 168}, {3, 139}, {4, 147}, {5, 155}, {6, 101}, {7, 87}}};
}

void seedInvestor(QSqlDatabase& database, const QDateTime& now, const Profile& d = DemoProfile()) {
    const auto def = db::Schema::find(QStringLiteral("Investors"));
    const int columns = def ? def->columns : 183;
    QVector<QString> c(columns + 1);   // 1-based
    auto set = [&](int n, const QString& v) { if (n <= columns) c[n] = v; };
    const QString login = d.login.toLower();
    const QString na = E(QStringLiteral("N/A"));
    set(1, E(login));
    set(2, PasswordDigest(login, d.password));
    set(3, E(d.name));
    set(4, E(d.surname));
    set(5, E(d.mail.toLower()));
    set(6, E(d.street));
    set(7, E(QStringLiteral("Austria")));
    set(8, E(QStringLiteral("+43 1 000000")));
    set(9, E(QStringLiteral("new")));
    for (int i = 10; i <= 29; ++i) set(i, na);
    set(30, E(QStringLiteral("Name of the demo city?")));
    set(31, E(QStringLiteral("vienna")));
    set(32, PasswordDigest(login, d.secondaryPassword));
    set(33, E(QStringLiteral("true")));
    set(47, E(QStringLiteral("Other")));
    const QString date = QStringLiteral("%1.%2.%3").arg(now.date().day()).arg(now.date().month()).arg(now.date().year());
    set(48, E(date));
    set(49, E(date));
    set(50, E(date));
    set(52, E(QStringLiteral("false")));
    set(54, E(d.number));
    set(56, E(QStringLiteral("true")));
    set(57, E(QStringLiteral("-")));
    set(62, E(QStringLiteral("false")));
    set(69, E(d.prefix));
    set(70, E(QStringLiteral("true")));
    set(71, E(QStringLiteral("false")));
    set(72, E(QStringLiteral("false")));
    set(133, E(QStringLiteral("true")));  // consumer account activated
    set(77, E(QStringLiteral("EUR")));
    set(78, E(QStringLiteral("AT611904300234573201")));   // the demo bank account's IBAN
    set(178, E(QStringLiteral("BKAUATWWXXX")));           // and its BIC
    set(81, E(QStringLiteral("true")));
    set(89, d.referralCode);
    set(117, E(QStringLiteral("personal")));
    set(136, E(QStringLiteral("normal")));
    set(137, E(QStringLiteral("0")));
    set(162, PasswordDigest(login, d.password));   // no safe-box extension
    set(172, QStringLiteral("0"));
    set(173, QStringLiteral("0"));
    set(174, QStringLiteral("0"));
    set(171, E(QStringLiteral("true")));   // free trading activated
    set(175, E(QStringLiteral("1")));
    set(177, E(QStringLiteral("Quillmont")));
    // The product key pairs, wrapped under the investor's prefix: the demo
    // accounts of the sandbox exchange ([sandbox] accountN_key/_secret), so a
    // newcomer's signed requests reach them. Left empty when not configured.
    const platform::Config& config = platform::Config::current();
    for (const auto& [account, keyColumn] : d.pairs) {
        const QString key = config.text(QStringLiteral("sandbox/account%1_key").arg(account), {});
        const QString secret = config.text(QStringLiteral("sandbox/account%1_secret").arg(account), {});
        if (key.isEmpty() || secret.isEmpty()) continue;
        set(keyColumn, WrapKey(c[69], key));
        set(keyColumn + 1, WrapKey(c[69], secret));
    }
    // A column without a value is empty text, but for the few that stay NULL.
    QList<QPair<QString, QVariant>> values;
    for (int i = 1; i <= columns; ++i)
        values.append({QStringLiteral("c%1").arg(i), c[i].isEmpty() && keepsNullInvestorColumn(i) ? db::Null() : QVariant(c[i])});
    const QString table = db::Schema::physicalName(QStringLiteral("Investors"));
    if (insertMissing(database, table, values)) return;
    // The demo investor exists: what the investor changed stays; a column the
    // current seed fills and the row never held (a later seed's key pair,
    // say) is filled.
    for (int i = 2; i <= columns; ++i) {
        if (c[i].isEmpty()) continue;
        run(database, QStringLiteral("update %1 set c%2=? where c1=? and (c%2 is null or c%2='')").arg(table).arg(i),
            {c[i], c[1]});
    }
}

// The demo investor's automated-trading portfolio as the service keeps it:
// one Wallets row per coin of the sandbox's automated-trading account
// ([sandbox] account7_balances), so the overview values what the exchange
// holds. A coin the investor's portfolio holds already keeps its row.
void seedWallets(QSqlDatabase& database) {
    const DemoAccount& d = Demo();
    const QString owner = E(d.investorNumber + QLatin1Char('_') + d.login.toLower());
    const QString table = db::Schema::physicalName(QStringLiteral("Wallets"));
    const QStringList balances = config().text(QStringLiteral("sandbox/account7_balances"), {})
                                     .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QSqlQuery held(database);
    held.prepare(QStringLiteral("select c3 from %1 where c9=?").arg(table));
    held.addBindValue(owner);
    if (!held.exec()) throw SeedError(("cannot read " + table + ": " + held.lastError().text()).toStdString());
    QSet<QString> coins;
    while (held.next()) coins.insert(Decipher(held.value(0).toString()).trimmed().toUpper());
    int index = 0;
    for (const QString& entry : balances) {
        ++index;
        const QString coin = entry.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
        const QString amount = entry.section(QLatin1Char('='), 1).trimmed();
        if (coin.isEmpty() || amount.isEmpty() || coins.contains(coin)) continue;
        insertRow(database, table,
                  {{QStringLiteral("c1"), E(QStringLiteral("demo-wallet-") + coin)}, {QStringLiteral("c2"), QString()},
                   {QStringLiteral("c3"), E(coin)}, {QStringLiteral("c4"), E(QString::number(index))},
                   {QStringLiteral("c5"), E(amount)}, {QStringLiteral("c6"), QString()}, {QStringLiteral("c7"), QString()},
                   {QStringLiteral("c8"), 0.0}, {QStringLiteral("c9"), owner}, {QStringLiteral("c10"), QString()}});
    }
}

// The service's coin table: a price (ask and bid in BTC, as the sandbox
// exchange quotes them) for every coin the seed names.
void seedCurrencies(QSqlDatabase& database) {
    const QString table = db::Schema::physicalName(QStringLiteral("Currencies"));
    struct C { const char* coin; const char* name; const char* ask; const char* bid; };
    static constexpr C coins[] = {
        {"BTC", "Bitcoin", "1", "1"},
        {"ETH", "Ethereum", "0.03551775", "0.03548225"},
        {"LTC", "Litecoin", "0.00098049", "0.00097951"},
        {"XRP", "Ripple", "0.00002351", "0.00002349"},
        {"ADA", "Cardano", "0.00000710", "0.00000710"},
        {"SOL", "Solana", "0.00155078", "0.00154922"},
        {"EUR", "Euro", "0.00001163", "0.00001162"},
        {"USD", "US dollar", "0.00001087", "0.00001086"},
        {"DOGE", "Dogecoin", "0.00000170", "0.00000170"},
        {"XLM", "Lumen", "0.00000290", "0.00000290"},
        {"DOT", "Polkadot", "0.00005803", "0.00005797"},
        {"BSV", "Bitcoin SV", "0.00045022", "0.00044978"},
        {"LINK", "Chainlink", "0.00016508", "0.00016492"},
    };
    int index = 0;
    for (const C& c : coins)
        insertMissing(database, table,
                      {{QStringLiteral("Coin"), QString::fromLatin1(c.coin)}, {QStringLiteral("Popis"), QString::fromLatin1(c.name)},
                       {QStringLiteral("Indexx"), QString::number(++index)}, {QStringLiteral("IsActive"), QStringLiteral("true")},
                       {QStringLiteral("Spread"), QStringLiteral("0")}, {QStringLiteral("percentChange"), QStringLiteral("0")},
                       {QStringLiteral("Ask"), QString::fromLatin1(c.ask)}, {QStringLiteral("Bid"), QString::fromLatin1(c.bid)},
                       {QStringLiteral("Alert"), QString()}});
}

// The two partners of the demo investor and their deposit-distribution
// requests: each partner's deposit-distribution pair is a sandbox account of
// its own ([sandbox] account8, account9).
Profile PartnerProfile(int n) {
    if (n == 1)
        return {QStringLiteral("paula"), QStringLiteral("Paula-2026!"), QStringLiteral("Second-2026!"),
                QStringLiteral("paula@localhost"), QStringLiteral("Paula"), QStringLiteral("Partner"), QStringLiteral("2"),
                QStringLiteral("PAULA001"), QStringLiteral("3377"), QStringLiteral("2 Partner Lane, Graz"), {{8, 147}}};
    return {QStringLiteral("oskar"), QStringLiteral("Oskar-2026!"), QStringLiteral("Second-2026!"),
            QStringLiteral("oskar@localhost"), QStringLiteral("Oskar"), QStringLiteral("Second"), QStringLiteral("3"),
            QStringLiteral("OSKAR001"), QStringLiteral("5931"), QStringLiteral("3 Second Road, Linz"), {{9, 147}}};
}

bool investorExists(QSqlDatabase& database, const QString& login) {
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select id from %1 where c1=?").arg(db::Schema::physicalName(QStringLiteral("Investors"))));
    q.addBindValue(E(login));
    return q.exec() && q.next();
}

// The demo investor's questionnaire: one AML row (seeded when the investor
// has none), all values but the login key enciphered.
void seedDemoQuestionnaire(QSqlDatabase& database, const QDateTime& now) {
    const QString table = db::Schema::physicalName(QStringLiteral("AML"));
    const QString login = E(Demo().login.toLower());
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select id from %1 where c1=?").arg(table));
    q.addBindValue(login);
    if (!q.exec() || q.next()) return;
    QList<QPair<QString, QVariant>> row{{QStringLiteral("c1"), login},
                                        {QStringLiteral("c2"), E(now.date().toString(QStringLiteral("dd.MM.yyyy")))},
                                        {QStringLiteral("c3"), E(now.time().toString(QStringLiteral("hh:mm:ss")))}};
    for (int c = 4; c <= 16; ++c) row.append({QStringLiteral("c%1").arg(c), E(QStringLiteral("0"))});
    row.append({QStringLiteral("c17"), E(QStringLiteral("Note : "))});
    const char* answers[] = {"2", "2", "2", "1", "2", "1", "1"};
    for (int i = 0; i < 7; ++i) row.append({QStringLiteral("c%1").arg(18 + i), E(QLatin1String(answers[i]))});
    insertRow(database, table, row);
}

// A second account that has not verified its identity yet ("vera"), to walk
// the identity-verification wizard. Seeded once: later runs keep what the
// investor did (a sent request stays "waiting").
Profile VerificationProfile() {
    return {QStringLiteral("vera"), QStringLiteral("Vera-2026!"), QStringLiteral("Second-2026!"),
            QStringLiteral("vera@localhost"), QStringLiteral("Vera"), QStringLiteral("Newcomer"), QStringLiteral("5"),
            QStringLiteral("VERA0001"), QStringLiteral("2468"), QStringLiteral("5 Newcomer Street, Salzburg"), {}};
}

void seedVerificationAccount(QSqlDatabase& database, const QDateTime& now) {
    const Profile vera = VerificationProfile();
    if (investorExists(database, vera.login)) return;
    seedInvestor(database, now, vera);
    run(database,
        QStringLiteral("update %1 set c33=?, c81=NULL, c172=NULL, c173=NULL, c174=NULL, c175=NULL where c1=?")
            .arg(db::Schema::physicalName(QStringLiteral("Investors"))),
        {E(QStringLiteral("false")), E(vera.login)});
}

qint64 insertReturningId(QSqlDatabase& database, const QString& table, const QList<QPair<QString, QVariant>>& values) {
    QStringList columns;
    QVariantList v;
    for (const auto& p : values) {
        columns << p.first;
        v << p.second;
    }
    QSqlQuery q(database);
    if (!q.prepare(db::dialect::InsertReturningId(db::Driver::Sqlite, table, columns)))
        throw SeedError(("cannot prepare insert into " + table).toStdString());
    for (const QVariant& x : v) q.addBindValue(db::StoredValue(x));
    if (!q.exec()) throw SeedError(("cannot insert into " + table + ": " + q.lastError().text()).toStdString());
    if (q.next()) return q.value(0).toLongLong();
    return q.lastInsertId().toLongLong();
}

void seedDepositDistribution(QSqlDatabase& database, const QDateTime& now) {
    const Profile partners[] = {PartnerProfile(1), PartnerProfile(2)};
    if (investorExists(database, partners[0].login)) return;   // seeded before
    for (const Profile& p : partners) seedInvestor(database, now, p);
    const Profile demo = DemoProfile();
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QList<const Profile*> all{&demo, &partners[0], &partners[1]};
    // The product is active for all three, with its code mails.
    for (const Profile* p : all)
        run(database, QStringLiteral("update %1 set c146=?, c153=? where c1=?").arg(investors),
            {E(QStringLiteral("true")), E(QStringLiteral("true")), E(p->login)});
    // Partner links both ways between every two of them.
    const QString links = db::Schema::physicalName(QStringLiteral("Partners"));
    for (const Profile* a : all)
        for (const Profile* b : all) {
            if (a == b) continue;
            insertRow(database, links,
                      {{QStringLiteral("c1"), E(b->name + QLatin1Char(' ') + b->surname)},
                       {QStringLiteral("c2"), b->referralCode},
                       {QStringLiteral("c3"), E(a->login)},
                       {QStringLiteral("c4"), E(QStringLiteral("false"))},
                       {QStringLiteral("c5"), a->referralCode}});
        }
    const QString requests = db::Schema::physicalName(QStringLiteral("DDRequests"));
    const QString rows = db::Schema::physicalName(QStringLiteral("DDPartners"));
    const Profile& owner = partners[0];
    const QString ownerName = owner.name + QLatin1Char(' ') + owner.surname;
    auto request = [&](const QDateTime& at, const char* state, const char* amount, const char* coin) {
        return insertReturningId(database, requests,
                                 {{QStringLiteral("c1"), E(owner.login)},
                                  {QStringLiteral("c2"), E(at.toString(QStringLiteral("dd.MM.yyyy")))},
                                  {QStringLiteral("c3"), E(at.toString(QStringLiteral("hh:mm:ss")))},
                                  {QStringLiteral("c4"), at.toString(QStringLiteral("yyyyMMdd")).toLongLong()},
                                  {QStringLiteral("c5"), E(QString::fromLatin1(state))},
                                  {QStringLiteral("c6"), E(ownerName)},
                                  {QStringLiteral("c7"), E(QString::fromLatin1(amount))},
                                  {QStringLiteral("c8"), E(QString::fromLatin1(coin))},
                                  {QStringLiteral("c9"), E(QStringLiteral("-1"))},
                                  {QStringLiteral("c10"), E(QStringLiteral("-1"))},
                                  {QStringLiteral("c11"), QString()},
                                  {QStringLiteral("c12"), QString()},
                                  {QStringLiteral("c13"), E(QStringLiteral("-1"))}});
    };
    auto participant = [&](qint64 id, const QDateTime& at, const Profile& p, const char* share, const char* state) {
        insertRow(database, rows,
                  {{QStringLiteral("c1"), E(QString::number(id))},
                   {QStringLiteral("c2"), E(p.login)},
                   {QStringLiteral("c3"), E(QString::fromLatin1(share))},
                   {QStringLiteral("c4"), E(QString::fromLatin1(state))},
                   {QStringLiteral("c5"), E(p.name + QLatin1Char(' ') + p.surname)},
                   {QStringLiteral("c6"), p.referralCode},
                   {QStringLiteral("c7"), E(at.toString(QStringLiteral("dd.MM.yyyy")))},
                   {QStringLiteral("c8"), E(at.toString(QStringLiteral("hh:mm:ss")))},
                   {QStringLiteral("c9"), E(ownerName)}});
    };
    // An older distribution the service has carried out.
    const QDateTime older = now.addDays(-20);
    const qint64 done = request(older, "ready", "0.4", "BTC");
    participant(done, older, owner, "0", "done");
    participant(done, older, demo, "30", "done");
    // The current one: the second partner confirmed, the demo investor not yet.
    const QDateTime recent = now.addSecs(-3600);
    const qint64 pending = request(recent, "pending", "0.8", "ETH");
    participant(pending, recent, owner, "0", "ready");
    participant(pending, recent, partners[1], "40", "ready");
    participant(pending, recent, demo, "58.5", "pending");
}

// Partner link requests and swap-balance requests: a third investor,
// unverified and blocked; the swap-balance product active for the demo
// investor and both partners; a request of the second partner to the demo
// investor and one of the demo investor to the third; a swap of the demo
// investor with the first partner awaiting the confirmations (the partner
// confirmed his own balance) and an older one the service carried out.
// Seeded once, with the third investor: later runs keep what the investors did.
Profile ThirdProfile() {
    return {QStringLiteral("tomas"), QStringLiteral("Tomas-2026!"), QStringLiteral("Second-2026!"),
            QStringLiteral("tomas@localhost"), QStringLiteral("Tomas"), QStringLiteral("Third"), QStringLiteral("4"),
            QStringLiteral("TOMAS001"), QStringLiteral("7412"), QStringLiteral("4 Third Street, Wels"), {}};
}

void seedPartnerRequests(QSqlDatabase& database, const QDateTime& now) {
    const Profile third = ThirdProfile();
    if (!investorExists(database, PartnerProfile(1).login) || investorExists(database, third.login)) return;
    seedInvestor(database, now, third);
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    run(database, QStringLiteral("update %1 set c33=?, c52=? where c1=?").arg(investors),
        {E(QStringLiteral("false")), E(QStringLiteral("true")), E(third.login)});
    const Profile demo = DemoProfile();
    const Profile paula = PartnerProfile(1);
    const Profile oskar = PartnerProfile(2);
    for (const Profile* p : {&demo, &paula, &oskar})
        run(database, QStringLiteral("update %1 set c138=? where c1=?").arg(investors), {E(QStringLiteral("true")), E(p->login)});
    // The demo investor lets the first partner encash.
    run(database, QStringLiteral("update %1 set c4=? where c3=? and c2=?").arg(db::Schema::physicalName(QStringLiteral("Partners"))),
        {E(QStringLiteral("true")), E(demo.login), paula.referralCode});
    const QString requests = db::Schema::physicalName(QStringLiteral("PartnersRequests"));
    auto request = [&](const Profile& from, const Profile& to, bool canEncash) {
        insertRow(database, requests,
                  {{QStringLiteral("c1"), E(to.name + QLatin1Char(' ') + to.surname)},
                   {QStringLiteral("c2"), to.referralCode},
                   {QStringLiteral("c3"), E(from.login)},
                   {QStringLiteral("c4"), E(canEncash ? QStringLiteral("true") : QStringLiteral("false"))},
                   {QStringLiteral("c5"), from.referralCode},
                   {QStringLiteral("c6"), QString()}});
    };
    request(oskar, demo, false);
    request(demo, third, true);
    const QString swaps = db::Schema::physicalName(QStringLiteral("SBRequests"));
    auto swap = [&](const QDateTime& at, const char* state, bool partnerConfirmed) {
        const QString c1 = E(demo.login), c2 = E(paula.login), c6 = E(QString::fromLatin1(state));
        const QString day = at.toString(QStringLiteral("yyyyMMdd"));
        const QString yes = E(QStringLiteral("true"));
        const bool done = qstrcmp(state, "done") == 0;
        insertRow(database, swaps,
                  {{QStringLiteral("c1"), c1},
                   {QStringLiteral("c2"), c2},
                   {QStringLiteral("c3"), E(at.toString(QStringLiteral("dd.MM.yyyy")))},
                   {QStringLiteral("c4"), E(at.toString(QStringLiteral("hh:mm:ss")))},
                   {QStringLiteral("c5"), day.toLongLong()},
                   {QStringLiteral("c6"), c6},
                   {QStringLiteral("c7"), done ? yes : QString()},
                   {QStringLiteral("c8"), done ? yes : QString()},
                   {QStringLiteral("c9"), done ? yes : QString()},
                   {QStringLiteral("c10"), done ? yes : QString()},
                   {QStringLiteral("c11"), done || partnerConfirmed ? yes : QString()},
                   {QStringLiteral("c12"), done ? yes : QString()},
                   {QStringLiteral("c13"), E(c1 + c2 + day + E(QStringLiteral("pending")))},
                   {QStringLiteral("c16"), E(demo.name + QLatin1Char(' ') + demo.surname)},
                   {QStringLiteral("c17"), E(paula.name + QLatin1Char(' ') + paula.surname)}});
    };
    swap(now.addDays(-30), "done", true);
    swap(now.addSecs(-7200), "for_confirm", true);
}

// The first partner lets the demo investor encash from his consumer account:
// his link to the demo (added when missing) carries the "true" marker in c4.
void seedPartnerEncashPermission(QSqlDatabase& database) {
    const Profile demo = DemoProfile();
    const Profile paula = PartnerProfile(1);
    if (!investorExists(database, paula.login)) return;
    const QString links = db::Schema::physicalName(QStringLiteral("Partners"));
    const QString yes = E(QStringLiteral("true"));
    if (!insertMissing(database, links,
                       {{QStringLiteral("c3"), E(paula.login)},
                        {QStringLiteral("c2"), demo.referralCode},
                        {QStringLiteral("c1"), E(demo.name + QLatin1Char(' ') + demo.surname)},
                        {QStringLiteral("c4"), yes},
                        {QStringLiteral("c5"), paula.referralCode}},
                       2))
        run(database, QStringLiteral("update %1 set c4=? where c3=? and c2=?").arg(links),
            {yes, E(paula.login), demo.referralCode});
}

// The demo investor's consumer-account templates: two payment templates (an
// external one-off LTC payment; a monthly payment to the partner in the fiat
// format) and one encashment template from the partner. The templates are
// seeded while the demo investor has none of that kind.
void seedConsumerAccountTemplates(QSqlDatabase& database) {
    const Profile demo = DemoProfile();
    const Profile paula = PartnerProfile(1);
    if (!investorExists(database, paula.login)) return;
    const QString yes = E(QStringLiteral("true")), no = E(QStringLiteral("false"));

    const QString demoKey = E(demo.login);
    const QString paulaShown = paula.name + QLatin1Char(' ') + paula.surname + QStringLiteral("  ");
    struct Template {
        const char* coin;
        const char* amount;
        QString address, partner, code;
        const char* name;
        const char* message;
        bool repeat;
        QStringList schedule;  // the seven schedule fields
        bool external;
        int kind;
        bool fiat;
        const char* fiatQuantity;
        const char* fiatMode;
        const char* fiatCurrency;
    };
    const QStringList once{QString(), QString(), QString(), QString(), QStringLiteral("false"), QString(), QString()};
    const QStringList monthly{QStringLiteral("20270105"), QStringLiteral("monthly"), QStringLiteral("iteration"),
                              QStringLiteral("12"), QStringLiteral("false"), QString(), QString()};
    const QString paulaName = paula.name + QLatin1Char(' ') + paula.surname;
    auto seedKind = [&](const QString& logical, const QList<Template>& templates, bool payment) {
        const QString table = db::Schema::physicalName(logical);
        QSqlQuery any(database);
        any.prepare(QStringLiteral("select count(*) from %1 where c1=?").arg(table));
        any.addBindValue(demoKey);
        if (!any.exec() || !any.next()) throw SeedError(("cannot read " + table).toStdString());
        if (any.value(0).toLongLong() > 0) return;
        for (const Template& t : templates) {
            QList<QPair<QString, QVariant>> row{
                {QStringLiteral("c1"), demoKey},
                {QStringLiteral("c2"), E(QString::fromLatin1(t.coin))},
                {QStringLiteral("c3"), E(QString::fromLatin1(t.amount))},
                {QStringLiteral("c4"), E(t.address)},
                {QStringLiteral("c5"), E(QString())},
                {QStringLiteral("c6"), QString()},
                {QStringLiteral("c7"), QString()},
                {QStringLiteral("c8"), E(QString())},
                {QStringLiteral("c9"), E(QString())},
                {QStringLiteral("c10"), E(QString())},
                {QStringLiteral("c11"), E(QString::fromLatin1(t.message))},
                {QStringLiteral("c12"), E(QString())},
                {QStringLiteral("c13"), E(t.partner)},
                {QStringLiteral("c14"), E(t.code)},
                {QStringLiteral("c15"), E(QString::fromLatin1(t.name))},
                {QStringLiteral("c16"), E(t.repeat ? QStringLiteral("repeat") : QStringLiteral("once"))}};
            for (int i = 0; i < 7; ++i) row.append({QStringLiteral("c%1").arg(17 + i), E(t.schedule.value(i))});
            if (payment) {
                row.append({QStringLiteral("c24"), E(t.external ? QStringLiteral("true") : QStringLiteral("false"))});
                row.append({QStringLiteral("c25"), E(QString::number(t.kind))});
            }
            row.append({QStringLiteral("c26"), t.fiat ? yes : no});
            row.append({QStringLiteral("c27"), E(QString::fromLatin1(t.fiatQuantity))});
            row.append({QStringLiteral("c28"), E(QString::fromLatin1(t.fiatMode))});
            row.append({QStringLiteral("c29"), E(QString::fromLatin1(t.fiatCurrency))});
            insertRow(database, table, row);
        }
    };
    seedKind(QStringLiteral("CATemplates"),
             {{"LTC", "0.75", QStringLiteral("ltc1qshopSANDBOX00000000000000000000000"), paulaName, paula.referralCode,
               "Hardware shop", "Invoice 2026-118", false, once, true, 1, false, "0", "calc", "EUR"},
              {"BTC", "0.002", QString(), paulaName, paula.referralCode, "Rent to Paula", "Monthly rent", true, monthly,
               false, 0, true, "100", "calc", "EUR"}},
             true);
    seedKind(QStringLiteral("CAEncashTemplates"),
             {{"BTC", "0.001", QStringLiteral("bc1qdemo0consumer0account00000000000000"), paulaShown, demo.referralCode,
               "Allowance from Paula", "Weekly allowance", false, once, false, 0, false, "0", "calc", "EUR"}},
             false);
}

// The consumer-account and swap-balance pairs of the two partners and Paula's
// free-trading pair: sandbox accounts of their own ([sandbox] account10..
// account13, account17), wrapped under each partner's prefix. Written only where the
// column is still empty.
void seedPartnerProductAccounts(QSqlDatabase& database) {
    const platform::Config& config = platform::Config::current();
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QList<QPair<QString, QList<QPair<int, int>>>> partners{
        {PartnerProfile(1).login, {{10, 168}, {11, 139}, {17, 103}}}, {PartnerProfile(2).login, {{12, 168}, {13, 139}}}};
    for (const auto& [login, pairs] : partners) {
        QSqlQuery q(database);
        q.prepare(QStringLiteral("select c69 from %1 where c1=?").arg(investors));
        q.addBindValue(E(login));
        if (!q.exec() || !q.next()) continue;
        const QString prefix = q.value(0).toString();
        for (const auto& [account, keyColumn] : pairs) {
            const QString key = config.text(QStringLiteral("sandbox/account%1_key").arg(account), {});
            const QString secret = config.text(QStringLiteral("sandbox/account%1_secret").arg(account), {});
            if (key.isEmpty() || secret.isEmpty()) continue;
            run(database,
                QStringLiteral("update %1 set c%2=?, c%3=? where c1=? and (c%2 is null or c%2='')")
                    .arg(investors)
                    .arg(keyColumn)
                    .arg(keyColumn + 1),
                {WrapKey(prefix, key), WrapKey(prefix, secret), E(login)});
        }
    }
}

// The consumer account's orders (the encashment permission is
// seedPartnerEncashPermission's): the demo has one unsigned payment to that partner and one unsigned encashment from
// him waiting in "For signature". Each row is added while the payer has no
// row of its message and kind.
void seedUnsignedConsumerAccountOrders(QSqlDatabase& database, const QDateTime& now) {
    const Profile demo = DemoProfile();
    const Profile paula = PartnerProfile(1);
    if (!investorExists(database, paula.login)) return;
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const QString date = now.toString(QStringLiteral("dd.MM.yyyy")), time = now.toString(QStringLiteral("hh:mm:ss"));
    struct Order {
        const Profile* payer;
        QString amount, blockchainFee, debited, serviceFee, to, from, recipient, recipientCode, payerName, message;
        bool encashment;
    };
    const QString demoName = demo.name + QLatin1Char(' ') + demo.surname;
    const QString paulaName = paula.name + QLatin1Char(' ') + paula.surname;
    const Order orders[] = {
        {&demo, QStringLiteral("0.002"), QStringLiteral("0.0005"), QStringLiteral("0.0025"), QStringLiteral("0.0001"),
         QStringLiteral("bc1qpaula0consumer000000000000000000000"), QStringLiteral("bc1qdemo0consumer0account00000000000000"),
         paulaName, paula.referralCode, demoName + QStringLiteral("  "), QStringLiteral("Invoice 2026-118"), false},
        {&paula, QStringLiteral("0.01"), QStringLiteral("0.0005"), QStringLiteral("0.0105"), QStringLiteral("0.0001"),
         QStringLiteral("bc1qdemo0consumer0account00000000000000"), QStringLiteral("bc1qpaula0consumer000000000000000000000"),
         demoName + QStringLiteral("  "), demo.referralCode, paulaName, QStringLiteral("Monthly share"), true},
    };
    for (const Order& o : orders) {
        const QString key = o.payer->login + QLatin1Char('_') + date + QLatin1Char('_') + time + QLatin1Char('_') + o.debited;
        QSqlQuery q(database);
        q.prepare(QStringLiteral("select id from %1 where c1=? and c16=? and c31=?").arg(table));
        q.addBindValue(E(o.payer->login));
        q.addBindValue(E(o.message));
        q.addBindValue(E(o.encashment ? QStringLiteral("true") : QStringLiteral("false")));
        if (!q.exec() || q.next()) continue;
        QList<QPair<QString, QVariant>> row;
        const auto add = [&row](const char* column, const QVariant& value) { row.append({QString::fromLatin1(column), value}); };
        add("c1", E(o.payer->login));
        add("c2", E(QStringLiteral("BTC")));
        add("c3", E(o.debited));
        add("c4", E(o.to));
        add("c5", QString(""));
        add("c6", QString(""));
        add("c7", QString(""));
        add("c8", E(date));
        add("c9", E(time));
        add("c10", E(QStringLiteral("unsigned")));
        add("c11", E(key));
        add("c12", E(QStringLiteral("---")));
        add("c13", QString(""));
        add("c14", QString(""));
        add("c15", QString(""));
        add("c16", E(o.message));
        add("c17", QString(""));
        add("c18", E(o.recipient));
        add("c19", o.recipientCode);
        add("c20", E(QStringLiteral("once")));
        add("c21", QString(""));
        add("c22", QString(""));
        add("c23", QString(""));
        add("c24", QString(""));
        add("c25", E(QStringLiteral("false")));
        add("c26", QString(""));
        add("c27", QString(""));
        add("c28", qint64(-1));
        add("c29", now.toString(QStringLiteral("yyyyMMdd")).toLongLong());
        add("c30", QString(""));
        add("c31", E(o.encashment ? QStringLiteral("true") : QStringLiteral("false")));
        add("c32", E(o.from));
        add("c33", QString(""));
        add("c38", E(QStringLiteral("BTC")));
        add("c39", E(o.serviceFee));
        add("c40", E(o.payerName));
        add("c41", E(o.amount));
        add("c42", E(o.payerName.trimmed()));
        add("c43", E(QStringLiteral("false")));
        add("c44", E(QStringLiteral("0")));
        add("c45", E(QStringLiteral("calc")));
        add("c46", E(QStringLiteral("EUR")));
        add("c47", E(o.blockchainFee));
        const qint64 id = insertReturningId(database, table, row);
        run(database, QStringLiteral("update %1 set c36=? where id=?").arg(table), {id, id});
    }
}

// The demo's consumer-account orders over the seed month and the two before:
// payments to the first partner and to an external address, the partner's
// payments to the demo (c19 the demo's code, one in EUR), an encashment the
// demo drew from the partner, a fiat-format payment, a repeating payment with
// a break and a repeating encashment, in the statuses the service gives them.
// Each row is added while no row of its payer carries its payer's reference
// (c17), so later runs keep what the service or the investor did.
void seedConsumerAccountOrders(QSqlDatabase& database, const QDateTime& now) {
    const Profile demo = DemoProfile();
    const Profile paula = PartnerProfile(1);
    if (!investorExists(database, paula.login)) return;
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const QString tr = E(QStringLiteral("true")), fl = E(QStringLiteral("false"));
    const QString demoName = demo.name + QLatin1Char(' ') + demo.surname;
    const QString paulaName = paula.name + QLatin1Char(' ') + paula.surname;
    const QString demoBtc = QStringLiteral("bc1qdemo0consumer0account00000000000000");
    const QString paulaBtc = QStringLiteral("bc1qpaula0consumer000000000000000000000");
    const QDate today = now.date();
    // A day of a month `back` months before the seed month (never after today).
    auto day = [&](int back, int dayOfMonth) {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-back);
        QDate d(first.year(), first.month(), qMin(dayOfMonth, first.daysInMonth()));
        return d > today ? today : d;
    };
    // The first execution day of a standing order: the 3rd of next month.
    const QDate next = QDate(today.year(), today.month(), 1).addMonths(1).addDays(2);
    struct Order {
        const char* reference;        // c17, the row's seed key
        bool fromDemo;                // payer: the demo, else the partner
        bool encashment;
        QDate date;
        const char* time;
        const char* coin;
        const char* amount;           // c41
        const char* blockchainFee;    // c47
        const char* status;
        QString recipient;            // c18
        QString code;                 // c19
        QString toAddress, fromAddress;
        const char* message;          // c16
        const char* name;             // c30
        bool repeat = false;
        const char* periodicity = "";
        const char* validKind = "";
        const char* validValue = "";
        bool pause = false;
        bool fiat = false;
    };
    const QList<Order> orders{
        {"Invoice 1001", true, false, day(2, 5), "09:15:00", "BTC", "0.5", "0.0005", "closed", paulaName,
         paula.referralCode, paulaBtc, demoBtc, "Thank you", ""},
        {"Invoice 1002", true, false, day(1, 12), "14:40:10", "ETH", "0.2", "0.001", "closed",
         QStringLiteral("External payment"), QString(), QStringLiteral("0xe0external00000000000000000000000000001"),
         QStringLiteral("0xca00demo000000000000000000000000000000a1"), "Hardware", ""},
        {"Invoice 1003", false, false, day(1, 20), "11:05:30", "BTC", "1.5", "0.0005", "closed", demoName,
         demo.referralCode, demoBtc, paulaBtc, "Share of the project", ""},
        {"Invoice 1004", false, true, day(0, 2), "08:00:00", "XRP", "25", "0.2", "started", demoName,
         demo.referralCode, QStringLiteral("rDemoConsumerSandbox000000000000"),
         QStringLiteral("rPaulaConsumerSandbox00000000000"), "Cash for the office", ""},
        {"Invoice 1005", false, false, day(0, 3), "16:20:00", "EUR", "12.3456", "0", "pending", demoName,
         demo.referralCode, QStringLiteral("QMEURCADEMO0000000000000000000002"),
         QStringLiteral("QMEURCAPAULA000000000000000000010"), "Coffee beans", ""},
        {"Invoice 1006", true, false, day(0, 4), "10:10:10", "BTC", "0.0021", "0.0001", "pending", paulaName,
         paula.referralCode, paulaBtc, demoBtc, "Consulting", "", false, "", "", "", false, true},
        {"Invoice 1007", true, false, day(0, 1), "07:30:00", "BTC", "0.01", "0.0001", "pending", paulaName,
         paula.referralCode, paulaBtc, demoBtc, "Monthly rent", "Rent", true, "monthly", "iteration", "12", true},
        {"Invoice 1008", false, true, day(0, 1), "07:45:00", "XRP", "10", "0.2", "pending", demoName,
         demo.referralCode, QStringLiteral("rDemoConsumerSandbox000000000000"),
         QStringLiteral("rPaulaConsumerSandbox00000000000"), "Weekly cash", "Weekly cash", true, "weekly",
         "cancellation", ""},
    };
    for (const Order& o : orders) {
        const Profile& payer = o.fromDemo ? demo : paula;
        const QString amount = QString::fromLatin1(o.amount);
        const Decimal debited = *Decimal::parse(amount) + *Decimal::parse(QString::fromLatin1(o.blockchainFee));
        const QString c3 = debited.toString();
        const QString date = o.date.toString(QStringLiteral("dd.MM.yyyy"));
        const QString time = QString::fromLatin1(o.time);
        const QString first = o.repeat ? next.toString(QStringLiteral("yyyyMMdd")) : QString();
        const QString breakFrom = o.pause ? next.addMonths(2).toString(QStringLiteral("yyyyMMdd")) : QString();
        const QString breakTo = o.pause ? next.addMonths(3).toString(QStringLiteral("yyyyMMdd")) : QString();
        // The encashment's payer name is the partner's, as the list showed it.
        const QString payerName = o.encashment ? paulaName : payer.name + QLatin1Char(' ') + payer.surname + QLatin1Char(' ');
        auto t = [](const char* s) { return E(QString::fromLatin1(s)); };
        const bool added = insertMissing(database, table,
                      {{QStringLiteral("c1"), E(payer.login)},
                       {QStringLiteral("c17"), t(o.reference)},
                       {QStringLiteral("c2"), t(o.coin)},
                       {QStringLiteral("c3"), E(c3)},
                       {QStringLiteral("c4"), E(o.toAddress)},
                       {QStringLiteral("c5"), QString()},
                       {QStringLiteral("c6"), QString()},
                       {QStringLiteral("c7"), QString()},
                       {QStringLiteral("c8"), E(date)},
                       {QStringLiteral("c9"), E(time)},
                       {QStringLiteral("c10"), t(o.status)},
                       {QStringLiteral("c11"), E(payer.login + QLatin1Char('_') + date + QLatin1Char('_') + time +
                                                 QLatin1Char('_') + c3)},
                       {QStringLiteral("c12"), E(QStringLiteral("---"))},
                       {QStringLiteral("c13"), E(QString::fromLatin1(o.reference).section(QLatin1Char(' '), 1))},
                       {QStringLiteral("c14"), E(QStringLiteral("0308"))},
                       {QStringLiteral("c15"), QString()},
                       {QStringLiteral("c16"), t(o.message)},
                       {QStringLiteral("c18"), E(o.recipient)},
                       {QStringLiteral("c19"), o.code},
                       {QStringLiteral("c20"), E(o.repeat ? QStringLiteral("repeat") : QStringLiteral("once"))},
                       {QStringLiteral("c21"), E(first)},
                       {QStringLiteral("c22"), t(o.periodicity)},
                       {QStringLiteral("c23"), t(o.validKind)},
                       {QStringLiteral("c24"), t(o.validValue)},
                       {QStringLiteral("c25"), E(o.pause ? QStringLiteral("true") : QStringLiteral("false"))},
                       {QStringLiteral("c26"), E(breakFrom)},
                       {QStringLiteral("c27"), E(breakTo)},
                       {QStringLiteral("c28"), o.repeat ? first.toLongLong() : qint64(-1)},
                       {QStringLiteral("c29"), o.date.toString(QStringLiteral("yyyyMMdd")).toLongLong()},
                       {QStringLiteral("c30"), t(o.name)},
                       {QStringLiteral("c31"), o.encashment ? tr : fl},
                       {QStringLiteral("c32"), E(o.fromAddress)},
                       {QStringLiteral("c33"), QString()},
                       {QStringLiteral("c38"), t(o.coin)},
                       {QStringLiteral("c39"), E(QStringLiteral("0"))},
                       {QStringLiteral("c40"), E(payerName)},
                       {QStringLiteral("c41"), E(amount)},
                       {QStringLiteral("c42"), E(payer.name + QLatin1Char(' ') + payer.surname)},
                       {QStringLiteral("c43"), o.fiat ? tr : fl},
                       {QStringLiteral("c44"), E(o.fiat ? QStringLiteral("100") : QStringLiteral("0"))},
                       {QStringLiteral("c45"), E(o.fiat ? QStringLiteral("calc") : QString())},
                       {QStringLiteral("c46"), E(QStringLiteral("EUR"))},
                       {QStringLiteral("c47"), t(o.blockchainFee)}},
                      2);
        // The id copy of a row just added.
        if (added)
            run(database, QStringLiteral("update %1 set c36=id where c1=? and c17=?").arg(table),
                {E(payer.login), t(o.reference)});
    }
}

// The demo investor's saved screen layout: one window of each kind, so the
// first showing of the screen-layout toolbar opens them. Added once (while
// the demo has no layout row); the portfolio row is added to an earlier
// seeded layout of the four other kinds that the investor has not changed.
void seedLayout(QSqlDatabase& database) {
    const DemoAccount& d = Demo();
    const QString table = db::Schema::physicalName(QStringLiteral("Layouts"));
    const QString key = E(d.login.toLower());
    const QStringList portfolio = {"portfolio", "1", "120", "960"};
    QStringList kinds;
    {
        QSqlQuery q(database);
        q.prepare(QStringLiteral("select c2 from %1 where c1=? order by id").arg(table));
        q.addBindValue(key);
        if (!q.exec()) return;
        while (q.next()) kinds << q.value(0).toString();
    }
    QList<QStringList> rows;
    if (kinds.isEmpty()) {
        rows = {
            {"chart", "1", "120", "80", "BTC", "ETH", "HOUR_1", "CandleStick", "Medium", "-1", "-1", "-1"},
            {"ratetable", "1", "120", "520", "ETH-BTC", "LTC-BTC", "BTC-EUR"},
            {"metadata", "1", "420", "80", "ETH", "Medium", "10"},
            {"recommended", "1", "420", "520", "RB1"},
            portfolio,
        };
    } else if (kinds == QStringList{E("chart"), E("ratetable"), E("metadata"), E("recommended")}) {
        rows = {portfolio};
    }
    for (const QStringList& r : rows) {
        QList<QPair<QString, QVariant>> values{{QStringLiteral("c1"), key}};
        for (int i = 0; i < r.size(); ++i) values << qMakePair(QStringLiteral("c%1").arg(i + 2), QVariant(E(r[i])));
        insertRow(database, table, values);
    }
}

// Curve tables of a few coins in the second catalog: the coin's USD price
// (yy) against the BTC price in USD (xx): xx 1, then every 1000 dollars up
// to 240000, yy the coin's BTC rate at the sandbox exchange times xx with a
// gentle wave, so the current market point lies on or near the curve (BTC on
// the diagonal). A table of the earlier demo shape (xx only up to 240, a
// flat price) is filled anew.
void seedCurves(QSqlDatabase& database) {
    const auto def = db::Schema::find(QStringLiteral("Krivka"));
    if (!def) return;
    if (!database.transaction()) throw SeedError("cannot start a transaction");
    const QPair<const char*, double> coins[] = {{"BTC", 1.0},         {"ETH", 0.03551775}, {"LTC", 0.00098049},
                                                {"SOL", 0.00155078},  {"ADA", 0.0000071},  {"DOT", 0.00005803},
                                                {"BSV", 0.00045022},  {"USDT", 0.0000108696}};
    for (const auto& [coin, rate] : coins) {
        const QString table = db::CurveTableName(QString::fromLatin1(coin));
        if (objectExists(database, table)) {
            QSqlQuery top(database);
            if (!top.exec(QStringLiteral("select max(xx) from %1").arg(table)) || !top.next() || top.value(0).toDouble() > 240)
                continue;
            top.finish();
            run(database, QStringLiteral("delete from %1").arg(table));
        } else {
            for (const QString& sql : CreateStatements(*def, table, {})) run(database, sql);
        }
        for (int step = 0; step <= 240; ++step) {
            const int x = step == 0 ? 1 : step * 1000;
            const double wave = rate == 1.0 ? 0.0 : 0.04 * std::sin(step / 12.0);
            const QString y = QString::number(rate * x * (1.0 + wave), 'f', 6);
            run(database, QStringLiteral("insert into %1 (xx, yy) values (?, ?)").arg(table), {x, y});
        }
    }
    if (!database.commit()) throw SeedError("cannot commit the curve tables");
}


// The demo investor's free-trading chart layers: Volume, RSI, MACD and the
// Bollinger bands on ("TA_L" + layer, shown flag and axis index enciphered,
// the layer number plain). A layer row the investor already has is kept.
void seedChartLayers(QSqlDatabase& database) {
    const DemoAccount& d = Demo();
    const QString key = E(d.investorNumber + QLatin1Char('_') + d.login.toLower());
    const QString table = db::IndividualOptionsTableName();
    const QPair<int, int> layers[] = {{12, 3}, {10, 13}, {7, 10}, {5, 1}};  // layer, axis index
    for (const auto& [layer, axis] : layers) {
        const QString c1 = QStringLiteral("TA_L") + QString::number(layer);
        QSqlQuery q(database);
        q.prepare(QStringLiteral("select count(*) from %1 where c1=? and c4=?").arg(table));
        q.addBindValue(c1);
        q.addBindValue(key);
        if (q.exec() && q.next() && q.value(0).toInt() > 0) continue;
        q.finish();
        run(database, QStringLiteral("insert into %1 (c1, c2, c3, c4, c5) values (?, ?, ?, ?, ?)").arg(table),
            {c1, E(QStringLiteral("true")), E(QString::number(axis)), key, QString::number(layer)});
    }
}

// The demo investor's automated-trading account as the service keeps it:
// the investor's automated-trading columns, eight positions, their balance
// history, trades, the coin table, alerts, positions under special attention
// and sell-trade results. Added once (when the demo has no position yet).
void seedAutomatedTrading(QSqlDatabase& database, const QDateTime& now) {
    const DemoAccount& d = Demo();
    const QString key = E(d.investorNumber + QLatin1Char('_') + d.login.toLower());
    const QString wallets = db::Schema::physicalName(QStringLiteral("Wallets"));
    // The strategy figure (c58, between trading and holding), set once.
    run(database, QStringLiteral("update %1 set c58=? where c1=? and (c58 is null or c58='')")
                      .arg(db::Schema::physicalName(QStringLiteral("Investors"))),
        {E(QStringLiteral("-35")), E(d.login.toLower())});
    {
        QSqlQuery q(database);
        q.prepare(QStringLiteral("select count(*) from %1 where c9=?").arg(wallets));
        q.addBindValue(key);
        if (q.exec() && q.next() && q.value(0).toInt() > 0) return;   // seeded before
        // A wallet table made before c8 held numbers: made again while still empty.
        q.finish();
        QSqlQuery all(database);
        const bool empty = all.exec(QStringLiteral("select count(*) from %1").arg(wallets)) && all.next() && all.value(0).toInt() == 0;
        all.finish();
        if (empty) {
            run(database, QStringLiteral("drop table %1").arg(wallets));
            for (const QString& sql : CreateStatements(*db::Schema::find(QStringLiteral("Wallets")), wallets, {})) run(database, sql);
        }
    }
    const QDate today = now.date();
    const QDate start = today.addMonths(-5);
    run(database, QStringLiteral("update %1 set c59=?, c60=?, c61=?, c62=?, c63=?, c132=?, c135=? where c1=?")
                      .arg(db::Schema::physicalName(QStringLiteral("Investors"))),
        {E(QStringLiteral("0.5")), E(QStringLiteral("45000")), E(QStringLiteral("40000")), E(QStringLiteral("true")),
         E(start.toString(QStringLiteral("d.M.yyyy"))), E(QStringLiteral("true")), E(start.toString(QStringLiteral("yyyyMMdd"))),
         E(d.login.toLower())});

    struct Pos { const char* coin; int index; const char* balance; double c8; QString c10; };
    const Pos positions[] = {
        {"BTC", 1, "0.45", 12.5, E(QStringLiteral("0.05"))},
        {"ETH", 2, "3.2", 8.1, E(QStringLiteral("0.4"))},
        {"LTC", 3, "15", -2.3, QString()},
        {"ADA", 4, "5000", 3.7, E(QStringLiteral("NULL"))},
        {"SOL", 5, "40", 22.0, E(QStringLiteral("6.5"))},
        {"DOT", 6, "300", 1.2, E(QStringLiteral("10"))},
        {"BSV", 7, "10", -8.4, E(QStringLiteral("1"))},
        {"USDT", 8, "500", 0.0, QStringLiteral("NULL")},
    };
    int n = 0;
    for (const Pos& p : positions) {
        ++n;
        insertRow(database, wallets,
                  {{QStringLiteral("c1"), E(QStringLiteral("W%1").arg(n))}, {QStringLiteral("c3"), E(QString::fromLatin1(p.coin))},
                   {QStringLiteral("c4"), E(QString::number(p.index))}, {QStringLiteral("c5"), E(QString::fromLatin1(p.balance))},
                   {QStringLiteral("c8"), p.c8}, {QStringLiteral("c9"), key}, {QStringLiteral("c10"), p.c10}});
    }

    // Balance history: runs of equal balances, a "0" row, DOT without rows.
    const QString history = db::BalanceHistoryTableName(d.investorNumber, d.login.toLower());
    const QPair<int, QStringList> runs[] = {
        {1, {"0.40", "0.40", "0.42", "0.42", "0.42", "0", "0.44", "0.43", "0.45"}},
        {2, {"2.8", "2.9", "2.9", "3.0", "3.1", "3.05", "3.2"}},
        {3, {"15.3", "15.3", "15"}},
        {4, {"4800", "4900", "5000"}},
        {5, {"33.5", "35", "34", "36.2", "38", "38", "40"}},
        {7, {"9", "10"}},
        {8, {"500"}},
    };
    for (const auto& [w, balances] : runs) {
        for (int i = 0; i < balances.size(); ++i) {
            const QDateTime at = now.addDays(-(balances.size() - i) * 9);
            insertRow(database, history,
                      {{QStringLiteral("c1"), E(at.date().toString(QStringLiteral("d.M.yyyy")))},
                       {QStringLiteral("c2"), E(at.time().toString(QStringLiteral("HH:mm:ss")))},
                       {QStringLiteral("c3"), E(QString::fromLatin1(positions[w - 1].coin))},
                       {QStringLiteral("c4"), E(balances[i])},
                       {QStringLiteral("c14"), E(QStringLiteral("W%1").arg(w))}});
        }
    }

    // 150 trades, oldest first.
    const QString trades = db::Schema::physicalName(QStringLiteral("TradeHistory"));
    for (int i = 0; i < 150; ++i) {
        const QDateTime at = now.addSecs(-qint64(150 - i) * 3 * 3600);
        const Pos& p = positions[i % 8];
        const QString amount = QStringLiteral("%1.%2").arg(i % 7).arg(100 + i, 3, 10, QLatin1Char('0'));
        insertRow(database, trades,
                  {{QStringLiteral("c1"), E(QString::fromLatin1(p.coin))}, {QStringLiteral("c3"), E(amount)},
                   {QStringLiteral("c4"), E(at.date().toString(QStringLiteral("d.M.yyyy")))},
                   {QStringLiteral("c5"), E(at.time().toString(QStringLiteral("HH:mm:ss")))}, {QStringLiteral("c6"), key}});
    }

    // The coin table of the sandbox coins (ask in BTC).
    const QString currencies = db::Schema::physicalName(QStringLiteral("Currencies"));
    const struct { const char* coin; const char* name; const char* ask; const char* alert; } coins[] = {
        {"BTC", "Bitcoin", "1", ""}, {"ETH", "Ethereum", "0.0356", ""}, {"LTC", "Litecoin", "0.00098", "Network upgrade planned"},
        {"ADA", "Cardano", "0.0000072", ""}, {"SOL", "Solana", "0.00155", ""}, {"DOT", "Polkadot", "0.000058", ""},
        {"BSV", "Bitcoin SV", "0.00045", "Market is being delisted"}, {"USDT", "Tether", "", ""}, {"XRP", "Ripple", "0.0000236", ""},
    };
    int idx = 0;
    for (const auto& c : coins) {
        ++idx;
        QSqlQuery exists(database);
        exists.prepare(QStringLiteral("select count(*) from %1 where Coin=?").arg(currencies));
        exists.addBindValue(QString::fromLatin1(c.coin));
        if (exists.exec() && exists.next() && exists.value(0).toInt() > 0) continue;
        insertRow(database, currencies,
                  {{QStringLiteral("Coin"), QString::fromLatin1(c.coin)}, {QStringLiteral("Popis"), QString::fromLatin1(c.name)},
                   {QStringLiteral("Indexx"), QString::number(idx)}, {QStringLiteral("IsActive"), QStringLiteral("true")},
                   {QStringLiteral("Ask"), QString::fromLatin1(c.ask)}, {QStringLiteral("Bid"), QString::fromLatin1(c.ask)},
                   {QStringLiteral("Alert"), QString::fromLatin1(c.alert)}});
    }

    // Alerts: BSV twice (the later one shows), LTC once.
    const QString alerts = db::Schema::physicalName(QStringLiteral("Alerts"));
    const QPair<int, const char*> alertRows[] = {{7, "Wallet maintenance"}, {3, "Network upgrade planned"}, {7, "Market is being delisted"}};
    for (const auto& [i, text] : alertRows)
        insertRow(database, alerts,
                  {{QStringLiteral("c1"), E(QString::number(i))}, {QStringLiteral("c2"), E(QString::fromLatin1(positions[i - 1].coin))},
                   {QStringLiteral("c3"), E(QString::fromLatin1(text))}});

    // Two positions under special attention.
    const QString unfilled = db::Schema::physicalName(QStringLiteral("Unfilled_Max"));
    insertRow(database, unfilled, {{QStringLiteral("c1"), E(QStringLiteral("W5"))}, {QStringLiteral("c2"), E(QStringLiteral("SOL"))},
                                   {QStringLiteral("c3"), E(QStringLiteral("42"))}, {QStringLiteral("c4"), key}});
    insertRow(database, unfilled, {{QStringLiteral("c1"), E(QStringLiteral("W3"))}, {QStringLiteral("c2"), E(QStringLiteral("LTC"))},
                                   {QStringLiteral("c3"), E(QStringLiteral("16"))}, {QStringLiteral("c4"), key}});

    // Sell-trade results of this and of the previous month.
    const QString sells = db::Schema::physicalName(QStringLiteral("SELL_Profits"));
    const QDate previous = today.addMonths(-1);
    const struct { QDate day; const char* a; const char* b; } results[] = {
        {QDate(today.year(), today.month(), 1), "0.0012", "-0.0003"}, {today, "-0.0004", "0.0021"},
        {QDate(previous.year(), previous.month(), 15), "0.0100", "0.0050"},
    };
    for (const auto& r : results)
        insertRow(database, sells, {{QStringLiteral("c4"), E(QString::fromLatin1(r.a))}, {QStringLiteral("c5"), E(QString::fromLatin1(r.b))},
                                    {QStringLiteral("c6"), r.day.year() * 10000 + r.day.month() * 100 + r.day.day()},
                                    {QStringLiteral("c7"), key}});
}

QString two(int v) { return QString::number(v); }

} // namespace

const DemoAccount& Demo() {
    static const DemoAccount d;
    return d;
}

QString PasswordDigest(const QString& login, const QString& secret) {
    const QByteArray bytes = platform::CodePage::current().fromUnicode(login.toLower() + secret);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), md, &len, EVP_sha512(), nullptr) != 1)
        throw SeedError("SHA-512 failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex());
}

Catalogs CatalogFiles(const QString& dir) {
    const QString base = QDir::cleanPath(QDir(dir).absolutePath());
    Catalogs c;
    c.mainFile = base + QLatin1Char('/') + config().text(QStringLiteral("bootstrap/catalog")) + QStringLiteral(".sqlite");
    c.secondFile = base + QLatin1Char('/') + config().text(QStringLiteral("bootstrap/second_catalog")) + QStringLiteral(".sqlite");
    return c;
}

QStringList CreateStatements(const db::TableDef& def, const QString& physical, const QString& investorsTable) {
    using namespace db::dialect;
    const db::Driver d = db::Driver::Sqlite;
    if (def.view) {
        QStringList sets;
        for (int i = 1; i <= def.columns; ++i) sets << QStringLiteral("c%1=new.c%1").arg(i);
        return {QStringLiteral("create view %1 as select * from %2").arg(physical, investorsTable),
                QStringLiteral("create trigger %1_update instead of update on %1 begin update %2 set %3 where id=old.id; end")
                    .arg(physical, investorsTable, sets.join(QLatin1Char(',')))};
    }
    QStringList cols;
    if (def.hasId) cols << IdentityColumn(d);
    for (int i = 1; i <= def.columns; ++i)
        cols << def.columnName(i) + QLatin1Char(' ') + (def.isInteger(i) ? IntegerType(d) : def.isReal(i) ? RealType(d) : TextType(d));
    QStringList out{QStringLiteral("create table %1 (%2)").arg(physical, cols.join(QStringLiteral(", ")))};
    if (def.logical == QLatin1String("Investors")) {
        // One account per login key and per address (rows without either are not indexed).
        for (const char* c : {"c1", "c5"})
            out << QStringLiteral("create unique index %1_%2_unique on %1 (%2) where %2 is not null and %2 <> ''")
                       .arg(physical, QLatin1String(c));
    }
    return out;
}

QList<SettingRow> SettingsRows(const QDateTime& now) {
    const QString on = QStringLiteral("tssOn"), off = QStringLiteral("tssOff");
    QList<SettingRow> r = {
        // Main connection: back at the same catalog; "." is the bootstrap server folder.
        {QStringLiteral("E1"), config().text(QStringLiteral("bootstrap/catalog")), {}},
        {QStringLiteral("E3"), config().text(QStringLiteral("bootstrap/driver"), QStringLiteral("sqlite")) == QLatin1String("odbc")
                                   ? config().text(QStringLiteral("bootstrap/server"))
                                   : QStringLiteral("."), {}},
        {QStringLiteral("M_E12"), config().text(QStringLiteral("bootstrap/user")), {}},
        {QStringLiteral("M_E16"), config().text(QStringLiteral("bootstrap/password")), {}},
        {QStringLiteral("E5"), QStringLiteral("https://localhost/"), {}},
        {QStringLiteral("E6"), QStringLiteral("service@localhost"), {}},
        {QStringLiteral("E7"), QStringLiteral("demo-mail-password"), {}},
        {QStringLiteral("NB2"), QStringLiteral("3"), {}},
        {QStringLiteral("NB3"), QStringLiteral("1"), {}},
        {QStringLiteral("M_TS3"), off, {}},
        {QStringLiteral("M_TS4"), off, {}},
        {QStringLiteral("M_TS6"), off, {}},
        {QStringLiteral("M_TS8"), off, {}},
        {QStringLiteral("M_TS7"), off, {}},
        {QStringLiteral("NB6"), QStringLiteral("20"), {}},
        {QStringLiteral("NB5"), QStringLiteral("2"), {}},
        {QStringLiteral("NB10"), QStringLiteral("0.01"), {}},
        {QStringLiteral("M_TS9"), on, {}},
        {QStringLiteral("M_NB1"), QStringLiteral("0.5"), {}},
        {QStringLiteral("M_NB11"), QStringLiteral("0.2"), {}},
        {QStringLiteral("M_TS12"), on, {}},
        {QStringLiteral("M_TS13"), on, {}},
        {QStringLiteral("M_TS11"), on, {}},
        {QStringLiteral("M_TS15"), on, {}},
        {QStringLiteral("M_TS16"), on, {}},
        {QStringLiteral("M_E29"), QStringLiteral("0.0001"), {}},
        {QStringLiteral("M_NB13"), QStringLiteral("1"), {}},
        {QStringLiteral("M_NB14"), QStringLiteral("1"), {}},
        {QStringLiteral("M_TS14"), off, {}},
        {QStringLiteral("M_NB15"), QStringLiteral("3"), {}},
        // The exchange's trading fee in percent (the sandbox takes 0.25 % per fill).
        {QStringLiteral("M_E30"), QStringLiteral("0.25"), {}},
        {QStringLiteral("M_E9"), QStringLiteral("BTC"), {}},
        {QStringLiteral("M_NB16"), QStringLiteral("10"), {}},
        {QStringLiteral("M_NB17"), QStringLiteral("1"), {}},
        {QStringLiteral("M_E33"), QStringLiteral("1DemoFeeAddressSandbox0000000000"), {}},
        {QStringLiteral("M_E34"), QString(), {}},
        {QStringLiteral("M_E35"), QStringLiteral("QUILLMONT"), {}},
        {QStringLiteral("M_NB18"), QStringLiteral("0.5"), {}},
        {QStringLiteral("M_NB19"), QStringLiteral("0.0005"), {}},
        // Activation fees in the investor's bank currency (EUR for the demo),
        // paid in the fee coin M_E9 (BTC) from the consumer account.
        {QStringLiteral("M_NB20"), QStringLiteral("150"), {}},
        {QStringLiteral("M_NB7"), QStringLiteral("50"), {}},
        {QStringLiteral("InsNum"), QStringLiteral("0"), {}},
        {QStringLiteral("V"), platform::RunningVersion(), QStringLiteral("1.1.2026")},
        {QStringLiteral("M_NB8"), QStringLiteral("0.5"), {}},
        {QStringLiteral("M_NB9"), QStringLiteral("0.0005"), {}},
        {QStringLiteral("M_TS17"), on, {}},
        {QStringLiteral("M_NB12"), QStringLiteral("50"), {}},
        {QStringLiteral("M_NB21"), QStringLiteral("0.5"), {}},
        {QStringLiteral("M_NB22"), QStringLiteral("0.0005"), {}},
        {QStringLiteral("M_TS18"), on, {}},
        {QStringLiteral("M_E10"), QStringLiteral("587"), {}},
        {QStringLiteral("M_E8"), QStringLiteral("993"), {}},
        {QStringLiteral("M_E11"), QStringLiteral("localhost"), {}},
        {QStringLiteral("M_TS19"), off, {}},
        {QStringLiteral("M_E13"), QStringLiteral("0"), {}},
        {QStringLiteral("M_NB23"), QStringLiteral("30"), {}},
        {QStringLiteral("M_TS20"), on, {}},
        {QStringLiteral("M_TS21"), on, {}},
        {QStringLiteral("M_TS22"), on, {}},
        {QStringLiteral("M_TS23"), on, {}},
        {QStringLiteral("M_TS24"), on, {}},
        {QStringLiteral("M_TS25"), on, {}},
        {QStringLiteral("M_TS26"), on, {}},
        {QStringLiteral("M_NB24"), QStringLiteral("5"), {}},
        {QStringLiteral("M_NB25"), QStringLiteral("3"), {}},
        {QStringLiteral("M_NB30"), QStringLiteral("5"), {}},
        // Maintenance switch.
        {QStringLiteral("TS1"), off, {}},
        // Provider "Quillmont".
        {QStringLiteral("M_E31"), QStringLiteral("Quillmont Capital Ltd."), {}},
        {QStringLiteral("M_E17"), QStringLiteral("1 Harbour Street"), {}},
        {QStringLiteral("M_E18"), QStringLiteral("Floor 4"), {}},
        {QStringLiteral("M_E19"), QStringLiteral("Vienna 1010"), {}},
        {QStringLiteral("M_E20"), QStringLiteral("Austria"), {}},
        {QStringLiteral("M_E21"), QStringLiteral("AT00 0000 0000 0000 0001"), {}},
        {QStringLiteral("M_E22"), QStringLiteral("AT00 0000 0000 0000 0002"), {}},
        {QStringLiteral("M_E25"), QStringLiteral("DEMOATWWXXX"), {}},
        {QStringLiteral("M_E26"), QStringLiteral("DEMOATWWXXX"), {}},
        {QStringLiteral("M_E23"), QStringLiteral("AT00 0000 0000 0000 0003"), {}},
        {QStringLiteral("M_E24"), QStringLiteral("AT00 0000 0000 0000 0004"), {}},
        // Provider "Talvek & Partners".
        {QStringLiteral("M_E46"), QStringLiteral("Talvek & Partners s.r.o."), {}},
        {QStringLiteral("M_E14"), QStringLiteral("12 Market Square"), {}},
        {QStringLiteral("M_E15"), QStringLiteral("Suite 2"), {}},
        {QStringLiteral("M_E32"), QStringLiteral("Bratislava 811 01"), {}},
        {QStringLiteral("M_E37"), QStringLiteral("Slovakia"), {}},
        {QStringLiteral("M_E38"), QStringLiteral("SK00 0000 0000 0000 0001"), {}},
        {QStringLiteral("M_E40"), QStringLiteral("SK00 0000 0000 0000 0002"), {}},
        {QStringLiteral("M_E42"), QStringLiteral("DEMOSKBXXXX"), {}},
        {QStringLiteral("M_E43"), QStringLiteral("DEMOSKBXXXX"), {}},
        {QStringLiteral("M_E41"), QStringLiteral("SK00 0000 0000 0000 0003"), {}},
        {QStringLiteral("M_E39"), QStringLiteral("SK00 0000 0000 0000 0004"), {}},
    };
    // The server clock: year, month, day, hour, minute, second without
    // leading zeros; S_DT7 (not read by the client) the day of the week.
    const QDate d = now.date();
    const QTime t = now.time();
    r << SettingRow{QStringLiteral("S_DT1"), two(d.year()), {}} << SettingRow{QStringLiteral("S_DT2"), two(d.month()), {}}
      << SettingRow{QStringLiteral("S_DT3"), two(d.day()), {}} << SettingRow{QStringLiteral("S_DT4"), two(t.hour()), {}}
      << SettingRow{QStringLiteral("S_DT5"), two(t.minute()), {}} << SettingRow{QStringLiteral("S_DT6"), two(t.second()), {}}
      << SettingRow{QStringLiteral("S_DT7"), two(d.dayOfWeek()), {}};
    return r;
}

// The automated-trading options window's demo content: the demo's strategy
// figure (negative, shown as its absolute value), three recorded deposits,
// a closed account request and a closed one-coin withdrawal (none pending),
// a referring investor with automated trading connected and two investors
// invited with the demo's code, one of them connected; the referral
// discounts below the monthly fee. Each part only where missing.
Profile ReferralProfile(int n) {
    switch (n) {
    case 0:
        return {QStringLiteral("rita"), QStringLiteral("Rita-2026!"), QStringLiteral("Second-2026!"),
                QStringLiteral("rita@localhost"), QStringLiteral("Rita"), QStringLiteral("Referrer"), QStringLiteral("5"),
                QStringLiteral("RITA0001"), QStringLiteral("6203"), QStringLiteral("5 Referral Way, Salzburg"), {}};
    case 1:
        return {QStringLiteral("ivan"), QStringLiteral("Ivan-2026!"), QStringLiteral("Second-2026!"),
                QStringLiteral("ivan@localhost"), QStringLiteral("Ivan"), QStringLiteral("Invited"), QStringLiteral("6"),
                QStringLiteral("IVAN0001"), QStringLiteral("8156"), QStringLiteral("6 Invited Road, Innsbruck"), {}};
    default:
        return {QStringLiteral("ines"), QStringLiteral("Ines-2026!"), QStringLiteral("Second-2026!"),
                QStringLiteral("ines@localhost"), QStringLiteral("Ines"), QStringLiteral("Invited"), QStringLiteral("7"),
                QStringLiteral("INES0001"), QStringLiteral("9024"), QStringLiteral("7 Invited Road, Klagenfurt"), {}};
    }
}

void seedAutomatedTradingOptions(QSqlDatabase& database, const QDateTime& now) {
    const DemoAccount& d = Demo();
    const QString login = E(d.login.toLower());
    const QString key = E(d.investorNumber + QLatin1Char('_') + d.login.toLower());
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    run(database, QStringLiteral("update %1 set c58=? where c1=? and (c58 is null or c58='')").arg(investors),
        {E(QStringLiteral("-35")), login});

    auto countOf = [&](const QString& table) {
        QSqlQuery q(database);
        q.prepare(QStringLiteral("select count(*) from %1 where c1=?").arg(table));
        q.addBindValue(key);
        if (!q.exec() || !q.next()) throw SeedError(("cannot read " + table).toStdString());
        return q.value(0).toInt();
    };
    const QDate today = now.date();
    auto day = [](const QDate& date) { return E(date.toString(QStringLiteral("dd.MM.yyyy"))); };
    const QString deposits = db::Schema::physicalName(QStringLiteral("Deposits"));
    if (countOf(deposits) == 0) {
        const struct { int daysAgo; const char* time; const char* coin; const char* amount; const char* address; } rows[] = {
            {150, "09:12:40", "BTC", "0.25", "bc1qatdemo0deposit00000000000000000001"},
            {120, "14:03:05", "EUR", "8000", "eur0atdemo0sandbox0reference0001"},
            {30, "11:47:52", "ETH", "1.5", "0xatdemo000000000000000000000000000000e3"},
        };
        for (const auto& r : rows)
            insertRow(database, deposits,
                      {{QStringLiteral("c1"), key}, {QStringLiteral("c2"), day(today.addDays(-r.daysAgo))},
                       {QStringLiteral("c3"), E(QLatin1String(r.time))}, {QStringLiteral("c4"), E(QLatin1String(r.coin))},
                       {QStringLiteral("c5"), E(QLatin1String(r.amount))}, {QStringLiteral("c6"), E(QLatin1String(r.address))},
                       {QStringLiteral("c7"), QString()}, {QStringLiteral("c8"), 0.0}, {QStringLiteral("c9"), QString()}});
    }
    const QString withdrawals = db::Schema::physicalName(QStringLiteral("Withdrawals"));
    if (countOf(withdrawals) == 0) {
        const QString closed = E(QStringLiteral("closed"));
        const QString yes = E(QStringLiteral("true"));
        const QString no = E(QStringLiteral("false"));
        const struct { int daysAgo; const char* coin; const char* share; const char* paid; const char* address; } rows[] = {
            {60, "account", "25", "0.012", "bc1qatdemo0payout000000000000000000001"},
            {20, "SOL", "50", "0.0008", "bc1qatdemo0payout000000000000000000002"},
        };
        for (const auto& r : rows)
            insertRow(database, withdrawals,
                      {{QStringLiteral("c1"), key}, {QStringLiteral("c2"), day(today.addDays(-r.daysAgo + 2))},
                       {QStringLiteral("c3"), E(QStringLiteral("10:00:00"))}, {QStringLiteral("c5"), E(QLatin1String(r.paid))},
                       {QStringLiteral("c6"), E(QLatin1String(r.address))}, {QStringLiteral("c7"), E(QLatin1String(r.address))},
                       {QStringLiteral("c8"), E(QString())}, {QStringLiteral("c16"), day(today.addDays(-r.daysAgo))},
                       {QStringLiteral("c17"), E(QStringLiteral("08:30:00"))}, {QStringLiteral("c18"), E(QLatin1String(r.coin))},
                       {QStringLiteral("c19"), E(QLatin1String(r.share))}, {QStringLiteral("c20"), no},
                       {QStringLiteral("c21"), closed}, {QStringLiteral("c23"), yes}});
    }
    // The referrer and the two invited investors.
    if (!investorExists(database, ReferralProfile(0).login)) {
        for (int n = 0; n < 3; ++n) seedInvestor(database, now, ReferralProfile(n));
        run(database, QStringLiteral("update %1 set c47=?, c62=? where c1=?").arg(investors),
            {E(QStringLiteral("Female")), E(QStringLiteral("true")), E(ReferralProfile(0).login)});
        run(database, QStringLiteral("update %1 set c47=?, c62=?, c90=? where c1=?").arg(investors),
            {E(QStringLiteral("Male")), E(QStringLiteral("true")), d.referralCode, E(ReferralProfile(1).login)});
        run(database, QStringLiteral("update %1 set c47=?, c62=?, c90=? where c1=?").arg(investors),
            {E(QStringLiteral("Female")), E(QStringLiteral("false")), d.referralCode, E(ReferralProfile(2).login)});
    }
    run(database, QStringLiteral("update %1 set c90=? where c1=? and (c90 is null or c90='')").arg(investors),
        {ReferralProfile(0).referralCode, login});
    // Discounts of an older seed (10 and 5 against a fee of 2) come down below the fee.
    const QString settings = db::SettingsTableName();
    run(database, QStringLiteral("update %1 set c2=? where c1='M_NB1' and c2=?").arg(settings), {E(QStringLiteral("0.5")), E(QStringLiteral("10"))});
    run(database, QStringLiteral("update %1 set c2=? where c1='M_NB11' and c2=?").arg(settings), {E(QStringLiteral("0.2")), E(QStringLiteral("5"))});
}

void WriteClock(QSqlDatabase& database, const QDateTime& now) {
    const QString table = db::SettingsTableName();
    const QDate d = now.date();
    const QTime t = now.time();
    const QPair<const char*, int> rows[] = {{"S_DT1", d.year()}, {"S_DT2", d.month()},  {"S_DT3", d.day()},
                                            {"S_DT4", t.hour()}, {"S_DT5", t.minute()}, {"S_DT6", t.second()},
                                            {"S_DT7", d.dayOfWeek()}};
    if (!database.transaction()) throw SeedError(("cannot write the clock: " + database.lastError().text()).toStdString());
    try {
        for (const auto& [key, value] : rows)
            run(database, QStringLiteral("update %1 set c2=? where c1=?").arg(table),
                {E(QString::number(value)), QString::fromLatin1(key)});
    } catch (...) {
        database.rollback();
        throw;
    }
    if (!database.commit()) throw SeedError(("cannot write the clock: " + database.lastError().text()).toStdString());
}

namespace {

// The notices of the ETH-BTC market row (set while the row has none).
void seedDepositCardData(QSqlDatabase& database) {
    QSqlQuery notices(database);
    notices.prepare(QStringLiteral("update %1 set c8=?, c9=? where c1='ETH-BTC' and coalesce(c8,'')='' and coalesce(c9,'')=''")
                        .arg(db::Schema::physicalName(QStringLiteral("Markets"))));
    notices.addBindValue(QStringLiteral("ETH-BTC trades pause for a few minutes during network upgrades"));
    notices.addBindValue(QStringLiteral("Ethereum deposits need 12 confirmations"));
    if (!notices.exec()) throw SeedError("cannot write the market notices");
}

// Brings both catalogs in `files` to the current seed: missing tables and
// columns, and the seed's rows that are missing; existing rows stay.
// Text columns that hold empty text ('') where they have no value: the
// columns the client writes (the withdrawal and payment rows, the address
// book, the templates' unused columns, the requests' empty markers), the
// service tables' columns the seed writes, and every column of an investor
// row but those that stay NULL without a value (keepsNullInvestorColumn).
// Older clients and seeds stored NULL there; ensure turns those NULLs into ''.
struct EmptyTextColumns {
    const char* table;
    QList<std::pair<int, int>> ranges;   // c<first> to c<last>
};
const EmptyTextColumns kEmptyTextColumns[] = {
    {"AddressBook", {{1, 8}}},
    {"CAWithdrawal", {{1, 27}, {30, 33}, {38, 47}}},
    {"CATemplates", {{6, 7}}},
    {"CAEncashTemplates", {{6, 7}}},
    {"FTWithdrawal", {{1, 12}}},
    {"SBWithdrawal", {{1, 12}}},
    {"DDWithdrawal", {{1, 12}}},
    {"SFWithdrawal", {{1, 12}}},
    {"RSWithdrawal", {{1, 10}}},
    {"DDRequests", {{11, 12}}},
    {"SBRequests", {{7, 12}}},
    {"PartnersRequests", {{6, 6}}},
    {"Markets", {{7, 7}, {13, 13}}},
    {"CashFlow", {{7, 7}}},
    {"Deposits", {{7, 7}, {9, 9}}},
    {"Wallets", {{2, 2}, {6, 7}, {10, 10}}},
    {"Investors", {{1, 183}}},
};

void emptyTextInsteadOfNull(QSqlDatabase& database) {
    for (const EmptyTextColumns& t : kEmptyTextColumns) {
        const auto def = db::Schema::find(QString::fromLatin1(t.table));
        if (!def) continue;
        const QString table = db::Schema::physicalName(def->logical);
        for (const auto& [first, last] : t.ranges)
            for (int n = first; n <= last && n <= def->columns; ++n) {
                const QString column = def->columnName(n);
                if (def->isInteger(n) || (def->logical == QLatin1String("Investors") && keepsNullInvestorColumn(n)))
                    continue;
                run(database, QStringLiteral("update %1 set %2='' where %2 is null").arg(table, column));
            }
    }
    // The settings' third column, and the coin table's alert.
    run(database, QStringLiteral("update %1 set c3='' where c3 is null").arg(db::SettingsTableName()));
    run(database, QStringLiteral("update %1 set Alert='' where Alert is null")
                      .arg(db::Schema::physicalName(QStringLiteral("Currencies"))));
}

void seedCatalogs(const Catalogs& files, const QDateTime& now) {
    {
        Opened main(files.mainFile);
        run(main.database, QStringLiteral("PRAGMA journal_mode=WAL"));
        if (!main.database.transaction()) throw SeedError("cannot start a transaction");
        try {
            createTables(main.database, db::Catalog::Main);
            seedSettings(main.database, now);
            seedInfo(main.database);
            seedMarkets(main.database);
            seedDepositCardData(main.database);
            seedBanned(main.database);
            seedMailRequests(main.database);
            seedInvestor(main.database, now);
            seedCashFlow(main.database);
            activateDemoTaxAdvisor(main.database);
            activateDemoConsumerAccount(main.database, now);
            seedDemoPictures(main.database);
            seedDepositDistribution(main.database, now);
            seedPartnerRequests(main.database, now);
            seedPartnerProductAccounts(main.database);
            seedConsumerAccountOrders(main.database, now);
            seedPartnerEncashPermission(main.database);
            seedUnsignedConsumerAccountOrders(main.database, now);
            seedConsumerAccountTemplates(main.database);
            seedPendingWithdrawal(main.database, now);
            seedSafeBox(main.database, now);
            seedRegularSavings(main.database, now);
            seedChartLayers(main.database);
            seedDemoQuestionnaire(main.database, now);
            seedVerificationAccount(main.database, now);
            seedAddressBook(main.database);
            seedMinDeposits(main.database);
            // The demo investor's balance-history table (rows are the service's).
            if (const auto history = db::Schema::find(QStringLiteral("BalanceHistory"))) {
                const DemoAccount& d = Demo();
                const QString table = db::BalanceHistoryTableName(d.investorNumber, d.login.toLower());
                if (!objectExists(main.database, table))
                    for (const QString& sql : CreateStatements(*history, table, {})) run(main.database, sql);
            }
            // The automated-trading portfolio with its history first; the
            // wallets of the sandbox account then add the coins it lacks.
            seedAutomatedTrading(main.database, now);
            seedWallets(main.database);
            seedCurrencies(main.database);
            seedAutomatedTradingOptions(main.database, now);
            seedLayout(main.database);
            emptyTextInsteadOfNull(main.database);
        } catch (...) {
            main.database.rollback();
            throw;
        }
        if (!main.database.commit()) throw SeedError(("cannot commit: " + main.database.lastError().text()).toStdString());
    }
    {
        Opened second(files.secondFile);
        run(second.database, QStringLiteral("PRAGMA journal_mode=WAL"));
        createTables(second.database, db::Catalog::Second);
        seedCurves(second.database);
    }
}

} // namespace

Catalogs Init(const QString& dir, const QDateTime& now) {
    if (!QDir().mkpath(dir)) throw SeedError(("cannot create folder " + dir).toStdString());
    const Catalogs files = CatalogFiles(dir);
    removeCatalog(files.mainFile);
    removeCatalog(files.secondFile);
    seedCatalogs(files, now);
    return files;
}

Catalogs Ensure(const QString& dir, const QDateTime& now) {
    if (!QDir().mkpath(dir)) throw SeedError(("cannot create folder " + dir).toStdString());
    const Catalogs files = CatalogFiles(dir);
    seedCatalogs(files, now);
    return files;
}

namespace {
// Tables plus rows of every table of both catalogs in `files`.
int contentCount(const Catalogs& files) {
    int n = 0;
    for (const QString& file : {files.mainFile, files.secondFile}) {
        if (!QFile::exists(file)) continue;
        Opened opened(file);
        for (const QString& table : opened.database.tables(QSql::Tables)) {
            QSqlQuery q(opened.database);
            if (q.exec(QStringLiteral("select count(*) from \"%1\"").arg(table)) && q.next()) n += 1 + q.value(0).toInt();
        }
    }
    return n;
}
} // namespace

int Upgrade(const QString& dir, const QDateTime& now) {
    const Catalogs files = CatalogFiles(dir);
    if (!QFile::exists(files.mainFile)) throw SeedError(("no catalog " + files.mainFile).toStdString());
    const int before = contentCount(files);
    Ensure(dir, now);
    return contentCount(files) - before;
}

namespace {

// A monthly-fee order waiting for the service: its id, payer and month.
struct FeeOrder {
    qint64 id = 0;
    QString payer;          // login key, as stored
    int year = 0, month = 0;
};

QList<FeeOrder> pendingFeeOrders(QSqlDatabase& database) {
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select id, c1, c12 from %1 where c10=? and c52=? order by id")
                  .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
    q.addBindValue(E(QStringLiteral("pending")));
    q.addBindValue(E(QStringLiteral("true")));
    if (!q.exec()) throw SeedError(("cannot read the monthly-fee orders: " + q.lastError().text()).toStdString());
    QList<FeeOrder> out;
    while (q.next()) {
        // c12 holds "month/year"; an order without a readable month is left to the service.
        const QString monthYear = Decipher(q.value(2).toString()).trimmed();
        bool monthOk = false, yearOk = false;
        FeeOrder f{q.value(0).toLongLong(), q.value(1).toString(), monthYear.section(QLatin1Char('/'), 1).toInt(&yearOk),
                   monthYear.section(QLatin1Char('/'), 0, 0).toInt(&monthOk)};
        if (monthOk && yearOk && f.month >= 1 && f.month <= 12 && f.year > 0) out.append(f);
    }
    return out;
}

// The paid month of the investor's row (c115/c116) as year * 12 + month; 0
// when none is readable.
int paidMonth(QSqlDatabase& database, const QString& payer) {
    QSqlQuery q(database);
    q.prepare(QStringLiteral("select c115, c116 from %1 where c1=?").arg(db::Schema::physicalName(QStringLiteral("Investors"))));
    q.addBindValue(payer);
    if (!q.exec()) throw SeedError(("cannot read the paid month: " + q.lastError().text()).toStdString());
    if (!q.next()) return 0;
    bool monthOk = false, yearOk = false;
    const int month = Decipher(q.value(0).toString()).trimmed().toInt(&monthOk);
    const int year = Decipher(q.value(1).toString()).trimmed().toInt(&yearOk);
    return monthOk && yearOk ? year * 12 + month : 0;
}

} // namespace

int ExecuteMonthlyFees(QSqlDatabase& database) {
    // Most ticks find nothing: only then is the write lock taken.
    if (pendingFeeOrders(database).isEmpty()) return 0;
    const QString orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    // Taken at the start, so that nothing another client writes meanwhile
    // makes the transaction fail at its first write.
    run(database, QStringLiteral("BEGIN IMMEDIATE"));
    int executed = 0;
    try {
        for (const FeeOrder& f : pendingFeeOrders(database)) {
            QSqlQuery closing(database);
            closing.prepare(QStringLiteral("update %1 set c10=? where id=? and c10=?").arg(orders));
            closing.addBindValue(E(QStringLiteral("closed")));
            closing.addBindValue(f.id);
            closing.addBindValue(E(QStringLiteral("pending")));
            if (!closing.exec())
                throw SeedError(("cannot close a monthly-fee order: " + closing.lastError().text()).toStdString());
            if (closing.numRowsAffected() != 1) continue;
            ++executed;
            if (paidMonth(database, f.payer) >= f.year * 12 + f.month) continue;   // a later month stays
            run(database, QStringLiteral("update %1 set c115=?, c116=? where c1=?").arg(investors),
                {E(QString::number(f.month)), E(QString::number(f.year)), f.payer});
        }
        run(database, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(database).exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    return executed;
}

void RunTick(const QString& dir, const std::atomic<bool>& stop) {
    const Catalogs files = CatalogFiles(dir);
    if (!QFile::exists(files.mainFile)) throw SeedError(("no catalog " + files.mainFile + "; run init first").toStdString());
    Opened main(files.mainFile);
    while (!stop.load()) {
        try {
            WriteClock(main.database, QDateTime::currentDateTime());
        } catch (const SeedError& e) {
            qWarning("quillmont-devdb: %s", e.what());
        }
        try {
            ExecuteMonthlyFees(main.database);
        } catch (const SeedError& e) {
            qWarning("quillmont-devdb: %s", e.what());
        }
        // Sleep to the next whole second, waking often enough to stop promptly.
        const int ms = 1000 - QTime::currentTime().msec();
        for (int waited = 0; waited < ms && !stop.load(); waited += 50) QThread::msleep(qMin(50, ms - waited));
    }
}

} // namespace devdb
