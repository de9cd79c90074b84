// The rules of the swap-balance, deposit-distribution and safe-box account
// windows: the currency check per window, the locks, the command states,
// the balance filter, "% filled", the coin list and the fiat reference.
#include "core/cipher.h"
#include "products/account_rules.h"

#include <gtest/gtest.h>

using account::Kind;

namespace {

// An available balance as a balances read gives it; an unreadable text: none read.
std::optional<Decimal> availableOf(const char* text) {
    // An exception from the conversion becomes an empty optional, so an amount that was not read
    // stays distinct from a balance of zero. Exceptions not derived from std::exception would
    // still escape.
    try {
        return MyStrToFloat(QString::fromLatin1(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Builds the LTC record the tests start from: with fee 0.001, no notice and enough balance it
// passes the currency check. Tests then change one thing at a time, so a closed command can be
// traced to that change. The fee is passed as text so that an empty one can be tried too.
TCurrency onlineCoin(const QString& fee, const QString& notice = {}) {
    TCurrency c;
    c.Symbol = QStringLiteral("LTC");
    c.Status = QStringLiteral("ONLINE");
    c.CoinType = QStringLiteral("BITCOIN");
    c.TxFee = exchange::FigureOf(fee);
    c.Notice = notice;
    return c;
}

// One row of the check table: the fields up to available are inputs, the rest are expected
// results. Rows are filled by position, so swapping two neighbouring bools still compiles. Note
// that deposit comes before withdraw, but withdrawReasons comes before depositReasons.
struct CheckCase {
    const char* name;
    Kind kind;
    bool banned, feeUnpaid, ddLock;
    TCurrency record;
    const char* available;
    bool deposit, withdraw, trader, eur;
    QStringList withdrawReasons, depositReasons;
};

}  // namespace

// Runs one table through all three windows and compares flags and reason lists exactly, including
// the order of the reasons. The withdrawal minimum is four times the fee: with fee 0.001 it is
// 0.004, so a balance of 0.004 passes and 0.0039 does not.
TEST(AccountRules, CurrencyCheckGivesTheCommandStatesAndReasonsOfEachWindow) {
    // The amount in this text is computed, 4 x 0.001, so it must change along with the fee used in
    // the rows that expect it.
    const QString low = QStringLiteral("Balance is lower than minimal withdrawal amount 0.004 LTC");
    const QString offline = QStringLiteral("Deposits and withdrawals are temporarily offline");
    const QString ruleOff = QStringLiteral("Currency is not online");
    const QString depositOff = QStringLiteral("Withdrawal and deposit control disabled deposit function");
    TCurrency offlineStatus = onlineCoin(QStringLiteral("0.001"));
    offlineStatus.Status = QStringLiteral("OFFLINE");
    // The mixed letter case shows that the notice is matched without regard to case, and that the
    // reason given is the fixed text above, not the notice's own spelling.
    const TCurrency offlineNotice = onlineCoin(QStringLiteral("0.001"), QStringLiteral("deposits AND withdrawals are temporarily OFFLINE"));
    // The windows differ on the same input. A status that is not ONLINE closes deposit for the
    // swap balance but leaves it open for deposit distribution, where the offline notice or a ban
    // closes it. A ban leaves trader and eur open for the swap balance and closes them in the
    // other two windows. It also stands as the only withdraw reason, even when the monthly fee is
    // unpaid, while an unpaid fee and a low balance are both listed, fee first.
    const CheckCase cases[] = {
        {"sb fee exactly 4x", Kind::SwapBalance, false, false, false, onlineCoin("0.001"), "0.004", true, true, true, true, {}, {}},
        {"sb below 4x", Kind::SwapBalance, false, false, false, onlineCoin("0.001"), "0.0039", true, false, true, true, {low}, {}},
        {"sb empty fee", Kind::SwapBalance, false, false, false, onlineCoin(""), "5", true, false, true, true,
         {QStringLiteral("Can not load minimal withdrawal amount")}, {}},
        {"sb failed rule", Kind::SwapBalance, false, false, false, offlineStatus, "5", false, false, true, true, {ruleOff}, {depositOff}},
        // The withdrawal rules' own reason for the notice stays; the notice step adds no line.
        {"sb offline notice", Kind::SwapBalance, false, false, false, offlineNotice, "5", false, false, true, true, {offline},
         {depositOff, offline}},
        {"sb banned", Kind::SwapBalance, true, false, false, onlineCoin("0.001"), "5", false, false, true, true,
         {QStringLiteral("You are from banned country")}, {offline}},
        {"dd failed rule keeps deposit", Kind::DepositDistribution, false, false, false, offlineStatus, "5", true, false, true, true, {ruleOff}, {}},
        {"dd offline notice", Kind::DepositDistribution, false, false, false, offlineNotice, "5", false, false, true, true, {offline}, {}},
        {"dd lock", Kind::DepositDistribution, false, false, true, onlineCoin("0.001"), "5", true, false, false, true,
         {QStringLiteral("Deposit distribution request is active")}, {}},
        {"dd banned", Kind::DepositDistribution, true, false, false, onlineCoin("0.001"), "5", false, false, false, false,
         {QStringLiteral("You are from banned country")}, {}},
        {"sf unpaid fee", Kind::SafeBox, false, true, false, onlineCoin("0.001"), "5", true, false, true, true,
         {QStringLiteral("Monthly fee is not paid")}, {}},
        {"sf unpaid and below", Kind::SafeBox, false, true, false, onlineCoin("0.001"), "0.0039", true, false, true, true,
         {QStringLiteral("Monthly fee is not paid"), low}, {}},
        {"sf offline notice", Kind::SafeBox, false, false, false, offlineNotice, "5", false, false, true, true, {offline},
         {depositOff, offline}},
        {"sf banned", Kind::SafeBox, true, true, false, onlineCoin("0.001"), "5", false, false, false, false,
         {QStringLiteral("You are from banned country")}, {QStringLiteral("You are from banned country")}},
        {"sf not cached", Kind::SafeBox, false, false, false, TCurrency{}, "5", false, false, true, true,
         {ruleOff, QStringLiteral("Can not load minimal withdrawal amount")}, {depositOff}},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh input for each row keeps flags of one case from leaking into the next.
        account::CurrencyInput in;
        in.kind = c.kind;
        // The currency is set even for the row with an empty record, which therefore tests a
        // selected coin whose record is missing, not an empty cell.
        in.currency = QStringLiteral("LTC");
        in.available = availableOf(c.available);
        in.record = c.record;
        in.banned = c.banned;
        in.feeUnpaid = c.feeUnpaid;
        in.ddLock = c.ddLock;
        const account::CurrencyCheck r = account::runCurrencyCheck(in);
        EXPECT_EQ(r.deposit, c.deposit);
        EXPECT_EQ(r.withdraw, c.withdraw);
        EXPECT_EQ(r.trader, c.trader);
        EXPECT_EQ(r.eur, c.eur);
        EXPECT_EQ(r.withdrawReasons, c.withdrawReasons);
        EXPECT_EQ(r.depositReasons, c.depositReasons);
        // The alert is expected to be the exact opposite of withdraw in every row, so the table
        // has no column for it.
        EXPECT_EQ(r.withdrawAlert, !r.withdraw);
    }
}

// The two faults are tried one after the other. First the currency is left empty while the amount,
// 5, is far above the minimum of 0.004; then the currency is filled in and the amount removed. A
// missing amount closes withdraw but leaves deposit open.
TEST(AccountRules, AnEmptyCurrencyCellOrUnreadableAmountClosesWithdraw) {
    account::CurrencyInput in;
    in.kind = Kind::DepositDistribution;
    in.record = onlineCoin(QStringLiteral("0.001"));
    in.available = availableOf("5");
    account::CurrencyCheck r = account::runCurrencyCheck(in);
    EXPECT_FALSE(r.withdraw);
    EXPECT_FALSE(r.trader);
    in.currency = QStringLiteral("LTC");
    in.available = std::nullopt;  // not read
    r = account::runCurrencyCheck(in);
    EXPECT_FALSE(r.withdraw);
    EXPECT_TRUE(r.deposit);
}

TEST(AccountRules, ACurrenciesReadThatFailsClosesWithdrawSayingWhy) {
    account::CurrencyInput in;
    in.kind = Kind::SafeBox;
    in.currency = QStringLiteral("LTC");
    in.record = onlineCoin(QStringLiteral("0.001"));
    in.available = availableOf("5");
    // Proves that the input is open before the refusal is set, so the closed withdraw below can
    // only come from the refusal.
    ASSERT_TRUE(account::runCurrencyCheck(in).withdraw);
    in.currenciesRefusal = QStringLiteral("The currencies could not be read from the exchange. Try again later.");
    const account::CurrencyCheck r = account::runCurrencyCheck(in);
    EXPECT_FALSE(r.withdraw);
    EXPECT_TRUE(r.withdrawAlert);
    // The refusal text is passed through unchanged and is the only reason; no rule adds a line of
    // its own.
    EXPECT_EQ(r.withdrawReasons, QStringList{in.currenciesRefusal});
    EXPECT_TRUE(r.deposit);
}

// Both locks depend on whose key is asked about. A confirmation counts only when the flag belongs
// to the side, requester or partner, that the own key matches; the deposit-distribution lock needs
// a found request, the own key as owner and the ready state together.
TEST(AccountRules, LocksFollowTheOwnSideAndTheOwnersActiveRequest) {
    const QString me = QStringLiteral("key-me"), other = QStringLiteral("key-other"), t = QStringLiteral("x");
    struct {
        QString requester, partner, requesterControl, partnerControl;
        bool locked;
    } own[] = {
        {me, other, t, {}, true},       // requester confirmed
        {me, other, {}, t, false},      // only the partner's flag
        {other, me, {}, t, true},       // partner confirmed
        {other, me, t, {}, false},      // only the requester's flag
        {{}, {}, {}, {}, false},        // no request
    };
    for (const auto& c : own)
        EXPECT_EQ(account::ownStatementConfirmed(me, c.requester, c.partner, c.requesterControl, c.partnerControl),
                  c.locked);
    // An empty own key equals the empty requester and partner here, and both flags are set, yet
    // the result must be false. A plain comparison of keys would report a lock for a user without
    // a key.
    EXPECT_FALSE(account::ownStatementConfirmed({}, {}, {}, t, t));

    // The states are passed enciphered, as the function takes them. Each false row breaks just one
    // of the conditions: the owner, the state or the found flag.
    struct {
        bool found;
        QString owner, state;
        bool locked;
    } dd[] = {
        {true, me, Encipher("ready"), true},
        {true, other, Encipher("ready"), false},  // a participant
        {true, me, Encipher("null"), false},
        {true, me, Encipher("pending"), false},
        {false, me, Encipher("ready"), false},
    };
    for (const auto& c : dd) EXPECT_EQ(account::ddRequestActive(me, c.found, c.owner, c.state), c.locked);
}

// Starts from a currency check that passes and adds one restriction at a time, so each closed
// command comes from the state input and not from the check.
TEST(AccountRules, CommandStatesCombineConnectionBannedFeeCheckAndLocks) {
    account::CurrencyInput ci;
    ci.currency = QStringLiteral("LTC");
    ci.available = availableOf("5");
    ci.record = onlineCoin(QStringLiteral("0.001"));
    const account::CurrencyCheck open = account::runCurrencyCheck(ci);

    // A default state input counts as connected: the menu is open here without that field being
    // set, and only the last block turns it off.
    account::StateInput in;
    in.check = open;
    account::CommandStates s = account::commandStates(Kind::SwapBalance, in);
    EXPECT_TRUE(s.menu && s.deposit && s.withdraw && s.trader && s.eur && s.crypto);

    // The own statement closes all five commands, each with its own reason. The deposit text only
    // advises against depositing, but the command is closed all the same.
    in.ownStatement = true;
    s = account::commandStates(Kind::SwapBalance, in);
    EXPECT_FALSE(s.withdraw || s.deposit || s.trader || s.eur || s.crypto);
    EXPECT_EQ(s.withdrawReason, "You confirmed request. Can not withdraw funds");
    EXPECT_EQ(s.depositReason, "You confirmed request. We do not recommend deposit new funds");
    EXPECT_EQ(s.traderReason, "You confirmed request. Can not trade funds");
    EXPECT_EQ(s.eurReason, "You confirmed request. Can not deposit funds");
    EXPECT_EQ(s.cryptoReason, "You confirmed request. Can not deposit funds");
    // The deposit-distribution window has no own-statement lock.
    EXPECT_TRUE(account::commandStates(Kind::DepositDistribution, in).trader);

    in = {};
    // Resetting the input also drops the check, so it has to be assigned again before the next
    // lock is tried.
    in.check = open;
    // The check was made without this lock, so the closed withdraw and trader show that
    // commandStates applies the lock itself.
    in.ddLock = true;
    s = account::commandStates(Kind::DepositDistribution, in);
    EXPECT_FALSE(s.withdraw || s.trader);
    EXPECT_TRUE(s.deposit && s.eur);
    EXPECT_EQ(s.traderReason, "Deposit distribution request is active");

    // The safe box's refusals hold whatever re-enabled the menu.
    in = {};
    in.check = open;
    in.feeUnpaid = true;
    s = account::commandStates(Kind::SafeBox, in);
    EXPECT_TRUE(s.menu && s.deposit && s.trader);
    EXPECT_FALSE(s.withdraw);
    EXPECT_EQ(s.withdrawReason, "Monthly fee is not paid");
    // The fee flag is cleared first so that the ban alone explains what follows. The safe box
    // keeps its menu open under a ban, while the same input closes the menu of the swap balance.
    in.feeUnpaid = false;
    in.banned = true;
    s = account::commandStates(Kind::SafeBox, in);
    EXPECT_TRUE(s.menu);
    EXPECT_FALSE(s.withdraw || s.deposit || s.trader || s.eur);
    EXPECT_FALSE(account::commandStates(Kind::SwapBalance, in).menu);

    // No selected row: nothing to withdraw; only the safe box takes a deposit,
    // and not from a banned investor. No connection: nothing.
    in = {};
    s = account::commandStates(Kind::SafeBox, in);
    EXPECT_TRUE(s.deposit);
    EXPECT_FALSE(s.withdraw);
    for (const Kind other : {Kind::SwapBalance, Kind::DepositDistribution})
        EXPECT_FALSE(account::commandStates(other, in).deposit || account::commandStates(other, in).withdraw);
    in.banned = true;
    EXPECT_FALSE(account::commandStates(Kind::SafeBox, in).deposit);
    in.banned = false;
    in.connected = false;
    // The passing check is put back, so the missing connection is the only thing left that can
    // close the commands.
    in.check = open;
    s = account::commandStates(Kind::SwapBalance, in);
    EXPECT_FALSE(s.menu || s.deposit || s.withdraw || s.trader);
}

TEST(AccountRules, BalanceFilterHidesDustTheCardCoinAndNonMatches) {
    // Balance is fixed at 1 and only the available amount varies, so the rows hidden as dust show
    // that the available amount decides, not the total.
    auto balance = [](const char* currency, const char* available) {
        TBalance b;
        b.Currency = QString::fromLatin1(currency);
        b.Balance = MyStrToFloat(QStringLiteral("1"));
        b.Available = MyStrToFloat(QString::fromLatin1(available));
        return b;
    };
    // The filter matches anywhere in the code and ignores case: BT finds xbt. An available
    // 0.0000000000004 is hidden unless zero balances are shown, while 0.000000000001 is already
    // listed. BTXCRD stays hidden in either letter case, even when it matches the filter and zero
    // balances are shown.
    struct {
        TBalance b;
        const char* filter;
        bool showZero, listed;
    } cases[] = {
        {balance("BTC", "1"), "bt", false, true},
        {balance("xbt", "1"), "BT", false, true},
        {balance("ETH", "1"), "bt", false, false},
        {balance("ETH", "0.0000000000004"), "", false, false},
        {balance("ETH", "0.0000000000004"), "", true, true},
        {balance("ETH", "0.000000000001"), "", false, true},
        {balance("ETH", "0"), "", false, false},
        {balance("BTXCRD", "5"), "", true, false},
        {balance("btxcrd", "5"), "bt", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b.Currency.toStdString() + " " + c.filter);
        EXPECT_EQ(account::balanceListed(c.b, QString::fromLatin1(c.filter), c.showZero), c.listed);
    }
}

TEST(AccountRules, PercentFilledAndCoinListAndReference) {
    // The second figure is taken as a share of the first: 2.5 of 10 gives 25 %, and 1 of 3 is cut
    // to two decimals. A total that is zero, empty or not a number gives an empty text, so nothing
    // is divided by zero.
    EXPECT_EQ(account::percentFilled("10", "2.5"), "25 %");
    EXPECT_EQ(account::percentFilled("3", "1"), "33.33 %");
    EXPECT_EQ(account::percentFilled("0", "1"), "");
    EXPECT_EQ(account::percentFilled("", "1"), "");
    EXPECT_EQ(account::percentFilled("abc", "1"), "");

    const QString tr = Encipher("true");
    TDBMarketList rows;
    auto row = [](const char* base, const char* quote, const QString& c10) {
        RDBMarket r;
        r.c2 = QString::fromLatin1(base);
        r.c3 = QString::fromLatin1(quote);
        r.c10 = c10;
        return r;
    };
    // Only rows quoted in BTC with the flag set count. ETH/USD is dropped for its quote and LTC
    // for its flag; ETH gets in through the last row, which puts it after XRP.
    rows << row("XRP", "BTC", tr) << row("ETH", "USD", tr) << row("LTC", "BTC", Encipher("false"))
         << row("ETH", "BTC", tr);
    bool ok = false;
    EXPECT_EQ(account::cryptoCoins(rows, tr, &ok), (QStringList{"BTC", "XRP", "ETH"}));
    EXPECT_TRUE(ok);
    // Without rows the list still holds BTC, so ok is what tells the caller that nothing was read.
    // It must be written on failure too, since it is still true from the call before.
    EXPECT_EQ(account::cryptoCoins({}, tr, &ok), QStringList{"BTC"});
    EXPECT_FALSE(ok);

    // Both spellings are replaced although neither has the letter case of the name passed in.
    EXPECT_EQ(account::brandedNotice("The EXCHX wallet of exchx", "exchX"), "The Quillmont wallet of Quillmont");

    // The reference is compared after deciphering: the window's prefix, then user, currency and
    // address joined by underscores, such as SF_demo_EUR_IBAN-ADDR-1 for the safe box. An empty
    // address gives no reference at all.
    for (Kind k : {Kind::SwapBalance, Kind::DepositDistribution, Kind::SafeBox}) {
        const auto ref = account::fiatReference(k, "demo", "EUR", "IBAN-ADDR-1");
        // This must stop the test on failure, because reading an empty optional below would be
        // undefined behaviour.
        ASSERT_TRUE(ref.has_value());
        EXPECT_EQ(Decipher(*ref), account::members(k).referencePrefix + "demo_EUR_IBAN-ADDR-1");
        EXPECT_FALSE(account::fiatReference(k, "demo", "EUR", "").has_value());
    }
    // The loop takes its prefix from members itself and would accept a changed one, so the literal
    // value is pinned here.
    EXPECT_EQ(account::members(Kind::SafeBox).referencePrefix, "SF_");
    EXPECT_EQ(account::members(Kind::DepositDistribution).workerSlot, "Form126.TPrint_CurrenciesThread.Execute");
    EXPECT_TRUE(account::isFiat("usd"));
    EXPECT_FALSE(account::isFiat("BTC"));
}
