#pragma once
// The fiat withdrawal window of the regular-savings account (TForm75, "Withdraw"),
// shown modally after a matched confirmation code. It asks the service to pay
// out 25, 50, 75 or 100 % of the account to the investor's own bank account:
// one RSWithdrawal row with the share and the state "pending". It reads the
// account's value through funds::regularSavingBalance() when it shows, and
// shows it with its state: a value that is not current is marked, a note
// says since when, and the request is refused. While it shows, the window
// reads the value again every tick (followTimer, off the window thread):
// money that arrived shows within one tick, a read that fails marks the
// value and refuses, and the first read that answers again makes it current,
// Send offered, the share chosen kept.
#include "core/database.h"
#include "core/numeric.h"
#include "funds/regular_saving_balance.h"
#include "platform/link.h"
#include "platform/window_base.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <array>
#include <functional>

class QRadioButton;
class QTimer;
namespace db { class Database; }
namespace workers { class WindowRead; }

namespace rswithdrawal {

// The amount of a share (25, 50, 75, 100) of `balance`: RoundTo(balance x p, -2).
Decimal shareAmount(const Decimal& balance, int share);

struct RequestInput {
    QString id, login;            // plain
    QString iban, bic;            // plain
    QString savingsCurrency;      // plain, upper case
    QString eurIban, usdIban;     // the service's receiving accounts, as held
    QString serverDate, serverTime;  // plain
    QString share;                // "25", "50", "75", "100"
};
// c1..c9 of the request row.
std::array<QString, 9> requestRow(const RequestInput& in);

// Whether the investor (`investorKey` as stored) has a "pending" request in
// `table` (as the statement names it: inside the storing transaction, its
// guarded form).
bool hasPendingRequest(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey);
// The refusal while one is pending.
QString pendingText();

enum class StoreStatus {
    Stored,
    Pending,   // a request of the investor is pending (another client's): nothing stored
    Busy,      // another client held the lock past the statement time-out: nothing stored
    Failed,    // the database refused twice: nothing stored
    Gated,     // a gate of the opener refused it when it was read again: nothing stored
};
// The gates the opener checked, read again on `connection` in the storing
// transaction: the refusal's text, empty when the request may be stored.
using Gate = std::function<QString(const db::ConnectionPtr& connection)>;
// Stores the request row (`table` is the physical table) unless `gate`
// refuses (its text in *refusal) or a request of the investor is pending,
// both checked with guarded reads in the storing transaction, so two clients
// of the investor never both store one.
StoreStatus storeRequest(const db::ConnectionPtr& connection, const QString& table, const std::array<QString, 9>& row,
                         const Gate& gate = {}, QString* refusal = nullptr);
// The opener's gates of a regular-savings withdrawal as the tables hold them
// (the fiat-withdrawal permission, the verification, a blocked account, the
// product's availability, the administrator switch, a banned country), read
// in the storing transaction: the first refusal's text.
QString gateRefusal(const db::ConnectionPtr& connection, const QString& loginKey);

// The note under the balance while its last read failed ("The account
// balance could not be read; shown as read at <time>."), and the refusal of
// the request then.
QString balanceNote(const funds::RegularSavingBalance& balance);
QString balanceRefusal(const funds::RegularSavingBalance& balance);

enum class SendStatus {
    Stored,
    NotAllowed,
    NoConnection,
    Failed,
    Pending,
    Busy,
    Gated,
    BalanceNotCurrent,  // the balance shown is not the answer of a read that answered: nothing stored, the reason shown
};

} // namespace rswithdrawal

class TForm75 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm75(QWidget* parent = nullptr);
    void setDatabase(db::Database* database);

    QString Share = QStringLiteral("100");
    QLabel* Label16 = nullptr;  // balance line
    QLabel* balanceNote = nullptr;  // why the balance is not current (hidden while it is)
    QLabel* Label2 = nullptr;   // amount line
    QLabel* Label34 = nullptr;  // "TO MY BANK ACCOUNT"
    QLabel *Label36 = nullptr, *Label3 = nullptr, *Label37 = nullptr;  // IBAN, BIC, currency
    std::array<QRadioButton*, 4> shareButtons{};          // RadioButton3..6
    std::array<platform::ClickLabel*, 4> shareLabels{};   // Label9..12
    platform::MenuEntry send;    // Image16 / Label28
    platform::MenuEntry cancel;  // Image1 / Label33
    // The minimum period since the identity verification, as the tables hold
    // it when the request is stored (the regular-savings window checked it
    // before the code): its refusal read on `connection` in the storing
    // transaction against the server's date `serverDate` ("dd.mm.yyyy"),
    // empty when it has passed or is not enforced. Set by the
    // regular-savings registration.
    platform::Link<QString(const db::ConnectionPtr& connection, const QString& loginKey, const QString& serverDate)>
        periodRefusal{this, "periodRefusal"};
    // Kept for the regular-savings window's callers: the balance line.
    QLabel*& balanceLabel = Label16;

    void chooseShare(int index);
    // The balance as last read (at the showing, or by the follower), with its state.
    const funds::RegularSavingBalance& balance() const { return balance_; }
    // While the window shows, each tick reads the balance again.
    QTimer* followTimer = nullptr;
    // "Send withdrawal request".
    rswithdrawal::SendStatus Label28Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
    QString currency() const;
    // Everything the window shows of the balance, from balance_ and the share
    // chosen: the balance line, the amount line, the note and Send.
    void showBalance();
    // The follower's tick: the balance read again.
    void followBalance();
    db::Database* database_ = nullptr;
    funds::RegularSavingBalance balance_;
    int share_ = 100;
    bool shareChosen_ = false;  // false: the showing's 100 %, the balance unrounded
    workers::WindowRead* balanceReads_ = nullptr;
};
