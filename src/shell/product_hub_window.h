#pragma once
// The product hub (TForm73): the toolbar the investor reaches after login.
// This class holds the members that the foundation and the product windows
// use; the hub's commands, start and heartbeat are built on it.
#include "core/database.h"
#include "core/investor.h"
#include "platform/link.h"
#include "platform/window_base.h"

#include <QMap>
#include <QPointer>

#include <atomic>
#include <functional>

#include "core/numeric.h"

class QBoxLayout;
namespace workers {
class ChoiceStore;
}
class QStackedWidget;

// What the product windows need to know of the logged-in investor to decide
// which of their commands are open: a banned investor (banned country) and
// an unpaid monthly fee close the commands that move money.
struct ProductAccess {
    bool banned = false;
    bool monthlyFeePaid = true;
};
// By default the values come from the logged-in investor of the program
// state (Banned, and the consumer-account fee flag CA_IsFeePaid); a test or
// another owner can register its own provider.
void setProductAccessProvider(std::function<ProductAccess()> provider);
bool hasProductAccessProvider();
ProductAccess currentProductAccess();
// The access of an investor record (investor::monthlyFeePaid for the fee).
ProductAccess productAccessOf(const RInvestor& investor);

// The common frame of a product window: the side menu (entries added to
// `menu`) beside the card panel, and a status row for its icons.
struct ProductWindowFrame {
    QStackedWidget* cardPanel = nullptr;
    QBoxLayout* menu = nullptr;
    QBoxLayout* status = nullptr;
};
ProductWindowFrame buildProductWindowFrame(platform::WindowBase* window);

class TForm88;
class TForm132;
class TForm133;
class TForm134;
class QThread;
class QTimer;

namespace products { enum class Product; enum class MenuProduct; }
namespace activation { struct RequestResult; }

// What the hub does to windows of the layers above it (registered at
// start-up by the owner of the windows; the program's one instance is
// hubLinks()).
struct HubLinks : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    // Log-out: the "Unlock withdrawals" boxes of the free-trading and the
    // automated-trading options windows are cleared.
    platform::Link<void()> uncheckUnlockBoxes{this, "uncheckUnlockBoxes"};
    // How a window of the log-out list closes when plain closing is not
    // enough (its own close command), by component name ("Form77").
    platform::LinkTable<void()> closers{this, "closers", {"Form6", "Form74", "Form77", "Form94", "Form136", "Form145"}};
    // The automated-trading program choice (shown modally); true when the
    // investor confirmed a program.
    platform::Link<bool()> chooseProgram{this, "chooseProgram"};
    // The regular-savings configuration window, with the bank currency.
    platform::Link<void(const QString& bankCurrencyUpper)> openRegularSavingSettings{this, "openRegularSavingSettings"};
    // Puts the automated-trading option controls to their defaults with
    // writing off (run at the start of every option load).
    platform::Link<void()> resetAutomatedTradingOptions{this, "resetAutomatedTradingOptions"};
    // Options of the automated-trading windows ("OB", "NB1", "TS2", "TS3").
    platform::Link<void(const QString& key, const QString& value)> applyAutomatedTradingOption{
        this, "applyAutomatedTradingOption"};
    // The free-trading chart's main layer (percent) and points per page.
    platform::Link<void(int startPercent, int endPercent)> applyChartPlacement{this, "applyChartPlacement"};
    // Starts the heartbeat worker, or has the running one pass at once;
    // returns its thread (nullptr: not started).
    platform::Link<QThread*()> startHeartbeat{this, "startHeartbeat"};
    // The investor's session ended: the heartbeat takes the marks its checks
    // set off the windows and drops what its passes of that session find.
    platform::Link<void()> heartbeatSessionEnded{this, "heartbeatSessionEnded"};
    // The monthly-fee request of the consumer account.
    platform::Link<void()> withdrawCAFeeRequest{this, "withdrawCAFeeRequest"};
    // Back to the login card (tests observe it here; may stay unset: a fresh login
    // window on the login card, attempt counter "0", 180-second timer
    // restarted, progress 180, main window shown).
    platform::OptionalLink<void()> returnToLogin{this, "returnToLogin"};
    // The tray icon's hint.
    platform::Link<void(const QString&)> setTrayHint{this, "setTrayHint"};
    // Hides the program to the tray: every window minimised, noted as it
    // was (platform::hideToTray).
    platform::Link<void()> minimise{this, "minimise"};
    // Prepares the partner-requests window for requests addressed to the investor.
    platform::Link<void()> preparePartnerRequests{this, "preparePartnerRequests"};
};
HubLinks& hubLinks();

class TForm73 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm73(QWidget* parent = nullptr);
    ~TForm73() override;

    // The windows and the database the hub works with (default: the
    // program's holder and manager).
    void setContext(platform::Forms* forms, db::Database* database);
    platform::Forms& forms() const;
    db::Database& database() const;

    // 1 makes the hub's next showing run the hub start (set by the login-code
    // window); the windows that hide the hub set 0 before showing it again.
    int ShowProcedure = 0;
    // Set to 1 by the program choice window when the investor confirmed.
    int AT_Confirm = 0;
    // The hub closes only while this is 1.
    int ClosePriznak = 0;
    // The heartbeat does its passes only while this is 1.
    std::atomic<int> T10enabled{0};
    // The running heartbeat worker.
    QPointer<QThread> Timer10;
    // The investor key of the logged-in investor.
    QString Too_Glob;
    // Unread messages counted by the heartbeat.
    int NewMessagesCount = 0;

    // Status bar icons: connection (hint "Connection", shown while the
    // connection is down), account not verified, verification requested.
    platform::ConnectionIcon* Image13 = nullptr;
    platform::ClickLabel* Image12 = nullptr;
    platform::ClickLabel* Image17 = nullptr;
    platform::ClickLabel* Image11 = nullptr;  // "Delisting"
    // The investor's name in the status bar.
    QLabel* Label27 = nullptr;
    // The toolbar-caption switch (never shown; starts on).
    platform::ToggleSwitch* ToggleSwitch1 = nullptr;
    // Badges: unread messages (over Messages), partner requests (next to
    // the partners picture); each keeps its place while hidden.
    platform::ClickLabel* Image8 = nullptr;
    platform::ClickLabel* Image10 = nullptr;
    // Public chat: the small picture at the upper right of Messages.
    platform::ClickLabel* Image14 = nullptr;
    static constexpr int kBadgeSize = 18;
    // The ten commands, in their row order.
    platform::MenuEntry investmentSolutions;  // Image2 / Label1
    platform::MenuEntry dailySolutions;       // Image1 / Label2
    platform::MenuEntry businessSolutions;    // Image3 / Label5
    platform::MenuEntry partners;             // Image15 / Label18
    platform::MenuEntry messages;             // Image6 / Label11
    platform::MenuEntry utilities;            // Image22 / Label29
    platform::MenuEntry optionsCommand;       // Image5 / Label13
    platform::MenuEntry legislative;          // Image7 / Label12
    platform::MenuEntry hideToTray;           // Image16 / Label20
    platform::MenuEntry logout;               // Image4 / Label14
    QList<platform::MenuEntry> commands() const;
    // 1-second start timer of the heartbeat.
    QTimer* Timer1 = nullptr;

    platform::Link<QPointer<TForm132>> Form132{this, "Form132"};
    platform::Link<QPointer<TForm133>> Form133{this, "Form133"};
    platform::Link<QPointer<TForm134>> Form134{this, "Form134"};
    platform::Link<QPointer<TForm88>> Form88{this, "Form88"};

    // What a window that hid the hub does when it closes: ShowProcedure := 0,
    // the hub becomes visible and comes to the front.
    void ShowAgain();

    // The hub start (runs on showing while ShowProcedure is 1).
    void FormShow();
    // Applies the product states to every window that shows product tiles.
    void ShowProductStates();
    // The seven menu state labels ("enabled"/"disabled").
    void RefreshApp();
    void Open_FT();
    void Open_CA();
    void Open_SF();
    void Open_RS();
    void Open_AT();
    void Open_SB();
    void Open_DD();
    void Load_Individual_Options();
    // Stores one option off the window thread (the hub stores only
    // "F73.TS1": workers::ChoiceStore).
    void Update_Individual_Option(const QString& key, const QString& value);
    void ToolbarSettings();
    void ToggleSwitch1Click();

    // Commands.
    void InvestmentSolutionsCommand();
    void DailySolutionsCommand();
    void BusinessSolutionsCommand();
    void PartnersCommand();
    void MessagesCommand();
    void PublicChatCommand();
    void UtilitiesCommand();
    void OptionsCommand();
    void LegislativeCommand();
    void HideToTrayCommand();
    void Image10Click();  // partner-request badge
    void Image12Click();  // verify account
    void Image17Click();  // verification requested
    void Image11Click();  // delisting notice
    void ShowFeesWindow();
    // Hover look of the captions that need a verified investor (partners,
    // messages, utilities, the three menus): bold teal when verified,
    // regular silver otherwise; leaving restores regular white.
    void GatedCaptionHover(platform::ClickLabel* caption, bool entering);

    // "Logout": log line, then every window of the investor ended and LogOut.
    void Image4Click();
    // The forced log-out of the account control (no log line).
    void ForcedLogOut();
    // Every mark of the investor whose session ended comes off the hub and
    // the windows it shows product states in: the badges, the status icons,
    // the name, the lock markers (entries disabled), the availability
    // labels, and what the heartbeat's checks set (heartbeatSessionEnded).
    // The next log-in's hub start and first heartbeat pass show the next
    // investor's own.
    void forgetInvestor();
    // Back to the login card (the caller closed the investor's windows).
    void LogOut();
    // The windows the log-out closes first, in order, through their own
    // commands (component names); every other window of the investor that
    // shows ends after them.
    static QStringList logOutWindows();

    // Product activation.
    void Activate_AT();
    void Activate_RS();
    void Activate_FT();
    void Activate_CA();
    void Activate_SF();
    void Activate_SB();
    void Activate_DD();
    void Activate_TaxAdvisor();
    // Marks the product "pending" (no fee) and hides its lock markers; true when stored.
    bool ActivateProduct(const QString& stateColumn);
    // Queues the fee row and marks the product in one transaction, then hides its markers.
    activation::RequestResult WithdrawProductActivationFeeRequest(const QString& stateColumn, const Decimal& required);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void activate(products::Product product);
    activation::RequestResult activateWithoutFee(const QString& stateColumn);
    void open(products::MenuProduct product);
    bool verified() const;
    QWidget* window(const QString& name) const;
    void closeInvestorWindows();
    void place();
    void Timer1Timer();
    platform::Forms* forms_ = nullptr;
    db::Database* database_ = nullptr;
    workers::ChoiceStore* toolbarSwitchStore_ = nullptr;
};

// The connection-guard callbacks of a window: its connection-problem icon
// and, for the windows that have them, EnableControls/DisableControls. The
// callbacks do nothing once the window is gone.
template <class W>
db::ConnectionWindowHooks connectionHooks(W* window, platform::ConnectionIcon* W::*icon, bool withControls) {
    QPointer<W> w(window);
    db::ConnectionWindowHooks h;
    h.setProblemIconVisible = [w, icon](bool visible) {
        if (w) (w.data()->*icon)->setVisible(visible);
    };
    if constexpr (requires(W& x) { x.EnableControls(); x.DisableControls(); }) {
        if (withControls) {
            h.enableControls = [w] {
                if (w) w->EnableControls();
            };
            h.disableControls = [w] {
                if (w) w->DisableControls();
            };
        }
    }
    return h;
}

// Creates the hub, its three product menus and the fees window in `forms`
// and registers the hub's connection icon with the connection guard.
void registerHubWindow(platform::Forms& forms, db::Database& database);
