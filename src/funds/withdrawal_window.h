#pragma once
// The withdrawal window "Withdraw cryptocurrency" of the four exchange
// product accounts: one class, configured by its member (free trading
// TForm86, swap balance TForm114, deposit distribution TForm127, safe box
// TForm137). The opener sets `Coin`; every show fills the rest: balance,
// blockchain fee, the fee coin's limits, the bank lines of a fiat coin, the
// 100 % share with its service fee and the minimum check. While it shows it
// follows the shared currencies read (its fees shown with the read's state),
// and Send takes the figures it sends from that read at the act. Its own
// reads (the balance and the fiat's ask at the opening, the prices of the fee
// computation) that failed are read again while it shows, off the window
// thread, until they answer: Send is refused meanwhile and offered within one
// tick of their answer, with nothing chosen again.
//
// The rules are in funds/withdrawal_fee.h. The destinations (partners, address
// book, bank, own accounts, external address) fill the address through the
// program's destination filler, and "Send withdrawal request" runs the
// program's request sender: both are registered by the code that owns them.
#include "core/numeric.h"
#include "core/program_state.h"
#include "core/share_choice.h"
#include "funds/withdrawal_fee.h"
#include "platform/balance_moves.h"
#include "platform/link.h"
#include "platform/window_base.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTimer;
class TForm99;
class WithdrawalWindow;
namespace db { class Database; }
namespace workers { class WindowRead; }

// What differs between the members.
struct WithdrawalMember {
    QString componentName;     // "Form86"
    QString product;           // "FT", "SB", "DD", "SF"
    int keyIndex = 0;          // index into Keys of the member's account
    QString openingLog;        // activity-log text at show (empty: none)
    QString coinPrefix;        // the coin line's prefix
    bool ibanForCrypto = true; // IBAN from the *_IBAN_to_crypto options (else EUR_IBAN / USD_IBAN)
    QString bankPrefix;        // "WITHDRAW FT "
    QStringList cardOrder;     // the five cards of the card panel
    bool bookCardBeforeBank = false;  // a fiat coin first makes "Book" the active card
    withdrawal::FeeWording wording;   // pop-up lines 2 and 12
    // The links its registration must set: the opener's timers, stopped
    // while the window shows (all but the safe box), and further work of the
    // close handler (free trading).
    bool pausesOpener = true;
    bool closesOtherWindows = false;
};
enum class WithdrawalProduct { FreeTrading, SwapBalance, DepositDistribution, SafeBox };
const WithdrawalMember& withdrawalMember(WithdrawalProduct product);

// The destinations of a withdrawal (the five destination buttons).
enum class WithdrawalDestination { MyAccounts, Partners, AddressBook, External, Bank };
// Fills a destination of the window (its card, the address and tag fields).
// Registered once by the destinations code; without it the window only
// shows the destination's card (and the bank destination puts IBAN into the
// address field).
using DestinationFiller = std::function<void(WithdrawalWindow& window, WithdrawalDestination destination)>;
void setWithdrawalDestinationFiller(DestinationFiller filler);
bool hasWithdrawalDestinationFiller();
// Sends the request ("Send withdrawal request"). Registered once by the
// request code; without it the command stays disabled.
using RequestSender = std::function<void(WithdrawalWindow& window)>;
void setWithdrawalRequestSender(RequestSender sender);
bool hasWithdrawalRequestSender();

// A wrapped key pair as stored.
struct WithdrawalKey {
    QString ak, sc;
};

class WithdrawalWindow : public platform::WindowBase {
    Q_OBJECT
public:
    WithdrawalWindow(const WithdrawalMember& member, QWidget* parent = nullptr);
    ~WithdrawalWindow() override;

    const WithdrawalMember& member() const { return member_; }
    // The connection guard of the market look-ups and the reads (default: the program's).
    void setDatabase(db::Database* database);

    // ---- Fields -------------------------------------------------------------------
    std::array<WithdrawalKey, 11> Keys;  // 1..10 used
    int AppIdx = 0;
    QString Coin;  // the only input: set by the opener before the show
    QString AfterClose;
    QString WithDrawalAmount;
    QString MaxQuantity;
    QString IBAN;
    // The message to the bank of a withdrawal to the investor's bank account
    // (a fiat coin in its currency; empty otherwise), as the show formed it.
    QString BankMessage;
    Decimal Mnozstvo;
    Decimal MinTradeSize;
    Decimal FT_FeeCurrency_MinTradeSize;
    Decimal FT_FeeCurrency_MinWithdrawal;
    TPartnerList Partners;
    bool working = false;
    // Whether the last minimum check (and the fee computation) allow sending.
    bool sendAllowed() const { return sendAllowed_; }
    // Why Send is refused now (empty while it is allowed); the alert line shows it.
    const QString& refusal() const { return refusal_; }
    // The blockchain fees as last taken from the shared currencies read,
    // with its state: the window shows them so (marked while not current).
    const withdrawal::SharedFees& shownFees() const { return fees_; }
    // The service fee last computed from them (nullopt: not computed).
    const std::optional<Decimal>& serviceFee() const { return serviceFee_; }

    // What "Send withdrawal request" sends, stores and mails, taken when it
    // runs: the window is first brought to the shared read as it stands at
    // that moment (the fees shown again, the service fee computed again when
    // they changed). Refused (nothing to send) while Send is refused, with
    // its reason, and when a figure shown changed just now (kFeeChanged: the
    // investor sees the new figures first).
    struct SendFigures {
        QString refusal;        // empty: the figures below may be sent
        bool changed = false;   // a figure shown changed when the window was brought to the shared read
        Decimal serviceFee;     // in the coin
        Decimal blockchainFee;  // the coin's
        QString total;          // the total line (amount + both fees, at most the balance)
    };
    SendFigures figuresToSend();
    // Brings the fees shown to the shared currencies read as the last pass
    // left it (followTimer runs it while the window shows, except while a
    // submission runs): a fee or a state that changed shows, the service fee
    // is computed again and Send judged again, with nothing chosen again.
    // The window's own reads (the balance the amount is judged by, the
    // prices of the fee and the fiat's ask) are made again then, off the
    // window thread, at every pass; their newest answer computes the fee
    // again and judges the amount (a balance that changed: the share chosen
    // of it, or a typed amount kept as typed, refused while the balance does
    // not cover it). No computation of the fee reads
    // on the window thread: it converts at the tickers last read.
    void followSharedReads();
    QTimer* followTimer = nullptr;

    // ---- Opener hooks (filled by the registration that knows the opener; the
    // member says which it needs: pausesOpener, closesOtherWindows) ----------------
    platform::Link<void()> stopOpenerTimers;
    platform::Link<void()> restartOpenerTimers;
    // Further work of the close handler (the free-trading member closes the
    // deposit-address and partners windows).
    platform::Link<void()> onClosing;
    // The fee-steps pop-up shared by the members (set at registration).
    platform::Link<TForm99*> feeSteps{this, "feeSteps"};

    // ---- Controls -------------------------------------------------------------------
    QLabel* Label3 = nullptr;   // "Withdrawal"
    QLabel* Label2 = nullptr;   // coin line
    QLineEdit* NumberBox1 = nullptr;
    platform::ClickLabel* Image3 = nullptr;  // clear amount
    std::array<QRadioButton*, 4> shareButtons{};  // RadioButton3..6 (25, 50, 75, 100 %)
    std::array<platform::ClickLabel*, 4> shareLabels{};  // Label9..12
    platform::MenuEntry myAccounts, partners, addressBook, external, bank;
    QStackedWidget* CardPanel1 = nullptr;
    QWidget* bookCard = nullptr;
    QWidget* bankCard = nullptr;
    QWidget* partnersCard = nullptr;
    QWidget* meCard = nullptr;
    QWidget* externalCard = nullptr;
    QLineEdit* Edit1 = nullptr;  // address
    QLineEdit* Edit2 = nullptr;  // tag
    // Bank lines (caption, value): IBAN, SWIFT BIC, account currency, message.
    QLabel *Label14 = nullptr, *Label15 = nullptr, *Label47 = nullptr, *Label48 = nullptr;
    QLabel *Label22 = nullptr, *Label23 = nullptr, *Label19 = nullptr, *Label21 = nullptr;
    QLabel* Label35 = nullptr;  // "Address : "
    QLabel* Label36 = nullptr;  // "Tag : "
    QLabel* Label13 = nullptr;  // blockchain fee
    QLabel* Label26 = nullptr;  // service fee
    QLabel* Label20 = nullptr;  // minimal withdrawal
    QLabel* Label6 = nullptr;   // total
    platform::ClickLabel* Image7 = nullptr;  // fee steps
    QLabel* Label28 = nullptr;  // note
    QLabel* Label24 = nullptr;  // alert line
    platform::MenuEntry send;    // Image16 / Label29 "Send withdrawal request"
    platform::MenuEntry cancel;  // Image17 / Label30 "Cancel"

    // ---- Operations -------------------------------------------------------------------
    // The amount box's value; setting it runs NumberBox1Change when it changes.
    Decimal amount() const { return amount_; }
    void setAmount(const Decimal& value);
    void NumberBox1Change();
    void CalculateProfit();
    void MinimalAmount();
    // Chooses a share (0..3: 25, 50, 75, 100 %) as its radio button would
    // (core/share_choice.h): the amount is that share of the balance as read
    // now, worked out again when it is chosen again and at every newer read
    // of the balance while it stands; while the balance is not current the
    // choice waits for its read. An amount typed (or cleared) ends it: no
    // share is left chosen.
    void chooseShare(int index);
    // The share chosen (nullopt: none, the amount is the investor's own) and
    // whether it waits for its balance to be read.
    const std::optional<ShareChoice::Choice>& shareChosen() const { return share_.chosen(); }
    bool shareWaiting() const { return share_.waiting(); }
    // The balance the amount is judged by, as read now (nullopt: not
    // current: its read failed, or a command moved it and its read is on its way).
    std::optional<Decimal> heldBalance() const;
    // A command of this program moved balances (platform/balance_moves.h):
    // the window's own balance marked as not current and read again at once
    // (after the submission when one runs).
    void followMove(const platform::BalanceMove& move);
    // The submission that held `working` ended: a balance moved meanwhile
    // is read now.
    void submissionEnded();
    void Image7Click();
    // The own-account destination: the deposit address of `Coin` of account
    // `i`, read off the window thread (none filled until it answers).
    void Load(int i);
    // The fee coin as configured (deciphered, upper case).
    static QString feeCurrency();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void FormShow();
    void openDestination(WithdrawalDestination destination);
    void showCard(const QString& name);
    void applyFee(withdrawal::FeeVariant variant);
    // The blockchain fees as the shared currencies read holds them now, with
    // its state: the coin's line ("Blockchain fee", the minimal withdrawal)
    // and the fee coin's minimal withdrawal, shown marked while the read is
    // not current, a fee its answer lacked keeping the text shown for the coin
    // marked (nothing when none was). Every fee computation takes them first;
    // Send is refused while they are not usable.
    void takeBlockchainFees();
    // Brought to the shared read (takeBlockchainFees and the service fee
    // computed again when the fees or their state changed): true when a figure
    // shown changed.
    bool bringToSharedRead();
    // The minimum check of `amount` and every refusal of Send, by the
    // figures held (never by the lines shown).
    void judge(const Decimal& amount);
    void setSendAllowed(bool on);
    withdrawal::FeeInput feeInput() const;
    // A fiat coin's minimum trade valued at the fiat's ask (nullopt: not read).
    void takeFiatAsk(const exchange::Figure& ask);
    // What the window's own reads read again gave (the balance when it was
    // not read, the tickers).
    struct OwnReads {
        bool balanceAsked = false;  // the account's balance was asked (a key pair and a coin)
        std::optional<Decimal> balance;
        std::optional<TTickers> tickers;
    };
    // `anew`: a read on its way is dropped (its answer is older than a move).
    void startOwnReads(bool anew = false);
    void takeOwnReads(const OwnReads& reads);
    // The share chosen worked out to `amount`: the amount box, the fee and the
    // minimum check of a share choice.
    void takeShare(const Decimal& amount);
    void applyShare(const ShareChoice::Outcome& outcome);
    // No share chosen: no radio button checked.
    void endShare();

    const WithdrawalMember& member_;
    db::Database* database_ = nullptr;
    Decimal amount_;
    bool sendAllowed_ = false;
    QString refusal_;
    bool balanceRead_ = true;  // false: the account's balance could not be read (its last read failed)
    bool balanceMoved_ = false;  // a command moved the balance since its last read; its read is on its way
    bool readAfterSubmission_ = false;  // moved while a submission ran: read once it ended
    ShareChoice share_;
    bool feeComputed_ = true;
    withdrawal::SharedFees fees_;          // as last taken from the shared read
    std::optional<Decimal> serviceFee_;    // computed from them (nullopt: not computed)
    QString totalText_;                    // likewise (empty: not computed)
    withdrawal::FeeVariant lastVariant_ = withdrawal::FeeVariant::ShareChoice;
    // false: the fiat's ask, which values a fiat coin's minimum, was not read
    // at the opening (its own read): the fee is not computed and Send is
    // refused. The blockchain fees follow the shared read (takeBlockchainFees).
    bool askRead_ = true;
    Decimal fiatBtcMinimum_;  // the minimum trade of "BTC-<FIAT>" a fiat coin's minimum is valued from
    // The tickers last read, the prices of every computation of the fee
    // (the opening's read, then the follower's newest answer; nullopt: not
    // read, nothing converted).
    std::optional<TTickers> tickers_;
    workers::WindowRead* ownReads_ = nullptr;
    workers::WindowRead* ownAddressReads_ = nullptr;  // the "My accounts" destination's
    void showOwnAddress(const std::optional<TAddresses>& addresses);
    bool settingUp_ = false;
};
