/*
 * Turns exchange records and account state into what a holdings window can show and allow:
 * filtered balances, grid rows with their headers and widths, row navigation, and the outcome of a
 * withdrawal request. The functions share no state and need no call order; each works from its
 * arguments alone. The grid functions are tied by column order: a row builder, its headers and its
 * widths must list the same columns in the same sequence. The restriction check gathers reasons
 * side by side, while the withdraw step stops at its first obstacle, and neither calls the other.
 */
#include "trading/holdings.h"

#include "platform/balance_moves.h"
#include "trading/order_lists.h"

#include <algorithm>
#include <optional>

namespace holdings {

QList<TBalance> shownBalances(const TBalances& balances, const QString& find, bool showZero) {
    QList<TBalance> out;
    for (int i = 0; i < balances.Count(); ++i) {
        const TBalance& b = balances[i];
        if (!find.isEmpty() && !b.Currency.contains(find, Qt::CaseInsensitive)) continue;
        // Rounding hides dust: 0.0000000000004 becomes zero and is dropped, and so is
        // 0.0000000000005, because a half goes to the even digit.
        if (!showZero && b.Available.roundHalfEven(12).isZero()) continue;
        // Applies even when zero balances are shown or the search text names this currency.
        if (b.Currency.contains(QLatin1String("BTXCRD"), Qt::CaseInsensitive)) continue;
        out << b;
    }
    return out;
}

// Starts with everything allowed, and each rule can only take permission away, so the order of the
// rules decides the order of the reasons, not the result. A banned country returns at once with
// that single reason on both sides.
Restrictions checkRestrictions(bool banned, const QString& caIsFeePaid, const QString& withdrawalControl,
                               const TCurrency& currency, const std::optional<Decimal>& available,
                               const QString& currenciesRefusal) {
    Restrictions r;
    const QString bannedText = QStringLiteral("You are from banned country");
    // An empty reason still blocks and warns, but adds no blank line to the list.
    auto blockWithdrawal = [&r](const QString& reason) {
        r.withdrawalWarning = true;
        r.withdrawEnabled = false;
        if (!reason.isEmpty()) r.withdrawalReasons << reason;
    };
    auto blockDeposit = [&r](const QString& reason) {
        r.depositWarning = true;
        r.depositEnabled = false;
        r.depositReasons << reason;
    };
    if (banned) {
        blockDeposit(bannedText);
        blockWithdrawal(bannedText);
        return r;
    }
    if (!currenciesRefusal.isEmpty()) blockWithdrawal(currenciesRefusal);
    if (caIsFeePaid == QLatin1String("false")) blockWithdrawal(QStringLiteral("Monthly fee is not paid"));
    // Any answer other than the exact text "true" is itself the withdrawal reason, and it closes
    // deposits too, under a fixed text.
    if (withdrawalControl != QLatin1String("true")) {
        blockWithdrawal(withdrawalControl);
        blockDeposit(QStringLiteral("Withdrawal and deposit control disabled deposit function"));
    }
    // The minimal withdrawal, 4 x TxFee; a TxFee the answer lacked (or gave
    // as no number) counts as one that could not be loaded.
    std::optional<Decimal> minimum;
    if (currency.TxFee) {
        try {
            minimum = *currency.TxFee * Decimal::fromInt(4);
        } catch (const std::exception&) {
            minimum.reset();
        }
    }
    // An unknown balance is tested first, so its reason stands alone even when the minimum is
    // missing too.
    if (!available) {
        blockWithdrawal(platform::kBalanceBeingRead);
    } else if (minimum) {
        // The comparison is strict: with a TxFee of 0.0005 the minimum is 0.002, so a balance of
        // 0.002 passes and 0.0019 is refused.
        if (*available < *minimum)
            blockWithdrawal(QStringLiteral("Balance is lower than minimal withdrawal amount ") + MyFloatToStr(*minimum) +
                            QLatin1Char(' ') + currency.Symbol);
    } else {
        blockWithdrawal(QStringLiteral("Can not load minimal withdrawal amount"));
    }
    const QString offline = QStringLiteral("Deposits and withdrawals are temporarily offline");
    if (!currency.Notice.isEmpty() && currency.Notice.toLower().contains(offline.toLower())) {
        blockDeposit(offline);
        // Blocks without a text, so the offline reason appears only among the deposit reasons.
        blockWithdrawal(QString());
    }
    return r;
}

} // namespace holdings

namespace holdings {

namespace {
// Serves both the open and the closed list, which is why their two grids share one set of headers
// and widths.
QStringList withdrawalRow(const TOpenWithdrawal& w) {
    return {w.completedAt, w.currencySymbol, w.quantity, w.Status, w.cryptoAddress, w.cryptoAddressTag};
}
} // namespace

QList<QStringList> closedDepositRows(const TClosedDeposits& list) {
    QList<QStringList> out;
    for (const TClosedDeposit& d : list) {
        // Keeps the first 100 entries in list order; the rest are not shown.
        if (out.size() >= kClosedPageSize) break;
        out << QStringList{d.updatedAt, d.completedAt, d.currencySymbol, d.quantity, d.confirmations, d.Status};
    }
    return out;
}

QList<QStringList> openDepositRows(const TOpenDeposits& list) {
    QList<QStringList> out;
    for (const TOpenDeposit& d : list) out << QStringList{d.updatedAt, d.currencySymbol, d.quantity, d.confirmations, d.Status};
    return out;
}

QList<QStringList> closedWithdrawalRows(const TClosedWithdrawals& list) {
    QList<QStringList> out;
    for (const TClosedWithdrawal& w : list) {
        if (out.size() >= kClosedPageSize) break;
        out << withdrawalRow(w);
    }
    return out;
}

QList<QStringList> openWithdrawalRows(const TOpenWithdrawals& list) {
    QList<QStringList> out;
    for (const TOpenWithdrawal& w : list) out << withdrawalRow(w);
    return out;
}

QStringList headers(Grid grid) {
    switch (grid) {
    case Grid::Balances: return {QStringLiteral("Currency"), QStringLiteral("Balance"), QStringLiteral("Available")};
    case Grid::ClosedDeposits:
        return {QStringLiteral("updated at"), QStringLiteral("completed at"), QStringLiteral("currency"),
                QStringLiteral("quantity"),   QStringLiteral("confirmations"), QStringLiteral("status")};
    case Grid::OpenDeposits:
        return {QStringLiteral("updated at"), QStringLiteral("currency"), QStringLiteral("quantity"),
                QStringLiteral("confirmations"), QStringLiteral("status")};
    case Grid::ClosedWithdrawals:
    case Grid::OpenWithdrawals:
        return {QStringLiteral("completed at"), QStringLiteral("currency"), QStringLiteral("quantity"),
                QStringLiteral("status"),       QStringLiteral("address"),  QStringLiteral("address tag")};
    }
    return {};
}

QList<int> columnWidths(Grid grid, int width) {
    // Each width is cut down to whole pixels, so 0.2067 of 1000 gives 206. Both sets of fractions
    // add up to slightly under 1, so the columns never exceed the grid's width.
    const auto fractions = [width](std::initializer_list<double> parts) {
        QList<int> out;
        for (double f : parts) out << int(width * f);
        return out;
    };
    switch (grid) {
    case Grid::Balances: return {width / 3, width / 3, width / 3};
    case Grid::ClosedDeposits: return fractions({0.2067, 0.2067, 0.1266, 0.1666, 0.1266, 0.1666});
    case Grid::OpenDeposits: {
        // Sets 20 pixels aside before sharing equally: 520 gives five columns of 100. Below 20 the
        // difference is negative, so it is held at zero.
        const int w = std::max(0, (width - 20) / 5);
        return {w, w, w, w, w};
    }
    case Grid::ClosedWithdrawals:
    case Grid::OpenWithdrawals: return fractions({0.1666, 0.1666, 0.1666, 0.0865, 0.2467, 0.1666});
    }
    return {};
}

int navigate(Move move, int current, int rows) {
    // Must come before the clamp, whose upper bound would otherwise fall below its lower one.
    if (rows <= 0) return -1;
    // A current row of -1 counts as row 0, so Next from no selection in five rows lands on row 1,
    // not row 0.
    current = std::clamp(current, 0, rows - 1);
    switch (move) {
    case Move::First: return 0;
    case Move::Previous: return current > 0 ? current - 1 : current;
    case Move::Next: return current < rows - 1 ? current + 1 : current;
    case Move::Last: return rows - 1;
    }
    return current;
}

WithdrawStep withdrawStep(const WithdrawInput& in) {
    if (!in.connected) return WithdrawStep::NoConnection;
    if (in.coin.isEmpty()) return WithdrawStep::Nothing;
    if (!in.verified) return WithdrawStep::NotVerified;
    if (in.generalWith != QLatin1String("tssOn")) return WithdrawStep::Disabled;
    // Tested before the call because calling an empty std::function throws; with none set, the
    // step moves on. An exception from the check itself passes through to the caller.
    if (in.hasPending && in.hasPending()) return WithdrawStep::Pending;
    return in.unlocked ? WithdrawStep::OpenWindow : WithdrawStep::SendCode;
}

QString withdrawMessage(WithdrawStep step) {
    switch (step) {
    case WithdrawStep::NoConnection: return QStringLiteral("Internet connection failed. Can not withdraw");
    case WithdrawStep::NotVerified: return QStringLiteral("Your account is not verificated. Can not continue.");
    case WithdrawStep::Disabled: return QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later.");
    case WithdrawStep::Pending:
        return trading::pendingWithdrawalText();
    // Also covers Nothing, which stops the withdrawal without a text, so an empty message does not
    // mean that it may proceed.
    default: return {};
    }
}

} // namespace holdings
