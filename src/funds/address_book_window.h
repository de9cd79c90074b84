#pragma once
// The address book window (TForm158, "Address book"). The entry column on the
// left has one tile per product account (lock marker shown while the product
// is not activated, and an entry that shows the account's own deposit
// addresses) and "Address book" under "Other addresses": the investor's book
// of external withdrawal addresses (funds/address_book_store.h).
#include "platform/current_row.h"
#include "platform/link.h"
#include "exchange/exchange_records.h"
#include "funds/address_book_store.h"
#include "platform/window_base.h"

#include <QList>

#include <array>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class TForm58;
namespace db { class Database; }
namespace workers { class WindowRead; }

namespace platform { class ReadNote; }

class TForm158 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm158(QWidget* parent = nullptr);

    // The connection guard and CON_4 (default: the program's), the busy
    // window and the window it opens over (the utilities toolbar).
    void setDatabase(db::Database* database);
    platform::Link<TForm58*> busy{this, "busy"};
    platform::Link<QWidget*()> toolbar{this, "toolbar"};

    // ---- Fields ----------------------------------------------------------------
    struct RKey {
        QString ak, sc;
    };
    std::array<RKey, 11> Keys;  // 1..10 used (7, 9 and 10 stay empty)
    int AppIdx = 8;
    int AppIdx2 = 1;            // the book's form: 1 new, 2 update
    TAddresses Addresses;

    // ---- Entry column --------------------------------------------------------------
    // Lock markers (no click handler).
    QLabel* Image5 = nullptr;   // automated trading
    QLabel* Image11 = nullptr;  // free trading
    QLabel* Image33 = nullptr;  // consumer account
    QLabel* Image6 = nullptr;   // regular saving
    QLabel* Image9 = nullptr;   // swap balance
    QLabel* Image10 = nullptr;  // deposit distribution
    QLabel* Image8 = nullptr;   // safe box
    platform::MenuEntry automatedTrading;     // Image14 / Label1 "Automated trading"
    platform::MenuEntry freeTrading;          // Image1 / Label12 "Free trading"
    platform::MenuEntry consumerAccount;      // Image34 / Label37 "Consumer account"
    platform::MenuEntry regularSaving;        // Image17 / Label22 "Regular saving"
    platform::MenuEntry swapBalance;          // Image2 / Label21 "Swap balance"
    platform::MenuEntry depositDistribution;  // Image4 / Label3 "Deposit distribution"
    platform::MenuEntry safeBox;              // Image3 / Label2 "Safe box"
    platform::MenuEntry otherAddresses;       // Image7 / Label4 "Address book"
    platform::MenuEntry closeEntry;           // Image15 / Label5 "Close"

    struct Tile {
        QLabel* marker;
        platform::MenuEntry entry;
    };
    // The seven product tiles in the order above.
    QList<Tile> tiles() const;

    // ---- Cards --------------------------------------------------------------------
    QStackedWidget* cards = nullptr;
    QWidget* notPublicCard = nullptr;
    QWidget* ownCard = nullptr;
    QWidget* bookCard = nullptr;
    QLabel* notPublicText = nullptr;
    // Own addresses.
    QLineEdit* SearchBox1 = nullptr;
    platform::ClickLabel* search1 = nullptr;
    platform::ClickLabel* clear1 = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    platform::CurrentRowFollower* ownRows = nullptr;  // "Details" follows StringGrid1's current row
    platform::ReadNote* ownNote = nullptr;  // the own account's addresses could not be read
    QStackedWidget* subCards = nullptr;
    QWidget* detailsCard = nullptr;
    QWidget* newAddressCard = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    platform::ClickLabel* copy1 = nullptr;
    platform::IconLabel* tick1 = nullptr;
    platform::MenuEntry newAddress;  // "New address"
    QComboBox* ComboBox10 = nullptr;
    QLabel* Label236 = nullptr;
    QLabel* Label237 = nullptr;
    QLabel* Label238 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;
    QLabel* tagCaption = nullptr;
    platform::MenuEntry generateNew;  // "Generate new"
    // Under the new address: its read failed, why no address of the coin is
    // shown, and when the currencies it is judged by could not be read.
    platform::ReadNote* addressNote = nullptr;
    // Book.
    QLineEdit* SearchBox2 = nullptr;
    platform::ClickLabel* search2 = nullptr;
    platform::ClickLabel* clear2 = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    platform::CurrentRowFollower* entryRows = nullptr;  // the entry shown follows StringGrid2's current row
    platform::ReadNote* bookNote = nullptr;  // the book's last read failed (its rows stay)
    QPlainTextEdit* Memo2 = nullptr;
    platform::ClickLabel* copy2 = nullptr;
    platform::IconLabel* tick2 = nullptr;
    platform::MenuEntry newCommand;     // "New"
    platform::MenuEntry updateSwitch;   // "Update" (shows the update form)
    platform::MenuEntry deleteCommand;  // "Delete"
    QStackedWidget* bookForms = nullptr;
    QWidget* newForm = nullptr;
    QWidget* updateForm = nullptr;
    // Edit1..Edit14 (index 0 unused).
    std::array<QLineEdit*, 15> edits{};
    platform::MenuEntry insertCommand;  // "Insert"
    platform::MenuEntry updateCommand;  // "Update" (writes the entry)

    // ---- Operations ----------------------------------------------------------------
    // The entry of AppIdx `i` as its click would run it: its card shows at
    // once, and its rows come with its read (off the window thread; at the
    // window's opening and after a command, read at once inside its wait).
    void selectEntry(int appIdx);
    // The addresses of account `i` read (as selectEntry reads them) and listed.
    void Load(int i);
    // The own addresses last read, listed again by the search: nothing is read.
    void SearchOwn();
    // The details of the own address a currency row names (its key: symbol,
    // address and tag); emptied when `Addresses` holds no such address.
    void ShowOwnDetails(const TAddress& key);
    static TAddress ownKey(const QTableWidgetItem& row);
    void OpenNewAddress();
    // Fills ComboBox10; false (after the error and closing) when no BTC market is cached.
    bool Print_Currencies();
    // The coin chosen shows its address from the card's read: nothing is read.
    void SelectCurrency(const QString& symbol);
    // The New address card's addresses read (off the window thread, or at
    // once inside a command) and the coin's shown.
    void LoadAddress2();
    void GenerateNew();
    // The book list, read again (off the window thread when the book's card
    // is chosen; at once after a command, inside its wait); the entry current
    // stays current while it is listed (the first only when the book's card
    // is opened). A read that fails keeps the rows and the entry chosen, and
    // bookNote says so.
    void LoadBook();
    // The book as last read, listed again by the search: nothing is read.
    void SearchBook();
    // The entry as read by its id into the update form and the details; the
    // one Update and Delete act on (`shownEntry`), none when it could not be
    // read, and none while its read (off the window thread: a row chosen) is
    // on its way.
    void ShowEntry(qint64 id);
    const std::optional<addressbook::Entry>& shownEntry() const { return shown_; }
    void NewClick();
    void UpdateSwitchClick();
    void InsertClick();
    void UpdateClick();
    void DeleteClick();
    // The id of the selected book row (0 when none).
    qint64 selectedId() const;
    // Book rows shown: (id, display text).
    QList<QPair<qint64, QString>> bookRows() const;
    QStringList ownCurrencies() const;
    // While the window shows, the own addresses and the New address card
    // follow what they are judged by: each tick their rows and notes are
    // derived again from the addresses last read and the currencies as the
    // last pass left them (a coin left out for a type not read comes back, a
    // word of a read that failed goes), and an address list whose read
    // failed is read again (off the window thread), with nothing chosen again.
    QTimer* followTimer = nullptr;
    void followReads();

protected:
    void showEvent(QShowEvent* e) override;

private:
    db::Database& database() const;
    addressbook::Store store() const;
    bool connected() const;
    void markSelected(int appIdx);
    void showNewForm();
    void fillBook(const QList<addressbook::Entry>& entries);
    // What a read of the book gave (nullopt: it failed).
    void takeBook(const std::optional<QList<addressbook::Entry>>& entries);
    void showEntry(const std::optional<addressbook::Entry>& e);
    // The reads of a command's refresh (and of the window's opening) are made
    // at once, inside its named wait, while this is set.
    bool atOnce_ = false;
    struct AtOnce;
    std::optional<QList<addressbook::Entry>> book_;  // the book as last read in this showing
    workers::WindowRead* bookReads_ = nullptr;
    workers::WindowRead* entryReads_ = nullptr;
    bool newAddressPending_ = false;  // the New address card's read is on its way
    QList<std::pair<int, platform::MenuEntry>> productEntries() const;

    // After a write refused because the entry changed meanwhile: the book read
    // again, and the entry shown as stored now in the form the command used.
    void showStoredAgain(bool updateForm);
    std::optional<addressbook::Entry> shown_;  // the entry the forms show, as read
    db::Database* database_ = nullptr;
    int ownAccount_ = 0;  // the account whose addresses StringGrid1 lists (0: none read in this showing)

    // An own account's address list read (on any thread) with the key pair as stored.
    static TAddresses readAddresses(const QString& prefix, const RKey& key, bool* answered);
    // What an own account's read gave: its rows and note (a failed read keeps
    // the account's rows read before).
    void takeOwnRead(int account, const TAddresses& read, bool answered);
    // The own rows and the note derived from the list last read and the
    // currencies as they stand; `ownShown_` what they were derived as.
    void showOwn();
    QString ownDerived() const;
    // The New address card's address and note from its list last read.
    void takeNewAddressRead(const TAddresses& list, bool answered);
    void showNewAddress();
    QString newAddressDerived() const;
    TAddresses ownRead_;          // the own account's list as last read (before judging)
    QString ownSearch_;           // the search it was listed with
    QString ownShown_;
    TAddresses newAddressRead_;   // the New address card's list as last read
    bool newAddressAnswered_ = true;
    QString newAddressShown_;
    workers::WindowRead* ownReads_ = nullptr;
    workers::WindowRead* newAddressReads_ = nullptr;
};
