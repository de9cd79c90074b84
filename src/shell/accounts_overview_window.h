#pragma once
// The accounts overview TForm143 (caption "All accounts preview"): the value
// of the seven product accounts in the investor's bank currency with their
// total and a pie chart, and the coin balances of one account in a grid
// with a search and a zero-balance filter; refreshed every 60 seconds (the
// workers' period). The values and the grid are read off the window thread
// (core/window_read.h) and shown in one step each when their answer comes.
// The rules live in shell/accounts_overview.h.
//
// The lock markers and the entries of the products are shown, hidden,
// enabled and disabled by the hub's product-state display (by component
// name); this window only reads them: a product counts as inactive while its
// marker is shown (the safe box: while its icon is disabled).
#include "core/window_read.h"
#include "platform/current_row.h"
#include "platform/window_base.h"
#include "shell/accounts_overview.h"

#include <array>

class ProgramState;
class QCheckBox;
namespace platform { class ReadNote; }
class QLineEdit;
class QPieSeries;
class QTableWidget;
class QTimer;
namespace db { class Database; }

class TForm143 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm143(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm143(QWidget* parent = nullptr);

    // One product row: its entry (icon and caption), lock marker and value label.
    struct ProductRow {
        platform::MenuEntry entry;
        platform::ClickLabel* marker = nullptr;
        QLabel* value = nullptr;
    };
    // By AppIdx - 1: automated trading (Image14/Label1, Image5, Label4),
    // regular saving (Image17/Label22, Image6, Label6), free trading
    // (Image1/Label12, Image11, Label9), safe box (Image3/Label2, Image8,
    // Label11), swap balance (Image2/Label21, Image9, Label14), deposit
    // distribution (Image4/Label3, Image10, Label17), consumer account
    // (Image21/Label31, Image20, Label29).
    std::array<ProductRow, overview::kAccounts> Products;

    QLabel* Label18 = nullptr;  // total
    QLabel* Label28 = nullptr;  // heading of the detail grid
    QTableWidget* StringGrid1 = nullptr;
    // Its current row: the coin current before every refill (the first at
    // the window's opening or when another account is chosen).
    platform::CurrentRowFollower* coinRows = nullptr;
    platform::ReadNote* detailsNote = nullptr;  // under the grid: its read failed
    QLineEdit* SearchBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;              // "Zero balance"
    platform::ClickLabel* Label26 = nullptr;
    QCheckBox* CheckBox2 = nullptr;              // "Auto refresh"
    platform::ClickLabel* Label27 = nullptr;
    platform::ClickLabel* Image13 = nullptr;     // details again
    platform::ClickLabel* Image15 = nullptr;     // clear the search
    platform::ClickLabel* Image16 = nullptr;     // first row
    platform::ClickLabel* Image12 = nullptr;     // previous row
    platform::ClickLabel* Image18 = nullptr;     // next row
    platform::ClickLabel* Image19 = nullptr;     // last row
    platform::MenuEntry CloseEntry;              // Image7 / Label15
    QPieSeries* Series1 = nullptr;
    QLabel* Legend1 = nullptr;  // under the pie: colour and "caption: value" of each account with a value
    QLabel* SharesNote = nullptr;  // in place of the pie while an account is not valued: why no share is drawn
    QTimer* Timer1 = nullptr;

    // The account whose balances the grid shows (1..7).
    int AppIdx = overview::FreeTrading;

    // Whether the product of `appIdx` counts as inactive now.
    bool IsInactive(int appIdx) const;
    // A refresh: Load, then Details of AppIdx when "Auto refresh" is on; each
    // starts nothing while a read of its own is in flight.
    void Timer1Timer();
    using Start = workers::WindowRead::Start;
    // Values, pie and total.
    void Load(Start how = Start::Anew);
    // The grid of AppIdx's balances (the search and filter as they are when
    // the answer is shown; an answer for another account is not shown).
    void Details(Start how = Start::Anew);
    // Selecting a product (its icon or caption).
    void SelectProduct(int appIdx);
    // The values of the last Load.
    const overview::OverviewValues& LastValues() const { return last_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    void selectRow(int row);
    void showValues(const overview::OverviewValues& values);
    void showDetails(const std::optional<TBalances>& balances);
    // The grid of another showing or account goes before its first read.
    void emptyDetails();

    ProgramState& state_;
    db::Database& database_;
    overview::OverviewValues last_;
    workers::WindowRead* valuesRead_ = nullptr;
    workers::WindowRead* detailsRead_ = nullptr;
};
