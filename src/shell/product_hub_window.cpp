/*
 * Runs the toolbar an investor works from after login: it opens the other windows, shows which
 * products are available, requests product activations and ends the session. FormShow fills in the
 * name, marks, product states and stored options, then starts a timer whose first tick starts the
 * heartbeat. RefreshApp writes each product's state into a menu label, and open() later reads that
 * label to decide whether the product may open. Investor data is taken as snapshots of
 * ProgramState, and optional actions go through HubLinks, where each link is tested before it is
 * called. Logging out closes the investor's windows, then erases his traces from the hub, then
 * returns to the login window.
 */
#include "shell/product_hub_window.h"
#include "platform/named_waits.h"

#include "core/database.h"
#include "core/program_state.h"
#include "shell/history_window.h"
#include "shell/public_chat_window.h"

#include "core/activity_log.h"
#include "core/busy_window.h"
#include "core/choice_store.h"
#include "core/cipher.h"
#include "core/investor.h"
#include "exchange/exchange_caches.h"
#include "platform/session_end.h"
#include "platform/seams.h"
#include "platform/tray.h"
#include "shell/account_settings_window.h"
#include "shell/activation.h"
#include "shell/fees_window.h"
#include "shell/individual_options.h"
#include "shell/login_window.h"
#include "shell/login_window_cards.h"
#include "shell/product_menu_windows.h"
#include "shell/product_states.h"
#include "shell/utilities_toolbar_window.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <mutex>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QPointer>
#include <QStackedWidget>

namespace {
// Guards the provider below. As a function-local static it is constructed at its first use, so a
// caller running during program start finds it ready.
std::mutex& accessMutex() {
    static std::mutex m;
    return m;
}
platform::Link<ProductAccess()> productAccessProviderLink{"shell", "productAccessProvider"};
platform::Link<ProductAccess()>& accessProvider() { return productAccessProviderLink; }
} // namespace

void setProductAccessProvider(std::function<ProductAccess()> provider) {
    std::lock_guard l(accessMutex());
    accessProvider() = std::move(provider);
}

bool hasProductAccessProvider() {
    std::lock_guard l(accessMutex());
    return static_cast<bool>(accessProvider());
}

// The provider is copied under the lock and called after the lock is released. A provider that
// itself calls one of these functions would otherwise deadlock, as std::mutex is not recursive.
// Without a provider the answer comes from the investor snapshot.
ProductAccess currentProductAccess() {
    std::function<ProductAccess()> f;
    {
        std::lock_guard l(accessMutex());
        f = accessProvider().function();
    }
    if (f) return f();
    // The logged-in investor as the workers last saw it.
    return productAccessOf(*ProgramState::current().Investor.snapshot());
}

// Works on the given record alone, so both flags come from the same snapshot.
ProductAccess productAccessOf(const RInvestor& investor) {
    return ProductAccess{investor.Banned, investor::monthlyFeePaid(investor)};
}

// Puts a menu column on the left and the cards on the right, where the stretch of 1 gives the
// cards the spare width. The status row is added to the column first, so it stays above the
// entries a caller adds to `menu` later.
ProductWindowFrame buildProductWindowFrame(platform::WindowBase* window) {
    ProductWindowFrame f;
    auto* row = new QHBoxLayout(window->body());
    row->setContentsMargins(8, 8, 8, 8);
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    auto* status = new QHBoxLayout;
    side->addLayout(status);
    row->addLayout(side);
    f.cardPanel = new QStackedWidget(window->body());
    f.cardPanel->setObjectName(QStringLiteral("CardPanel1"));
    // A QStackedWidget shows the first page it receives, so this empty page is what appears until
    // a card is chosen.
    f.cardPanel->addWidget(new QWidget(f.cardPanel));
    row->addWidget(f.cardPanel, 1);
    f.menu = side;
    f.status = status;
    return f;
}

namespace {
HubLinks programHubLinks{"HubLinks"};
} // namespace

HubLinks& hubLinks() { return programHubLinks; }

using products::MenuProduct;
using products::Product;

namespace {
// Passes the enter and leave events of a gated command's icon and caption to the hub.
class GatedHover : public QObject {
public:
    // The hub is the parent, so each filter is destroyed with it and hub_ does not outlive its
    // target.
    GatedHover(TForm73* hub, platform::ClickLabel* caption) : QObject(hub), hub_(hub), caption_(caption) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Enter) hub_->GatedCaptionHover(caption_, true);
        else if (e->type() == QEvent::Leave) hub_->GatedCaptionHover(caption_, false);
        // False lets the event travel on, so the icon and the caption still handle it themselves.
        return false;
    }
private:
    TForm73* hub_;
    platform::ClickLabel* caption_;
};
} // namespace

TForm73::TForm73(QWidget* parent) : platform::WindowBase(QStringLiteral("Form73"), parent) {
    setClientSize(742, 127);
    // Closing is refused while ClosePriznak is not 1. FormShow sets it to 0 for the session and
    // closeInvestorWindows sets it to 1, so the hub closes at log-out and not through its close
    // button.
    setClosePredicate([this] { return ClosePriznak == 1; });
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    // Ten commands side by side in the hub's 742 pixels: the captions keep
    // the room of their bold look, so little spacing is needed between them.
    row->setContentsMargins(4, 6, 4, 0);
    row->setSpacing(3);
    // A command: its picture (with what sits beside it) above its caption.
    // `left` and `right` keep their places hidden or shown, so a badge that
    // appears moves nothing.
    auto command = [this, row](const char* image, const char* label, const char* text, QWidget* left = nullptr,
                               QWidget* right = nullptr) {
        auto* cell = new QVBoxLayout;
        platform::MenuEntry e = platform::makeMenuEntry(body(), QString::fromLatin1(image), QString::fromLatin1(label),
                                                        QString::fromLatin1(text));
        e.caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        e.caption->setWordWrap(true);
        // A caption takes at most two lines under its picture. Its size is
        // fixed to what the bold hover look needs, so hovering neither widens
        // the hub nor re-wraps the captions.
        e.caption->setFixedWidth(platform::reservedCaptionWidth(e.caption, 2));
        QFont bold = e.caption->font();
        bold.setBold(true);
        // Room for two bold lines: with a line spacing of 15 pixels the height is 2 * 15 + 4 = 34.
        e.caption->setFixedHeight(2 * QFontMetrics(bold).lineSpacing() + 4);
        if (left || right) {
            auto* pictureRow = new QHBoxLayout;
            pictureRow->setSpacing(0);
            pictureRow->addStretch(1);
            for (QWidget* side : {left, static_cast<QWidget*>(e.image), right}) {
                // A missing side becomes an empty square of badge size. The partners command has a
                // badge on the right alone, and this square on its left keeps the picture centred
                // over its caption.
                if (!side) {
                    side = new QWidget(body());
                    side->setFixedSize(kBadgeSize, kBadgeSize);
                }
                QSizePolicy keep = side->sizePolicy();
                keep.setRetainSizeWhenHidden(true);
                side->setSizePolicy(keep);
                pictureRow->addWidget(side, 0, Qt::AlignTop);
            }
            pictureRow->addStretch(1);
            cell->addLayout(pictureRow);
        } else {
            cell->addWidget(e.image, 0, Qt::AlignHCenter);
        }
        cell->addWidget(e.caption, 0, Qt::AlignHCenter);
        cell->addStretch(1);
        row->addLayout(cell, 1);
        return e;
    };
    // The badges: partner requests next to the partners picture, unread
    // messages over the Messages picture, and the public chat at its upper
    // right.
    const auto badge = [this](platform::ClickLabel* icon) {
        icon->setIcon(icon->iconKey(), kBadgeSize - 2);
        icon->setFixedSize(kBadgeSize, kBadgeSize);
        icon->setCursor(Qt::PointingHandCursor);
        return icon;
    };
    // Made before the commands, because command() takes the badges as arguments and places them
    // beside the pictures.
    Image10 = badge(platform::makeWarningIcon(QStringLiteral("Image10"), body(), QStringLiteral("Partner requests"),
                                              QStringLiteral("Partner requests")));
    Image8 = badge(platform::makeWarningIcon(QStringLiteral("Image8"), body(), QStringLiteral("New messages"),
                                             QStringLiteral("New messages")));
    Image14 = platform::makePicture(QStringLiteral("Image14"), QStringLiteral("Chat"), body(),
                                    QStringLiteral("Public chat"), kBadgeSize - 2);
    Image14->setFixedSize(kBadgeSize, kBadgeSize);
    investmentSolutions = command("Image2", "Label1", "Investment solutions");
    dailySolutions = command("Image1", "Label2", "Daily solutions");
    businessSolutions = command("Image3", "Label5", "Business solutions");
    partners = command("Image15", "Label18", "Quillmont partners", nullptr, Image10);
    messages = command("Image6", "Label11", "Messages", Image8, Image14);
    utilities = command("Image22", "Label29", "Utilities");
    optionsCommand = command("Image5", "Label13", "Options");
    legislative = command("Image7", "Label12", "Legislative and safety");
    hideToTray = command("Image16", "Label20", "Hide to tray icon");
    logout = command("Image4", "Label14", "Logout");
    column->addLayout(row, 1);

    auto* bar = new QFrame(body());
    bar->setObjectName(QStringLiteral("Panel1"));
    bar->setFixedHeight(24);
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, platform::tealColor().darker(160));
    bar->setPalette(p);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(6, 0, 6, 0);
    Label27 = new QLabel(QStringLiteral("Investor name"), bar);
    Label27->setObjectName(QStringLiteral("Label27"));
    Label27->setAlignment(Qt::AlignCenter);
    QFont f = Label27->font();
    f.setBold(true);
    Label27->setFont(f);
    ToggleSwitch1 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch1"), bar, true);
    // Hidden here but still in use: its checked state decides whether the captions show, and
    // Load_Individual_Options sets it from the stored choice.
    ToggleSwitch1->hide();
    Image13 = new platform::ConnectionIcon(QStringLiteral("Image13"), bar, QStringLiteral("Connection"));
    Image11 = platform::makeWarningIcon(QStringLiteral("Image11"), bar, QStringLiteral("Delisting"));
    Image12 = platform::makeWarningIcon(QStringLiteral("Image12"), bar, QStringLiteral("Verify account"));
    Image17 = platform::makeWarningIcon(QStringLiteral("Image17"), bar, QStringLiteral("Verify account"));
    for (QWidget* icon : {static_cast<QWidget*>(Image11), static_cast<QWidget*>(Image12),
                          static_cast<QWidget*>(Image17)})
        icon->setCursor(Qt::PointingHandCursor);
    barRow->addWidget(Image13);
    barRow->addWidget(Image11);
    barRow->addWidget(Label27, 1);
    barRow->addWidget(Image12);
    barRow->addWidget(Image17);
    column->addWidget(bar);
    setDraggable(Label27);
    setDraggable(bar);

    // A repeating timer that Timer1Timer stops on its first tick, so it acts once, about a second
    // after FormShow starts it.
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->setSingleShot(false);
    connect(Timer1, &QTimer::timeout, this, &TForm73::Timer1Timer);

    // For the ten commands the caption is the clickable part that is connected; the badges and
    // warning marks have connections of their own.
    connect(investmentSolutions.caption, &platform::ClickLabel::clicked, this, &TForm73::InvestmentSolutionsCommand);
    connect(dailySolutions.caption, &platform::ClickLabel::clicked, this, &TForm73::DailySolutionsCommand);
    connect(businessSolutions.caption, &platform::ClickLabel::clicked, this, &TForm73::BusinessSolutionsCommand);
    connect(partners.caption, &platform::ClickLabel::clicked, this, &TForm73::PartnersCommand);
    connect(messages.caption, &platform::ClickLabel::clicked, this, &TForm73::MessagesCommand);
    connect(Image8, &platform::ClickLabel::clicked, this, &TForm73::MessagesCommand);
    connect(Image14, &platform::ClickLabel::clicked, this, &TForm73::PublicChatCommand);
    connect(utilities.caption, &platform::ClickLabel::clicked, this, &TForm73::UtilitiesCommand);
    connect(optionsCommand.caption, &platform::ClickLabel::clicked, this, &TForm73::OptionsCommand);
    connect(legislative.caption, &platform::ClickLabel::clicked, this, &TForm73::LegislativeCommand);
    connect(hideToTray.caption, &platform::ClickLabel::clicked, this, &TForm73::HideToTrayCommand);
    connect(logout.caption, &platform::ClickLabel::clicked, this, &TForm73::Image4Click);
    connect(Image10, &platform::ClickLabel::clicked, this, &TForm73::Image10Click);
    connect(Image12, &platform::ClickLabel::clicked, this, &TForm73::Image12Click);
    connect(Image17, &platform::ClickLabel::clicked, this, &TForm73::Image17Click);
    connect(Image11, &platform::ClickLabel::clicked, this, &TForm73::Image11Click);
    // toggled fires for setChecked as well as for a click, so a choice loaded from the database
    // takes the same path as one made by hand.
    connect(ToggleSwitch1, &QAbstractButton::toggled, this, &TForm73::ToggleSwitch1Click);
    toolbarSwitchStore_ = new workers::ChoiceStore(this, {186, QStringLiteral("Form73.TToolbarSwitchStore.Execute")});
    // These six commands refuse an unverified investor, so their hover look is decided by
    // GatedCaptionHover. The other four work without verification and keep their usual hover.
    for (const platform::MenuEntry& e :
         {investmentSolutions, dailySolutions, businessSolutions, partners, messages, utilities}) {
        e.caption->setHoverStyle(platform::ClickLabel::Hover::None);
        auto* filter = new GatedHover(this, e.caption);
        e.image->installEventFilter(filter);
        e.caption->installEventFilter(filter);
    }
}


void TForm73::GatedCaptionHover(platform::ClickLabel* caption, bool entering) {
    if (!caption) return;
    // Leaving is handled before verification is looked at, so the look is restored even if the
    // investor's status changed while the pointer was over the caption.
    if (!entering) {
        platform::CaptionHoverOff(caption);
        return;
    }
    if (verified()) {
        platform::CaptionHoverOn(caption);
        return;
    }
    // Regular silver over the caption's own look.
    platform::setHoverLook(caption, QStringLiteral("color: #c0c0c0; font-weight: normal;"));
}

// The worker is asked to stop but not waited for, so destroying the hub does not block on a pass
// that is still running.
TForm73::~TForm73() {
    T10enabled = 0;
    if (Timer10) Timer10->requestInterruption();
}

void TForm73::setContext(platform::Forms* forms, db::Database* database) {
    forms_ = forms;
    database_ = database;
}

// Without a context, or with null pointers in it, the program-wide registry and database are used.
platform::Forms& TForm73::forms() const { return forms_ ? *forms_ : platform::forms(); }
db::Database& TForm73::database() const { return database_ ? *database_ : db::Database::instance(); }

QList<platform::MenuEntry> TForm73::commands() const {
    return {investmentSolutions, dailySolutions, businessSolutions, partners, messages,
            utilities, optionsCommand, legislative, hideToTray, logout};
}

QWidget* TForm73::window(const QString& name) const { return forms().byName(name); }

// Compares the two values as stored, without deciphering them. The test for an empty TR matters:
// before it is loaded, an equally empty IsVerified would otherwise count as verified.
bool TForm73::verified() const {
    const auto investor = ProgramState::current().Investor.snapshot();
    const auto sc = ProgramState::current().sc.snapshot();
    return !sc->TR.isEmpty() && investor->IsVerified == sc->TR;
}

void TForm73::ShowAgain() {
    // Set before the window shows, because showEvent would take a 1 as the start of a session and
    // run FormShow again.
    ShowProcedure = 0;
    // The hub comes back in place of the window that closed: shown, never
    // minimised (platform/tray.h: a state the window system restored
    // without telling, a hint it left minimised).
    platform::bringBack(this);
}

void TForm73::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // FormShow runs when ShowProcedure is 1 and the event does not come from the window system. It
    // resets the value itself, so a new session needs ShowProcedure set to 1 before the hub is
    // shown.
    if (!e->spontaneous() && ShowProcedure == 1) FormShow();
}

void TForm73::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // A close that the predicate refused leaves the session, and with it the heartbeat, running.
    if (e->isAccepted()) T10enabled = 0;
}

// Centres the hub above the bottom edge. On a 1920 x 1080 screen a visible frame of 742 x 160 goes
// to x = 960 - 371 = 589 and y = 1080 - 160 - 50 = 870. Without a primary screen a size of 1280 x
// 800 is assumed.
void TForm73::place() {
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1280, 800);
    const QRect own = platform::visibleGeometry(this);
    platform::moveVisibleTo(this, {screen.width() / 2 - own.width() / 2, screen.height() - own.height() - 50});
}

// ---- Hub start -----------------------------------------------------------------------------

void TForm73::FormShow() {
    // Cleared first, so that a show event arriving while this function runs, for example around
    // one of its message boxes, does not start it a second time.
    ShowProcedure = 0;
    ProgramState& state = ProgramState::current();
    platform::logActivity(QStringLiteral("Quillmont main toolbar opened"));
    const auto investor = state.Investor.snapshot();
    Too_Glob = investor::investorKey(*investor);
    QString first, second;
    // The company name decides the form of the title: a company shows its name and legal form, a
    // person the name and surname.
    if (investor->Company.name.isEmpty()) {
        first = Decipher(investor->name);
        second = Decipher(investor->Surname);
    } else {
        first = Decipher(investor->Company.name);
        second = Decipher(investor->Company.Form);
    }
    Label27->setText(QStringLiteral("Quillmont investor : ") + first + QLatin1Char(' ') + second);
    if (hubLinks().setTrayHint) hubLinks().setTrayHint(first + QLatin1Char(' ') + second);
    ClosePriznak = 0;
    // This changes the shared record; the snapshot taken above keeps its old values, so the rest
    // of the function works on one consistent state.
    state.Investor.update([](RInvestor& r) { r.TradeTimeStamp = platform::ReadClocks(); });
    if (investor->Banned) platform::ShowInfo(QStringLiteral("You are from banned country. Withdrawals are disabled."));
    const QString verification = Decipher(investor->IsVerified);
    // "false" shows the mark that leads to verification and "waiting" the one that tells the
    // investor to wait. Any other value hides both, so the two are not shown together.
    Image12->setVisible(verification == QLatin1String("false"));
    Image17->setVisible(verification == QLatin1String("waiting"));
    ShowProductStates();
    Load_Individual_Options();
    // Needed at each login: forgetInvestor left the labels at "disabled", and open() refuses a
    // product until its label says "enabled".
    RefreshApp();
    Timer1->start();
    // Placed after the options are loaded, because a stored toolbar choice may have changed the
    // height the position is worked out from.
    place();
    // The safety rules come last since the dialog runs modally and holds this function until it
    // closes; by then the hub is complete and in place.
    if (investor->SafetyRulesTimeStamp.isEmpty())
        if (auto* rules = qobject_cast<QDialog*>(window(QStringLiteral("Form163")))) platform::ExecModal(rules);
}

void TForm73::Timer1Timer() {
    Timer1->stop();
    T10enabled = 1;
    // The timer has been stopped already, so it does not try again by itself after a refusal.
    if (!ProgramState::current().CanStart()) return;
    // A worker of an earlier login is not duplicated: it runs this login's
    // first pass now.
    if (hubLinks().startHeartbeat) Timer10 = hubLinks().startHeartbeat();
}

void TForm73::ShowProductStates() {
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const products::ProductDisplay d =
        products::productDisplay(*investor, state.sc.snapshot()->TR, products::feeExemptLoginKey());
    products::applyProductDisplay(d, forms());
}

// Writes the texts that act as the gate in open(), not just as a display. A window or label that
// is not found is skipped.
void TForm73::RefreshApp() {
    ProgramState& state = ProgramState::current();
    const auto options = state.Options.snapshot();
    const auto investor = state.Investor.snapshot();
    for (MenuProduct p : products::kMenuProducts) {
        const products::ControlRef ref = products::stateLabelOf(p);
        QWidget* w = window(ref.window);
        if (auto* label = w ? w->findChild<QLabel*>(ref.name) : nullptr)
            label->setText(products::availability(p, *options, *investor));
    }
}

// ---- Opening products ------------------------------------------------------------------------

void TForm73::open(MenuProduct product) {
    // The checks run from connection to verification to the product's own state, and the first
    // that fails ends the call. A lost connection ends it without a message here.
    if (database().CheckConnection() != 1) return;
    if (!verified()) {
        platform::ShowInfo(QStringLiteral("Can not open ") + products::productWord(product) +
                           QStringLiteral(" now. Your account is not verified"));
        return;
    }
    const products::ControlRef ref = products::stateLabelOf(product);
    QWidget* menu = window(ref.window);
    // A missing menu window leaves the label null, which the test below treats like a disabled
    // product.
    auto* label = menu ? menu->findChild<QLabel*>(ref.name) : nullptr;
    // Only a label that RefreshApp set to "enabled" opens the product.
    if (!label || label->text() != QLatin1String("enabled")) {
        platform::ShowInfo(QStringLiteral("Application disabled"));
        return;
    }
    const bool feeProduct = product == MenuProduct::FT || product == MenuProduct::CA || product == MenuProduct::SF;
    const bool modal = product == MenuProduct::SB || product == MenuProduct::DD;
    // An unpaid monthly fee triggers the fee request for these three products but does not stop
    // the window from opening.
    if (feeProduct && !investor::monthlyFeePaid(*ProgramState::current().Investor.snapshot()) &&
        hubLinks().withdrawCAFeeRequest)
        hubLinks().withdrawCAFeeRequest();
    // The business menu gives way before a modal product runs.
    if (modal && Form134) Form134->hide();
    static const QMap<MenuProduct, QString> windows{
        {MenuProduct::FT, QStringLiteral("Form77")}, {MenuProduct::CA, QStringLiteral("Form94")},
        {MenuProduct::SF, QStringLiteral("Form136")}, {MenuProduct::RS, QStringLiteral("Form74")},
        {MenuProduct::AT, QStringLiteral("Form6")},   {MenuProduct::SB, QStringLiteral("Form109")},
        {MenuProduct::DD, QStringLiteral("Form121")}};
    QWidget* target = window(windows.value(product));
    if (!target) return;
    {
        // The block ends the busy window before a modal product starts. ExecModal returns when the
        // dialog closes, so a busy window still in scope would stay up all that time.
        BusyScope busy(forms().get<TForm58>());
        platform::RunEvents();
        // Brought back un-minimised when it shows minimised, in front.
        if (!modal) platform::bringBack(target);
    }
    if (modal)
        if (auto* dialog = qobject_cast<QDialog*>(target)) platform::ExecModal(dialog);
}

void TForm73::Open_FT() { open(MenuProduct::FT); }
void TForm73::Open_CA() { open(MenuProduct::CA); }
void TForm73::Open_SF() { open(MenuProduct::SF); }
void TForm73::Open_RS() { open(MenuProduct::RS); }
void TForm73::Open_AT() { open(MenuProduct::AT); }
void TForm73::Open_SB() { open(MenuProduct::SB); }
void TForm73::Open_DD() { open(MenuProduct::DD); }

// ---- Individual options ----------------------------------------------------------------------

void TForm73::Load_Individual_Options() {
    // The previous investor's choices never carry over to the next login.
    if (hubLinks().resetAutomatedTradingOptions) hubLinks().resetAutomatedTradingOptions();
    // Offline, the defaults set by the reset above stay in force and the hub still opens.
    if (database().CheckConnection() != 1) return;
    const auto investor = ProgramState::current().Investor.snapshot();
    options::LoadedOptions loaded;
    try {
        loaded = options::interpretOptions(options::readOptions(database().CON_4, investor::investorKey(*investor)));
    } catch (const db::DbError&) {
        return;  // the defaults stay; the next showing tries again
    }
    // The two layer values are written as loaded, while an empty toolbar value leaves the one
    // already held untouched.
    if (TForm1* main = TForm1::instance()) {
        main->IndOptions.FT_MainLayer_Start = Encipher(loaded.ftMainLayerStart);
        main->IndOptions.FT_MainLayer_End = Encipher(loaded.ftMainLayerEnd);
        if (!loaded.mainToolbar.isEmpty()) main->IndOptions.Main_Toolbar = Encipher(loaded.mainToolbar);
    }
    // setChecked emits toggled when the state really changes; the slot then stores the value and
    // resizes the hub. An equal state does nothing.
    if (!loaded.mainToolbar.isEmpty()) ToggleSwitch1->setChecked(loaded.mainToolbar == QLatin1String("tssON"));
    if (hubLinks().applyAutomatedTradingOption)
        for (const options::OptionRow& r : loaded.automatedTrading) hubLinks().applyAutomatedTradingOption(r.key, r.value);
    // Start and end have fallbacks of 0 and 100 percent.
    if (hubLinks().applyChartPlacement)
        hubLinks().applyChartPlacement(options::percentOr(loaded.ftMainLayerStart, 0),
                                       options::percentOr(loaded.ftMainLayerEnd, 100));
}

void TForm73::Update_Individual_Option(const QString& key, const QString& value) {
    // Worked out now and captured by value. The store may run after the next login, and looking up
    // the investor then would write this choice under the wrong key.
    const QString investorKey = investor::investorKey(*ProgramState::current().Investor.snapshot());
    // Off the window thread: the log-in's loader sets the switch as stored,
    // which writes it back, and never waits for another client's lock. Not
    // stored (offline, or failed): the switch keeps its state for this run.
    toolbarSwitchStore_->store(database(), [investorKey, key, value](const db::ConnectionPtr& connection) {
        options::writeOption(connection, investorKey, key, value);
    });
}

void TForm73::ToggleSwitch1Click() {
    // Load_Individual_Options compares the loaded text with "tssON", so both places must keep the
    // same spelling.
    Update_Individual_Option(QStringLiteral("F73.TS1"),
                             ToggleSwitch1->isChecked() ? QStringLiteral("tssON") : QStringLiteral("tssOFF"));
    ToolbarSettings();
}

// Captions show or hide with the switch, and the height goes with them: 120 pixels with captions,
// 90 without.
void TForm73::ToolbarSettings() {
    const bool on = ToggleSwitch1->isChecked();
    for (const platform::MenuEntry& e : commands()) e.caption->setVisible(on);
    setClientSize(742, on ? 120 : 90);
    // The position depends on the height: losing 30 pixels moves the top down by 30, which keeps
    // the gap of 50 below the hub.
    place();
}

// ---- Commands -------------------------------------------------------------------------------

void TForm73::InvestmentSolutionsCommand() {
    // The click of an unverified investor ends without a message; the plain silver hover look is
    // the sign that the command is closed.
    if (!verified()) return;
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Investment solutions command"));
    hide();
    if (Form132) Form132->show();
}

void TForm73::DailySolutionsCommand() {
    if (!verified()) return;
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Daily solutions command"));
    hide();
    if (Form133) Form133->show();
}

void TForm73::BusinessSolutionsCommand() {
    if (!verified()) return;
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Business solutions command"));
    // The menu is put in its place before it shows, so it does not jump on screen.
    if (Form134) Form134->ToPosition1();
    hide();
    if (Form134) Form134->show();
}

void TForm73::PartnersCommand() {
    if (database().CheckConnection() != 1 || !verified()) return;
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Quillmont partners command"));
    // The hub stays visible beside this window, unlike the solution menus, which replace it.
    platform::bringBack(window(QStringLiteral("Form93")));
}

void TForm73::MessagesCommand() {
    if (database().CheckConnection() != 1 || !verified()) return;
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Messages command"));
    TForm58* busy = forms().get<TForm58>();
    if (busy) busy->show();
    // Events run once so that the busy window is painted before the connection test below can hold
    // the window thread.
    platform::RunEvents();
    const bool connected = database().CheckConnection() == 1;
    // The busy window goes in either case: left up, nothing would close it.
    if (busy) busy->close();
    if (!connected) return;
    platform::bringBack(window(QStringLiteral("Form34")));
}

void TForm73::PublicChatCommand() {
    if (database().CheckConnection() != 1 || !verified()) return;
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Public chat command"));
    QWidget* chat = window(QStringLiteral("Form140"));
    if (!chat) return;
    // The chat fills the left edge of the screen: 400 pixels wide and, on a height of 1080, 1080 -
    // 50 = 1030 high. The size is set before the move and the show.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                          : QRect(0, 0, 1280, 800);
    if (auto* w = qobject_cast<platform::WindowBase*>(chat)) w->setClientSize(400, screen.height() - 50);
    platform::moveVisibleTo(chat, {0, 0});
    chat->show();
}

void TForm73::UtilitiesCommand() {
    if (!verified()) return;
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Utilities command"));
    // The hub hides only behind a window that opens.
    QWidget* w = window(QStringLiteral("Form141"));
    if (!w) return;
    hide();
    w->show();
}

void TForm73::OptionsCommand() {
    // Verification is not asked for here, so an unverified investor can reach the options window.
    // A lost connection is reported, where the gated commands return silently.
    if (database().CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not open Options"));
        return;
    }
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Options command"));
    platform::bringBack(window(QStringLiteral("Form7")));
}

void TForm73::LegislativeCommand() {
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Legislative and safety command"));
    QWidget* w = window(QStringLiteral("Form120"));
    // The window is looked up before the hub hides; the other way round, a missing window would
    // leave nothing on screen.
    if (!w) return;
    hide();
    w->show();
}

void TForm73::HideToTrayCommand() {
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Hide to tray icon command"));
    // Without a link for the tray the hub falls back to an ordinary minimise.
    if (hubLinks().minimise) hubLinks().minimise();
    else showMinimized();
}

void TForm73::Image10Click() {
    if (!verified()) {
        platform::ShowInfo(QStringLiteral("Your account is not verified"));
        return;
    }
    // Preparation comes first, because ExecModal does not return until the dialog is closed.
    if (hubLinks().preparePartnerRequests) hubLinks().preparePartnerRequests();
    if (auto* w = qobject_cast<QDialog*>(window(QStringLiteral("Form138")))) platform::ExecModal(w);
}

void TForm73::Image12Click() {
    // The connection is tested before the options window is asked to start a verification.
    if (database().CheckConnection() != 1) return;
    if (TForm7* settings = forms().get<TForm7>()) settings->VerifyAccount();
}

void TForm73::Image17Click() { platform::ShowInfo(QStringLiteral("Your verification request has been send. Please wait")); }

void TForm73::Image11Click() {
    if (QWidget* w = window(QStringLiteral("Form135"))) w->show();
}

void TForm73::ShowFeesWindow() {
    if (Form88) platform::ExecModal(Form88);
}

// ---- Log-out ----------------------------------------------------------------------------------

QStringList TForm73::logOutWindows() {
    // closeInvestorWindows goes through this list from front to back, so the order of the names is
    // the order of closing. Each name is also the key under which a link may supply a closer that
    // replaces the plain close().
    return {QStringLiteral("Form7"),   QStringLiteral("Form6"),   QStringLiteral("Form74"),  QStringLiteral("Form77"),
            QStringLiteral("Form94"),  QStringLiteral("Form34"),  QStringLiteral("Form51"),  QStringLiteral("Form82"),
            QStringLiteral("Form84"),  QStringLiteral("Form93"),  QStringLiteral("Form108"), QStringLiteral("Form19"),
            QStringLiteral("Form20"),  QStringLiteral("Form28"),  QStringLiteral("Form135"), QStringLiteral("Form136"),
            QStringLiteral("Form140"), QStringLiteral("Form143"), QStringLiteral("Form145"), QStringLiteral("Form141"),
            QStringLiteral("Form151"), QStringLiteral("Form161")};
}

void TForm73::closeInvestorWindows() {
    // No heartbeat pass begins for the session ending (one that began before
    // finds its session ended and changes nothing).
    T10enabled = 0;
    if (hubLinks().setTrayHint) hubLinks().setTrayHint(QStringLiteral("Quillmont"));
    // From now on the hub's own close predicate lets the close() that LogOut schedules go through.
    ClosePriznak = 1;
    if (hubLinks().uncheckUnlockBoxes) hubLinks().uncheckUnlockBoxes();
    // The utilities toolbar closes only through its own command.
    if (TForm141* toolbar = forms().get<TForm141>()) toolbar->ClosePriznak = 1;
    // Every window of the investor ends, not only those of the list: the
    // login window and the windows of the login flow (which it owns) stay,
    // and so does the hub, which LogOut closes. Before anything closes,
    // each window forgets what it would still run for him (a code window
    // its operation and countdown, the unlock dialog its opener); then the
    // modal runs end (a forced log-out can come while a product toolbar, an
    // account window, holdings, the options window or a box runs), with the
    // windows shown during them; the windows of the list close in their
    // order through their own commands, the product menus hide, and any
    // window still showing (a code window over a free-trading window, the
    // unlock dialog, the keyboard, the address book, ...) ends last.
    const QPointer<TForm1> main = TForm1::instance();
    // The main window is held in a QPointer and captured by value, so the test still works if that
    // window is destroyed while the session ends.
    const auto stays = [this, main](const QWidget* w) { return w == this || platform::OwnedBy(w, main); };
    platform::EndSession(stays, [this] {
        for (const QString& name : logOutWindows()) {
            // A window with a registered closer ends through it; close() is the fallback for the
            // rest, and a name without a window is skipped.
            const auto closer = hubLinks().closers.value(name);
            if (closer) closer();
            else if (QWidget* w = window(name)) w->close();
        }
        // The three menus are hidden rather than closed, which leaves them ready for the next
        // login.
        for (QWidget* menu : {static_cast<QWidget*>(Form132.data()), static_cast<QWidget*>(Form133.data()),
                              static_cast<QWidget*>(Form134.data())})
            if (menu) menu->hide();
    });
    // Runs after the windows have ended, so the labels and marks reset here are not filled again
    // by something the closing windows still do.
    forgetInvestor();
}

void TForm73::forgetInvestor() {
    T10enabled = 0;
    for (QWidget* mark : {static_cast<QWidget*>(Image8), static_cast<QWidget*>(Image10), static_cast<QWidget*>(Image11),
                          static_cast<QWidget*>(Image12), static_cast<QWidget*>(Image17)})
        mark->hide();
    NewMessagesCount = 0;
    Too_Glob.clear();
    Label27->setText(QStringLiteral("Investor name"));
    // No product of anyone's: every lock marker hidden, every entry closed.
    products::ProductDisplay none;
    // Each look is switched off and sent through the same function that shows an investor's
    // products, so log-in and log-out touch the same controls.
    for (products::ProductLook& look : none.looks) look = {false, false};
    products::applyProductDisplay(none, forms());
    // With "disabled" in the labels open() refuses each product until RefreshApp writes the next
    // investor's states.
    for (products::MenuProduct p : products::kMenuProducts) {
        const products::ControlRef ref = products::stateLabelOf(p);
        QWidget* w = window(ref.window);
        if (auto* label = w ? w->findChild<QLabel*>(ref.name) : nullptr) label->setText(QStringLiteral("disabled"));
    }
    if (hubLinks().heartbeatSessionEnded) hubLinks().heartbeatSessionEnded();
    // The activity log's rows no longer name him.
    activity::LogUnder(ProgramState::current());
}

void TForm73::Image4Click() {
    // Logged before the windows close, because forgetInvestor makes later rows of the activity log
    // stop naming the investor.
    platform::logActivity(QStringLiteral("Quillmont main toolbar - Logout command"));
    closeInvestorWindows();
    LogOut();
}

// Takes the same path as the command but writes no log row, since the investor did not ask for it.
void TForm73::ForcedLogOut() {
    closeInvestorWindows();
    LogOut();
}

void TForm73::LogOut() {
    const platform::NamedWait wait(platform::WaitFor::Session);
    T10enabled = 0;
    // The close waits for the event loop, so the click handler that led here returns before its
    // window closes. With `this` as context, the call is discarded if the hub is destroyed first.
    // The predicate allows it because closeInvestorWindows has set ClosePriznak to 1.
    QTimer::singleShot(0, this, [this] { close(); });
    // A registered link takes over the whole return to the login window, and the steps below are
    // skipped.
    if (hubLinks().returnToLogin) {
        hubLinks().returnToLogin();
        return;
    }
    // A fresh login window on the login card: attempt counter "0", the
    // 180-second timer and its bar restarted, the main window shown.
    if (TForm1* main = TForm1::instance()) {
        if (main->Login) {
            main->Login->Label9->setText(QStringLiteral("0"));
            main->Login->StartLoginWindow();
        }
        main->show();
    }
}

// ---- Product activation ------------------------------------------------------------------------

namespace {
QString noConnectionText() { return QStringLiteral("Internet connection failed. Can not activate product"); }
QString notSentText() { return QStringLiteral("Product activation request has not been sent. Try again later"); }
} // namespace

// True for a request made by this call. An activation requested earlier gives false, although its
// markers are hidden all the same.
bool TForm73::ActivateProduct(const QString& stateColumn) {
    return activateWithoutFee(stateColumn).status == activation::RequestStatus::Requested;
}

activation::RequestResult TForm73::activateWithoutFee(const QString& stateColumn) {
    const auto product = products::productOfColumn(stateColumn);
    // A column that belongs to no product gives a default result, and no request is made.
    if (!product) return {};
    const activation::RequestResult r = activation::requestWithoutFee(ProgramState::current(), database(), *product);
    // Requested here or, meanwhile, by another client: no longer to be activated.
    if (r.status == activation::RequestStatus::Requested || r.status == activation::RequestStatus::AlreadyRequested)
        products::hideMarkers(*product, forms());
    return r;
}

activation::RequestResult TForm73::WithdrawProductActivationFeeRequest(const QString& stateColumn,
                                                                        const Decimal& required) {
    // The caller supplies the fee, so the amount requested is the one the investor was asked about
    // and not a price worked out afresh.
    const auto product = products::productOfColumn(stateColumn);
    if (!product) return {};
    const activation::RequestResult r = activation::requestWithFee(
        ProgramState::current(), database(), exchange::ExchangeCaches::current(), *product, required);
    if (r.status == activation::RequestStatus::Requested || r.status == activation::RequestStatus::AlreadyRequested)
        products::hideMarkers(*product, forms());
    return r;
}

void TForm73::activate(Product product) {
    // Activation is the investor's request, written as it is made.
    const platform::NamedWait wait(platform::WaitFor::Command);
    ProgramState& state = ProgramState::current();
    const activation::Command& command = activation::commandOf(product);
    const QString column = products::stateColumn(product);
    const auto investor = state.Investor.snapshot();
    // Called on both successful paths after the final message; it does something for RS alone. The
    // currency is stored enciphered, so it is deciphered and put in upper case before it is passed
    // on.
    auto regularSavingSettings = [&] {
        if (product == Product::RS && hubLinks().openRegularSavingSettings)
            hubLinks().openRegularSavingSettings(Decipher(investor->BankCurrency).toUpper());
    };
    // An investor exempt from fees gets a plain question and a request without fee; quote and
    // balance are not looked at on this path.
    if (products::isFeeExempt(*investor)) {
        if (!platform::Ask(QStringLiteral("Are You sure You want to activate this financial product ?"))) return;
        const activation::RequestResult r = activateWithoutFee(column);
        if (r.status == activation::RequestStatus::AlreadyRequested) {
            platform::ShowInfo(activation::alreadyRequestedText());
            return;
        }
        if (r.status == activation::RequestStatus::Busy) {
            platform::ShowError(db::BusyText());
            return;
        }
        if (r.status != activation::RequestStatus::Requested) {
            // The reason is found by testing the connection now: if it works, the general "not
            // sent" text is shown, otherwise the connection is named.
            platform::ShowError(database().CheckConnection() == 1 ? notSentText() : noConnectionText());
            return;
        }
        platform::ShowInfo(command.finalMessage);
        regularSavingSettings();
        return;
    }
    const activation::Quote quote = activation::quoteActivation(state, exchange::ExchangeCaches::current(), product);
    // A fee worked out of prices nobody read is no fee of 0 (nor the floor
    // alone): no question quotes it and no fee order is queued.
    if (!quote.priced) {
        platform::ShowError(activation::feeNotPricedText(quote.coinUpper));
        return;
    }
    // The amount in the question is quote.required, the same value passed on to the request. A
    // refusal returns before anything is queued.
    if (!platform::Ask(QStringLiteral("Are You sure You want to activate this financial product ? Activation fee ") +
                       MyFloatToStr(quote.required) + QLatin1Char(' ') + quote.coinUpper +
                       QStringLiteral(" will be withdrawn from Your Consumer account")))
        return;
    const QString insufficient =
        QStringLiteral("Insufficient ") + quote.coinUpper + QStringLiteral(" balance on Your Consumer account. Can not continue");
    // A balance the exchange did not give is no balance of 0: the investor reads why nothing goes.
    if (!quote.available) {
        platform::ShowError(activation::balanceNotReadText(quote.coinUpper));
        return;
    }
    // An equal balance is refused as well: a fee of 10 against a balance of 10 stops here, while
    // 10.01 goes on.
    if (quote.required >= *quote.available) {
        platform::ShowError(insufficient);
        return;
    }
    if (product == Product::AT) {
        // Reset first, so that a choice from an earlier activation does not count. A missing link
        // or a cancelled choice leaves it at 0.
        AT_Confirm = 0;
        if (hubLinks().chooseProgram && hubLinks().chooseProgram()) AT_Confirm = 1;
        if (AT_Confirm != 1) return;  // no program chosen: nothing is queued
    }
    activation::RequestResult r;
    {
        // The scope ends the busy window before a result message appears; the result is declared
        // outside so that it outlives the block.
        BusyScope busy(forms().get<TForm58>());
        platform::RunEvents();
        r = WithdrawProductActivationFeeRequest(column, quote.required);
    }
    // InsufficientBalance can still arrive although the balance was compared above, because the
    // request reports on it separately and time has passed since the quote.
    switch (r.status) {
    case activation::RequestStatus::Requested:
        platform::ShowInfo(command.finalMessage);
        regularSavingSettings();
        return;
    case activation::RequestStatus::NoConnection: platform::ShowError(noConnectionText()); return;
    case activation::RequestStatus::InsufficientBalance: platform::ShowError(insufficient); return;
    case activation::RequestStatus::BalanceNotRead:
        platform::ShowError(activation::balanceNotReadText(quote.coinUpper));
        return;
    case activation::RequestStatus::Busy: platform::ShowError(db::BusyText()); return;
    case activation::RequestStatus::AlreadyRequested: platform::ShowInfo(activation::alreadyRequestedText()); return;
    default: platform::ShowError(notSentText()); return;
    }
}

void TForm73::Activate_AT() { activate(Product::AT); }
void TForm73::Activate_RS() { activate(Product::RS); }
void TForm73::Activate_FT() { activate(Product::FT); }
void TForm73::Activate_CA() { activate(Product::CA); }
void TForm73::Activate_SF() { activate(Product::SF); }
void TForm73::Activate_SB() { activate(Product::SB); }
void TForm73::Activate_DD() { activate(Product::DD); }
void TForm73::Activate_TaxAdvisor() { activate(Product::TaxAdvisor); }

// Creates the hub first, because the menus need its address and its context must name the same
// registry and database as the windows around it.
void registerHubWindow(platform::Forms& forms, db::Database& database) {
    TForm73* hub = forms.create<TForm73>();
    hub->setContext(&forms, &database);
    hub->Form132 = forms.create<TForm132>();
    hub->Form133 = forms.create<TForm133>();
    hub->Form134 = forms.create<TForm134>();
    hub->Form88 = forms.create<TForm88>();
    hub->Form88->setDatabase(&database);
    // The three menus have different types, so they are cast to their common base, which holds the
    // pointer back to the hub. Without it they would not know which hub to call.
    for (ProductMenuBase* menu : {static_cast<ProductMenuBase*>(hub->Form132.data()),
                                  static_cast<ProductMenuBase*>(hub->Form133.data()),
                                  static_cast<ProductMenuBase*>(hub->Form134.data())})
        menu->hub = hub;
    // Registers the hub for connection changes, with Image13 as the icon that belongs to it.
    database.registerWindow(db::ConnectionWindow::Hub, connectionHooks(hub, &TForm73::Image13, false));
    // The shell windows the hub and the utilities toolbar open.
    registerHistoryWindow(forms, database);
    registerPublicChatWindow(forms, database);
    registerUtilityWindows(forms, database);
}
