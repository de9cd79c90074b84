#pragma once
// The holdings window of the free-trading account (TForm80): framed, at
// least 1200 x 600. The "Balance" tab lists the account's balances with the
// deposit and fiat deposit commands of the selected coin and the restriction
// check (rules in trading/holdings.h). Its closing restarts the free-trading
// window's timers.
#include "trading/holdings.h"
#include "platform/window_base.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTimer;

// What the window needs of the layers above it (filled at start-up).
struct HoldingsLinks {
    // The crypto deposit window for `coin` (account "FT"; empty: BTC).
    std::function<void(const QString& coin)> openCryptoDeposit;
    // The fiat deposit window for `currency` (account "FT").
    std::function<void(const QString& currency)> openFiatDeposit;
};

class TForm80 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm80(QWidget* parent = nullptr);
    // Run whenever the window closes (the opener restarts its timers).
    std::function<void()> onClosed;
    HoldingsLinks links;

    QTabWidget* PageControl1 = nullptr;
    QTableWidget* BalanceGrid = nullptr;
    QLineEdit* FindBox = nullptr;
    QCheckBox* ShowZero = nullptr;
    QLabel* SelectedCurrency = nullptr;
    platform::MenuEntry depositEntry, eurEntry, refreshEntry, closeEntry;
    platform::ClickLabel* DepositWarning = nullptr;
    platform::ClickLabel* WithdrawalWarning = nullptr;
    QTimer* Timer1 = nullptr;  // 60-second refresh
    int sg2 = 0;
    holdings::Restrictions restrictions;

    void LoadBalances();
    void SelectRow(int row);
    void DepositClick();
    void EurClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};
