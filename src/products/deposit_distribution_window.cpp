/*
 * Builds the account window's seven menu entries and a trader card that holds a quick-trade frame.
 * Whether trading is locked rests on the investor's current request, which reaches the window
 * through two links: one read in place, the other handed over as a function to run elsewhere.
 * Opening the card passes a first gate judged by values already held; once it is open, the frame
 * gets a second gate that checks again for its orders.
 */
#include "products/deposit_distribution_window.h"

#include "core/program_state.h"
#include "platform/seams.h"
#include "products/account_rules.h"
#include "trading/quick_trade_frame.h"

#include <QBoxLayout>
#include <QStackedWidget>

TForm126::TForm126(QWidget* parent)
    : PartnerAccountWindow(account::Kind::DepositDistribution, QStringLiteral("Form126"),
                           {{account::Entry::Trader, QStringLiteral("Trader")},
                            {account::Entry::Balance, QStringLiteral("Balance")},
                            {account::Entry::OpenOrders, QStringLiteral("Open orders")},
                            {account::Entry::Deposits, QStringLiteral("Deposits")},
                            {account::Entry::Crypto, QStringLiteral("Crypto")},
                            {account::Entry::EUR, QStringLiteral("EUR")},
                            {account::Entry::Withdrawals, QStringLiteral("Withdrawals")}},
                           parent) {
    // There are three answers: false when no request link is set, nullopt when the request could
    // not be read, otherwise what ddRequestActive decides. Nullopt must stay distinct from false,
    // or a failed read would pass for an unlocked account.
    lockHolds = [this]() -> std::optional<bool> {
        if (!currentRequest) return false;
        const std::optional<dd::RRequest> r = currentRequest();
        if (!r) return std::nullopt;
        return account::ddRequestActive(ProgramState::current().Investor.snapshot()->login, r->found, r->from, r->stav);
    };
    // The outer lambda belongs on the window thread, where it takes the reader and the login by
    // value. The function it returns uses only those copies and not this window, so it can run on
    // another thread.
    lockRead = [this]() -> std::function<std::optional<bool>()> {
        if (!requestRead) return [] { return std::optional<bool>(false); };
        return [read = requestRead(), login = ProgramState::current().Investor.snapshot()->login]() -> std::optional<bool> {
            const std::optional<dd::RRequest> r = read();
            if (!r) return std::nullopt;
            return account::ddRequestActive(login, r->found, r->from, r->stav);
        };
    };
    Card1 = new QWidget(CardPanel1);
    Card1->setObjectName(QStringLiteral("Card1"));
    auto* layout = new QVBoxLayout(Card1);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame1601 = new TFrame162(Card1);
    Frame1601->configure(QStringLiteral("Frame1601"));
    layout->addWidget(Frame1601);
    CardPanel1->addWidget(Card1);
    // Compares the visible page with Card1 at each call, so the frame needs no flag that could lag
    // behind a card change.
    Frame1601->traderCardActive = [this] { return CardPanel1->currentWidget() == Card1; };
    connect(entry(account::Entry::Trader).caption, &platform::ClickLabel::clicked, this, &TForm126::Label51Click);
    connect(entry(account::Entry::Balance).caption, &platform::ClickLabel::clicked, this,
            &PartnerAccountWindow::showBalanceCard);
}

void TForm126::Label51Click() {
    // One snapshot supplies both key values below, so they come from the same investor state.
    const auto investor = ProgramState::current().Investor.snapshot();
    TraderCardOpening o;
    // The Trader card stays closed while the investor's own request is active
    // (not read: refused), and for a banned country, which closes the
    // window's menu. Its opening (a card change) judges by what the window
    // holds: the request read with the balances, a banned investor.
    o.hostGate = [this] { return heldTraderRefusal(); };
    o.ak = investor->AK_DD_ReadTrade;
    o.sc = investor->SC_DD_ReadTrade;
    o.showCard = [this] { CardPanel1->setCurrentWidget(Card1); };
    // On refusal the handler stops here, and the frame keeps whatever gate it had before.
    if (!openTraderCard(*Frame1601, o)) return;
    // Read again right before each order of the card leaves.
    Frame1601->hostGate = [this] {
        // An empty string means no refusal. The request lock is asked first, so its message wins
        // when the country or investor is refused as well.
        if (const QString refusal = lockRefusal(account::kDdActive); !refusal.isEmpty()) return refusal;
        return account::bannedRefusalNow(&Frame1601->database());
    };
}
