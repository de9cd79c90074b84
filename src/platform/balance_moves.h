#pragma once
// The one place where a command of this program that moves money says so,
// and where every window showing the money it moved learns it.
//
// A command that moves money (an order of the free-trading desk or of a
// Trader card, a withdrawal request with its fee orders, a payment or an
// encashment stored, ...) publishes its outcome once, when it is known:
// "these balances of this account changed" (or may have: an order whose
// outcome is unknown). Every window that shows one of those balances follows
// the publication: it marks the figure as not current at once and reads it
// again off the window thread; until that read answers, no share, total or
// refusal is computed from it (the figure is not current, as after a read
// that failed). The command names no window and no window names a command:
// a lower layer publishes, a higher one follows, both through this layer.
//
//   // The command, once its outcome is known (its order placed or unknown):
//   platform::balancesMoved({order.ak, {order.coin, order.quote}});
//
//   // A window, once (its constructor): its reaction to a move of a balance
//   // it shows, for as long as the window lives.
//   platform::followBalanceMoves(this, [this](const platform::BalanceMove& move) {
//       if (move.touches(shownAccount(), shownCurrency)) { mark it; read it again; }
//   });
//
// An account is named by its API key as the investor's row holds it (the
// wrapped key of the product account, `Investor.AK_FT_ReadTrade` and the
// like): every command that moves money and every window that reads a
// balance has it, and it names the exchange account whichever window or
// product shows it.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QTableWidget;

namespace platform {

struct BalanceMove {
    // The account whose balances moved: its API key as stored (wrapped).
    QString account;
    // The currencies whose balances moved (any letter case); empty: any
    // balance of the account may have moved (a withdrawal's fee orders).
    QStringList currencies;
    // Whether the move concerns the balance of `currency` on `account` (an
    // empty account names no account: never).
    bool touches(const QString& account, const QString& currency) const;
    // Whether it concerns any balance of `account`.
    bool touches(const QString& account) const;
    // The currencies of `shown` it concerns (all of them when every balance moved).
    QStringList movedOf(const QString& account, const QStringList& shown) const;
};

// The outcome of a command that moved money. On the window thread the
// followers react at once, in the order they began to follow; from another
// thread the publication is handed to the window thread. A move without an
// account is dropped.
void balancesMoved(const BalanceMove& move);

// `react` runs for every move published from now on while `follower` lives
// (window thread). It decides itself whether the move concerns what it shows.
void followBalanceMoves(QObject* follower, std::function<void(const BalanceMove&)> react);

// The cells beside each row of `grid` whose currency (the text of column
// `currencyColumn`) the move concerns on `account`, marked as moved
// (platform::markCellMoved). The currencies of the rows marked.
QStringList markMovedRows(QTableWidget* grid, const BalanceMove& move, const QString& account, int currencyColumn = 0);

// Why a command is refused, or a figure not judged, while a balance it
// needs is read again after a move.
inline const QString kBalanceBeingRead = QStringLiteral("The balance is being read again after your last command");

// The moves published since the program started (for tests that wait for a
// command's publication).
quint64 balanceMovesPublished();

} // namespace platform
