/*
 * Decides whether deposits and withdrawals are open for a selected coin and collects the sentences
 * that explain a refusal. runSelectionChecks gathers the findings of the currency rules, the
 * balance, the notices and the fee minimum, which it obtains through a callback that feeMinimum
 * can serve. Figures that could not be read count against the withdrawal instead of passing as 0.
 * The notices are gathered as received; walletNoticeText puts the service's name into them for
 * display.
 */
#include "trading/market_checks.h"

#include "core/refresh_workers.h"

namespace trading {

// The answer is a text, not a flag: runSelectionChecks compares it with "true" and lists anything
// else as the withdrawal reason.
QString WithdrawalControlLite(const TCurrency& currency, const exchange::CoinTypeMarkers& markers) {
    return exchange::WithdrawalRules(currency, markers, exchange::WithdrawalRuleMode::Strict,
                                     exchange::PooledWording::Client);
}

Decimal FT_FeeCurrency_MinTradeSize(const TDBMarketList& rows, bool connected, const QString& symbol) {
    if (!connected) return Decimal();
    const RDBMarket row = refresh::GetDBMarket(rows, symbol.toUpper(), QStringLiteral("BTC"), {}, {}, {});
    // An empty c1 is taken as no matching row.
    if (row.c1.isEmpty()) return Decimal();
    try {
        return MyStrToFloat(row.c4);
    } catch (const ConversionError&) {
        return Decimal();
    }
}

QString serviceNotice(const QString& notice, const QString& word) {
    if (word.isEmpty()) return notice;
    QString out = notice;
    // The longer pattern goes first; replacing the bare word first would leave a stray " US"
    // behind the new name.
    out.replace(word + QStringLiteral(" US"), QStringLiteral("Quillmont"), Qt::CaseInsensitive);
    out.replace(word, QStringLiteral("Quillmont"), Qt::CaseInsensitive);
    return out;
}

QString walletNoticeText(const QStringList& notices, const QString& word) {
    QStringList lines;
    // Duplicates are compared after the renaming, so two notices that differ only in the replaced
    // name appear once.
    for (const QString& notice : notices)
        if (const QString line = serviceNotice(notice, word); !line.isEmpty() && !lines.contains(line)) lines << line;
    return QStringLiteral("Wallet notice : ") + lines.join(QLatin1Char('\n'));
}

std::optional<FeeMinimum> feeMinimum(const FeeMinimumInput& in) {
    try {
        const Decimal t = in.txFee;
        const Decimal m = t * 4;
        FeeMinimum r;
        // A txFee of 0.001 at 5 percent gives m = 0.004 and a fee of 0.0002 before the minimums
        // below raise it.
        r.fee = m * in.feePercent / 100;
        if (in.coinIsFeeCoin) {
            const Decimal b = in.feeCoinTxFee * 4;
            if (b > r.fee) r.fee = b;
            r.total = t + r.fee + m;
            return r;
        }
        if (in.minTradeBtc > r.fee) r.fee = in.minTradeBtc;
        const Decimal step = RoundTo(in.minTradeBtc / 10, -8);
        const Decimal b = in.feeCoinTxFee * 4;
        // Without a converter k is 0, so a positive target ends at the zero test below before
        // in.convert could be called; targets of 0 need no conversion.
        std::optional<Decimal> k = in.convert ? in.convert(r.fee) : std::optional<Decimal>(Decimal());
        // The fee, k and the step count carry over to the second target, so kFeeStepLimit bounds
        // both climbs together. With fee 0.0005, step 0.00005 and a rate of 20, a target of 0.012
        // is reached after two steps at fee 0.0006.
        for (const Decimal& target : {in.feeCoinMinTrade, b}) {
            if (!k) return std::nullopt;
            while (target > *k) {
                if (step.isZero() || k->isZero() || r.steps >= kFeeStepLimit) return std::nullopt;
                r.fee += step;
                ++r.steps;
                k = in.convert(r.fee);
                if (!k) return std::nullopt;
            }
        }
        r.total = t + r.fee + m;
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SelectionChecks runSelectionChecks(const SelectionInput& in) {
    SelectionChecks c;
    // Returns ahead of the other checks, so the ban is the only reason listed and the fee minimum
    // is not computed.
    if (in.banned) {
        c.banned = true;
        c.depositEnabled = c.withdrawEnabled = c.fiatEnabled = false;
        c.depositAlert = true;
        c.depositReasons << QStringLiteral("You are from banned country");
        return c;
    }
    auto refuseWithdrawal = [&](const QString& line) {
        c.withdrawAlert = true;
        c.withdrawReasons << line;
        c.withdrawEnabled = false;
    };
    auto refuseDeposit = [&](const QString& line) {
        c.depositEnabled = false;
        c.depositAlert = true;
        c.depositReasons << line;
    };
    // a. monthly fee
    if (in.feeUnpaid) {
        refuseWithdrawal(QStringLiteral("Monthly fee is not paid"));
        c.feeIcon = true;
    }
    // b. withdrawal rules
    const QString rules = WithdrawalControlLite(in.currency, in.markers);
    if (rules != QLatin1String("true")) {
        refuseWithdrawal(rules);
        refuseDeposit(QStringLiteral("Withdrawal and deposit control disabled deposit function"));
    }
    // c., d. minimal withdrawal against the balance (one that could not be
    // read is no balance of 0: the withdrawal waits until it is read; a
    // blockchain fee the currencies' answer lacked is no minimum of 0)
    if (!in.balance) {
        refuseWithdrawal(kBalanceUnreadSentence);
    } else if (const exchange::Figure txFee = in.currency.TxFee) {
        // Starts as true so that a comparison that throws refuses the withdrawal. A balance of
        // exactly 4 x the fee passes.
        bool below = true;
        try {
            below = *in.balance < *txFee * 4;
        } catch (const std::exception&) {
        }
        if (below) refuseWithdrawal(QStringLiteral("Balance is lower than minimal withdrawal amount"));
    } else {
        refuseWithdrawal(QStringLiteral("Can not load minimal withdrawal amount"));
    }
    // e. notices
    const QString offline = kOfflineSentence.toLower();
    if (!in.row.c9.isEmpty()) {
        c.walletNotice = true;
        c.walletNotices << in.row.c9;
        if (in.row.c9.toLower().contains(offline)) {
            refuseDeposit(kOfflineSentence);
            refuseWithdrawal(kOfflineSentence);
        }
    }
    if (!in.currency.Notice.isEmpty()) {
        c.walletNotice = true;
        c.walletNotices << in.currency.Notice;
        if (in.currency.Notice.toLower().contains(offline)) {
            refuseDeposit(kOfflineSentence);
            c.withdrawAlert = true;
            c.withdrawEnabled = false;
        }
    }
    // f. minimal withdrawal with the service fee
    if (in.feeMinimum && in.balance) {
        const std::optional<FeeMinimum> fee = in.feeMinimum();
        if (!fee) {
            // The same sentence may stand there from the missing blockchain fee; the test keeps it
            // from being listed twice.
            if (!c.withdrawReasons.contains(QStringLiteral("Can not load minimal withdrawal amount")))
                refuseWithdrawal(QStringLiteral("Can not load minimal withdrawal amount"));
        } else if (fee->total > *in.balance) {
            refuseWithdrawal(QStringLiteral("Minimal withdrawal + blockchain fee + Quillmont fee > Balance"));
        }
    }
    return c;
}

} // namespace trading
