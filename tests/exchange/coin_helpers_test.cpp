// Per-coin helpers: withdrawal control over the cached currencies, the market
// rows' minimum and notice, conversions between coins and the pick of a
// deposit address; the exchange-calling forms against the sandbox exchange.
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "platform/config.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"

#include <gtest/gtest.h>

#include <array>

namespace {

Decimal D(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }

TCurrency currency(const QString& symbol, const QString& status, const QString& coinType = {},
                   const QString& notice = {}) {
    TCurrency c;
    c.Symbol = symbol;
    c.Status = status;
    c.CoinType = coinType;
    c.Notice = notice;
    return c;
}

RShortCuts markers() {
    RShortCuts sc;
    sc.Memo = QStringLiteral("MEMO_TYPE");
    sc.PingPong = QStringLiteral("PINGPONG_TYPE");
    sc.Pooled = QStringLiteral("POOLED_TYPE");
    return sc;
}

TEST(WithdrawalControl, AppliesTheStrictRulesToTheCachedCurrency) {
    TCurrencies list;
    list.Add(currency("BTC", "ONLINE", "BITCOIN"));
    list.Add(currency("ETH", "online", "ETH"));
    list.Add(currency("OFF", "OFFLINE", "BITCOIN", "Wallet offline for maintenance"));
    list.Add(currency("XLM", "ONLINE", "STELLAR"));
    list.Add(currency("POO", "ONLINE", "pooled_type"));
    list.Add(currency("MEM", "ONLINE", "MEMO_TYPE", "offline"));
    list.Add(currency("EMP", ""));

    const struct {
        const char* symbol;
        const char* expected;
    } cases[] = {
        {"BTC", "true"},
        {"ETH", "true"},  // the status is compared upper-cased
        {"btc", "Currency is not online"},  // exact symbol: not held
        {"NONE", "Currency is not online"},
        {"OFF", "Deposits and withdrawals are temporarily offline"},  // the later of two failing rules
        {"XLM", "Quillmont does not support STELLAR withdrawals"},
        {"POO", "Quillmont does not support POOLED currencies withdrawals"},  // the main window's wording
        {"MEM", "Quillmont does not support MEMO currencies withdrawals"},
        {"EMP", "Currency is not online"},  // strict: an empty status fails
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithdrawalControl(list, markers(), QString::fromLatin1(c.symbol)), QString::fromLatin1(c.expected))
            << c.symbol;

    // Empty markers never refuse a coin.
    EXPECT_EQ(WithdrawalControl(list, RShortCuts{}, QStringLiteral("POO")), QStringLiteral("true"));
}

TEST(WithdrawalControl, ReadsTheProgramCaches) {
    exchange::ExchangeCaches caches;
    exchange::ExchangeCaches::setCurrent(&caches);
    ProgramState state;
    ProgramState::setCurrent(&state);
    state.sc.replace(markers());

    EXPECT_EQ(WithdrawalControl(QStringLiteral("BTC")), QStringLiteral("Currency is not online"));
    TCurrencies list;
    list.Add(currency("BTC", "ONLINE", "BITCOIN"));
    list.Add(currency("MEM", "ONLINE", "MEMO_TYPE"));
    caches.CurrencyList.replace(list);
    EXPECT_EQ(WithdrawalControl(QStringLiteral("BTC")), QStringLiteral("true"));
    EXPECT_EQ(WithdrawalControl(QStringLiteral("MEM")), QStringLiteral("Quillmont does not support MEMO currencies withdrawals"));

    // The read failing since its last answer: what it holds is no answer to
    // withdraw on; a caution beside an address is still judged by it.
    const QDateTime answered(QDate(2026, 12, 1), QTime(9, 30, 5));
    caches.CurrenciesState.replace({answered, answered.addSecs(60)});
    const QString refusal =
        QStringLiteral("The currencies could not be read from the exchange; shown as read at 09:30:05. Try again later.");
    EXPECT_EQ(WithdrawalControl(QStringLiteral("BTC")), refusal);
    EXPECT_EQ(WithdrawalControlAsRead(QStringLiteral("BTC")), QStringLiteral("true"));
    caches.CurrenciesState.replace({answered.addSecs(120), {}});
    EXPECT_EQ(WithdrawalControl(QStringLiteral("BTC")), QStringLiteral("true"));

    ProgramState::setCurrent(nullptr);
    exchange::ExchangeCaches::setCurrent(nullptr);
}

RDBMarket marketRow(const QString& base, const QString& quote, const QString& minimum, const QString& notice = {}) {
    RDBMarket r;
    r.c1 = base + QStringLiteral("-") + quote;
    r.c2 = base;
    r.c3 = quote;
    r.c4 = minimum;
    r.c9 = notice;
    return r;
}

TEST(MarketRows, MinimumTradeSizeAndAlert) {
    const TDBMarketList rows{marketRow("ETH", "BTC", "0.01"), marketRow("ETH", "EUR", "0.5", "Delisting soon"),
                             marketRow("LTC", "BTC", ""), marketRow("BAD", "BTC", "1,5x"),
                             marketRow("ETH", "BTC", "99")};  // a later duplicate: the first row counts
    const struct {
        const char *base, *quote;
        bool connected;
        const char* minimum;
        const char* alert;
    } cases[] = {
        {"ETH", "BTC", true, "0.01", ""},
        {"ETH", "EUR", true, "0.5", "Delisting soon"},
        {"LTC", "BTC", true, "0", ""},       // empty c4
        {"BAD", "BTC", true, "0", ""},       // unreadable c4
        {"XRP", "BTC", true, "0", "OFFLINE"},  // not cached
        {"eth", "BTC", true, "0", "OFFLINE"},  // exact and case-sensitive
        {"", "BTC", true, "0", "OFFLINE"},     // an empty coin is no market
        {"ETH", "", true, "0", "OFFLINE"},
        {"ETH", "BTC", false, "0", "OFFLINE"},  // the connection guard failed
    };
    for (const auto& c : cases) {
        const QString base = QString::fromLatin1(c.base), quote = QString::fromLatin1(c.quote);
        EXPECT_EQ(GetMinTradeSize(rows, c.connected, base, quote), D(c.minimum)) << c.base << "-" << c.quote;
        EXPECT_EQ(GetMarketAlert(rows, c.connected, base, quote), QString::fromLatin1(c.alert)) << c.base << "-" << c.quote;
    }
    EXPECT_EQ(GetMinTradeSize(TDBMarketList{}, true, "ETH", "BTC"), Decimal());
}

// A list of records with three text fields, one row each.
template <class List>
List listOf(std::initializer_list<std::array<const char*, 3>> rows, QString List::value_type::* first,
            QString List::value_type::* second, QString List::value_type::* third) {
    List list;
    for (const auto& r : rows) {
        typename List::value_type item;
        item.*first = QString::fromLatin1(r[0]);
        item.*second = QString::fromLatin1(r[1]);
        item.*third = QString::fromLatin1(r[2]);
        list.Add(item);
    }
    return list;
}

TTickers tickers(std::initializer_list<std::array<const char*, 3>> rows) {
    TTickers list;
    for (const auto& r : rows) {
        TTicker t;
        t.Symbol = QString::fromLatin1(r[0]);
        t.BidRate = exchange::FigureOf(QString::fromLatin1(r[1]));
        t.AskRate = exchange::FigureOf(QString::fromLatin1(r[2]));
        list.Add(t);
    }
    return list;
}

TAddresses addresses(std::initializer_list<std::array<const char*, 3>> rows) {
    return listOf<TAddresses>(rows, &TAddress::currencySymbol, &TAddress::cryptoAddress, &TAddress::cryptoAddressTag);
}

TEST(CalculateAmount, ConvertsThroughBtcWithTheFeeOnEachLeg) {
    const TTickers t = tickers({{"ETH-BTC", "0.04", "0.05"},
                                {"LTC-BTC", "0.002", "0.0025"},
                                {"ZERO-BTC", "0", "0"},
                                {"EMPTY-BTC", "", ""},
                                {"JUNK-BTC", "abc", "1e"}});
    const struct {
        const char *sell, *amount, *buy, *fee, *expected;
    } cases[] = {
        // From BTC: the fee once, on the buy leg: 2 / 0.05 * 0.9975.
        {"BTC", "2", "ETH", "0.25", "39.9"},
        // Between two other coins: the fee twice. 10 ETH * 0.04 * 0.9975 = 0.399 BTC; / 0.0025 * 0.9975.
        {"ETH", "10", "LTC", "0.25", "159.201"},
        {"eth", "10", "ltc", "0.25", "159.201"},  // coins in any case
        // Into BTC: the sell leg's value, not 0.
        {"ETH", "10", "BTC", "0.25", "0.399"},
        {"BTC", "1.5", "BTC", "0.25", "1.5"},
        {"ETH", "10", "LTC", "0", "160"},
        // A missing, zero, empty or unreadable price gives no value, never 0.
        {"ETH", "1", "XRP", "0.25", nullptr},
        {"ETH", "1", "ZERO", "0.25", nullptr},
        {"ETH", "1", "EMPTY", "0.25", nullptr},
        {"ETH", "1", "JUNK", "0.25", nullptr},
        {"XRP", "1", "ETH", "0.25", nullptr},
        {"JUNK", "1", "BTC", "0.25", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CALCULATE_Ammount(t, QString::fromLatin1(c.sell), D(c.amount), QString::fromLatin1(c.buy), D(c.fee)),
                  c.expected ? std::optional<Decimal>(D(c.expected)) : std::nullopt)
            << c.sell << " -> " << c.buy;

    // No exchange answer at all.
    EXPECT_EQ(CALCULATE_Ammount(TTickers{}, "ETH", D("1"), "LTC", D("0.25")), std::nullopt);
    // A value beyond the decimal range gives none instead of failing.
    const TTickers tiny = tickers({{"BIG-BTC", "1", "0.000000000000000001"}});
    EXPECT_EQ(CALCULATE_Ammount(tiny, "BTC", D("100000000000"), "BIG", D("0")), std::nullopt);
}

// The program's caches and markers for one test: the currencies listed
// with the types given (an empty type: the answer lacked it).
class CoinTypesKnown {
public:
    explicit CoinTypesKnown(std::initializer_list<std::array<const char*, 2>> types) {
        exchange::ExchangeCaches::setCurrent(&caches_);
        ProgramState::setCurrent(&state_);
        state_.sc.replace(markers());
        TCurrencies list;
        for (const auto& [symbol, type] : types) {
            TCurrency c = currency(QString::fromLatin1(symbol), QStringLiteral("ONLINE"));
            c.CoinType = exchange::IdentityOf(QString::fromLatin1(type));
            list.Add(c);
        }
        caches_.CurrencyList.replace(list);
    }
    ~CoinTypesKnown() {
        ProgramState::setCurrent(nullptr);
        exchange::ExchangeCaches::setCurrent(nullptr);
    }

private:
    exchange::ExchangeCaches caches_;
    ProgramState state_;
};

// An entry is picked only as a whole identity: the coin's type read, and
// the tag its coin needs given.
TEST(PickAddress, MatchesIgnoringCaseFromBothEndsInTurn) {
    const CoinTypesKnown known({{"BTC", "BITCOIN"}, {"XRP", "RIPPLE_MEMO_TYPE"}, {"ETH", "ETH"}, {"LTC", "BITCOIN"}});
    const TAddresses list = addresses({{"btc", "b-front", ""},
                                       {"XRP", "x1", "tag-1"},
                                       {"ETH", "e-middle", ""},
                                       {"XRP", "x2", "tag-2"},
                                       {"ETH", "e-back", ""}});
    // Positions are visited 0, 4, 1, 3, 2.
    const struct {
        const char *currency, *address, *tag;
    } cases[] = {
        {"BTC", "b-front", ""},
        {"xrp", "x1", "tag-1"},  // position 1 before position 3
        {"ETH", "e-back", ""},   // position n-1 before the middle
        {"LTC", "", ""},
    };
    for (const auto& c : cases) {
        const RAddress a = PickAddress(list, QString::fromLatin1(c.currency));
        EXPECT_EQ(a.Address, QString::fromLatin1(c.address)) << c.currency;
        EXPECT_EQ(a.Tag, QString::fromLatin1(c.tag)) << c.currency;
    }
    EXPECT_TRUE(PickAddress(TAddresses{}, "BTC").Address.isEmpty());
    const TAddresses single = addresses({{"BTC", "only", "t"}});
    EXPECT_EQ(PickAddress(single, "btc").Tag, QStringLiteral("t"));
    // XRP needs a tag: an entry without it is none; a coin whose type was
    // not read gives nothing, whatever its entry holds.
    EXPECT_TRUE(PickAddress(addresses({{"XRP", "x1", ""}}), "XRP").Address.isEmpty());
    const CoinTypesKnown unread({{"BTC", ""}, {"XRP", ""}});
    EXPECT_TRUE(PickAddress(single, "BTC").Address.isEmpty());
    EXPECT_TRUE(PickAddress(list, "XRP").Address.isEmpty());
    EXPECT_EQ(IdentityNotRead(list[1]), exchange::kCoinTypeNotRead);
    EXPECT_EQ(IdentityNotRead(TAddress{}, QStringLiteral("XRP")), exchange::kCoinTypeNotRead);
}

class CoinHelpersAtTheExchange : public ::testing::Test {
protected:
    void SetUp() override {
        ex.start();
        platform::Config::setCurrent(testing_support::testConfigWith(ex.configValues()));
    }
    void TearDown() override { platform::Config::setCurrent(testing_support::testConfig()); }
    testing_support::SandboxExchange ex;
};

TEST_F(CoinHelpersAtTheExchange, ConversionUsesFreshTickersAndAddressComesFromTheAccount) {
    const CoinTypesKnown known({{"BTC", "BITCOIN"}, {"XRP", "RIPPLE_MEMO_TYPE"}});
    ex.exchange().setTicker("ETH-BTC", D("0.05"), D("0.04"), D("0.05"));
    EXPECT_EQ(CALCULATE_Ammount("BTC", D("2"), "ETH", D("0.25")), D("39.9"));
    ex.exchange().setTicker("ETH-BTC", D("0.1"), D("0.1"), D("0.1"));  // no caching between calls
    EXPECT_EQ(CALCULATE_Ammount("BTC", D("2"), "ETH", D("0")), D("20"));

    ex.addAccount("key-1", "secret-1");
    ex.exchange().addAddress("key-1", "BTC", "bc1-deposit");
    ex.exchange().addAddress("key-1", "XRP", "r-deposit", "4711");
    const RAddress xrp = PrintAddress("key-1", "secret-1", "xrp");
    EXPECT_EQ(xrp.Address, QStringLiteral("r-deposit"));
    EXPECT_EQ(xrp.Tag, QStringLiteral("4711"));
    // A refused key gives empty fields, not a failure.
    EXPECT_TRUE(PrintAddress("key-1", "wrong-secret", "BTC").Address.isEmpty());

    ex.stop();  // unreachable exchange
    EXPECT_EQ(CALCULATE_Ammount("BTC", D("2"), "ETH", D("0")), std::nullopt);
}

}  // namespace
