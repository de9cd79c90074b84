// The conversion calculator: its rules over a ticker list, and its window
// over the cached market rows with fresh prices from the sandbox exchange.
#include "shell/calculator.h"
#include "shell/calculator_window.h"
#include "platform/read_state.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

using calculator::ConversionStatus;

namespace calculator_test {

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TTicker ticker(const char* symbol, const char* bid, const char* ask) {
    TTicker t;
    t.Symbol = QString::fromLatin1(symbol);
    t.BidRate = exchange::FigureOf(QString::fromLatin1(bid));
    t.AskRate = exchange::FigureOf(QString::fromLatin1(ask));
    return t;
}

TTickers sampleTickers() {
    TTickers t;
    t.Add(ticker("ETH-BTC", "0.05", "0.0625"));
    t.Add(ticker("LTC-BTC", "0.001", "0.00125"));
    t.Add(ticker("BTC-EUR", "80000", "80500"));
    t.Add(ticker("BTC-USD", "90000", "90500"));
    t.Add(ticker("DEAD-BTC", "", "0"));  // listed without prices
    return t;
}

TEST(CalculatorConversion, GoesThroughBtcWithTheFeeOnEachTradingLeg) {
    const TTickers t = sampleTickers();
    const Decimal e = D("0.9975");  // fee 0.25 %
    const struct {
        const char *sell, *quantity, *buy;
        ConversionStatus status;
        Decimal expected;
    } cases[] = {
        {"ETH", "2", "LTC", ConversionStatus::Converted, D("2") * D("0.05") * e / D("0.00125") * e},
        {"btc", "1", "eth", ConversionStatus::Converted, D("1") / D("0.0625") * e},  // one leg, case ignored
        {"ETH", "3", "BTC", ConversionStatus::Converted, D("3") * D("0.05") * e},
        {"BTC", "0.5", "BTC", ConversionStatus::Converted, D("0.5")},
        // Fiat through the opposite market: selling EUR buys BTC at the ask,
        // buying EUR sells BTC at the bid.
        {"EUR", "805", "BTC", ConversionStatus::Converted, D("805") / D("80500") * e},
        {"BTC", "0.01", "EUR", ConversionStatus::Converted, D("0.01") * D("80000") * e},
        {"USD", "905", "EUR", ConversionStatus::Converted, D("905") / D("90500") * e * D("80000") * e},
        {"EUR", "1000", "ETH", ConversionStatus::Converted, D("1000") / D("80500") * e / D("0.0625") * e},
        {"ETH", "0", "LTC", ConversionStatus::Converted, Decimal()},
        // Missing or unusable prices.
        {"XYZ", "1", "BTC", ConversionStatus::NoPrice, Decimal()},
        {"BTC", "1", "XYZ", ConversionStatus::NoPrice, Decimal()},
        // A listed market whose price the answer lacked: no result (the ask of 0
        // is no price, and no other market is listed).
        {"DEAD", "1", "ETH", ConversionStatus::PriceNotRead, Decimal()},
        {"ETH", "1", "DEAD", ConversionStatus::NoPrice, Decimal()},
        // Input the window never passes on.
        {"ETH", "-1", "LTC", ConversionStatus::BadInput, Decimal()},
        {"", "1", "LTC", ConversionStatus::BadInput, Decimal()},
    };
    TMarkets markets;
    for (const TTicker& k : t) {
        TMarket m;
        m.Symbol = k.Symbol;
        markets.Add(m);
    }
    const exchange::Listing listed(markets);
    for (const auto& c : cases) {
        const auto r = calculator::Convert(t, QString::fromLatin1(c.sell), D(c.quantity), QString::fromLatin1(c.buy),
                                           D("0.25"), listed);
        EXPECT_EQ(r.status, c.status) << c.sell << "->" << c.buy;
        EXPECT_EQ(r.amount, c.expected) << c.sell << "->" << c.buy;
    }
    // Between two coins the result is the shared conversion helper's.
    EXPECT_EQ(calculator::Convert(t, "ETH", D("2"), "LTC", D("0.25")).amount,
              CALCULATE_Ammount(t, "ETH", D("2"), "LTC", D("0.25")));
    // A fee outside 0..100 % and an amount beyond the decimal range.
    EXPECT_EQ(calculator::Convert(t, "ETH", D("1"), "LTC", D("100.5")).status, ConversionStatus::BadInput);
    EXPECT_EQ(calculator::Convert(t, "EUR", D("100000000000000000000"), "BTC", D("0")).status,
              ConversionStatus::Converted);
    TTickers tiny;
    tiny.Add(ticker("BTC-EUR", "1", "0.000000000000000001"));
    EXPECT_EQ(calculator::Convert(tiny, "EUR", D("100000000000000000000"), "BTC", D("0")).status,
              ConversionStatus::OutOfRange);
    EXPECT_EQ(calculator::ResultText({ConversionStatus::NoPrice, {}}), "0");
    EXPECT_EQ(calculator::ResultText({ConversionStatus::PriceNotRead, {}}), std::nullopt);
    // The tickers answer without a listed market the conversion needs: no result.
    TTickers noEth;
    for (const TTicker& k : t)
        if (k.Symbol != QLatin1String("ETH-BTC")) noEth.Add(k);
    EXPECT_EQ(calculator::Convert(noEth, "ETH", D("1"), "LTC", D("0.25"), listed).status, ConversionStatus::PriceNotRead);
    EXPECT_EQ(calculator::Convert(noEth, "BTC", D("1"), "ETH", D("0.25"), listed).status, ConversionStatus::PriceNotRead);
    EXPECT_EQ(calculator::ResultText({ConversionStatus::Converted, D("12.5")}), "12.5");
}

TEST(CalculatorInput, QuantityFeeAndCurrencyLists) {
    EXPECT_EQ(calculator::QuantityFromText(""), Decimal());
    EXPECT_EQ(calculator::QuantityFromText("1.25"), D("1.25"));
    EXPECT_EQ(calculator::QuantityFromText("1,25"), D("1.25"));
    EXPECT_FALSE(calculator::QuantityFromText("-1"));
    EXPECT_FALSE(calculator::QuantityFromText("1.2.3"));
    EXPECT_EQ(calculator::FeeFromSetting(Encipher("0.25")), D("0.25"));
    EXPECT_FALSE(calculator::FeeFromSetting(Encipher("n/a")));

    const auto row = [](const char* base, const char* quote) {
        RDBMarket r;
        r.c2 = QString::fromLatin1(base);
        r.c3 = QString::fromLatin1(quote);
        return r;
    };
    const TDBMarketList rows{row("ETH", "BTC"), row("BTC", "EUR"), row("LTC", "BTC"), row("ETH", "btc")};
    EXPECT_EQ(calculator::CurrenciesQuotedIn(rows, "BTC"), (QStringList{"ETH", "LTC"}));  // cache order, exact quote
    EXPECT_TRUE(calculator::CurrenciesQuotedIn(rows, "USD").isEmpty());
    EXPECT_EQ(calculator::MarketChoices(), (QStringList{"BTC", "ETH", "EUR", "USD"}));
}

// ---- The window ----------------------------------------------------------------------

RDBMarket marketRow(const char* base, const char* quote) {
    RDBMarket r;
    r.c1 = QString::fromLatin1(base) + "-" + QString::fromLatin1(quote);
    r.c2 = QString::fromLatin1(base);
    r.c3 = QString::fromLatin1(quote);
    return r;
}

class CalculatorWindow : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        sandbox->reset();
        fixture = std::make_unique<testing_support::TestDatabase>();
        QMap<QString, QString> values = sandbox->configValues();
        values.insert(fixture->bootstrapValues());
        platform::Config::setCurrent(testing_support::testConfigWith(values));
        ASSERT_TRUE(fixture->connect(database));

        ex().setTicker("ETH-BTC", D("0.05"), D("0.05"), D("0.0625"));
        ex().setTicker("LTC-BTC", D("0.001"), D("0.001"), D("0.00125"));
        ex().setTicker("BTC-USD", D("90000"), D("90000"), D("90500"));
        ex().setTicker("BTC-EUR", D("80000"), D("80000"), D("80500"));
        ROptions options;
        options.BTFee = Encipher("0.25");
        state.Options.replace(options);
        state.DBMarketList.replace({marketRow("ETH", "BTC"), marketRow("LTC", "BTC"), marketRow("BTC", "EUR"),
                                    marketRow("ETH", "EUR"), marketRow("DOGE", "ETH"), marketRow("BTC", "USD"),
                                    marketRow("EUR", "USD"), marketRow("XYZ", "USD")});
        // The markets the exchange lists, as the client's cache holds them.
        exchange::ExchangeCaches::current().MarketList.replace(TQuillmontApi().GetMarkets());
        state.setCanStart(true);  // its reads run on workers, as in the program
        window = std::make_unique<TForm108>(state, database);
    }
    void TearDown() override {
        testing_support::waitForWindowReads();
        window.reset();
        testing_support::fakes().internet.setOnline(true);
        database.releaseConnections();
        fixture.reset();
    }
    static sandbox::Exchange& ex() { return sandbox->exchange(); }
    static QStringList items(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    QString result() const { return window->Label9->text(); }
    void choose(const char* market, int sell, int buy, const char* quantity) {
        window->ComboBox4->setCurrentText(QString::fromLatin1(market));
        window->ComboBox1->setCurrentIndex(sell);
        window->ComboBox2->setCurrentIndex(buy);
        window->NumberBox1->setText(QString::fromLatin1(quantity));
    }

    std::unique_ptr<testing_support::TestDatabase> fixture;
    db::Database database;
    ProgramState state;
    std::unique_ptr<TForm108> window;
};

TEST_F(CalculatorWindow, ListsTheCachedMarketsAndConvertsAtFreshPrices) {
    const Decimal e = D("0.9975");
    window->show();
    // Market "BTC": the coins quoted in BTC, the first sold, the second bought.
    EXPECT_EQ(items(window->ComboBox1), (QStringList{"ETH", "LTC"}));
    EXPECT_EQ(items(window->ComboBox2), (QStringList{"ETH", "LTC"}));
    EXPECT_EQ(window->ComboBox1->currentText(), "ETH");
    EXPECT_EQ(window->ComboBox2->currentText(), "LTC");

    window->NumberBox1->setText("2");
    EXPECT_EQ(result(), MyFloatToStr(D("2") * D("0.05") * e / D("0.00125") * e));

    // Into and out of BTC, and to and from fiat.
    choose("EUR", 1, 0, "3");  // ETH -> BTC
    EXPECT_EQ(result(), MyFloatToStr(D("3") * D("0.05") * e));
    choose("EUR", 0, 1, "1");  // BTC -> ETH
    EXPECT_EQ(result(), MyFloatToStr(D("1") / D("0.0625") * e));
    choose("USD", 1, 0, "805");  // EUR -> BTC
    EXPECT_EQ(items(window->ComboBox1), (QStringList{"BTC", "EUR", "XYZ"}));
    EXPECT_EQ(result(), MyFloatToStr(D("805") / D("80500") * e));
    choose("USD", 0, 1, "0.01");  // BTC -> EUR
    EXPECT_EQ(result(), MyFloatToStr(D("0.01") * D("80000") * e));

    // A coin without a ticker gives 0.
    choose("USD", 2, 0, "5");
    EXPECT_EQ(result(), "0");
    choose("BTC", 0, 1, "2");
    const QString converted = result();
    EXPECT_NE(converted, "0");
    EXPECT_TRUE(window->pricesNote->isHidden());
    // Typing converts at the prices the window holds: it reads nothing. A
    // price read that fails keeps the result shown, marked as not current,
    // and the note under it says so; a new quantity then shows none (no
    // result of 0) until a read answers again.
    ASSERT_TRUE(testing_support::waitForWindowReads());  // a pass of the follower's on its way answers first
    sandbox->setTrap(sandbox->path("markets/tickers"), testing_support::SandboxTrap::answer(500));
    const qsizetype before = sandbox->requests().size();
    window->NumberBox1->setText("3");
    const QString atThree = result();
    EXPECT_NE(atThree, "");
    EXPECT_NE(atThree, converted);
    EXPECT_EQ(platform::figureState(window->Label9), platform::FigureState::Current);
    EXPECT_EQ(sandbox->requests().size(), before) << "typing read the prices";
    window->followReads();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !window->pricesNote->isHidden(); }));
    EXPECT_EQ(result(), atThree);
    EXPECT_EQ(platform::figureState(window->Label9), platform::FigureState::NotCurrent);
    EXPECT_EQ(window->Label9->toolTip(), platform::kNotCurrentTip);
    EXPECT_TRUE(window->pricesNote->text().startsWith("The prices could not be read; shown as read at "))
        << window->pricesNote->text().toStdString();
    window->NumberBox1->setText("2");
    EXPECT_EQ(result(), "");
    EXPECT_EQ(platform::figureState(window->Label9), platform::FigureState::NotRead);
    ASSERT_TRUE(testing_support::waitForWindowReads());
    sandbox->clearTraps();
    window->followReads();
    ASSERT_TRUE(testing_support::waitUntil([&] { return result() == converted; })) << result().toStdString();
    EXPECT_TRUE(window->pricesNote->isHidden());
    EXPECT_EQ(platform::figureState(window->Label9), platform::FigureState::Current);
}

TEST_F(CalculatorWindow, OneOrNoMatchingMarketAndAFailedGuard) {
    window->show();
    // One coin quoted in ETH: the buy list has no selection and the result is 0.
    window->ComboBox4->setCurrentText("ETH");
    EXPECT_EQ(items(window->ComboBox1), (QStringList{"DOGE"}));
    EXPECT_EQ(window->ComboBox2->currentIndex(), -1);
    EXPECT_EQ(result(), "0");

    // No cached row for the market (cache not filled yet): the lists stay.
    state.DBMarketList.replace({});
    window->ComboBox4->setCurrentText("BTC");
    EXPECT_EQ(items(window->ComboBox1), (QStringList{"DOGE"}));

    // Offline: the connection guard fails and nothing changes.
    state.DBMarketList.replace({marketRow("ETH", "BTC"), marketRow("LTC", "BTC")});
    testing_support::fakes().internet.setOnline(false);
    window->ComboBox4->setCurrentText("EUR");
    window->ComboBox4->setCurrentText("BTC");
    EXPECT_EQ(items(window->ComboBox1), (QStringList{"DOGE"}));
    testing_support::fakes().internet.setOnline(true);
    window->ComboBox4->setCurrentText("EUR");
    window->ComboBox4->setCurrentText("BTC");
    EXPECT_EQ(items(window->ComboBox1), (QStringList{"ETH", "LTC"}));

    // Text that is not a quantity gives 0.
    window->NumberBox1->setText("1..");
    EXPECT_EQ(result(), "0");
}

} // namespace calculator_test
