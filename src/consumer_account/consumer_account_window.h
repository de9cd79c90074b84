#pragma once
// The consumer account window (TForm94, "Consumer account"): the side menu
// of the consumer account beside its fourteen cards, the gates that grey out
// the menu, the loading of a card while the mouse rests on its caption, the
// three 60-second timers, the Trader card's frame hook and the Balance card.
// The other cards are filled by their own operations (entry points below).
#include "consumer_account/balance_card.h"
#include "consumer_account/consumer_account_gates.h"
#include "consumer_account/consumer_account_records.h"
#include "consumer_account/templates.h"
#include "core/numeric.h"
#include "core/window_read.h"
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/window_base.h"

#include <QList>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class QTimer;
class TForm155;
namespace db { class Database; }
namespace consumer_account { class ForSignatureCard; class PaymentCard; }
namespace consumer_account {
class AutotradeDepositsCard;
class CryptoDepositCard;
class FiatDepositCard;
class MonthlyFeeCard;
class EncashmentCard;
class TemplateListCard;
class HistoryCard;
class StandingOrdersCard;
}

// The New payment card's side of the payment templates, set where that card
// is built: `loaded` fills its "Template" box from TForm94::TemplateTable
// (worker 46 has just replaced it), `fill` fills the card from a template
// (nullopt: the blank entry, the card's reset).
struct PaymentTemplateHooks {
    std::function<void(const TTemplateList&)> loaded;
    std::function<void(const std::optional<RTemplate>&)> fill;
};

// What the Trader card hands to the quick-trade frame mounted on it.
struct TraderFrameHost {
    QWidget* card = nullptr;      // Card14, the frame's parent
    QString AK_Glob, SC_Glob;     // the consumer account's stored (wrapped) pair
    QString Priznak_Glob;         // "form94"
};
// The quick-trade frame's side of the Trader card, set by the composition
// root once the frame exists. `prepare` runs the frame's Create and stops its
// two timers (before the card shows); `show` takes the pair and runs the
// frame's FormShow (after). The frame reaches back through
// TForm94::isTraderCardActive() and, when the monthly fee is unpaid,
// TForm94::Label149Click().
struct TraderFrameHooks : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    platform::Link<void()> prepare{this, "prepare"};
    platform::Link<void(const TraderFrameHost&)> show{this, "show"};
};

class TForm94 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm94(QWidget* parent = nullptr);
    ~TForm94() override;

    // The windows and the database the window works with (default: the
    // program's holder and manager).
    void setContext(platform::Forms* forms, db::Database* database);

    // ---- Shared state of the cards -------------------------------------------
    // The seven lists are empty at creation; each card fills its own.
    TCurrencies Currencies;
    bool MonthlyFeeEnter = false;
    bool Print_CurrenciesEnter = false;
    int PaymentIndex = 0;
    QString depositadr;
    QList<RPartner94> IndexTable, EncashIndexTable;
    QList<RTemplate> TemplateTable, EncashTemplateTable;
    QList<RAddress94> Address, EncashAddress;
    RSchedule Scheduler, EncashScheduler;
    int ControlListPosition = 0, ControlListCount = 0;
    QString HistoryIDX;
    Decimal Fee_Glob, Fee_Glob_En;
    Decimal Quillmont_fee, Quillmont_fee_En;
    bool BalanceMouseEnter = false, Print_For_SignatureMouseEnter = false, Print_Standing_EncashmentMouseEnter = false,
         Print_EncashTemplatesMouseEnter = false, Print_Standing_OrdersMouseEnter = false,
         Print_TemplatesMouseEnter = false;
    Decimal S1, S2, S3, S5;

    // ---- Controls ---------------------------------------------------------------
    // Follow timers (platform::followWhileShown): each reads while what it
    // refreshes shows.
    QTimer* Timer1 = nullptr;  // Print_History, while the History card shows
    QTimer* Timer2 = nullptr;  // Check_Fee, while the window shows
    QTimer* Timer3 = nullptr;  // ShowBalances, while the Balance card shows
    QWidget* DBChart2 = nullptr;  // the menu's painted background
    QStackedWidget* CardPanel1 = nullptr;
    QWidget *Card1 = nullptr, *Card2 = nullptr, *Card3 = nullptr, *Card4 = nullptr, *Card5 = nullptr,
            *Card6 = nullptr, *Card7 = nullptr, *Card8 = nullptr, *Card9 = nullptr, *Card10 = nullptr,
            *Card11 = nullptr, *Card12 = nullptr, *Card13 = nullptr, *Card14 = nullptr;
    // The side menu, in Entry order (consumer_account::Entry).
    platform::MenuEntry menu[consumer_account::kEntryCount];
    platform::MenuEntry& entry(consumer_account::Entry e) { return menu[int(e)]; }
    // Free entries (open whenever connected) and restricted entries (also
    // closed for a banned investor and while the monthly fee is unpaid).
    platform::MenuEntries alwaysOpen;
    platform::MenuEntries moneyCommands;
    // Alert icons.
    platform::ClickLabel* Image10 = nullptr;  // monthly fee unpaid
    platform::ClickLabel* Image90 = nullptr;  // banned country
    platform::ConnectionIcon* Image92 = nullptr;
    platform::ClickLabel* Image9 = nullptr;   // autotrading of incoming deposits is on
    QLabel* Label216 = nullptr;               // title of the fiat deposit card
    QRadioButton* RadioButton5 = nullptr;     // For signature filter "All"
    QRadioButton* RadioButton12 = nullptr;    // Autotrade deposits "Recommended"
    // "Close".
    platform::ClickLabel* Label140 = nullptr;

    // ---- Balance card (Card9) --------------------------------------------------
    QTableWidget* StringGrid6 = nullptr;
    platform::CurrentRowFollower* balanceRows = nullptr;  // the deposit commands follow StringGrid6's current row
    platform::ClickLabel *Image36 = nullptr, *Image37 = nullptr, *Image38 = nullptr, *Image39 = nullptr;
    QWidget* filterRow = nullptr;
    QLabel* Label152 = nullptr;  // "Find : "
    QLineEdit* Edit14 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    platform::ClickLabel* Label148 = nullptr;  // "Show zero balances"
    platform::MenuEntry filterEntry;           // Image89 "Filter"
    QLabel* Label146 = nullptr;                // the current currency
    platform::MenuEntry depositEntry;          // Image55 / Label147 "Deposit"
    platform::MenuEntry fiatDepositEntry;      // Image54 / Label145 (bank currency)
    platform::ClickLabel* Image56 = nullptr;   // deposit alert
    QLabel* balanceNotice = nullptr;           // the request failed

    // ---- Operations used from outside ---------------------------------------------
    void EnableControls();
    void DisableControls();
    // "Close": stops the three timers and closes the window (also the log-out).
    void Label140Click();
    // "Balance": the Balance entry (also run by the quick-trade frame).
    void Label149Click();
    // The Balance card's balances, read off the window thread
    // (core/window_read.h) and shown in one step (the search and the switch
    // as they are then); the timer's pass starts nothing while a read runs.
    using Start = workers::WindowRead::Start;
    void ShowBalances(Start how = Start::Anew);
    void BalanceClick(const QString& currency);
    void StringGrid6Click();
    // The state the gates decide on, from the connection and the investor.
    consumer_account::GateState gateState() const;
    // Chooses an entry as its caption's click does.
    void choose(consumer_account::Entry e);
    // Timer2's pass (also at showing): the fee gate of New payment, For
    // signature and New encashment.
    void Check_Fee();

    // The Trader card: the gates of the Trader entry, then Card14 with the
    // quick-trade frame prepared for the consumer account.
    void prepareTraderCard();
    static TraderFrameHooks& traderFrameHooks();
    bool isTraderCardActive() const;

    // ---- Entry points of the cards' own operations --------------------------------
    // Each card's own work fills these; here they only announce the load.
    void NewPaymentFormat();
    void NewEncashFormat();
    void Print_Templates();
    void Print_EncashTemplates();
    void Print_Standing_Orders();
    void Print_Standing_Encashments();
    void Print_For_Signature();
    void Load_History();   // starts Timer1
    void Print_History();  // Timer1's pass
    void Print_Currencies();
    void ResetCryptoDepositCard();
    void FillFiatDepositCard();
    void LoadCurrencies2();
    void HideMonthlyFeeCopyMarks();
    void MonthlyFee();
    void DepositCommand();      // Label147 "Deposit"
    void FiatDepositCommand();  // Label145 (bank currency)

    // Operations run by the code window after a match. Each returns whether
    // it started its work; they start nothing until the signing cards are built.
    bool Make_Signature();
    // "Sign now" of New payment: the signing gates, the code mail and the
    // code window waiting for "Sign".
    bool Sign1() { return openSigning(QStringLiteral("Sign")); }
    // "Add for signature" of New payment: no code; the connection and the
    // monthly fee, then worker 45. Returns whether the worker started.
    bool Add_To_Signature();
    bool Make_EncasheSignature();
    bool Sign_All();

    // ---- New payment card (Card1) ------------------------------------------------------
    consumer_account::PaymentCard* payment = nullptr;
    // ---- New encashment card (Card6) and the template cards (Card3, Card7) ---------
    consumer_account::EncashmentCard* encashment = nullptr;
    consumer_account::TemplateListCard* paymentTemplates = nullptr;   // Card3
    consumer_account::TemplateListCard* encashTemplates = nullptr;    // Card7
    bool EncashSign1() { return openSigning(QStringLiteral("EncashSign")); }
    bool Encash_Add_To_Signature();
    // Payment templates of the New payment card: worker 46 loads
    // TemplateTable and hands it to the card; Fill_Template fills the card
    // from the box position; Save_Template saves the card's values with the
    // busy window and the messages, then reloads the box.
    PaymentTemplateHooks paymentTemplateHooks;
    void LoadTemplates();
    int templateBoxLoads() const { return templateBoxLoads_; }
    void Fill_Template(int boxIndex);
    consumer_account::TemplateSave Save_Template(const consumer_account::TemplateValues& values);

    // ---- For signature card (Card2) ------------------------------------------------
    consumer_account::ForSignatureCard* forSignature = nullptr;
    // The signing gates, then the code mail and the code window waiting for
    // `toOpen` ("Sign", "EncashSign", "Sign2"). Returns whether the code
    // window was opened.
    bool openSigning(const QString& toOpen);
    // "Sign all": the rows listed now are the ones its code signs.
    bool Sign2();
    // The deposit, autotrade and monthly-fee cards (their own files).
    consumer_account::MonthlyFeeCard* monthlyFee = nullptr;              // Card10
    consumer_account::FiatDepositCard* fiatDeposit = nullptr;            // Card11
    consumer_account::CryptoDepositCard* cryptoDeposit = nullptr;        // Card12
    consumer_account::AutotradeDepositsCard* autotradeDeposits = nullptr;  // Card13
    // History (Card5), Standing orders (Card4) and Standing encashments (Card8).
    consumer_account::HistoryCard* history = nullptr;
    consumer_account::StandingOrdersCard* standingOrders = nullptr;
    consumer_account::StandingOrdersCard* standingEncashments = nullptr;
    platform::Forms& formsInUse() const;
    db::Database& databaseInUse() const { return database(); }


signals:
    // A card's loading operation started (its name, "ShowBalances", "Print_Templates", ...).
    void loadingStarted(const QString& operation);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FormShow();
    void applyMenu(const consumer_account::MenuState& m, bool includeIcons);
    void hoverEntry(consumer_account::Entry e);
    void showCard(QWidget* card);
    void applyBalancePass(const consumer_account::BalancePass& pass);
    // The card opened anew: nothing of an earlier showing while its first read runs.
    void emptyBalances();
    void rebuildGrid();
    void fillBalanceGrid();
    void setBalanceCommandsVisible(bool on);
    void selectRow(int row);
    void buildBalanceCard();
    db::Database& database() const;

    platform::Forms* forms_ = nullptr;
    db::Database* database_ = nullptr;
    bool connected_ = true;
    int templateBoxLoads_ = 0;
    int templateBoxPass_ = 0;
    workers::WindowRead* balancesRead_ = nullptr;
    TBalances shownBalances_;
};
