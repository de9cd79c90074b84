// The blockchain fees window (TForm51): the recommended bounds, the units,
// the list order, the selection, navigation and the connection state.
#include "funds/blockchain_fees.h"
#include "funds/blockchain_fees_window.h"
#include "shell/product_hub_window.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "platform/read_state.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace {

using testing_support::fakes;

TCurrency coin(const QString& symbol, const QString& fee, const QString& confirmations = QStringLiteral("6")) {
    TCurrency c;
    c.Symbol = symbol;
    c.TxFee = exchange::FigureOf(fee);
    c.MinConfirmations = confirmations;
    return c;
}

TTicker ticker(const QString& symbol, const QString& bid, const QString& ask) {
    TTicker t;
    t.Symbol = symbol;
    t.BidRate = exchange::FigureOf(bid);
    t.AskRate = exchange::FigureOf(ask);
    return t;
}

QStringList firstColumn(const QList<QStringList>& rows) {
    QStringList out;
    for (const QStringList& r : rows) out << r.first();
    return out;
}

// With BTC-EUR at 400 the conversion is 400 x fee x bid x 0.9975 =
// 399 x fee x bid. Each coin but OK and SPREADOK misses one bound; the
// bounds themselves are exact in the table of withinBounds below.
fees::Input boundsInput() {
    fees::Input in;
    in.bankCurrency = QStringLiteral("eur");
    in.withdrawalControl = [](const TCurrency& c) {
        return c.Symbol == QLatin1String("OFF") ? QStringLiteral("Wallet offline") : QStringLiteral("true");
    };
    in.tickers.Add(ticker(QStringLiteral("BTC-EUR"), QStringLiteral("400"), QStringLiteral("401")));
    in.tickers.Add(ticker(QStringLiteral("BTC-USD"), QStringLiteral("110000"), QStringLiteral("110001")));
    const struct {
        const char* symbol;
        const char* fee;
        const char* bid;
        const char* ask;
        const char* confirmations;
    } coins[] = {
        {"OK", "0.01", "0.01", "0.01", "499"},           // fee 0.0399, minimum 0.1596: recommended
        {"FEELOW", "0.0025", "0.01", "0.01", "6"},       // fee 0.009975
        {"FEEHIGH", "0.13", "0.01", "0.01", "6"},        // fee 0.5187
        {"BIDEDGE", "10", "0.00001", "0.00001", "6"},    // bid exactly 0.00001
        {"SPREAD", "0.01", "0.009", "0.01", "6"},        // spread exactly 10 %
        {"SPREADOK", "0.01", "0.00901", "0.01", "6"},    // spread 9.9 %
        {"CONF", "0.01", "0.01", "0.01", "500"},         // 500 confirmations
        {"NOASK", "0.01", "0.01", "0", "6"},             // ask 0: no division
        {"OFF", "0.01", "0.01", "0.01", "6"},            // the withdrawal rules refuse
        {"NOMARKET", "0.01", nullptr, nullptr, "6"},     // no "-BTC" market
    };
    for (const auto& c : coins) {
        in.currencies.Add(coin(QLatin1String(c.symbol), QLatin1String(c.fee), QLatin1String(c.confirmations)));
        if (c.bid) in.tickers.Add(ticker(QLatin1String(c.symbol) + QStringLiteral("-BTC"), QLatin1String(c.bid), QLatin1String(c.ask)));
    }
    // The exchange lists the markets it gave tickers of (NOMARKET has none).
    TMarkets markets;
    for (const TTicker& t : in.tickers) {
        TMarket m;
        m.Symbol = t.Symbol;
        markets.Add(m);
    }
    in.listed = exchange::Listing(markets);
    return in;
}

TEST(BlockchainFees, RecommendedBoundsAreStrict) {
    const fees::Result r = fees::Compute(boundsInput());
    EXPECT_EQ(firstColumn(r.recommended), (QStringList{"OK", "SPREADOK"}));
    ASSERT_EQ(r.recommended.size(), 2);
    EXPECT_EQ(r.recommended[0], (QStringList{"OK", "0.01", "0.04", "0.01", "0.01", "0"}));
    EXPECT_EQ(r.recommended[1].at(5), QStringLiteral("9.9"));
    // The same coins without a bank currency: g = 0, nothing recommended.
    fees::Input none = boundsInput();
    none.bankCurrency.clear();
    EXPECT_TRUE(fees::Compute(none).recommended.isEmpty());
    // The bound table in isolation.
    const auto d = [](const char* t) { return *Decimal::parse(QString::fromLatin1(t)); };
    EXPECT_TRUE(fees::withinBounds(d("0.0100001"), d("9.99"), d("0.0000101"), d("0.0000101"), d("499")));
    EXPECT_FALSE(fees::withinBounds(d("0.01"), d("1"), d("1"), d("1"), d("1")));
    EXPECT_FALSE(fees::withinBounds(d("0.5"), d("1"), d("1"), d("1"), d("1")));
    EXPECT_FALSE(fees::withinBounds(d("0.1"), d("10"), d("1"), d("1"), d("1")));
    EXPECT_FALSE(fees::withinBounds(d("0.1"), d("1"), d("0.00001"), d("0.00001"), d("1")));
    EXPECT_FALSE(fees::withinBounds(d("0.1"), d("1"), d("0.9"), d("1"), d("1")));  // spread 10
    EXPECT_TRUE(fees::withinBounds(d("0.1"), d("1"), d("0.90001"), d("1"), d("1")));
    EXPECT_FALSE(fees::withinBounds(d("0.1"), d("1"), d("1"), d("1"), d("500")));
    EXPECT_FALSE(fees::withinBounds(d("0.1"), d("1"), d("1"), d("0"), d("1")));
}

TEST(BlockchainFees, UnitsOrderAndSelection) {
    fees::Input in = boundsInput();
    // "Currency" mode: cache order, own units.
    fees::Result r = fees::Compute(in);
    EXPECT_EQ(firstColumn(r.list), r.selector);
    EXPECT_EQ(r.list[0], (QStringList{"OK", "0.01", "0.04"}));
    EXPECT_EQ(r.title, QStringLiteral("Fees and Minimal withdrawals are calculated to BTC"));
    // Fees down (ascending, largest first), minima up (descending, largest first).
    for (int k = 1; k < r.fees.size(); ++k) {
        EXPECT_LE(r.fees[k - 1].value, r.fees[k].value);
        EXPECT_GE(r.minima[k - 1].value, r.minima[k].value);
    }
    EXPECT_TRUE(r.fees.first().value.isNegative());
    EXPECT_EQ(r.fees.first().label, QStringLiteral("FEEHIGH"));  // 0.13 x 0.01: the largest BTC fee
    EXPECT_EQ(r.fees.last().value, Decimal());  // no market: 0
    fees::Selection s = fees::Select(r, QStringLiteral("OK"), QStringLiteral("BTC"));
    ASSERT_GE(s.index, 0);
    EXPECT_EQ(r.fees[s.index].label, QStringLiteral("OK"));
    EXPECT_EQ(s.feeText, QStringLiteral("0.00009975 BTC"));  // 0.01 x 0.01 x 0.9975
    EXPECT_EQ(s.minimumText, QStringLiteral("0.00039900 BTC"));

    // "Fees in" USD: the list follows the chart, rounded to 2 decimals; the selection keeps 8.
    in.currencyMode = false;
    in.feesIn = QStringLiteral("USD");
    r = fees::Compute(in);
    QStringList chartOrder;
    for (const fees::Point& p : r.fees) chartOrder << p.label;
    EXPECT_EQ(firstColumn(r.list), chartOrder);
    EXPECT_EQ(r.digits, -2);
    const int ok = firstColumn(r.list).indexOf(QStringLiteral("OK"));
    EXPECT_EQ(r.list[ok], (QStringList{"OK", "10.97", "43.89"}));  // 110000 x 0.01 x 0.01 x 0.9975 = 10.9725
    s = fees::Select(r, QStringLiteral("OK"), QStringLiteral("USD"));
    EXPECT_EQ(s.feeText, QStringLiteral("10.97250000 USD"));

    // An absent coin: no highlight, empty values; an empty cache: nothing at all.
    s = fees::Select(r, QStringLiteral("NONE"), QStringLiteral("USD"));
    EXPECT_EQ(s.index, -1);
    EXPECT_TRUE(s.feeText.isEmpty());
    fees::Input empty;
    r = fees::Compute(empty);
    EXPECT_TRUE(r.list.isEmpty() && r.fees.isEmpty() && r.recommended.isEmpty());
    EXPECT_EQ(fees::Select(r, QStringLiteral("BTC"), QStringLiteral("BTC")).index, -1);

    // Rates that are no numbers are not read: no recommended coins, never fewer.
    in = boundsInput();
    in.tickers.Add(ticker(QStringLiteral("OK-BTC"), QStringLiteral("n/a"), QStringLiteral("1e999")));
    r = fees::Compute(in);
    EXPECT_FALSE(r.recommendedRead);
    EXPECT_TRUE(r.recommended.isEmpty());
}

// BTC has no market against itself: its fee and minimum are its own amounts
// in BTC (the row and the selection agree) and the BTC price in a fiat unit,
// while the recommendation still needs a "-BTC" market.
// A coin whose listed market the tickers answer lacked, or whose fee the
// currencies answer lacked, is no point of 0: it is left out of the chart and
// converts nothing; its own row shows no fee.
TEST(BlockchainFees, FiguresNotReadAreNoPointsOfZero) {
    fees::Input in = boundsInput();
    TTickers without;
    for (const TTicker& t : in.tickers)
        if (t.Symbol != QLatin1String("FEELOW-BTC")) without.Add(t);
    in.tickers = without;
    TCurrencies currencies;
    for (TCurrency c : in.currencies) {
        if (c.Symbol == QLatin1String("FEEHIGH")) c.TxFee.reset();
        currencies.Add(c);
    }
    in.currencies = currencies;
    const fees::Result r = fees::Compute(in);
    const auto charted = [&r](const char* symbol) {
        for (const fees::Point& p : r.fees)
            if (p.label == QLatin1String(symbol)) return true;
        return false;
    };
    EXPECT_FALSE(charted("FEELOW"));
    EXPECT_FALSE(charted("FEEHIGH"));
    EXPECT_TRUE(charted("NOMARKET"));  // no market at all: 0, as always
    EXPECT_EQ(r.list[2], (QStringList{"FEEHIGH", QString(), QString()}));
    // Confirmations the answer lacked recommend nothing.
    fees::Input noConfirmations = boundsInput();
    TCurrencies unconfirmed;
    for (TCurrency c : noConfirmations.currencies) {
        if (c.Symbol == QLatin1String("OK")) c.MinConfirmations.clear();
        unconfirmed.Add(c);
    }
    noConfirmations.currencies = unconfirmed;
    EXPECT_EQ(firstColumn(fees::Compute(noConfirmations).recommended), QStringList{"SPREADOK"});
    // A unit whose price the answer lacked converts nothing.
    fees::Input usd = boundsInput();
    usd.feesIn = QStringLiteral("USD");
    usd.currencyMode = false;
    TTickers noUsd;
    for (const TTicker& t : usd.tickers)
        if (t.Symbol != QLatin1String("BTC-USD")) noUsd.Add(t);
    usd.tickers = noUsd;
    const fees::Result u = fees::Compute(usd);
    EXPECT_FALSE(u.pricesRead);
    EXPECT_TRUE(u.fees.isEmpty());
}

TEST(BlockchainFees, BitcoinIsWorthItselfInBitcoin) {
    fees::Input in = boundsInput();
    in.currencies.Add(coin(QStringLiteral("BTC"), QStringLiteral("0.0003")));
    const struct {
        bool currencyMode;
        const char *unit, *fee, *minimum, *listFee, *listMinimum;
    } cases[] = {
        {true, "BTC", "0.00030000 BTC", "0.00120000 BTC", "0.0003", "0.0012"},
        {false, "BTC", "0.00030000 BTC", "0.00120000 BTC", "0.0003", "0.0012"},
        {false, "USD", "33.00000000 USD", "132.00000000 USD", "33", "132"},
    };
    for (const auto& c : cases) {
        in.currencyMode = c.currencyMode;
        in.feesIn = QLatin1String(c.unit);
        const fees::Result r = fees::Compute(in);
        const fees::Selection s = fees::Select(r, QStringLiteral("BTC"), QLatin1String(c.unit));
        EXPECT_EQ(s.feeText, QLatin1String(c.fee)) << c.unit;
        EXPECT_EQ(s.minimumText, QLatin1String(c.minimum)) << c.unit;
        const int row = int(firstColumn(r.list).indexOf(QStringLiteral("BTC")));
        ASSERT_GE(row, 0);
        EXPECT_EQ(r.list[row], (QStringList{"BTC", QLatin1String(c.listFee), QLatin1String(c.listMinimum)})) << c.unit;
        EXPECT_FALSE(firstColumn(r.recommended).contains(QStringLiteral("BTC")));
    }
}

TEST(BlockchainFees, ServiceFeeTableNamesTheBankCurrency) {
    fees::ServiceFeeSettings s;
    s.Share = QStringLiteral("20");
    s.CA_FeeQuantity = QStringLiteral("5");
    s.CA_FeeDay = QStringLiteral("15");
    const auto rows = fees::serviceFees(s, QStringLiteral("EUR"));
    ASSERT_EQ(rows.size(), 14);
    EXPECT_EQ(rows[0].value, QStringLiteral("20 % from the achieved profit"));
    EXPECT_EQ(rows[10].value, QStringLiteral("5 EUR"));
    EXPECT_EQ(rows[11].caption, QStringLiteral("Paid on the "));
    EXPECT_EQ(rows[11].value, QStringLiteral("15. day of the month"));
}

// ---- The window against the sandbox -------------------------------------------------

class BlockchainFeesWindow : public ::testing::Test {
protected:
    void SetUp() override {
        fixture = std::make_unique<testing_support::TestDatabase>();
        ASSERT_TRUE(fixture->connect(database));
        ex.start();
        platform::Config::setCurrent(testing_support::testConfigWith(ex.configValues()));
        testing_support::makeClientCurrent(state, caches);
        RInvestor r;
        r.BankCurrency = Encipher(QStringLiteral("EUR"));
        state.Investor.replace(r);
        ROptions o;
        o.Share = Encipher(QStringLiteral("20"));
        o.CA_FeeQuantity = Encipher(QStringLiteral("5"));
        state.Options.replace(o);
        TQuillmontApi api;
        caches.CurrencyList.replace(api.GetCurrencies());
        caches.MarketList.replace(api.GetMarkets());
        ASSERT_GT(caches.CurrencyList.snapshot()->Count(), 10);
        platform::setActivityLogger([this](const QString& s) { logged << s; });
        w = std::make_unique<TForm51>();
        w->setDatabase(&database);
    }
    void TearDown() override {
        database.clearWindows();
        w.reset();
        platform::setActivityLogger(nullptr);
        fakes().internet.setOnline(true);
        database.releaseConnections();
        testing_support::clearClientCurrent();
        platform::Config::setCurrent(fixture->config());
        fixture.reset();
    }
    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    testing_support::SandboxExchange ex;
    ProgramState state;
    exchange::ExchangeCaches caches;
    std::unique_ptr<TForm51> w;
    QStringList logged;
};

TEST_F(BlockchainFeesWindow, ShowsTheRecommendedCoinsAndTheChart) {
    w->show();
    EXPECT_EQ(logged.first(), QStringLiteral("Blockchain fees and minimal withdrawals window opened"));
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card2);
    EXPECT_GE(w->StringGrid3->rowCount(), 1);  // the sandbox data holds a coin inside every bound
    EXPECT_EQ(w->ComboBox1->count(), caches.CurrencyList.snapshot()->Count());
    EXPECT_EQ(w->StringGrid1->rowCount(), w->ComboBox1->count());
    EXPECT_EQ(w->Series1->dataCount(), w->ComboBox1->count());
    EXPECT_EQ(w->Series3->dataCount(), 1);  // the first coin highlighted
    EXPECT_FALSE(w->Label3->text().isEmpty());

    // Navigation at the ends keeps the selection and runs it again.
    w->Image17->click();
    EXPECT_EQ(w->ComboBox1->currentIndex(), 0);
    EXPECT_EQ(w->Series3->dataCount(), 1);
    w->Image19->click();
    EXPECT_EQ(w->ComboBox1->currentIndex(), w->ComboBox1->count() - 1);
    w->Image18->click();
    EXPECT_EQ(w->ComboBox1->currentIndex(), w->ComboBox1->count() - 1);
    const QString last = w->ComboBox1->currentText();
    EXPECT_EQ(w->StringGrid1->item(w->StringGrid1->currentRow(), 0)->text(), last);

    // "Fees in" EUR, then "Quillmont fees".
    w->RadioButton2->click();
    w->ComboBox2->setCurrentText(QStringLiteral("EUR"));
    EXPECT_TRUE(w->Label3->text().endsWith(QStringLiteral(" EUR")));
    EXPECT_EQ(w->ChartTitle->text(), QStringLiteral("Fees and Minimal withdrawals are calculated to EUR"));
    w->menu.entries[2].caption->click();
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card3);
    EXPECT_EQ(w->ServiceFees->item(0, 2)->text(), QStringLiteral("20 % from the achieved profit"));
    EXPECT_TRUE(logged.contains(QStringLiteral("Blockchain fees and minimal withdrawals - Quillmont fees card active")));
}

// Prices the exchange does not give are no fees of 0 and no list without
// recommended coins: a fill in the unit shown keeps what it showed and the
// note says since when; in another unit, or shown during the failure, nothing
// worked out of prices shows (the coins' own fees do), and the note says so.
TEST_F(BlockchainFeesWindow, PricesThatCannotBeReadAreNoFiguresOfZero) {
    w->show();
    const int recommended = w->StringGrid3->rowCount();
    ASSERT_GE(recommended, 1);
    const int bars = w->Series1->dataCount();
    ASSERT_GT(bars, 0);
    EXPECT_TRUE(w->pricesNote->isHidden());

    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("markets/tickers")), fails);
    w->Fees();  // the same unit again
    EXPECT_EQ(w->StringGrid3->rowCount(), recommended);
    EXPECT_EQ(w->Series1->dataCount(), bars);
    EXPECT_FALSE(w->pricesNote->isHidden());
    EXPECT_TRUE(w->pricesNote->text().startsWith(QStringLiteral("The prices could not be read; shown as read at ")))
        << w->pricesNote->text().toStdString();

    // "Fees in" EUR: nothing converted at prices nobody read.
    w->RadioButton2->click();
    w->ComboBox2->setCurrentText(QStringLiteral("EUR"));
    EXPECT_EQ(w->StringGrid1->rowCount(), 0);
    EXPECT_EQ(w->Series1->dataCount(), 0);
    EXPECT_EQ(w->StringGrid3->rowCount(), 0);
    EXPECT_EQ(w->pricesNote->text(), QStringLiteral("The prices could not be read."));

    // A window shown during the failure, in the coins' own units: their fees, no chart.
    w->close();
    w = std::make_unique<TForm51>();
    w->setDatabase(&database);
    w->show();
    EXPECT_EQ(w->StringGrid1->rowCount(), w->ComboBox1->count());
    EXPECT_GT(w->ComboBox1->count(), 0);
    EXPECT_EQ(w->Series1->dataCount(), 0);
    EXPECT_EQ(w->StringGrid3->rowCount(), 0);
    EXPECT_EQ(w->pricesNote->text(), QStringLiteral("The prices could not be read."));

    ex.clearTraps();
    w->Fees();
    EXPECT_EQ(w->StringGrid3->rowCount(), recommended);
    EXPECT_EQ(w->Series1->dataCount(), bars);
    EXPECT_TRUE(w->pricesNote->isHidden());
}

// The currencies answer without the coins' fees judges no coin: the
// Recommended page keeps the coins it showed, marked as not current, and its
// note names the fees; opened then it lists none and says that. A currencies
// pass that fails keeps the coins of the last answer, and the window says
// since when. The next whole answer shows every coin current, no note.
TEST_F(BlockchainFeesWindow, AMissingFeeKeepsTheRecommendedCoinsMarked) {
    using platform::FigureState;
    ASSERT_EQ(exchange::RefreshCurrencies(caches), exchange::PassResult::Replaced);
    w->show();
    const auto rows = [this] {
        QList<QStringList> out;
        for (int r = 0; r < w->StringGrid3->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < w->StringGrid3->columnCount(); ++c) row << w->StringGrid3->item(r, c)->text();
            out << row;
        }
        return out;
    };
    // Every cell of the list marked as not current (or none: `kept` false).
    const auto allIn = [this](bool kept) {
        for (int r = 0; r < w->StringGrid3->rowCount(); ++r)
            for (int c = 0; c < w->StringGrid3->columnCount(); ++c)
                if ((platform::cellState(w->StringGrid3->item(r, c)) == FigureState::NotCurrent) != kept) return false;
        return true;
    };
    const QList<QStringList> recommended = rows();
    ASSERT_GE(recommended.size(), 1);
    EXPECT_TRUE(allIn(false));
    EXPECT_TRUE(w->recommendedNote->isHidden());

    ex.setTrap(ex.path(QStringLiteral("currencies")), testing_support::SandboxTrap::missingKey(QStringLiteral("txFee")));
    ASSERT_EQ(exchange::RefreshCurrencies(caches), exchange::PassResult::Replaced);   // a whole answer without fees
    w->menu.entries[1].caption->click();
    EXPECT_EQ(rows(), recommended);
    EXPECT_TRUE(allIn(true));
    EXPECT_FALSE(w->recommendedNote->isHidden());
    EXPECT_TRUE(w->recommendedNote->text().startsWith(QStringLiteral("The blockchain fees could not be read; shown as read at ")))
        << w->recommendedNote->text().toStdString();
    // The Blockchain fees page: every coin's row without a fee, and the note says whose.
    w->menu.entries[0].caption->click();
    const int coins = w->StringGrid1->rowCount();
    ASSERT_GT(coins, 5);
    for (int r = 0; r < coins; ++r) EXPECT_EQ(w->StringGrid1->item(r, 1)->text(), QString());
    QStringList firstFive;
    for (int r = 0; r < 5; ++r) firstFive << w->StringGrid1->item(r, 0)->text();
    EXPECT_FALSE(w->pricesNote->isHidden());
    EXPECT_EQ(w->pricesNote->text(), QStringLiteral("The blockchain fees of %1 coins could not be read (").arg(coins) +
                                         firstFive.join(QStringLiteral(", ")) + QStringLiteral(", ...)."));
    // One coin without its fee is named.
    QJsonObject eth;
    for (const QJsonValue& c : ex.exchange().currencies())
        if (c.toObject().value(QStringLiteral("symbol")).toString() == QLatin1String("ETH")) eth = c.toObject();
    ASSERT_FALSE(eth.isEmpty());
    ex.clearTraps();
    QJsonObject lacking = eth;
    lacking.remove(QStringLiteral("txFee"));
    ex.exchange().putCurrency(lacking);
    ASSERT_EQ(exchange::RefreshCurrencies(caches), exchange::PassResult::Replaced);
    w->Fees();
    EXPECT_EQ(w->pricesNote->text(), QStringLiteral("The blockchain fee of ETH could not be read."));
    ex.exchange().putCurrency(eth);
    ex.setTrap(ex.path(QStringLiteral("currencies")), testing_support::SandboxTrap::missingKey(QStringLiteral("txFee")));
    ASSERT_EQ(exchange::RefreshCurrencies(caches), exchange::PassResult::Replaced);
    w->menu.entries[1].caption->click();

    // Opened while the fees are missing: nothing judged, nothing shown as judged.
    w->close();
    w = std::make_unique<TForm51>();
    w->setDatabase(&database);
    w->show();
    EXPECT_EQ(w->StringGrid3->rowCount(), 0);
    EXPECT_EQ(w->recommendedNote->text(), QStringLiteral("The blockchain fees could not be read."));

    // The fees again, then a currencies pass that fails: the coins of the last answer, and since when.
    ex.clearTraps();
    ASSERT_EQ(exchange::RefreshCurrencies(caches), exchange::PassResult::Replaced);
    w->Fees();
    EXPECT_EQ(rows(), recommended);
    EXPECT_TRUE(allIn(false));
    EXPECT_TRUE(w->recommendedNote->isHidden());
    ex.setTrap(ex.path(QStringLiteral("currencies")), testing_support::SandboxTrap::answer(500));
    ASSERT_EQ(exchange::RefreshCurrencies(caches), exchange::PassResult::Kept);
    w->Fees();
    EXPECT_EQ(rows(), recommended);
    EXPECT_GT(w->StringGrid1->rowCount(), 10);
    EXPECT_TRUE(w->pricesNote->text().startsWith(QStringLiteral("The currencies could not be read; shown as read at ")))
        << w->pricesNote->text().toStdString();
    ex.clearTraps();
    ASSERT_EQ(exchange::RefreshCurrencies(caches), exchange::PassResult::Replaced);
    w->Fees();
    EXPECT_TRUE(w->pricesNote->isHidden()) << w->pricesNote->text().toStdString();
}

TEST_F(BlockchainFeesWindow, OfflineDisablesAllButCloseAndEmptyCacheShowsNothing) {
    // The connection monitor greys the window out and back, as the program registers it.
    database.registerWindow(db::ConnectionWindow::Fees, connectionHooks(w.get(), &TForm51::Image38, true));
    fakes().internet.setOnline(false);
    w->show();  // its showing checks the connection
    EXPECT_EQ(w->ComboBox1->count(), 0);  // no data without a connection
    EXPECT_EQ(w->CardPanel1->currentWidget(), w->Card2);  // a card, never the frame's empty page
    EXPECT_TRUE(w->menu.noneEnabled());
    EXPECT_FALSE(w->CardPanel1->isEnabled());
    EXPECT_TRUE(w->closeEntry.isEnabled());
    EXPECT_TRUE(w->Image38->isVisibleTo(w.get()));
    fakes().internet.setOnline(true);
    EXPECT_EQ(database.CheckConnection(), 1);
    EXPECT_TRUE(w->menu.allEnabled());
    EXPECT_TRUE(w->CardPanel1->isEnabled());
    EXPECT_FALSE(w->Image38->isVisibleTo(w.get()));

    caches.CurrencyList.replace(TCurrencies());
    w->menu.entries[0].caption->click();
    EXPECT_EQ(w->ComboBox1->count(), 0);
    EXPECT_EQ(w->StringGrid3->rowCount(), 0);
    w->Image19->click();
    w->closeEntry.caption->click();
    EXPECT_FALSE(w->isVisible());
}

} // namespace
