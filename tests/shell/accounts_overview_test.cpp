// The accounts overview: the valuations over balances and tickers, the detail
// rows, and the whole overview of the demo investor's seven accounts against
// the sandbox exchange and the wallet table of a development database.
#include "shell/accounts_overview.h"
#include "shell/accounts_overview_window.h"
#include "shell/calculator_window.h"
#include "shell/product_hub_window.h"
#include "shell/utilities_toolbar_window.h"

#include "core/cipher.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "platform/config.h"
#include "platform/window_base.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QRegularExpression>
#include <QLineEdit>
#include <QSqlQuery>
#include <QPieSeries>
#include <QPieSlice>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using overview::ValueStatus;

namespace overview_test {

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TTickers tickers(std::initializer_list<std::pair<const char*, const char*>> bids) {
    TTickers t;
    for (const auto& [symbol, bid] : bids) {
        TTicker k;
        k.Symbol = QString::fromLatin1(symbol);
        k.BidRate = exchange::FigureOf(QString::fromLatin1(bid));
        k.AskRate = exchange::FigureOf(QString::fromLatin1(bid));
        t.Add(k);
    }
    return t;
}

TBalances balances(std::initializer_list<std::pair<const char*, const char*>> amounts) {
    TBalances b;
    for (const auto& [currency, amount] : amounts) {
        TBalance x;
        x.Currency = QString::fromLatin1(currency);
        x.Available = x.Balance = D(amount);
        b.Add(x);
    }
    return b;
}

// The markets an exchange lists: a holding priced only on a market it does not
// list counts 0; a listed market whose price an answer lacks is a price not read.
exchange::Listing listing(std::initializer_list<const char*> symbols) {
    TMarkets markets;
    for (const char* s : symbols) {
        TMarket m;
        m.Symbol = QString::fromLatin1(s);
        markets.Add(m);
    }
    return exchange::Listing(markets);
}
const exchange::Listing kListed = listing({"ETH-BTC", "LTC-BTC", "BTC-USD", "BTC-EUR", "USD-EUR"});

TEST(AutomatedTradingValue, CoinsThroughBtcLessTheFeeAndBtcAtItsOwnAmount) {
    const TTickers t = tickers({{"ETH-BTC", "0.05"}, {"BTC-USD", "90000"}, {"BTC-EUR", "80000"}});
    const auto r = overview::Calculate_AccountBalance(
        {{"BTC", D("0.5")}, {"eth", D("2")}, {"NOC", D("100")}}, t, kListed);  // NOC has no market
    const Decimal btc = D("0.5") + D("2") * D("0.05") * D("0.9975");
    EXPECT_EQ(r.inEUR, (D("80000") * D("0.9975") * btc).roundTo(2));
    EXPECT_EQ(r.inEUR, D("47860.05"));
    EXPECT_EQ(r.inUSD, (D("90000") * D("0.9975") * btc).roundTo(2));
    // A listed market whose price the answer lacked gives no value (never a
    // partial one, never 0): the fiat's, or a held coin's.
    EXPECT_EQ(overview::Calculate_AccountBalance({{"BTC", D("1")}}, TTickers{}, kListed).inUSD, std::nullopt);
    const auto noLtc = overview::Calculate_AccountBalance({{"BTC", D("0.5")}, {"LTC", D("3")}}, t, kListed);
    EXPECT_EQ(noLtc.inUSD, std::nullopt);
    EXPECT_EQ(noLtc.inEUR, std::nullopt);
    // Without the exchange's market list every missing price is one not read.
    EXPECT_EQ(overview::Calculate_AccountBalance({{"NOC", D("100")}}, t).inEUR, std::nullopt);
}

TEST(ExchangeAccountValue, RulesPerCurrencyForBothBankCurrencies) {
    const TTickers t = tickers({{"ETH-BTC", "0.05"}, {"BTC-EUR", "80000"}, {"BTC-USD", "90000"}, {"USD-EUR", "0.9"}});
    const struct {
        const char* bank;
        TBalances held;
        const char* expected;
    } cases[] = {
        {"EUR", balances({{"BTC", "0.5"}}), "40000"},
        {"eur", balances({{"EUR", "12.345"}}), "12.35"},             // rounded to 2 decimals
        {"EUR", balances({{"USD", "100"}}), "90"},                   // the other fiat times USD-EUR
        {"USD", balances({{"EUR", "90"}}), "100"},                   // divided by it
        {"EUR", balances({{"ETH", "2"}, {"BTC", "0.1"}}), "16000"},  // coins through BTC, no fee
        {"EUR", balances({{"BTXCRD", "1000"}, {"NOC", "5"}}), "0"},  // credit token and coin without market
        {"CHF", balances({{"CHF", "10"}, {"BTC", "1"}}), "10"},      // no BTC-CHF price: BTC adds nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(overview::Calc(c.held, t, QString::fromLatin1(c.bank), kListed), D(c.expected))
            << c.bank << " " << c.expected;
    // Without a USD-EUR market the other fiat adds nothing (and never divides by zero).
    EXPECT_EQ(overview::Calc(balances({{"EUR", "90"}, {"USD", "1"}}), tickers({}), "USD", listing({})), D("1"));
    // A listed market the tickers answer lacked: no value, never the total of the rest.
    for (const char* missing : {"USD-EUR", "BTC-EUR", "ETH-BTC"}) {
        TTickers partial;
        for (const TTicker& k : t)
            if (k.Symbol != QLatin1String(missing)) partial.Add(k);
        EXPECT_EQ(overview::Calc(balances({{"EUR", "10"}, {"USD", "100"}, {"ETH", "2"}, {"BTC", "0.1"}}), partial, "EUR",
                                 kListed),
                  std::nullopt)
            << missing;
    }
    // A holding of 0 needs no price.
    EXPECT_EQ(overview::Calc(balances({{"EUR", "10"}, {"LTC", "0"}}), t, "EUR", kListed), D("10"));
}

TEST(OverviewDetailRows, ZeroBalanceFilterSearchAndCreditToken) {
    const TBalances held = balances({{"BTC", "0.5"}, {"ETH", "0"}, {"BTXCRD", "7"}, {"USDT", "12.50"}, {"TET", "-1"}});
    const auto currencies = [](const QList<QStringList>& rows) {
        QStringList out;
        for (const QStringList& r : rows) out << r.value(0);
        return out;
    };
    EXPECT_EQ(currencies(overview::DetailRows(held, false, {})), (QStringList{"BTC", "USDT"}));
    EXPECT_EQ(currencies(overview::DetailRows(held, true, {})), (QStringList{"BTC", "ETH", "USDT", "TET"}));
    EXPECT_EQ(currencies(overview::DetailRows(held, true, "et")), (QStringList{"ETH", "TET"}));
    EXPECT_EQ(currencies(overview::DetailRows(held, false, "xcrd")), QStringList{});
    EXPECT_EQ(overview::DetailRows(held, false, "usdt").value(0), (QStringList{"USDT", "12.5"}));
}

// ---- The demo investor against the sandbox ---------------------------------------------

class DemoOverview : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        keys = testing_support::addDemoSandboxAccounts(*sandbox);
        testing_support::configureSandboxClient(*sandbox, *fixture);
        // A client of its own: the window's reads run as its workers.
        ASSERT_TRUE(fixture->connectClient(database, state));

        auto demo = investor::loadInvestor(database.CON_4, investor::loginKey("demo"));
        ASSERT_TRUE(demo);
        testing_support::wrapDemoSandboxPairs(*demo);
        state.Investor.replace(*demo);
        ASSERT_EQ(Decipher(demo->BankCurrency), "EUR");

        ex().setTicker("BTC-EUR", D("80000"), D("80000"), D("80100"));
        ex().setTicker("ETH-BTC", D("0.05"), D("0.05"), D("0.051"));
        ex().setTicker("LTC-BTC", D("0.001"), D("0.001"), D("0.0011"));
        ex().setTicker("ADA-BTC", D("0.00001"), D("0.00001"), D("0.000011"));
        ex().setTicker("USD-EUR", D("0.9"), D("0.9"), D("0.91"));

        // The service's wallet rows of the automated-trading account (in place of the seeded ones).
        const QString owner = investor::investorKey(*demo);
        {
            QSqlQuery clear(fixture->open());
            ASSERT_TRUE(clear.exec(QStringLiteral("delete from %1").arg(state.DB.Wallets)));
        }
        const std::pair<const char*, const char*> wallets[] = {{"BTC", "0.5"}, {"ETH", "2"}, {"NOC", "100"}};
        for (const auto& [coin, amount] : wallets)
            db::InsertRow(database.CON_4, state.DB.Wallets,
                          {{"c3", Encipher(coin)}, {"c5", Encipher(amount)}, {"c9", owner}});
        db::InsertRow(database.CON_4, state.DB.Wallets,
                      {{"c3", Encipher("BTC")}, {"c5", Encipher("9")}, {"c9", Encipher("someone_else")}});
        // The markets the exchange lists, as the client's cache holds them: a
        // coin without a market counts 0, a listed market's missing price is not read.
        exchange::ExchangeCaches::current().MarketList.replace(TQuillmontApi().GetMarkets());
        ASSERT_FALSE(exchange::ExchangeCaches::current().MarketList.snapshot()->isEmpty());
    }
    void TearDown() override {
        testing_support::fakes().internet.setOnline(true);
        database.releaseConnections();
        fixture.reset();
    }
    static sandbox::Exchange& ex() { return sandbox->exchange(); }
    overview::OverviewInput input(std::array<bool, 7> active = {true, true, true, true, true, true, true}) {
        overview::OverviewInput in;
        in.investor = *state.Investor.snapshot();
        in.active = active;
        in.walletTable = state.DB.Wallets;
        in.connection = database.CON_4;
        in.listed = exchange::ListedMarkets();
        return in;
    }
    int balanceRequests() const {
        int n = 0;
        for (const auto& r : sandbox->requests())
            if (r.path == sandbox->path("balances")) ++n;
        return n;
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    QMap<int, QString> keys;   // sandbox account keys by number
};

// Account n of the configuration per AppIdx (see the [sandbox] section).
// The values with BTC-EUR 80000, ETH-BTC 0.05, LTC-BTC 0.001, ADA-BTC 0.00001, USD-EUR 0.9:
const struct {
    int appIdx;
    const char* value;
} kDemoValues[] = {
    {overview::AutomatedTrading, "47860.05"},    // wallets: 0.5 BTC + 2 ETH (+ a coin without market)
    {overview::RegularSaving, "10529.7"},        // 0.01 BTC + 120 EUR + the plan coins: 0.62 ETH, 2690 ADA,
                                                 // 735 XRP, 388 DOT, 14.5 SOL (the last three at the data file's bids)
    {overview::FreeTrading, "81375.94"},         // 0.75 BTC, 4.2 ETH, 12 LTC, 2500 ADA, 1500 EUR, 25 DOT (bid 0.00005797)
    {overview::SafeBox, "24350.34"},             // 0.3 BTC + 80 XRP + 200 EUR (dust and BTXCRD count 0)
    {overview::SwapBalance, "12769.8"},          // 0.1 BTC + 1 ETH + 250 XRP + 300 EUR
    {overview::DepositDistribution, "1875.5"},   // 0.02 BTC + 120 XRP + 50 EUR
    {overview::ConsumerAccount, "8981.96"},      // 0.05 BTC + 2400 EUR + 300 USD + 0.5 ETH + 3 LTC + 2 BSV (bid 0.00044978)
};

TEST_F(DemoOverview, ValuesTheSevenAccountsFromTheExchangeAndTheWallets) {
    sandbox->clearRequests();
    const overview::OverviewValues v = overview::LoadValues(input());
    for (const auto& c : kDemoValues) {
        const overview::AccountValue& a = v.accounts[size_t(c.appIdx - 1)];
        EXPECT_EQ(a.status, ValueStatus::Valued) << overview::ProductCaption(c.appIdx).toStdString();
        EXPECT_EQ(a.value, D(c.value)) << overview::ProductCaption(c.appIdx).toStdString();
    }
    ASSERT_TRUE(v.total());
    EXPECT_EQ(*v.total(), D("187743.29"));
    // One balance request per exchange account; the automated trading comes from the wallets.
    EXPECT_EQ(balanceRequests(), 6);

    // Inactive accounts count "0.00" and ask the exchange nothing.
    sandbox->clearRequests();
    const overview::OverviewValues some = overview::LoadValues(input({false, true, false, true, true, true, true}));
    EXPECT_EQ(some.accounts[0].status, ValueStatus::Inactive);
    EXPECT_EQ(overview::ValueText(some.accounts[0]), QString("0.00"));
    EXPECT_EQ(*some.total(), D("187743.29") - D("47860.05") - D("81375.94"));
    EXPECT_EQ(balanceRequests(), 5);

    // All inactive: seven "0.00", total 0, no request.
    sandbox->clearRequests();
    const overview::OverviewValues none = overview::LoadValues(input({}));
    EXPECT_EQ(*none.total(), Decimal());
    EXPECT_TRUE(sandbox->requests().isEmpty());
}

TEST(OverviewPie, LegendNamesEveryValueAndSmallSlicesCarryNoLabel) {
    overview::OverviewValues v;
    const char* values[] = {"0", "50", "900", "0", "40", "10", "0"};
    for (int i = 0; i < overview::kAccounts; ++i) {
        v.accounts[size_t(i)].appIdx = i + 1;
        v.accounts[size_t(i)].status = ValueStatus::Valued;
        v.accounts[size_t(i)].value = D(values[i]);
    }
    v.accounts[3].status = ValueStatus::Inactive;
    const QList<overview::PiePoint> p = overview::PiePoints(v);
    ASSERT_EQ(p.size(), overview::kAccounts);
    EXPECT_EQ(p[2].legend, "Free trading: 900.00");
    EXPECT_EQ(p[0].legend, "Automated trading: 0.00");
    EXPECT_EQ(p[3].legend, "Safe box: 0.00");
    EXPECT_DOUBLE_EQ(p[2].share, 0.9);
    EXPECT_TRUE(p[2].labelOnSlice);
    EXPECT_FALSE(p[1].labelOnSlice);   // 5 %
    EXPECT_FALSE(p[0].labelOnSlice);
    EXPECT_EQ(overview::MoneyText(D("0")), "0.00");
    EXPECT_EQ(overview::MoneyText(D("47860.054")), "47860.05");
}

TEST(OverviewPie, NoShareWhileAnAccountIsNotValuedAndTheNoteNamesEachSuchAccount) {
    overview::OverviewValues v;
    for (int i = 0; i < overview::kAccounts; ++i) v.accounts[size_t(i)] = {i + 1, ValueStatus::Valued, D("100")};
    EXPECT_EQ(overview::PiePoints(v).size(), overview::kAccounts);
    EXPECT_EQ(overview::SharesNote(v), QString());
    v.accounts[overview::SwapBalance - 1].status = ValueStatus::Unavailable;
    EXPECT_TRUE(overview::PiePoints(v).isEmpty());
    EXPECT_EQ(overview::SharesNote(v), "No shares while the value of Swap balance could not be read.");
    v.accounts[overview::FreeTrading - 1].status = ValueStatus::Unavailable;
    v.accounts[overview::ConsumerAccount - 1].status = ValueStatus::Unavailable;
    EXPECT_TRUE(overview::PiePoints(v).isEmpty());
    EXPECT_EQ(overview::SharesNote(v),
              "No shares while the values of Free trading, Swap balance and Consumer account could not be read.");
}

TEST_F(DemoOverview, AnAccountThatCannotBeReadIsUnavailableNotZero) {
    ex().removeAccount(keys[1]);  // the free-trading pair is refused
    overview::OverviewValues v = overview::LoadValues(input());
    EXPECT_EQ(v.accounts[overview::FreeTrading - 1].status, ValueStatus::Unavailable);
    EXPECT_EQ(overview::ValueText(v.accounts[overview::FreeTrading - 1]), QString("n/a"));
    EXPECT_EQ(v.accounts[overview::SafeBox - 1].value, D("24350.34"));
    EXPECT_FALSE(v.total());

    // Without prices nothing can be valued.
    sandbox->setTrap(sandbox->path("markets/tickers"), testing_support::SandboxTrap::answer(500));
    v = overview::LoadValues(input());
    for (const auto& a : v.accounts) EXPECT_EQ(a.status, ValueStatus::Unavailable);
    sandbox->clearTraps();

    // A wallet balance that is not a number, or no database connection.
    db::InsertRow(database.CON_4, state.DB.Wallets,
                  {{"c3", Encipher("ETH")}, {"c5", Encipher("1,5x")}, {"c9", investor::investorKey(*state.Investor.snapshot())}});
    EXPECT_EQ(overview::LoadValues(input()).accounts[0].status, ValueStatus::Unavailable);
    overview::OverviewInput noDb = input();
    noDb.connection = nullptr;
    EXPECT_EQ(overview::LoadValues(noDb).accounts[0].status, ValueStatus::Unavailable);

    // A bank currency the automated trading cannot value keeps its label.
    RInvestor chf = *state.Investor.snapshot();
    chf.BankCurrency = Encipher("CHF");
    state.Investor.replace(chf);
    const overview::OverviewValues c = overview::LoadValues(input());
    EXPECT_EQ(c.accounts[0].status, ValueStatus::UnsupportedCurrency);
    EXPECT_FALSE(overview::ValueText(c.accounts[0]));
}

TEST_F(DemoOverview, ARequestedAccountWithoutKeysYetIsZeroNotUnavailable) {
    // Swap balance requested (active) but the service has not made its key pair yet.
    RInvestor pending = *state.Investor.snapshot();
    pending.AK_SB_ReadTrade.clear();
    pending.SC_SB_ReadTrade.clear();
    state.Investor.replace(pending);
    sandbox->clearRequests();
    overview::OverviewValues v = overview::LoadValues(input());
    EXPECT_EQ(v.accounts[overview::SwapBalance - 1].status, ValueStatus::NoKeysYet);
    EXPECT_EQ(overview::ValueText(v.accounts[overview::SwapBalance - 1]), QString("0.00"));
    EXPECT_TRUE(v.accounts[overview::SwapBalance - 1].value.isZero());
    ASSERT_TRUE(v.total());
    EXPECT_EQ(*v.total(), D("187743.29") - D("12769.8"));
    EXPECT_EQ(balanceRequests(), 5);  // nothing asked for the account without keys

    // Without prices the key-less account is still worth nothing, the others unavailable.
    sandbox->setTrap(sandbox->path("markets/tickers"), testing_support::SandboxTrap::answer(500));
    v = overview::LoadValues(input());
    EXPECT_EQ(v.accounts[overview::SwapBalance - 1].status, ValueStatus::NoKeysYet);
    EXPECT_EQ(v.accounts[overview::FreeTrading - 1].status, ValueStatus::Unavailable);
    sandbox->clearTraps();

    // A stored pair that cannot be unwrapped is a failed read, not "no keys".
    pending.AK_SB_ReadTrade = QStringLiteral("not-a-wrapped-key");
    pending.SC_SB_ReadTrade = QStringLiteral("not-a-wrapped-key");
    state.Investor.replace(pending);
    v = overview::LoadValues(input());
    EXPECT_EQ(v.accounts[overview::SwapBalance - 1].status, ValueStatus::Unavailable);
}

TEST_F(DemoOverview, WindowShowsValuesPieTotalAndTheSelectedAccountsBalances) {
    TForm143 w(state, database);
    // The hub marks the regular saving inactive and disables the safe box.
    w.Products[overview::RegularSaving - 1].marker->show();
    w.Products[overview::SafeBox - 1].entry.setEnabled(false);
    ex().setBalance(keys[1], "XRP", Decimal(), Decimal());
    ex().setBalance(keys[1], "BTXCRD", D("5"), D("5"));

    w.show();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(w.Products[overview::AutomatedTrading - 1].value->text(), "47860.05");
    for (const auto& p : w.Products) EXPECT_TRUE(p.value->text().contains(QRegularExpression("^\\d+\\.\\d\\d$"))) << p.value->text().toStdString();
    EXPECT_EQ(w.Products[overview::RegularSaving - 1].value->text(), "0.00");
    EXPECT_EQ(w.Products[overview::FreeTrading - 1].value->text(), "81375.94");
    EXPECT_EQ(w.Products[overview::SafeBox - 1].value->text(), "0.00");
    EXPECT_EQ(w.Label18->text(), "152863.25");
    ASSERT_EQ(w.Series1->count(), 7);
    EXPECT_EQ(w.Series1->slices().at(2)->value(), 81375.94);
    EXPECT_EQ(w.Series1->slices().at(1)->value(), 0.0);
    // Small slices are named only in the legend; large ones show their share.
    EXPECT_EQ(w.Series1->slices().at(2)->label(), "53 %");
    EXPECT_TRUE(w.Series1->slices().at(2)->isLabelVisible());
    EXPECT_FALSE(w.Series1->slices().at(5)->isLabelVisible());   // deposit distribution, about 1 %
    EXPECT_TRUE(w.Legend1->text().contains("Deposit distribution: 1875.50"));
    EXPECT_FALSE(w.Legend1->text().contains("Regular saving"));   // no value, no legend line
    EXPECT_TRUE(w.Timer1->isActive());

    // The free-trading balances, without zero balances and the credit token.
    const auto shown = [&] {
        QStringList out;
        if (!w.StringGrid1->isVisibleTo(&w)) return out;
        for (int r = 0; r < w.StringGrid1->rowCount(); ++r) out << w.StringGrid1->item(r, 0)->text();
        out.sort();
        return out;
    };
    EXPECT_EQ(w.AppIdx, overview::FreeTrading);
    EXPECT_EQ(w.Label28->text(), "Free trading");
    EXPECT_EQ(shown(), (QStringList{"ADA", "BTC", "DOT", "ETH", "EUR", "LTC"}));
    w.Label26->click();  // "Zero balance"
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(shown(), (QStringList{"ADA", "BTC", "DOT", "ETH", "EUR", "LTC", "XRP"}));
    w.SearchBox1->setText("t");  // takes effect at the next listing
    EXPECT_EQ(shown().size(), 7);
    w.Image13->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(shown(), (QStringList{"BTC", "DOT", "ETH", "LTC"}));
    w.SearchBox1->setText("nothing");
    w.Image13->click();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(shown().isEmpty());  // no row: the grid is hidden
    w.Image15->click();              // clears the search
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(shown().size(), 7);

    // Selecting another account lists its balances.
    w.SelectProduct(overview::DepositDistribution);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(w.Label28->text(), "Deposit distribution");
    EXPECT_EQ(shown(), (QStringList{"BTC", "ETH", "EUR", "XRP"}));  // 0.000000000001 ETH is kept

    // A refresh follows new balances; closing stops the timer.
    ex().setBalance(keys[4], "BTC", D("0.04"), D("0.04"));
    testing_support::handled([&] { return w.Timer1Timer(); });
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(w.Products[overview::DepositDistribution - 1].value->text(), "3475.50");
    w.close();
    EXPECT_FALSE(w.Timer1->isActive());
}

TEST_F(DemoOverview, UtilitiesToolbarGatesItsCommandsAndClosesOnlyThroughItsOwnClose) {
    QStringList log;
    platform::setActivityLogger([&log](const QString& sentence) { log << sentence; });
    struct Cleanup {
        ~Cleanup() {
            platform::forms().clear();
            platform::setActivityLogger(nullptr);
        }
    } cleanup;
    platform::Forms& forms = platform::forms();
    auto* hub = forms.create<TForm73>();
    auto* book = forms.create<platform::WindowBase>(QStringLiteral("Form158"));  // stands in for the address book
    registerUtilityWindows(forms, database);
    auto* toolbar = forms.get<TForm141>();
    auto* preview = forms.get<TForm143>();
    auto* calculatorWindow = forms.get<TForm108>();
    ASSERT_TRUE(toolbar && preview && calculatorWindow);
    // The windows were made for the program's state: point them at this test's.
    forms.clear();
    hub = forms.create<TForm73>();
    book = forms.create<platform::WindowBase>(QStringLiteral("Form158"));
    toolbar = forms.create<TForm141>(state, database);
    preview = forms.create<TForm143>(state, database);
    calculatorWindow = forms.create<TForm108>(state, database);

    hub->hide();
    toolbar->show();
    EXPECT_TRUE(log.contains("Utilities toolbar opened"));

    // An unverified investor: nothing opens, nothing is said or logged.
    RInvestor unverified = *state.Investor.snapshot();
    unverified.IsVerified = Encipher("false");
    state.Investor.replace(unverified);
    log.clear();
    testing_support::fakes().dialogs.clear();
    toolbar->AllAccounts.caption->click();
    toolbar->AddressBook.image->click();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(book->isVisible());
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());

    // Verified: both open; offline they do not.
    unverified.IsVerified = state.sc.snapshot()->TR;
    state.Investor.replace(unverified);
    testing_support::fakes().internet.setOnline(false);
    toolbar->AllAccounts.caption->click();
    EXPECT_FALSE(preview->isVisible());
    testing_support::fakes().internet.setOnline(true);
    toolbar->AllAccounts.image->click();
    toolbar->AddressBook.caption->click();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_TRUE(book->isVisible());
    EXPECT_TRUE(log.contains("Utilities toolbar - All accounts command"));
    EXPECT_TRUE(log.contains("All account preview window opened"));
    EXPECT_TRUE(log.contains("Utilities toolbar - Address book command"));
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(preview->Products[overview::FreeTrading - 1].value->text(), "81375.94");

    // The calculator's caption opens it without a log sentence; its picture
    // opens it and logs once.
    log.clear();
    toolbar->Calculator.caption->click();
    EXPECT_TRUE(calculatorWindow->isVisible());
    EXPECT_EQ(log.count("Utilities toolbar - Calculator command"), 0);
    calculatorWindow->hide();
    toolbar->Calculator.image->click();
    EXPECT_TRUE(calculatorWindow->isVisible());
    EXPECT_EQ(log.count("Utilities toolbar - Calculator command"), 1);

    // Only its own "Close" closes the toolbar, and the hub comes back.
    toolbar->close();
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_FALSE(hub->isVisible());
    hub->ShowProcedure = 1;
    toolbar->CloseEntry.caption->click();
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_TRUE(hub->isVisible());
    EXPECT_EQ(hub->ShowProcedure, 0);
    EXPECT_TRUE(log.contains("Utilities toolbar - Close command"));
}

} // namespace overview_test
