#pragma once
// The EUR card of the product account windows (swap balance, deposit
// distribution, safe box): the SEPA transfer instructions for the investor's
// bank currency with the bank data from the settings and the message to
// recipient, the account's enciphered transfer reference. The refusals come
// first, in order, from `eurRefusal`; the card is filled only with a
// reference that can be credited (one built on a deposit address).
#include "exchange/exchange_records.h"
#include "products/account_rules.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;
class QWidget;
struct RInvestor;
namespace workers {
class WindowRead;
}
namespace platform {
class ClickLabel;
class IconLabel;
}

namespace account {

struct AccountHooks;

inline const QString kFiatNotAllowed = QStringLiteral("Fiat deposit is not allowed at this time");
inline const QString kNotVerified = QStringLiteral("Your account is not verificated. Can not continue");
inline const QString kNoConfiguration = QStringLiteral("Try again later. Product configuration is not complete");

// The first refusal of the EUR card, in the window's order: fiat deposits not
// allowed, not verified, no key pair of the account; then the refusal of the
// command states (locks, banned). Empty when the card may open.
QString eurRefusal(Kind kind, const RInvestor& investor, const QString& tr, const CommandStates& states);

class EurCard : public QObject {
public:
    EurCard(Kind kind, QStackedWidget* panel);

    const Kind kind;
    QWidget* card = nullptr;
    QLabel* heading = nullptr;        // bank currency + " deposit"
    QWidget* Panel47 = nullptr;       // the instructions
    QLabel* notAllowed = nullptr;     // shown instead of Panel47
    QLabel* Label25 = nullptr;        // IBAN
    QLabel* Label261 = nullptr;       // BIC / SWIFT
    QLineEdit* Edit2 = nullptr;       // recipient name
    QLabel* recipientAddress = nullptr;  // Label28 .. Label31, one line each
    QPlainTextEdit* Memo1 = nullptr;  // message to recipient
    platform::ClickLabel* Image22 = nullptr;  // copy IBAN
    platform::ClickLabel* Image28 = nullptr;  // copy message
    platform::IconLabel* ibanCopied = nullptr;
    platform::IconLabel* messageCopied = nullptr;
    // The card's gates read again when a copy command acts (the window
    // checked them when the card opened): the refusal's text, empty when
    // the details may be copied.
    std::function<QString()> gateNow;
    // The window's hooks (the database its reads are guarded by).
    const AccountHooks* hooks = nullptr;

    // At every opening of the window: the heading and whether the investor may deposit fiat at all.
    void prepare();
    // The card's "EUR" entry after the refusals (a card change: it reads
    // nothing itself): the card shows at once with the bank data, and the
    // bank currency's deposit address of the account is read off the window
    // thread; its answer forms the message to recipient. Until it answers
    // the message is empty; without an address ("Deposit address is not
    // available. Try again later") or when the addresses could not be read
    // (followTimer then reads them again while the card shows) the message
    // field says so, and there is no message to copy.
    void fill();
    // The message to recipient from the addresses as read (nullopt: not
    // read); reads nothing.
    void showReference(const std::optional<TAddresses>& addresses);
    QTimer* followTimer = nullptr;

private:
    // gateNow read: true (and its text said) when it refuses.
    bool refusedNow() const;
    QStackedWidget* panel_ = nullptr;
    workers::WindowRead* addressRead_ = nullptr;
    bool addressUnread_ = false;
};

}  // namespace account
