#include "products/safe_box_window.h"

#include "core/program_state.h"
#include "products/account_cards.h"
#include "products/account_crypto_card.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"
#include "trading/quick_trade_frame.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>

TForm136::TForm136(QWidget* parent) : platform::WindowBase(QStringLiteral("Form136"), parent) {
    setClientSize(1000, 640);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    delete CardPanel1->widget(0);
    cards = new account::AccountCards(account::Kind::SafeBox, CardPanel1, this);
    Card1 = cards->balanceCard;
    reloadBalances = [this] { cards->ShowBalances(); };
    Card7 = new QWidget(CardPanel1);
    Card7->setObjectName(QStringLiteral("Card7"));
    auto* traderLayout = new QVBoxLayout(Card7);
    traderLayout->setContentsMargins(0, 0, 0, 0);
    Frame1571 = new TFrame162(Card7);
    Frame1571->configure(QStringLiteral("Frame1571"));
    traderLayout->addWidget(Frame1571);
    CardPanel1->addWidget(Card7);
    Timer1 = Frame1571->Timer1;
    Timer2 = Frame1571->Timer2;
    Frame1571->traderCardActive = [this] { return CardPanel1->currentWidget() == Card7; };
    Frame1571->hostBalanceCard = [this] { Label149Click(); };
    Frame1571->stopWithHost(this);
    // Any other card stops the frame.
    connect(CardPanel1, &QStackedWidget::currentChanged, this, [this] {
        if (CardPanel1->currentWidget() != Card7) Frame1571->stopTimers();
    });

    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    warningIcon = platform::makeWarningIcon(QStringLiteral("ImageWarning"), body(),
                                            QStringLiteral("Account is limited"));
    frame.status->addWidget(Image38);
    frame.status->addWidget(warningIcon);
    frame.status->addStretch(1);
    moneyCommands = platform::makeMenuEntries(body(), frame.menu, {QStringLiteral("Trader"), QStringLiteral("Withdraw")});
    menu = platform::makeMenuEntries(
        body(), frame.menu,
        {QStringLiteral("Balance"), QStringLiteral("Deposits"), QStringLiteral("Crypto"), QStringLiteral("EUR"),
         QStringLiteral("Withdrawals"), QStringLiteral("Monthly fee"), QStringLiteral("Deposit"),
         QStringLiteral("Show all addresses"), QStringLiteral("Generate new")});
    frame.menu->addStretch(1);
    Label53 = new platform::ClickLabel(QStringLiteral("Label53"), QStringLiteral("Close"), body());
    frame.menu->addWidget(Label53);
    connect(Label53, &platform::ClickLabel::clicked, this, &TForm136::Label53Click);
    connect(moneyCommands.find(QStringLiteral("Trader")).caption, &platform::ClickLabel::clicked, this,
            &TForm136::Label51Click);
    connect(menu.find(QStringLiteral("Balance")).caption, &platform::ClickLabel::clicked, this,
            &TForm136::Label149Click);
    connect(menu.find(QStringLiteral("Deposits")).caption, &platform::ClickLabel::clicked, this, [this] {
        cards->ShowClosedDeposits();
        cards->ShowOpenDeposits();
        CardPanel1->setCurrentWidget(cards->depositsCard);
    });
    connect(menu.find(QStringLiteral("Withdrawals")).caption, &platform::ClickLabel::clicked, this, [this] {
        cards->ShowClosedWithdrawals();
        cards->ShowOpenWithdrawals();
        CardPanel1->setCurrentWidget(cards->withdrawalsCard);
    });
    auto* crypto = new account::CryptoCard(account::Kind::SafeBox, CardPanel1);
    connect(menu.find(QStringLiteral("Crypto")).caption, &platform::ClickLabel::clicked, this, [this, crypto] {
        ProgramState& state = ProgramState::current();
        if (state.Investor.snapshot()->IsVerified != state.sc.snapshot()->TR) {
            platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
            return;
        }
        if (!crypto->Print_CurrenciesEnter) crypto->Print_Currencies();
        CardPanel1->setCurrentWidget(crypto->card);
    });
    connect(menu.find(QStringLiteral("Generate new")).caption, &platform::ClickLabel::clicked, crypto,
            &account::CryptoCard::Label39Click);
    cards->locks = [] {
        const ProductAccess access = currentProductAccess();
        account::StateInput in;
        in.banned = access.banned;
        in.feeUnpaid = !access.monthlyFeePaid;
        return in;
    };
    CardPanel1->setCurrentWidget(Card1);
}

void TForm136::EnableControls() {
    const ProductAccess access = currentProductAccess();
    menu.setEnabled(true);
    moneyCommands.setEnabled(!access.banned && access.monthlyFeePaid);
    warningIcon->setVisible(access.banned);
    // Deposit and Withdraw keep the refusals of the state function.
    cards->refreshCommands();
}

void TForm136::DisableControls() {
    menu.setEnabled(false);
    moneyCommands.setEnabled(false);
}

void TForm136::Label51Click() {
    const auto investor = ProgramState::current().Investor.snapshot();
    TraderCardOpening o;
    o.ak = investor->AK_SF_ReadTrade;
    o.sc = investor->SC_SF_ReadTrade;
    o.showCard = [this] { CardPanel1->setCurrentWidget(Card7); };
    openTraderCard(*Frame1571, o);
}

void TForm136::Label149Click() {
    Frame1571->stopTimers();
    if (reloadBalances) reloadBalances();
    CardPanel1->setCurrentWidget(Card1);
    body()->layout()->activate();
}

void TForm136::Label53Click() {
    Frame1571->stopTimers();
    close();
}

void TForm136::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    CardPanel1->setCurrentWidget(Card1);
    {
        QSignalBlocker block(cards->CheckBox1);
        cards->CheckBox1->setChecked(false);
    }
    cards->ShowBalances();
    for (QCheckBox* box : {cards->balancesAuto, cards->depositsAuto, cards->withdrawalsAuto}) box->setChecked(true);
    cards->Timer1->start();
}

void TForm136::closeEvent(QCloseEvent* e) {
    Frame1571->stopTimers();
    for (QCheckBox* box : {cards->balancesAuto, cards->depositsAuto, cards->withdrawalsAuto}) box->setChecked(false);
    cards->Timer1->stop();
    platform::WindowBase::closeEvent(e);
}
