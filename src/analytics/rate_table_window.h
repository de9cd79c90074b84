#pragma once
// The floating ask-bid table (TForm147): up to 15 markets with their ask
// and bid, refreshed every minute by its worker (loop 18, pass 74).
#include "analytics/floating_window.h"
#include "exchange/exchange_records.h"

class QComboBox;
class QTabWidget;
class QTableWidget;
class ProgramState;
namespace platform { class ReadNote; }

namespace rates {

struct RCrypto {
    QString market;         // base-quote
    QString quoteCurrency;  // the text after the first "-"
    QString ask, bid;       // as the exchange gives them; empty when none
};
using TCryptoList = QList<RCrypto>;

QString QuoteOf(const QString& market);
// "0.0000" for USD and EUR quotes, otherwise twelve decimals grouped
// "0.0000  0000  0000"; the decimal separator of the number format. Empty
// for a rate that is not a number.
QString FormatRate(const QString& rate, const QString& quoteCurrency);
// The entry of `market` with its prices from `tickers` (empty when absent).
RCrypto FromTickers(const QString& market, const TTickers& tickers);

} // namespace rates

class TForm147 : public FloatingWindow {
    Q_OBJECT
public:
    explicit TForm147(QWidget* parent = nullptr);
    TForm147(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    ~TForm147() override;

    QTabWidget* PageControl1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QComboBox* ComboBox1 = nullptr;   // base coin
    QComboBox* ComboBox4 = nullptr;   // quote currency
    QComboBox* ComboBox2 = nullptr;   // markets of the table (delete list)
    platform::MenuEntry Add, DeleteSelected, Close;
    QLabel* Label6 = nullptr;         // "Delete " + market

    rates::TCryptoList CryptoList;    // window thread only
    std::atomic<bool> Enabled{false};

    void Print_Markets();
    void Label5Click();   // Add
    void Label6Click();   // Delete selected
    void Add_fast(const QString& market, const TTickers& tickers);
    void RefreshTable();
    // One refresh pass's result, on the window thread: empty rates keep their cells.
    // A pass's prices; `read` false: the tickers could not be read (the
    // prices shown stay, and pricesNote says so).
    void ApplyRates(const rates::TCryptoList& fresh, bool read = true);
    platform::ReadNote* pricesNote = nullptr;
    QStringList LayoutValues() const override;
    // Starts the worker (done by the toolbar once the window is placed).
    void StartWorker();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fitTable();

    ProgramState& state_;
    db::Database& database_;
};
