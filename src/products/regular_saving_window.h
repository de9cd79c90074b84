#pragma once
// The regular savings window (TForm74): the bank-transfer instructions of
// the regular-savings account, its deposits and withdrawals, balances with
// each coin's purchase history, the chart of its fiat value, the fees, the
// plan (five coins and a monthly amount) and the entry to a fiat withdrawal.
// The rules live in regular_saving_rules.h.
#include "platform/current_row.h"
#include "platform/link.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"
#include "funds/regular_saving_balance.h"
#include "platform/window_base.h"
#include "products/regular_saving_panels.h"

#include <functional>
#include <optional>

class ProgramState;
namespace platform { class ReadNote; }
class TForm52;
class TForm58;
class QCPBars;
class QCPGraph;
class QCPTextElement;
class QCustomPlot;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
namespace db { class Database; }
namespace rs { struct BalanceRead; struct ChartPoint; }
class QTimer;
namespace workers { class WindowRead; }

class TForm74 : public platform::WindowBase {
public:
    TForm74(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm74(QWidget* parent = nullptr);

    // The account's value in the plan currency as last computed in this
    // session (the Balance card's answer, or the withdrawal window's
    // provider when it opens), with its state: a failed read keeps the value
    // and its time, no longer current; the end of the session forgets it.
    funds::RegularSavingBalance AccountBalance;
    // Sum of the investor's credited deposits, set by the deposit preview.
    Decimal AccountDeposit;
    // Sum of the executed amounts of the investor's withdrawals, set by the deposit preview.
    Decimal AccountWithdrawal;

    // Every entry but "Withdraw" and "Close", in menu order.
    platform::MenuEntries menu;
    platform::MenuEntry depositEntry, depositPreviewEntry, withdrawalPreviewEntry, balanceEntry, fiatChartEntry,
        settingsEntry, feesEntry;
    // "Withdraw": open only while the investor is not banned.
    platform::MenuEntry withdraw;
    platform::MenuEntry closeEntry;
    platform::ClickLabel* warningIcon = nullptr;  // banned country
    platform::ConnectionIcon* Image13 = nullptr;

    QStackedWidget* CardPanel1 = nullptr;
    QWidget *depositPreviewCard = nullptr, *balanceCard = nullptr, *fiatChartCard = nullptr,
            *withdrawalPreviewCard = nullptr, *depositCard = nullptr, *feesCard = nullptr, *settingsCard = nullptr;

    // Deposit preview
    QTreeWidget* TreeView1 = nullptr;
    QLabel* totalDepositLabel = nullptr;
    QLabel* totalWithdrawalLabel = nullptr;
    // Withdrawal preview
    QTableWidget* withdrawalsGrid = nullptr;
    // Balance and coin history
    QTableWidget* balanceGrid = nullptr;
    platform::CurrentRowFollower* balanceRows = nullptr;  // the history chart follows the current coin
    QLabel* balanceLabel = nullptr;
    platform::ReadNote* balanceNote = nullptr;  // the Balance card's read failed
    QTimer* balanceFollowTimer = nullptr;       // while the card shows a read that failed, it reads again
    QTimer* previewFollowTimer = nullptr;       // so do the deposit and withdrawal previews
    platform::ReadNote* withdrawalsNote = nullptr;  // the withdrawal preview's read failed
    platform::ReadNote* depositsNote = nullptr;     // the deposit preview's read failed
    QCustomPlot* historyChart = nullptr;
    QCPTextElement* historyTitle = nullptr;
    QCPBars* historyBars = nullptr;    // "Monthly amount"
    QCPGraph* historyLine = nullptr;   // "Summary" (right axis)
    // Fiat chart
    QCustomPlot* summaryChart = nullptr;
    QCPGraph* summaryBalance = nullptr;  // "Account balance"
    QCPGraph* summaryNet = nullptr;      // "Net profit"
    // Deposit instructions, fees, plan
    RegularSavingDepositPanel* depositPanel = nullptr;
    RegularSavingFees fees;
    RegularSavingPlanPanel* plan = nullptr;
    platform::MenuEntry updateEntry;

    // The code window and the busy window of the withdrawal entry, and the
    // withdrawal code mail (set at registration).
    platform::Link<TForm52*> Form52{this, "Form52"};
    platform::Link<TForm58*> Form58{this, "Form58"};
    platform::Link<void()> sendCodeMail{this, "sendCodeMail"};

    void EnableControls();
    void DisableControls();
    // Closes the window (also run by the log-out).
    void Image4Click();

    // The cards chosen by their entries. A card change reads nothing on the
    // window thread: its lists, totals, charts, plan and reference are read
    // off it and shown when they answer.
    void DepositSettings();
    void Print_Deposits();
    void Preview();
    // The account's closed withdrawals into the withdrawal preview's grid.
    void Print_Withdrawals();
    // The Balance command: shows the card and reads the balances off the
    // window thread (worker 101); the answer refills the grid (the coin
    // current kept by its key), the label and AccountBalance in one step. Chosen
    // while the card shows, the rows stay until the answer; otherwise the card
    // opens empty and its answer makes the first coin current.
    void Print_Balances();
    // A read of the account's value as it stands now (it runs on any thread),
    // and what it gave noted into AccountBalance (a failed read keeps the value
    // read before, no longer current): the withdrawal window's reads, the
    // card untouched.
    funds::RegularSavingBalanceRead balanceRead() const;
    const funds::RegularSavingBalance& noteBalance(const std::optional<Decimal>& read);
    // The coin's history chart, read off the window thread (the coin made
    // current by a click, a key or a balances answer's refill).
    void readHistory(const QString& symbol);
    void Print_Summary_Chart();
    void Fees();
    void Settings();
    void Label61Click();  // "Update"
    void Withdraw();

    ProgramState& programState() const { return state_; }
    db::Database& database() const { return database_; }

    // The end of the session: the account's value and the Balance card's
    // rows, label and note are forgotten, so that no later session shows them.
    void forgetSession() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The deposit preview's totals as read (0 offline).
    void showTotals(const Decimal& deposit, const Decimal& withdrawal);
    void showSummary(const QList<rs::ChartPoint>& points);
    void showCard(QWidget* card);
    void applyBalance(const rs::BalanceRead& read);
    // A read of the account's value ended: its answer is the value now, a
    // failed one leaves the value read before, not current.
    void noteAccountBalance(const rs::BalanceRead& read);
    // The previews' lists: a read made now (on any thread; nullopt: it
    // failed), what it gave shown, and the follower's reads of a list whose
    // read failed.
    std::function<std::optional<TClosedDeposits>()> depositsRead() const;
    std::function<std::optional<TClosedWithdrawals>()> withdrawalsRead() const;
    void showDeposits(const std::optional<TClosedDeposits>& deposits);
    void showWithdrawals(const std::optional<TClosedWithdrawals>& list);
    void followPreviews();
    workers::WindowRead* previewReads_ = nullptr;
    workers::WindowRead* balancesRead_ = nullptr;  // the Balance card's reads (its owner: the card)
    workers::WindowRead* historyRead_ = nullptr;   // the coin's history chart read off the window thread
    workers::WindowRead* summaryRead_ = nullptr;   // the fiat chart read off the window thread
    void showHistory(const QString& symbol, const QList<rs::ChartPoint>& points);
    ProgramState& state_;
    db::Database& database_;
};
