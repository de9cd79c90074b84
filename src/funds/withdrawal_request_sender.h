#pragma once
// "Send withdrawal request" of the four withdrawal windows: the fees and the
// total from the shared currencies read at that moment (refused, with the
// reason, while they are not usable or changed since shown), the checks, the
// confirmation and the busy window, then the submission
// (funds/withdrawal_submission.h: the request claimed before any order, the
// fee coin bought on the product account through the SELL and BUY windows,
// the two request rows stored in the claim's transaction), the confirmation
// mail and "Withdrawal request sent" (both naming the amount stored when the
// balance capped it below the amount asked for). A submission that ends without a
// stored request after its fee orders ran says what they converted
// (withdrawal::withFeeKept). An earlier order of the account on a market the
// fee orders trade on that ended unknown is named and asked about first, and
// an address-book destination is read again by its id before anything is
// sent. Registered at start-up as the windows' request sender.
#include "funds/withdrawal_submission.h"

#include <QString>

#include <functional>

class TForm58;
class TForm78;
class TForm79;
class WithdrawalWindow;
namespace db { class Database; }

namespace withdrawal {

struct SenderEnv {
    db::Database* database = nullptr;
    TForm78* sell = nullptr;
    TForm79* buy = nullptr;
    TForm58* busy = nullptr;
    // The free-trading member refreshes the free-trading window's order
    // lists after a purchase.
    std::function<void()> refreshFreeTradingOrders;
};

// One submission of `window` (the window's send command runs it).
SendStatus SendWithdrawalRequest(WithdrawalWindow& window, const SenderEnv& env);

// Registers SendWithdrawalRequest as the withdrawal windows' request sender.
void registerWithdrawalRequestSender(SenderEnv env);

} // namespace withdrawal
