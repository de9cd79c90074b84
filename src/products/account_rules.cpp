/*
 * Holds the decisions behind the three product account windows: which commands are open, why one
 * is refused, and how balances, coins and columns are shown. runCurrencyCheck judges the selected
 * currency and collects its reasons; commandStates joins that result with the connection, ban, fee
 * and lock states into the final command states. The two lock functions and bannedRefusalNow read
 * the database at the moment of the call and answer with a refusal text, empty when nothing stands
 * in the way. The rest works on the values it is given, with `members` supplying each window's
 * fixed names and settings.
 */
#include "products/account_rules.h"

#include "platform/balance_moves.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "core/sql_dialect.h"
#include "products/dd_requests.h"
#include "products/partner_request_store.h"
#include "exchange/deposit_reference.h"
#include "shell/command_gates.h"
#include "trading/market_checks.h"

#include <algorithm>
#include <cmath>

namespace account {

// The row is picked by the numeric value of `kind` with no range check, so the rows must stay in
// the order of the Kind enumerators. A new kind needs its row at the matching place. The table is
// built once, and the returned reference stays valid while the program runs.
const Members& members(Kind kind) {
    static const Members table[] = {
        {Kind::SwapBalance, QStringLiteral("Form112"), QStringLiteral("Swap balance - "),
         QStringLiteral("SBWithdrawal"), QStringLiteral("TForm114"), QStringLiteral("form114"),
         QStringLiteral("form112"), 61, QStringLiteral("Form112.TPrint_CurrenciesThread.Execute"),
         QStringLiteral("SB"), QStringLiteral("SB_"), true},
        {Kind::DepositDistribution, QStringLiteral("Form126"), QStringLiteral("Deposit distribution - "),
         QStringLiteral("DDWithdrawal"), QStringLiteral("TForm127"), QStringLiteral("form127"),
         QStringLiteral("form126"), 62, QStringLiteral("Form126.TPrint_CurrenciesThread.Execute"),
         QStringLiteral("DD"), QStringLiteral("DD_"), false},
        {Kind::SafeBox, QStringLiteral("Form136"), QStringLiteral("Safe box - "), QStringLiteral("SFWithdrawal"),
         QStringLiteral("TForm137"), QStringLiteral("form137"), QStringLiteral("form136"), 54,
         QStringLiteral("Form136.TPrint_CurrenciesThread.Execute"), QStringLiteral("SF"), QStringLiteral("SF_"),
         true},
    };
    return table[static_cast<int>(kind)];
}

// Each control counts only for its own side: if `login` is the requester and only partnerControl
// is filled, the answer is false. Without the first test, an empty login would match an empty
// requester or partner.
bool ownStatementConfirmed(const QString& login, const QString& requester, const QString& partner,
                           const QString& requesterControl, const QString& partnerControl) {
    if (login.isEmpty()) return false;
    return (requester == login && !requesterControl.isEmpty()) || (partner == login && !partnerControl.isEmpty());
}

// Only the enciphered "pending" and "null" states leave a found request inactive; other stored
// text counts as active. A request owned by another login does not lock this one.
bool ddRequestActive(const QString& login, bool found, const QString& owner, const QString& storedState) {
    if (!found || login.isEmpty() || owner != login) return false;
    return storedState != Encipher(QStringLiteral("pending")) && storedState != Encipher(QStringLiteral("null"));
}

// An empty result means no lock. A database error is not caught here but goes on to the caller,
// who must not take it for an unlocked account.
QString swapLockNow(const db::ConnectionPtr& connection, const QString& login) {
    const QString table =
        db::dialect::GuardedTable(connection->driver(), db::Schema::physicalName(QStringLiteral("SBRequests")));
    const sbreq::RRequest r = sbreq::Load_SBRequest(connection, table, login);
    return ownStatementConfirmed(login, r.from, r.too, r.Account1_L1control, r.Account2_L2control)
               ? kOwnStatementWithdraw
               : QString();
}

// Works like swapLockNow, including the uncaught errors, but the lock follows from the request's
// owner and state instead of the two controls.
QString distributionLockNow(const db::ConnectionPtr& connection, const QString& login) {
    const auto guarded = [&connection](const char* logical) {
        return db::dialect::GuardedTable(connection->driver(), db::Schema::physicalName(QString::fromLatin1(logical)));
    };
    const dd::Store store(guarded("DDRequests"), guarded("DDPartners"),
                          db::Schema::physicalName(QStringLiteral("Investors")), login);
    const dd::RRequest r = store.Load_DDRequest(connection, QString()).request;
    return ddRequestActive(login, r.found, r.from, r.stav) ? kDdActive : QString();
}

// Has three answers: kBannedReason, empty for not banned, and gates::kNotRead when there is no
// connection or the statement fails. Thus a failed read refuses the command instead of passing as
// "not banned".
QString bannedRefusalNow(db::Database* database) {
    if (!database || !database->CON_4) return gates::kNotRead;
    try {
        return gates::bannedNow(database->CON_4, ProgramState::current().Investor.snapshot()->login) ? kBannedReason
                                                                                                      : QString();
    } catch (const db::DbError&) {
        return gates::kNotRead;
    }
}

namespace {

// Turns the exception for unreadable text into nullopt, so percentFilled can show an empty cell.
std::optional<Decimal> accountAmountOf(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

// Reasons pile up in the order of the tests, and commandStates shows only the first one, so moving
// a test changes the text the investor reads. Apart from a ban, which ends the check at once, a
// failed test does not stop the later ones.
CurrencyCheck runCurrencyCheck(const CurrencyInput& in) {
    CurrencyCheck c;
    const bool dd = in.kind == Kind::DepositDistribution;
    const bool sf = in.kind == Kind::SafeBox;
    // An empty reason still closes the command and raises the alert, but adds no line.
    auto refuseWithdraw = [&c](const QString& reason) {
        c.withdraw = false;
        c.withdrawAlert = true;
        if (!reason.isEmpty()) c.withdrawReasons << reason;
    };
    // Deposit is closed for all kinds, but the alert and its reason are kept only where
    // depositAlert is set. The deposit distribution has it off, so its deposit closes without a
    // text.
    auto refuseDeposit = [&c, &in](const QString& reason) {
        c.deposit = false;
        if (!members(in.kind).depositAlert) return;
        c.depositAlert = true;
        if (!reason.isEmpty()) c.depositReasons << reason;
    };
    if (in.banned) {
        refuseDeposit(sf ? kBannedReason : kOffline);
        refuseWithdraw(kBannedReason);
        if (dd || sf) {
            c.eur = false;
            c.trader = false;
        }
        return c;
    }
    if (!in.currenciesRefusal.isEmpty()) refuseWithdraw(in.currenciesRefusal);
    if (sf && in.feeUnpaid) refuseWithdraw(QStringLiteral("Monthly fee is not paid"));
    // The rules answer with the exact text "true" when they pass; any other answer is itself the
    // reason to show.
    const QString rules = trading::WithdrawalControlLite(in.record, in.markers);
    if (rules != QLatin1String("true")) {
        refuseWithdraw(rules);
        // The deposit-distribution window keeps Deposit open on a failed rule.
        if (!dd) refuseDeposit(QStringLiteral("Withdrawal and deposit control disabled deposit function"));
    }
    // A blockchain fee the currencies' answer lacked (or gave as no number)
    // is no minimum of 0: it could not be loaded.
    if (in.availableMoved) {
        // While the balance is being read again after a move, `available` is not compared with the
        // minimum at all.
        refuseWithdraw(platform::kBalanceBeingRead);
    } else if (const exchange::Figure fee = in.record.TxFee) {
        const std::optional<Decimal>& available = in.available;
        // The minimum is four times the network fee: a fee of 0.0005 gives 0.002, so 0.0019 is
        // refused and exactly 0.002 passes. An unknown balance is refused with the same text.
        const Decimal minimum = *fee * 4;
        if (!available || *available < minimum) {
            refuseWithdraw(QStringLiteral("Balance is lower than minimal withdrawal amount ") + MyFloatToStr(minimum) +
                           QLatin1Char(' ') + in.currency);
        }
    } else {
        refuseWithdraw(QStringLiteral("Can not load minimal withdrawal amount"));
    }
    if (!in.record.Notice.isEmpty() && in.record.Notice.toLower().contains(kOffline.toLower())) {
        refuseDeposit(kOffline);
        // Swap balance and deposit distribution add no line of their own here
        // (the withdrawal rules' own reason above stays).
        refuseWithdraw(sf && !c.withdrawReasons.contains(kOffline) ? kOffline : QString());
    }
    if (dd && in.ddLock) {
        refuseWithdraw(kDdActive);
        c.trader = false;
    }
    // With no currency chosen, withdrawal closes without an alert or a line of its own, which is
    // why refuseWithdraw is not used here.
    if (in.currency.isEmpty()) {
        c.withdraw = false;
        if (dd) c.trader = false;
    }
    return c;
}

// The blocks run from weak to strong: a later one overwrites the states and mostly also the
// reasons of an earlier one. For a swap balance under its own statement, the text from the
// currency check is replaced by kOwnStatementWithdraw. Reordering the blocks changes which reason
// is shown.
CommandStates commandStates(Kind kind, const StateInput& in) {
    CommandStates s;
    const bool sb = kind == Kind::SwapBalance;
    const bool dd = kind == Kind::DepositDistribution;
    const bool sf = kind == Kind::SafeBox;
    if (!in.connected) {
        // Returns before the other tests, so an offline window gets no reason texts from here.
        s.menu = false;
        s.trader = s.eur = s.crypto = false;
        return s;
    }
    // The partner accounts close their whole menu for a banned investor; the
    // safe box closes Trader and Withdraw only.
    if (in.banned) {
        if (!sf) s.menu = false;
        s.trader = false;
        s.traderReason = kBannedReason;
        if (!sf) s.eur = s.crypto = false;
        if (sf) {
            s.eur = false;
            s.eurReason = kBannedReason;
        }
    }
    // The safe box keeps Deposit without a selected row (no balance yet, or
    // a search that matches none): it opens the crypto deposit window, which
    // offers its first coin.
    if (sf && !in.check) s.deposit = true;
    // Takes over both deposit and withdraw from the check, overwriting the safe box default above.
    if (in.check) {
        s.deposit = in.check->deposit;
        s.withdraw = in.check->withdraw;
        if (!s.deposit && !in.check->depositReasons.isEmpty()) s.depositReason = in.check->depositReasons.first();
        if (!s.withdraw && !in.check->withdrawReasons.isEmpty())
            s.withdrawReason = in.check->withdrawReasons.first();
        // The check can only close the EUR card; it does not reopen one that the ban closed.
        if (!in.check->eur) s.eur = false;
    }
    // The ban is applied a second time because the check has just overwritten deposit and
    // withdraw.
    if (in.banned) {
        s.deposit = s.withdraw = false;
        s.withdrawReason = kBannedReason;
    }
    if (sf && in.feeUnpaid) {
        s.withdraw = false;
        // Unlike the locks below, the fee only fills a gap: a reason already given by the check or
        // the ban stays.
        if (s.withdrawReason.isEmpty()) s.withdrawReason = QStringLiteral("Monthly fee is not paid");
    }
    if (sb && in.ownStatement) {
        s.withdraw = false;
        s.withdrawReason = kOwnStatementWithdraw;
        s.deposit = false;
        s.depositReason = kOwnStatementDeposit;
        s.trader = false;
        s.traderReason = QStringLiteral("You confirmed request. Can not trade funds");
        s.eur = s.crypto = false;
        s.eurReason = s.cryptoReason = kOwnStatementCards;
    }
    if (dd && in.ddLock) {
        s.withdraw = false;
        s.withdrawReason = kDdActive;
        s.trader = false;
        s.traderReason = kDdActive;
    }
    // A lock whose request could not be read refuses what it guards.
    if ((sb || dd) && in.lockNotRead) {
        s.withdraw = false;
        s.withdrawReason = gates::kNotRead;
        s.trader = false;
        s.traderReason = gates::kNotRead;
        // The swap lock also guards deposits and both cards, so they close too. The distribution
        // lock covers only withdrawal and trading, and the other commands keep their state.
        if (sb) {
            s.deposit = false;
            s.depositReason = gates::kNotRead;
            s.eur = s.crypto = false;
            s.eurReason = s.cryptoReason = gates::kNotRead;
        }
    }
    return s;
}

// The BTXCRD test comes first, so neither a matching filter nor showZero brings such a row back.
// The filter matches a part of the name in either case: "bt" finds "BTC".
bool balanceListed(const TBalance& balance, const QString& filter, bool showZero) {
    if (balance.Currency.contains(QLatin1String("BTXCRD"), Qt::CaseInsensitive)) return false;
    if (!filter.isEmpty() && !balance.Currency.contains(filter, Qt::CaseInsensitive)) return false;
    // Rounding to 12 decimals hides dust: 0.0000000000004 counts as zero.
    return showZero || !(RoundTo(balance.Available, -12) == Decimal());
}

// A fill of 1 on a quantity of 3 gives 33.33 after rounding to two decimals. A zero quantity or
// unreadable text gives an empty cell, which also avoids dividing by zero.
QString percentFilled(const QString& quantity, const QString& fill) {
    const std::optional<Decimal> q = accountAmountOf(quantity);
    const std::optional<Decimal> f = accountAmountOf(fill);
    if (!q || !f || *q == Decimal()) return {};
    try {
        return MyFloatToStr(RoundTo(*f * 100 / *q, -2)) + QStringLiteral(" %");
    } catch (const std::exception&) {
        return {};
    }
}

// "BTC" always leads the list, so it is never empty; `ok` tells whether a market row added
// anything. Rows are taken in their given order, and repeated coins are not removed.
QStringList cryptoCoins(const TDBMarketList& rows, const QString& tr, bool* ok) {
    QStringList coins{QStringLiteral("BTC")};
    for (const RDBMarket& row : rows)
        if (row.c3 == QLatin1String("BTC") && row.c10 == tr && !row.c2.isEmpty()) coins << row.c2;
    if (ok) *ok = coins.size() > 1;
    return coins;
}

QString brandedNotice(const QString& notice, const QString& brandWord) {
    // An empty search word would make QString::replace insert the new text around every character.
    if (brandWord.isEmpty()) return notice;
    QString out = notice;
    return out.replace(brandWord, QStringLiteral("Quillmont"), Qt::CaseInsensitive);
}

// `login` is expected in plain text. Trimming serves only the blank test; the address is passed on
// as given.
std::optional<QString> fiatReference(Kind kind, const QString& login, const QString& bankCurrency,
                                     const QString& address) {
    if (address.trimmed().isEmpty()) return std::nullopt;
    QString code = members(kind).referencePrefix;  // "SB_", "DD_", "SF_"
    // Drops the underscore, so "SB_" becomes "SB".
    code.chop(1);
    return deposits::depositReference(code, login, bankCurrency, address);
}

// Rounded parts need not add up to the full width. For open deposits 20 pixels are kept back: a
// width of 620 gives five columns of 120.
QList<int> safeBoxColumnWidths(SafeBoxGrid grid, int width) {
    auto part = [width](double f) { return static_cast<int>(std::nearbyint(width * f)); };
    switch (grid) {
    case SafeBoxGrid::Balances: return {width / 3, width / 3, width / 3};
    case SafeBoxGrid::ClosedDeposits:
        return {part(0.2067), part(0.2067), part(0.1266), part(0.1666), part(0.1266), part(0.1666)};
    case SafeBoxGrid::OpenDeposits: {
        const int w = (width - 20) / 5;
        return {w, w, w, w, w};
    }
    case SafeBoxGrid::ClosedWithdrawals:
        return {part(0.1666), part(0.1666), part(0.1666), 0, part(0.3332), part(0.1666)};
    case SafeBoxGrid::OpenWithdrawals:
        return {0, part(0.1666), part(0.1666), part(0.0865), part(0.4133), part(0.1666)};
    case SafeBoxGrid::Orders: break;
    }
    return {};
}

// Keeps 15 pixels back: a width of 315 leaves 300, so the three balance columns get 100 each. At a
// width of 10 nothing is left, and each of them falls back to one pixel.
QList<int> partnerColumnWidths(Kind kind, AccountGrid grid, int width) {
    // A shown column keeps one pixel however narrow the grid (0 hides it).
    const int w = std::max(0, width - 15);
    auto part = [w](double f) { return std::max(1, static_cast<int>(std::nearbyint(w * f))); };
    auto even = [w](int n) { return QList<int>(n, std::max(1, w / n)); };
    const bool dd = kind == Kind::DepositDistribution;
    switch (grid) {
    case AccountGrid::Balances: return even(3);
    case AccountGrid::Orders: {
        QList<int> widths(6, part(0.166));
        widths << 0;  // the order id
        return widths;
    }
    case AccountGrid::OpenDeposits: return even(dd ? 5 : 4);
    case AccountGrid::OpenWithdrawals:
        if (dd) return {0, part(0.2), part(0.2), part(0.1), part(0.3), part(0.2)};
        return {part(0.2), part(0.15), part(0.15), part(0.4), part(0.1)};
    case AccountGrid::ClosedDeposits:
        if (dd) return even(4);
        // The swap balance has no widths for closed deposits or closed withdrawals, so those get
        // the empty list.
        break;
    case AccountGrid::ClosedWithdrawals:
        if (dd) return {part(0.166), part(0.166), part(0.166), part(0.106), part(0.226), part(0.166)};
        break;
    }
    return {};
}

bool isFiat(const QString& currency) {
    const QString c = currency.toUpper();
    return c == QLatin1String("EUR") || c == QLatin1String("USD");
}

}  // namespace account
