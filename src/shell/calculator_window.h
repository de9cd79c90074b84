#pragma once
// The calculator TForm108 (heading "Calculator"): the value of a sell
// quantity of one currency in another, at the exchange prices the window
// holds (read at its opening, then every follower pass off the window
// thread) after the exchange fee of each leg. Typing and choosing read
// nothing. The currencies offered are the base currencies
// of the cached market rows quoted in the chosen market ("BTC", "ETH", "EUR",
// "USD"). The rules live in shell/calculator.h.
#include "exchange/exchange_records.h"
#include "platform/window_base.h"

#include <functional>
#include <optional>

class ProgramState;
class QComboBox;
class QTimer;
namespace workers { class WindowRead; }
class QLineEdit;
namespace db { class Database; }
namespace platform { class ReadNote; }

class TForm108 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm108(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm108(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;       // heading "Calculator"
    QLineEdit* NumberBox1 = nullptr;  // "Sell quantity" (up to 8 decimals)
    QComboBox* ComboBox1 = nullptr;   // "Sell currency"
    QComboBox* ComboBox2 = nullptr;   // "Buy currency"
    QComboBox* ComboBox4 = nullptr;   // "Market": BTC, ETH, EUR, USD
    QLabel* Label9 = nullptr;         // the result under "Buy quantity"
    platform::ClickLabel* Image22 = nullptr;  // quantity := 0
    platform::MenuEntry CloseEntry;           // Image17 / Label29 "Close"

    // Fills both currency lists from the cached market rows quoted in the
    // market list's text (when the connection guard passes and at least one
    // row matches; otherwise the lists stay as they were).
    void Print_Markets();
    // Recomputes the result label from the quantity and the two currencies,
    // at the prices held (none held: a read starts, off the window thread,
    // and the result follows its answer).
    void Recompute();
    // The same at prices read (nullopt: the read failed).
    void compute(const std::optional<TTickers>& tickers);
    // While the window shows, its prices follow the exchange: each tick reads
    // them again, off the window thread, and computes the result for the
    // inputs shown then.
    QTimer* followTimer = nullptr;
    void followReads();

    // Where the prices come from (default: a ticker request of the
    // exchange; nullopt: the request was not answered).
    void setTickerSource(std::function<std::optional<TTickers>()> source) { tickers_ = std::move(source); }
    // Under the result: its prices could not be read (the result then shows
    // nothing, or the one read before for the same quantity and currencies,
    // marked as not current).
    platform::ReadNote* pricesNote = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void build();

    ProgramState& state_;
    db::Database& database_;
    std::function<std::optional<TTickers>()> tickers_;
    std::optional<TTickers> held_;  // the prices last read (nullopt: that read failed, or none yet)
    void readPrices();              // a read of them off the window thread, the result following it
    QString computedWord_;  // the markets' word the result shown was judged with
    workers::WindowRead* tickerReads_ = nullptr;
};
