// The swap-balance statements: the swap fee of one coin, the balance control,
// the two confirmations between two clients on one database up to the ready
// transition, and the partner's balances read with his own pair.
#include "support/client_context.h"
#include "support/window_input.h"
#include "dd_fixture.h"

#include "core/cipher.h"
#include "exchange/quillmont_api.h"
#include "products/balance_statement_windows.h"
#include "products/partner_balances_window.h"
#include "products/swap_requests.h"
#include "products/swap_statements.h"
#include "products/swap_balance_toolbar_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTableWidget>

namespace swapstatements {

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TBalance balance(const char* currency, const char* available, const char* total = nullptr) {
    TBalance b;
    b.Currency = QString::fromLatin1(currency);
    b.Available = D(available);
    b.Balance = D(total ? total : available);
    return b;
}

TBalances balances(std::initializer_list<TBalance> list) {
    TBalances out;
    for (const TBalance& b : list) out.Add(b);
    return out;
}

// A fee environment over fixed markets and a fixed price per coin in the fee
// currency (no fee on the conversion).
struct FixedMarkets {
    std::map<QString, Decimal> minimum;  // "BASE-QUOTE" -> c4
    std::map<QString, Decimal> price;    // coin -> units of the fee currency
    std::map<QString, Decimal> txFee;
    QStringList reads;
    int conversions = 0;

    sbreq::FeeEnvironment env(const QString& feeCurrency, const char* percent) {
        sbreq::FeeEnvironment e;
        e.feeCurrency = feeCurrency;
        e.feePercent = D(percent);
        e.marketMinimum = [this](const QString& base, const QString& quote) {
            reads << base + "-" + quote;
            auto it = minimum.find(base + "-" + quote);
            return it == minimum.end() ? Decimal() : it->second;
        };
        e.txFee = [this](const QString& c) {
            auto it = txFee.find(c);
            return it == txFee.end() ? Decimal() : it->second;
        };
        e.convert = [this](const QString& sell, const Decimal& q, const QString&) {
            ++conversions;
            auto it = price.find(sell);
            return it == price.end() ? Decimal() : q * it->second;
        };
        return e;
    }
};

TEST(SwapFee, MinimumsStepUpAndBounds) {
    using O = sbreq::RCalFee::Outcome;
    {   // The fee coin itself: the percentage, raised to 4 x its blockchain fee.
        FixedMarkets m;
        m.txFee["ETH"] = D("0.005");
        const auto small = sbreq::CalculateFee(m.env("eth", "1"), "ETH", D("1"));
        EXPECT_EQ(small.SellQuantity, D("0.02"));
        EXPECT_EQ(small.FeeQuantity, D("0.02"));
        const auto large = sbreq::CalculateFee(m.env("ETH", "1"), "eth", D("10"));
        EXPECT_EQ(large.SellQuantity, D("0.1"));
        EXPECT_EQ(large.outcome, O::Computed);
    }
    {   // Another coin: at least its minimum trade size, then steps of a tenth
        // of it until the value reaches the fee coin's minimum trade size and 4 x
        // its blockchain fee.
        FixedMarkets m;
        m.minimum["LTC-BTC"] = D("1");
        m.minimum["ETH-BTC"] = D("0.05");
        m.txFee["ETH"] = D("0.04");  // withdrawal minimum 0.16
        m.price["LTC"] = D("0.1");
        const auto f = sbreq::CalculateFee(m.env("ETH", "1"), "LTC", D("2"));
        EXPECT_EQ(f.outcome, O::Computed);
        EXPECT_EQ(f.SellQuantity, D("1.6"));
        EXPECT_EQ(f.FeeQuantity, D("0.16"));
        // The steps are whole tenths of the minimum: a target between two of
        // them is passed at the next tenth, never met by a finer step.
        m.minimum["ETH-BTC"] = D("0.155");
        m.txFee["ETH"] = D("0.001");
        const auto between = sbreq::CalculateFee(m.env("ETH", "1"), "LTC", D("2"));
        EXPECT_EQ(between.SellQuantity, D("1.6"));
        EXPECT_EQ(between.FeeQuantity, D("0.16"));
    }
    {   // BTC is quoted against USD, and so is the fee coin's minimum.
        FixedMarkets m;
        m.minimum["BTC-USD"] = D("0.0001");
        m.minimum["ETH-USD"] = D("0.001");
        m.price["BTC"] = D("20");
        const auto f = sbreq::CalculateFee(m.env("ETH", "0.5"), "BTC", D("1"));
        EXPECT_EQ(m.reads, (QStringList{"BTC-USD", "ETH-USD"}));
        EXPECT_EQ(f.SellQuantity, D("0.005"));
        EXPECT_EQ(f.outcome, O::Computed);
    }
    {   // A market missing at the bound of reads: "Can not read MinTradeSize".
        FixedMarkets m;
        m.price["LTC"] = D("0.1");
        int waits = 0;
        auto e = m.env("ETH", "1");
        e.marketReads = 3;
        e.waitForMarkets = [&] { ++waits; };
        EXPECT_EQ(sbreq::CalculateFee(e, "LTC", D("2")).outcome, O::NoMinTradeSize);
        EXPECT_EQ(waits, 4);  // two misses, each read three times
    }
    {   // No price: the step-up cannot raise the value and stops at once; a
        // tiny step stops at the step bound.
        FixedMarkets m;
        m.minimum["LTC-BTC"] = D("1");
        m.minimum["ETH-BTC"] = D("0.05");
        EXPECT_EQ(sbreq::CalculateFee(m.env("ETH", "1"), "LTC", D("2")).outcome, O::Bounded);
        EXPECT_LE(m.conversions, 2);
        m.price["LTC"] = D("0.000001");
        auto e = m.env("ETH", "1");
        e.stepLimit = 50;
        EXPECT_EQ(sbreq::CalculateFee(e, "LTC", D("2")).outcome, O::Bounded);
    }
}

TEST(SwapBalanceControl, EmptyCreditOnlyAndFirstSufficientCoin) {
    int fees = 0;
    auto fee = [&](const QString& coin, const Decimal&) {
        ++fees;
        sbreq::RCalFee f;
        f.SellQuantity = coin == "LTC" ? D("0.5") : D("1");
        if (coin == "XRP") f.outcome = sbreq::RCalFee::Outcome::Bounded;
        return f;
    };
    EXPECT_EQ(sbreq::BalanceControl({}, fee).status, sbreq::ControlStatus::Empty);
    EXPECT_EQ(sbreq::BalanceControl(balances({balance("BTXCRD", "500")}), fee).status, sbreq::ControlStatus::DepositHigher);
    EXPECT_EQ(fees, 0);
    // A coin at the bound never satisfies, however large its balance.
    EXPECT_EQ(sbreq::BalanceControl(balances({balance("XRP", "100000")}), fee).status, sbreq::ControlStatus::DepositHigher);
    // Available must exceed the fee; the walk stops at the first sufficient coin.
    int steps = 0;
    const auto r = sbreq::BalanceControl(balances({balance("ETH", "1"), balance("LTC", "0.6"), balance("ADA", "9")}), fee,
                                         [&] { ++steps; });
    EXPECT_EQ(r.status, sbreq::ControlStatus::Successful);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(sbreq::StatusText(sbreq::ControlStatus::DepositHigher), "Please deposit higher amount");
}

TEST(PartnerBalanceRows, AvailableAtTwelveDecimalsFindAndNoCredit) {
    const TBalances list = balances({balance("BTC", "0.5", "0.75"), balance("LTC", "0.0000000000004"),
                                     balance("ETH", "0.000000000001"), balance("BTXCRD", "10"), balance("WBTC", "2"),
                                     balance("ADA", "0", "5")});
    QStringList all;
    for (const auto& r : sbreq::PartnerBalanceRows(list, {})) all << r.currency + "=" + r.balance + "/" + r.available;
    EXPECT_EQ(all, (QStringList{"BTC=0.75/0.5", "ETH=0.000000000001/0.000000000001", "WBTC=2/2"}));
    QStringList found;
    for (const auto& r : sbreq::PartnerBalanceRows(list, "bt")) found << r.currency;
    EXPECT_EQ(found, (QStringList{"BTC", "WBTC"}));
}

} // namespace swapstatements

namespace ddtest {
namespace {
using swapstatements::D;

class SwapStatements : public DDFixture {
protected:
    void SetUp() override {
        DDFixture::SetUp();
        // Swap-balance accounts of demo and Alice, their pairs wrapped into their rows.
        sandbox->addAccount("sb-demo-key", "sb-demo-secret", {{"BTC", "0.2"}});
        sandbox->addAccount("sb-alice-key", "sb-alice-secret",
                            {{"ETH", "1.5"}, {"LTC", "0.0000000000004"}, {"BTXCRD", "40"}, {"ADA", "0"}, {"XRP", "0.000000000001"}});
        for (const auto& [login, k, s] : {std::tuple{"demo", "sb-demo-key", "sb-demo-secret"},
                                          std::tuple{"alice", "sb-alice-key", "sb-alice-secret"}}) {
            const QString prefix = fixture->investorColumns(login, "c69").value(0);
            fixture->setInvestorColumn(login, "c139", WrapKey(prefix, QString::fromLatin1(k)));
            fixture->setInvestorColumn(login, "c140", WrapKey(prefix, QString::fromLatin1(s)));
        }
        demoPanel = std::make_unique<TForm109>(demo.state, demo.database);
        alicePanel = std::make_unique<TForm109>(alice.state, alice.database);
        ASSERT_EQ(sbreq::InsertRequest(demo.database.CON_4, table(), demo.state.DB.Investors,
                                       {key(demo), key(alice), "12.12.2026", "18:05:07", "20261212"}, &id),
                  sbreq::InsertStatus::Stored);
    }
    void TearDown() override {
        demoPanel.reset();
        alicePanel.reset();
        DDFixture::TearDown();
    }
    QString table() const { return demo.state.DB.SBRequests; }
    QString key(Client& c) { return c.state.Investor.snapshot()->login; }
    QStringList flags() {
        QStringList out;
        for (const QString& v : rows(QStringLiteral("select c6,c7,c8,c10,c11,c9,c12 from %1 where id=%2").arg(table()).arg(id)).value(0))
            out << Decipher(v);
        return out;
    }
    QStringList messages() { return testing_support::fakes().dialogs.texts(); }
    void accept() {
        ASSERT_EQ(sbreq::RequestConfirm(alice.database.CON_4, table(), QString::number(id), key(alice)), sbreq::Status::Stored);
        testing_support::asOpening([&] { return demoPanel->Timer1Timer(); });
        testing_support::asOpening([&] { return alicePanel->Timer1Timer(); });
    }
    std::unique_ptr<TForm109> demoPanel, alicePanel;
    qint64 id = 0;
};

TEST_F(SwapStatements, FourConfirmationsOfTwoClientsEndReadyAndNothingIsWrittenOutOfTurn) {
    testing_support::asOpening([&] { return demoPanel->Timer1Timer(); });
    TForm115 demoOwn, aliceOwn;
    TForm116 demoPartner, alicePartner;
    demoOwn.Form109 = demoPartner.Form109 = demoPanel.get();
    aliceOwn.Form109 = alicePartner.Form109 = alicePanel.get();
    // As the toolbar's commands open a statement: for the request its panel shows.
    const auto confirm = [](auto& statement, TForm109& panel) {
        statement.request = panel.request;
        return testing_support::handled([&] { return statement.Confirm(); });
    };

    // Still "pending": ticked boxes store nothing and say nothing of success.
    testing_support::fakes().dialogs.clear();
    demoOwn.CheckBox1->setChecked(true);
    demoOwn.CheckBox2->setChecked(true);
    EXPECT_EQ(confirm(demoOwn, *demoPanel), sbreq::Status::Changed);
    EXPECT_FALSE(messages().contains("Account balance confirmed"));
    accept();

    // One box only.
    testing_support::fakes().dialogs.clear();
    demoOwn.CheckBox2->setChecked(false);
    EXPECT_EQ(confirm(demoOwn, *demoPanel), sbreq::Status::Changed);
    EXPECT_EQ(messages(), QStringList{"Please confirm statement"});
    // The partner's statement waits for the partner's own flag, before its box.
    testing_support::fakes().dialogs.clear();
    EXPECT_EQ(confirm(demoPartner, *demoPanel), sbreq::Status::Changed);
    EXPECT_EQ(messages(), QStringList{"Wait for Quillmont partner confirmation"});

    demoOwn.CheckBox2->setChecked(true);
    testing_support::fakes().dialogs.clear();
    EXPECT_EQ(confirm(demoOwn, *demoPanel), sbreq::Status::Stored);
    EXPECT_EQ(messages(), QStringList{"Account balance confirmed"});
    EXPECT_EQ(flags(), (QStringList{"for_confirm", "true", "", "", "", "", ""}));
    EXPECT_TRUE(demoPanel->look().myOwn);

    aliceOwn.CheckBox1->setChecked(true);
    aliceOwn.CheckBox2->setChecked(true);
    testing_support::asOpening([&] { return alicePanel->Timer1Timer(); });
    EXPECT_EQ(confirm(aliceOwn, *alicePanel), sbreq::Status::Stored);
    testing_support::asOpening([&] { return demoPanel->Timer1Timer(); });
    testing_support::fakes().dialogs.clear();
    EXPECT_EQ(confirm(demoPartner, *demoPanel), sbreq::Status::Changed);
    EXPECT_EQ(messages(), QStringList{"Please confirm statement"});
    demoPartner.CheckBox1->setChecked(true);
    EXPECT_EQ(confirm(demoPartner, *demoPanel), sbreq::Status::Stored);
    EXPECT_EQ(flags(), (QStringList{"for_confirm", "true", "", "true", "true", "", ""}));

    // The fourth: Alice's check of demo; her pass writes ready and closes the
    // account windows, demo's pass only shows it.
    int closed = 0;
    alicePanel->closeAccountWindows = [&] { ++closed; };
    demoPanel->closeAccountWindows = [&] { ++closed; };
    alicePartner.CheckBox1->setChecked(true);
    testing_support::asOpening([&] { return alicePanel->Timer1Timer(); });
    EXPECT_EQ(confirm(alicePartner, *alicePanel), sbreq::Status::Stored);
    EXPECT_EQ(closed, 1);
    const QString tr = Decipher(demo.state.sc.snapshot()->TR);
    EXPECT_EQ(flags(), (QStringList{"ready", "true", "true", "true", "true", tr, tr}));
    EXPECT_EQ(alicePanel->Title->text(), "Swap balance [waiting for realisation]");
    testing_support::asOpening([&] { return demoPanel->Timer1Timer(); });
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(demoPanel->Title->text(), "Swap balance [waiting for realisation]");

    // A stale statement after "ready" changes nothing and reports no success.
    testing_support::fakes().dialogs.clear();
    EXPECT_EQ(testing_support::handled([&] { return demoOwn.Confirm(); }), sbreq::Status::Changed);
    EXPECT_FALSE(messages().contains("Account balance confirmed"));
}

TEST_F(SwapStatements, ConfirmationsOutOfTurnWriteNothing) {
    accept();
    const QString sid = QString::number(id);
    using sbreq::Role;
    struct Case {
        const char* name;
        bool ownBalance;  // else the partner's balance
        Client* client;
        Role role;
    };
    const Case cases[] = {
        {"a third investor as requester", true, &bob, Role::Requester},
        {"a third investor as recipient", true, &bob, Role::Recipient},
        {"no role", true, &demo, Role::None},
        // The partner's balance waits for the partner's own flag, whatever the window let through.
        {"the requester before the recipient's own flag", false, &demo, Role::Requester},
        {"the recipient before the requester's own flag", false, &alice, Role::Recipient},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto confirm = c.ownBalance ? sbreq::ConfirmOwnBalance : sbreq::ConfirmPartnerBalance;
        EXPECT_EQ(confirm(c.client->database.CON_4, table(), sid, c.role, key(*c.client)), sbreq::Status::Changed);
        EXPECT_EQ(flags(), (QStringList{"for_confirm", "", "", "", "", "", ""}));
    }
}

TEST_F(SwapStatements, OwnStatementControlReadsTheOwnSwapAccount) {
    accept();
    TForm115 own;
    own.Form109 = demoPanel.get();
    own.feeOf = [](const QString&, const Decimal&) {
        sbreq::RCalFee f;
        f.SellQuantity = D("0.1");
        return f;
    };
    EXPECT_TRUE(own.QuillmontControl());
    EXPECT_EQ(own.Label5->text(), "Successful");
    EXPECT_TRUE(own.ConfirmEntry.isEnabled());
    own.feeOf = [](const QString&, const Decimal&) {
        sbreq::RCalFee f;
        f.SellQuantity = D("0.2");
        return f;
    };
    EXPECT_FALSE(own.QuillmontControl());
    EXPECT_EQ(own.Label5->text(), "Please deposit higher amount");
    EXPECT_FALSE(own.ConfirmEntry.isEnabled());
    // Without the database the fees cannot be worked out: no coin passes.
    TForm115 offline;
    offline.Form109 = demoPanel.get();
    offline.readBalances = [] { return swapstatements::balances({swapstatements::balance("BTC", "5")}); };
    testing_support::fakes().internet.setOnline(false);
    EXPECT_EQ(offline.CalculateFee("BTC", D("5")).outcome, sbreq::RCalFee::Outcome::NoConnection);
    EXPECT_FALSE(offline.QuillmontControl());
    EXPECT_EQ(offline.Label5->text(), "Please deposit higher amount");
    EXPECT_FALSE(offline.ConfirmEntry.isEnabled());
    testing_support::fakes().internet.setOnline(true);
    // Balances the exchange does not give are no empty account, and prices it
    // does not give are no call for a higher deposit: the statement says
    // what could not be read, and nothing can be confirmed.
    {
        testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
        fails.method = "GET";
        sandbox->setTrap(sandbox->path("balances"), fails);
        EXPECT_FALSE(own.QuillmontControl());
        EXPECT_EQ(own.Label5->text(), "The balances could not be read.");
        EXPECT_FALSE(own.ConfirmEntry.isEnabled());
        sandbox->clearTraps();
        TForm115 priced;  // the fees worked out as the window does
        priced.Form109 = demoPanel.get();
        demoPanel->programState().Options.update([](ROptions& o) { o.FeeCurrency = Encipher("LTC"); });
        // Without the blockchain fees (the currencies not read) no fee is worked out either.
        exchange::ExchangeCaches& cached = exchange::ExchangeCaches::current();
        cached.CurrencyList.replace(TCurrencies());
        EXPECT_FALSE(priced.QuillmontControl());
        EXPECT_EQ(priced.Label5->text(), "The blockchain fees could not be read.");
        EXPECT_FALSE(priced.ConfirmEntry.isEnabled());
        cached.CurrencyList.replace(TQuillmontApi().GetCurrencies());
        sandbox->setTrap(sandbox->path("markets/tickers"), fails);
        EXPECT_FALSE(priced.QuillmontControl());
        EXPECT_EQ(priced.Label5->text(), "The prices could not be read.");
        EXPECT_FALSE(priced.ConfirmEntry.isEnabled());
        sandbox->clearTraps();
        // The market rows without their minimum trade sizes: the control
        // says so once in its status line, never by a box per coin.
        const TDBMarketList rows = *demoPanel->programState().DBMarketList.snapshot();
        demoPanel->programState().DBMarketList.update([](TDBMarketList& l) {
            for (RDBMarket& r : l) r.c4.clear();
        });
        testing_support::fakes().dialogs.clear();
        EXPECT_FALSE(priced.QuillmontControl());
        EXPECT_EQ(priced.Label5->text(), "Please deposit higher amount\nCan not read MinTradeSize value");
        EXPECT_FALSE(priced.ConfirmEntry.isEnabled());
        EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty())
            << testing_support::fakes().dialogs.texts().join('|').toStdString();
        demoPanel->programState().DBMarketList.replace(rows);
    }
    // An account without its key pair reads as empty.
    demo.state.Investor.update([](RInvestor& i) { i.AK_SB_ReadTrade.clear(); });
    EXPECT_FALSE(own.QuillmontControl());
    EXPECT_EQ(own.Label5->text(), "Account is empty");
}

TEST_F(SwapStatements, PartnerAccountShowsThePartnersBalancesWithHisPair) {
    accept();
    TForm113 window;
    window.Form109 = demoPanel.get();
    window.request = demoPanel->request;  // as "Partner balance" opens it
    window.ShowBalances();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(window.note->isHidden());
    ASSERT_TRUE(!window.StringGrid1->isHidden());
    QStringList currencies;
    for (int r = 1; r < window.StringGrid1->rowCount(); ++r) currencies << window.StringGrid1->item(r, 0)->text();
    EXPECT_EQ(currencies, (QStringList{"ETH", "XRP"}));
    EXPECT_EQ(window.StringGrid1->item(0, 2)->text(), "Available");
    EXPECT_EQ(window.StringGrid1->currentRow(), 1);
    testing_support::handled([&] { return window.Last(); });
    EXPECT_EQ(window.StringGrid1->currentRow(), 2);
    testing_support::handled([&] { return window.Next(); });
    EXPECT_EQ(window.StringGrid1->currentRow(), 2);
    testing_support::handled([&] { return window.First(); });
    testing_support::handled([&] { return window.Previous(); });
    EXPECT_EQ(window.StringGrid1->currentRow(), 1);
    window.Edit1->setText("xr");
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_EQ(window.StringGrid1->rowCount(), 2);
    EXPECT_EQ(window.StringGrid1->item(1, 0)->text(), "XRP");
    window.Edit1->setText("btx");
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(window.StringGrid1->isHidden());
    EXPECT_TRUE(window.Image5->isHidden());
    EXPECT_TRUE(window.note->isHidden());

    // The request it was opened for moves on: nothing of the partner, and why.
    window.Edit1->clear();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    ASSERT_FALSE(window.StringGrid1->isHidden());
    fixture->open().exec(QStringLiteral("update %1 set c6='%2' where id=%3").arg(table(), Encipher("done")).arg(id));
    window.ShowBalances();
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_TRUE(window.StringGrid1->isHidden());
    EXPECT_EQ(window.StringGrid1->rowCount(), 1);
    EXPECT_FALSE(window.note->isHidden());
    EXPECT_EQ(window.note->text(),
              "The swap balance request is no longer in confirmation mode. The partner's balances are not shown");
}

} // namespace
} // namespace ddtest
