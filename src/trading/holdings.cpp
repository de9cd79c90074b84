#include "trading/holdings.h"

namespace holdings {

QList<TBalance> shownBalances(const TBalances& balances, const QString& find, bool showZero) {
    QList<TBalance> out;
    for (int i = 0; i < balances.Count(); ++i) {
        const TBalance& b = balances[i];
        if (!find.isEmpty() && !b.Currency.contains(find, Qt::CaseInsensitive)) continue;
        if (!showZero && b.Available.roundHalfEven(12).isZero()) continue;
        if (b.Currency.contains(QLatin1String("BTXCRD"), Qt::CaseInsensitive)) continue;
        out << b;
    }
    return out;
}

Restrictions checkRestrictions(bool banned, const QString& caIsFeePaid, const QString& withdrawalControl,
                               const TCurrency& currency, const Decimal& available) {
    Restrictions r;
    const QString bannedText = QStringLiteral("You are from banned country");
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
    if (caIsFeePaid == QLatin1String("false")) blockWithdrawal(QStringLiteral("Monthly fee is not paid"));
    if (withdrawalControl != QLatin1String("true")) {
        blockWithdrawal(withdrawalControl);
        blockDeposit(QStringLiteral("Withdrawal and deposit control disabled deposit function"));
    }
    if (!currency.TxFee.isEmpty()) {
        const Decimal minimum = MyStrToFloat(currency.TxFee) * Decimal::fromInt(4);
        if (available < minimum)
            blockWithdrawal(QStringLiteral("Balance is lower than minimal withdrawal amount ") + MyFloatToStr(minimum) +
                            QLatin1Char(' ') + currency.Symbol);
    } else {
        blockWithdrawal(QStringLiteral("Can not load minimal withdrawal amount"));
    }
    const QString offline = QStringLiteral("Deposits and withdrawals are temporarily offline");
    if (!currency.Notice.isEmpty() && currency.Notice.toLower().contains(offline.toLower())) {
        blockDeposit(offline);
        blockWithdrawal(QString());
    }
    return r;
}

} // namespace holdings
