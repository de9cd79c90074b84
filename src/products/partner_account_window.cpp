/*
 * Builds the account window that the swap balance and deposit distribution kinds share, and
 * connects its cards, side menu, locks and timers through callbacks. A menu click reaches a
 * handler that starts filling a card and then makes it current; the crypto and EUR handlers first
 * ask the connection, the verification and the command states. The ban comes from
 * currentProductAccess() and the lock from lockHolds or lockRead, and both are packed into one
 * StateInput for the cards. Each opening resets the cards, holds the locks and reads the balances,
 * and the two timers take over from there.
 */
#include "products/partner_account_window.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "exchange/quillmont_api.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "products/account_crypto_card.h"
#include "funds/deposit_entry.h"
#include "products/account_eur_card.h"
#include "shell/command_gates.h"
#include "shell/product_hub_window.h"
#include "products/account_commands.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>
#include <QEvent>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

PartnerAccountWindow::PartnerAccountWindow(account::Kind kind, const QString& componentName,
                                           const QList<account::MenuItem>& menuItems, QWidget* parent)
    : platform::WindowBase(componentName, parent), kind_(kind), log_(account::members(kind).logPrefix) {
    QStringList menuCaptions;
    // Captions and entries_ grow in step, so index i of entries_ names what menu.entries[i] opens,
    // which entry() relies on. With Balance first and Crypto second, Crypto is found at index 1
    // and gives the second menu entry.
    for (const account::MenuItem& item : menuItems) {
        menuCaptions << item.caption;
        entries_ << item.entry;
    }
    setClientSize(1000, 640);
    setOpeningLog(kind == account::Kind::SwapBalance ? QStringLiteral("Swap balance my account window opened")
                                                     : QStringLiteral("Deposit distribution window opened"));
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    // The frame arrives with a page already at index 0. Deleting the widget also takes it out of
    // the stack, and this happens before the cards are built on the same panel.
    delete CardPanel1->widget(0);
    cards = new account::AccountCards(kind, CardPanel1, this);
    CardBalance = cards->balanceCard;
    Timer1 = cards->Timer1;
    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    warningIcon = platform::makeWarningIcon(QStringLiteral("ImageWarning"), body(),
                                            QStringLiteral("Account is limited"));
    frame.status->addWidget(Image38);
    frame.status->addWidget(warningIcon);
    frame.status->addStretch(1);
    menu = platform::makeMenuEntries(body(), frame.menu, menuCaptions);
    frame.menu->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    frame.menu->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, &QWidget::close);

    cards->connected = [this] { return CheckConnection(); };
    cards->afterFill = [this] { cards->resizeColumns(); };
    // The widths are worked out from the grid's present width, which is why a fill and a resize of
    // the window both ask for the columns again.
    cards->keepColumns([kind](account::AccountGrid grid, const QTableWidget& g) {
        return account::partnerColumnWidths(kind, grid, g.width());
    });
    cards->connectionShown = [this] { return connectionShown_; };
    // The lock of the kind as read (nullopt: not read).
    const auto lockState = [kind = kind_](bool banned, const std::optional<bool>& lock) {
        account::StateInput in;
        in.banned = banned;
        // An unread lock leaves the kind's own flag false and is told apart only by lockNotRead.
        // For the swap balance, nullopt gives ownStatement false with lockNotRead true, while a
        // lock read as free gives false for both.
        in.lockNotRead = !lock;
        if (kind == account::Kind::SwapBalance) in.ownStatement = lock.value_or(false);
        if (kind == account::Kind::DepositDistribution) in.ddLock = lock.value_or(false);
        return in;
    };
    // Without a lockHolds function the lock counts as read and free, because optional(false) holds
    // a value. The function is looked up at each call, so it can be assigned after construction.
    cards->locks = [this, lockState] {
        return lockState(currentProductAccess().banned, lockHolds ? lockHolds() : std::optional<bool>(false));
    };
    // Works in two steps: the ban and the reader are fetched when this is called, and the returned
    // function does the reading later. That function captures values and not the window, because
    // it is run on another thread.
    cards->locksRead = [this, lockState]() -> std::function<account::StateInput()> {
        const bool banned = currentProductAccess().banned;
        std::function<std::optional<bool>()> read = lockRead ? lockRead() : std::function<std::optional<bool>()>();
        return [lockState, banned, read] { return lockState(banned, read ? read() : std::optional<bool>(false)); };
    };
    // The lock as read with the balances (none yet: not read), and the ban as
    // the program holds it now.
    cards->heldLocks = [lockState](const std::optional<account::StateInput>& read) {
        const bool banned = currentProductAccess().banned;
        if (!read) return lockState(banned, std::nullopt);
        account::StateInput in = *read;
        in.banned = banned;
        return in;
    };
    locksTimer = platform::followWhileShown(this, 5000, QStringLiteral("LocksTimer"), [this] { cards->followLocks(); });
    cards->onDeposit = [this] { depositCommand(); };
    cards->onWithdraw = [this] { withdrawCommand(); };
    // Both alerts share one handler: two reasons become one box with two lines, and an empty list
    // shows nothing.
    cards->showWithdrawAlert = cards->showDepositAlert = [](const QStringList& reasons) {
        if (!reasons.isEmpty()) platform::ShowInfo(reasons.join(QLatin1Char('\n')));
    };
    using account::Entry;
    // An entry that the kind's menu lacks yields a null caption and is skipped, so the same wiring
    // serves menus with different entries. Trader and Balance get no handler in this constructor.
    auto on = [this](Entry e, auto handler) {
        const platform::MenuEntry item = entry(e);
        if (item.caption) connect(item.caption, &platform::ClickLabel::clicked, this, handler);
    };
    // opening() comes before the fill so that the list starts on its first entry, and the card is
    // made current only after the fill has been called. The deposits and withdrawals handlers keep
    // the same order.
    on(Entry::OpenOrders, [this] {
        platform::logActivity(log_ + QStringLiteral("Open orders card active"));
        cards->opening(cards->ordersCard);
        cards->ShowOpenOrders();
        CardPanel1->setCurrentWidget(cards->ordersCard);
    });
    auto deposits = [this] {
        platform::logActivity(log_ + (kind_ == account::Kind::SwapBalance ? QStringLiteral("Open deposits card active")
                                                                          : QStringLiteral("Deposits card active")));
        cards->opening(cards->depositsCard);
        cards->ShowOpenDeposits();
        cards->ShowClosedDeposits();
        CardPanel1->setCurrentWidget(cards->depositsCard);
    };
    auto withdrawals = [this] {
        platform::logActivity(log_ + (kind_ == account::Kind::SwapBalance ? QStringLiteral("Open withdrawals card active")
                                                                          : QStringLiteral("Withdrawals card active")));
        cards->opening(cards->withdrawalsCard);
        cards->ShowOpenWithdrawals();
        cards->ShowClosedWithdrawals();
        CardPanel1->setCurrentWidget(cards->withdrawalsCard);
    };
    crypto = new account::CryptoCard(kind, CardPanel1);
    crypto->hooks = &cards->hooks;
    crypto->connected = [this] { return CheckConnection(); };
    eur = new account::EurCard(kind, CardPanel1);
    eur->hooks = &cards->hooks;
    // The cards' gates as the tables hold them when their commands act
    // ("Generate new", "Show all addresses", the copy commands): the
    // verification, a blocked account, the product's availability, a banned
    // country, the EUR card's fiat-deposit permission, and the swap
    // balance's own statement.
    const auto gateOf = [this](bool fiat) {
        // The database is looked up at each call, not when the gate is made, and a null one
        // refuses with gates::kNotRead. An empty string means the command may go on. The deposit
        // gate speaks first, so its refusal hides that of the own statement.
        return [this, fiat]() -> QString {
            db::Database* database = cards->hooks.database;
            if (!database) return gates::kNotRead;
            const QString refusal = funds::depositGate(*database, account::members(kind_).priznak, fiat)();
            if (!refusal.isEmpty()) return refusal;
            // The own statement guards the cards; the distribution request does not.
            return kind_ == account::Kind::SwapBalance ? lockRefusal(account::kOwnStatementCards) : QString();
        };
    };
    crypto->gateNow = gateOf(false);
    eur->gateNow = gateOf(true);
    on(Entry::EUR, [this] { Label69Click(); });
    on(Entry::Crypto, [this] {
        if (!CheckConnection()) return;
        ProgramState& state = ProgramState::current();
        // IsVerified is compared with the state's TR value and not taken as a flag, so any other
        // value refuses. The test stands before prepare(), so an unverified account gets no
        // further than the message.
        if (state.Investor.snapshot()->IsVerified != state.sc.snapshot()->TR) {
            platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
            return;
        }
        crypto->prepare();
        const account::CommandStates s = cards->states();
        // A refusal without a reason ends here silently, as there would be nothing to put in the
        // box.
        if (!s.crypto) {
            if (!s.cryptoReason.isEmpty()) platform::ShowInfo(s.cryptoReason);
            return;
        }
        platform::logActivity(log_ + (kind_ == account::Kind::SwapBalance ? QStringLiteral("Crypto deposit card active")
                                                                          : QStringLiteral("Deposit crypto card active")));
        // showEvent clears this flag, so the coins are listed again in a new showing. While it is
        // set, the card opens without another listing.
        if (!crypto->Print_CurrenciesEnter) crypto->Print_Currencies();
        CardPanel1->setCurrentWidget(crypto->card);
    });
    // The mouse can enter by the caption or by the picture, so both are watched; eventFilter turns
    // the entry into a preload of the coins.
    if (const platform::MenuEntry item = entry(Entry::Crypto); item.caption) {
        item.caption->installEventFilter(this);
        item.image->installEventFilter(this);
    }
    on(Entry::Deposits, deposits);
    on(Entry::Withdrawals, withdrawals);
    CardPanel1->setCurrentWidget(CardBalance);
}

bool PartnerAccountWindow::CheckConnection() const { return cards->CheckConnection(); }

QString PartnerAccountWindow::lockRefusal(const QString& locked) const {
    // Calls lockHolds afresh for this one command, unlike heldTraderRefusal, which answers from
    // the command states of the cards.
    const std::optional<bool> lock = lockHolds ? lockHolds() : std::optional<bool>(false);
    if (!lock) return gates::kNotRead;
    return *lock ? locked : QString();
}

QString PartnerAccountWindow::heldTraderRefusal() const {
    const account::CommandStates s = cards->states();
    return s.trader ? QString() : s.traderReason;
}

platform::MenuEntry PartnerAccountWindow::entry(account::Entry e) const {
    // indexOf gives -1 for an entry the menu does not have, and the upper bound covers an entry
    // without a built menu item. Both give an empty MenuEntry, so callers must test the caption
    // before using it.
    const qsizetype at = entries_.indexOf(e);
    return at < 0 || at >= menu.entries.size() ? platform::MenuEntry{} : menu.entries.at(at);
}

void PartnerAccountWindow::EnableControls() {
    // The cards read this through their connectionShown callback, so it is set before
    // refreshCommands() runs at the end.
    connectionShown_ = true;
    const bool banned = currentProductAccess().banned;
    CardPanel1->setEnabled(true);
    menu.setEnabled(!banned);
    warningIcon->setVisible(banned);
    // The currency line follows the one state function, whatever re-enabled the menu.
    cards->refreshCommands();
}

void PartnerAccountWindow::DisableControls() {
    // The warning icon is left as it is, because losing the connection says nothing about a ban.
    connectionShown_ = false;
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}

void PartnerAccountWindow::showBalanceCard() {
    platform::logActivity(log_ + QStringLiteral("Balance card active"));
    cards->opening(cards->balanceCard);
    cards->ShowBalances();
    CardPanel1->setCurrentWidget(CardBalance);
}

void PartnerAccountWindow::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Going on would throw the investor back to the Balance card and reset the lists.
    if (e->spontaneous()) return;
    crypto->Print_CurrenciesEnter = false;
    eur->prepare();
    if (kind_ == account::Kind::DepositDistribution) {
        // Signals are blocked so that handlers of the box do not run for a change the investor did
        // not make; the blocker ends with this if block.
        QSignalBlocker block(cards->CheckBox1);
        cards->CheckBox1->setChecked(false);
    }
    // The locks as they stand at the opening (its named wait): a card
    // chosen before the balances answer is judged by them.
    cards->holdLocksNow();
    // Every list starts on its first entry again.
    for (QWidget* card : {cards->balanceCard, cards->ordersCard, cards->depositsCard, cards->withdrawalsCard})
        cards->opening(card);
    cards->ShowBalances();
    CardPanel1->setCurrentWidget(CardBalance);
    if (kind_ == account::Kind::SwapBalance) cards->Timer1Timer();
    platform::passRan(Timer1);  // the showing read just now; Timer1 follows the window's showing
    platform::passRan(locksTimer);  // so did it the locks
}

void PartnerAccountWindow::closeEvent(QCloseEvent* e) { platform::WindowBase::closeEvent(e); }

bool PartnerAccountWindow::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Enter) {
        const platform::MenuEntry item = entry(account::Entry::Crypto);
        // A watched object is never null, so in a menu without Crypto both comparisons fail and
        // item.caption is not dereferenced. The enabled state is taken from the caption even when
        // the mouse is over the picture, and states() is asked last, after the cheaper tests.
        if ((watched == item.caption || watched == item.image) && item.caption->isEnabled() &&
            CardPanel1->currentWidget() != crypto->card && cards->states().crypto)
            crypto->preload();
    }
    // The preload does not consume the event: it goes on to the base filter in either case.
    return platform::WindowBase::eventFilter(watched, e);
}

void PartnerAccountWindow::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    cards->resizeColumns();
}

void PartnerAccountWindow::depositCommand() { account::depositCommand(*cards); }

void PartnerAccountWindow::withdrawCommand() { account::withdrawCommand(*cards); }

void PartnerAccountWindow::Label69Click() {
    if (!CheckConnection()) return;
    ProgramState& state = ProgramState::current();
    // One call returns the refusal for the kind, the investor and the command states together. An
    // empty text means go on, and the card is filled and the opening logged only then.
    const QString refusal =
        account::eurRefusal(kind_, *state.Investor.snapshot(), state.sc.snapshot()->TR, cards->states());
    if (!refusal.isEmpty()) {
        platform::ShowInfo(refusal);
        return;
    }
    eur->fill();
    platform::logActivity(log_ + (kind_ == account::Kind::SwapBalance ? QStringLiteral("Fiat deposit active")
                                                                      : QStringLiteral("Deposit fiat card active")));
}
