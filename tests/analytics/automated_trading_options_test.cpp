// The automated-trading options window and its pages, the referral program
// and the program choice: the rules, then the windows offscreen against the
// sandbox exchange and the seeded demo database.
#include "analytics/at_deposit_page.h"
#include "analytics/at_deposit_preview_page.h"
#include "analytics/at_withdrawal_preview_page.h"
#include "analytics/at_withdrawal_request_page.h"
#include "analytics/automated_trading.h"
#include "analytics/automated_trading_options.h"
#include "analytics/automated_trading_options_window.h"
#include "analytics/coin_list_page.h"
#include "analytics/initial_investment_page.h"
#include "analytics/knob_gauge.h"
#include "analytics/program_choice_window.h"
#include "analytics/referral_program_window.h"
#include "analytics/strategy_page.h"
#include "analytics/trading_chart_options_frame.h"

#include "support/client_context.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/settings.h"
#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "platform/seams.h"
#include "shell/individual_options.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <memory>

namespace atopt_test {

using testing_support::fakes;

// Dereferences the parse result at once, so it takes only literals that are known to parse as a
// decimal.
Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

// ---- Rules ----------------------------------------------------------------------------------

TEST(OptionRules, EarliestWithdrawalDateAndThePeriodGate) {
    // The day is passed to the rule instead of being read from the clock, so the results hold on
    // whatever day the test runs. Three months before it is 15 February 2026, the boundary the
    // first two cases straddle.
    const QDate today(2026, 5, 15);
    struct Case {
        const char* stored;
        const char* force;
        const char* months;
        atopt::PeriodGate expected;
    } cases[] = {
        {"15.02.2026", "tssOn", "3", atopt::PeriodGate::Open},       // exactly three months: allowed
        {"16.2.2026", "tssOn", "3", atopt::PeriodGate::TooEarly},    // one day short
        {"16.02.2026", "tssOff", "3", atopt::PeriodGate::Open},      // gate off: dates ignored
        {"", "tssOn", "3", atopt::PeriodGate::NoDate},
        {"31.13.2026", "tssOn", "3", atopt::PeriodGate::NoDate},
        {"not a date", "tssOn", "3", atopt::PeriodGate::NoDate},
        // A number of months that cannot be read is never taken for none.
        {"15.02.2020", "tssOn", "3.0", atopt::PeriodGate::NoPeriod},
        {"15.02.2020", "tssOn", "", atopt::PeriodGate::NoPeriod},
        {"15.02.2020", "tssOn", "three", atopt::PeriodGate::NoPeriod},
        {"15.02.2020", "tssOff", "three", atopt::PeriodGate::Open},
    };
    // The inputs are printed on a mismatch because the cases share a single expectation and could
    // not be told apart otherwise.
    for (const Case& c : cases)
        EXPECT_EQ(atopt::MinimumPeriod(QString::fromLatin1(c.force), QString::fromLatin1(c.stored), QString::fromLatin1(c.months), today).gate,
                  c.expected) << c.stored << " " << c.force << " " << c.months;
    // 30 November plus three calendar months would be 30 February; that day does not exist, so the
    // last day of the month is taken instead.
    EXPECT_EQ(atopt::EarliestWithdrawalDate(QStringLiteral("30.11.2025"), 3), QDate(2026, 2, 28));   // calendar months
}

// Checks the small pure functions behind the deposit and referral pages. They work on records and
// texts alone, so no window, database or exchange is needed here.
TEST(OptionRules, TierLineReferenceBankAccountAndDiscounts) {
    const QString tr = Encipher(QStringLiteral("true"));
    RInvestor investor;
    // With no tier flag set, the text passed as the third argument comes back unchanged, so a
    // caller can hand in what its label already shows.
    EXPECT_EQ(atopt::MinimumDepositLine(investor, tr, QStringLiteral("before")), QStringLiteral("before"));
    investor.lite = tr;
    investor.medium = tr;   // two tiers: the higher one
    EXPECT_EQ(atopt::MinimumDepositLine(investor, tr, {}), QStringLiteral("The minimum deposit is equivalent 10 000 USD."));
    // Now all three flags are set and the highest tier again decides: 15 000 instead of 10 000.
    investor.profi = tr;
    EXPECT_EQ(atopt::MinimumDepositLine(investor, tr, {}), QStringLiteral("The minimum deposit is equivalent 15 000 USD."));

    // The reference comes back enciphered. Deciphered, it is AT, the login, the currency and the
    // address joined by underscores.
    EXPECT_EQ(Decipher(atopt::DepositReference("demo", "EUR", "addr1")), QStringLiteral("AT_demo_EUR_addr1"));
    ROptions o;
    // Four different values are used so that an account taken from the wrong currency, or an IBAN
    // exchanged with a SWIFT code, would show up.
    o.EUR_IBAN = Encipher("AT01");
    o.EUR_SWIFTCODE = Encipher("EURSWIFT");
    o.USD_IBAN = Encipher("US01");
    o.USD_SWIFTCODE = Encipher("USDSWIFT");
    EXPECT_EQ(atopt::ServiceBankAccountFor(o, "EUR").iban, QStringLiteral("AT01"));
    EXPECT_EQ(atopt::ServiceBankAccountFor(o, "USD").swift, QStringLiteral("USDSWIFT"));
    // A currency without an account of its own yields an empty account, not the one of another
    // currency.
    EXPECT_TRUE(atopt::ServiceBankAccountFor(o, "CHF").iban.isEmpty());

    // The discount as a share of the fee: 0.1 / 0.5 = 0.2, so 20 percent. The next case, 1 / 3,
    // shows the result cut to two decimals.
    EXPECT_EQ(atopt::DiscountPercent("0.5", D("0.1")), D("20"));
    EXPECT_EQ(atopt::DiscountPercent("3", D("1")), D("33.33"));
    // A fee that is empty, zero in whatever spelling, or unreadable gives zero percent, so the
    // division is not attempted with it.
    for (const char* fee : {"", "0", "0.0", "0.00", "x"}) EXPECT_EQ(atopt::DiscountPercent(fee, D("0.1")), Decimal()) << fee;
    EXPECT_EQ(atopt::DiscountPercent("2", Decimal()), Decimal());

    EXPECT_EQ(atopt::TitleOf("Female"), QStringLiteral("Mrs."));
    EXPECT_EQ(atopt::TitleOf("Other"), QStringLiteral("Mr."));
}

TEST(OptionRules, CoinSearchAndProgramChoice) {
    // Each item pairs a code with a name. Searching "bit" finds BTC through its name BITCOIN and
    // WBIT through its code; ETH matches in neither. Case is ignored, and an empty search keeps
    // the whole list.
    const QList<atopt::CoinItem> coins = {{"BTC", "BITCOIN"}, {"WBIT", "WRAPPED"}, {"ETH", "ETHEREUM"}};
    const auto found = atopt::FilterCoins(coins, QStringLiteral("bit"));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[1].coin, QStringLiteral("WBIT"));
    EXPECT_EQ(atopt::FilterCoins(coins, {}).size(), 3);

    const QString tr = Encipher(QStringLiteral("true"));
    const QString fl = Encipher(QStringLiteral("false"));
    // The choice fills all three flags: the chosen one holds the enciphered "true" and the others
    // the enciphered "false", not an empty text. Comparing enciphered texts works because the same
    // plain text gives the same result each time.
    const atopt::ProgramChoice pro = atopt::ChoiceOf(atopt::Program::Professional, tr);
    EXPECT_EQ((QStringList{pro.lite, pro.medium, pro.profi}), (QStringList{fl, fl, tr}));
    EXPECT_EQ(atopt::PortfolioTextOf(atopt::Program::Professional, 150), QStringLiteral("150 cryptocurrencies"));
    EXPECT_EQ(atopt::DepositTextOf(atopt::Program::Lite), QStringLiteral("5 000 USD"));
}

TEST(OptionRules, InitialInvestmentLinesWithAndWithoutRecordedValues) {
    RInvestor none;
    // The five texts come in a fixed order, the BTC balance first, the connection flag and date
    // last. Where nothing is recorded, the numbers fall back to zeros and the last two to "no".
    EXPECT_EQ(atopt::InitialInvestmentValues(none), (QStringList{"0.00000000", "0.00", "0.00", "no", "no"}));
    RInvestor some;
    some.Initial_BTC_Balance = Encipher(QStringLiteral("0.50000"));
    some.Initial_USD_Balance = Encipher(QStringLiteral("45000.5"));
    some.Automated_Trading_Connected = Encipher(QStringLiteral("true"));
    some.Date_of_connection = Encipher(QStringLiteral("1.7.2026"));
    const QStringList v = atopt::InitialInvestmentValues(some);
    // The stored "0.50000" is shown as 0.5 would be, so trailing zeros are lost on the way.
    EXPECT_EQ(v[0], db::Database::ToReg(QStringLiteral("0.5")));
    EXPECT_EQ(v[1], db::Database::ToReg(QStringLiteral("45000.5")));
    // This value was not recorded, and it keeps its fallback although its neighbours are filled:
    // each line is decided on its own.
    EXPECT_EQ(v[2], QStringLiteral("0.00"));
    EXPECT_EQ(v[3], QStringLiteral("yes"));
    EXPECT_EQ(v[4], QStringLiteral("1.7.2026"));
}

TEST(OptionRules, KnobGaugeSpansThreeHundredDegrees) {
    KnobGauge g;
    g.setRange(0, 100);
    // The angle falls evenly from 240 to -60 degrees as the value rises, so the middle of the
    // range lies at 240 - 150 = 90. A value beyond the range is held at its end, as 150 becomes
    // 100 below.
    EXPECT_DOUBLE_EQ(g.angleOf(0), 240);
    EXPECT_DOUBLE_EQ(g.angleOf(100), -60);
    EXPECT_DOUBLE_EQ(g.angleOf(50), 90);
    g.setValue(150);
    EXPECT_EQ(g.value(), 100.0);
}

// ---- The windows against the sandbox and the seeded demo ------------------------------------

class OptionsWindow : public testing_support::SandboxSuite {
protected:
    // The order matters. The configuration has to be current before the account key is read from
    // it, the client has to be connected before the demo investor can be loaded, and the window
    // comes last so that it starts on a filled state. A failed assertion here ends the setup, and
    // the test body is then skipped.
    void SetUp() override {
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        QMap<QString, QString> values = sandbox->configValues();
        // Merges the two sets of values; for a key present in both, the fixture's value replaces
        // the sandbox's.
        values.insert(fixture->bootstrapValues());
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        const platform::Config& config = platform::Config::current();
        key = config.text(QStringLiteral("sandbox/account7_key"));
        sandbox->addAccount(key, config.text(QStringLiteral("sandbox/account7_secret")), {{"BTC", "0.45"}, {"EUR", "500"}});
        // The account gets an address for EUR but none for BTC. The deposit test relies on this:
        // the bank reference finds an address, while the BTC address has to be generated.
        sandbox->exchange().addAddress(key, QStringLiteral("EUR"), QStringLiteral("eur0address"), {});
        ASSERT_TRUE(fixture->connectClient(database, state));
        testing_support::makeClientCurrent(state, caches);
        caches.CurrencyList.replace(TQuillmontApi().GetCurrencies());  // as the currency refresh holds them
        loadDemo();
        settings::reloadPass(state, database);
        platform::setActivityLogger([this](const QString& s) { log << s; });
        fakes().dialogs.clear();
        window = std::make_unique<TForm102>(state, database);
    }
    // Takes things down in reverse of their use. The window goes first, while the state and
    // database it was built on still exist; the logger is removed because its lambda captures this
    // fixture; and the database connections are released before the test database is dropped. The
    // fakes are shared between tests, so the connection is put back online and the recorded
    // dialogs are emptied.
    void TearDown() override {
        window.reset();
        platform::setActivityLogger(nullptr);
        fakes().internet.setOnline(true);
        fakes().dialogs.clear();
        testing_support::clearClientCurrent();
        database.releaseConnections();
        fixture.reset();
    }
    // Puts the seeded investor "demo" into the program state, looked up by login key as the tests'
    // signed-in investor.
    void loadDemo() {
        auto demo = investor::loadInvestor(database.CON_4, investor::loginKey("demo"));
        ASSERT_TRUE(demo);
        state.Investor.replace(*demo);
    }
    // Writes straight into the settings table, with the key in plain text and the value
    // enciphered. The update succeeds even when no row matches, so the key must already be in the
    // seeded table.
    void setSetting(const char* key, const QString& plain) {
        QSqlQuery q(fixture->open());
        q.prepare(QStringLiteral("update %1 set c2=? where c1=?").arg(db::SettingsTableName()));
        q.addBindValue(Encipher(plain));
        q.addBindValue(QString::fromLatin1(key));
        ASSERT_TRUE(q.exec());
    }
    // Reads through a connection opened by the fixture, so the tests compare what has reached the
    // tables and not what a window still holds.
    QList<QStringList> rows(const QString& sql) { return testing_support::rowsOf(fixture->open(), sql); }
    QString investorKey() { return investor::investorKey(*state.Investor.snapshot()); }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    exchange::ExchangeCaches caches;
    // Declared after the database, state and caches, so it would be destroyed before them even
    // without the reset in the teardown.
    std::unique_ptr<TForm102> window;
    QStringList log;
    QString key;
};

TEST_F(OptionsWindow, MenuEntriesShowTheirPagesWithTheSeedAndLogTheirLines) {
    window->show();
    // The page is filled only once its read has been answered, after the showing call has
    // returned; without the wait the checks below could meet an unfilled page.
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
    EXPECT_EQ(log.first(), QStringLiteral("Automated trading option window #F102 opened"));
    EXPECT_EQ(window->currentPage(), window->Frame411);   // each showing starts on the strategy page
    EXPECT_EQ(window->Frame411->gauge->value(), 35.0);    // the seed's c58 is -35
    struct Entry {
        platform::MenuEntry entry;
        QWidget* page;
        const char* line;
    } entries[] = {
        {window->initialInvestment, window->Frame421, "initial investment card active"},
        {window->individualOptions, window->Frame471, "Options card active"},
        {window->cryptocurrencies, window->Frame631, "Cryptocurrencies card active"},
        {window->depositPreview, window->Frame401, "Deposit preview card active"},
        {window->withdrawalPreview, window->Frame441, "Wothdraw preview card active"},
        {window->deposit, window->Frame381, "Deposit card active"},
        {window->strategy, window->Frame411, "Investment strategy card active"},
    };
    // The strategy entry comes last in the table because its page is the one already open: this
    // way each click has to change the page, and an entry that did nothing would be caught.
    for (const Entry& e : entries) {
        log.clear();
        e.entry.caption->click();
        ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
        EXPECT_EQ(window->currentPage(), e.page) << e.line;
        // The log is emptied before each click, so its first line belongs to that entry. value(0)
        // gives an empty text when nothing was logged, so the check fails instead of the test
        // aborting.
        EXPECT_EQ(log.value(0), QStringLiteral("Automated trading option - ") + QLatin1String(e.line));
    }
    // Page contents from the seed.
    EXPECT_EQ(window->Frame421->btc->text(), QStringLiteral("0.5"));
    EXPECT_EQ(window->Frame421->connected->text(), QStringLiteral("yes"));
    EXPECT_EQ(window->Frame401->items.size(), 3);
    EXPECT_EQ(window->Frame401->items.first().coin, QStringLiteral("ETH"));   // newest first
    ASSERT_EQ(window->Frame441->items.size(), 2);
    EXPECT_EQ(window->Frame441->items.last().coin, QStringLiteral("ACCOUNT"));
    EXPECT_EQ(window->Frame441->items.last().state, QStringLiteral("CLOSED"));
    // The list must be long before the search, so that the drop to two rows and the return to the
    // full list show the search and its clearing at work.
    EXPECT_GE(window->Frame631->ControlList1->count(), 10);
    window->Frame631->Edit1->setText(QStringLiteral("bit"));
    window->Frame631->searchPicture->click();
    EXPECT_EQ(window->Frame631->ControlList1->count(), 2);   // BTC "Bitcoin" and BSV "Bitcoin SV"
    window->Frame631->clearPicture->click();
    EXPECT_GE(window->Frame631->ControlList1->count(), 10);

    // The demo chose lite; medium as well gives the medium minimum.
    EXPECT_EQ(window->Frame381->Label5->text(), QStringLiteral("The minimum deposit is equivalent 5 000 USD."));
    RInvestor two = state.Investor.get();
    // Changes a copy of the record, which is then put back whole. Lite stays set beside medium, so
    // the label has to move from 5 000 to 10 000 at the next opening of the page.
    two.medium = state.sc.snapshot()->TR;
    state.Investor.replace(two);
    window->deposit.caption->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
    EXPECT_EQ(window->Frame381->Label5->text(), QStringLiteral("The minimum deposit is equivalent 10 000 USD."));

    // Offline the commands do nothing.
    fakes().internet.setOnline(false);
    // The deposit page is still open from the click above, so an ignored command leaves exactly
    // that page in place.
    window->initialInvestment.caption->click();
    EXPECT_EQ(window->currentPage(), window->Frame381);
}

TEST_F(OptionsWindow, DepositPageGeneratesTheMissingAddressOnceAndFormsTheReference) {
    // Counts the recorded POST requests to the addresses path. Reading addresses uses GET and is
    // left out, so the number is that of addresses asked to be generated.
    auto generations = [&] {
        int n = 0;
        for (const auto& r : sandbox->requests())
            if (r.method == QLatin1String("POST") && r.path.startsWith(sandbox->path("addresses"))) ++n;
        return n;
    };
    state.Options.update([](ROptions& o) { o.EUR_IBAN = Encipher(QStringLiteral("AT00 0001")); });
    window->Deposit();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
    const QString first = window->Frame381->Edit3->text();
    EXPECT_FALSE(first.isEmpty());
    // The second opening finds the address generated by the first: the same text shows and the
    // count stays at one.
    window->Deposit();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
    EXPECT_EQ(window->Frame381->Edit3->text(), first);
    EXPECT_EQ(generations(), 1);
    EXPECT_EQ(window->Frame381->Label2->text(), QStringLiteral("Default cryptocurrency : BTC"));
    // The reference uses the address of the bank currency, EUR, which the setup registered, and
    // not the BTC address shown in the edit box above.
    EXPECT_EQ(Decipher(window->Frame381->RichEdit1->text()), QStringLiteral("AT_demo_EUR_eur0address"));
    EXPECT_EQ(window->Frame381->RichEdit2->text(), QStringLiteral("AT00 0001"));

    // Addresses the exchange does not give are no account without one:
    // nothing is generated, and neither an address nor a reference shows.
    {
        // Only GET fails here. A POST would still pass and be counted, so treating the failed read
        // as "no address yet" would raise the count to two. The lambda is called on the spot just
        // to set the method before the trap is handed over.
        sandbox->setTrap(sandbox->path("addresses"), [] {
            testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
            fails.method = "GET";
            return fails;
        }());
        window->Deposit();
        ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
        EXPECT_EQ(generations(), 1);
        EXPECT_TRUE(window->Frame381->Edit3->text().isEmpty());
        EXPECT_EQ(window->Frame381->Edit3->placeholderText(), atopt::kAddressNotRead);
        // The bank tab reads the addresses in its own show handler, so the failed read has to be
        // handled there as well as in Deposit.
        testing_support::handled([&] { return window->Frame381->TabSheet3Show(); });
        ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
        EXPECT_TRUE(window->Frame381->RichEdit1->text().isEmpty());
        EXPECT_EQ(window->Frame381->RichEdit1->placeholderText(), atopt::kAddressNotRead);
        // With the failure gone, the next opening shows the earlier address again and takes the
        // placeholder away, so a failed read leaves no lasting mark.
        sandbox->clearTraps();
        window->Deposit();
        ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
        EXPECT_EQ(window->Frame381->Edit3->text(), first);
        EXPECT_TRUE(window->Frame381->Edit3->placeholderText().isEmpty());
    }

    // A bank currency other than EUR or USD: empty bank boxes, still a reference.
    RInvestor inv = state.Investor.get();
    inv.BankCurrency = Encipher(QStringLiteral("CHF"));
    state.Investor.replace(inv);
    testing_support::handled([&] { return window->Frame381->TabSheet3Show(); });
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
    EXPECT_TRUE(window->Frame381->RichEdit2->text().isEmpty());
    EXPECT_TRUE(window->Frame381->RichEdit3->text().isEmpty());
    // The account has no CHF address either, so the reference ends with a bare underscore.
    EXPECT_EQ(Decipher(window->Frame381->RichEdit1->text()), QStringLiteral("AT_demo_CHF_"));

    // No key pair: the configuration text; deposits closed while trading runs.
    inv.AK.clear();
    state.Investor.replace(inv);
    testing_support::handled([&] { return window->Frame381->TabSheet3Show(); });
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
    // isHidden tells the panel's own state, which does not depend on whether the window around it
    // is shown.
    EXPECT_TRUE(window->Frame381->Panel1->isHidden());
    // Added to the same copy, which still lacks the key and keeps CHF; the refusal is reported in
    // a box.
    inv.DepositEnabled = Encipher(QStringLiteral("false"));
    state.Investor.replace(inv);
    window->Deposit();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the page's read answered
    EXPECT_EQ(fakes().dialogs.texts().last(), QStringLiteral("Can not deposit now. Automated trading is running"));
}

// Follows the checks of Withdraw from the ban through the verification date and the
// administrator's switch to the lock. The period and the switch are both evaluated before
// refusing, so two boxes can appear for one call, while a ban is answered alone.
TEST_F(OptionsWindow, WithdrawGatesInOrder) {
    int codeWindows = 0;
    // Replaces the opening of the code window by a counter, so the test can tell how often it
    // would have opened.
    window->openWithdrawalCode = [&] { ++codeWindows; };
    // Hands over the boxes shown since the last call and empties the list, so each check sees just
    // the messages of its own step.
    auto messages = [] {
        const QStringList t = fakes().dialogs.texts();
        fakes().dialogs.clear();
        return t;
    };
    // Banned.
    RInvestor inv = state.Investor.get();
    inv.Banned = true;
    state.Investor.replace(inv);
    window->show();
    EXPECT_FALSE(window->withdraw.isEnabled());
    // Calls the method directly although the menu entry is disabled: the refusal has to come from
    // the method too, not from the entry alone.
    window->Withdraw();
    EXPECT_EQ(messages(), QStringList{"You are from banned country. Can not continue"});
    inv.Banned = false;
    state.Investor.replace(inv);

    // Too early (verified today, three months) and switched off: both boxes, nothing opens.
    setSetting("M_TS4", QStringLiteral("tssOn"));
    setSetting("M_TS9", QStringLiteral("tssOff"));
    window->Withdraw();
    const QStringList both = messages();
    ASSERT_EQ(both.size(), 2);
    // The message goes on with a date that depends on the day of the run, so only its fixed
    // beginning is compared.
    EXPECT_TRUE(both[0].startsWith(QStringLiteral("Too early for withdraw. Minimum 3 months from date of identity verification ")));
    EXPECT_EQ(both[1], QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later"));
    EXPECT_EQ(codeWindows, 0);
    EXPECT_NE(window->currentPage(), window->Frame461);

    // Allowed and locked: the code window; unlocked: the page at once.
    setSetting("M_TS4", QStringLiteral("tssOff"));
    setSetting("M_TS9", QStringLiteral("tssOn"));
    window->Withdraw();
    EXPECT_EQ(codeWindows, 1);
    EXPECT_TRUE(messages().isEmpty());
    // setChecked emits no clicked signal, so the box is simply ticked without a user's click on
    // it. With it ticked, Withdraw skips the code window and the counter stays at one.
    window->CheckBox1->setChecked(true);
    window->Withdraw();
    EXPECT_EQ(codeWindows, 1);
    EXPECT_EQ(window->currentPage(), window->Frame461);
    EXPECT_EQ(window->Frame461->Label6->text(), QStringLiteral("We use BTC as preferred withdrawal cryptocurrency"));

    // The administrator's switch alone refuses: its box only, nothing opens.
    window->Select_Frame(QStringLiteral("frame411"));
    setSetting("M_TS9", QStringLiteral("tssOff"));
    window->Withdraw();
    EXPECT_EQ(messages(), QStringList{"Withdrawal is temporary disabled by administrator. Try again later"});
    EXPECT_EQ(codeWindows, 1);
    EXPECT_NE(window->currentPage(), window->Frame461);
    setSetting("M_TS9", QStringLiteral("tssOn"));

    // Never verified: a box and no page.
    window->Select_Frame(QStringLiteral("frame411"));
    // The minimum period is off and the administrator's switch is on again at this point, so the
    // single box comes from the missing date itself.
    inv.Date_of_Identity_Verification.clear();
    state.Investor.replace(inv);
    window->Withdraw();
    EXPECT_EQ(messages().size(), 1);
    EXPECT_NE(window->currentPage(), window->Frame461);
}

// The menu command and the unlock box both depend on the number of months in NB2. An unreadable
// number must close both, even for an investor verified long ago, instead of counting as zero
// months.
TEST_F(OptionsWindow, AMinimumPeriodThatCannotBeReadRefusesBothWithdrawalGates) {
    int codeWindows = 0, dialogs = 0;
    window->openWithdrawalCode = [&] { ++codeWindows; };
    window->openUnlockDialog = [&] { ++dialogs; };
    // Verified long ago: any readable period is over.
    RInvestor inv = state.Investor.get();
    inv.Date_of_Identity_Verification = Encipher(QStringLiteral("01.01.2020"));
    // The unlock box first asks for a verified investor; without this flag it would refuse for
    // that reason and the period would not be reached.
    inv.IsVerified = state.sc.snapshot()->TR;
    state.Investor.replace(inv);
    setSetting("M_TS4", QStringLiteral("tssOn"));
    setSetting("M_TS9", QStringLiteral("tssOn"));
    window->show();
    for (const char* months : {"3.0", "", "three"}) {
        state.Options.update([&](ROptions& o) { o.NB2 = Encipher(QString::fromLatin1(months)); });
        fakes().dialogs.clear();
        window->withdraw.caption->click();
        EXPECT_EQ(fakes().dialogs.texts(), QStringList{at::kUnknownPeriod}) << months;
        EXPECT_NE(window->currentPage(), window->Frame461) << months;
        fakes().dialogs.clear();
        window->CheckBox1->click();
        // A click ticks a check box before its handler can refuse, so the refusal has to take the
        // tick back.
        EXPECT_FALSE(window->CheckBox1->isChecked()) << months;
        EXPECT_EQ(fakes().dialogs.texts(), QStringList{at::kUnknownPeriod}) << months;
    }
    EXPECT_EQ(codeWindows + dialogs, 0);
    // A whole number of months lets both through.
    state.Options.update([](ROptions& o) { o.NB2 = Encipher(QStringLiteral("3")); });
    fakes().dialogs.clear();
    // The withdrawal comes before the unlock box: with the box still unticked it has to ask for
    // the code, which is what the counter expects.
    window->withdraw.caption->click();
    window->CheckBox1->click();
    EXPECT_TRUE(fakes().dialogs.texts().isEmpty());
    EXPECT_EQ(codeWindows, 1);
    EXPECT_EQ(dialogs, 1);
}

// Two conditions are checked in turn, the verification and then the minimum period. A refusal
// shows one box, leaves the check box unticked and does not open the dialog.
TEST_F(OptionsWindow, UnlockBoxOpensTheDialogOnlyForVerifiedInvestorsOutsideThePeriod) {
    int dialogs = 0;
    window->openUnlockDialog = [&] { ++dialogs; };
    RInvestor inv = state.Investor.get();
    // A verification still in progress counts as not verified; only the enciphered "true" lets the
    // click go on.
    inv.IsVerified = Encipher(QStringLiteral("waiting"));
    state.Investor.replace(inv);
    window->CheckBox1->click();
    EXPECT_FALSE(window->CheckBox1->isChecked());
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Only for verified users"});
    fakes().dialogs.clear();

    inv.IsVerified = state.sc.snapshot()->TR;
    state.Investor.replace(inv);
    state.Options.update([](ROptions& o) { o.ForceMinPeriod = Encipher(QStringLiteral("tssOn")); });
    window->CheckBox1->click();
    EXPECT_FALSE(window->CheckBox1->isChecked());
    // This message counts from the start of automated trading, while the one of the Withdraw
    // command counts from the identity verification.
    EXPECT_EQ(fakes().dialogs.texts(),
              QStringList{"Too early for withdraw. Minimum 3 months from date of automated trading start."});
    EXPECT_EQ(dialogs, 0);

    state.Options.update([](ROptions& o) { o.ForceMinPeriod = Encipher(QStringLiteral("tssOff")); });
    window->CheckBox1->click();
    EXPECT_EQ(dialogs, 1);
}

// Follows an account request through its traces: the dialogs, the row in the table, the message
// copy and the preview. Then it checks that a pending request blocks the next one and that a
// closed one does not.
TEST_F(OptionsWindow, OneAccountRequestAtATimeWithItsRowMailCopyAndPreview) {
    TFrame46* page = window->Frame461;
    page->Edit4->setText(QStringLiteral("bc1qdestination"));
    // The click yields a status once the question is answered with yes, which the fake dialogs do
    // unless told otherwise. A "No" yields no status at all, as the nullopt below shows.
    EXPECT_EQ(testing_support::handled([&] { return page->Label28Click(); }), atopt::RequestStatus::Stored);
    EXPECT_EQ(fakes().dialogs.questions(), QStringList{"Are You sure You want to send withdrawal request ???"});
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Withdrawal request sent"});
    const QString table = db::Schema::physicalName(QStringLiteral("Withdrawals"));
    const auto written = rows(QStringLiteral("select c16,c17,c18,c19,c20,c21,c7,c8,c23 from %1 where c1='%2' order by id desc")
                                  .arg(table, investorKey()));
    // Two rows come from the seed and one from this request; ordering by descending id puts the
    // new one first.
    ASSERT_EQ(written.size(), 3);
    const QStringList& r = written.first();
    EXPECT_TRUE(QDate::fromString(Decipher(r[0]), QStringLiteral("dd.MM.yyyy")).isValid()) << Decipher(r[0]).toStdString();
    EXPECT_EQ(Decipher(r[2]), QStringLiteral("account"));
    // The request took the share of 50 without a choice being made. The "false" that follows in
    // c20 means that trading continues; the preview turns the two into "50% of profit" and
    // "continue trading".
    EXPECT_EQ(Decipher(r[3]), QStringLiteral("50"));
    EXPECT_EQ(Decipher(r[4]), QStringLiteral("false"));
    EXPECT_EQ(Decipher(r[5]), QStringLiteral("pending"));
    EXPECT_EQ(Decipher(r[6]), QStringLiteral("bc1qdestination"));
    EXPECT_EQ(Decipher(r[7]), QString());
    EXPECT_EQ(r[8], state.sc.snapshot()->TR);
    // The in-app copy to "1_demo".
    const auto copies = rows(QStringLiteral("select c1 from %1 where c2='%2'")
                                 .arg(db::Schema::physicalName(QStringLiteral("Messages")), Encipher(QStringLiteral("1_demo"))));
    // The row is found by its enciphered recipient, which works because enciphering the same text
    // again gives the same result.
    EXPECT_EQ(copies.size(), 1);
    // The preview with the new row first.
    EXPECT_EQ(window->currentPage(), window->Frame441);
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the preview's read answered
    ASSERT_FALSE(window->Frame441->items.isEmpty());
    const atopt::WithdrawalItem& item = window->Frame441->items.first();
    EXPECT_EQ(item.coin, QStringLiteral("ACCOUNT"));
    EXPECT_EQ(item.state, QStringLiteral("PENDING"));
    EXPECT_EQ(item.trading, QStringLiteral("continue trading"));
    EXPECT_EQ(item.share, QStringLiteral("50% of profit"));
    EXPECT_TRUE(item.payoutDate.isEmpty());

    // A second one is refused while the first is pending.
    fakes().dialogs.clear();
    EXPECT_EQ(testing_support::handled([&] { return page->Label28Click(); }), atopt::RequestStatus::AlreadyPending);
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"There is another Your account withdrawal request. You can not insert "
                                                   "more than one request of this type"});
    // Closed by the service: all funds with "25 %" still ticked.
    QSqlQuery q(fixture->open());
    // The statement has no condition, so it closes each row of the table, the seeded ones
    // included, and nothing pending is left to block the next request.
    ASSERT_TRUE(q.exec(QStringLiteral("update %1 set c21='%2'").arg(table, Encipher(QStringLiteral("closed")))));
    // All funds outweighs the share that is still ticked: the stored row gets 100 instead of 25,
    // and c20 turns true, which the preview shows as "finish trading".
    page->RadioButton3->setChecked(true);
    page->RadioButton2->setChecked(true);
    // Covers the next question only; the click after it is answered with yes again.
    fakes().dialogs.answerNext(false);   // "No": nothing happens
    EXPECT_EQ(testing_support::handled([&] { return page->Label28Click(); }), std::nullopt);
    EXPECT_EQ(testing_support::handled([&] { return page->Label28Click(); }), atopt::RequestStatus::Stored);
    const auto last = rows(QStringLiteral("select c19,c20 from %1 where c1='%2' order by id desc").arg(table, investorKey()));
    // Three rows before and one new one: neither the refused request nor the one answered with
    // "No" left a row.
    EXPECT_EQ(last.size(), 4);
    EXPECT_EQ(Decipher(last.first()[0]), QStringLiteral("100"));
    EXPECT_EQ(last.first()[1], state.sc.snapshot()->TR);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_FALSE(window->Frame441->items.isEmpty());
    EXPECT_EQ(window->Frame441->items.first().trading, QStringLiteral("finish trading"));
}

// Controls may change before the options page has been opened, for example while defaults are set.
// Writing is held back until then, so such changes cannot overwrite what the investor stored.
TEST_F(OptionsWindow, OptionsAreWrittenOnlyAfterTheOptionsPageOpened) {
    TFrame47* f = window->Frame471;
    int applied = 0;
    f->applyPointsPerPage = [&](int points) { applied = points; };
    // Reads the investor's options from the database on each call. A key without a row gives an
    // empty text, which is how the checks below tell that nothing was written.
    auto stored = [&](const char* key) {
        for (const options::OptionRow& r : options::readOptions(database.CON_4, investorKey()))
            if (r.key == QLatin1String(key)) return r.value;
        return QString();
    };
    // The number of points is kept between 60 and 180: 25 ends as 60 here, and 500 as 180 further
    // down.
    f->NumberBox1->setValue(25);
    f->update.caption->click();
    EXPECT_EQ(f->NumberBox1->value(), 60);
    EXPECT_EQ(applied, 60);              // the chart gets it all the same
    EXPECT_TRUE(stored("NB1").isEmpty());
    f->RadioButton2->click();
    // Waits although no write is expected: a choice is stored off the window thread, so checking
    // at once could miss a wrong write still on its way.
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(stored("OB").isEmpty());

    window->individualOptions.caption->click();
    f->NumberBox1->setValue(500);
    f->update.caption->click();
    // Read without a wait, unlike the choices below: the number of points is already stored when
    // the click returns.
    EXPECT_EQ(stored("NB1"), QStringLiteral("180"));
    EXPECT_EQ(applied, 180);
    f->NumberBox1->setValue(25);
    f->update.caption->click();
    EXPECT_EQ(stored("NB1"), QStringLiteral("60"));
    f->RadioButton2->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());  // the choices are stored off the window thread
    EXPECT_EQ(stored("OB"), QStringLiteral("by_date"));
    f->ToggleSwitch2->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    // The option is stored as "tssOFF", spelled differently from the "tssOff" of the settings
    // table; the comparison here is exact.
    EXPECT_EQ(stored("TS2"), QStringLiteral("tssOFF"));

    // A new login: defaults, writing off.
    f->ResetToDefaults();
    // With UpdateDB at 0, moving the controls back to their defaults writes nothing, so the stored
    // "by_date" is still there at the end, although the page shows the default choice.
    EXPECT_EQ(f->UpdateDB, 0);
    EXPECT_TRUE(f->RadioButton1->isChecked());
    EXPECT_TRUE(f->ToggleSwitch2->isChecked());
    EXPECT_EQ(f->NumberBox1->value(), 60);
    EXPECT_EQ(stored("OB"), QStringLiteral("by_date"));
}

TEST_F(OptionsWindow, ReferralWindowFiguresReferrerAndInvited) {
    TForm69 referral(state, database);
    // Both lookups are replaced by fixed answers, so the figures follow from the numbers given
    // here: a fee of 0.5 less the discount of 0.1 leaves 0.4, and 0.1 of 0.5 is 20 percent.
    referral.discount = [](const QString& code) { return code == QLatin1String("RITA0001") ? D("0.1") : Decimal(); };
    referral.invitingDiscount = [](const QString&) { return Decimal(); };
    state.Options.update([](ROptions& o) { o.Fees = Encipher(QStringLiteral("0.5")); });
    testing_support::asOpening([&] { return referral.FormShow(); });
    EXPECT_EQ(referral.fee->text(), QStringLiteral("0.4 % BTC eqv."));
    EXPECT_EQ(referral.referred->text(), QStringLiteral("20 %"));
    EXPECT_EQ(referral.inviting->text(), QStringLiteral("0 %"));
    EXPECT_EQ(referral.share->text(), QStringLiteral("20 %"));
    EXPECT_EQ(referral.myReferal->text(), QStringLiteral("My referal : Mrs. Rita, automated trading active is true"));
    const QStringList invited = referral.invited->toPlainText().split(QLatin1Char('\n'));
    // The number of lines is checked apart from their contents, as the order of the invited
    // investors is left open.
    EXPECT_EQ(invited.size(), 2);
    EXPECT_TRUE(invited.contains(QStringLiteral("Mr. Ivan, automated trading active is true")));
    EXPECT_TRUE(invited.contains(QStringLiteral("Mrs. Ines, automated trading active is false")));

    // A referrer without automated trading; an invited investor with an empty c62.
    ASSERT_TRUE(fixture->setInvestorColumn(QStringLiteral("rita"), QStringLiteral("c62"), Encipher(QStringLiteral("false"))));
    ASSERT_TRUE(fixture->setInvestorColumn(QStringLiteral("ines"), QStringLiteral("c62"), QString()));
    testing_support::asOpening([&] { return referral.FormShow(); });
    EXPECT_EQ(referral.myReferal->text(), QStringLiteral("I have no referal investor"));
    EXPECT_TRUE(referral.invited->toPlainText().contains(QStringLiteral("Mrs. Ines, automated trading active is false")));
    // A zero fee written "0.0" shows 0 %.
    state.Options.update([](ROptions& o) { o.Fees = Encipher(QStringLiteral("0.0")); });
    testing_support::asOpening([&] { return referral.FormShow(); });
    EXPECT_EQ(referral.referred->text(), QStringLiteral("0 %"));
}

TEST_F(OptionsWindow, ProgramChoiceStartsFromMediumAndNeedsTheThreeConfirmations) {
    TForm64 choice;
    QList<atopt::ProgramChoice> stored;
    bool online = true;
    // Keeps each choice handed over and reports false while offline. The window takes false as not
    // stored, stays open and offers the way out.
    choice.storeChoice = [&](const atopt::ProgramChoice& c) {
        if (!online) return false;
        stored << c;
        return true;
    };
    const QString tr = state.sc.snapshot()->TR;
    const QString fl = Encipher(QStringLiteral("false"));
    choice.show();
    EXPECT_TRUE(choice.RadioButton2->isChecked());
    EXPECT_FALSE(choice.continueCommand.isEnabled());
    choice.CheckBox1->click();
    choice.CheckBox2->click();
    EXPECT_FALSE(choice.continueCommand.isEnabled());
    choice.CheckBox3->click();
    EXPECT_TRUE(choice.continueCommand.isEnabled());
    // Taking back one confirmation withdraws the command again, so it depends on the present state
    // of all three boxes and not on their having been ticked once.
    choice.CheckBox2->click();
    EXPECT_FALSE(choice.continueCommand.isEnabled());
    choice.CheckBox2->click();
    choice.continueCommand.caption->click();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ((QStringList{stored[0].lite, stored[0].medium, stored[0].profi}), (QStringList{fl, tr, fl}));
    EXPECT_TRUE(choice.confirmed());
    EXPECT_FALSE(choice.isVisible());
    EXPECT_TRUE(state.NewInvestor.medium.isEmpty());   // the registration record stays untouched

    // Second showing: Medium again; Professional stores c72.
    choice.show();
    EXPECT_TRUE(choice.RadioButton2->isChecked());
    // A new showing clears the first confirmation, so the command needs a fresh tick even though
    // the second one was kept.
    EXPECT_FALSE(choice.CheckBox1->isChecked());
    EXPECT_TRUE(choice.CheckBox2->isChecked());   // kept from the earlier showing
    choice.RadioButton3->click();
    EXPECT_EQ(choice.depositText->text(), QStringLiteral("15 000 USD"));
    choice.CheckBox1->click();
    // Offline: a message and the way out, nothing stored.
    online = false;
    choice.continueCommand.caption->click();
    EXPECT_TRUE(choice.isVisible());
    EXPECT_TRUE(choice.cancelCommand.caption->isVisibleTo(&choice));
    online = true;
    // The same window can try again after the failure: its choice and confirmations are still in
    // place, and the second entry is stored.
    choice.continueCommand.caption->click();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[1].profi, tr);
    EXPECT_EQ(stored[1].medium, fl);

    // The way out leaves without a choice.
    choice.show();
    online = false;
    // The first confirmation has to be ticked anew after the showing; the failed attempt that
    // follows is what brings up the way out used next.
    choice.CheckBox1->click();
    choice.continueCommand.caption->click();
    choice.cancelCommand.caption->click();
    EXPECT_FALSE(choice.isVisible());
    // The earlier showings ended confirmed, so this also shows that the answer belongs to the
    // latest showing and is not carried over.
    EXPECT_FALSE(choice.confirmed());
    EXPECT_EQ(stored.size(), 2);
}

} // namespace atopt_test
