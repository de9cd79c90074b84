#pragma once
// The cards the product account windows share: the Balance card (filter row,
// balance grid, currency line with Deposit and Withdraw), the open orders,
// the open and closed deposits and withdrawals, and the window's 60-second
// Timer1 with its auto-refresh boxes. Configured by the account kind.
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/read_state.h"
#include "products/account_rules.h"
#include "core/window_read.h"

#include <QHash>
#include <QList>

#include <QObject>
#include <QString>

#include <functional>
#include <utility>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QWidget;
class TForm58;
namespace db {
class Database;
}
namespace platform {
class ClickLabel;
}

namespace account {

// What one list read fetched (on whatever thread it ran).
struct Fetched {
    QList<QStringList> rows;
    QStringList keys;  // each row's identity (an id the grid may not show)
    QHash<QString, Decimal> figures;  // by key: a figure a command judges by (a coin's available balance)
    bool ok = false;
    std::optional<StateInput> locks;  // the locks read with the list (nullopt: not read with it)
    quint64 locksRead = 0;            // the number of that read of the locks (AccountCards::followLocks)
};

// What one list reload did: the number of entries and whether the read worked.
struct ListResult {
    int count = 0;
    bool ok = false;
};

// The exchange key pair of an account kind, unwrapped for one call.
struct Pair {
    QString key, secret;
    ~Pair();
};
Pair unwrapPair(Kind kind);
// The exchange key pair of an account kind as the investor's row holds it
// (wrapped), with the prefix that unwraps it.
struct WrappedPair {
    QString prefix, key, secret;
};
WrappedPair wrappedPair(Kind kind);

// What an account window reaches outside its layer, set at start-up: the
// database (connection check, pending withdrawals, minimal deposits) and the
// openers of the code window, the deposit windows and the address list.
struct AccountHooks : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    platform::Link<db::Database*> database{this, "database"};
    platform::Link<void(const QString& coin)> startWithdrawal{this, "startWithdrawal"};
    platform::Link<void(const QString& priznak, const QString& coin)> openCryptoDeposit{this, "openCryptoDeposit"};
    platform::Link<void(const QString& priznak, const QString& currency, const QString& reference)> openFiatDeposit{
        this, "openFiatDeposit"};
    platform::Link<void(const QString& priznak)> showAllAddresses{this, "showAllAddresses"};
    // The busy window shown while a slow exchange call runs (none: nothing shown).
    platform::Link<TForm58*()> busyWindow{this, "busyWindow"};
};

class AccountCards : public QObject {
public:
    // Adds the cards to `panel`; `window` owns Timer1 (a direct child, so
    // the withdrawal windows find it by name).
    AccountCards(Kind kind, QStackedWidget* panel, QWidget* window);

    const Kind kind;
    QWidget* balanceCard = nullptr;
    QWidget* ordersCard = nullptr;
    QWidget* depositsCard = nullptr;
    QWidget* withdrawalsCard = nullptr;

    QTableWidget* StringGrid2 = nullptr;  // balances
    QTableWidget* ordersGrid = nullptr;
    QTableWidget* openDepositsGrid = nullptr;
    QTableWidget* openWithdrawalsGrid = nullptr;
    QTableWidget* closedDepositsGrid = nullptr;     // deposit distribution and safe box
    QTableWidget* closedWithdrawalsGrid = nullptr;  // the same
    platform::ClickLabel* filterToggle = nullptr;   // Image64 beside "Filter"
    QWidget* filterRow = nullptr;                   // Refresh, auto refresh, zero balances, search
    QLineEdit* Edit1 = nullptr;                     // "Find : "
    QCheckBox* CheckBox1 = nullptr;                 // "Show zero balances"
    QCheckBox* balancesAuto = nullptr;              // CheckBox2
    QCheckBox* depositsAuto = nullptr;              // CheckBox3
    QCheckBox* withdrawalsAuto = nullptr;           // CheckBox4
    QCheckBox* ordersAuto = nullptr;                // CheckBox5
    QWidget* Panel24 = nullptr;                     // the currency line
    QLabel* Label11 = nullptr;                      // the selected currency
    platform::ClickLabel* depositCommand = nullptr;
    platform::ClickLabel* withdrawCommand = nullptr;
    platform::ClickLabel* Image12 = nullptr;  // withdrawal alert
    platform::ClickLabel* Image24 = nullptr;  // deposit alert
    QTimer* Timer1 = nullptr;
    // While the balances show, the coin's check is run again when the
    // currencies read turns failing or answers again (every 5 s).
    QTimer* followTimer = nullptr;
    // Beside each list's commands: its last read failed (the rows read
    // before stay; none when nothing was read since the card opened).
    platform::ReadNote* balancesNote = nullptr;
    platform::ReadNote* ordersNote = nullptr;
    platform::ReadNote* openDepositsNote = nullptr;
    platform::ReadNote* closedDepositsNote = nullptr;  // deposit distribution and safe box
    platform::ReadNote* openWithdrawalsNote = nullptr;
    platform::ReadNote* closedWithdrawalsNote = nullptr;  // the same

    AccountHooks hooks{this, "hooks"};
    // The database's connection check (true without a database).
    bool CheckConnection() const;

    // The last currency check and the inputs the window supplies.
    CurrencyCheck lastCheck;
    // Whether the currencies read failed when lastCheck was made.
    bool judgedFailing_ = false;
    std::function<bool()> connected;      // the connection check
    // The connection as last applied by the connection monitor (command states
    // never run the check themselves: the check re-applies them). Default: up.
    std::function<bool()> connectionShown;
    // Banned, fee, own-statement and request locks asked now: what a
    // command judges by when it acts (inside its named wait,
    // platform/named_waits.h). The safe box's read nothing.
    std::function<StateInput()> locks;
    // The same locks' read for another thread (given on the window thread):
    // made off it with each balances read, so that a row or card change, a
    // pass or a read's answer judges the commands by the locks read with the
    // balances, reading nothing on the window thread. None: the locks read
    // nothing (`locks` is asked then).
    std::function<std::function<StateInput()>()> locksRead;
    // The locks as the window holds them, reading nothing: `read` are those
    // read with the balances last shown (nullopt: none read since the
    // window's showing), completed with what the program holds in memory
    // (a banned investor). Set with locksRead.
    std::function<StateInput(const std::optional<StateInput>& read)> heldLocks;
    std::function<void()> afterFill;      // after every list fill (the window's column layout)
    std::function<void()> onDeposit;      // the window's Deposit command
    std::function<void()> onWithdraw;     // the window's Withdraw command
    std::function<void(const QStringList&)> showWithdrawAlert, showDepositAlert;

    // The list reloads. Each reads the exchange off the window thread and
    // refills its grid in one step when the answer comes (core/window_read.h;
    // a failed read keeps the rows); a newer reload of the grid takes the
    // place of one in flight, a timer's pass (Timer1Timer) starts none while
    // one is in flight. `Read::Now` reads on the calling thread and returns
    // the count (a command that decides by it: the swap-balance toolbar's
    // "Confirm my balance").
    enum class Read { Later, Timer, Now };
    void ShowBalances(Read read = Read::Later);
    ListResult ShowOpenOrders(Read read = Read::Later);
    ListResult ShowOpenDeposits(Read read = Read::Later);
    ListResult ShowOpenWithdrawals(Read read = Read::Later);
    ListResult ShowClosedDeposits(Read read = Read::Later);
    ListResult ShowClosedWithdrawals(Read read = Read::Later);
    // Runs the currency check on the selected balance row and sets the
    // commands, judged by the locks the window holds (reads nothing).
    void StringGrid2Click();
    // The command states as the window holds them (connection, the locks
    // read with the balances and the last check): a row or card change, a
    // hover, the connection's return judge by these, reading nothing.
    CommandStates states() const;
    // The locks asked now (`locks`; may read the database): for a command
    // as it acts, inside its named wait.
    StateInput locksNow() const;
    // The command states judged now for a command as it acts: the current
    // coin's check made again with the currencies as they stand and with
    // `now` (locksNow()), and the commands set by it.
    CommandStates judgeNow(const StateInput& now);
    // The command states with `now` (locksNow()) and the last check.
    CommandStates statesNow(const StateInput& now) const { return statesWith(now); }
    // The locks read now and held (the window's opening, inside its named
    // wait): what the commands are judged by until the balances read with
    // their own locks answers.
    void holdLocksNow();
    // The locks read again off the window thread, alone (the window's locks
    // follow its showing, whatever the investor's Auto refresh): the
    // commands are judged by them once they answer. Of the reads of the
    // locks (alone or with the balances) only the newest started that
    // answered is taken.
    void followLocks();
    // "Cancel selected open order": the order of the row current at the
    // click, by its id; nothing without one. No question, no message.
    void cancelSelectedOrder();
    platform::ClickLabel* cancelOrderCommand = nullptr;
    // The grids' current rows: every reload keeps the entry current that was
    // (a coin, an order, a deposit or withdrawal by its id); the first entry
    // only at the first fill after opening() of its card.
    platform::CurrentRowFollower* balanceRows = nullptr;
    platform::CurrentRowFollower* orderRows = nullptr;
    platform::CurrentRowFollower* rowsOf(const QTableWidget* grid) const;
    // The note of the list `rows` follows (none: a grid without one).
    platform::ReadNote* noteOf(const platform::CurrentRowFollower* rows) const;
    // The next fill of each grid of `card` is its first of a showing; until
    // it comes the grids are empty. Called where the card is shown (its
    // entry chosen, also again while it shows; the window's showing).
    void opening(const QWidget* card);
    // One auto-refresh pass over the ticked boxes (the safe box: the active card only).
    void Timer1Timer();
    // The window's column rule for each list grid, kept as the grids change
    // their width (see platform::keepColumnWidths).
    void keepColumns(std::function<QList<int>(AccountGrid, const QTableWidget&)> widths);
    // The kept rules applied again (after a refill or a resize of the window).
    void resizeColumns();
    // The list reloads in flight (for waiting in tests).
    int loadsRunning() const;
    // The list titles and closed lists' navigation shown with their grids (safe box).
    QWidget* openDepositsTitle = nullptr;
    QWidget* openWithdrawalsTitle = nullptr;
    QWidget* closedDepositsTitle = nullptr;
    QWidget* closedWithdrawalsTitle = nullptr;
    QWidget* closedDepositsNavigation = nullptr;
    QWidget* closedWithdrawalsNavigation = nullptr;
    QWidget* balanceNavigation = nullptr;
    // Sets Deposit, Withdraw and their alert icons from states().
    void refreshCommands();
    // Safe box: the selected rows of the closed and open deposits (sg1, sg3)
    // and withdrawals (sg4, sg5), stored by a click, a row picture or a
    // reload that keeps the entry (the grids keep their entries between
    // openings).
    int sg1 = 0, sg3 = 0, sg4 = 0, sg5 = 0;
    // Safe box: the balance row.
    int sg2 = 0;

private:
    // One list reload through `reader` (its worker: "<window>." + the read's
    // class name + ".Execute"): `fetch` off the window thread, `apply` with
    // its answer on it, the grid's follower keeping its current entry through
    // the fill. With Read::Now both at once, the count returned.
    ListResult load(workers::WindowRead* reader, platform::CurrentRowFollower* rows, std::function<Fetched()> fetch,
                    std::function<void(const Fetched&)> apply, Read read);
    workers::WindowRead* reader(int number, const char* className);
    QList<std::pair<QTableWidget*, int*>> rememberedRows();
    QList<std::pair<QTableWidget*, AccountGrid>> listGrids() const;
    QList<std::pair<QTableWidget*, platform::CurrentRowFollower*>> followers_;
    QStackedWidget* panel_ = nullptr;
    QWidget* window_ = nullptr;
    // The locks read with the balances last shown, or alone (nullopt: none read with them).
    std::optional<StateInput> locksShown_;
    // The reads of the locks started, and the number of the one taken.
    quint64 locksStarted_ = 0, locksTaken_ = 0;
    workers::WindowRead* locksReads_ = nullptr;
    // A read of the locks numbered `number` answered `read`: taken unless a
    // newer one was; the commands judged by it.
    void takeLocks(quint64 number, const StateInput& read);
    // The locks the window holds (heldLocks, or `locks` when they read nothing).
    StateInput lockState() const;
    // The currency check of the current row with `locksIn`; the commands set.
    void judgeRow(const StateInput& locksIn);
    CommandStates statesWith(StateInput in) const;
    // Deposit, Withdraw and their alert icons set from `s`.
    void setCommands(const CommandStates& s);
    // The available balance of each coin the balances grid lists, as its read
    // gave it: Withdraw is judged by these, never by a cell's text.
    QHash<QString, Decimal> availableShown_;
    workers::WindowRead *balancesRead_ = nullptr, *ordersRead_ = nullptr, *openDepositsRead_ = nullptr,
                        *openWithdrawalsRead_ = nullptr, *closedDepositsRead_ = nullptr, *closedWithdrawalsRead_ = nullptr;
};

}  // namespace account
