#pragma once
// The "Blockchain fees & minimal withdrawals" window (TForm51): the
// blockchain fee and minimal withdrawal of every coin (list, chart and a
// per-coin selection), the recommended coins and the service's own fees.
// The computations live in funds/blockchain_fees.h.
#include "platform/current_row.h"
#include "platform/link.h"
#include "funds/blockchain_fees.h"
#include "platform/window_base.h"

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QCPBars;
class QCPTextElement;
class QCustomPlot;
class QLabel;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
namespace workers { class WindowRead; }

namespace db {
class Database;
}

namespace platform { class ReadNote; }

class TForm51 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm51(QWidget* parent = nullptr);

    // The utilities toolbar the window is placed above (may be null).
    platform::Link<QWidget*()> toolbar{this, "toolbar"};
    // The connection guard (default: the program's).
    void setDatabase(db::Database* database);

    QStackedWidget* CardPanel1 = nullptr;
    QWidget* Card1 = nullptr;  // "BlockChainFees"
    QWidget* Card2 = nullptr;  // "Recommended"
    QWidget* Card3 = nullptr;  // "QuillmontFees"
    // "Blockchain fees", "Recommended", "Quillmont fees" (picture and caption each).
    platform::MenuEntries menu;
    platform::MenuEntry closeEntry;
    // The connection-problem icon (hidden at start; a click opens the alert).
    platform::ConnectionIcon* Image38 = nullptr;

    // Card1.
    QComboBox* ComboBox1 = nullptr;  // the coin selector
    platform::ClickLabel *Image16 = nullptr, *Image17 = nullptr, *Image18 = nullptr, *Image19 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    platform::CurrentRowFollower* feeRows = nullptr;  // the selection follows StringGrid1's current row
    QRadioButton* RadioButton1 = nullptr;  // "Currency"
    QRadioButton* RadioButton2 = nullptr;  // "Fees in "
    QComboBox* ComboBox2 = nullptr;        // "BTC", "USD", "EUR"
    QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QCustomPlot* DBChart1 = nullptr;
    QCPTextElement* ChartTitle = nullptr;
    QCPBars *Series1 = nullptr, *Series2 = nullptr, *Series3 = nullptr, *Series4 = nullptr;
    // Card2 and Card3.
    QTableWidget* StringGrid3 = nullptr;
    QTableWidget* ServiceFees = nullptr;

    // The last fill (list, chart, recommended coins).
    fees::Result last;
    // Beside the connection picture: the prices of the last fill could not
    // be read (a fill in the same unit keeps what it showed; another shows
    // nothing worked out of prices).
    platform::ReadNote* pricesNote = nullptr;
    // Under the recommended coins: a figure they are judged by (a price, a
    // coin's fee) was not read; the list shown before stays, marked as not
    // current.
    platform::ReadNote* recommendedNote = nullptr;

    // Enables the card panel and the menu entries; nothing else (safe while hidden).
    void EnableControls();
    // Disables the same controls.
    void DisableControls();

    // Fills the list, the recommended table and the chart from the caches
    // and one fresh ticker list (the opening's read).
    void Fees();
    // The same fill from the tickers last read (the opening's, or the
    // follower's newest answer): a mode, a unit or a card chosen reads
    // nothing.
    void FeesAsRead();
    // The tickers last read (nullopt: the last read failed, or none yet).
    const std::optional<TTickers>& tickersRead() const { return tickers_; }
    // The same fill from a ticker list read (nullopt: the read failed). A
    // follower's fill that changes nothing shown leaves the window as it is.
    enum class Fill { Shown, Followed };
    void fill(const std::optional<TTickers>& tickers, Fill how = Fill::Shown);
    // While the window shows, its figures follow their sources: each tick
    // reads the prices again (off the window thread) and fills again from
    // them and the currencies as they stand (a coin's fee changed or no
    // longer given, their read failing or answering again), the coin and the
    // card chosen kept.
    QTimer* followTimer = nullptr;
    void followReads();
    // Shows one computed fill: the selector, both tables, the chart and the
    // selection of the list's current coin (the first at an opening, else
    // the coin chosen before while it is listed).
    void showFill(const fees::Result& result);
    // Shows the selection of `symbol` (from the selector or a list row).
    void SelectCurrency(const QString& symbol, bool fromList);
    void QuillmontFees();
    // The navigation pictures of the selector.
    void Navigate(int move);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showSelectionValues(bool on);
    // Marks the recommended coins' cells as not current while the list is
    // kept from an earlier fill.
    void markRecommended();
    bool recommendedKept_ = false;
    std::optional<TTickers> tickers_;
    // A card chosen: its figures from the tickers last read at once, and its
    // read started (the follower's pass).
    void cardChosen();
    workers::WindowRead* tickerReads_ = nullptr;
    db::Database& database() const;
    db::Database* database_ = nullptr;
    bool filling_ = false;
};
