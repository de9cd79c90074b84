/*
 * Runs the safe-box account as a stack of cards behind a menu, and decides when each card loads
 * its data. The constructor builds the cards, hands them callbacks for connection, gates and
 * locks, and ties clicks and hovers to the menu entries. A hover can start a card's load early and
 * raise a flag, which the click handlers test before loading themselves. showEvent clears those
 * flags, returns to the balances and starts the refresh timer; closeEvent stops it. EnableControls
 * and DisableControls switch the commands according to the investor's access.
 */
#include "products/safe_box_window.h"

#include "funds/deposit_entry.h"
#include "platform/read_state.h"
#include "platform/link.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "platform/seams.h"
#include "products/account_commands.h"
#include "products/account_crypto_card.h"
#include "products/account_eur_card.h"
#include "core/database.h"
#include "shell/command_gates.h"
#include "shell/product_hub_window.h"
#include "trading/quick_trade_frame.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

namespace {

// Registered by the composition root, checked with the program.
platform::Link<std::function<void()>(QObject*, QWidget*)> monthlyFeeCardFactory{"products", "monthlyFeeCardFactory"};
auto& monthlyFeeFactory() { return monthlyFeeCardFactory; }

const QString kVerify = QStringLiteral("Your account is not verificated. Can not continue");

// Verification is a comparison with the TR value of the current sc snapshot, not a boolean; an
// IsVerified that differs from it in any way counts as unverified.
bool sbVerified() {
    ProgramState& state = ProgramState::current();
    return state.Investor.snapshot()->IsVerified == state.sc.snapshot()->TR;
}

}  // namespace

// Takes effect for windows that have not yet built their fee card; one that has keeps the starter
// it received, see MonthlyFee.
void setMonthlyFeeCardFactory(MonthlyFeeCardFactory factory) { monthlyFeeFactory() = std::move(factory); }
bool hasMonthlyFeeCardFactory() { return static_cast<bool>(monthlyFeeFactory()); }

namespace {
// The inside of the window's 1000 x 600 frame.
const QSize kMinimumClient(980, 557);
} // namespace

// The build order matters: the cards are created on CardPanel1, so the frame comes first, and
// crypto and eur point into cards->hooks, so cards precedes them.
TForm136::TForm136(QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form136"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Safe box"));
    // Changing window flags hides a widget that is already visible, so this belongs before the
    // first show.
    setWindowFlags((windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint) &
                   ~Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    // 980 x 557 inside the frame; the frame's outer 1000 x 600 is the least
    // it can be made, so the inside never gets smaller than it opens.
    setClientSize(980, 557);
    setMinimumSize(kMinimumClient);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    // Deleting a page also removes it from the stacked widget, so the cards added below start
    // without the frame's initial page.
    delete CardPanel1->widget(0);
    cards = new account::AccountCards(account::Kind::SafeBox, CardPanel1, this);
    Card1 = cards->balanceCard;
    crypto = new account::CryptoCard(account::Kind::SafeBox, CardPanel1);
    // The address is shared, not a copy: a database set later in cards->hooks is seen by the
    // Crypto and EUR cards too. Both rely on cards staying alive.
    crypto->hooks = &cards->hooks;
    crypto->connected = [this] { return CheckConnection(); };
    eur = new account::EurCard(account::Kind::SafeBox, CardPanel1);
    eur->hooks = &cards->hooks;
    // The cards' gates as the tables hold them when their commands act: the
    // verification, a blocked account, the product's availability and, for
    // the EUR card, the fiat-deposit permission and a banned country (the
    // Crypto card stays open to a banned country).
    const auto gateOf = [this](bool fiat) {
        // The database is looked up on each call, because it may change after construction; while
        // there is none, the gate answers kNotRead.
        return [this, fiat]() -> QString {
            db::Database* database = cards->hooks.database;
            if (!database) return gates::kNotRead;
            return funds::depositGate(*database, gates::DepositGates{QStringLiteral("SF"), fiat, fiat})();
        };
    };
    crypto->gateNow = gateOf(false);
    eur->gateNow = gateOf(true);
    // Stays an empty page until MonthlyFee first builds the fee card on it.
    Card6 = new QWidget(CardPanel1);
    Card6->setObjectName(QStringLiteral("Card6"));
    CardPanel1->addWidget(Card6);
    Card7 = new QWidget(CardPanel1);
    Card7->setObjectName(QStringLiteral("Card7"));
    auto* traderLayout = new QVBoxLayout(Card7);
    traderLayout->setContentsMargins(0, 0, 0, 0);
    Frame1571 = new TFrame162(Card7);
    Frame1571->configure(QStringLiteral("Frame1571"));
    traderLayout->addWidget(Frame1571);
    CardPanel1->addWidget(Card7);
    // These are the quick-trade frame's timers. The list refresh that the auto boxes switch runs
    // on cards->Timer1, a different object despite the name.
    Timer1 = Frame1571->Timer1;
    Timer2 = Frame1571->Timer2;
    Frame1571->traderCardActive = [this] { return CardPanel1->currentWidget() == Card7; };
    Frame1571->hostBalanceCard = [this] { Label149Click(); };
    // Any other card, the window hidden or closed, stops the frame's reads (they follow its showing).

    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    Image39 = platform::makeWarningIcon(QStringLiteral("Image39"), body(), QStringLiteral("Messages"));
    warningIcon = platform::makeWarningIcon(QStringLiteral("Image40"), body(), QStringLiteral("Messages"));
    connect(Image39, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Monthly fee is not paid. Account is limited")); });
    connect(warningIcon, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("You are from banned country. Withdrawals are disabled.")); });
    frame.status->addWidget(Image38);
    frame.status->addWidget(Image39);
    frame.status->addWidget(warningIcon);
    frame.status->addStretch(1);
    menu = platform::makeMenuEntries(body(), frame.menu,
                                     {QStringLiteral("Trader"), QStringLiteral("Balance"), QStringLiteral("Deposits"),
                                      QStringLiteral("Crypto"), QStringLiteral("EUR"), QStringLiteral("Withdrawals"),
                                      QStringLiteral("Monthly fee")});
    frame.menu->addStretch(1);
    Label53 = new platform::ClickLabel(QStringLiteral("Label53"), QStringLiteral("Close"), body());
    frame.menu->addWidget(Label53);
    connect(Label53, &platform::ClickLabel::clicked, this, &TForm136::Label53Click);
    auto on = [this](const QString& caption, void (TForm136::*handler)()) {
        // The caption text is the lookup key and the result is used without a null check, so each
        // string passed to `on` must match one in the makeMenuEntries list. hoverEntry compares
        // against the same texts.
        const platform::MenuEntry entry = menu.find(caption);
        connect(entry.caption, &platform::ClickLabel::clicked, this, handler);
        // Caption and icon are both watched, so entering either one can start the preload.
        entry.caption->installEventFilter(this);
        entry.image->installEventFilter(this);
    };
    on(QStringLiteral("Trader"), &TForm136::Label51Click);
    on(QStringLiteral("Balance"), &TForm136::Label149Click);
    on(QStringLiteral("Deposits"), &TForm136::Label12Click);
    on(QStringLiteral("Withdrawals"), &TForm136::Label13Click);
    on(QStringLiteral("Crypto"), &TForm136::Label34Click);
    on(QStringLiteral("EUR"), &TForm136::Label69Click);
    on(QStringLiteral("Monthly fee"), &TForm136::Label159Click);
    menu.find(QStringLiteral("Monthly fee")).image->setEnabled(false);  // until EnableControls

    cards->connected = [this] { return CheckConnection(); };
    cards->afterFill = [this] { FormResize(); };
    cards->keepColumns([](account::AccountGrid grid, const QTableWidget& g) {
        return account::safeBoxColumnWidths(grid, g.viewport()->width());
    });
    // Access is fetched on each call, so a ban or a paid fee shows up in the command states
    // without rebuilding the window.
    cards->locks = [] {
        const ProductAccess access = currentProductAccess();
        account::StateInput in;
        in.banned = access.banned;
        in.feeUnpaid = !access.monthlyFeePaid;
        return in;
    };
    cards->onDeposit = [this] { account::depositCommand(*cards); };
    cards->onWithdraw = [this] { account::withdrawCommand(*cards); };
    cards->showWithdrawAlert = cards->showDepositAlert = [](const QStringList& reasons) {
        if (!reasons.isEmpty()) platform::ShowInfo(reasons.join(QLatin1Char('\n')));
    };
    // The three auto-refresh boxes are one switch for Timer1.
    for (QCheckBox* box : {cards->balancesAuto, cards->depositsAuto, cards->withdrawalsAuto}) {
        connect(box, &QCheckBox::toggled, this, [this](bool ticked) {
            // setChecked below makes the other boxes emit toggled in turn. Ticking one box with
            // all three clear causes two nested calls, which both return here, so the timer is
            // switched once, by the outer call.
            if (switching_) return;
            switching_ = true;
            for (QCheckBox* other : {cards->balancesAuto, cards->depositsAuto, cards->withdrawalsAuto})
                other->setChecked(ticked);
            switching_ = false;
            platform::setFollowing(cards->Timer1, ticked);
        });
    }
    CardPanel1->setCurrentWidget(Card1);
}

// Enables broadly first and narrows afterwards: the Trader entry is switched off again for a
// banned investor, and refreshCommands comes last so that its verdict on the commands stands.
void TForm136::EnableControls() {
    const ProductAccess access = currentProductAccess();
    menu.setEnabled(true);
    cards->depositCommand->setEnabled(true);
    crypto->ComboBox1->setEnabled(true);
    crypto->showAll->setEnabled(true);
    crypto->generateNew->setEnabled(true);
    warningIcon->setVisible(access.banned);
    // The ban takes precedence over the fee: a banned investor with an unpaid fee sees warningIcon
    // alone, while an unpaid fee without a ban shows Image39.
    Image39->setVisible(!access.banned && !access.monthlyFeePaid);
    menu.find(QStringLiteral("Trader")).setEnabled(!access.banned);
    Card7->setEnabled(!access.banned);
    // Deposit and Withdraw keep the refusals of the state function.
    cards->refreshCommands();
}

// Withdraw is switched off directly here, yet EnableControls does not switch it on itself; it
// leaves that to refreshCommands.
void TForm136::DisableControls() {
    menu.setEnabled(false);
    cards->depositCommand->setEnabled(false);
    cards->withdrawCommand->setEnabled(false);
    crypto->ComboBox1->setEnabled(false);
    crypto->showAll->setEnabled(false);
    crypto->generateNew->setEnabled(false);
    Card7->setEnabled(false);
}

void TForm136::Label51Click() {
    // Both trade keys come from this one snapshot, so an update arriving in between cannot pair an
    // old key with a new one.
    const auto investor = ProgramState::current().Investor.snapshot();
    TraderCardOpening o;
    o.database = cards->hooks.database;
    // The window's states refuse with a reason (a banned investor); the
    // connection, which they refuse silently, the card and TRADE check
    // themselves. The card's opening (a card change) judges by them, reading
    // nothing.
    const auto held = [this]() -> QString {
        const account::CommandStates s = cards->states();
        return !s.trader && !s.traderReason.isEmpty() ? s.traderReason : QString();
    };
    o.hostGate = held;
    o.ak = investor->AK_SF_ReadTrade;
    o.sc = investor->SC_SF_ReadTrade;
    o.showCard = [this] { CardPanel1->setCurrentWidget(Card7); };
    // When the opening is refused, the order gate below is not installed and the handler does
    // nothing more.
    if (!openTraderCard(*Frame1571, o)) return;
    // Right before each order of the card leaves: the banned country then as
    // the tables hold it.
    Frame1571->hostGate = [this, held]() -> QString {
        // The held states are asked first because they cost no read; the table is consulted only
        // when they raise no objection.
        if (const QString refusal = held(); !refusal.isEmpty()) return refusal;
        return account::bannedRefusalNow(&Frame1571->database());
    };
}

void TForm136::Label149Click() {
    // A hover that raised the flag has already started this load. The flag stays up until the next
    // showing, so later clicks rely on that preload and the timer.
    if (!ShowBalancesEnter) cards->ShowBalances();
    CardPanel1->setCurrentWidget(Card1);
    FormResize();
}

void TForm136::Label12Click() {
    // The page becomes current before FormResize because column widths derive from the grid
    // viewport's width, which can be out of date on a hidden page.
    CardPanel1->setCurrentWidget(cards->depositsCard);
    FormResize();
    if (!ShowClosedDepositsEnter) cards->ShowClosedDeposits();
    if (!ShowOpenDepositsEnter) cards->ShowOpenDeposits();
}

void TForm136::Label13Click() {
    CardPanel1->setCurrentWidget(cards->withdrawalsCard);
    FormResize();
    if (!ShowClosedWithdrawalsEnter) cards->ShowClosedWithdrawals();
    if (!ShowOpenWithdrawalsEnter) cards->ShowOpenWithdrawals();
    cards->ShowOpenWithdrawals();  // whatever the flag
}

// Connection and verification are tested before anything changes, so a refusal leaves the current
// card showing.
void TForm136::Label34Click() {
    if (!CheckConnection()) return;
    if (!sbVerified()) {
        platform::ShowInfo(kVerify);
        return;
    }
    crypto->prepare();
    // Either flag is enough to skip the fetch: the window's own, raised by a hover, or the one the
    // card keeps.
    if (!Print_CurrenciesEnter && !crypto->Print_CurrenciesEnter) crypto->Print_Currencies();
    CardPanel1->setCurrentWidget(crypto->card);
}

void TForm136::Label69Click() {
    if (!CheckConnection()) return;
    ProgramState& state = ProgramState::current();
    // The snapshots are temporaries that last until this whole call expression ends, so references
    // to them must not be kept beyond it. An empty result means the card may be filled.
    const QString refusal = account::eurRefusal(account::Kind::SafeBox, *state.Investor.snapshot(),
                                                state.sc.snapshot()->TR, cards->states());
    if (!refusal.isEmpty()) {
        platform::ShowInfo(refusal);
        return;
    }
    eur->fill();
}

void TForm136::Label159Click() {
    CardPanel1->setCurrentWidget(Card6);
    if (!MonthlyFeeEnter) MonthlyFee();
}

void TForm136::MonthlyFee() {
    // The card is built on first need, by a hover or a click, and its starter is kept for later
    // checks. Without a registered factory nothing happens, and the next call tries again.
    if (!monthlyFee_ && monthlyFeeFactory()) monthlyFee_ = monthlyFeeFactory()(this, Card6);
    if (monthlyFee_) monthlyFee_();
}

void TForm136::Label53Click() {
    // Goes through closeEvent, which unticks the auto boxes and stops the list timer.
    close();
}

// Preloads the card behind an entry the mouse enters, unless that card is already showing. Trader
// and EUR have no branch, so hovering over them loads nothing. Each flag goes up before its load,
// and entering the entry again repeats the load even if the flag is already set.
void TForm136::hoverEntry(const QString& caption) {
    const platform::MenuEntry entry = menu.find(caption);
    // An unknown caption gives no entry to test, and a disabled entry must not load data its click
    // could not show.
    if (!entry.caption || !entry.caption->isEnabled()) return;
    QWidget* active = CardPanel1->currentWidget();
    if (caption == QLatin1String("Balance") && active != Card1) {
        ShowBalancesEnter = true;
        cards->ShowBalances();
    } else if (caption == QLatin1String("Deposits") && active != cards->depositsCard) {
        ShowClosedDepositsEnter = ShowOpenDepositsEnter = true;
        cards->ShowClosedDeposits();
        cards->ShowOpenDeposits();
    } else if (caption == QLatin1String("Withdrawals") && active != cards->withdrawalsCard) {
        ShowClosedWithdrawalsEnter = ShowOpenWithdrawalsEnter = true;
        cards->ShowClosedWithdrawals();
        cards->ShowOpenWithdrawals();
    } else if (caption == QLatin1String("Crypto") && active != crypto->card) {
        Print_CurrenciesEnter = true;
        crypto->preload();
    } else if (caption == QLatin1String("Monthly fee") && active != Card6) {
        MonthlyFeeEnter = true;
        MonthlyFee();
    }
}

bool TForm136::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Enter) {
        for (const platform::MenuEntry& entry : menu.entries)
            if (watched == entry.caption || watched == entry.image) {
                hoverEntry(entry.caption->text());
                break;
            }
    }
    // Hovering is only observed: the event still goes to the base filter, whose answer decides
    // whether it is consumed.
    return platform::WindowBase::eventFilter(watched, e);
}

void TForm136::FormResize() {
    // Each side is raised separately: 900 x 600 becomes 980 x 600. The resize brings another
    // resizeEvent and so a second pass here, which finds the size sufficient and ends the cycle.
    if (width() < kMinimumClient.width() || height() < kMinimumClient.height())
        resize(std::max(width(), kMinimumClient.width()), std::max(height(), kMinimumClient.height()));
    cards->resizeColumns();
}

// FormResize uses cards, so a resize must not be delivered before the constructor has created it;
// Qt holds these events back while a widget is hidden.
void TForm136::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    FormResize();
}

void TForm136::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A restore by the window system must not reset the card and flags the user left.
    if (e->spontaneous()) return;
    cards->sg2 = 0;  // the first balance row again
    cards->opening(cards->balanceCard);
    CardPanel1->setCurrentWidget(Card1);
    eur->prepare();
    // With the flags down, the first click on an entry in this showing loads afresh unless a hover
    // comes first.
    ShowBalancesEnter = ShowOpenDepositsEnter = ShowClosedDepositsEnter = ShowOpenWithdrawalsEnter =
        ShowClosedWithdrawalsEnter = Print_CurrenciesEnter = MonthlyFeeEnter = false;
    crypto->Print_CurrenciesEnter = false;
    {
        // Resets the box silently, so handlers of its signals do not run ahead of the read below.
        QSignalBlocker block(cards->CheckBox1);
        cards->CheckBox1->setChecked(false);
    }
    cards->ShowBalances();
    cards->balancesAuto->setChecked(true);  // the one switch ticks all three and starts Timer1
    // A box that is already ticked emits no toggled signal, so the timer is also switched on
    // explicitly.
    platform::setFollowing(cards->Timer1, true);
    platform::passRan(cards->Timer1);  // the balances were read just now
}

void TForm136::closeEvent(QCloseEvent* e) {
    // Unticking this box clears the other two through the shared handler, and lets the next
    // showing's tick count as a change. The explicit stop below covers a box the user had already
    // cleared.
    cards->balancesAuto->setChecked(false);
    platform::setFollowing(cards->Timer1, false);
    platform::WindowBase::closeEvent(e);
}
