/*
 * Offers the swap-balance account behind a menu and refuses trading its funds once the investor
 * has confirmed his own statement. The constructor gives the base window two ways to learn that
 * lock, one answering at once and one prepared for another thread, and both end in
 * swapSideConfirmed. Label51Click opens the trader card through one gate and then gives the frame
 * a second one for its orders. A request that could not be read stays distinct from an unlocked
 * one throughout.
 */
#include "products/swap_balance_window.h"

#include "products/account_rules.h"

#include "core/program_state.h"
#include "platform/seams.h"
#include "trading/quick_trade_frame.h"

#include <QBoxLayout>
#include <QStackedWidget>

// Hands over both parties with the flag each sets on his own account, the same two flags OwnFlag
// chooses between by role.
bool swapSideConfirmed(const sbreq::RRequest& request, const QString& loginKey) {
    return account::ownStatementConfirmed(loginKey, request.from, request.too, request.Account1_L1control,
                                          request.Account2_L2control);
}

TForm112::TForm112(QWidget* parent)
    : PartnerAccountWindow(account::Kind::SwapBalance, QStringLiteral("Form112"),
                           {{account::Entry::Trader, QStringLiteral("Trader")},
                            {account::Entry::Balance, QStringLiteral("Balance")},
                            {account::Entry::OpenOrders, QStringLiteral("Open orders")},
                            {account::Entry::Deposits, QStringLiteral("Open deposits")},
                            {account::Entry::Crypto, QStringLiteral("Crypto")},
                            {account::Entry::EUR, QStringLiteral("EUR")},
                            {account::Entry::Withdrawals, QStringLiteral("Open withdrawals")}},
                           parent) {
    // Three answers: false when no reader is linked, nullopt when the read failed, otherwise the
    // flag for the login held at this moment. Turning nullopt into false would unlock trading on a
    // failed read.
    lockHolds = [this]() -> std::optional<bool> {
        if (!currentRequest) return false;
        const std::optional<sbreq::RRequest> r = currentRequest();
        if (!r) return std::nullopt;
        return swapSideConfirmed(*r, ProgramState::current().Investor.snapshot()->login);
    };
    // The outer call fetches the reader and the login; the returned function uses only these
    // captured copies, never the window or ProgramState, so it can run on another thread. It
    // judges by the login as it was when prepared.
    lockRead = [this]() -> std::function<std::optional<bool>()> {
        if (!requestRead) return [] { return std::optional<bool>(false); };
        return [read = requestRead(), login = ProgramState::current().Investor.snapshot()->login]() -> std::optional<bool> {
            const std::optional<sbreq::RRequest> r = read();
            if (!r) return std::nullopt;
            return swapSideConfirmed(*r, login);
        };
    };
    Card1 = new QWidget(CardPanel1);
    Card1->setObjectName(QStringLiteral("Card1"));
    auto* layout = new QVBoxLayout(Card1);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame1591 = new TFrame162(Card1);
    Frame1591->configure(QStringLiteral("Frame1591"));
    layout->addWidget(Frame1591);
    CardPanel1->addWidget(Card1);
    Frame1591->traderCardActive = [this] { return CardPanel1->currentWidget() == Card1; };
    connect(entry(account::Entry::Trader).caption, &platform::ClickLabel::clicked, this, &TForm112::Label51Click);
    connect(entry(account::Entry::Balance).caption, &platform::ClickLabel::clicked, this,
            &PartnerAccountWindow::showBalanceCard);
}

void TForm112::Label51Click() {
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    TraderCardOpening o;
    // The card's opening (a card change) judges by what the window holds:
    // the own statement read with the balances, a banned investor.
    o.hostGate = [this] { return heldTraderRefusal(); };
    o.ak = investor->AK_SB_ReadTrade;
    o.sc = investor->SC_SB_ReadTrade;
    o.showCard = [this] { CardPanel1->setCurrentWidget(Card1); };
    if (!openTraderCard(*Frame1591, o)) return;
    // Right before each order of the card leaves, read again: the own
    // statement (not read: refused), then a banned country, which closes the
    // window's menu.
    Frame1591->hostGate = [this] {
        // A non-empty text refuses the order and ends the gate here, so the ban is read only when
        // the lock raised no objection.
        if (const QString refusal = lockRefusal(QStringLiteral("You confirmed request. Can not trade funds"));
            !refusal.isEmpty())
            return refusal;
        return account::bannedRefusalNow(&Frame1591->database());
    };
}
