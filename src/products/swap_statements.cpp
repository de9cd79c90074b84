/*
 * Holds the rules behind the swap-balance statements, apart from any window. CalculateFee works
 * out how much of a coin must be sold to cover the swap fee, and BalanceControl applies such a fee
 * function to the account until one coin can pay. The two Confirm functions write a party's flags
 * with guarded updates, and the Refusal functions give the text that blocks a statement.
 * PartnerOfOpenedRequest decides whether the partner's balances may still be shown, and
 * PartnerBalanceRows picks the rows.
 */
#include "products/swap_statements.h"

#include "core/cipher.h"

#include <stdexcept>

namespace sbreq {

namespace {
// Plain text: the updates encipher it before binding, while PartnerStatementRefusal compares it
// directly with what PartnersOwnFlag returns.
const QString kStatementTrue = QStringLiteral("true");
const QString kCredit = QStringLiteral("BTXCRD");

// A minimum of 0 counts as not read yet and is tried again, with a wait between reads but none
// after the last. With marketReads at 3 that is up to three reads and two waits; a count below 1
// still reads once. If every read gives 0, the result is 0 and the caller must treat it as
// missing.
Decimal readMinimum(const FeeEnvironment& env, const QString& base, const QString& quote) {
    if (!env.marketMinimum) return {};
    const int reads = std::max(1, env.marketReads);
    for (int i = 0; i < reads; ++i) {
        if (i > 0 && env.waitForMarkets) env.waitForMarkets();
        const Decimal m = env.marketMinimum(base, quote);
        if (!m.isZero()) return m;
    }
    return {};
}

std::optional<Decimal> convert(const FeeEnvironment& env, const QString& coin, const Decimal& quantity) {
    return env.convert ? env.convert(coin, quantity, env.feeCurrency.toUpper()) : std::optional<Decimal>(Decimal());
}

// Text that is not a number becomes -1, which the callers refuse together with any other negative
// id.
qint64 idOf(const QString& id) {
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? n : -1;
}
} // namespace

QString QuoteFor(const QString& coin) { return coin == QLatin1String("BTC") ? QStringLiteral("USD") : QStringLiteral("BTC"); }

// Starts from the percentage, lifts it to the coin's market minimum, then raises it in steps until
// the proceeds reach both fee-currency minimums. Example: 2 percent of 100 is 2, and a coin
// minimum of 5 lifts it to 5. If one coin yields 0.1, feeMin is 0.6 and the blockchain fee is 0.1,
// the proceeds go 0.5, 0.55, 0.6 in steps of 0.5 coin. The result sells 6 for 0.6, which also
// covers the withdrawal minimum of 0.4.
RCalFee CalculateFee(const FeeEnvironment& env, const QString& coin, const Decimal& quantity) {
    RCalFee r;
    const QString quote = QuoteFor(coin);
    const QString sell = coin.toUpper();
    const QString feeCoin = env.feeCurrency.toUpper();
    try {
        const Decimal coinMin = readMinimum(env, sell, quote);
        const Decimal feeMin = readMinimum(env, feeCoin, quote);
        const std::optional<Decimal> feeCoinTxFee = env.txFee ? env.txFee(feeCoin) : std::optional<Decimal>(Decimal());
        // A blockchain fee not read is no minimal withdrawal of 0: no fee is computed.
        if (!feeCoinTxFee) {
            r.outcome = RCalFee::Outcome::Bounded;
            return r;
        }
        const Decimal feeWithdrawalMin = Decimal(4) * *feeCoinTxFee;
        r.SellQuantity = env.feePercent / Decimal(100) * quantity;
        // When the coin is the fee currency nothing is traded, so the market minimums play no part
        // and a missing one does not spoil the result. The larger of the percentage and the
        // withdrawal minimum is taken.
        if (feeCoin == sell) {
            if (r.SellQuantity < feeWithdrawalMin) r.SellQuantity = feeWithdrawalMin;
            r.FeeQuantity = r.SellQuantity;
            return r;
        }
        if (r.SellQuantity < coinMin) r.SellQuantity = coinMin;
        const std::optional<Decimal> first = convert(env, sell, r.SellQuantity);
        r.FeeQuantity = first.value_or(Decimal());
        // Tested before the missing price, so a coin lacking both reports NoMinTradeSize. It also
        // keeps a step of 0 out of the loop below.
        if (!(coinMin > Decimal())) {
            r.outcome = RCalFee::Outcome::NoMinTradeSize;
            return r;
        }
        // A value not worked out (a price not read) is no fee of 0.
        if (!first) {
            r.outcome = RCalFee::Outcome::Bounded;
            return r;
        }
        const Decimal step = coinMin / Decimal(10);
        int steps = 0;
        // The second pass goes on from the quantity the first one reached, so the result meets the
        // larger minimum. The step count is shared: with a limit of 1000, the 1001st step gives
        // up.
        for (const Decimal& minimum : {feeMin, feeWithdrawalMin}) {
            while (r.FeeQuantity < minimum) {
                if (++steps > env.stepLimit) {
                    r.outcome = RCalFee::Outcome::Bounded;
                    return r;
                }
                const Decimal before = r.FeeQuantity;
                r.SellQuantity += step;
                const std::optional<Decimal> next = convert(env, sell, r.SellQuantity);
                r.FeeQuantity = next.value_or(Decimal());
                // A step that does not raise the value (no price read, a
                // conversion of 0) never reaches the minimum.
                if (!next || !(r.FeeQuantity > before)) {
                    r.outcome = RCalFee::Outcome::Bounded;
                    return r;
                }
            }
        }
    } catch (const std::exception&) {
        // Quantities worked out before the exception stay in the result, so callers must look at
        // the outcome before using them.
        r.outcome = RCalFee::Outcome::Bounded;
    }
    return r;
}

ControlResult BalanceControl(const TBalances& balances, const std::function<RCalFee(const QString&, const Decimal&)>& fee,
                             const std::function<void()>& advance) {
    ControlResult result;
    if (balances.isEmpty()) return result;
    // From here the account is known to hold entries, so one with nothing but "BTXCRD" reports
    // DepositHigher, not Empty.
    result.status = ControlStatus::DepositHigher;
    for (const TBalance& b : balances) {
        // Called before the skip below, so skipped entries count as progress too; after a success
        // the remaining balances are not counted.
        if (advance) advance();
        if (b.Currency == kCredit) continue;
        const RCalFee f = fee ? fee(b.Currency, b.Available) : RCalFee{};
        if (f.outcome == RCalFee::Outcome::NoMinTradeSize) result.minTradeSizeMissing = true;
        // The comparison is strict: 5 available against a sell quantity of 5 does not pass.
        if (f.outcome == RCalFee::Outcome::Computed && b.Available > f.SellQuantity) {
            result.status = ControlStatus::Successful;
            break;
        }
    }
    return result;
}

QString StatusText(ControlStatus s) {
    switch (s) {
    case ControlStatus::Empty: return QStringLiteral("Account is empty");
    case ControlStatus::Successful: return QStringLiteral("Successful");
    case ControlStatus::DepositHigher: break;
    }
    return QStringLiteral("Please deposit higher amount");
}

Status ConfirmOwnBalance(const db::ConnectionPtr& c, const QString& table, const QString& id, Role role,
                         const QString& loginKey) {
    const qint64 n = idOf(id);
    if (n < 0 || role == Role::None || loginKey.isEmpty()) return Status::Changed;
    const bool requester = role == Role::Requester;
    // State and party are tested in the update itself, so the request cannot change between a
    // check and the write. The column names come from fixed literals chosen by role; the values
    // are bound.
    db::Query q(c, QStringLiteral("update %1 set %2=? where id=? and %3=? and c6=?")
                       .arg(table, requester ? QStringLiteral("c7") : QStringLiteral("c11"),
                            requester ? QStringLiteral("c1") : QStringLiteral("c2")));
    q.bind(Encipher(kStatementTrue)).bind(n).bind(loginKey).bind(Encipher(QStringLiteral("for_confirm")));
    q.exec();
    return q.rowsAffected() > 0 ? Status::Stored : Status::Changed;
}

Status ConfirmPartnerBalance(const db::ConnectionPtr& c, const QString& table, const QString& id, Role role,
                             const QString& loginKey) {
    const qint64 n = idOf(id);
    if (n < 0 || role == Role::None || loginKey.isEmpty()) return Status::Changed;
    const bool requester = role == Role::Requester;
    // Adds the partner's own flag to the conditions, so the partner must have run
    // ConfirmOwnBalance first: a requester can set c10 only once the recipient has set c11. The
    // binds below must follow the order of the placeholders.
    db::Query q(c, QStringLiteral("update %1 set %2=? where id=? and %3=? and c6=? and %4=?")
                       .arg(table, requester ? QStringLiteral("c10") : QStringLiteral("c8"),
                            requester ? QStringLiteral("c1") : QStringLiteral("c2"),
                            requester ? QStringLiteral("c11") : QStringLiteral("c7")));
    q.bind(Encipher(kStatementTrue)).bind(n).bind(loginKey).bind(Encipher(QStringLiteral("for_confirm"))).bind(Encipher(kStatementTrue));
    q.exec();
    return q.rowsAffected() > 0 ? Status::Stored : Status::Changed;
}

QString PartnerStatementRefusal(const RRequest& r, Role role, bool ticked) {
    if (PartnersOwnFlag(r, role) != kStatementTrue) return QStringLiteral("Wait for Quillmont partner confirmation");
    if (!ticked) return QStringLiteral("Please confirm statement");
    return {};
}

QString OwnStatementRefusal(bool first, bool second) {
    return first && second ? QString() : QStringLiteral("Please confirm statement");
}

QList<BalanceRow> PartnerBalanceRows(const TBalances& balances, const QString& find) {
    QList<BalanceRow> rows;
    for (const TBalance& b : balances) {
        // Drops remainders too small to show: 0.0000000000004 rounds to 0 at 12 decimals.
        if (b.Available.roundTo(12).isZero()) continue;
        if (!find.isEmpty() && !b.Currency.contains(find, Qt::CaseInsensitive)) continue;
        // Matches any currency that contains the text, in any case, whereas BalanceControl skips
        // only the exact name.
        if (b.Currency.contains(kCredit, Qt::CaseInsensitive)) continue;
        rows << BalanceRow{b.Currency, MyFloatToStr(b.Balance), MyFloatToStr(b.Available)};
    }
    return rows;
}

PartnerOfRequest PartnerOfOpenedRequest(const RRequest& opened, const RRequest& now, const QString& loginKey) {
    PartnerOfRequest out;
    const Role role = RoleOf(opened, loginKey);
    // Returns the default view, Gone. A request that was not found when opened, or in which the
    // investor has no part, ends here as well.
    if (!opened.found || role == Role::None || !now.found || now.id != opened.id) return out;
    // The id alone is not enough: if the parties under it differ, another investor's balances
    // would be shown.
    if (now.from != opened.from || now.too != opened.too || RoleOf(now, loginKey) != role ||
        now.state() != QStringLiteral("for_confirm")) {
        out.view = PartnerView::NotInConfirmation;
        return out;
    }
    out.view = PartnerView::Partner;
    out.partnerLogin = role == Role::Requester ? now.too : now.from;
    return out;
}

QString PartnerViewText(PartnerView view) {
    switch (view) {
    case PartnerView::Partner: return {};
    case PartnerView::Gone:
        return QStringLiteral("The swap balance request no longer exists. The partner's balances are not shown");
    case PartnerView::NotInConfirmation:
        return QStringLiteral("The swap balance request is no longer in confirmation mode. The partner's balances are not shown");
    }
    return {};
}

QString PartnerRequestUnreadableText() {
    return QStringLiteral("Can not read the swap balance request. Please, try again later");
}

QString PartnerBalancesUnreadableText() {
    return QStringLiteral("Can not read the partner's swap balance account. Please, try again later");
}

} // namespace sbreq
