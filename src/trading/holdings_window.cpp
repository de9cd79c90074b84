#include "trading/holdings_window.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

TForm80::TForm80(QWidget* parent) : platform::WindowBase(QStringLiteral("Form80"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Balance"));
    setClientSize(1200, 600);
    setMinimumSize(1200, 600);
    auto* column = new QVBoxLayout(body());
    PageControl1 = new QTabWidget(body());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    column->addWidget(PageControl1, 1);
    auto* balancePage = new QWidget(PageControl1);
    PageControl1->addTab(balancePage, QStringLiteral("Balance"));
    auto* page = new QVBoxLayout(balancePage);
    auto* filters = new QHBoxLayout;
    page->addLayout(filters);
    refreshEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image3"), QStringLiteral("Label3"),
                                           QStringLiteral("Refresh"), filters);
    ShowZero = new QCheckBox(QStringLiteral("Show zero balances"), balancePage);
    ShowZero->setObjectName(QStringLiteral("ShowZero"));
    filters->addWidget(ShowZero);
    filters->addWidget(new QLabel(QStringLiteral("Find : "), balancePage));
    FindBox = new QLineEdit(balancePage);
    FindBox->setObjectName(QStringLiteral("FindBox"));
    filters->addWidget(FindBox);
    filters->addStretch(1);
    BalanceGrid = new QTableWidget(0, 3, balancePage);
    BalanceGrid->setObjectName(QStringLiteral("BalanceGrid"));
    BalanceGrid->setHorizontalHeaderLabels({QStringLiteral("Currency"), QStringLiteral("Balance"), QStringLiteral("Available")});
    BalanceGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    BalanceGrid->verticalHeader()->hide();
    BalanceGrid->verticalHeader()->setDefaultSectionSize(20);
    BalanceGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    BalanceGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    BalanceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page->addWidget(BalanceGrid, 1);
    auto* commands = new QHBoxLayout;
    page->addLayout(commands);
    SelectedCurrency = new QLabel(balancePage);
    SelectedCurrency->setObjectName(QStringLiteral("SelectedCurrency"));
    commands->addWidget(SelectedCurrency);
    depositEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image4"), QStringLiteral("Label4"),
                                           QStringLiteral("Deposit"), commands);
    DepositWarning = platform::makeWarningIcon(QStringLiteral("DepositWarning"), balancePage);
    commands->addWidget(DepositWarning);
    eurEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image5"), QStringLiteral("Label5"),
                                       QStringLiteral("EUR"), commands);
    WithdrawalWarning = platform::makeWarningIcon(QStringLiteral("WithdrawalWarning"), balancePage);
    commands->addWidget(WithdrawalWarning);
    commands->addStretch(1);
    closeEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image1"), QStringLiteral("Label1"),
                                         QStringLiteral("Close"), commands);
    connect(refreshEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        if (db::Database::instance().CheckConnection() == 1) LoadBalances();
    });
    connect(ShowZero, &QCheckBox::toggled, this, [this] { LoadBalances(); });
    connect(FindBox, &QLineEdit::textChanged, this, [this] { LoadBalances(); });
    connect(BalanceGrid, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0) SelectRow(row);
    });
    connect(depositEntry.caption, &platform::ClickLabel::clicked, this, &TForm80::DepositClick);
    connect(eurEntry.caption, &platform::ClickLabel::clicked, this, &TForm80::EurClick);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);
    Timer1 = new QTimer(this);
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (db::Database::instance().CheckConnection() == 1) LoadBalances();
    });
}

void TForm80::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    LoadBalances();
    Timer1->start();
}

void TForm80::LoadBalances() {
    const auto inv = ProgramState::current().Investor.snapshot();
    const ApiKeyPair keys = UnwrapKeyPair(inv->prefix, inv->AK_FT_ReadTrade, inv->SC_FT_ReadTrade);
    TBalances balances;
    if (!keys.isEmpty()) {
        TQuillmontApi api;
        balances = api.GetBalances(keys.key, keys.secret);
    }
    SelectedCurrency->clear();
    const QSignalBlocker block(BalanceGrid);
    BalanceGrid->setRowCount(0);
    BalanceGrid->setVisible(!balances.isEmpty());
    const QList<TBalance> shown = holdings::shownBalances(balances, FindBox->text(), ShowZero->isChecked());
    BalanceGrid->setRowCount(int(shown.size()));
    for (int r = 0; r < shown.size(); ++r) {
        const QStringList cells{shown[r].Currency, MyFloatToStr(shown[r].Balance), MyFloatToStr(shown[r].Available)};
        for (int c = 0; c < 3; ++c) BalanceGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (shown.isEmpty()) return;
    const int row = (sg2 >= 1 && sg2 < shown.size()) ? sg2 : 0;
    BalanceGrid->setCurrentCell(row, 0);
    SelectRow(row);
}

void TForm80::SelectRow(int row) {
    sg2 = row;
    const QTableWidgetItem* cell = BalanceGrid->item(row, 0);
    SelectedCurrency->setText(cell ? cell->text() : QString());
    if (SelectedCurrency->text().isEmpty()) return;
    ProgramState& state = ProgramState::current();
    const auto inv = state.Investor.snapshot();
    const TCurrency currency =
        exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(SelectedCurrency->text());
    TQuillmontApi api;
    const QTableWidgetItem* available = BalanceGrid->item(row, 2);
    restrictions = holdings::checkRestrictions(inv->Banned, inv->CA_IsFeePaid, api.WithdrawalControlLite(currency),
                                               currency, MyStrToFloat(available ? available->text() : QString()));
    depositEntry.setEnabled(restrictions.depositEnabled);
    DepositWarning->setVisible(restrictions.depositWarning);
    DepositWarning->setToolTip(restrictions.depositReasons.join(QLatin1Char('\n')));
    WithdrawalWarning->setVisible(restrictions.withdrawalWarning);
    WithdrawalWarning->setToolTip(restrictions.withdrawalReasons.join(QLatin1Char('\n')));
}

void TForm80::DepositClick() {
    if (db::Database::instance().CheckConnection() != 1) return;
    ProgramState& state = ProgramState::current();
    const auto inv = state.Investor.snapshot();
    if (inv->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
        return;
    }
    const QString coin = SelectedCurrency->text().toUpper();
    Timer1->stop();
    if (coin != QLatin1String("EUR") && coin != QLatin1String("USD")) {
        if (links.openCryptoDeposit) links.openCryptoDeposit(coin);
    } else if (inv->CanFIATDeposit != Encipher(QStringLiteral("true"))) {
        platform::ShowInfo(QStringLiteral("Fiat deposit is not allowed at this time"));
    } else if (inv->AK_FT_ReadTrade.isEmpty()) {
        platform::ShowInfo(QStringLiteral("Try again later. Product configuration is not complete"));
    } else if (links.openFiatDeposit) {
        links.openFiatDeposit(coin);
    }
    if (isVisible()) Timer1->start();
}

void TForm80::EurClick() {
    ProgramState& state = ProgramState::current();
    const auto inv = state.Investor.snapshot();
    if (inv->CanFIATDeposit != Encipher(QStringLiteral("true"))) {
        platform::ShowInfo(QStringLiteral("Fiat deposit is not allowed at this time"));
    } else if (inv->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
    } else if (inv->AK_FT_ReadTrade.isEmpty()) {
        platform::ShowInfo(QStringLiteral("Try again later. Product configuration is not complete"));
    } else if (links.openFiatDeposit) {
        Timer1->stop();
        links.openFiatDeposit(QStringLiteral("EUR"));
        if (isVisible()) Timer1->start();
    }
}

void TForm80::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (!e->isAccepted()) return;
    Timer1->stop();
    if (onClosed) onClosed();
}
