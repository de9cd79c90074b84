#pragma once
// The holdings window of the free-trading account (TForm80): framed, sizable,
// at least 1200 x 600. Three tabs: "Balance" (the balances with the deposit,
// fiat deposit and withdrawal commands of the selected coin and the
// restriction check), "Deposits" and "Withdrawels" (the last closed page and
// the open entries). The rules live in trading/holdings.h. Its closing
// restarts the free-trading window's timers.
#include "core/window_read.h"
#include "platform/balance_moves.h"
#include "platform/current_row.h"
#include "platform/link.h"
#include "trading/holdings.h"
#include "platform/window_base.h"

#include <QHash>

#include <functional>

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTimer;

namespace platform {
class Forms;
class ReadNote;
}
namespace db {
class Database;
}

// What the window needs of the layers above it (filled at start-up).
struct HoldingsLinks : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    // The crypto deposit window for `coin` (account "FT"; empty: BTC).
    platform::Link<void(const QString& coin)> openCryptoDeposit{this, "openCryptoDeposit"};
    // The fiat deposit window for `currency` (account "FT").
    platform::Link<void(const QString& currency)> openFiatDeposit{this, "openFiatDeposit"};
    // Sets the coin of the free-trading withdrawal window.
    platform::Link<void(const QString& coin)> setWithdrawalCoin{this, "setWithdrawalCoin"};
    // Shows the free-trading withdrawal window modally.
    platform::Link<void()> openWithdrawal{this, "openWithdrawal"};
    // Whether withdrawals are unlocked (the free-trading window's switch).
    platform::Link<bool()> withdrawalsUnlocked{this, "withdrawalsUnlocked"};
};

class TForm80 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm80(QWidget* parent = nullptr);
    // Where the window finds the code, busy and alert windows and the
    // connection guard (default: the program's database).
    void setEnvironment(platform::Forms* forms, db::Database* database);
    // Run whenever the window closes (the opener restarts its timers).
    platform::Link<void()> onClosed{this, "onClosed"};
    HoldingsLinks links{this, "links"};

    QTabWidget* PageControl1 = nullptr;
    // Balance tab.
    QTableWidget* BalanceGrid = nullptr;  // StringGrid2
    QLineEdit* FindBox = nullptr;
    QCheckBox* ShowZero = nullptr;
    QLabel* SelectedCurrency = nullptr;
    platform::MenuEntry depositEntry, eurEntry, withdrawEntry, refreshEntry, closeEntry;
    platform::ClickLabel* DepositWarning = nullptr;
    platform::ClickLabel* WithdrawalWarning = nullptr;
    // Deposits and "Withdrawels" tabs.
    QTableWidget* ClosedDepositsGrid = nullptr;     // StringGrid1
    QTableWidget* OpenDepositsGrid = nullptr;       // StringGrid3
    QTableWidget* ClosedWithdrawalsGrid = nullptr;  // StringGrid4
    QTableWidget* OpenWithdrawalsGrid = nullptr;    // StringGrid5
    // Beside each page's commands: its last read failed (the rows read before stay).
    platform::ReadNote* balancesNote = nullptr;
    platform::ReadNote* depositsNote = nullptr;
    platform::ReadNote* withdrawalsNote = nullptr;
    platform::MenuEntry depositsRefresh, depositsClose, withdrawalsRefresh, withdrawalsClose;
    // The three auto-refresh boxes (one per tab; always in step).
    QCheckBox* AutoRefresh[3] = {nullptr, nullptr, nullptr};
    QTimer* Timer1 = nullptr;  // 60-second refresh

    // The grids' current rows: a grid's first fill of a showing makes its
    // first entry current; every later fill (the timer, Refresh, "Show zero
    // balances", "Find : ") keeps the entry current that was (a coin, a
    // deposit or withdrawal by its id), the one clicked while the read ran
    // included, and none when it is gone. No row is remembered by position.
    holdings::Restrictions restrictions;
    // While the window shows, the selected coin's restrictions are judged
    // again when the currencies read turns failing or answers again
    // (every 5 s); Withdraw judges by the read as it stands when clicked.
    QTimer* followTimer = nullptr;

    // The lists' reloads: each reads the exchange off the window thread and
    // refills its grids in one step when the answer comes (core/window_read.h;
    // a failed read keeps the rows). A command's reload starts a read anew;
    // the timer's pass only when none of its list is in flight.
    using Start = workers::WindowRead::Start;
    void LoadBalances(Start how = Start::Anew);
    void LoadDeposits(Start how = Start::Anew);
    void LoadWithdrawals(Start how = Start::Anew);
    void SelectRow(int row);
    void DepositClick();
    void EurClick();
    void WithdrawClick();
    // The navigation pictures of a grid.
    void Navigate(QTableWidget* grid, holdings::Move move);
    void SetAutoRefresh(bool on);
    void TimerTick();
    // The size rule: at least 1200 x 600, then the column widths.
    void ApplySizeRule();
    // A command of this program moved balances of the free-trading account
    // (platform/balance_moves.h): their rows are marked as not current at
    // once, the coin chosen is judged without them (no withdrawal on a
    // balance being read) and the balances are read again now.
    void followMove(const platform::BalanceMove& move);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QTableWidget* makeGrid(QWidget* parent, const QString& name, holdings::Grid kind);
    // Fills `grid` with `rows` (each with its id) in one step.
    void fillGrid(QTableWidget* grid, const QList<QStringList>& rows, const QStringList& ids);
    void showBalances(const TBalances& balances);
    QHash<QTableWidget*, platform::CurrentRowFollower*> rows_;
    // The available amount of each coin the balances grid lists, as the read
    // shown gave it: the coin's restrictions are judged by it, never by a cell.
    QHash<QString, Decimal> availableShown_;
    // The coins whose balances a command moved since the read shown (every
    // coin: "*"), until the read started for them answers.
    QStringList movedCoins_;
    bool movedShown(const QString& coin) const;
    // Whether the currencies read failed when the restrictions were judged.
    bool judgedFailing_ = false;
    void loadActiveTab(Start how);
    void tabShown(int index);

    db::Database& database() const;
    bool connected() const;

    platform::Forms* forms_ = nullptr;
    db::Database* database_ = nullptr;
    // The reads of the balances, of the deposits (closed and open) and of the
    // withdrawals (closed and open).
    workers::WindowRead* balancesRead_ = nullptr;
    workers::WindowRead* depositsRead_ = nullptr;
    workers::WindowRead* withdrawalsRead_ = nullptr;
};
