#pragma once
// The monthly report of the automated-trading account (TForm33): identity or
// company lines, the service's fee terms, the account value in USD and EUR
// against the initial investment and the month's sell-trade results.
#include "platform/link.h"
#include "analytics/automated_trading.h"
#include "platform/window_base.h"
#include "shell/accounts_overview.h"

class ProgramState;
class QTimer;
class TForm58;
namespace workers { class WindowRead; }
namespace platform { class ReadNote; }
namespace db { class Database; }

class TForm33 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm33(QWidget* parent = nullptr);
    TForm33(ProgramState& state, db::Database& database, QWidget* parent = nullptr);

    // Identity lines 1..10, fee lines, the USD and EUR lines.
    QList<QLabel*> identity;
    QLabel* Share = nullptr;
    QLabel* MonthlyFee = nullptr;
    QLabel* NotLowerThan = nullptr;
    QLabel* Usd = nullptr;      // "Initial USD : <initial>, Currently : "
    QLabel* Eur = nullptr;
    QLabel* UsdNow = nullptr;   // the account's value in USD (a figure: nothing when its prices could not be read)
    QLabel* EurNow = nullptr;
    platform::ReadNote* valueNote = nullptr;  // the prices of the value could not be read
    QLabel* FiatHeading = nullptr;
    QLabel* Wait = nullptr;
    platform::ClickLabel* Label1 = nullptr;   // "Close"
    platform::Link<TForm58*> busy{this, "busy"};
    // The month's totals (computed, not shown).
    at::SellTotals totals;

    void Investor_Details();
    void PL_From_Sell_Trades();
    // While the window shows a value its prices could not give (or judged
    // while the markets read failed), each tick reads the prices again, off
    // the window thread, and works the value out of the wallets read at the
    // showing.
    QTimer* followTimer = nullptr;
    void followReads();

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The value now from the wallets read and a ticker list (nullopt: not read).
    void showValue(const std::optional<TTickers>& tickers);
    ProgramState& state_;
    db::Database& database_;
    std::optional<QList<overview::WalletRow>> wallets_;  // read at the showing (none: not read, or fiat hidden)
    QString valueWord_;  // the markets' word the value shown was judged with
    workers::WindowRead* tickerReads_ = nullptr;
};
