#pragma once
// The consumer account's "New payment" card (Card1 of TForm94): the kind of
// destination, the partner, the coin and its target address, the amount
// (typed or derived from a fiat amount), the figures and the five-bar chart,
// the symbols and messages, once or on a schedule, the confirmation and the
// commands "Sign now" and "Add for signature". The rules are
// payment_card_rules.h's; the card holds only controls and their wiring.
#include "consumer_account/consumer_account_records.h"
#include "consumer_account/payment_card_rules.h"
#include "consumer_account/payment_orders.h"
#include "consumer_account/templates.h"
#include "core/numeric.h"
#include "core/window_read.h"
#include "exchange/exchange_records.h"
#include "platform/window_base.h"

#include <QObject>

#include <functional>
#include <optional>
#include <tuple>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QCPBars;
class QFrame;
class QLineEdit;
class QRadioButton;
class QRegularExpressionValidator;
class QTimer;
class TForm94;
class TQuillmontApi;
namespace platform {
class ReadNote;
struct BalanceMove;
}

namespace consumer_account {

// A stored payment template as the card applies it (the template cards fill
// it from their rows). Every text is plain.
struct PaymentCardFill {
    int paymentKind = 0;          // PaymentIndex 0..5
    QString partnerName;          // the partner listed under this name (empty: the box is left alone)
    QString coin;
    Decimal amount;               // kept as stored, with the fiat format too
    bool fiat = false;
    Decimal fiatAmount;
    QString fiatCurrency;         // the template's, or the bank currency without the fiat format
    QString fiatMode;             // "calc" or "change"
    QString symbols[5];           // variable, constant, specific symbol, message, payer's reference
    QString templateName;
    bool repeat = false;
    RSchedule schedule;           // used when `repeat`
};

// A stored template's fill as the card applies it. An external payment's
// address and tag are not filled: they are typed again.
PaymentCardFill CardFillOf(const PaymentTemplateFill& f);

class PaymentCard : public QObject {
    Q_OBJECT
public:
    PaymentCard(TForm94* window, QWidget* card);

    // ---- Controls ------------------------------------------------------------------------
    platform::MenuEntry kinds[kPaymentKinds];  // the six destination captions
    QLabel* Label18 = nullptr;                 // "Quillmont partner :"
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr;
    platform::ClickLabel* noticeIcon = nullptr;  // opens TForm106
    QLabel* offlineLine = nullptr;
    // Under the coins: the destination's deposit addresses could not be read
    // (no coin listed then is no destination without addresses).
    platform::ReadNote* addressesNote = nullptr;
    QLabel *addressCaption = nullptr, *tagCaption = nullptr;
    QLineEdit *Edit15 = nullptr, *Edit16 = nullptr;
    platform::ClickLabel *copyAddress = nullptr, *pasteAddress = nullptr, *clearAddress = nullptr;
    platform::ClickLabel *copyTag = nullptr, *pasteTag = nullptr, *clearTag = nullptr;
    platform::IconLabel *addressTick = nullptr, *tagTick = nullptr;
    // Figures: captions and values.
    platform::ClickLabel *balanceCaption = nullptr, *reservedCaption = nullptr, *feeCaption = nullptr,
                         *minAmountCaption = nullptr, *minCaption = nullptr, *maxCaption = nullptr;
    QLabel *Label66 = nullptr, *Label67 = nullptr, *Label68 = nullptr, *Label69 = nullptr, *Label70 = nullptr,
           *Label71 = nullptr;  // Balance, Reserved, Fee >=, Min amount, Min, Max
    // Under the figures: what the coin's figures need and the shared reads
    // did not give (its blockchain fee, a minimum trade size), said once on
    // the card while it lasts, never by a box per keystroke.
    QLabel* feeNote = nullptr;
    // While the card shows, its figures follow their sources (followFigures):
    // a pass of the shared reads that brings the figures back (or loses them)
    // shows within one tick, and each tick reads the coin's balance and
    // reserved balance again off the window thread, with nothing chosen again.
    QTimer* followTimer = nullptr;
    QCustomPlot* DBChart1 = nullptr;
    QCPBars* bars[5] = {};
    QLabel* chartLegend = nullptr;
    QFrame* Panel4 = nullptr;
    QLineEdit* NumberBox1 = nullptr;
    platform::ClickLabel* warningIcon = nullptr;   // opens TForm104
    platform::ClickLabel* unconfirmed = nullptr;   // "Check I CONFIRM AMOUNT ..."
    QLineEdit* texts[5] = {};                      // Edit1..Edit5
    QLabel* textCaptions[5] = {};
    QLabel *templateCaption = nullptr, *templateNameCaption = nullptr;
    QLineEdit* Edit6 = nullptr;
    platform::MenuEntry saveTemplate;
    QRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    platform::ClickLabel* onlyOnceCaption = nullptr;
    platform::MenuEntry scheduleEntry;
    QLabel* scheduleSummary = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    platform::ClickLabel* confirmCaption = nullptr;
    platform::MenuEntry signNow;            // Image21 / Label12
    platform::MenuEntry addForSignature;    // Image23 / Label16
    QCheckBox* CheckBox4 = nullptr;         // "Activate fiat format"
    QFrame* fiatPanel = nullptr;
    platform::ClickLabel* fiatSlide = nullptr;
    QLineEdit* NumberBox3 = nullptr;
    QLabel* Label165 = nullptr;
    platform::ClickLabel *UpDown2Up = nullptr, *UpDown2Down = nullptr, *fiatInfo = nullptr;
    QRadioButton *RadioButton8 = nullptr, *RadioButton9 = nullptr;

    // ---- Operations ------------------------------------------------------------------------
    void NewPaymentFormat();
    void LoadPartners();
    void PaymentChange();
    void choosePaymentKind(int kind);  // a destination caption
    void ComboBox1Change();
    // The destination's coins: an external payment's at once (the
    // withdrawable coins); the deposit addresses of the partner or of the
    // investor's own account read off the window thread (worker 151,
    // TLoadCurrenciesRead), listed when they answer for the destination still
    // chosen. Until then no coin is listed and the commands wait.
    void LoadCurrencies();
    bool addressesReading() const { return addressesReading_; }
    void ComboBox2Change();
    // The coin's figures: address, tag, notice and fees at once; the balance
    // and the reserved balance read off the window thread (worker 100),
    // shown with "Max : " when they answer for the coin still chosen. Until
    // then the commands wait (SendAllowed).
    void LoadAddress();
    void NumberBox1Change();
    void CheckBox2Click();
    void CheckBox4Click();
    void NumberBox3Change();
    void UpDown2Changing();
    void RadioButton1Click();
    void RadioButton2Click();
    void Schedule();
    // The follower's tick: the checks over the shared reads as they stand
    // (Control_1), and the coin's balance and reserved balance read again off
    // the window thread (worker 100, ReadCoinFigures) unless a coin choice's
    // read is on its way. Their answer shows as current and re-judges the
    // amount typed (the amount and the confirmation stay); a balance read
    // that fails keeps the balance and "Max : " shown, marked as not current,
    // and nothing is paid on them (kBalanceUnavailable); a reserved balance
    // not read keeps the one shown, marked.
    void followFigures();
    // A command's outcome that moved the chosen coin's balance on the account.
    void followMove(const platform::BalanceMove& move);
    // The checks, over the coin's figures as the shared reads give them now
    // (followSharedReads first).
    void Control_1();
    // The coin's figures follow the shared reads: when the currencies the
    // last pass read give the chosen coin another blockchain fee (read again,
    // or no longer read) or another offline notice, or the last service fee
    // met a figure not read, they are worked out again as a coin choice does
    // (the balance, the reserved balance and the amount stay); a change of
    // the fees shown clears the confirmation.
    // Whether the fees shown changed.
    bool followSharedReads();
    // The fees the card shows (blockchain fee, service fee, whether it was
    // worked out, "Min : ", the offline notice).
    using FeesShown = std::tuple<exchange::Figure, Decimal, bool, Decimal, QString>;
    FeesShown feesShown() const;
    // After the investor's "Yes": the card brought to the shared reads as
    // they stand (Control_1), why nothing may be stored now: a read its
    // figures come from fails (FiguresRefusals), or the fees shown are no
    // longer `atCommand`, those shown when the command was given
    // (kFeesChanged). Empty: takeValues.
    QString refusalAtTake(const FeesShown& atCommand);

    // Sets the card from a stored template, in this order: fiat values,
    // kind, partner, coin, the stored amount, texts, template name and
    // schedule. The coin and the amount wait for the destination's coins
    // while they are read (an investor's own choice of kind, partner or
    // template meanwhile drops them). The confirmation stays cleared.
    void applyTemplate(const PaymentCardFill& fill);
    // The blank "Template" entry: the first partner and coin, amount 0,
    // texts and template name empty, "Only once"; kind and fiat stay.
    void clearTemplateFill();
    // What "Save as template" stores of the card.
    TemplateValues templateValues() const;

    // The values an order stores, taken when the investor answered "Yes";
    // nullopt when no partner (kind 0) or no coin is chosen, while the
    // coin's balance is not known (being read, or unreadable), when the
    // service fee was not worked out, when the shared currencies read does
    // not give the blockchain fee shown (not read, or another one since), or
    // while a shared read the figures come from fails (FiguresRefusals).
    std::optional<OrderValues> takeValues(OrderMode mode) const;
    // After a stored order: amounts 0, the fiat format off (the amount typed
    // in the coin again), texts cleared, the reserved figure shown anew, then
    // as after an amount change: confirmation cleared, commands hidden, the
    // checks run on amount 0 (commands disabled).
    void resetAfterStore(const Decimal& reserved);

    // Read by the checks and the workers.
    Decimal amount() const;
    Decimal fiatAmount() const;
    QString coin() const;
    const PaymentFigures& figures() const { return figures_; }
    QStringList messages() const { return lastCheck_.messages; }
    bool feeComputed() const { return feeComputed_; }
    BalanceState balanceState() const { return balanceState_; }

    // The window's own fiat conversion over the cached tickers.
    Decimal CALCULATE_Ammount(const QString& Sell_Coin, const QString& Buy_Coin, const Decimal& Fee,
                              const Decimal& Sell_ammount) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build(QWidget* card);
    // The balance and the reserved balance of the coin chosen (ReadCoinFigures).
    void readBalance(const QString& coin);
    void applyChosen(const CoinFigures& figures);
    void applyBalance(const BalanceAnswer& answer);
    AddressFilter addressFilter(const TQuillmontApi& api) const;
    // The coins are listed: the first chosen (or none), then a template's
    // coin and amount waiting for them.
    void coinsListed();
    void finishTemplate();
    // The coin a schedule names: a template's waiting for the coins, else the one chosen.
    QString scheduleCoin() const;
    // The follower's read of the coin's balance and reserved balance
    // (ReadCoinFigures), none while a coin choice's read is on its way.
    void readFollowed(workers::WindowRead::Start how);
    void applyFollowed(const CoinFigures& figures);
    void showBalance();
    // "Reserved : " as read for the coin chosen (`read` false: its last read
    // failed, the figure shown before is kept, marked).
    void showReserved(bool read);
    void applyKindLook();
    void setTextsVisible(bool on);
    void setTemplateControlsVisible(bool on);
    void setAmount(const Decimal& value);
    void redrawBars();
    void computeFee();
    // The coin's figures from the shared reads as they stand: blockchain fee
    // and notice, the service fee, "Min amount : " and "Min : ".
    void showFees();
    void showFeeNote();
    // The fee figures marked as not current while a read they come from fails.
    void markFigures();
    // Why the figures of the coin shown come from a shared read that fails now.
    QStringList figuresRefusals() const;
    void applyConfirmation();
    void textChanged(QLineEdit* edit);
    void fiatToAmount(bool capped);
    bool connected() const;

    TForm94* w_;
    QRegularExpressionValidator* amountDecimals_ = nullptr;  // NumberBox1's
    PaymentFigures figures_;
    Decimal minimum_, maximum_;
    // What the figures shown were worked out with, taken from the shared
    // reads at every computation (followSharedReads): the chosen coin's
    // blockchain fee (nullopt: the currencies' answer lacked it), and whether
    // the service fee was worked out and met a minimum trade size not read.
    exchange::Figure blockchainFee_;
    bool feeComputed_ = true;
    bool minTradeSizeMissing_ = false;
    // The shared reads as they stood when the figures were worked out, and
    // those of them that fail now (said in the note, refusing the commands).
    FigureReadsSeen readsSeen_;
    QStringList notCurrent_;
    // The amount was converted from the fiat amount at prices whose read
    // failed: converted again once it answers.
    bool fiatHeld_ = false;
    QWidget* card_ = nullptr;
    workers::WindowRead* balanceRead_ = nullptr;
    workers::WindowRead* addressesRead_ = nullptr;
    bool addressesReading_ = false;  // the destination's addresses are read
    bool addressesLost_ = false;     // the card left while they were read
    std::optional<PaymentCardFill> pendingFill_;  // a template's coin and amount waiting for the coins
    BalanceState balanceState_ = BalanceState::Known;
    bool balanceLost_ = false;  // the card left while its balance was read, or it moved meanwhile
    bool capPending_ = false;   // a typed fiat amount waits for the balance to be capped at
    QString offline_;           // the coin's offline notice
    ControlOutcome lastCheck_;
    bool filling_ = false;   // programmatic changes do not clear the confirmation twice
};

} // namespace consumer_account
