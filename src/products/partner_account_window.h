#pragma once
// The account window of the partner products that hold funds at the
// exchange, configured by the account kind: swap balance (TForm112) and
// deposit distribution (TForm126). Card panel with the shared cards (balance,
// open orders, deposits, withdrawals), side menu, connection-problem icon
// and the "Account is limited" warning; the Trader card belongs to each window.
#include "platform/window_base.h"
#include "products/account_cards.h"
#include "products/account_crypto_card.h"
#include "products/account_eur_card.h"

#include <QStringList>

#include <functional>
#include <optional>

class QStackedWidget;
namespace db {
class Database;
}

namespace account {
// The side-menu entries of a partner account window, by what they open.
enum class Entry { Trader, Balance, OpenOrders, Deposits, Crypto, EUR, Withdrawals };
struct MenuItem {
    Entry entry;
    QString caption;
};
} // namespace account

class PartnerAccountWindow : public platform::WindowBase {
public:
    QStackedWidget* CardPanel1 = nullptr;
    platform::MenuEntries menu;
    platform::ClickLabel* warningIcon = nullptr;  // shown while the investor is banned
    platform::ConnectionIcon* Image38 = nullptr;
    account::AccountCards* cards = nullptr;
    QWidget* CardBalance = nullptr;
    QTimer* Timer1 = nullptr;  // the 60-second auto refresh (paused by the deposit and withdrawal windows)
    // The locks (the swap balance's own statement, the distribution request)
    // read again every 5 seconds while the window shows, whatever the
    // investor's Auto refresh: another client's request locking or freeing
    // the account is what the commands and the Trader card's opening are
    // judged by within one pass (AccountCards::followLocks).
    QTimer* locksTimer = nullptr;

    // Set at start-up: the lock of the kind (the swap balance's own
    // statement, the distribution request) as the investor's request holds it
    // now; nullopt when the request could not be read, a gate not read: the
    // commands the lock guards refuse with gates::kNotRead. The database and
    // the openers of the other windows are the cards' hooks.
    std::function<std::optional<bool>()> lockHolds;
    // The same lock's read for another thread (given on the window thread,
    // run off it with the balances): what a pass judges the commands by.
    std::function<std::function<std::optional<bool>()>()> lockRead;
    // The lock's refusal of a command it guards: `locked` while it holds,
    // gates::kNotRead when it could not be read, empty when the account is free.
    QString lockRefusal(const QString& locked) const;
    // The Trader card's refusal as the window holds it (the locks as last
    // read, with the balances or by locksTimer, a banned investor): what its
    // opening judges by, reading nothing; each order the card sends asks the
    // host's gate again.
    QString heldTraderRefusal() const;
    account::EurCard* eur = nullptr;
    account::CryptoCard* crypto = nullptr;

    // Enables the card panel and the entries; for a banned investor the
    // entries stay disabled and the warning icon shows. The currency line's
    // commands keep their own state (they follow commandStates).
    void EnableControls();
    void DisableControls();
    bool CheckConnection() const;
    account::Kind kind() const { return kind_; }
    // The menu entry that opens `entry` (an empty one when the menu has none).
    platform::MenuEntry entry(account::Entry entry) const;

    void showBalanceCard();
    account::ListResult ShowOpenOrders() { return cards->ShowOpenOrders(); }
    // Read now, for the swap-balance toolbar's "Confirm my balance", which
    // decides by their counts.
    account::ListResult ShowOpenDeposits() { return cards->ShowOpenDeposits(account::AccountCards::Read::Now); }
    account::ListResult ShowOpenWithdrawals() { return cards->ShowOpenWithdrawals(account::AccountCards::Read::Now); }
    // The Balance card's Deposit and Withdraw for the currency in Label11.
    void depositCommand();
    void withdrawCommand();
    // "EUR": the refusals in order, then the card with the account's reference.
    void Label69Click();

protected:
    // The menu from top to bottom: each entry with its caption.
    PartnerAccountWindow(account::Kind kind, const QString& componentName, const QList<account::MenuItem>& menuItems,
                         QWidget* parent);
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // The mouse entering "Crypto" while another card is active preloads the coin list.
    bool eventFilter(QObject* watched, QEvent* e) override;
    const account::Kind kind_;
    QList<account::Entry> entries_;  // what menu.entries[i] opens
    const QString log_;  // the activity log prefix
    bool connectionShown_ = true;  // as the connection monitor last applied it
};
