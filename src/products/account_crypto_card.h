#pragma once
// The Crypto card of the product account windows: the coin list that the
// currency-list worker fills ("BTC" and the bases of the BTC markets open
// for deposits), the coin's notice, its deposit address and tag with copy
// commands, and "Generate new".
#include "core/worker.h"
#include "exchange/exchange_records.h"
#include "products/account_cards.h"
#include "products/account_rules.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;
namespace platform {
class ClickLabel;
class IconLabel;
}

namespace account {

// What the card's currency-list read gives: the coin list, and what the
// card shows of each coin, so that a coin chosen (a click, an arrow key)
// reads nothing.
struct CoinsRead {
    QStringList coins;
    bool ok = false;  // a qualifying market was found (else "BTC" alone)
    // The account's deposit addresses (nullopt: the exchange did not give them).
    std::optional<TAddresses> addresses;
    // Each coin's minimal deposit as the table holds it ("0" without a row);
    // a coin missing: not read.
    QHash<QString, QString> minimums;
};

// The minimal deposit of each of `coins` (one statement per coin on `c`);
// a failed statement throws db::DbError.
QHash<QString, QString> readMinimalDeposits(const db::ConnectionPtr& c, const QStringList& coins);

// Process 61 (swap balance), 62 (deposit distribution) or 54 (safe box):
// reads the cached markets, then the account's deposit addresses (with the
// wrapped pair it was given) and the coins' minimal deposits on a connection
// of its own, and hands them to the window thread.
class TPrint_CurrenciesThread final : public workers::Worker {
public:
    static workers::WorkerId Id(Kind kind);
    TPrint_CurrenciesThread(Kind kind, WrappedPair pair, std::function<void(const CoinsRead&)> deliver,
                            workers::WorkerEnv env = workers::WorkerEnv::current());

protected:
    void Execute() override;

private:
    WrappedPair pair_;
    std::function<void(const CoinsRead&)> deliver_;
};

inline const QString kNoCurrencyDetails = QStringLiteral("Can not read currency details. Try again later");
inline const QString kTagNotice =
    QStringLiteral("I understand that deposits without both the TAG and ADDRESS will be lost. Continue");

class CryptoCard : public QObject {
public:
    CryptoCard(Kind kind, QStackedWidget* panel);

    const Kind kind;
    QWidget* card = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label37 = nullptr;  // the chosen coin
    QLabel* Label40 = nullptr;  // the coin's notice
    QLabel* Label46 = nullptr;  // "other than XXX" warning
    QLabel* Label45 = nullptr;  // "Minimal deposit = "
    QLabel* Label41 = nullptr;  // the warning row: the coin fails the withdrawal rules
    platform::ClickLabel* Image35 = nullptr;  // minimal-deposit information (Image36 in the deposit distribution)
    QPlainTextEdit* Memo2 = nullptr;  // address
    QPlainTextEdit* Memo3 = nullptr;  // tag
    QWidget* tagRow = nullptr;
    platform::ClickLabel* copyAddress = nullptr;  // shown while there is an address
    platform::ClickLabel* copyTag = nullptr;
    // The copied marks: which of the two was copied last (Image31, and
    // Image33, Image35 in the deposit distribution).
    platform::IconLabel* copiedAddress = nullptr;
    platform::IconLabel* copiedTag = nullptr;
    platform::ClickLabel* generateNew = nullptr;
    platform::ClickLabel* showAll = nullptr;
    // Set while a hover already started the reload (cleared at every opening).
    bool Print_CurrenciesEnter = false;
    // The window's hooks (database, address list) and connection check.
    const AccountHooks* hooks = nullptr;
    std::function<bool()> connected;
    // The gates of the card read again when "Generate new", "Show all
    // addresses" and the copy commands act (the window checked them when the
    // card opened): the refusal's text, empty when the command may act.
    std::function<QString()> gateNow;

    // Starts the currency-list worker.
    void Print_Currencies();
    // Applies what it read (on the window thread): the coins, the first
    // chosen; reads nothing.
    void setCoins(const CoinsRead& read);
    // The coin chosen: its notice, address and minimal deposit as the card's
    // reads hold them; reads nothing (an address not read is read again by
    // followTimer while the card shows).
    void ComboBox1Change();
    // The addresses read now (a command's: "Generate new"), held and the
    // chosen coin's shown.
    void LoadAddress();
    // Shows the coin's address of the addresses as read (`read` false: the
    // read failed); reads nothing.
    void showAddress(const TAddresses& addresses, bool read);
    void Label39Click();  // "Generate new"
    void Label38Click();  // "Show all addresses"
    void CopyAddress();
    void CopyTag();
    // The card as the Crypto entry opens it: the memos' field colour, the
    // warning colours, no copied mark.
    void prepare();
    // gateNow read: true (and its text said) when it refuses.
    bool refusedNow() const;
    // The mouse entering the "Crypto" entry while another card is active:
    // the coin list is loaded at once and the flag set (a click then only
    // switches the card; the next opening clears the flag).
    void preload();
    // While an address that could not be read (or not whole) shows, each tick
    // reads the addresses again off the window thread; once they answer whole,
    // the address they answered is shown as choosing the coin shows it.
    QTimer* followTimer = nullptr;

private:
    bool addressUnread_ = false;
    // What the card's reads hold: the addresses (nullopt: not read) and the
    // minimal deposits by coin.
    std::optional<TAddresses> addresses_;
    QHash<QString, QString> minimums_;
};

}  // namespace account
