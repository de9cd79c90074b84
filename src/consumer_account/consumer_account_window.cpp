/*
 * Runs the consumer account window: a side menu whose entries are gated by the investor's state
 * and switch a stack of cards. choose() asks the gate, loads the card and shows it; hovering a
 * caption may start the same load earlier and sets a flag so that the click does not repeat it.
 * FormShow clears those flags and opens History. The card objects do most of the loading and the
 * window forwards to them, but it runs the Balance grid itself, from ShowBalances through
 * applyBalancePass to fillBalanceGrid. setContext supplies forms and database, with the
 * program-wide ones as fallback.
 */
#include "consumer_account/consumer_account_window.h"

#include "platform/balance_moves.h"
#include "consumer_account/for_signature_card.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/payment_workers.h"
#include "consumer_account/history_card.h"
#include "consumer_account/standing_orders_card.h"
#include "consumer_account/payment_orders.h"
#include "core/confirmation_code_window.h"
#include "shell/login_flow.h"
#include "consumer_account/autotrade_deposits.h"
#include "consumer_account/deposit_cards.h"
#include "consumer_account/monthly_fee_card.h"
#include "consumer_account/encashment_card.h"
#include "consumer_account/template_cards.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QRadioButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

using consumer_account::Entry;

namespace {

// The menu's background: teal on the right through dark teal to dark grey.
class MenuBackground : public QWidget {
public:
    explicit MenuBackground(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("DBChart2")); }
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The gradient starts at the right edge and ends at x = 0, so stop 0.0 is the right side.
        // Reading width() at each paint keeps it fitted after a resize.
        QLinearGradient g(QPointF(width(), 0), QPointF(0, 0));
        g.setColorAt(0.0, platform::tealColor());
        g.setColorAt(0.5, QColor(20, 90, 90));
        g.setColorAt(1.0, QColor(45, 45, 48));
        p.fillRect(rect(), g);
    }
};

// The table of these is indexed by the number of the Entry, so a new entry has to take the same
// place here and in the enum, and kEntryCount has to grow with it.
struct EntryName {
    const char* image;
    const char* label;
    const char* caption;
};
// In Entry order.
constexpr EntryName kEntryNames[consumer_account::kEntryCount] = {
    {"Image42", "Label1", "New payment"},
    {"Image43", "Label28", "Payment templates"},
    {"Image44", "Label47", "Standing orders"},
    {"Image45", "Label84", "New encashment"},
    {"Image46", "Label107", "Encashment templates"},
    {"Image47", "Label108", "Standing encashments"},
    {"Image48", "Label17", "For signature"},
    {"Image49", "Label5", "History"},
    {"Image93", "Label253", "Trader"},
    {"Image53", "Label13", "Autotrade deposits"},
    {"Image51", "Label149", "Balance"},
    {"Image75", "Label209", "Crypto deposit"},
    {"Image76", "Label215", "EUR deposit"},
    {"Image50", "Label159", "Monthly fee"},
    {"Image52", "Label140", "Close"},
};

QString S(const char* text) { return QString::fromLatin1(text); }

} // namespace

namespace {
// Set by the registration once the frame exists, checked with the program.
TraderFrameHooks programTraderFrameHooks{"TForm94.traderFrameHooks"};
} // namespace

// Hands out one program-wide object, so hooks set once serve each window of this class.
TraderFrameHooks& TForm94::traderFrameHooks() { return programTraderFrameHooks; }

// Builds the window in the order its parts need one another: the menu entries before the code that
// picks captions out of them, the card pages before the objects that fill them, and the Balance
// grid before the timer that reads into it. The cards built with a null last argument get their
// database later, in setContext.
TForm94::TForm94(QWidget* parent) : platform::WindowBase(QStringLiteral("Form94"), parent) {
    setWindowTitle(QStringLiteral("Consumer account"));
    setClientSize(1000, 650);
    // The shadow lies on both sides and counts towards the window's size, so it is added twice.
    // With a margin of 10 the minimum would be 1020 by 620, leaving 1000 by 600 for the content.
    setMinimumSize(1000 + 2 * shadowMargin(), 600 + 2 * shadowMargin());

    // One reader serves the timer, the filter, the hover and the click, so emptyBalances can drop
    // whichever read is under way.
    balancesRead_ = new workers::WindowRead(this, {36, QStringLiteral("Form94.TShowBalancesThread.Execute")});
    // A payment or encashment stored, an order of the Trader card: the
    // Balance card's balances move with them (read again while it shows;
    // its showing reads them anyway).
    platform::followBalanceMoves(this, [this](const platform::BalanceMove& move) {
        const QString account = ProgramState::current().Investor.snapshot()->AK_CA_ReadTrade;
        // A move of another account, or one that comes while the card is out of sight, is passed
        // over before any row is marked.
        if (!isVisible() || !Card9->isVisible() || !move.touches(account)) return;
        platform::markMovedRows(StringGrid6, move, account);
        ShowBalances();
    });

    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;

    // Alert icons.
    Image10 = platform::makeWarningIcon(QStringLiteral("Image10"), body(),
                                        QStringLiteral("Monthly fee is not paid. Account is limited"));
    Image90 = platform::makeWarningIcon(QStringLiteral("Image90"), body(),
                                        QStringLiteral("You are from banned country. Withdrawals are disabled."));
    Image92 = new platform::ConnectionIcon(QStringLiteral("Image92"), body());
    Image9 = platform::makeWarningIcon(QStringLiteral("Image9"), body(),
                                       QStringLiteral("Autotrading for incoming deposits is ON"),
                                       QString::fromLatin1(platform::symbol::kInformation));
    connect(Image10, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Monthly fee is not paid. Account is limited")); });
    connect(Image90, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("You are from banned country. Withdrawals are disabled.")); });
    connect(Image9, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Autotrading for incoming deposits is ON")); });
    // The icons start hidden. applyMenu later shows or hides the fee and ban icons, and a stored
    // autotrade choice switches Image9.
    for (QWidget* icon : {static_cast<QWidget*>(Image10), static_cast<QWidget*>(Image90),
                          static_cast<QWidget*>(Image92), static_cast<QWidget*>(Image9)}) {
        icon->hide();
        frame.status->addWidget(icon);
    }
    frame.status->addStretch(1);

    // The side menu on its painted background.
    DBChart2 = new MenuBackground(body());
    DBChart2->setFixedWidth(259);
    auto* menuLayout = new QVBoxLayout(DBChart2);
    menuLayout->setContentsMargins(12, 12, 12, 12);
    menuLayout->setSpacing(6);
    for (int i = 0; i < consumer_account::kEntryCount; ++i) {
        const EntryName& n = kEntryNames[i];
        menu[i] = platform::makeMenuEntry(DBChart2, S(n.image), S(n.label), S(n.caption), menuLayout);
        // A line after each of these two entries divides the menu into payments, encashments and
        // the rest.
        if (Entry(i) == Entry::StandingOrders || Entry(i) == Entry::StandingEncashments) {
            auto* line = new QFrame(DBChart2);
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(2);
            menuLayout->addWidget(line);
        }
        // The stretch after this entry pushes Close to the bottom of the menu.
        if (Entry(i) == Entry::MonthlyFee) menuLayout->addStretch(1);
        // Copied for the slot, which runs long after the loop variable is gone.
        const Entry e = Entry(i);
        connect(menu[i].caption, &platform::ClickLabel::clicked, this, [this, e] { choose(e); });
        (consumer_account::isRestricted(e) ? moneyCommands : alwaysOpen).entries << menu[i];
    }
    // Trader and Close are neither free nor restricted: they stay open offline.
    alwaysOpen.entries.removeIf([this](const platform::MenuEntry& m) {
        return m.caption == entry(Entry::Trader).caption || m.caption == entry(Entry::Close).caption;
    });
    Label140 = entry(Entry::Close).caption;
    frame.menu->addWidget(DBChart2, 1);
    // Hovering a caption loads its card (pictures load nothing).
    for (const Entry e : {Entry::PaymentTemplates, Entry::StandingOrders, Entry::EncashmentTemplates,
                          Entry::StandingEncashments, Entry::ForSignature, Entry::Balance, Entry::CryptoDeposit,
                          Entry::MonthlyFee})
        entry(e).caption->installEventFilter(this);

    // The cards.
    const auto makeCard = [this](const char* name, const char* caption) {
        auto* card = new QWidget(CardPanel1);
        card->setObjectName(S(name));
        card->setAccessibleName(S(caption));
        CardPanel1->addWidget(card);
        return card;
    };
    Card1 = makeCard("Card1", "NewPayment");
    Card2 = makeCard("Card2", "ForSignature");
    Card3 = makeCard("Card3", "Templates");
    Card4 = makeCard("Card4", "StandingOrders");
    Card5 = makeCard("Card5", "History");
    Card6 = makeCard("Card6", "NewEncashment");
    Card7 = makeCard("Card7", "EncasTemplates");
    Card8 = makeCard("Card8", "StandingEncashments");
    Card9 = makeCard("Card9", "Balance");
    Card10 = makeCard("Card10", "MonthlyFee");
    Card11 = makeCard("Card11", "FiatDeposit");
    Card12 = makeCard("Card12", "CryptoDeposit");
    Card13 = makeCard("Card13", "AutotradeDeposit");
    Card14 = makeCard("Card14", "Trader");
    payment = new consumer_account::PaymentCard(this, Card1);
    {
        auto* l = new QVBoxLayout(Card2);
        RadioButton5 = new QRadioButton(QStringLiteral("All"), Card2);
        RadioButton5->setObjectName(QStringLiteral("RadioButton5"));
        l->addWidget(RadioButton5);
        l->addStretch(1);
        forSignature = new consumer_account::ForSignatureCard(Card2, RadioButton5, nullptr);
        // The card's request to sign comes back to the window, because Sign2 also runs the signing
        // gate and opens the code window.
        forSignature->requestSignAll = [this] { Sign2(); };
    }
    encashment = new consumer_account::EncashmentCard(this, Card6);
    paymentTemplates = new consumer_account::TemplateListCard(Card3, consumer_account::TemplateKind::Payment, nullptr);
    // The payment box is reloaded through the window, which keeps TemplateTable; the encashment
    // box below is reloaded by its own card.
    paymentTemplates->reloadOrderCardBox = [this] { LoadTemplates(); };
    encashTemplates = new consumer_account::TemplateListCard(Card7, consumer_account::TemplateKind::Encashment, nullptr);
    encashTemplates->reloadOrderCardBox = [this] { encashment->LoadEncashTemplates(); };
    monthlyFee = new consumer_account::MonthlyFeeCard(this, Card10);
    fiatDeposit = new consumer_account::FiatDepositCard(this, Card11);
    Label216 = fiatDeposit->Label216;
    cryptoDeposit = new consumer_account::CryptoDepositCard(this, Card12);
    autotradeDeposits = new consumer_account::AutotradeDepositsCard(this, Card13);
    RadioButton12 = autotradeDeposits->RadioButton12;
    history = new consumer_account::HistoryCard(Card5, this, nullptr);
    // Looked up at each use, so the card follows the forms given later to setContext.
    history->busyWindow = [this] { return formsInUse().get<TForm58>(); };
    standingOrders = new consumer_account::StandingOrdersCard(Card4, consumer_account::StandingKind::Orders, nullptr);
    standingEncashments =
        new consumer_account::StandingOrdersCard(Card8, consumer_account::StandingKind::Encashments, nullptr);
    // The quick-trade frame is mounted into this layout.
    (new QVBoxLayout(Card14))->setContentsMargins(0, 0, 0, 0);
    buildBalanceCard();
    // The window opens on History; showing it there from the start keeps the
    // card area from standing empty when the History entry cannot run yet.
    CardPanel1->setCurrentWidget(Card5);
    // The window's reads follow what shows (every pass guarded: a failure
    // leaves the timer running): the fee state while the window shows, the
    // history while its card shows, the balances while theirs shows.
    Timer1 = platform::followWhileShown(Card5, 60000, S("Timer1"), [this] {
        emit loadingStarted(QStringLiteral("Print_History"));
        history->readHistory();  // off the window thread
    });
    Timer2 = platform::followWhileShown(this, 60000, S("Timer2"), [this] { Check_Fee(); });
    // A timer pass is started with IfIdle, while the filter, the entry and a balance move take the
    // default of ShowBalances.
    Timer3 = platform::followWhileShown(Card9, 60000, S("Timer3"), [this] { ShowBalances(Start::IfIdle); });

    Currencies = TCurrencies();
    IndexTable.clear();
    EncashIndexTable.clear();
    TemplateTable.clear();
    EncashTemplateTable.clear();
    Address.clear();
    EncashAddress.clear();
}

TForm94::~TForm94() = default;

// Lays out the card from top to bottom and connects its controls. balanceRows is created after the
// slots that use it are connected; this works because they run on a click, by which time it is
// set.
void TForm94::buildBalanceCard() {
    auto* l = new QVBoxLayout(Card9);
    l->setSpacing(6);

    auto* top = new QHBoxLayout;
    filterEntry = platform::makeMenuEntry(Card9, QStringLiteral("Image89"), QStringLiteral("LabelFilter"),
                                          QStringLiteral("Filter"), top);
    top->addStretch(1);
    Image36 = platform::makePicture(QStringLiteral("Image36"), QString::fromLatin1(platform::symbol::kFirst), Card9, QStringLiteral("First"));
    Image37 = platform::makePicture(QStringLiteral("Image37"), QString::fromLatin1(platform::symbol::kPrevious), Card9, QStringLiteral("Previous"));
    Image38 = platform::makePicture(QStringLiteral("Image38"), QString::fromLatin1(platform::symbol::kNext), Card9, QStringLiteral("Next"));
    Image39 = platform::makePicture(QStringLiteral("Image39"), QString::fromLatin1(platform::symbol::kLast), Card9, QStringLiteral("Last"));
    for (auto* a : {Image36, Image37, Image38, Image39}) top->addWidget(a);
    l->addLayout(top);

    filterRow = new QWidget(Card9);
    filterRow->setObjectName(QStringLiteral("FilterRow"));
    auto* f = new QHBoxLayout(filterRow);
    f->setContentsMargins(0, 0, 0, 0);
    Label152 = new QLabel(QStringLiteral("Find : "), filterRow);
    Label152->setObjectName(QStringLiteral("Label152"));
    Edit14 = new QLineEdit(filterRow);
    Edit14->setObjectName(QStringLiteral("Edit14"));
    CheckBox1 = new QCheckBox(filterRow);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Label148 = new platform::ClickLabel(QStringLiteral("Label148"), QStringLiteral("Show zero balances"), filterRow);
    f->addWidget(Label152);
    f->addWidget(Edit14, 1);
    f->addWidget(CheckBox1);
    f->addWidget(Label148);
    filterRow->setFixedHeight(40);
    filterRow->hide();
    l->addWidget(filterRow);

    balanceNotice = new QLabel(Card9);
    balanceNotice->setObjectName(QStringLiteral("LabelBalanceNotice"));
    balanceNotice->hide();
    l->addWidget(balanceNotice);

    StringGrid6 = new QTableWidget(0, 3, Card9);
    StringGrid6->setObjectName(QStringLiteral("StringGrid6"));
    StringGrid6->setHorizontalHeaderLabels({QStringLiteral("Currency"), QStringLiteral("Balance"), QStringLiteral("Available")});
    StringGrid6->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid6->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid6->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid6->verticalHeader()->hide();
    StringGrid6->verticalHeader()->setDefaultSectionSize(30);
    for (int c = 0; c < 3; ++c) StringGrid6->setColumnWidth(c, 225);
    StringGrid6->setShowGrid(false);
    l->addWidget(StringGrid6, 1);

    auto* bottom = new QHBoxLayout;
    Label146 = new QLabel(QStringLiteral("Currency  "), Card9);
    Label146->setObjectName(QStringLiteral("Label146"));
    bottom->addWidget(Label146);
    depositEntry = platform::makeMenuEntry(Card9, QStringLiteral("Image55"), QStringLiteral("Label147"),
                                           QStringLiteral("Deposit"), bottom);
    Image56 = platform::makeWarningIcon(QStringLiteral("Image56"), Card9,
                                        QStringLiteral("Can not deposit selected cryptocurrency"));
    bottom->addWidget(Image56);
    bottom->addStretch(1);
    fiatDepositEntry = platform::makeMenuEntry(Card9, QStringLiteral("Image54"), QStringLiteral("Label145"),
                                               QStringLiteral("EUR"), bottom, QStringLiteral("EUR deposit"));
    l->addLayout(bottom);

    // isHidden gives the row's own state. isVisible would also answer false whenever the card
    // itself is out of sight.
    connect(filterEntry.caption, &platform::ClickLabel::clicked, this,
            [this] { filterRow->setVisible(filterRow->isHidden()); });
    connect(Image36, &platform::ClickLabel::clicked, this, [this] { if (StringGrid6->rowCount() > 0) selectRow(0); });
    connect(Image37, &platform::ClickLabel::clicked, this, [this] {
        // Stops at the first row, and also when no row is current.
        if (balanceRows->currentRow() > 0) selectRow(balanceRows->currentRow() - 1);
    });
    connect(Image38, &platform::ClickLabel::clicked, this, [this] {
        // With five rows and row 4 current, 4 + 1 is not below 5 and nothing happens. With no row
        // current and currentRow() at -1, the sum is 0 and the first row is chosen.
        if (balanceRows->currentRow() + 1 < StringGrid6->rowCount()) selectRow(balanceRows->currentRow() + 1);
    });
    connect(Image39, &platform::ClickLabel::clicked, this, [this] {
        if (StringGrid6->rowCount() > 0) selectRow(StringGrid6->rowCount() - 1);
    });
    // The investor's own filter reads the balances again: the coin he chose
    // (also while the read ran) stays chosen while it is listed.
    connect(Edit14, &QLineEdit::textChanged, this, [this] { ShowBalances(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { ShowBalances(); });
    connect(Label148, &platform::ClickLabel::clicked, this, [this] {
        // toggle() emits toggled but not clicked, so the check box's own slot stays quiet and the
        // read is started here, once.
        CheckBox1->toggle();
        ShowBalances();
    });
    // The row handed to the callback is ignored, because StringGrid6Click asks balanceRows for the
    // current row itself.
    balanceRows = platform::followCurrentRow(StringGrid6, [this](int, platform::RowChange) { StringGrid6Click(); });
    connect(depositEntry.caption, &platform::ClickLabel::clicked, this, &TForm94::DepositCommand);
    connect(fiatDepositEntry.caption, &platform::ClickLabel::clicked, this, &TForm94::FiatDepositCommand);
    // Opens the alert window as it stands; BalanceClick has already put in the reasons for the
    // chosen coin. Without such a window the click does nothing.
    connect(Image56, &platform::ClickLabel::clicked, this, [this] {
        if (auto* alert = forms_ ? forms_->get<TForm155>() : platform::forms().get<TForm155>())
            platform::ExecModal(alert);
    });
}

// Gives the window its forms and database and passes the database on to the six cards that hold
// one of their own. The pointers are not owned, so what they point to must live as long as the
// window uses it. Null is allowed for the window and selects the program-wide object.
void TForm94::setContext(platform::Forms* forms, db::Database* database) {
    forms_ = forms;
    database_ = database;
    forSignature->setDatabase(database);
    paymentTemplates->setDatabase(database);
    encashTemplates->setDatabase(database);
    history->setDatabase(database);
    standingOrders->setDatabase(database);
    standingEncashments->setDatabase(database);
}

// Resolved at each call, so a later setContext takes effect without further steps.
platform::Forms& TForm94::formsInUse() const { return forms_ ? *forms_ : platform::forms(); }

db::Database& TForm94::database() const { return database_ ? *database_ : db::Database::instance(); }

// ---- Showing, sizing, closing ------------------------------------------------------------

void TForm94::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Running FormShow then would clear the hover flags and throw the investor back
    // to History.
    if (!e->spontaneous()) FormShow();
}

// Puts the window into its opening state. The flags of the last showing are cleared before an
// entry is chosen, so a card read then is read again now. History is chosen through choose() like
// a click, so it passes the same gate, and if it is refused its empty card is what stands there.
void TForm94::FormShow() {
    platform::logActivity(QStringLiteral("Consumer account window opened"));
    setClientSize(1000, 650);
    MonthlyFeeEnter = false;
    Print_CurrenciesEnter = false;
    const QString bank = Decipher(ProgramState::current().Investor.snapshot()->BankCurrency);
    entry(Entry::FiatDeposit).caption->setText(consumer_account::fiatEntryCaption(bank));
    Label216->setText(entry(Entry::FiatDeposit).caption->text());
    fiatDepositEntry.caption->setText(bank);
    // When no icon is known for the caption, the EUR picture stands in. A caption such as "CZK
    // deposit" with no icon of its own would keep its text and get the icon of "EUR deposit".
    const QString fiatIcon = platform::iconFor(Label216->text()).isEmpty() ? QStringLiteral("EUR deposit") : Label216->text();
    entry(Entry::FiatDeposit).image->setIcon(fiatIcon);
    fiatDepositEntry.image->setIcon(fiatIcon);
    BalanceMouseEnter = Print_For_SignatureMouseEnter = Print_Standing_EncashmentMouseEnter = false;
    Print_EncashTemplatesMouseEnter = Print_Standing_OrdersMouseEnter = Print_TemplatesMouseEnter = false;
    platform::Forms& all = forms_ ? *forms_ : platform::forms();
    if (QWidget* toolbar = all.byName(QStringLiteral("Form133"))) platform::PlaceOnPosition(this, toolbar);
    Check_Fee();
    // Tells the timer that its pass has just been made, as choose() does for the History and
    // Balance timers.
    platform::passRan(Timer2);
    choose(Entry::History);
    // Closed as the last step, after the load of History.
    if (auto* busy = all.get<TForm58>()) busy->close();
}

// A hidden window asks the exchange nothing: its timers follow its showing.
void TForm94::closeEvent(QCloseEvent* e) { platform::WindowBase::closeEvent(e); }

void TForm94::Label140Click() { close(); }

// ---- Gates ------------------------------------------------------------------------------

consumer_account::GateState TForm94::gateState() const {
    const ProductAccess access = currentProductAccess();
    const ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    consumer_account::GateState s;
    // This is what EnableControls or DisableControls last set, not a live check. choose() and
    // prepareTraderCard overwrite it in their copy with the answer of CheckConnection.
    s.connected = connected_;
    s.banned = access.banned;
    s.feePaid = access.monthlyFeePaid;
    // The stored text is compared with TR without being deciphered. An empty IsVerified counts as
    // not verified, even if TR is empty too.
    s.verified = !investor->IsVerified.isEmpty() && investor->IsVerified == state.sc.snapshot()->TR;
    // The comparison is made on enciphered texts, so it relies on Encipher giving the same result
    // for the same input.
    s.fiatDepositAllowed = investor->CanFIATDeposit == Encipher(QStringLiteral("true"));
    return s;
}

namespace {
// The card numbers do not follow the menu order, so the pairs are spelled out. Close has no card
// and gives null, which callers have to allow for.
QWidget* cardOf(TForm94* w, Entry e) {
    switch (e) {
    case Entry::NewPayment: return w->Card1;
    case Entry::PaymentTemplates: return w->Card3;
    case Entry::StandingOrders: return w->Card4;
    case Entry::NewEncashment: return w->Card6;
    case Entry::EncashmentTemplates: return w->Card7;
    case Entry::StandingEncashments: return w->Card8;
    case Entry::ForSignature: return w->Card2;
    case Entry::History: return w->Card5;
    case Entry::Trader: return w->Card14;
    case Entry::AutotradeDeposits: return w->Card13;
    case Entry::Balance: return w->Card9;
    case Entry::CryptoDeposit: return w->Card12;
    case Entry::FiatDeposit: return w->Card11;
    case Entry::MonthlyFee: return w->Card10;
    case Entry::Close: return nullptr;
    }
    return nullptr;
}
} // namespace

// Applies a menu state to the entries, their cards and, when asked, the alert icons. For a banned
// investor who is online, the New payment entry and Card1 are both disabled while Balance and
// Card9 stay open. Offline the panel is disabled as a whole, so the single cards are left as they
// were until a later state sets them again.
void TForm94::applyMenu(const consumer_account::MenuState& m, bool includeIcons) {
    CardPanel1->setEnabled(m.cardPanelEnabled);
    for (const Entry e : consumer_account::allEntries()) {
        entry(e).setEnabled(m.isEnabled(e));
        // The cards of the gated entries follow them (Card14 is the frame's).
        if (QWidget* card = cardOf(this, e); card && e != Entry::Trader && m.cardPanelEnabled)
            card->setEnabled(m.isEnabled(e));
    }
    // Both conditions must hold: offline, iconsKnown is false, and hiding or showing an icon then
    // would replace what was last known.
    if (includeIcons && m.iconsKnown) {
        Image10->setVisible(m.feeIconShown);
        Image90->setVisible(m.bannedIconShown);
    }
}

// The flag is set first because gateState reads it.
void TForm94::EnableControls() {
    connected_ = true;
    applyMenu(consumer_account::menuState(gateState()), true);
}

// Takes the same path as EnableControls with the flag turned. menuState then leaves Trader and
// Close as the enabled entries, and the icons are not touched.
void TForm94::DisableControls() {
    connected_ = false;
    applyMenu(consumer_account::menuState(gateState()), false);
}

// Refreshes these three entries alone; cards, icons and the other entries change through
// applyMenu. A state that has changed since is still caught at the click, because choose() asks
// entryGate again.
void TForm94::Check_Fee() {
    const consumer_account::MenuState m = consumer_account::menuState(gateState());
    for (const Entry e : {Entry::NewPayment, Entry::ForSignature, Entry::NewEncashment}) entry(e).setEnabled(m.isEnabled(e));
}

// ---- Choosing an entry ------------------------------------------------------------------

void TForm94::showCard(QWidget* card) { CardPanel1->setCurrentWidget(card); }

// Opens an entry: gate first, then load, then show. A refused entry leaves the current card in
// place, and a text appears only when the gate gives one. Trader leaves at the top because
// prepareTraderCard runs the gate itself.
void TForm94::choose(Entry e) {
    if (e == Entry::Trader) {
        prepareTraderCard();
        return;
    }
    consumer_account::GateState s = gateState();
    // The live check is skipped where its answer cannot matter. entryGate lets Close and Monthly
    // fee through without a connection, and it refuses a fiat deposit that is not allowed before
    // it looks at the connection.
    if (e != Entry::Close && e != Entry::MonthlyFee &&
        !(e == Entry::FiatDeposit && !s.fiatDepositAllowed))
        s.connected = database().CheckConnection() == 1;
    const consumer_account::GateOutcome gate = consumer_account::entryGate(e, s);
    if (!gate.runs) {
        if (!gate.refusal.isEmpty()) platform::ShowInfo(gate.refusal);
        return;
    }
    platform::Forms& all = forms_ ? *forms_ : platform::forms();
    const auto log = [](const char* card) {
        platform::logActivity(QStringLiteral("Consumer account - %1 card active").arg(S(card)));
    };
    switch (e) {
    case Entry::NewPayment: {
        log("New payment");
        {
            // The inner block ends the busy scope before the card is shown.
            BusyScope busy(all.get<TForm58>());
            NewPaymentFormat();
        }
        showCard(Card1);
        break;
    }
    // A card chosen (also again while it shows) opens its list at its first
    // entry; a card read while the pointer rested on its entry was opened then.
    case Entry::PaymentTemplates:
        log("Payment templates");
        if (!Print_TemplatesMouseEnter) {
            paymentTemplates->rows->opening();
            Print_Templates();
        }
        showCard(Card3);
        break;
    case Entry::StandingOrders:
        log("Standing orders");
        if (!Print_Standing_OrdersMouseEnter) {
            standingOrders->rows->opening();
            Print_Standing_Orders();
        }
        showCard(Card4);
        break;
    case Entry::NewEncashment: {
        log("New encashment");
        {
            BusyScope busy(all.get<TForm58>());
            NewEncashFormat();
        }
        showCard(Card6);
        break;
    }
    case Entry::EncashmentTemplates:
        log("Encashment templates");
        if (!Print_EncashTemplatesMouseEnter) {
            encashTemplates->rows->opening();
            Print_EncashTemplates();
        }
        showCard(Card7);
        break;
    case Entry::StandingEncashments:
        log("Standing encashments");
        if (!Print_Standing_EncashmentMouseEnter) {
            standingEncashments->rows->opening();
            Print_Standing_Encashments();
        }
        showCard(Card8);
        break;
    case Entry::ForSignature:
        log("For signature");
        RadioButton5->setChecked(true);
        if (!Print_For_SignatureMouseEnter) {
            forSignature->rows->opening();
            Print_For_Signature();
        }
        showCard(Card2);
        break;
    case Entry::History: {
        log("History");
        {
            BusyScope busy(all.get<TForm58>());
            // History has no hover flag, so it is loaded again at each choice.
            history->itemRows->opening();
            Load_History();
        }
        showCard(Card5);
        platform::passRan(Timer1);  // read just now
        break;
    }
    case Entry::AutotradeDeposits:
        log("Autotrade deposits");
        // setChecked emits no clicked, so ListSelection does not run here and the list is built
        // once, by LoadCurrencies2.
        RadioButton12->setChecked(true);
        LoadCurrencies2();
        showCard(Card13);
        break;
    case Entry::Balance:
        log("Balance");
        if (!BalanceMouseEnter) {
            // emptyBalances drops the read under way, so it has to come before ShowBalances; the
            // other way round it would drop the new read.
            emptyBalances();
            balanceRows->opening();
            ShowBalances();
        }
        showCard(Card9);
        platform::passRan(Timer3);  // read just now (or while the pointer rested on the entry)
        break;
    case Entry::CryptoDeposit:
        log("Crypto deposit");
        // The card is reset at each choice, also when a hover has already started its list.
        ResetCryptoDepositCard();
        // The pass the pointer's rest started serves this click only.
        if (!Print_CurrenciesEnter) Print_Currencies();
        Print_CurrenciesEnter = false;
        showCard(Card12);
        break;
    case Entry::FiatDeposit:
        platform::logActivity(QStringLiteral("Consumer account - Fiat deposit card active"));
        FillFiatDepositCard();
        showCard(Card11);
        break;
    case Entry::MonthlyFee:
        log("Monthly fee");
        HideMonthlyFeeCopyMarks();
        // Unlike the other cards, this one is shown first and read afterwards.
        showCard(Card10);
        if (!MonthlyFeeEnter) MonthlyFee();
        break;
    case Entry::Close: Label140Click(); break;
    // Not reached, since Trader returned at the top; the case keeps the switch complete over the
    // enum.
    case Entry::Trader: break;
    }
}

void TForm94::Label149Click() { choose(Entry::Balance); }

// ---- Hover preloading -------------------------------------------------------------------

bool TForm94::eventFilter(QObject* watched, QEvent* e) {
    // The filter only watches. The event goes on to the base class, so the caption still reacts to
    // the pointer.
    if (e->type() == QEvent::Enter) {
        for (int i = 0; i < consumer_account::kEntryCount; ++i)
            if (watched == menu[i].caption) {
                hoverEntry(Entry(i));
                break;
            }
    }
    return platform::WindowBase::eventFilter(watched, e);
}

void TForm94::hoverEntry(Entry e) {
    // A greyed-out entry loads nothing, nor the card already shown.
    if (!entry(e).caption->isEnabled() || CardPanel1->currentWidget() == cardOf(this, e)) return;
    // The cases match the captions that were given an event filter in the constructor; an entry
    // added in one place is needed in the other. Each sets its flag before the load starts, so the
    // click that follows finds it set even while the read is still running. The flags stay set
    // until FormShow, except the crypto one, which the click itself clears.
    switch (e) {
    case Entry::PaymentTemplates: Print_TemplatesMouseEnter = true; Print_Templates(); break;
    case Entry::StandingOrders: Print_Standing_OrdersMouseEnter = true; Print_Standing_Orders(); break;
    case Entry::EncashmentTemplates: Print_EncashTemplatesMouseEnter = true; Print_EncashTemplates(); break;
    case Entry::StandingEncashments: Print_Standing_EncashmentMouseEnter = true; Print_Standing_Encashments(); break;
    case Entry::ForSignature:
        Print_For_SignatureMouseEnter = true;
        RadioButton5->setChecked(true);
        Print_For_Signature();
        break;
    case Entry::Balance:
        BalanceMouseEnter = true;
        // Emptied first, so rows from an earlier look do not stand there as current while the new
        // read runs.
        emptyBalances();
        ShowBalances();
        break;
    case Entry::CryptoDeposit: Print_CurrenciesEnter = true; Print_Currencies(); break;
    case Entry::MonthlyFee: MonthlyFeeEnter = true; MonthlyFee(); break;
    default: break;
    }
}

// ---- Trader card ------------------------------------------------------------------------

void TForm94::prepareTraderCard() {
    consumer_account::GateState s = gateState();
    // The Trader entry stays enabled offline, so this check is what keeps the card from opening
    // without a connection. entryGate gives no text for that case, so the click then ends
    // silently.
    s.connected = database().CheckConnection() == 1;
    const consumer_account::GateOutcome gate = consumer_account::entryGate(Entry::Trader, s);
    if (!gate.runs) {
        if (!gate.refusal.isEmpty()) platform::ShowInfo(gate.refusal);
        return;
    }
    const TraderFrameHooks& hooks = traderFrameHooks();
    // prepare runs before the card comes to the front and show after it, once the host is filled.
    // Either may be unset, and is then passed over.
    if (hooks.prepare) hooks.prepare();
    showCard(Card14);
    const auto investor = ProgramState::current().Investor.snapshot();
    TraderFrameHost host;
    host.card = Card14;
    // The pair is handed on as the investor record stores it; nothing is unwrapped here.
    host.AK_Glob = investor->AK_CA_ReadTrade;
    host.SC_Glob = investor->SC_CA_ReadTrade;
    host.Priznak_Glob = QStringLiteral("form94");
    if (hooks.show) hooks.show(host);
}

bool TForm94::isTraderCardActive() const { return CardPanel1->currentWidget() == Card14; }

// ---- Balance card -----------------------------------------------------------------------

void TForm94::ShowBalances(Start how) {
    emit loadingStarted(QStringLiteral("ShowBalances"));
    const auto investor = ProgramState::current().Investor.snapshot();
    // Copied and captured by value, so the read itself needs neither the window nor the investor
    // record.
    const QString prefix = investor->prefix, ak = investor->AK_CA_ReadTrade, sc = investor->SC_CA_ReadTrade;
    // Set at each start, because setContext may have changed the database since the last one.
    balancesRead_->setDatabase(&database());
    balancesRead_->start<consumer_account::BalancePass>(
        [prefix, ak, sc] { return consumer_account::readBalances(prefix, ak, sc); },
        [this](consumer_account::BalancePass& pass) { applyBalancePass(pass); }, how);
}

// Clears the Balance card before a fresh read. The read under way is dropped first, so that its
// answer does not land in the emptied grid.
void TForm94::emptyBalances() {
    balancesRead_->drop();
    shownBalances_ = {};
    balanceNotice->hide();
    balanceRows->reload([this] { fillBalanceGrid(); });
}

// A failed read puts up the notice and leaves the rows alone. A read that succeeds with no
// balances is an empty account, and that does replace the rows.
void TForm94::applyBalancePass(const consumer_account::BalancePass& pass) {
    if (!pass.ok) {
        balanceNotice->setText(consumer_account::kBalancesUnavailable);
        balanceNotice->show();
        balanceRows->readFailed();  // the coins shown stay, and the coin chosen
        return;
    }
    balanceNotice->hide();
    // The whole answer is kept unfiltered; search text and check box are applied when the grid is
    // filled, as they stand at that moment.
    shownBalances_ = pass.balances;
    rebuildGrid();
}

void TForm94::setBalanceCommandsVisible(bool on) {
    StringGrid6->setVisible(on);
    for (auto* a : {Image36, Image37, Image38, Image39}) a->setVisible(on);
    Label146->setVisible(on);
    depositEntry.setVisible(on);
    // Turning the commands on does not bring this icon back, because whether it belongs there
    // depends on the coin. BalanceClick decides that.
    if (!on) Image56->hide();
}

void TForm94::rebuildGrid() {
    // The deposit commands follow the row current once the grid is filled:
    // the coin current before while it is listed (the first at the card's
    // opening; none when it is gone).
    balanceRows->refill([this] { fillBalanceGrid(); });
}

// Fills the grid from the kept balances, with three outcomes. With BTC 0.5 and ETH 0 available and
// zero balances off, an empty search lists BTC alone. Searching for "eth" then lists nothing, so
// the grid and commands go but the search box stays. With no balances at all the search box goes
// too. It runs inside reload or refill of balanceRows, which look after the current row.
void TForm94::fillBalanceGrid() {
    // Cleared before anything else, so that the early returns leave no old coin behind.
    StringGrid6->setRowCount(0);
    if (shownBalances_.isEmpty()) {
        // An empty account: nothing to list, search or deposit.
        setBalanceCommandsVisible(false);
        Label152->hide();
        Edit14->hide();
        return;
    }
    const QList<QStringList> rows = consumer_account::balanceRows(shownBalances_, Edit14->text(), CheckBox1->isChecked());
    StringGrid6->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) StringGrid6->setItem(r, c, new QTableWidgetItem(rows[r].value(c)));
    Label152->show();
    Edit14->show();
    if (rows.isEmpty()) {
        // Nothing passes the filter: the filter stays so it can be changed.
        setBalanceCommandsVisible(false);
        return;
    }
    setBalanceCommandsVisible(true);
}

void TForm94::selectRow(int row) { balanceRows->select(row); }

void TForm94::StringGrid6Click() {
    // With no rows there is nothing to set: fillBalanceGrid has already hidden the deposit
    // commands.
    if (StringGrid6->rowCount() == 0) return;
    const int row = balanceRows->currentRow();
    if (row < 0) {
        // No coin current: nothing to deposit until the investor chooses one.
        Label146->clear();
        depositEntry.setEnabled(false);
        Image56->hide();
        return;
    }
    const QTableWidgetItem* item = StringGrid6->item(row, 0);
    const QString symbol = item ? item->text() : QString();
    Label146->setText(symbol);
    BalanceClick(symbol);
}

// Sets the deposit command, the warning icon and the alert's reasons for one coin, from the ban,
// the exchange's currency list and its markers as they are now. Command and icon are opposites: a
// coin that cannot be deposited shows the icon, and a click on it opens the reasons.
void TForm94::BalanceClick(const QString& currency) {
    depositEntry.setVisible(true);
    Label146->setVisible(true);
    Image56->hide();
    const ProgramState& state = ProgramState::current();
    const auto sc = state.sc.snapshot();
    const consumer_account::DepositState d = consumer_account::depositState(
        currency, currentProductAccess().banned, *exchange::ExchangeCaches::current().CurrencyList.snapshot(),
        {sc->Memo, sc->PingPong, sc->Pooled});
    depositEntry.setEnabled(d.enabled);
    Image56->setVisible(!d.enabled);
    platform::Forms& all = forms_ ? *forms_ : platform::forms();
    if (auto* alert = all.get<TForm155>()) {
        // Cleared for a depositable coin as well, whose list of reasons is empty; otherwise the
        // lines of the coin chosen before would remain.
        alert->ClearReasons();
        for (const QString& reason : d.reasons) alert->AddReason(reason);
    }
}

// ---- Entry points of the cards ----------------------------------------------------------

void TForm94::NewPaymentFormat() {
    // The signal goes out before the work starts, so a listener also hears of a load that then
    // fails. The forwards below that emit it keep the same order.
    emit loadingStarted(QStringLiteral("NewPaymentFormat"));
    payment->NewPaymentFormat();
}
void TForm94::NewEncashFormat() {
    emit loadingStarted(QStringLiteral("NewEncashFormat"));
    encashment->NewEncashFormat();
}
void TForm94::Print_Templates() {
    emit loadingStarted(QStringLiteral("Print_Templates"));
    paymentTemplates->Print();
}
void TForm94::Print_EncashTemplates() {
    emit loadingStarted(QStringLiteral("Print_EncashTemplates"));
    encashTemplates->Print();
}
void TForm94::Print_Standing_Orders() {
    emit loadingStarted(QStringLiteral("Print_Standing_Orders"));
    standingOrders->Print();
}
void TForm94::Print_Standing_Encashments() {
    emit loadingStarted(QStringLiteral("Print_Standing_Encashments"));
    standingEncashments->Print();
}
void TForm94::Print_For_Signature() {
    emit loadingStarted(QStringLiteral("Print_For_Signature"));
    forSignature->Print_For_Signature();
}
void TForm94::Load_History() {
    emit loadingStarted(QStringLiteral("Load_History"));
    history->Load_History();
}
void TForm94::Print_History() {
    emit loadingStarted(QStringLiteral("Print_History"));
    history->Print_History();
}
void TForm94::Print_Currencies() {
    emit loadingStarted(QStringLiteral("Print_Currencies"));
    cryptoDeposit->Print_Currencies();
}
void TForm94::ResetCryptoDepositCard() { cryptoDeposit->enter(); }
void TForm94::FillFiatDepositCard() {
    emit loadingStarted(QStringLiteral("FillFiatDepositCard"));
    fiatDeposit->fill();
}
void TForm94::LoadCurrencies2() {
    emit loadingStarted(QStringLiteral("LoadCurrencies2"));
    autotradeDeposits->LoadCurrencies2();
}
void TForm94::HideMonthlyFeeCopyMarks() { monthlyFee->hideCopyMarks(); }
void TForm94::MonthlyFee() {
    emit loadingStarted(QStringLiteral("MonthlyFee"));
    monthlyFee->MonthlyFee();
}
void TForm94::DepositCommand() { consumer_account::balanceDepositCommand(*this); }
void TForm94::FiatDepositCommand() { consumer_account::balanceFiatDepositCommand(*this); }

namespace {
// Builds the callbacks through which a signing worker reaches the payment card. They hold the
// window by a guarded pointer, because it may be gone when the worker calls: refusal then gives an
// empty text, take gives no values and reset does nothing. The two callers differ in the mode
// alone, which is passed on to takeValues.
consumer_account::OrderHooks paymentHooks(TForm94* w, consumer_account::OrderMode mode) {
    QPointer<TForm94> window(w);
    consumer_account::OrderHooks hooks;
    // The fees shown when the command was given: after "Yes" they must still be those.
    hooks.refusal = [window, shown = w->payment->feesShown()]() -> QString {
        return window ? window->payment->refusalAtTake(shown) : QString();
    };
    hooks.take = [window, mode]() -> std::optional<consumer_account::OrderValues> {
        if (!window) return std::nullopt;
        return window->payment->takeValues(mode);
    };
    hooks.reset = [window](const Decimal& reserved) {
        if (window) window->payment->resetAfterStore(reserved);
    };
    return hooks;
}
} // namespace

// False means that nothing was started, and no message is shown from here. True speaks for the
// launch only; the worker does its work afterwards through the hooks.
bool TForm94::Make_Signature() {
    if (database().CheckConnection() != 1 || !ProgramState::current().CanStart()) return false;
    return workers::Worker::Launch(new consumer_account::TMake_SignatureThread(
        paymentHooks(this, consumer_account::OrderMode::SignNow), {&ProgramState::current(), &database()}));
}

bool TForm94::Add_To_Signature() {
    if (database().CheckConnection() != 1) return false;
    // Of the three conditions that stop this command, the unpaid fee is the one that is explained
    // to the investor here. It is asked before CanStart, so the message also comes when no worker
    // may start.
    if (!investor::monthlyFeePaid(*ProgramState::current().Investor.snapshot())) {
        platform::ShowError(consumer_account::kFeeUnpaid);
        return false;
    }
    if (!ProgramState::current().CanStart()) return false;
    return workers::Worker::Launch(new consumer_account::TAdd_To_SignatureThread(
        paymentHooks(this, consumer_account::OrderMode::ForSignature), {&ProgramState::current(), &database()}));
}
bool TForm94::Make_EncasheSignature() { return encashment->Make_EncasheSignature(); }
bool TForm94::Encash_Add_To_Signature() { return encashment->Encash_Add_To_Signature(); }

// ---- Payment templates ------------------------------------------------------------------

void TForm94::LoadTemplates() {
    // Numbers the loads so that a late answer can be recognised. If loads 1 and 2 overlap and 1
    // answers last, its number no longer equals templateBoxPass_ and the newer list stays.
    const int pass = ++templateBoxPass_;
    // The list may arrive after the window has been destroyed; the guarded pointer is then null
    // and the answer is dropped.
    QPointer<TForm94> self(this);
    workers::Worker::Launch(new consumer_account::TLoadTemplatesThread(
        [self, pass](const TTemplateList& list) {
            if (!self || pass != self->templateBoxPass_) return;
            ++self->templateBoxLoads_;
            // Replaced before the hook fills the box, so that an index coming back through
            // Fill_Template refers to the same list.
            self->TemplateTable = list;
            // The box only: what the investor chose or typed meanwhile stays.
            if (self->paymentTemplateHooks.loaded) self->paymentTemplateHooks.loaded(list);
        },
        workers::WorkerEnv{&ProgramState::current(), &database()}));
}

// The index is a position in the box, and TemplateAtBoxIndex turns it into a template of
// TemplateTable. TemplateTable therefore has to be the list the box was last filled from.
void TForm94::Fill_Template(int boxIndex) {
    if (paymentTemplateHooks.fill) paymentTemplateHooks.fill(consumer_account::TemplateAtBoxIndex(TemplateTable, boxIndex));
}

// Checks the connection, then the name, then writes. A missing connection is reported by the
// return value alone, while an empty name and the outcome of the write also show a text.
consumer_account::TemplateSave TForm94::Save_Template(const consumer_account::TemplateValues& values) {
    using consumer_account::TemplateSave;
    if (database().CheckConnection() != 1) return TemplateSave::NoConnection;
    if (values.name.isEmpty()) {
        platform::ShowError(consumer_account::kTemplateNameEmpty);
        return TemplateSave::EmptyName;
    }
    TemplateSave status;
    {
        // The inner block ends the busy scope before a message box can open.
        BusyScope busy(formsInUse().get<TForm58>());
        const auto sc = ProgramState::current().sc.snapshot();
        status = consumer_account::SaveTemplate(database().CON_4,
                                                consumer_account::TemplateTableOf(consumer_account::TemplateKind::Payment),
                                                consumer_account::TemplateKind::Payment, values, sc->TR, sc->FL);
    }
    if (status == TemplateSave::Saved) {
        // The box is reloaded so that it lists the new template. On failure Edit6 keeps its text,
        // and the investor can try again without retyping it.
        LoadTemplates();
        if (payment) payment->Edit6->clear();
        platform::ShowInfo(consumer_account::MessageOf(status));
    } else {
        platform::ShowError(consumer_account::MessageOf(status));
    }
    return status;
}
bool TForm94::Sign_All() { return forSignature->Sign_All(); }

// The listed items are taken before the code window is asked for, so the signing concerns what was
// listed when the command was given, not what a later read may bring.
bool TForm94::Sign2() {
    forSignature->takeListedForSigning();
    return openSigning(QStringLiteral("Sign2"));
}

// Opens the code window if the signing gate allows it; toOpen is handed through unchanged. True
// means that the window was opened, not that anything has been signed.
bool TForm94::openSigning(const QString& toOpen) {
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    // The gate gets the enciphered "true" to compare with the stored fields, but the GeneralWith
    // option in plain form.
    const consumer_account::SignGate gate = consumer_account::SigningGate(
        *investor, Encipher(QStringLiteral("true")), Decipher(state.Options.snapshot()->GeneralWith));
    // The unpaid fee is shown as an error and the other refusals as information. Open is the one
    // state that goes on.
    if (gate == consumer_account::SignGate::FeeUnpaid) {
        platform::ShowError(consumer_account::MessageOf(gate));
        return false;
    }
    if (gate != consumer_account::SignGate::Open) {
        platform::ShowInfo(consumer_account::MessageOf(gate));
        return false;
    }
    platform::Forms& all = forms_ ? *forms_ : platform::forms();
    TForm52* code = all.get<TForm52>();
    // When the forms hold no code window, the command ends without a text.
    if (!code) return false;
    OpenCodeWindow(code, toOpen, CodeMailFor(state, login::MailSender(), CodeMailKind::Signature), all.get<TForm58>());
    return true;
}
