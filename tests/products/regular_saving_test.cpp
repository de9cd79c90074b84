// Regular savings: the rules (minimum, plan, withdrawal period, totals,
// chart series) as tables of cases, and the two windows over the demo's
// development database and an in-process sandbox exchange.
#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/schema.h"
#include "core/settings.h"
#include "exchange/exchange_caches.h"
#include "funds/regular_saving_balance.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "products/regular_saving_rules.h"
#include "products/regular_saving_settings_window.h"
#include "products/regular_saving_window.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <qcustomplot.h>

#include <gtest/gtest.h>

using testing_support::fakes;

namespace {

// Text that cannot be parsed becomes 0 without a failure, so a mistyped figure in a case table
// shows up as a wrong expectation rather than as an error.
Decimal D(const QString& text) { return Decimal::parse(text).value_or(Decimal()); }
Decimal D(const char* text) { return D(QString::fromLatin1(text)); }

// Sets just the two fields these tests need. An empty size stands for a figure the exchange did
// not give, which the minimum test uses to expect no result at all.
TMarket market(const QString& symbol, const QString& minTradeSize) {
    TMarket m;
    m.Symbol = symbol;
    m.MinTradeSize = exchange::FigureOf(minTradeSize);
    return m;
}
TTicker ticker(const QString& symbol, const QString& bid, const QString& ask) {
    TTicker t;
    t.Symbol = symbol;
    t.BidRate = exchange::FigureOf(bid);
    t.AskRate = exchange::FigureOf(ask);
    return t;
}

// Puts the coins into the first slots and leaves the rest at the empty marker. The list must not
// be longer than the slots, since the index is not checked.
rs::Slots slotsOf(std::initializer_list<const char*> coins) {
    rs::Slots s;
    s.fill(QString::fromLatin1(rs::kEmptySlot));
    int i = 0;
    for (const char* c : coins) s[i++] = QString::fromLatin1(c);
    return s;
}

} // namespace

// ---- Rules ----------------------------------------------------------------------------------

TEST(RegularSavingRules, MinimumAmountOverSlotsMarketsAndRate) {
    // The coin markets use the ask rate and the BTC rate uses the bid. ETH alone gives 2 × 0.01 ×
    // 0.0355 × 86000 = 61.06, and the factor then multiplies the result: 101.48 × 5 = 507.4. For
    // USD the same S gives 2 × 0.00059 × 92000 = 108.56.
    TMarkets markets;
    markets.Add(market("ETH-BTC", "0.01"));
    markets.Add(market("XRP-BTC", "10"));
    TTickers tickers;
    tickers.Add(ticker("ETH-BTC", "0.035", "0.0355"));
    tickers.Add(ticker("XRP-BTC", "0.0000234", "0.0000235"));
    tickers.Add(ticker("BTC-EUR", "86000", "86100"));
    tickers.Add(ticker("BTC-USD", "92000", "92100"));
    // S = 0.01 × 0.0355 + 10 × 0.0000235 = 0.00059; 2 × S × 86000 = 101.48
    struct Case {
        const char* name;
        rs::Slots portfolio;
        QString currency;
        int factor;
        // No value and 0 mean different things: 0 is a real result for a portfolio without coins,
        // while nullopt says that the minimum could not be worked out.
        std::optional<Decimal> expected;
    } cases[] = {
        {"two coins, EUR, plan window", slotsOf({"ETH", "XRP"}), "EUR", 1, D("101.48")},
        {"two coins, EUR, account window", slotsOf({"ETH", "XRP"}), "EUR", 5, D("507.4")},
        {"two coins, USD", slotsOf({"ETH", "XRP"}), "USD", 1, D("108.56")},
        {"lower-case coin", slotsOf({"eth"}), "EUR", 1, D("61.06")},
        {"a coin without market counts 0", slotsOf({"ETH", "NOPE"}), "EUR", 1, D("61.06")},
        {"no coin gives 0", slotsOf({}), "EUR", 5, D("0")},
        {"no rate for another currency", slotsOf({"ETH"}), "GBP", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rs::MinimumAmount(c.portfolio, c.currency, markets, tickers, c.factor), c.expected);
    }
    // A listed market whose ask or minimum the answers lacked: no minimum, never a part of one.
    TTickers noXrp;
    for (const TTicker& t : tickers)
        if (t.Symbol != QLatin1String("XRP-BTC")) noXrp.Add(t);
    // ETH alone would still give 61.06 here. Returning that would let a plan pass against too low
    // a limit.
    EXPECT_EQ(rs::MinimumAmount(slotsOf({"ETH", "XRP"}), "EUR", markets, noXrp, 1), std::nullopt);
    TMarkets noMinimum;
    noMinimum.Add(market("ETH-BTC", "0.01"));
    noMinimum.Add(market("XRP-BTC", ""));
    EXPECT_EQ(rs::MinimumAmount(slotsOf({"ETH", "XRP"}), "EUR", noMinimum, tickers, 1), std::nullopt);
    // Unreadable lists make the minimum unavailable, never 0.
    EXPECT_EQ(rs::MinimumAmount(slotsOf({"ETH"}), "EUR", TMarkets{}, tickers, 1), std::nullopt);
    EXPECT_EQ(rs::MinimumAmount(slotsOf({"ETH"}), "EUR", markets, TTickers{}, 1), std::nullopt);
}

TEST(RegularSavingRules, PlanValidation) {
    // Validation counts filled slots and not different coins, so the portfolio with ETH in two
    // slots is as valid as this one.
    const rs::Slots five = slotsOf({"ETH", "XRP", "ADA", "DOT", "SOL"});
    const rs::Slots sameTwice = slotsOf({"ETH", "ETH", "ADA", "DOT", "SOL"});
    struct Case {
        const char* name;
        rs::Slots portfolio;
        Decimal amount;
        // An absent minimum gives a verdict of its own, so a missing figure is not mistaken for a
        // limit of 0.
        std::optional<Decimal> minimum;
        rs::PlanVerdict expected;
    } cases[] = {
        {"four coins", slotsOf({"ETH", "XRP", "ADA", "DOT"}), D("1000"), D("100"), rs::PlanVerdict::NotFiveCoins},
        {"amount equal to the minimum", five, D("100"), D("100"), rs::PlanVerdict::AmountTooLow},
        {"one cent more", five, D("100.01"), D("100"), rs::PlanVerdict::Valid},
        {"one coin in two slots", sameTwice, D("100.01"), D("100"), rs::PlanVerdict::Valid},
        {"minimum unavailable", five, D("1000"), std::nullopt, rs::PlanVerdict::MinimumUnavailable},
        {"negative amount", five, D("-5"), D("0"), rs::PlanVerdict::AmountTooLow},
    };
    // The amount must be strictly above the minimum: 100 against 100 is too low and 100.01 passes.
    // With a minimum of 0, the amount of -5 is still refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rs::ValidatePlan(c.portfolio, c.amount, c.minimum), c.expected);
    }
}

TEST(RegularSavingRules, VerificationDatesAndPossibleDate) {
    // Day and month may have one digit, and dots or slashes separate the parts. Year-first text
    // and days or months that do not exist are refused; 29.02.2027 fails because 2027 is not a
    // leap year.
    struct Parse {
        const char* text;
        QDate expected;
    } parses[] = {
        {"31.01.2028", QDate(2028, 1, 31)}, {"1.2.2028", QDate(2028, 2, 1)},  {"31/1/2028", QDate(2028, 1, 31)},
        {"29.02.2027", QDate()},            {"", QDate()},                     {"2028-01-31", QDate()},
        {"31.13.2028", QDate()},
    };
    for (const Parse& p : parses) {
        SCOPED_TRACE(p.text);
        // A refused text is turned into a null QDate, which compares equal to the null QDate in
        // the table. One comparison thus covers accepted and refused texts.
        EXPECT_EQ(rs::ParseDayMonthYear(QString::fromLatin1(p.text)).value_or(QDate()), p.expected);
    }
    // End-of-month clamp.
    EXPECT_EQ(rs::PossibleWithdrawalDate(QDate(2028, 1, 31), 1), QDate(2028, 2, 29));
    // Without a leap year the same clamp lands on the 28th. The next two cases clamp 31 August
    // plus three months to 30 November and carry December over into the following year.
    EXPECT_EQ(rs::PossibleWithdrawalDate(QDate(2027, 1, 31), 1), QDate(2027, 2, 28));
    EXPECT_EQ(rs::PossibleWithdrawalDate(QDate(2026, 8, 31), 3), QDate(2026, 11, 30));
    EXPECT_EQ(rs::PossibleWithdrawalDate(QDate(2026, 12, 15), 3), QDate(2027, 3, 15));
}

TEST(RegularSavingRules, PeriodAndAdministratorSwitchByServerDate) {
    // The possible date is formatted here at run time because the short format depends on the
    // machine's locale. The verification date appears in the message exactly as it was given.
    const QString tooEarly = QStringLiteral("Too early for withdraw. Minimum 1 months from date of identity verification "
                                            "31.01.2028. Possible ") +
                             QLocale().toString(QDate(2028, 2, 29), QLocale::ShortFormat);
    const QString disabled = QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later");
    // The possible date in these cases is 29.02.2028, one month after 31.01.2028 with the month
    // end clamped. The day before is refused and the date itself is allowed.
    struct Case {
        const char* name;
        bool force;
        const char* months;
        const char* verified;
        QDate today;
        bool open;
        QStringList messages;
        bool mayContinue;
    } cases[] = {
        {"period off", false, "1", "31.01.2028", QDate(2028, 2, 1), true, {}, true},
        {"refused the day before", true, "1", "31.01.2028", QDate(2028, 2, 28), true, {tooEarly}, false},
        {"allowed on the possible date", true, "1", "31.01.2028", QDate(2028, 2, 29), true, {}, true},
        {"period and switch both refuse", true, "1", "31.01.2028", QDate(2028, 2, 28), false, {tooEarly, disabled}, false},
        {"switch alone", true, "1", "31.01.2028", QDate(2028, 3, 1), false, {disabled}, false},
        {"unreadable period", true, "x", "31.01.2028", QDate(2028, 3, 1), true,
         {QStringLiteral("Minimal withdrawal period is not available. Try again later")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gate collects its refusals instead of stopping at the first, so a closed period and
        // a closed switch give two messages, the period first.
        const rs::WithdrawalGate gate = rs::CheckPeriodAndSwitch(c.force, QString::fromLatin1(c.months),
                                                                 QString::fromLatin1(c.verified), c.today, c.open);
        QStringList texts;
        for (const rs::Message& m : gate.messages) texts << m.text;
        EXPECT_EQ(texts, c.messages);
        EXPECT_EQ(gate.mayContinue, c.mayContinue);
    }
    // An unreadable verification date refuses, with an error.
    const rs::WithdrawalGate bad = rs::CheckPeriodAndSwitch(false, "1", "31.02.2028", QDate(2028, 5, 1), true);
    ASSERT_EQ(bad.messages.size(), 1);
    EXPECT_TRUE(bad.messages[0].error);
    EXPECT_FALSE(bad.mayContinue);
}

TEST(RegularSavingRules, SeriesTotalsAndReference) {
    // Builds a point the way the database holds it, with label and value both enciphered, so the
    // series functions have to decipher before they can add.
    auto stored = [](const char* label, const char* value) {
        return rs::StoredPoint{Encipher(QString::fromLatin1(label)), Encipher(QString::fromLatin1(value))};
    };
    const QList<rs::ChartPoint> history =
        rs::CoinHistorySeries({stored("01/2026", "10"), stored("02/2026", "20"), stored("03/2026", "30")});
    ASSERT_EQ(history.size(), 3);
    EXPECT_EQ(history[0].label, QStringLiteral("01/2026"));
    EXPECT_EQ((QList<double>{history[0].first, history[1].first, history[2].first}), (QList<double>{10, 20, 30}));
    // The second figure of a point is the running total: 10, then 10 + 20 = 30, then 30 + 30 = 60.
    EXPECT_EQ((QList<double>{history[0].second, history[1].second, history[2].second}), (QList<double>{10, 30, 60}));
    const QList<rs::ChartPoint> fiat = rs::FiatSeries({stored("Q1", "100"), stored("Q2", "bad")}, D("2"));
    // The value that cannot be read keeps its place in the series and counts as 0, so the labels
    // after it do not shift. For the good point the fee of 2 turns 100 into 98.
    ASSERT_EQ(fiat.size(), 2);
    EXPECT_DOUBLE_EQ(fiat[0].first, 100);
    EXPECT_DOUBLE_EQ(fiat[0].second, 98);
    EXPECT_DOUBLE_EQ(fiat[1].first, 0);

    // Empty and unreadable entries add nothing instead of failing the whole sum: 800 + 0.5 =
    // 800.5.
    EXPECT_EQ(rs::SumEnciphered({Encipher("800"), Encipher("0.5"), QString(), Encipher("n/a")}), D("800.5"));

    // A reference without an address could not be matched to an account, so an empty or blank
    // address gives none. Otherwise login, currency and address are joined behind RS_ and
    // enciphered.
    EXPECT_EQ(rs::DepositReference("demo", "EUR", ""), std::nullopt);
    EXPECT_EQ(rs::DepositReference("demo", "EUR", "  "), std::nullopt);
    EXPECT_EQ(Decipher(rs::DepositReference("demo", "EUR", "QMEUR1").value_or(QString())),
              QStringLiteral("RS_demo_EUR_QMEUR1"));
}

// ---- Windows over the database and the sandbox -------------------------------------------------

namespace {

// The same pair is registered with the sandbox and stored wrapped in the investor's row, so the
// windows sign their requests as the account created in SetUp.
const QString kKey = QStringLiteral("rs-demo-key");
const QString kSecret = QStringLiteral("rs-demo-secret");
const QString kAddress = QStringLiteral("QMEUR-RS-DEMO-0001");

// The minimum over the sandbox's own market data file, computed apart from the rules.
Decimal independentMinimum(const QStringList& coins, const QString& fiat, int factor) {
    QFile f(testing_support::sandboxDataFile());
    // EXPECT and not ASSERT, because the ASSERT macros of GoogleTest work only in functions that
    // return void.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject data = QJsonDocument::fromJson(f.readAll()).object();
    QMap<QString, Decimal> size, ask, bid;
    for (const auto& v : data.value("markets").toArray())
        size[v.toObject().value("symbol").toString()] = D(v.toObject().value("minTradeSize").toString());
    for (const auto& v : data.value("tickers").toArray()) {
        const QJsonObject t = v.toObject();
        ask[t.value("symbol").toString()] = D(t.value("askRate").toString());
        bid[t.value("symbol").toString()] = D(t.value("bidRate").toString());
    }
    Decimal s;
    // The products are rounded to 12 decimals one by one before they are added. A symbol missing
    // from the data reads as a default Decimal from the map, so such a coin adds nothing.
    for (const QString& c : coins) s += RoundTo(size.value(c + "-BTC") * ask.value(c + "-BTC"), -12);
    // The fiat amount is rounded to cents before the factor is applied. With a factor of 5 the
    // result is five times a rounded figure, which can differ from rounding once at the end.
    return Decimal(factor) * RoundTo(Decimal(2) * s * bid.value("BTC-" + fiat), -2);
}

// Gives each test a fresh database, a reset sandbox and a client loaded as the demo investor. The
// windows are driven directly: a test starts a read, waits for the window reads to end and then
// checks widgets, rows and the investor in memory.
class RegularSavingWindows : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        // The clock is fixed so that anything depending on the current time gives the same result
        // on each run. The withdrawal rules do not follow it; they use the server date kept in the
        // settings table.
        fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 5, 7)));
        fakes().internet.setOnline(true);
        fakes().dialogs.clear();
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        // The configuration must be complete before the client connects. The sandbox values go in
        // first, and where both maps hold a key, the database's value wins.
        QMap<QString, QString> values = sandbox->configValues();
        values.insert(fixture->bootstrapValues());
        platform::Config::setCurrent(testing_support::testConfigWith(values));

        sandbox->addAccount(kKey, kSecret, {{"BTC", "0.01"}, {"EUR", "120"}, {"ETH", "0.5"}});
        // The account has an address for EUR and none for USD. The deposit test relies on this
        // when it switches the bank currency.
        sandbox->exchange().addAddress(kKey, "EUR", kAddress);
        sandbox->exchange().addDeposit(kKey, "EUR", Decimal(800), true, 6, QDateTime(QDate(2026, 11, 1), QTime(9, 0), Qt::UTC));
        sandbox->exchange().addDeposit(kKey, "EUR", D("799.5"), true, 6, QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
        // A deposit in another currency than the bank's, there to prove that the deposit tree
        // leaves it out.
        sandbox->exchange().addDeposit(kKey, "BTC", D("0.01"), true, 6, QDateTime(QDate(2026, 12, 2), QTime(9, 0), Qt::UTC));
        sandbox->exchange().addWithdrawal(kKey, "EUR", Decimal(250), "bank", "COMPLETED");

        // The wrapping needs the investor's c69 value, so it is read first. Both keys must be in
        // the row before loadInvestor runs below, or the investor in memory would lack them.
        const QString prefix = fixture->investorColumns("demo", "c69").value(0);
        ASSERT_TRUE(fixture->setInvestorColumn("demo", "c101", WrapKey(prefix, kKey)));
        ASSERT_TRUE(fixture->setInvestorColumn("demo", "c102", WrapKey(prefix, kSecret)));
        ASSERT_TRUE(fixture->connectClient(database, state));
        testing_support::makeClientCurrent(state, caches);
        // The markets the exchange lists: a coin without a "-BTC" market (EUR) counts 0 in the value.
        exchange::RefreshMarkets(caches);
        ROptions options;
        // The options are loaded from the database first and then overridden on the local copy.
        // They reach the state in one replace(), so no half-changed set is visible there.
        ASSERT_EQ(settings::loadInto(database.CON_4, options, settings::Pass::Startup).status, settings::LoadStatus::Loaded);
        options.TimeZoneDiff = TimeZoneHours(0);
        options.GeneralWith = Encipher("tssOn");
        options.RS_Withdrawal_Fee = Encipher("2");
        // The EUR and USD bank details differ on purpose, so a test can tell from the text which
        // currency a panel has chosen.
        options.EUR_IBAN = Encipher("AT00 0000 0000 0000 0001");
        options.EUR_SWIFTCODE = Encipher("DEMOATWWXXX");
        options.USD_IBAN = Encipher("US00 0000 0000 0000 0001");
        options.USD_SWIFTCODE = Encipher("DEMOUSWWXXX");
        state.Options.replace(options);
        auto investor = investor::loadInvestor(database.CON_4, investor::loginKey("demo"));
        ASSERT_TRUE(investor);
        // These permissions change just the investor held in memory, not the database row. Tests
        // that need other permissions update the state in the same way.
        investor->CanFIATDeposit = Encipher("true");
        investor->CanFIATWithdraw = Encipher("true");
        investor->Banned = false;
        state.Investor.replace(*investor);
        refresh::RefreshDBMarkets(state, database.CON_4);
        // The code window comes first because the account window keeps a plain pointer to it.
        // TearDown releases them in the opposite order.
        codeWindow = std::make_unique<TForm52>(state, database);
        window = std::make_unique<TForm74>(state, database);
        window->Form52 = codeWindow.get();
        // Counts the code mails instead of sending them, so a test can check that exactly one went
        // out, or none.
        window->sendCodeMail = [this] { ++codeMails; };
        planWindow = std::make_unique<TForm72>(state, database);
        // Modal dialogs return at once with 0, the rejected result. Without a handler to answer
        // them, a test would have nobody to close a dialog.
        fakes().dialogs.setModalHandler([](QDialog*) { return 0; });
    }

    void TearDown() override {
        // A read a test left running (a coin removed, a card chosen) ends
        // before the client it reads goes.
        EXPECT_TRUE(testing_support::waitForWindowReads());
        // The windows refer to the state and the database, so they go first. The connections are
        // released after them, and the fakes are reset last because the steps before may still use
        // them.
        planWindow.reset();
        window.reset();
        codeWindow.reset();
        database.clearWindows();
        database.releaseConnections();
        testing_support::clearClientCurrent();
        fakes().reset();
    }

    QStringList messages() const {
        QStringList out;
        for (const auto& m : fakes().dialogs.messages()) out << m.text;
        return out;
    }
    // Runs a statement on the fixture's own connection, with the values bound in order. A failing
    // ASSERT here ends this helper and marks the test as failed, but the calling test goes on.
    void exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(fixture->open());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& v : values) q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The key must already have a row, since this updates and does not insert. The value is stored
    // enciphered, the key as plain text.
    void setSetting(const QString& key, const QString& plain) {
        exec(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()), {Encipher(plain), key});
    }
    // The server date is kept as three separate settings for year, month and day, without leading
    // zeros. Set them together, or a mixed date is read.
    void setServerDate(const QDate& d) {
        setSetting("S_DT1", QString::number(d.year()));
        setSetting("S_DT2", QString::number(d.month()));
        setSetting("S_DT3", QString::number(d.day()));
    }
    // The order matters to the callers: the five coins come first, then the currency at index 5
    // and the amount at index 6.
    QStringList planColumns() { return fixture->investorColumns("demo", "c105,c106,c107,c108,c109,c110,c111"); }
    static QStringList deciphered(const QStringList& stored) {
        QStringList out;
        for (const QString& s : stored) out << Decipher(s);
        return out;
    }
    QStringList slotTexts(RegularSavingPlanPanel* plan) {
        QStringList out;
        for (QLabel* l : plan->slotLabels) out << l->text();
        return out;
    }

    // Members are destroyed in reverse order of declaration. The windows stand below the state,
    // database and caches they use, so they would go first even if TearDown did not reset them.
    std::unique_ptr<testing_support::TestDatabase> fixture;
    ProgramState state;
    db::Database database;
    exchange::ExchangeCaches caches;
    std::unique_ptr<TForm52> codeWindow;
    std::unique_ptr<TForm74> window;
    std::unique_ptr<TForm72> planWindow;
    int codeMails = 0;
};

} // namespace

TEST_F(RegularSavingWindows, DepositInstructionsCarryTheReferenceOrSayWhyNot) {
    // The steps of this test build on one another: changes to the investor stay in force, and only
    // the exchange trap is cleared in between.
    window->DepositSettings();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(window->CardPanel1->currentWidget(), window->depositCard);
    RegularSavingDepositPanel* p = window->depositPanel;
    EXPECT_EQ(Decipher(p->messageEdit->text()), QStringLiteral("RS_demo_EUR_") + kAddress);
    EXPECT_EQ(p->ibanEdit->text(), Decipher(state.Options.snapshot()->EUR_IBAN));
    EXPECT_FALSE(p->ibanEdit->text().isEmpty());
    EXPECT_EQ(p->fromCurrency->text(), QStringLiteral("Currency EUR"));
    EXPECT_TRUE(p->incompleteLabel->isHidden());
    EXPECT_TRUE(p->notAllowedLabel->isHidden());

    // Copy: the field on the clipboard, its mark only, the log line.
    p->copyIcons[2]->click();
    EXPECT_FALSE(p->copyMarks[2]->isHidden());
    EXPECT_TRUE(p->copyMarks[0]->isHidden());

    // Addresses the exchange does not give are no account without one: no
    // reference, and the notice says they could not be read.
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    sandbox->setTrap(sandbox->path("addresses"), fails);
    window->DepositSettings();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(p->messageEdit->text().isEmpty());
    EXPECT_FALSE(p->addressMissing->isHidden());
    EXPECT_EQ(p->addressMissing->text(), kAddressNotRead);
    sandbox->clearTraps();

    // No address for the bank currency: no reference, the notice instead.
    state.Investor.update([](RInvestor& i) { i.BankCurrency = Encipher("USD"); });
    window->DepositSettings();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(p->messageEdit->text().isEmpty());
    EXPECT_FALSE(p->addressMissing->isHidden());
    EXPECT_EQ(p->addressMissing->text(), kAddressMissing);
    // The bank details follow the changed currency although the reference is missing; the lack of
    // an address does not hold back the account data.
    EXPECT_EQ(p->ibanEdit->text(), Decipher(state.Options.snapshot()->USD_IBAN));

    // Fiat deposits not allowed: only the text.
    state.Investor.update([](RInvestor& i) { i.CanFIATDeposit = Encipher("false"); });
    window->DepositSettings();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_FALSE(p->notAllowedLabel->isHidden());
    EXPECT_TRUE(p->details->isHidden());

    // Without the key pair: only the configuration text.
    state.Investor.update([](RInvestor& i) { i.AK_RS_ROnly.clear(); });
    window->DepositSettings();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_FALSE(p->incompleteLabel->isHidden());
    EXPECT_EQ(p->incompleteLabel->text(), QStringLiteral("Try again later. Product configuration is not complete."));
    EXPECT_TRUE(p->details->isHidden());
    EXPECT_TRUE(p->notAllowedLabel->isHidden());
}

TEST_F(RegularSavingWindows, PreviewTreeTotalsAndWithdrawalGrid) {
    // A pending request without an executed amount adds nothing.
    exec(QStringLiteral("insert into %1 (c1,c7,c10) values (?,?,'')").arg(state.DB.RSWithdrawal),
         {investor::investorKey(*state.Investor.snapshot()), Encipher("pending")});
    // The tree and the totals have different sources: the tree lists the deposits of the sandbox
    // account, and the totals add up the rows seeded in the database.
    window->Print_Deposits();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(window->TreeView1->topLevelItemCount(), 2);  // the EUR deposits only
    // The details of a deposit hang below it as two child entries.
    EXPECT_EQ(window->TreeView1->topLevelItem(0)->childCount(), 2);
    // The seeded rows: twelve deposits of 800, one executed withdrawal of 250.
    EXPECT_EQ(window->AccountDeposit, Decimal(9600));
    EXPECT_EQ(window->AccountWithdrawal, Decimal(250));
    EXPECT_EQ(window->totalDepositLabel->text(), QStringLiteral("Total deposit 9600 EUR"));
    EXPECT_EQ(window->totalWithdrawalLabel->text(), QStringLiteral("Total withdrawal 250 EUR"));

    window->Preview();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_FALSE(window->withdrawalsGrid->isHidden());
    ASSERT_EQ(window->withdrawalsGrid->rowCount(), 1);
    EXPECT_EQ(window->withdrawalsGrid->item(0, 1)->text(), QStringLiteral("EUR"));

    // Offline: the totals read 0.
    fakes().internet.setOnline(false);
    window->Print_Deposits();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(window->AccountDeposit, Decimal());
}

TEST_F(RegularSavingWindows, BalanceHistoryAndFiatChart) {
    // Computed without a visit of the Balance card (what the withdrawal window's reads run).
    window->noteBalance(window->balanceRead()());
    ASSERT_TRUE(window->AccountBalance.current);
    const Decimal fresh = *window->AccountBalance.value;
    EXPECT_GT(fresh, Decimal());
    window->Print_Balances();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    // The value is the same as before, so the Balance card and the bare read reach it by the same
    // calculation.
    EXPECT_EQ(window->AccountBalance.value, fresh);
    EXPECT_TRUE(window->AccountBalance.current);
    EXPECT_TRUE(window->balanceLabel->text().startsWith(QStringLiteral("Account balance ")));
    EXPECT_TRUE(window->balanceLabel->text().endsWith(QStringLiteral(" EUR")));
    // The withdrawal window of the account shows the value through the registered source.
    funds::setRegularSavingBalanceSource({[this] { return window->balanceRead(); },
                                          [this](const std::optional<Decimal>& read) { return window->noteBalance(read); }});
    {
        // The withdrawal window is not given the account window. It obtains the balance through
        // the registered pair of functions, and its text must show the figure noted above.
        TForm75 withdrawal;
        withdrawal.show();
        EXPECT_TRUE(withdrawal.balanceLabel->text().startsWith(QStringLiteral("Account balance : ") +
                                                               FloatToStr(fresh) + QLatin1Char(' ')));
    }
    // The registered functions capture this fixture, so they must be removed before its window
    // goes. Without a source the balance has no value, as the next line checks.
    funds::setRegularSavingBalanceSource({});
    EXPECT_FALSE(funds::regularSavingBalance().value.has_value());

    const QString login = state.Investor.snapshot()->login;
    // The seeded history is cleared so that the series consists of exactly the rows written below.
    exec(QStringLiteral("delete from %1").arg(state.DB.RegularSaving));
    for (const char* v : {"10", "20", "30"})
        exec(QStringLiteral("insert into %1 (c1,c3,c4,c5) values (?,?,?,?)").arg(state.DB.RegularSaving),
             {login, Encipher("LINK"), Encipher(v), Encipher(QStringLiteral("m%1").arg(v))});
    exec(QStringLiteral("insert into %1 (c1,c3,c4,c5) values (?,?,?,?)").arg(state.DB.RegularSaving),
         {login, Encipher("ETH"), Encipher("99"), Encipher("other coin")});
    // The title changes before the read has finished, and the row of the other coin must not
    // appear in the series.
    window->readHistory("LINK");
    EXPECT_EQ(window->historyTitle->text(), QStringLiteral("LINK HISTORY"));  // the coin at once, its history read off the window thread
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(window->historyTitle->text(), QStringLiteral("LINK HISTORY"));
    ASSERT_EQ(window->historyBars->data()->size(), 3);
    ASSERT_EQ(window->historyLine->data()->size(), 3);
    // The bars show the single values and the line their running total, so the last line point is
    // 10 + 20 + 30 = 60.
    QList<double> bars, line;
    for (int i = 0; i < 3; ++i) {
        bars << window->historyBars->data()->at(i)->value;
        line << window->historyLine->data()->at(i)->value;
    }
    EXPECT_EQ(bars, (QList<double>{10, 20, 30}));
    EXPECT_EQ(line, (QList<double>{10, 30, 60}));

    // In this table the value stands in c3 and the label in c4, unlike the history table with the
    // coin in c3 and the value in c4.
    exec(QStringLiteral("delete from %1").arg(state.DB.RegularSavingSumar));
    exec(QStringLiteral("insert into %1 (c1,c3,c4) values (?,?,?)").arg(state.DB.RegularSavingSumar),
         {login, Encipher("100"), Encipher("12/2026")});
    window->Print_Summary_Chart();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_EQ(window->summaryBalance->data()->size(), 1);
    EXPECT_DOUBLE_EQ(window->summaryBalance->data()->at(0)->value, 100);
    // The net line uses the withdrawal fee of 2 set in SetUp, which leaves 98 of 100.
    EXPECT_DOUBLE_EQ(window->summaryNet->data()->at(0)->value, 98);

    // Both legends stand in a row of their own, outside the plotted area, so
    // they never cover the newest points.
    window->resize(1200, 700);
    window->show();
    for (QCustomPlot* chart : {window->summaryChart, window->historyChart}) {
        chart->resize(800, 500);
        // The rectangles compared below belong to the layout, which is brought up to date by a
        // replot. Without it they could still describe the size before the resize.
        chart->replot();
        ASSERT_TRUE(chart->legend->visible());
        EXPECT_FALSE(chart->legend->outerRect().intersects(chart->axisRect()->rect()))
            << chart->objectName().toStdString();
    }
}

TEST_F(RegularSavingWindows, PlanLoadsValidatesAndStoresInOneStatement) {
    window->Settings();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    RegularSavingPlanPanel* plan = window->plan;
    // The seeded plan.
    EXPECT_EQ(slotTexts(plan), (QStringList{"ETH", "XRP", "ADA", "DOT", "SOL"}));
    EXPECT_EQ(plan->counter->text(), QStringLiteral("5"));
    EXPECT_EQ(plan->currencyLabel->text(), QStringLiteral("EUR"));
    EXPECT_EQ(plan->amount(), Decimal(800));
    // The account window asks for five times the plain minimum, hence the factor 5; the plan
    // window further down uses 1.
    const Decimal minimum = independentMinimum({"ETH", "XRP", "ADA", "DOT", "SOL"}, "EUR", 5);
    EXPECT_EQ(plan->minimum(), minimum);
    EXPECT_EQ(plan->minimumLabel->text(), FloatToStr(minimum));
    // Guards the test data: the seeded plan of 800 must lie above the minimum, otherwise the
    // refusals below could have another cause than the one they test.
    EXPECT_LT(minimum, Decimal(800));
    ASSERT_GT(plan->coinList->rowCount(), 0);

    // Adding to a full portfolio or removing an empty slot changes nothing.
    plan->MoveTo(0);
    plan->addEntry.caption->click();
    EXPECT_EQ(plan->counter->text(), QStringLiteral("5"));
    // Removing a coin leaves a gap in its own slot and the others do not move up. A second click
    // on the same icon finds the slot empty and must not lower the counter again.
    plan->removeIcons[1]->click();
    EXPECT_EQ(slotTexts(plan)[1], QStringLiteral("[empty]"));
    EXPECT_EQ(plan->counter->text(), QStringLiteral("4"));
    plan->removeIcons[1]->click();
    EXPECT_EQ(plan->counter->text(), QStringLiteral("4"));

    // The stored columns before any attempt to save. A refused plan must leave them exactly like
    // this.
    const QStringList before = planColumns();
    window->updateEntry.caption->click();
    EXPECT_EQ(messages().value(0), QStringLiteral("Please, select 5 cryptocurrencies"));

    // Back to five (the first free slot), at exactly the minimum: refused.
    int xrpRow = -1;
    // The row is searched by name because the order of the coin list depends on the markets and is
    // not fixed by this test.
    for (int r = 0; r < plan->coinList->rowCount(); ++r)
        if (plan->coinList->item(r, 0)->text() == QLatin1String("XRP")) xrpRow = r;
    ASSERT_GE(xrpRow, 0);
    plan->MoveTo(xrpRow);
    plan->Add();
    EXPECT_EQ(slotTexts(plan)[1], QStringLiteral("XRP"));
    // The minimum of the new portfolio is read off the window thread: none
    // until its answer.
    EXPECT_EQ(plan->minimum(), std::nullopt);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(plan->minimum(), minimum);
    // The text shown as the minimum is typed back as the amount. Equal is not enough, so the plan
    // is refused.
    plan->amountEdit->setText(plan->minimumLabel->text());
    fakes().dialogs.clear();
    testing_support::handled([&] { return window->Label61Click(); });
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Monthly amount is low")});
    EXPECT_EQ(planColumns(), before);

    // One cent more: all seven columns in one statement, then "Updated".
    const Decimal amount = minimum + D("0.01");
    plan->amountEdit->setText(MyFloatToStr(amount));
    // Setting the label directly bypasses MoveTo() and Add(), so no new minimum is requested and
    // the one already read stays in force. What gets stored is taken from the label texts.
    plan->slotLabels[4]->setText("LINK");
    QStringList statements;
    // The observer records what the client sends through its own connections. It captures a local
    // list by reference, so it is removed right after the call.
    database.setStatementObserver([&](const QString& sql, int) { statements << sql; });
    fakes().dialogs.clear();
    testing_support::handled([&] { return window->Label61Click(); });
    database.setStatementObserver({});
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Updated")});
    // A single statement means the seven columns change together or not at all. Splitting the
    // write would allow a plan with new coins and an old amount.
    EXPECT_EQ(statements.size(), 1);
    EXPECT_EQ(deciphered(planColumns()),
              (QStringList{"ETH", "XRP", "ADA", "DOT", "LINK", "EUR", MyFloatToStr(amount)}));
    // The investor in memory must match the row, because other windows read the plan from the
    // state and not from the database.
    EXPECT_EQ(Decipher(state.Investor.snapshot()->RegSave5), QStringLiteral("LINK"));
    EXPECT_EQ(Decipher(state.Investor.snapshot()->RS_Amount), MyFloatToStr(amount));
}

TEST_F(RegularSavingWindows, AFailedPlanWriteChangesNeitherRowNorMemory) {
    window->Settings();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    // Gives the save something to change. Had the coins stayed the same, an accidental write could
    // go unnoticed in the comparisons below.
    window->plan->slotLabels[0]->setText("LINK");
    const QStringList before = planColumns();
    const QString memoryBefore = state.Investor.snapshot()->RegSave1;

    // A write the database refuses.
    exec(QStringLiteral("create trigger rs_trap before update of c105 on %1 begin select raise(abort, 'trapped'); end")
             .arg(db::Schema::physicalName("Investors")));
    fakes().dialogs.clear();
    testing_support::handled([&] { return window->Label61Click(); });
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Database error. The plan was not stored")});
    EXPECT_EQ(planColumns(), before);
    // Memory is changed only after the write has succeeded, so after a failure both still hold the
    // old plan and agree with each other.
    EXPECT_EQ(state.Investor.snapshot()->RegSave1, memoryBefore);
    // Dropped here so that the offline step fails for its own reason and not because of the
    // trigger.
    exec(QStringLiteral("drop trigger rs_trap"));

    // Offline: nothing written, said so.
    fakes().internet.setOnline(false);
    fakes().dialogs.clear();
    testing_support::handled([&] { return window->Label61Click(); });
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Internet connection failed. The plan was not stored")});
    EXPECT_EQ(planColumns(), before);
    EXPECT_EQ(state.Investor.snapshot()->RegSave1, memoryBefore);

    // Settings opened offline: neither the plan nor its minimum is loaded; once
    // online again a plan is not checked against the 0.00 shown meanwhile.
    window->settingsEntry.caption->click();
    EXPECT_EQ(window->plan->minimumLabel->text(), QStringLiteral("0.00"));
    // The text on the label and the value behind it differ: the label shows 0.00, while minimum()
    // reports that there is none.
    EXPECT_EQ(window->plan->minimum(), std::nullopt);
    fakes().internet.setOnline(true);
    // An amount of 1 would pass if the displayed 0.00 were taken as the limit, so the refusal
    // below proves that the missing minimum counts.
    window->plan->amountEdit->setText(QStringLiteral("1"));
    fakes().dialogs.clear();
    window->updateEntry.caption->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The minimal monthly amount is not available. Try again later")});
    EXPECT_EQ(planColumns(), before);

    // Markets unreadable: the minimum is unavailable and the plan is refused.
    fakes().internet.setOnline(true);
    sandbox->setTrap(sandbox->path("markets"), testing_support::SandboxTrap::answer(500));
    // Asked for directly while the markets answer with an error. The result is no minimum, and
    // saving then gives the same refusal as after opening offline.
    window->plan->MinAmount();
    EXPECT_EQ(window->plan->minimum(), std::nullopt);
    fakes().dialogs.clear();
    testing_support::handled([&] { return window->Label61Click(); });
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The minimal monthly amount is not available. Try again later")});
    EXPECT_EQ(planColumns(), before);
}

TEST_F(RegularSavingWindows, WithdrawEntryByServerDate) {
    const QString investorKey = investor::investorKey(*state.Investor.snapshot());
    const QString disabled = QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later");
    const QString tooEarly = QStringLiteral("Too early for withdraw. Minimum 1 months from date of identity verification "
                                            "31.01.2028. Possible ") +
                             QLocale().toString(QDate(2028, 2, 29), QLocale::ShortFormat);
    struct Case {
        const char* name;
        // The defaults describe an investor who may withdraw, so a case names just what it
        // changes. The designated initializers must keep the order in which these fields are
        // declared.
        bool canWithdraw = true, online = true, banned = false, force = false, open = true, pending = false;
        // By default the server date is the day before the possible date of 29.02.2028. The case
        // with the period off passes on this same day, which shows that the period alone makes the
        // difference.
        QDate server = QDate(2028, 2, 28);
        QStringList messages;
        bool code = false;
    };
    Case cases[] = {
        {.name = "fiat withdrawal off", .canWithdraw = false,
         .messages = {QStringLiteral("Fiat withdrawal is not allowed at this time")}},
        {.name = "offline", .online = false,
         .messages = {QStringLiteral("Internet connection failed. Can not open Regular Savings withdrawals")}},
        {.name = "banned", .banned = true, .messages = {QStringLiteral("You are from banned country. Can not continue")}},
        {.name = "period off", .code = true},
        {.name = "period on, the day before", .force = true, .messages = {tooEarly}},
        {.name = "period on, the possible date", .force = true, .server = QDate(2028, 2, 29), .code = true},
        {.name = "period and switch", .force = true, .open = false, .messages = {tooEarly, disabled}},
        {.name = "a pending request", .pending = true,
         .messages = {QStringLiteral("There is another Your pending withdrawal request")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The connection is restored before the rows and settings of the next case are prepared,
        // since the previous case may have left it switched off.
        fakes().internet.setOnline(true);
        exec(QStringLiteral("delete from %1 where c7=?").arg(state.DB.RSWithdrawal), {Encipher("pending")});
        if (c.pending)
            exec(QStringLiteral("insert into %1 (c1,c7) values (?,?)").arg(state.DB.RSWithdrawal),
                 {investorKey, Encipher("pending")});
        // The setting in the database carries the value of the case, while the copy in memory is
        // set to false further down. A case with the period on can refuse only if the entry reads
        // the database.
        setSetting("M_TS14", c.force ? "tssOn" : "tssOff");
        setSetting("M_NB15", "1");
        // The date of the case goes into the settings. The test clock stays in 2026, before the
        // verification date, so a rule that used it would give other results.
        setServerDate(c.server);
        state.Options.update([&](ROptions& o) {
            o.GeneralWith = Encipher(c.open ? "tssOn" : "tssOff");
            o.RS_ForceMinPeriod = Encipher("false");  // read afresh by the entry
        });
        state.Investor.update([&](RInvestor& i) {
            i.CanFIATWithdraw = Encipher(c.canWithdraw ? "true" : "false");
            i.Banned = c.banned;
            i.Date_of_Identity_Verification = Encipher("31.01.2028");
        });
        // Switched last, after the preparation, so that a case without connection affects just the
        // click itself.
        fakes().internet.setOnline(c.online);
        fakes().dialogs.clear();
        codeMails = 0;
        codeWindow->hide();
        // The code window is shared by the cases. Without clearing the key and hiding the window,
        // a success in one case would look like a success in the next.
        codeWindow->toOpen.clear();
        window->withdraw.caption->click();
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(codeMails, c.code ? 1 : 0);
        EXPECT_EQ(codeWindow->isVisible(), c.code);
        // A successful click does not open the withdrawal window itself. It leaves the key form75
        // with the code window, which is to open it after the code; a refusal leaves the key
        // empty.
        EXPECT_EQ(codeWindow->toOpen, c.code ? QStringLiteral("form75") : QString());
    }
    codeWindow->hide();
}

TEST_F(RegularSavingWindows, PlanWindowOpensOnDepositSearchesAndClosesOnlyWithAValidPlan) {
    // The currency is handed over through this label before show(), and opening the window must
    // not overwrite it.
    planWindow->Label41->setText("EUR");
    planWindow->show();
    EXPECT_EQ(planWindow->PageControl1->currentWidget(), planWindow->depositTab);
    EXPECT_EQ(planWindow->Label41->text(), QStringLiteral("EUR"));
    // No wait is needed before this check: when show() returns, the deposit panel and the plan are
    // already filled.
    EXPECT_EQ(Decipher(planWindow->depositPanel->messageEdit->text()), QStringLiteral("RS_demo_EUR_") + kAddress);
    EXPECT_EQ(planWindow->depositPanel->fromSwift->text().left(15), QStringLiteral("SWIFT BIC code "));
    RegularSavingPlanPanel* plan = planWindow->plan;
    EXPECT_EQ(slotTexts(plan), (QStringList{"ETH", "XRP", "ADA", "DOT", "SOL"}));
    // The same five coins as in the account window, but with factor 1, so the limit here is a
    // fifth of the one there.
    EXPECT_EQ(plan->minimum(), independentMinimum({"ETH", "XRP", "ADA", "DOT", "SOL"}, "EUR", 1));

    // Search selects the row whose currency equals the text, ignoring case; no match keeps the selection.
    plan->searchEdit->setText("dot");
    plan->searchIcon->click();
    EXPECT_EQ(plan->coinList->item(plan->coinList->currentRow(), 0)->text(), QStringLiteral("DOT"));
    EXPECT_EQ(plan->details[0]->text(), QStringLiteral("Currency : DOT"));
    const int rows = plan->coinList->rowCount();
    // DOT begins with this letter, but the search wants the complete currency name. Nothing
    // matches, and the row found before stays selected.
    plan->searchEdit->setText("D");
    plan->searchIcon->click();
    EXPECT_EQ(plan->coinList->item(plan->coinList->currentRow(), 0)->text(), QStringLiteral("DOT"));
    EXPECT_EQ(plan->coinList->rowCount(), rows);  // the search never filters here
    plan->clearIcon->click();
    EXPECT_TRUE(plan->searchEdit->text().isEmpty());
    EXPECT_EQ(plan->coinList->rowCount(), rows);

    // An invalid plan keeps the window open with the message.
    plan->removeIcons[0]->click();
    fakes().dialogs.clear();
    planWindow->closeEntry.caption->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("Please, select 5 cryptocurrencies")});
    EXPECT_TRUE(planWindow->isVisible());
    // Closing the window by the ordinary route is subject to the same check as the entry, so the
    // invalid plan cannot be left behind that way either.
    planWindow->close();
    EXPECT_TRUE(planWindow->isVisible());

    // A valid one is stored and closes it.
    plan->slotLabels[0]->setText("ETH");
    plan->amountEdit->setText("900");
    fakes().dialogs.clear();
    planWindow->closeEntry.caption->click();
    // Unlike the account window, which reports "Updated", this window stores the plan without a
    // message and simply closes.
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_FALSE(planWindow->isVisible());
    EXPECT_EQ(Decipher(planColumns().value(6)), QStringLiteral("900"));
}

TEST_F(RegularSavingWindows, PlanWindowForAUsdInvestor) {
    // Empties the stored plan in the database, so the window has nothing to load and must start
    // from empty slots.
    exec(QStringLiteral("update %1 set c105='', c106='', c107='', c108='', c109='', c110='', c111=''")
             .arg(db::Schema::physicalName("Investors")));
    state.Investor.update([](RInvestor& i) { i.BankCurrency = Encipher("USD"); });
    planWindow->Label41->setText("USD");
    planWindow->show();
    RegularSavingPlanPanel* plan = planWindow->plan;
    // No stored plan: five empty slots, counter 0, minimum 0.
    EXPECT_EQ(slotTexts(plan), QStringList(5, QStringLiteral("[empty]")));
    EXPECT_EQ(plan->counter->text(), QStringLiteral("0"));
    // With no coin chosen the minimum is a real 0, not an unavailable one.
    EXPECT_EQ(plan->minimum(), Decimal());
    // "Recommended" lists the BTC markets recommended for USD (c12).
    QStringList expected;
    // The expected list comes from the same query the recommendation is meant to use, so the names
    // and also their order must agree.
    for (const RDBMarket& m : refresh::GetDBMarkets(state, {}, "BTC", {}, {}, state.sc.snapshot()->TR)) expected << m.c2;
    QStringList listed;
    for (int r = 0; r < plan->coinList->rowCount(); ++r) listed << plan->coinList->item(r, 0)->text();
    EXPECT_EQ(listed, expected);
    ASSERT_GE(listed.size(), 2);
    EXPECT_EQ(planWindow->depositPanel->ibanEdit->text(), Decipher(state.Options.snapshot()->USD_IBAN));

    for (int i = 0; i < 5; ++i) {
        // If the list has fewer than five rows, the index starts over and a coin goes in twice.
        // That is allowed, because five filled slots are what counts.
        plan->MoveTo(i % listed.size());
        plan->Add();
    }
    // Adding a coin starts a new read of the minimum, so the reads must end before the value is
    // compared or used for the amount.
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(plan->counter->text(), QStringLiteral("5"));
    QStringList coins;
    for (int i = 0; i < 5; ++i) coins << listed[i % listed.size()];
    EXPECT_EQ(plan->minimum(), independentMinimum(coins, "USD", 1));
    // One cent above the minimum is the smallest amount that passes, so this also confirms that
    // the window checks against the USD figure it shows.
    plan->amountEdit->setText(MyFloatToStr(*plan->minimum() + D("0.01")));
    planWindow->closeEntry.caption->click();
    EXPECT_FALSE(planWindow->isVisible());
    EXPECT_EQ(Decipher(planColumns().value(5)), QStringLiteral("USD"));
    // The currency must arrive in both places, in column c110 of the row and in the investor held
    // in memory.
    EXPECT_EQ(Decipher(state.Investor.snapshot()->RS_Default_Deposit_Currency), QStringLiteral("USD"));
}
