// The rules beside the free-trading window: list statements, search, rings,
// reselection, the selection checks, the fee minimum, notices, order rows
// and what the answer to a cancel says.
#include "core/cipher.h"
#include "trading/market_checks.h"
#include "trading/market_list.h"
#include "trading/order_cancel.h"
#include "trading/order_lists.h"

#include <gtest/gtest.h>

using namespace trading;

namespace {

// A row of the coin's BTC market, with c1, c2 and c3 in agreement. The other fields keep their
// defaults, so a test that needs a notice in c9, for instance, sets it itself. The status can be
// given in any letter case, because the rules below differ in how they read it.
RDBMarket row(const QString& coin, const QString& status = QStringLiteral("online")) {
    RDBMarket r;
    r.c1 = coin + QStringLiteral("-BTC");
    r.c2 = coin;
    r.c3 = QStringLiteral("BTC");
    r.c5 = status;
    return r;
}

// A currency that is online, with the fee read from text by FigureOf. TxFee can also hold no
// figure at all, which the checks treat differently from a fee of 0; tests that need this call
// reset() on it.
TCurrency currency(const QString& symbol, const QString& txFee, const QString& type = QStringLiteral("BITCOIN"),
                   const QString& notice = {}) {
    TCurrency c;
    c.Symbol = symbol;
    c.Status = QStringLiteral("ONLINE");
    c.CoinType = type;
    c.TxFee = exchange::FigureOf(txFee);
    c.Notice = notice;
    return c;
}

// The markers reach the checks as an argument and are filled in by position, so their order here
// has to match the struct. Only the third one, POOLED_WALLET, is met by a coin type in these
// tests.
const exchange::CoinTypeMarkers kMarkers{QStringLiteral("MEMO_NEEDED"), QStringLiteral("PINGPONG_NEEDED"),
                                         QStringLiteral("POOLED_WALLET")};

} // namespace

TEST(MarketListRules, StatementsFollowModeQuoteAndBankCurrency) {
    struct Case {
        ListMode mode;
        const char* bank;
        const char* sql;  // nullptr: no statement
        int values;
    };
    // For Recommended the bank currency picks the column: c11 for EUR, c12 for USD. CHF has no
    // such column, so there is no statement at all. Withdrawable and All give a statement for any
    // of the bank currencies tried here, CHF and EUR, without a column for it.
    const Case cases[] = {
        {ListMode::Recommended, "EUR", "select * from M where c3=? and c11=? order by c2", 2},
        {ListMode::Recommended, "USD", "select * from M where c3=? and c12=? order by c2", 2},
        {ListMode::Recommended, "CHF", nullptr, 0},
        {ListMode::Withdrawable, "CHF", "select * from M where c3=? and c10=? order by c2", 2},
        {ListMode::All, "EUR", "select * from M where c3=? order by c2", 1},
    };
    for (const Case& c : cases) {
        // The table name M becomes part of the statement's text, while the quote ETH must not
        // appear there: it is expected among the bound values, in the place of the first question
        // mark.
        const auto q = marketListQuery(c.mode, QStringLiteral("ETH"), QString::fromLatin1(c.bank), QStringLiteral("tr"),
                                       QStringLiteral("M"));
        if (!c.sql) {
            EXPECT_FALSE(q.has_value()) << c.bank;
            continue;
        }
        // ASSERT rather than EXPECT, because q is dereferenced next. A failure here leaves the
        // whole test, so the cases after it are not run.
        ASSERT_TRUE(q.has_value());
        EXPECT_EQ(q->sql, QString::fromLatin1(c.sql));
        // The size has to be right before first() is called, which is undefined on an empty list.
        ASSERT_EQ(q->values.size(), c.values);
        EXPECT_EQ(q->values.first().toString(), QStringLiteral("ETH"));  // the quote travels as a bound value
    }
}

TEST(MarketListRules, SearchRingsAndReselection) {
    const QList<RDBMarket> rows = {row(QStringLiteral("ADA")), row(QStringLiteral("DOGE")), row(QStringLiteral("LTC"))};
    // Only DOGE has an o in its coin name. The status "online" of all three rows has one too, so a
    // count of 1 also shows that the status is not searched.
    EXPECT_EQ(filterRows(rows, QStringLiteral("o")).size(), 1);
    // value(0) gives a default row when the list is empty, so a search that finds nothing fails
    // the comparison instead of reading past the end.
    EXPECT_EQ(filterRows(rows, QStringLiteral("dOg")).value(0).c2, QStringLiteral("DOGE"));
    // The placeholder text of the search field counts as no search, just as an empty text does.
    // Taken literally it would be looked for in the rows and empty the list.
    EXPECT_EQ(filterRows(rows, kSearchPlaceholder).size(), 3);
    EXPECT_EQ(filterRows(rows, QString()).size(), 3);
    EXPECT_TRUE(filterRows(rows, QStringLiteral("zz")).isEmpty());

    // The arguments are the index, the number of entries and the step. The remainder of -1 by 4 is
    // -1 in C++, which is no valid index, so a step back from 0 has to be wrapped to 3.
    EXPECT_EQ(ringStep(0, 4, -1), 3);  // BTC back to USD
    EXPECT_EQ(ringStep(3, 4, 1), 0);   // USD on to BTC
    EXPECT_EQ(ringStep(2, 3, 1), 0);
    EXPECT_EQ(quoteNames().at(ringStep(0, 4, -1)), QStringLiteral("USD"));
    EXPECT_EQ(listModeNames().at(ringStep(0, 3, -1)), QStringLiteral("All"));

    // The arguments are the rows now listed, the rows listed before (-1 for none yet) and whether
    // the desk's market is among them. An empty list comes first, whatever the other two say; then
    // the first load selects the first row even with the market listed; only then do the flag or
    // an equal count keep the selection.
    EXPECT_EQ(afterReload(0, -1, false), Reselect::Nothing);
    EXPECT_EQ(afterReload(0, 5, true), Reselect::Nothing);
    EXPECT_EQ(afterReload(5, -1, true), Reselect::SelectFirst);  // the first load of a showing
    EXPECT_EQ(afterReload(5, 5, false), Reselect::Keep);         // the same count: the row at its place
    EXPECT_EQ(afterReload(4, 5, false), Reselect::SelectFirst);
    EXPECT_EQ(afterReload(2, 8, true), Reselect::Keep);          // a search that lists the desk's market

    // The two checks read the same row differently. rowOffline ignores the letter case, while
    // marketOfflineExactly accepts only OFFLINE in capitals, so "Offline" is offline for the first
    // and not for the second. Exchanging one for the other changes which rows are refused.
    EXPECT_TRUE(rowOffline(row(QStringLiteral("X"), QStringLiteral("Offline"))));
    EXPECT_FALSE(rowOffline(row(QStringLiteral("X"), QStringLiteral("ONLINE"))));
    EXPECT_FALSE(marketOfflineExactly(row(QStringLiteral("X"), QStringLiteral("Offline"))));
    EXPECT_TRUE(marketOfflineExactly(row(QStringLiteral("X"), QStringLiteral("OFFLINE"))));
}

TEST(MarketChecks, NoticesShowTheServiceNameOnce) {
    // The longer form with " US" has to be replaced as a whole. If the short name were replaced
    // first, "SANDBOX US has delisted BSV" would become "Quillmont US has delisted BSV".
    EXPECT_EQ(serviceNotice(QStringLiteral("SANDBOX US has delisted BSV"), QStringLiteral("Sandbox")),
              QStringLiteral("Quillmont has delisted BSV"));
    EXPECT_EQ(serviceNotice(QStringLiteral("sandbox us and Sandbox"), QStringLiteral("Sandbox")),
              QStringLiteral("Quillmont and Quillmont"));
    // Without a name to look for, the notice comes back unchanged.
    EXPECT_EQ(serviceNotice(QStringLiteral("Sandbox US"), QString()), QStringLiteral("Sandbox US"));
}

TEST(MarketChecks, WithdrawalControlLiteUsesTheClientWording) {
    // The result is a text, not a bool: "true" lets the withdrawal go, and any other text is the
    // reason shown to the user. A caller must therefore compare with "true" and not test for an
    // empty string.
    EXPECT_EQ(WithdrawalControlLite(currency("BTC", "0.1"), kMarkers), QStringLiteral("true"));
    // A default TCurrency stands for a coin that is not cached. Its status is not online, so it is
    // refused before its type is looked at.
    EXPECT_EQ(WithdrawalControlLite(TCurrency{}, kMarkers), QStringLiteral("Currency is not online"));
    // STELLAR is found inside a longer type, so the type is searched for the word and not compared
    // as a whole.
    EXPECT_EQ(WithdrawalControlLite(currency("X", "1", "ETH_CONTRACT STELLAR"), kMarkers),
              QStringLiteral("Quillmont does not support STELLAR withdrawals"));
    EXPECT_EQ(WithdrawalControlLite(currency("X", "1", "POOLED_WALLET"), kMarkers),
              QStringLiteral("Quillmont does not support POOLED crrencies withdrawals"));
    TCurrency lower = currency("X", "1");
    lower.Status = QStringLiteral("online");
    EXPECT_EQ(WithdrawalControlLite(lower, kMarkers), QStringLiteral("true"));
}

TEST(MarketChecks, FeeMinimumStepsUpAndStopsWhereItCannotEnd) {
    FeeMinimumInput in;
    in.txFee = Decimal(1);
    in.feePercent = Decimal(1);
    in.minTradeBtc = Decimal(20);       // step 2
    in.feeCoinMinTrade = Decimal(30);   // the fee must be worth 30 fee coins
    in.feeCoinTxFee = Decimal(0);
    // The conversion is a callback, so the test needs no ticker. At 1:1 the fee itself is compared
    // with the 30 to be reached.
    in.convert = [](const Decimal& fee) { return fee; };  // 1:1
    auto r = feeMinimum(in);
    ASSERT_TRUE(r.has_value());
    // The total adds the blockchain fee of 1, this fee of 30 and the minimal withdrawal, which is
    // 4 times the blockchain fee, so 4.
    EXPECT_EQ(r->fee, Decimal(30));
    EXPECT_EQ(r->steps, 5);
    EXPECT_EQ(r->total, Decimal(35));   // 1 + 30 + 4

    // With a step of 0 the fee would never grow towards 30 and the search would not end, so the
    // answer is no value instead of a fee.
    in.minTradeBtc = Decimal();         // another coin without a coin-BTC market: step 0
    EXPECT_FALSE(feeMinimum(in).has_value());
    in.minTradeBtc = Decimal(20);
    in.convert = [](const Decimal&) { return Decimal(); };  // no ticker
    EXPECT_FALSE(feeMinimum(in).has_value());
    // Now one coin is worth a millionth of a fee coin, so a worth of 30 would need a fee of 30
    // million. The conversion does grow with each step here, and it is the limit on the steps that
    // ends the search.
    in.convert = [](const Decimal& fee) { return fee / Decimal::fromRaw(Decimal::unit() * 1000000); };
    EXPECT_FALSE(feeMinimum(in).has_value());  // beyond the step limit
    // The target is now 0, and a conversion of 0 already meets it. The same conversion gave no
    // value above, where 30 had to be reached.
    in.feeCoinMinTrade = Decimal();
    in.convert = [](const Decimal&) { return Decimal(); };
    EXPECT_TRUE(feeMinimum(in).has_value());  // nothing to reach: no step needed
}

// The fee coin itself (BTC when the service charges in BTC): no market of the
// coin with itself, so no step and no conversion; the fee is charged in the
// coin, at least its minimal withdrawal, as the withdrawal window charges it.
TEST(MarketChecks, FeeMinimumOfTheFeeCoinIsChargedInTheCoin) {
    struct Case {
        const char* name;
        const char* percent;
        const char* fee;
        const char* total;
    };
    // The minimal withdrawal is 4 x 0.0003 = 0.0012, and the percentage is taken of it. At 0.5
    // percent that gives 0.000006, which is raised to 0.0012; at 150 percent it gives 0.0018,
    // which stands. The total then adds the blockchain fee and the minimal withdrawal to the fee.
    const Case cases[] = {
        {"the percentage below the minimal withdrawal", "0.5", "0.0012", "0.0027"},  // 0.0003 + 0.0012 + 0.0012
        {"the percentage above it", "150", "0.0018", "0.0033"},                       // 0.0003 + 0.0018 + 0.0012
    };
    for (const Case& c : cases) {
        FeeMinimumInput in;
        in.coinIsFeeCoin = true;
        // Both blockchain fees are the same figure, because the coin withdrawn and the coin the
        // fee is charged in are one.
        in.txFee = in.feeCoinTxFee = *Decimal::parse(QStringLiteral("0.0003"));
        in.feePercent = *Decimal::parse(QString::fromLatin1(c.percent));
        in.minTradeBtc = Decimal();       // no BTC-BTC market: the step would be 0
        in.feeCoinMinTrade = Decimal();
        in.convert = [](const Decimal&) { return Decimal(); };  // nor a conversion
        const auto r = feeMinimum(in);
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(r->fee, *Decimal::parse(QString::fromLatin1(c.fee))) << c.name;
        EXPECT_EQ(r->total, *Decimal::parse(QString::fromLatin1(c.total))) << c.name;
        EXPECT_EQ(r->steps, 0) << c.name;
    }
}

TEST(MarketChecks, SelectionCasesRefuseWithTheirLines) {
    // Makes the callback that gives the fee minimum; a nullptr makes it answer with no value. Only
    // the pointer is captured, so the text must outlive the callback, as string literals do. Only
    // the total is filled in, which is enough for the comparison with the balance.
    const auto fee = [](const char* total) {
        return [total]() -> std::optional<FeeMinimum> {
            if (!total) return std::nullopt;
            FeeMinimum f;
            f.total = MyStrToFloat(QString::fromLatin1(total));
            return f;
        };
    };
    struct Case {
        const char* name;
        SelectionInput in;
        QStringList withdraw, deposit;
        bool feeIcon;
    };
    // The base passes every check: 4 x 0.01 = 0.04 and the fee minimum of 0.5 are both below the
    // balance of 12. A refusal in a case below therefore comes from what that case changes.
    SelectionInput base;
    base.row = row(QStringLiteral("LTC"));
    base.currency = currency("LTC", "0.01");
    base.markers = kMarkers;
    base.balance = Decimal(12);
    base.feeMinimum = fee("0.5");
    // Each case changes its own copy, so no change leaks into the next one. The base is captured
    // by reference and has to be complete before the first call.
    auto with = [&](std::function<void(SelectionInput&)> change) {
        SelectionInput s = base;
        change(s);
        return s;
    };
    const QString offline = kOfflineSentence;
    // The lists are compared whole, so the order of the lines counts too. In the case below the
    // minimum, 4 x 0.001 = 0.004 is more than the balance of 0.003. An empty feeMinimum callback
    // adds no line of its own, while one that answers with no value adds the line about the
    // minimal withdrawal. In the last case 12.5 is more than 12.
    const Case cases[] = {
        {"passes", base, {}, {}, false},
        {"fee unpaid", with([](SelectionInput& s) { s.feeUnpaid = true; }), {"Monthly fee is not paid"}, {}, true},
        {"stellar contract", with([](SelectionInput& s) { s.currency.CoinType = "ETH_CONTRACT+STELLAR"; }),
         {"Quillmont does not support STELLAR withdrawals"},
         {"Withdrawal and deposit control disabled deposit function"}, false},
        {"not cached", with([](SelectionInput& s) { s.currency = TCurrency{}; }),
         {"Currency is not online", "Can not load minimal withdrawal amount"},
         {"Withdrawal and deposit control disabled deposit function"}, false},
        {"below 4 x TxFee", with([](SelectionInput& s) { s.currency.TxFee = exchange::FigureOf(QStringLiteral("0.001")); s.balance = *Decimal::parse(u"0.003"); s.feeMinimum = {}; }),
         {"Balance is lower than minimal withdrawal amount"}, {}, false},
        // A blockchain fee the currencies' answer lacked is no minimum of 0.
        {"fee not read", with([](SelectionInput& s) { s.currency.TxFee.reset(); s.feeMinimum = {}; }),
         {"Can not load minimal withdrawal amount"}, {}, false},
        {"balance not read", with([](SelectionInput& s) { s.balance.reset(); }), {kBalanceUnreadSentence}, {}, false},
        {"wallet notice offline", with([](SelectionInput& s) { s.row.c9 = "deposits AND withdrawals are temporarily OFFLINE now"; }),
         {offline}, {offline}, false},
        {"no coin-BTC market", with([&](SelectionInput& s) { s.feeMinimum = fee(nullptr); }),
         {"Can not load minimal withdrawal amount"}, {}, false},
        {"fee minimum above balance", with([&](SelectionInput& s) { s.feeMinimum = fee("12.5"); }),
         {"Minimal withdrawal + blockchain fee + Quillmont fee > Balance"}, {}, false},
    };
    for (const Case& c : cases) {
        const SelectionChecks r = runSelectionChecks(c.in);
        EXPECT_EQ(r.withdrawReasons, c.withdraw) << c.name;
        EXPECT_EQ(r.depositReasons, c.deposit) << c.name;
        // A function is enabled exactly when its list of reasons is empty, so a check that
        // disables one without giving a line would fail here.
        EXPECT_EQ(r.withdrawEnabled, c.withdraw.isEmpty()) << c.name;
        EXPECT_EQ(r.depositEnabled, c.deposit.isEmpty()) << c.name;
        EXPECT_EQ(r.feeIcon, c.feeIcon) << c.name;
    }
    // A currency notice with the sentence: deposit refused, withdrawal
    // disabled with the line of the withdrawal rules.
    const SelectionChecks notice = runSelectionChecks(with([](SelectionInput& s) {
        s.currency.Notice = "Deposits and withdrawals are temporarily offline during the upgrade";
    }));
    EXPECT_TRUE(notice.walletNotice);
    EXPECT_FALSE(notice.withdrawEnabled);
    // The line shown is the fixed sentence, without the notice's own ending "during the upgrade".
    // The deposit list is only searched for its sentence below, so it may hold other lines as
    // well.
    EXPECT_EQ(notice.withdrawReasons, QStringList{"Deposits and withdrawals are temporarily offline"});
    EXPECT_TRUE(notice.depositReasons.contains(offline));
    // Banned: everything off, one deposit line, no further checks.
    const SelectionChecks banned = runSelectionChecks(with([](SelectionInput& s) { s.banned = true; s.feeUnpaid = true; }));
    // The expression is false only if all three functions are off.
    EXPECT_FALSE(banned.withdrawEnabled || banned.depositEnabled || banned.fiatEnabled);
    EXPECT_EQ(banned.depositReasons, QStringList{"You are from banned country"});
    // The monthly fee is unpaid in this case too, but no line says so: the ban ends the checks
    // before the fee is looked at.
    EXPECT_TRUE(banned.withdrawReasons.isEmpty());
}

TEST(OrderRules, FillPercentRowsAndYear) {
    // The quantity comes first, the filled part second: 2.5 of 10 is 25 percent, shown without
    // trailing zeros, while 1 of 3 is cut to two decimals.
    EXPECT_EQ(fillPercent("10", "2.5"), QStringLiteral("25 %"));
    EXPECT_EQ(fillPercent("3", "1"), QStringLiteral("33.33 %"));
    // A quantity of 0 cannot be divided by. It gives an empty text, as an empty or unreadable
    // quantity does, so the cell stays blank.
    EXPECT_EQ(fillPercent("0", "1"), QString());
    EXPECT_EQ(fillPercent("", "1"), QString());
    EXPECT_EQ(fillPercent("abc", "1"), QString());
    TClosedOrder market;
    market.MarketSymbol = "ADA-BTC";
    market.FillQuantity = "500";
    const QStringList cells = closedOrderRow(market);
    // The row keeps its 8 cells even when the order lacks figures, so the later cells stay under
    // their headers. The missing figures are left blank and not written as 0.
    EXPECT_EQ(cells.size(), 8);
    EXPECT_TRUE(cells.at(3).isEmpty());
    EXPECT_TRUE(cells.at(5).isEmpty());
    EXPECT_EQ(orderHeaders().first(), QStringLiteral("CeatedAt"));
    const YearRange y = closedOrdersRange(2026);
    EXPECT_EQ(y.start, QStringLiteral("2026-01-01T00:00:01Z"));
    EXPECT_EQ(y.end, QStringLiteral("2026-12-31T23:59:59Z"));
    EXPECT_EQ(firstColumnWidth(904), 162);
    // The message is produced in enciphered form, so the test deciphers it and compares the plain
    // text: a prefix, the name, the currency and the address, joined by underscores in this order.
    EXPECT_EQ(Decipher(fiatDepositMessage("demo", "EUR", "ADDR")), QStringLiteral("FT_demo_EUR_ADDR"));
}

// ---- holdings window rules

#include "trading/holdings.h"

TEST(HoldingsRules, BalancesShownByFindZeroAndHiddenCoin) {
    TBalances b;
    // The figures are parsed and dereferenced without a check, so only readable numbers may be
    // passed.
    auto add = [&b](const char* c, const char* total, const char* available) {
        b.Add(TBalance{QString::fromLatin1(c), *Decimal::parse(QString::fromLatin1(total)),
                       *Decimal::parse(QString::fromLatin1(available)), {}});
    };
    add("BTC", "1", "0.5");
    add("ETH", "2", "0");                  // total but nothing available
    add("BTXCRD", "5", "5");
    add("LTC", "0", "0.0000000000001");    // rounds to zero at 12 decimals
    auto names = [](const QList<TBalance>& l) {
        QStringList out;
        for (const TBalance& x : l) out << x.Currency;
        return out;
    };
    // Without the zero balances only BTC is left: the available amount decides, not the total, so
    // ETH with a total of 2 is hidden. BTXCRD is missing from all the lists below in spite of its
    // 5 available.
    EXPECT_EQ(names(holdings::shownBalances(b, {}, false)), QStringList{"BTC"});
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(names(holdings::shownBalances(b, {}, true)), (QStringList{"BTC", "ETH", "LTC"}));
    // The search ignores the letter case. BTXCRD has a T as well, so a matching search does not
    // bring the hidden coin back.
    EXPECT_EQ(names(holdings::shownBalances(b, "t", true)), (QStringList{"BTC", "ETH", "LTC"}));
    EXPECT_EQ(names(holdings::shownBalances(b, "et", true)), QStringList{"ETH"});
}

TEST(HoldingsRules, RestrictionCheckInOrder) {
    TCurrency btc;
    btc.Symbol = "BTC";
    btc.TxFee = exchange::FigureOf(QStringLiteral("0.0005"));
    // The minimum is 4 x 0.0005 = 0.002, so 0.0019 is refused and a balance equal to it passes.
    // The second and third arguments are texts in which "true" means passed: the first of them is
    // for the monthly fee, the other carries the reason to show.
    const auto low = holdings::checkRestrictions(false, "true", "true", btc, *Decimal::parse(u"0.0019"));
    EXPECT_TRUE(low.depositEnabled);
    EXPECT_FALSE(low.withdrawEnabled);
    EXPECT_EQ(low.withdrawalReasons, QStringList{"Balance is lower than minimal withdrawal amount 0.002 BTC"});
    EXPECT_TRUE(holdings::checkRestrictions(false, "true", "true", btc, *Decimal::parse(u"0.002")).withdrawEnabled);
    // Judged by a currencies read that fails: no withdrawal on it, its
    // refusal the first reason; deposits stay as the coin was last read.
    const auto held = holdings::checkRestrictions(false, "true", "true", btc, *Decimal::parse(u"0.002"), "not current");
    EXPECT_FALSE(held.withdrawEnabled);
    EXPECT_TRUE(held.withdrawalWarning);
    EXPECT_EQ(held.withdrawalReasons, QStringList{"not current"});
    EXPECT_TRUE(held.depositEnabled);

    // The unpaid fee, the refusing control text and the balance not read would each matter
    // otherwise, but the ban replaces them all with one line. Here that line stands in both lists,
    // whereas the selection checks give it for deposits only.
    const auto banned = holdings::checkRestrictions(true, "false", "not online", btc, {});
    EXPECT_EQ(banned.depositReasons, QStringList{"You are from banned country"});
    EXPECT_EQ(banned.withdrawalReasons, QStringList{"You are from banned country"});

    TCurrency off = btc;
    off.TxFee.reset();
    off.Notice = "Deposits and Withdrawals are temporarily offline for maintenance";
    const auto r = holdings::checkRestrictions(false, "false", "Wallet is offline", off, *Decimal::parse(u"1"));
    // The order is fixed: monthly fee, then the control's own text, then the minimum, which cannot
    // be worked out without a blockchain fee. The notice adds no line here.
    EXPECT_EQ(r.withdrawalReasons, (QStringList{"Monthly fee is not paid", "Wallet is offline",
                                                "Can not load minimal withdrawal amount"}));
    // Deposits get a general line instead of the control's text. The notice gives its fixed
    // sentence, without "for maintenance" and in its own letter case.
    EXPECT_EQ(r.depositReasons, (QStringList{"Withdrawal and deposit control disabled deposit function",
                                             "Deposits and withdrawals are temporarily offline"}));
    EXPECT_FALSE(r.depositEnabled);
}

// What a cancel the exchange did not carry out says: that nothing was
// cancelled only where the answer is certain (the exchange's own refusal
// code on a 4xx answer); otherwise that the order may or may not be
// cancelled. A cancel taken says nothing.
TEST(CancelAnswer, NothingCancelledOnlyWhereTheAnswerIsCertain) {
    using exchange::CallStatus;
    struct Case {
        CallStatus status;
        int http;
        QString code;
        CancelOutcome outcome;
        bool nothingCancelled;  // the text says so
    };
    // The code alone does not decide: ORDER_NOT_OPEN is certain with 409 but not with 408, and a
    // 503 stays uncertain although it has a code. TransportFailed and Offline are kept apart,
    // since a request whose answer was lost may have been carried out, while one never sent cannot
    // have been.
    const QList<Case> cases{
        {CallStatus::Ok, 200, {}, CancelOutcome::Cancelled, false},
        {CallStatus::Refused, 409, "ORDER_NOT_OPEN", CancelOutcome::NotOpen, true},
        {CallStatus::Refused, 404, "ORDER_DOES_NOT_EXIST", CancelOutcome::UnknownOrder, true},
        {CallStatus::Refused, 400, "INVALID_SIGNATURE", CancelOutcome::Refused, true},
        {CallStatus::Refused, 409, {}, CancelOutcome::Uncertain, false},            // no code: maybe not the exchange's
        {CallStatus::Refused, 408, "ORDER_NOT_OPEN", CancelOutcome::Uncertain, false},  // it gave up reading
        {CallStatus::Refused, 503, "SERVICE_UNAVAILABLE", CancelOutcome::Uncertain, false},
        {CallStatus::TransportFailed, 0, {}, CancelOutcome::NoAnswer, false},
        {CallStatus::Offline, 0, {}, CancelOutcome::NotSent, false},
    };
    for (const Case& c : cases) {
        const CancelAnswer a = cancelAnswer(c.status, c.http, c.code);
        // Adds the answer's text to the failures of this case, as the expectations below only
        // report true or false.
        SCOPED_TRACE(a.text.toStdString());
        EXPECT_EQ(a.outcome, c.outcome) << c.http << " " << c.code.toStdString();
        EXPECT_EQ(a.text.isEmpty(), c.outcome == CancelOutcome::Cancelled);
        EXPECT_EQ(a.text.contains(QStringLiteral("Nothing was cancelled")), c.nothingCancelled);
        // NotSent has a text with neither phrase, so the two checks are not simply opposites of
        // each other.
        EXPECT_EQ(a.text.contains(QStringLiteral("may or may not be cancelled")),
                  c.outcome == CancelOutcome::Uncertain || c.outcome == CancelOutcome::NoAnswer);
    }
    // A refusal without an outcome of its own shows the HTTP status and the exchange's code, so
    // the user can tell one refusal from another.
    EXPECT_TRUE(cancelAnswer(CallStatus::Refused, 400, "INVALID_SIGNATURE").text.contains(QStringLiteral("400, INVALID_SIGNATURE")));
}
