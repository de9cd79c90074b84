#pragma once
// The consumer account's "New encashment" card (Card6): an order that draws
// a coin from the consumer account of a partner who allowed the investor to
// encash, into the investor's own consumer account. The partners come from
// worker 47 (TLoadEncashPartnersThread); the coin list is the investor's own
// deposit addresses; the figures, fiat format, schedule, checks and texts
// follow the payment card; "Sign now" (after the mailed code) and "Add for
// signature" store the row through workers 42 and 44 (payment_workers.h). Its templates are
// saved and filled here too. The rules are encashment_card_rules.h's and
// templates.h's.
#include "consumer_account/encashment_card_rules.h"
#include "consumer_account/payment_workers.h"
#include "consumer_account/service_fee.h"
#include "consumer_account/templates.h"
#include "core/worker.h"
#include "exchange/exchange_records.h"
#include "platform/window_base.h"

#include <QObject>

#include <functional>
#include <optional>
#include <tuple>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;
class TForm94;
namespace platform { class ReadNote; }
namespace workers { class WindowRead; }

namespace consumer_account {

class TForm97;
struct OwnAddresses;

// Worker 47: the partners who allow the investor to encash, read on its own
// connection (names included), handed to the window thread.
class TLoadEncashPartnersThread final : public workers::Worker {
public:
    static workers::WorkerId Id();
    TLoadEncashPartnersThread(std::function<void(const QList<RPartner94>&)> deliver,
                              workers::WorkerEnv env = workers::WorkerEnv::current());

protected:
    void Execute() override;

private:
    std::function<void(const QList<RPartner94>&)> deliver_;
};

class EncashmentCard : public QObject {
    Q_OBJECT
public:
    EncashmentCard(TForm94* window, QWidget* card);

    // ---- Controls ----------------------------------------------------------------
    QWidget* card = nullptr;
    QComboBox* ComboBox5 = nullptr;  // "From Quillmont partner"
    QComboBox* ComboBox7 = nullptr;  // coin
    QDoubleSpinBox* NumberBox2 = nullptr;
    QLabel *LabelAddressCaption = nullptr, *LabelTagCaption = nullptr;
    platform::ClickLabel *Label101 = nullptr, *Label102 = nullptr;  // address and tag (click copies)
    QLabel *TickAddress = nullptr, *TickTag = nullptr;
    platform::ClickLabel *LabelFeeCaption = nullptr, *LabelMinAmountCaption = nullptr, *LabelMinCaption = nullptr;
    QLabel *LabelFee = nullptr, *LabelMinAmount = nullptr, *LabelMin = nullptr;
    // Under the figures: what the coin's figures need and the shared reads
    // did not give (its blockchain fee, a minimum trade size), said once on
    // the card while it lasts, never by a box per keystroke.
    QLabel* feeNote = nullptr;
    // While the card shows, its figures follow the shared reads
    // (followSharedReads) within one tick, with nothing chosen again.
    QTimer* followTimer = nullptr;
    platform::ClickLabel* ImageNotice = nullptr;   // the coin's notice
    // Under the coins: the investor's own deposit addresses could not be read
    // (no coin listed then is no account without addresses).
    platform::ReadNote* addressesNote = nullptr;
    QString noticeText;                            // the notice with our name
    QString offlineLine;
    QLineEdit *Edit8 = nullptr, *Edit9 = nullptr, *Edit10 = nullptr, *Edit11 = nullptr, *Edit12 = nullptr;
    QComboBox* ComboBox8 = nullptr;  // "Template"
    QLineEdit* Edit13 = nullptr;     // "Template name"
    platform::MenuEntry saveTemplate;  // "Save as template"
    QRadioButton *RadioButton3 = nullptr, *RadioButton4 = nullptr;
    platform::ClickLabel* LabelOnlyOnce = nullptr;
    platform::MenuEntry scheduleEntry;  // "Schedule"
    QCheckBox* CheckBox3 = nullptr;     // "I confirm amount and fees"
    platform::ClickLabel* LabelConfirm = nullptr;
    platform::ClickLabel* ImageUnconfirmed = nullptr;
    platform::ClickLabel* ImageWarning = nullptr;  // opens the check messages
    platform::MenuEntry signNow;          // Image22 / Label93
    platform::MenuEntry addForSignature;  // Image24 / Label94
    QWidget* Panel19 = nullptr;           // amount panel
    QCheckBox* CheckBox5 = nullptr;       // fiat format
    QDoubleSpinBox* NumberBox4 = nullptr;
    QLabel* Label169 = nullptr;           // fiat currency
    platform::ClickLabel *UpDown1Up = nullptr, *UpDown1Down = nullptr;
    QRadioButton *RadioButton10 = nullptr, *RadioButton11 = nullptr;  // "Calc", "Change"
    platform::ClickLabel *LabelCalc = nullptr, *LabelChange = nullptr;
    platform::ClickLabel* ImageFiatNotice = nullptr;

    // ---- What the card shares with the window ----------------------------------------
    // The check messages of the last Control_1_Encash (TForm104's list).
    QStringList checkMessages;
    // The shared pop-ups; by default plain message boxes. The composition
    // root may point them at the pop-up windows.
    std::function<void(const QStringList&)> showChecks;
    std::function<void(const QString&)> showNotice;
    std::function<void()> showFiatNotice;
    // Where an encashment template's box load comes from (for tests: counts).
    int partnersLoadsShown() const { return partnerLoads_; }

    // ---- Operations ------------------------------------------------------------------
    void NewEncashFormat();
    void LoadEncashPartners();
    void applyPartners(const QList<RPartner94>& partners);
    // The encasher chosen (again, or the only one offered): the coins listed
    // again from the addresses read (the investor's own, whoever encashes),
    // the coin chosen and its amount kept.
    void ComboBox5Change();
    // The investor's own deposit addresses, read off the window thread
    // (worker 152, TLoadEncasherCurrenciesRead): no coin is listed until they
    // answer, and the commands wait for them.
    void LoadEncasherCurrencies();
    bool addressesReading() const { return addressesReading_; }
    void ComboBox7Change();
    void LoadEncasherAddress();
    void NumberBox2Change();
    void CheckBox3Click();
    void CheckBox5Click();
    void NumberBox4Change();
    void UpDown1Changing();
    void RadioButton3Click();
    void RadioButton4Click();
    void ScheduleEncash();
    // The checks, over the coin's figures as the shared reads give them now
    // (followSharedReads first).
    void Control_1_Encash();
    // The coin's figures follow the shared reads: when the currencies the
    // last pass read give the chosen coin another blockchain fee (read again,
    // or no longer read) or another offline notice, or the last service fee
    // met a figure not read, they are worked out again as a coin choice does
    // (the amount stays), also after any pass since they were (its prices,
    // minimums or state); an amount converted from a fiat amount at prices
    // whose read failed is converted again once it answers; a change of the
    // fees shown clears the confirmation. Whether the fees shown changed.
    bool followSharedReads();
    // The fees the card shows ("Fee >=", "Min amount : ", "Min : ", the
    // blockchain fee, whether the service fee was worked out, the offline
    // line) and the amount.
    using FeesShown = std::tuple<exchange::Figure, Decimal, Decimal, Decimal, bool, QString, Decimal>;
    FeesShown feesShown() const;
    // After the investor's "Yes": the card brought to the shared reads as
    // they stand (Control_1_Encash), why nothing may be stored now: a read
    // its figures come from fails (FiguresRefusals), or the fees shown are no
    // longer `atCommand`, those shown when the command was given
    // (kFeesChanged). Empty: values().
    QString refusalAtTake(const FeesShown& atCommand);
    // "Sign now": the gates, the code mail and the code window ("EncashSign").
    bool EncashSign1();
    // After a correct code: worker 42.
    bool Make_EncasheSignature();
    // "Add for signature": worker 44 (connection and monthly fee first).
    bool Encash_Add_To_Signature();
    // The values a stored encashment takes; nullopt without partner or coin,
    // when the service fee was not worked out, when the shared currencies
    // read does not give the blockchain fee shown (not read, or another one),
    // or while a shared read the figures come from fails (FiguresRefusals).
    std::optional<EncashCardValues> values() const;
    // The reset after a stored encashment.
    void resetAfterStore();

    // Templates.
    void Save_EncashTemplate();
    TemplateValues templateValues() const;
    // The "Template" box listed again after a command (a save, a delete),
    // then case B of the fill.
    void LoadEncashTemplates();
    // The box read off the window thread when the card opens (worker 153,
    // TLoadEncashTemplatesRead): the box only, what the investor chose or
    // typed meanwhile stays.
    void readEncashTemplates();
    void Fill_EncashTemplate();
    void applyFill(const EncashTemplateFill& f);
    // The schedule dialog (TForm97) opened by "Schedule".
    TForm97* scheduleDialog() const;

    Decimal amount() const;
    void setAmount(const Decimal& a);
    bool controlsEnabled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The texts, schedule and fiat fields an order and a template take alike.
    template <class Values> void takeShared(Values& v) const;
    void build();
    void setConfirmed(bool on);
    void limitText(QLineEdit* edit);
    void setFigures(const EncashFigures& f);
    // The service fee of `quantity` over the shared reads; sets feeComputed_
    // and minTradeSizeMissing_ and the note.
    RCalFee fee(const QString& coin, const Decimal& quantity);
    // The coin's figures from the shared reads as they stand: blockchain fee
    // and notice, the service fee, "Fee >=", "Min amount : " and "Min : ".
    void showFees(const QString& coin);
    void showFeeNote();
    // The fee figures marked as not current while a read they come from fails.
    void markFigures();
    QStringList figuresRefusals() const;
    void setCardEnabled(bool on);
    void notePartnerChoice();
    void applyOwnAddresses(const OwnAddresses& answer);
    // The coins from the addresses read: the coin chosen while it is listed
    // (its amount kept), else the first.
    void listCoins();
    void chooseCoin(const QString& coin);

    TForm94* window_ = nullptr;
    Decimal min_;        // "Min : " as computed when the coin was chosen
    Decimal minAmount_;
    Decimal feeAtLeast_;
    bool busy_ = false;  // programmatic changes run no handlers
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
    int partnerLoads_ = 0;
    int partnerPass_ = 0;
    // The partner the investor chose in this showing (his pick, a template
    // he chose): the partners list's answer keeps him while he is listed.
    std::optional<RPartner94> partnerChosen_;
    workers::WindowRead* addressesRead_ = nullptr;
    workers::WindowRead* templatesRead_ = nullptr;
    bool addressesReading_ = false;
    // A template's coin and amount chosen while the coins were read.
    struct PendingFill {
        QString coin;
        Decimal amount;
    };
    std::optional<PendingFill> pendingFill_;
};

} // namespace consumer_account
