#pragma once
// "Send withdrawal request" of the four withdrawal windows: the checks, the
// confirmation, whether the request can be stored now (no order runs
// otherwise), the purchase of the fee coin on the product account through
// the SELL and BUY windows, the two request rows stored together, the
// confirmation mail and "Withdrawal request sent". A submission that ends
// without a stored request after its fee orders ran says what they converted
// (withdrawal::withFeeKept). Registered at start-up as the windows' request
// sender.
#include <QString>

#include <functional>

class TForm58;
class TForm78;
class TForm79;
class WithdrawalWindow;
namespace db { class Database; }

namespace withdrawal {

enum class SendStatus {
    Stored,          // both rows stored, mail handed off, the investor told
    NothingDone,     // no connection or the investor said No: nothing said
    NotAllowed,      // the coin may not be withdrawn now (the reason shown)
    NoDestination,   // no destination address: refused before any order
    NoServerTime,    // the server's date and time could not be read
    // From here on nothing is written; when fee orders ran before, the
    // answer also names what they converted, which stays on the account.
    OrderRefused,    // a fee purchase was refused or could not be placed
    NoFee,           // the purchase brought no fee coin (fee <= 0)
    StoreFailed,     // the rows could not be stored
    StoreBusy,       // another client held the database's lock too long (before any order, or at the store)
    Pending,         // a request for the coin is pending already (another client's; before any order, or at the store)
    Busy,            // a submission of this window is running
};

struct SenderEnv {
    db::Database* database = nullptr;
    TForm78* sell = nullptr;
    TForm79* buy = nullptr;
    TForm58* busy = nullptr;
    // The free-trading member refreshes the free-trading window's order
    // lists after a purchase.
    std::function<void()> refreshFreeTradingOrders;
};

// Texts of the investor-facing refusals.
inline const QString kNoDestination =
    QStringLiteral("Withdrawal address is empty. Choose a destination of the withdrawal.");
inline const QString kOrderRefused = QStringLiteral(
    "The exchange did not fill the order that buys the withdrawal fee. No withdrawal request was sent. Try again "
    "later.");
inline const QString kNoFee = QStringLiteral(
    "The withdrawal fee could not be bought. No withdrawal request was sent; coins bought stay on your account. Try "
    "again later.");
inline const QString kStoreFailed =
    QStringLiteral("The withdrawal request could not be stored. No withdrawal request was sent. Try again later.");
inline const QString kNoServerTime =
    QStringLiteral("The server time can not be read now. No withdrawal request was sent. Try again later.");

// One submission of `window` (the window's send command runs it).
SendStatus SendWithdrawalRequest(WithdrawalWindow& window, const SenderEnv& env);

// Registers SendWithdrawalRequest as the withdrawal windows' request sender.
void registerWithdrawalRequestSender(SenderEnv env);

} // namespace withdrawal
