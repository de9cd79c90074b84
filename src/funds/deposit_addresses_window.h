#pragma once
// The deposit-address list of one product account (TForm82, log name
// "Deposit addresses #F82"): every deposit address the account holds at the
// exchange with its tag, searched by currency; Copy copies the chosen
// address, or its tag from the tag's cell. The
// opener gives the account (wrapped key pair and prefix); the keys are
// unwrapped only for each request and never kept in plain form.
#include "platform/current_row.h"
#include "platform/link.h"
#include "exchange/deposit_reference.h"
#include "platform/window_base.h"

#include <functional>

class QLineEdit;
class QTableWidget;
class QTimer;
namespace db { class Database; }
namespace workers { class WindowRead; }

namespace platform { class ReadNote; }

class TForm82 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm82(QWidget* parent = nullptr);

    // Titles the window "My deposit addresses for " + the product name and
    // shows it modally.
    void Open(const deposits::ProductAccount& account);

    deposits::ProductAccount account;
    // The connection guard of its reads (default: the program's).
    void setDatabase(db::Database* database);
    // Run whenever the window closes (the partner list is refilled).
    platform::Link<void()> onClosed{this, "onClosed"};

    QTableWidget* StringGrid1 = nullptr;
    // The address Copy copies is the address of the row the investor chose
    // (the first at the window's opening), kept by the address's key through
    // a search.
    platform::CurrentRowFollower* addressRows = nullptr;
    QLineEdit* SearchBox1 = nullptr;
    platform::ReadNote* addressesNote = nullptr;  // under the grid: the addresses' last read failed
    platform::ClickLabel* ClearSearch = nullptr;
    QLabel* CopyTick = nullptr;
    platform::MenuEntry copyEntry, closeEntry;

    // Asks the exchange again (the addresses and the withdrawable currencies)
    // and fills the grid from that read (the opening); a read that fails keeps
    // the rows and the address chosen, and the note says so.
    void ShowList();
    // The rows of the list last read that match the search (every change of
    // the search): nothing is read again.
    void FilterList();
    // While the window shows a list whose read failed, each tick reads it
    // again off the window thread and fills the grid from the answer (the
    // address chosen kept).
    QTimer* followTimer = nullptr;
    void followReads();
    // One read of the list (on any thread).
    struct ListRead {
        TAddresses addresses;
        TCurrencies withdrawable;
        QStringList brandMarkers;
        bool read = true;
    };
    static ListRead readList(const deposits::ProductAccount& account);
    // Copies the chosen row's address (its tag when the tag's cell is chosen
    // and the address has one); with no row chosen it copies nothing and says
    // so.
    void CopyClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void setColumnWidths();
    // The grid and the note from a read of the list.
    void showList(const ListRead& read);
    // The list as last read (answered), which the search filters.
    ListRead lastRead_;
    bool listed_ = false;  // a list was read in this showing
    workers::WindowRead* listReads_ = nullptr;
};
