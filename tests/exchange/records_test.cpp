// Look-ups of the lists, the withdrawal rules and the account value.
#include "exchange/exchange_records.h"

using namespace exchange;

namespace {
// The parsed amount is dereferenced at once, so the text passed must be a valid decimal. Balance
// is set to the same amount as Available, so a test may read either one.
TBalance balance(const char* c, const char* available) {
    TBalance b;
    b.Currency = QString::fromLatin1(c);
    b.Available = *Decimal::parse(QString::fromLatin1(available));
    b.Balance = b.Available;
    return b;
}
// Symbol and BidRate are all that is filled in, which is enough for the account value tests: they
// price a holding by the bid of its market.
TTicker ticker(const char* s, const char* bid) {
    TTicker t;
    t.Symbol = QString::fromLatin1(s);
    t.BidRate = exchange::FigureOf(QString::fromLatin1(bid));
    return t;
}
}

TEST(Lookups, LastFirstAndEmpty) {
    TBalances balances;
    // A look-up that finds nothing hands back an empty record instead of failing, so the caller
    // recognises a miss by the empty Currency.
    EXPECT_TRUE(balances.Balance(QStringLiteral("BTC")).Currency.isEmpty());
    balances.Add(balance("BTC", "1"));
    balances.Add(balance("ETH", "2"));
    // The second BTC entry carries another amount, so the result tells which one was taken: 3 for
    // the last match, 1 for the first.
    balances.Add(balance("BTC", "3"));
    EXPECT_EQ(balances.Balance(QStringLiteral("BTC")).Available, Decimal(3));  // the last match
    EXPECT_TRUE(balances.Balance(QStringLiteral("btc")).Available.isZero());    // exact

    TClosedDeposits deposits;
    EXPECT_TRUE(deposits.GetLast().ID.isEmpty());
    for (const char* id : {"d1", "d2", "d1"}) {
        TClosedDeposit d;
        d.ID = QString::fromLatin1(id);
        // The count before adding is the position of the new element, so the two "d1" entries
        // carry "0" and "2" and can be told apart.
        d.quantity = QString::number(deposits.Count());
        deposits.Add(d);
    }
    EXPECT_EQ(deposits.GetClosedDeposit(QStringLiteral("d1")).quantity, QStringLiteral("0"));  // the first match
    EXPECT_EQ(deposits.GetLast().ID, QStringLiteral("d1"));
    EXPECT_EQ(deposits.GetLast().quantity, QStringLiteral("0"));  // element 0, not the final one

    TAddresses addresses;
    TAddress a;
    a.currencySymbol = QStringLiteral("btc");
    a.cryptoAddress = QStringLiteral("addr-1");
    addresses.Add(a);
    // Stored as "btc" and asked for as "BTC": this look-up ignores case, unlike the exact one of
    // the balances above.
    EXPECT_EQ(addresses.GetAddress(QStringLiteral("BTC")).cryptoAddress, QStringLiteral("addr-1"));
}

TEST(Lookups, CurrencyTwoEndedScan) {
    TCurrencies currencies;
    EXPECT_TRUE(currencies.GetCurrency(QStringLiteral("BTC")).Symbol.isEmpty());
    // Symbols with names telling their position; "X" occurs at 1 and 3 of 5.
    for (const char* s : {"A", "X", "B", "X", "C"}) {
        TCurrency c;
        c.Symbol = QString::fromLatin1(s);
        // The name keeps the index at which the currency was added, which shows which of the two
        // "X" entries the scan met first.
        c.Name = QString::number(currencies.Count());
        currencies.Add(c);
    }
    // Order 0, 4, 1, 3...: position 1 comes before position 3.
    EXPECT_EQ(currencies.GetCurrency(QStringLiteral("X")).Name, QStringLiteral("1"));
    // "C" sits at index 4, the far end of the list, which the scan visits right after index 0.
    EXPECT_EQ(currencies.GetCurrency(QStringLiteral("C")).Name, QStringLiteral("4"));
    EXPECT_TRUE(currencies.GetCurrency(QStringLiteral("Z")).Symbol.isEmpty());
}

TEST(WithdrawalRules, LastFailingRuleWins) {
    // Markers are looked for inside the coin type, not compared with the whole of it:
    // "BITCOIN_MEMO_NEEDED" below is refused because it contains "MEMO_NEEDED".
    const CoinTypeMarkers m{QStringLiteral("MEMO_NEEDED"), QStringLiteral("PINGPONG_NEEDED"), QStringLiteral("POOLED_WALLET")};
    struct Case { const char* status; const char* coinType; const char* notice; WithdrawalRuleMode mode; const char* result; };
    const auto S = WithdrawalRuleMode::Strict;
    const auto L = WithdrawalRuleMode::Lenient;
    const QList<Case> cases{
        {"ONLINE", "BITCOIN", "", S, "true"},
        {"online", "BITCOIN", "", S, "true"},
        {"OFFLINE", "BITCOIN", "", S, "Currency is not online"},
        {"", "BITCOIN", "", S, "Currency is not online"},
        {"", "BITCOIN", "", L, "true"},
        {"ONLINE", "ETH_CONTRACT", "Deposits OFFLINE for upgrade", S, "Deposits and withdrawals are temporarily offline"},
        {"ONLINE", "eth_contract", "", S, "Quillmont does not support ETH_CONTRACT withdrawals"},
        {"ONLINE", "STELLAR", "", S, "Quillmont does not support STELLAR withdrawals"},
        {"ONLINE", "BITCOIN_MEMO_NEEDED", "", S, "Quillmont does not support MEMO currencies withdrawals"},
        {"ONLINE", "PINGPONG_NEEDED", "", L, "Quillmont does not support PINGPONG currencies withdrawals"},
        {"DISABLED", "POOLED_WALLET", "", S, "Quillmont does not support POOLED crrencies withdrawals"},
    };
    // The result is the text "true" or the message of the last rule that failed. DISABLED with
    // POOLED_WALLET breaks two rules and reports the pooled one, so changing the order of the
    // rules changes the messages. Strict and Lenient part ways on an empty status: Strict calls it
    // not online, Lenient lets it pass.
    for (const auto& c : cases)
        EXPECT_EQ(WithdrawalRules(QString::fromLatin1(c.status), QString::fromLatin1(c.coinType),
                                  QString::fromLatin1(c.notice), m, c.mode),
                  QString::fromLatin1(c.result))
            << c.status << " " << c.coinType << " " << c.notice;

    // A coin type not read fails in both modes; a later failing rule gives its own text.
    for (const WithdrawalRuleMode mode : {S, L}) {
        EXPECT_EQ(WithdrawalRules(QStringLiteral("ONLINE"), std::nullopt, QString(), m, mode), exchange::kCoinTypeNotRead);
        // Here two rules fail, the unread coin type and the status. The status message wins, so
        // the check for an unread coin type has to come before the status rule.
        EXPECT_EQ(WithdrawalRules(QStringLiteral("OFFLINE"), std::nullopt, QString(), m, mode),
                  QStringLiteral("Currency is not online"));
    }
    // Lenient lets the empty status pass, which leaves the unread coin type as the one failure to
    // report.
    EXPECT_EQ(WithdrawalRules(QString(), std::nullopt, QString(), m, L), exchange::kCoinTypeNotRead);

    // The last argument selects another wording for the pooled refusal and leaves the decision
    // itself alone. Comparing the whole text keeps the two wordings apart.
    EXPECT_EQ(WithdrawalRules(QStringLiteral("ONLINE"), QStringLiteral("POOLED_WALLET"), QString(), m,
                              WithdrawalRuleMode::Strict, PooledWording::MainWindow),
              QStringLiteral("Quillmont does not support POOLED currencies withdrawals"));
    // An empty marker never matches.
    EXPECT_EQ(WithdrawalRules(QStringLiteral("ONLINE"), QStringLiteral("ANY"), QString(), CoinTypeMarkers{},
                              WithdrawalRuleMode::Strict),
              QStringLiteral("true"));
}

TEST(AccountValue, FeeOnceForBitcoinTwiceForOtherCoins) {
    TTickers tickers;
    // A coin is priced through its "-BTC" market and the bitcoin sum through "BTC-" plus the fiat.
    // The holdings say "ada" and the call says "eur", so both names must be matched without regard
    // to case.
    tickers.Add(ticker("ADA-BTC", "0.00001"));
    tickers.Add(ticker("BTC-EUR", "40000"));
    // fee 1 %: f = 0.99. BTC 0.5 -> 0.5; ADA 100 -> 0.99 * 100 * 0.00001 = 0.00099.
    // value = 0.99 * 0.50099 * 40000 = 19839.204
    const QList<Holding> holdings{{QStringLiteral("BTC"), *Decimal::parse(u"0.5")},
                                  {QStringLiteral("ada"), Decimal(100)}};
    // The exact 19839.204 is rounded to two places, 19839.20, which as a number equals 19839.2.
    EXPECT_EQ(AccountValueInFiat(holdings, Decimal(1), QStringLiteral("eur"), tickers), *Decimal::parse(u"19839.2"));
    // A missing fiat ticker or coin price: no value (never 0, never a part). Ties round to even.
    EXPECT_EQ(AccountValueInFiat(holdings, Decimal(1), QStringLiteral("USD"), tickers), std::nullopt);
    TTickers noAda;
    noAda.Add(ticker("BTC-EUR", "40000"));
    EXPECT_EQ(AccountValueInFiat(holdings, Decimal(1), QStringLiteral("EUR"), noAda), std::nullopt);
    TTickers one;
    one.Add(ticker("BTC-EUR", "1"));
    // With no fee and a bid of 1 the value is exactly 0.125, halfway between 0.12 and 0.13; the
    // even last digit wins, where rounding half up would give 0.13.
    EXPECT_EQ(AccountValueInFiat({{QStringLiteral("BTC"), *Decimal::parse(u"0.125")}}, Decimal(0), QStringLiteral("EUR"), one),
              *Decimal::parse(u"0.12"));
    // The fiat itself held counts at its amount (no "EUR-BTC" prices it, no
    // fee converts it), beside the coins; alone it needs no price at all.
    QList<Holding> withEur = holdings;
    withEur.append({QStringLiteral("EUR"), Decimal(100)});
    // The 100 euros are added after the conversion: 19839.204 + 100 = 19939.204, rounded to
    // 19939.20. Had the fee touched them too, they would have counted as 99.
    EXPECT_EQ(AccountValueInFiat(withEur, Decimal(1), QStringLiteral("EUR"), tickers), *Decimal::parse(u"19939.2"));
    EXPECT_EQ(AccountValueInFiat({{QStringLiteral("eur"), *Decimal::parse(u"100.5")}}, Decimal(1), QStringLiteral("EUR"), TTickers()),
              *Decimal::parse(u"100.5"));
}
