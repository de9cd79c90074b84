#pragma once
// The consumer account's deposit cards: the crypto deposit card (Card12)
// with its coin-list worker, the fiat deposit card (Card11), and the Balance
// card's two deposit commands, which open the deposit windows of the funds
// folder with the consumer account's data.
#include "consumer_account/deposit_rules.h"
#include "core/window_read.h"
#include "core/worker.h"
#include "platform/window_base.h"

#include <QObject>

#include <optional>
#include <QStringList>

#include <functional>

class QComboBox;
class QTimer;
class QLineEdit;
class QPlainTextEdit;
class TForm94;
struct TAddress;

namespace consumer_account {


// Worker 53: the coins of the crypto deposit card, from the cached market
// rows (its own copy of the selection), and the minimal deposits of every
// coin read on its own connection, handed to `deliver` on the window thread.
struct CoinPass {
    int number = 0;
    QStringList coins;  // "BTC" first
    std::optional<MinimalDeposits> minimums;  // nullopt: they could not be read
};
class TPrint_CurrenciesThread final : public workers::Worker {
public:
    static workers::WorkerId Id();
    TPrint_CurrenciesThread(int number, std::function<void(const CoinPass&)> deliver,
                            workers::WorkerEnv env = workers::WorkerEnv::current());

protected:
    void Execute() override;

private:
    int number_;
    std::function<void(const CoinPass&)> deliver_;
};

// The consumer account's deposit addresses, read with its stored pair
// (`prefix`, `ak`, `sc` as stored; unwrapped for the call only); nullopt when
// the exchange did not give them. On any thread; it opens no database
// connection.
std::optional<TAddresses> readDepositAddresses(const QString& prefix, const QString& ak, const QString& sc);

// The payment reference of the investor's bank currency over the account's
// addresses (`login` and `bankCurrency` plain): empty, with the message why
// (`refusal`), when there is no address or the addresses were not read.
struct PaymentReference {
    QString reference;
    QString refusal;
};
PaymentReference paymentReferenceOf(const QString& login, const QString& bankCurrency,
                                    const std::optional<TAddresses>& addresses);

class CryptoDepositCard : public QObject {
    Q_OBJECT
public:
    CryptoDepositCard(TForm94* window, QWidget* card);

    QComboBox* ComboBox10 = nullptr;
    QLabel *Label236 = nullptr, *Label237 = nullptr, *Label238 = nullptr, *Label241 = nullptr, *Label242 = nullptr,
           *Label245 = nullptr, *tagCaption = nullptr;
    QPlainTextEdit *Memo2 = nullptr, *Memo3 = nullptr;
    QLabel* addressNotice = nullptr;  // a failed address read says so here
    platform::ClickLabel *Image82 = nullptr, *Image84 = nullptr, *Image86 = nullptr;
    platform::IconLabel *Image83 = nullptr, *Image85 = nullptr;
    platform::MenuEntry showAll;   // Image87 / Label243 "Show all addresses"
    platform::MenuEntry generate;  // Label244 "Generate new"
    QWidget *row1 = nullptr, *row2 = nullptr, *row4 = nullptr;  // notice, warning row, tag rows
    QString depositadr;

    // Entering the card: its look, copy icons hidden.
    void enter();
    // Starts worker 53 (when the run flag is set); a newer pass replaces a running one.
    void Print_Currencies();
    // A coin chosen: its notice, address and minimum from what the card
    // holds; nothing is read but the account's addresses when none are held.
    void ComboBox10Change();
    // Clears the address shown and shows the address of the coin in
    // Label236 from the account's addresses read in this showing; when none
    // are held, reads them off the window thread (worker 99), and the answer
    // fills the card while that coin is still chosen. While it runs nothing
    // can be copied.
    void LoadAddress2();
    bool addressReading() const { return addressReading_; }
    // While the card shows an address that could not be read (or not whole),
    // each tick reads it again off the window thread, the address shown meanwhile
    // kept; its answer fills the card as LoadAddress2's does.
    QTimer* followTimer = nullptr;
    void followAddress();
    void Label243Click();
    void Label244Click();
    void Image82Click();
    void Image84Click();
    void Image86Click();

    int passesStarted() const { return started_; }
    int passShown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyPass(const CoinPass& pass);
    void readAddresses(workers::WindowRead::Start how);
    static AddressAnswer answerFor(const QString& coin, const std::optional<TAddresses>& addresses);
    void applyAddress(const AddressAnswer& answer);
    void showAddress(const AddressView& v);
    TForm94* w_;
    QWidget* card_;
    workers::WindowRead* addressRead_ = nullptr;
    int started_ = 0, shown_ = 0;
    bool addressReading_ = false;
    bool addressLost_ = false;  // the card left while its address was read
    quint64 addressReads_ = 0;
    std::optional<AddressAnswer> lastAnswer_;  // the answer shown (none: none yet for the coin)
    std::optional<TAddresses> addresses_;      // the account's addresses read in this showing
    std::optional<MinimalDeposits> minimums_;  // as the coin list's pass read them
};

class FiatDepositCard : public QObject {
    Q_OBJECT
public:
    FiatDepositCard(TForm94* window, QWidget* card);

    QLabel *Label216 = nullptr, *Label225 = nullptr, *Label228 = nullptr, *Label229 = nullptr, *Label230 = nullptr,
           *Label231 = nullptr, *Label233 = nullptr, *Label261 = nullptr, *notice = nullptr;
    QLineEdit* Edit19 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    platform::ClickLabel *Image77 = nullptr, *Image80 = nullptr;
    platform::IconLabel *Image78 = nullptr, *Image81 = nullptr;

    // Fills the card from the settings at once; the message to the
    // recipient (the payment reference) follows from the bank currency's
    // deposit address, read off the window thread (worker 150).
    void fill();
    void Image77Click();
    void Image80Click();

private:
    void readReference();
    TForm94* w_;
    workers::WindowRead* referenceRead_ = nullptr;
};

// The payment reference of the investor's bank currency, read from the
// exchange; empty (and the message shown) when there is no address or the
// addresses could not be read. `why` receives that message.
QString consumerPaymentReference(QString* why = nullptr);

// The Balance card's commands: "Deposit" (Label147) and the fiat command (Label145).
void balanceDepositCommand(TForm94& w);
void balanceFiatDepositCommand(TForm94& w);

} // namespace consumer_account
