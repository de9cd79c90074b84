#pragma once
// The floating ask-bid table (TForm147): up to 15 markets with their ask
// and bid, refreshed every minute by its worker (loop 18, pass 74).
#include "analytics/floating_window.h"
#include "exchange/exchange_records.h"
#include "platform/read_state.h"

#include <QHash>
#include <QSet>

class QComboBox;
class QTabWidget;
class QTableWidget;
class ProgramState;
namespace platform { class ReadNote; }
namespace workers { class WindowRead; }

namespace rates {

// A market of the table with its figures: each as the exchange gave it in
// the last read that gave it for this row (empty when none did), current
// when the latest read gave it.
struct RCrypto {
    QString market;         // base-quote
    QString quoteCurrency;  // the text after the first "-"
    QString ask, bid;       // as the exchange gives them; empty when never read for this row
    bool askCurrent = true, bidCurrent = true;
    platform::FigureState askState() const { return stateOf(ask, askCurrent); }
    platform::FigureState bidState() const { return stateOf(bid, bidCurrent); }
    bool allCurrent() const { return askState() == platform::FigureState::Current && bidState() == platform::FigureState::Current; }

private:
    static platform::FigureState stateOf(const QString& text, bool current) {
        if (text.isEmpty()) return platform::FigureState::NotRead;
        return current ? platform::FigureState::Current : platform::FigureState::NotCurrent;
    }
};
using TCryptoList = QList<RCrypto>;

QString QuoteOf(const QString& market);
// "0.0000" for USD and EUR quotes, otherwise twelve decimals grouped
// "0.0000  0000  0000"; the decimal separator of the number format. Empty
// for a rate that is not a number.
QString FormatRate(const QString& rate, const QString& quoteCurrency);
// The entry of `market` with its prices from `tickers` (empty when absent).
RCrypto FromTickers(const QString& market, const TTickers& tickers);
RCrypto FromTicker(const QString& market, const TTicker& ticker);
// The row `shown` after a read that gave `read` for its market (no figure
// at all when the read failed): a figure the read gave is current; one it
// lacks keeps the text read before for this row, not current, or none.
RCrypto AfterRead(const RCrypto& shown, const RCrypto& read);
// What the note says is not current in `rows` (a figure not current or not
// read), naming what was missing: "The prices" when both figures of every
// row are, else each kind with its markets ("The asks of ETH-BTC, ADA-BTC",
// "The prices of XRP-BTC and the bids of LTC-BTC"), or "The asks" / "The
// bids" alone when every row lacks that one. Empty when every figure is
// current.
QString NotCurrentWhat(const TCryptoList& rows);

} // namespace rates

class TForm147 : public FloatingWindow {
    Q_OBJECT
public:
    explicit TForm147(QWidget* parent = nullptr);
    TForm147(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    ~TForm147() override = default;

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
    // Add: the market's row at once, its figures read off the window thread.
    void Label5Click();
    void Label6Click();   // Delete selected
    void Add_fast(const QString& market, const TTickers& tickers);
    // The rows and the markets box from CryptoList, every cell written (a
    // figure not read shows nothing; one not current is marked), and the note.
    // The markets box then chooses the entry at `chosen` (-1: none): the
    // first when the table is built (the window made, a layout loaded), the
    // one chosen before after an addition, none after the chosen one was
    // deleted.
    void RefreshTable(int chosen = 0);
    // One refresh pass's result for the markets it read, on the window
    // thread; `read` false: the tickers could not be read. Each row of
    // those markets takes its figures (rates::AfterRead), then the table
    // is shown anew. `readNumber` (beginRead, taken as the read began) keeps
    // the order of the reads: a market a later read has applied keeps its
    // figures when an earlier read ends after it; 0 is a read begun now.
    void ApplyRates(const rates::TCryptoList& fresh, bool read = true, quint64 readNumber = 0);
    // The number of a read of the tickers beginning now (window thread).
    quint64 beginRead() { return ++readsBegun_; }
    // Under the table: a figure shown is not current or was not read.
    platform::ReadNote* pricesNote = nullptr;
    QStringList LayoutValues() const override;
    // Starts the worker (done by the toolbar once the window is placed).
    void StartWorker();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fitTable();
    // Every row's cells from CryptoList and the note; `passEnded`: a
    // refresh pass brought them.
    void showFigures(bool passEnded);

    ProgramState& state_;
    db::Database& database_;
    // The figures of the markets added, read off the window thread, and the
    // markets whose first read is on its way.
    workers::WindowRead* tickersRead_ = nullptr;
    QSet<QString> firstReads_;
    // Reads begun, and the number of the read each market's figures came from.
    quint64 readsBegun_ = 0;
    QHash<QString, quint64> appliedRead_;
};
