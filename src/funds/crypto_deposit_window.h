#pragma once
// The crypto deposit window (TForm81, "Cryptocurrency deposit", log name
// "Deposit advisor #F81"): the deposit address (and tag) of one coin of one
// product account, the coin's minimal deposit, the exchange's notice and a
// caution when the coin fails the withdrawal rules. Openers go through
// funds::OpenCryptoDeposit (funds/deposit_entry.h).
#include "platform/link.h"
#include "core/program_state.h"
#include "exchange/coin_helpers.h"
#include "funds/deposit_entry.h"
#include "platform/window_base.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLineEdit;
class QTimer;
class QPushButton;
class TForm58;
namespace db { class Database; }

namespace funds {

// The coins offered: "BTC", then the base currency of every cached market
// quoted in BTC whose deposits-and-withdrawals flag (c10) is `tr`, in cache
// order. `anyMarket` tells whether at least one market qualified.
struct DepositCurrencies {
    QStringList symbols;
    bool anyMarket = false;
};
DepositCurrencies depositCurrencies(const TDBMarketList& rows, const QString& tr);
// The index of `wanted` in `symbols` (compared in upper case; empty wanted:
// 0); -1 when absent.
int depositCurrencyIndex(const QStringList& symbols, const QString& wanted);
// The notice with every occurrence of `brandWord` (any case) replaced by
// "Quillmont"; unchanged when the word is empty.
QString brandedNotice(const QString& notice, const QString& brandWord);
// The heights of the eight sections, top to bottom.
QList<int> depositRowHeights(bool notice, bool caution, bool generate, bool tag);

// The minimal deposit of `currency` (upper case) from MinDeposits: c2 of its
// row, "0" without a row, empty when the connection check fails. A statement
// that fails twice throws db::DbError.
QString Get_MinDeposit(db::Database& database, const QString& currency);
// Every minimal deposit of MinDeposits by currency (c1 → c2), read once for a
// window that offers a choice of coins: nullopt when the connection check
// fails. A statement that fails twice throws db::DbError.
std::optional<QHash<QString, QString>> MinDeposits(db::Database& database);
// The minimal deposit of `currency` (upper case) among those read: "0"
// without a row, empty when they could not be read.
QString minDepositOf(const std::optional<QHash<QString, QString>>& minima, const QString& currency);

// The address field's word while the account's addresses could not be read.
inline const QString kAddressNotRead = QStringLiteral("The deposit address could not be read. Try again later.");
// Its word while the exchange gave the coin's address without the tag the
// coin needs: no address is shown or copied.
using ::kTagNotRead;

} // namespace funds

class TForm81 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm81(QWidget* parent = nullptr);

    // Sets the fields from `opening` and shows the window modally.
    void Open(const funds::DepositOpening& opening);

    // The connection guard of its statements and of its follower's reads (default: the program's).
    void setDatabase(db::Database* database);
    platform::Link<TForm58*> busy{this, "busy"};
    // Shows the deposit-address list (TForm82) for `account` (set at start-up).
    platform::Link<void(const QString& account)> showAllAddresses{this, "showAllAddresses"};

    // The host windows' timer switches (funds::setDepositHostTimers).
    funds::DepositHosts hosts{this, "hosts"};

    QString priznak;
    // The opener's gates, read again by "Generate new", "Show all addresses"
    // and the copy commands (funds::DepositOpening::gate; none: they act).
    funds::DepositGate gate;
    QLabel* Label1 = nullptr;        // the coin (upper case), the window's currency field
    QPushButton* Button4 = nullptr;  // "Show all addresses"
    QComboBox* ComboBox1 = nullptr;  // the currency list
    QLabel* ProductName = nullptr;
    QLabel* NoticeLabel = nullptr;
    QLabel* CautionLabel = nullptr;
    QLineEdit* Edit1 = nullptr;      // deposit address
    QLineEdit* Edit2 = nullptr;      // address tag
    QLabel* MinDepositLabel = nullptr;
    QLabel* FooterLabel = nullptr;
    QPushButton* Button1 = nullptr;  // "Generate new"
    platform::ClickLabel* CopyAddress = nullptr;
    platform::ClickLabel* CopyTag = nullptr;
    platform::ClickLabel* MinDepositInfo = nullptr;
    QLabel* AddressTick = nullptr;
    QLabel* TagTick = nullptr;
    QList<QFrame*> rows;  // the eight sections

    // The steps of the window (public for tests). The opening (FillCurrencies)
    // reads the account's addresses and the minimal deposits once; a coin
    // chosen (SelectCurrency) shows them as read, reading nothing.
    void FillCurrencies();
    void SelectCurrency();
    // The account's addresses read now (the opening, "Generate new") and the
    // chosen coin's shown from them.
    void LoadAddress();
    // Keeps the account's addresses as read (`read` false: the read failed)
    // and shows the chosen coin's; reads nothing.
    void showAddress(const TAddresses& addresses, bool read);
    void GenerateNew();
    void ShowAllAddresses();
    void CopyAddressClick();
    void CopyTagClick();
    QList<int> rowHeights() const;
    // While no address shows (it could not be read, not whole, or the
    // account had none of the coin), each tick reads the addresses again off
    // the window thread; once they answer whole with an address of the coin
    // (or whole after a failed read), it is shown as choosing the coin shows it.
    QTimer* followTimer = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The opener's gate read now: true (and its text said) when it refuses.
    bool refusedNow() const;
    db::Database& database() const;
    void applyHeights();
    db::Database* database_ = nullptr;
    bool closing_ = false;
    bool cautionShown_ = false, noticeShown_ = false, tagShown_ = false, generateShown_ = true;
    bool addressUnread_ = false;  // the coin's address could not be read (or not whole)
    // What the opening (or the follower, or "Generate new") read: the
    // account's addresses, whether they answered, and the minimal deposits.
    TAddresses addresses_;
    bool addressesRead_ = true;
    std::optional<QHash<QString, QString>> minDeposits_;
    // The account's addresses read now and held (nothing shown).
    void readAddresses();
    // Shows the chosen coin's address from the addresses held.
    void showHeldAddress();
};
