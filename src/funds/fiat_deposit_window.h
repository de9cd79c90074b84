#pragma once
// The fiat deposit window (TForm83, "Fiat deposit", log name "Fiat deposit
// #F83"): the service's bank account for EUR or USD and the message to
// recipient that routes a bank transfer to the investor's product account.
// Openers go through funds::OpenFiatDeposit (funds/deposit_entry.h), which
// forms the message with deposits::FormDepositReference.
#include "platform/link.h"
#include "funds/deposit_entry.h"
#include "platform/window_base.h"

#include <functional>

class QLabel;
class QPlainTextEdit;
struct ROptions;
namespace db { class Database; }

namespace funds {
// The bank data shown for `currency` ("EUR"/"USD", any case), deciphered
// from the enciphered settings; IBAN and BIC empty for any other currency.
struct FiatBankData {
    QString name, iban, swift;
    QStringList address;  // four lines
};
FiatBankData fiatBankData(const ROptions& options, const QString& currency);
} // namespace funds

class TForm83 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm83(QWidget* parent = nullptr);

    // Sets the fields (the account, the currency, the message) and shows the
    // window modally.
    void Open(const funds::DepositOpening& opening, const QString& message);

    void setDatabase(db::Database* database) { database_ = database; }

    // Shows the fiat FAQ window (set at start-up).
    platform::Link<void()> showFaq{this, "showFaq"};

    // The host windows' timer switches (funds::setDepositHostTimers).
    funds::DepositHosts hosts{this, "hosts"};

    QString priznak;
    // The opener's gates (funds::DepositOpening::gate), read again by the
    // copy commands after the window's own: the fiat-deposit permission as
    // the tables hold it then.
    funds::DepositGate gate;
    QLabel* Label1 = nullptr;           // "EUR" or "USD"
    QPlainTextEdit* RichEdit1 = nullptr;  // the message to recipient
    QLabel* NameValue = nullptr;
    QLabel* AddressValue = nullptr;
    QLabel* IbanValue = nullptr;
    QLabel* SwiftValue = nullptr;
    QLabel* IbanTick = nullptr;
    QLabel* MessageTick = nullptr;
    QLabel* Reminder = nullptr;
    platform::ClickLabel* CopyIban = nullptr;
    platform::ClickLabel* CopyMessage = nullptr;
    platform::ClickLabel* MessageInfo = nullptr;
    platform::MenuEntry faqEntry, closeEntry;

    void CopyIbanClick();
    void CopyMessageClick();
    void FaqClick();
    // True when the last showing was refused ("Fiat deposit is not allowed").
    bool refused() const { return refused_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // The window's own gate and the opener's read now: true (and the text
    // said) when one refuses.
    bool refusedNow() const;
    bool refused_ = false;
    db::Database* database_ = nullptr;
};
