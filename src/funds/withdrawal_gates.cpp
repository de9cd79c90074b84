/*
 * Decides whether a withdrawal request may still go on, reading the gates on the caller's
 * connection inside its open transaction. claimRefusal goes through them in a fixed order and
 * returns the text of the first that refuses, so later gates are not read after a refusal. The
 * product locks come from a table shared across the program, which the products fill at start-up,
 * before a claim is made.
 */
#include "funds/withdrawal_gates.h"

#include "core/program_state.h"
#include "shell/command_gates.h"

#include <QMap>

namespace withdrawal {

namespace {
// Registered by the products at start-up, checked with the program.
platform::LinkTable<ProductLock> productLockTable{"withdrawal.productLocks", {"SB", "DD"}};
} // namespace

platform::LinkTable<ProductLock>& productLocks() { return productLockTable; }

QString claimRefusal(const db::ConnectionPtr& connection, const QString& product, const RInvestor& investor,
                     const QString& coin) {
    using gates::Guard;
    const QString p = product.toUpper();
    // A product with no lock in the table, such as FT, goes straight on to the account check.
    if (const auto lock = productLockTable.value(p)) {
        const QString refusal = lock(connection, investor.login);
        if (!refusal.isEmpty()) return refusal;
    }
    const QString tr = ProgramState::current().sc.snapshot()->TR;
    if (const QString refusal = gates::accountRefusalNow(connection, investor.login, tr, Guard::InTransaction);
        !refusal.isEmpty())
        return refusal;
    if (const auto account = gates::productOfAccount(p);
        account && !gates::productAvailableNow(connection, *account, investor.login, Guard::InTransaction))
        return gates::kProductDisabled;
    const QString c = coin.toUpper();
    // With the default empty coin neither comparison holds, so the fiat permission is not read.
    if ((c == QLatin1String("EUR") || c == QLatin1String("USD")) &&
        !gates::fiatWithdrawalAllowedNow(connection, investor.login, Guard::InTransaction))
        return gates::kFiatWithdrawalOff;
    if (!gates::withdrawalsOnNow(connection, Guard::InTransaction)) return gates::kWithdrawalsOff;
    if (gates::bannedNow(connection, investor.login, Guard::InTransaction)) return gates::kBanned;
    const bool feeChecked = p == QLatin1String("FT") || p == QLatin1String("SF");
    if (feeChecked && !gates::feePaidNow(connection, investor, Guard::InTransaction)) return gates::kFeeUnpaid;
    return {};
}

} // namespace withdrawal
