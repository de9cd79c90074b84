#pragma once
// The automated trading window (TForm6): portfolio, trade history, profit
// chart, "My portfolio" chart, alerts and the account value of the account
// the service trades. Rules and reads are in analytics/automated_trading.h.
#include "platform/link.h"
#include "analytics/automated_trading.h"
#include "analytics/automated_trading_reads.h"
#include "platform/current_row.h"
#include "platform/window_base.h"
#include "shell/accounts_overview.h"

#include <atomic>
#include <functional>
#include <memory>

namespace workers {
class ChoiceStore;
class WindowRead;
}

class QCustomPlot;
class QCPGraph;
class QLineEdit;
class QProgressBar;
class QTabWidget;
class QTableWidget;
class QTimer;
class ProgramState;
class TForm58;
namespace db { class Database; }
namespace platform { class ReadNote; }

class TForm6 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);
    TForm6(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    // Reads still under way apply nothing and end on their own (no waiting).
    ~TForm6() override;

    // Follow timers of the window's showing (platform::followWhileShown).
    QTimer* Timer1 = nullptr;  // connection watch, 60 s
    QTimer* Timer4 = nullptr;  // refresh countdown, 1 s; runs while ToggleSwitch1 is on
    platform::ToggleSwitch* ToggleSwitch1 = nullptr;   // "Refresh"
    // "Show labels" of the "My portfolio" chart; set from the "TS3" option by the hub's loader.
    platform::ToggleSwitch* ToggleSwitch3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;  // countdown 1..60
    QProgressBar* ProgressBar2 = nullptr;  // "My portfolio" fill
    // 0 from creation until the window is first shown; the option writers
    // store only while it is 1.
    int UpdateDB = 0;
    QString Balance0 = QStringLiteral("0");
    double ProfitGen = 0;
    QString newstr = QStringLiteral("id_login");
    // The coin selected in the window (read by the code window for "form49").
    QString CoinGen;
    QString CanWithdraw = QStringLiteral("yes");
    exchange::Figure WithdrawalFee, DefaultWithdrawalFee;  // the blockchain fees (nullopt: not read)
    QString WithdrawalNetProfit;
    QList<bool> EffectiveWith;   // index 1..500
    QList<QString> Alerts;       // index 1..500

    // "Special Attention" caption (a command), its icon, and "Withdraw selected".
    platform::ClickLabel* Label26 = nullptr;
    platform::PictureLabel* Image23 = nullptr;
    platform::ClickLabel* Label39 = nullptr;
    QLabel* initialBalance = nullptr;   // Label4
    QLabel* Label6 = nullptr;           // current balance
    QLabel* Label7 = nullptr;           // profit split
    QLabel* Label8 = nullptr;           // statistics
    QLabel* chartTitle = nullptr;
    QLabel* Label34 = nullptr;          // USD
    QLabel* Label36 = nullptr;          // EUR
    platform::ReadNote* valueNote = nullptr;  // the prices of the value could not be read
    QLabel* Label40 = nullptr;          // alert line
    platform::ClickLabel* Label41 = nullptr;  // "Alert details"
    platform::ConnectionIcon* Image6 = nullptr;
    platform::ClickLabel* Image14 = nullptr;  // "Close" ("log out" of the window)
    platform::ClickLabel* LabelReport = nullptr;
    platform::ClickLabel* LabelDetails = nullptr;
    platform::ClickLabel* LabelOptions = nullptr;
    QLineEdit* Edit1 = nullptr;          // portfolio search
    QLineEdit* Edit2 = nullptr;          // history search
    QLineEdit* Edit3 = nullptr;          // alerts search
    platform::ClickLabel* FilterWallets = nullptr;
    platform::ClickLabel* FilterHistory = nullptr;
    platform::ClickLabel* ClearSearch = nullptr;
    QTableWidget* ControlList4 = nullptr;  // portfolio
    platform::CurrentRowFollower* positionRows = nullptr;  // the position chosen in the portfolio
    QTableWidget* ControlList3 = nullptr;  // trade history
    QTableWidget* ControlList5 = nullptr;  // details list
    QTableWidget* ControlList6 = nullptr;  // alerts tab
    QTabWidget* PageControl1 = nullptr;
    QCustomPlot* DBChart4 = nullptr;       // profit history
    QCustomPlot* DBChart5 = nullptr;       // my portfolio
    QWidget* portfolioButtons = nullptr;

    platform::Link<TForm58*> busy{this, "busy"};  // shown by the hub before opening this window; closed at show
    // Opens what lies above this layer (set by the analytics registration).
    platform::Link<void()> openReport{this, "openReport"};
    platform::Link<void()> openDetails{this, "openDetails"};
    platform::Link<void()> openSpecialAttention{this, "openSpecialAttention"};
    platform::Link<void()> openAlert{this, "openAlert"};
    platform::Link<void()> openOptions{this, "openOptions"};  // modal TForm102; the caller restores the switch
    platform::Link<bool()> withdrawalsUnlocked{this, "withdrawalsUnlocked"};  // TForm102.CheckBox1
    platform::Link<void()> openProfitWithdrawal{this, "openProfitWithdrawal"};  // TForm49 at once
    platform::Link<void()> openProfitCode{this, "openProfitCode"};  // code window for "form49" (mail sent)
    platform::Link<void(const QString&)> recordAfterClose{this, "recordAfterClose"};  // TForm49.AfterClose
    platform::Link<bool()> profitOrder{this, "profitOrder"};  // TFrame47.RadioButton1
    platform::Link<QString(const QString&)> withdrawalControl{this, "withdrawalControl"};  // TForm1.WithdrawalControl

    // The window's own log-out: stops its timers, clears the balance labels
    // ("No data to show") and the chart title, and closes the window after
    // the current event.
    void LogOut();
    void Image14Click() { LogOut(); }
    // The "Special Attention" caption for `count` items.
    static QString specialAttentionCaption(int count);

    void EnableControls();
    void DisableControls();
    void Timer1Timer();
    void Timer4Timer();
    // The countdown's refresh now (the wallets and the trade history), the
    // countdown begun again: at its end and at every showing. The opening's
    // reads the trades at once; the countdown's passes (its end, a restore)
    // read them off the window thread (`atOnce` false).
    void refreshNow(bool atOnce = true);
    // The portfolio reload: wallet value, markers, alerts and the positions
    // are read by a worker; the newest reload started is the one applied.
    void Print_Wallets();
    // The trade history read at once (an opening); an answer of a pass's
    // read under way is dropped.
    void Print_TradeHistory();
    // The trade history read off the window thread (a pass of the countdown),
    // listed when it answers unless a newer read was listed meanwhile.
    void readTradeHistory();
    // The selected position: chart, details, alert line and the profit rule
    // are read by a worker; the newest selection is the one applied.
    void ControlList4ItemClick();
    // Reads (portfolio reloads and selections) started and not yet applied or dropped.
    int runningReads() const { return running_->load(); }
    // Applied on the window thread by the workers; stale generations are dropped.
    void ApplyPortfolio(quint64 generation, const at::PortfolioRead& read);
    void ApplySelection(quint64 generation, const at::Position& position, const at::SelectionRead& read);
    // The Alerts tab: its rows read off the window thread when the tab is
    // chosen, listed through its search (listAlerts, which reads nothing).
    void Load_Alerts();
    void listAlerts();
    // The My portfolio tab's chart, read off the window thread when the tab
    // is chosen.
    void MyPortfolio();
    void WithdrawSelected();
    void Label41Click();
    // The referral discounts (per cent) of the referral window: 0 offline,
    // for an empty code, or when no such investor has automated trading connected.
    Decimal Discount(const QString& ReferalCode);
    Decimal InvitingDiscount(const QString& ReferalCode);
    // The positions shown (after the search), in list order.
    const QList<at::Position>& positions() const { return shown_; }
    overview::RAccountBalance lastBalance() const { return balance_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool connected();
    Decimal share() const;
    ProgramState& state_;
    db::Database& database_;
    QList<at::Position> shown_;
    QList<at::CoinAlert> alertRows_;
    overview::RAccountBalance balance_;
    void showPortfolioMarkers(int row, const at::Position& p);
    // No position chosen: nothing of the last one is shown or withdrawn.
    void showNoPosition();
    void fillDetails(quint64 generation, int from);
    // Lists `trades` (the search applied) keeping the trade chosen.
    void listTrades(const QList<at::Trade>& trades);
    QList<at::Trade> trades_;  // as read last, before the search
    workers::WindowRead* historyRead_ = nullptr;
    workers::WindowRead* alertsRead_ = nullptr;
    workers::WindowRead* portfolioChartRead_ = nullptr;
    struct PortfolioChart {
        QList<QPair<QString, Decimal>> asks;
        QList<at::Position> rows;
    };
    void drawPortfolio(const PortfolioChart& chart);
    // "Show labels": the point labels shown or hidden at once; the switch's
    // state stored as "TS3" off the window thread, taken back and said when
    // it could not be stored.
    void showLabels(bool on);
    void storeShowLabels(bool on);
    workers::ChoiceStore* labelsStore_ = nullptr;
    QList<at::DetailItem> details_;
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
    std::atomic<quint64> portfolioGeneration_{0}, selectionGeneration_{0};
    QCPGraph* line_ = nullptr;
    QCPGraph* level_ = nullptr;
    QCPGraph* points_ = nullptr;
};
