#pragma once
// The Crypto card of the product account windows: the coin list that the
// currency-list worker fills ("BTC" and the bases of the BTC markets open
// for deposits), the coin's notice, its deposit address and tag with copy
// commands, and "Generate new".
#include "core/worker.h"
#include "exchange/exchange_records.h"
#include "products/account_cards.h"
#include "products/account_rules.h"

#include <QObject>
#include <QStringList>

#include <functional>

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

// Process 61 (swap balance), 62 (deposit distribution) or 54 (safe box):
// reads the cached markets and hands the coin list to the window thread.
class TPrint_CurrenciesThread final : public workers::Worker {
public:
    static workers::WorkerId Id(Kind kind);
    TPrint_CurrenciesThread(Kind kind, std::function<void(const QStringList&, bool)> deliver,
                            workers::WorkerEnv env = workers::WorkerEnv::current());

protected:
    void Execute() override;

private:
    std::function<void(const QStringList&, bool)> deliver_;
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
    // Applies a coin list (on the window thread).
    void setCoins(const QStringList& coins, bool ok);
    void ComboBox1Change();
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
};

}  // namespace account
