#include "products/deposit_distribution_window.h"

#include "core/program_state.h"
#include "trading/quick_trade_frame.h"

#include <QBoxLayout>
#include <QStackedWidget>

TForm126::TForm126(QWidget* parent)
    : PartnerAccountWindow(QStringLiteral("Form126"),
                           {QStringLiteral("Trader"), QStringLiteral("Balance"), QStringLiteral("Open orders"),
                            QStringLiteral("Deposits"), QStringLiteral("Minimal deposit "), QStringLiteral("EUR"),
                            QStringLiteral("Withdrawals")},
                           parent) {
    CardBalance = CardPanel1->widget(0);
    CardBalance->setObjectName(QStringLiteral("CardBalance"));
    Card1 = new QWidget(CardPanel1);
    Card1->setObjectName(QStringLiteral("Card1"));
    auto* layout = new QVBoxLayout(Card1);
    layout->setContentsMargins(0, 0, 0, 0);
    Frame1601 = new TFrame162(Card1);
    Frame1601->configure(QStringLiteral("Frame1601"));
    layout->addWidget(Frame1601);
    CardPanel1->addWidget(Card1);
    Frame1601->traderCardActive = [this] { return CardPanel1->currentWidget() == Card1; };
    // The frame stops when the window closes too, so it never polls for a closed window.
    Frame1601->stopWithHost(this);
    connect(CardPanel1, &QStackedWidget::currentChanged, this, [this] {
        if (CardPanel1->currentWidget() != Card1) Frame1601->stopTimers();
    });
    connect(menu.find(QStringLiteral("Trader")).caption, &platform::ClickLabel::clicked, this, &TForm126::Label51Click);
    connect(menu.find(QStringLiteral("Balance")).caption, &platform::ClickLabel::clicked, this,
            &TForm126::showBalanceCard);
}

void TForm126::Label51Click() {
    const auto investor = ProgramState::current().Investor.snapshot();
    TraderCardOpening o;
    o.ak = investor->AK_DD_ReadTrade;
    o.sc = investor->SC_DD_ReadTrade;
    o.showCard = [this] { CardPanel1->setCurrentWidget(Card1); };
    openTraderCard(*Frame1601, o);
}

void TForm126::showBalanceCard() { CardPanel1->setCurrentWidget(CardBalance); }
