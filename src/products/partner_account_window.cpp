#include "products/partner_account_window.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"
#include "products/account_crypto_card.h"
#include "shell/product_hub_window.h"
#include "trading/order_lists.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>
#include <QShowEvent>
#include <QTimer>

PartnerAccountWindow::PartnerAccountWindow(account::Kind kind, const QString& componentName,
                                           const QStringList& menuCaptions, QWidget* parent)
    : platform::WindowBase(componentName, parent), kind_(kind), log_(account::members(kind).logPrefix) {
    setClientSize(1000, 640);
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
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
    cards->connectionShown = [this] { return connectionShown_; };
    cards->locks = [this] {
        account::StateInput in;
        in.banned = currentProductAccess().banned;
        const bool lock = lockHolds && lockHolds();
        if (kind_ == account::Kind::SwapBalance) in.ownStatement = lock;
        if (kind_ == account::Kind::DepositDistribution) in.ddLock = lock;
        return in;
    };
    cards->onDeposit = [this] { depositCommand(); };
    cards->onWithdraw = [this] { withdrawCommand(); };
    cards->showWithdrawAlert = cards->showDepositAlert = [](const QStringList& reasons) {
        if (!reasons.isEmpty()) platform::ShowInfo(reasons.join(QLatin1Char('\n')));
    };
    auto on = [this](const QString& caption, auto handler) {
        const platform::MenuEntry entry = menu.find(caption);
        if (entry.caption) connect(entry.caption, &platform::ClickLabel::clicked, this, handler);
    };
    on(QStringLiteral("Open orders"), [this] {
        platform::logActivity(log_ + QStringLiteral("Open orders card active"));
        cards->ShowOpenOrders();
        CardPanel1->setCurrentWidget(cards->ordersCard);
    });
    auto deposits = [this] {
        platform::logActivity(log_ + (kind_ == account::Kind::SwapBalance ? QStringLiteral("Open deposits card active")
                                                                          : QStringLiteral("Deposits card active")));
        cards->ShowOpenDeposits();
        cards->ShowClosedDeposits();
        CardPanel1->setCurrentWidget(cards->depositsCard);
    };
    auto withdrawals = [this] {
        platform::logActivity(log_ + (kind_ == account::Kind::SwapBalance ? QStringLiteral("Open withdrawals card active")
                                                                          : QStringLiteral("Withdrawals card active")));
        cards->ShowOpenWithdrawals();
        cards->ShowClosedWithdrawals();
        CardPanel1->setCurrentWidget(cards->withdrawalsCard);
    };
    auto* crypto = new account::CryptoCard(kind, CardPanel1);
    on(QStringLiteral("Crypto"), [this, crypto] {
        if (!CheckConnection()) return;
        ProgramState& state = ProgramState::current();
        if (state.Investor.snapshot()->IsVerified != state.sc.snapshot()->TR) {
            platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
            return;
        }
        const account::CommandStates s = cards->states();
        if (!s.crypto) {
            if (!s.cryptoReason.isEmpty()) platform::ShowInfo(s.cryptoReason);
            return;
        }
        platform::logActivity(log_ + (kind_ == account::Kind::SwapBalance ? QStringLiteral("Crypto deposit card active")
                                                                          : QStringLiteral("Deposit crypto card active")));
        if (!crypto->Print_CurrenciesEnter) crypto->Print_Currencies();
        CardPanel1->setCurrentWidget(crypto->card);
    });
    on(QStringLiteral("Open deposits"), deposits);
    on(QStringLiteral("Deposits"), deposits);
    on(QStringLiteral("Open withdrawals"), withdrawals);
    on(QStringLiteral("Withdrawals"), withdrawals);
    CardPanel1->setCurrentWidget(CardBalance);
}

bool PartnerAccountWindow::CheckConnection() const { return !database || database->CheckConnection() == 1; }

void PartnerAccountWindow::EnableControls() {
    connectionShown_ = true;
    const bool banned = currentProductAccess().banned;
    CardPanel1->setEnabled(true);
    menu.setEnabled(!banned);
    warningIcon->setVisible(banned);
    // The currency line follows the one state function, whatever re-enabled the menu.
    cards->refreshCommands();
}

void PartnerAccountWindow::DisableControls() {
    connectionShown_ = false;
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}

void PartnerAccountWindow::showBalanceCard() {
    platform::logActivity(log_ + QStringLiteral("Balance card active"));
    cards->ShowBalances();
    CardPanel1->setCurrentWidget(CardBalance);
}

void PartnerAccountWindow::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    if (auto* crypto = findChild<account::CryptoCard*>(QStringLiteral("CryptoCard"))) crypto->Print_CurrenciesEnter = false;
    if (kind_ == account::Kind::DepositDistribution) {
        QSignalBlocker block(cards->CheckBox1);
        cards->CheckBox1->setChecked(false);
    }
    cards->ShowBalances();
    CardPanel1->setCurrentWidget(CardBalance);
    if (kind_ == account::Kind::SwapBalance) cards->Timer1Timer();
    Timer1->start();
}

void PartnerAccountWindow::closeEvent(QCloseEvent* e) {
    Timer1->stop();
    platform::WindowBase::closeEvent(e);
}

void PartnerAccountWindow::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    cards->resizeColumns();
}

void PartnerAccountWindow::depositCommand() {
    if (!CheckConnection()) return;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    if (investor->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
        return;
    }
    // The command re-runs the state function before acting.
    const account::CommandStates s = cards->states();
    if (!s.deposit) {
        if (!s.depositReason.isEmpty()) platform::ShowInfo(s.depositReason);
        return;
    }
    platform::logActivity(log_ + QStringLiteral("Balance - Deposit command"));
    const QString coin = cards->Label11->text().toUpper();
    const account::Members& m = account::members(kind_);
    if (!account::isFiat(coin)) {
        if (kind_ == account::Kind::SwapBalance)
            platform::ShowInfo(QStringLiteral("I accept that new addresses are generated after Swap balance transaction "
                                              "is finished. Old addresses will not be usable."));
        if (openCryptoDeposit) openCryptoDeposit(m.priznak, coin);
        return;
    }
    const account::Pair probe = account::unwrapPair(kind_);
    if (probe.key.isEmpty()) {
        platform::ShowInfo(QStringLiteral("Try again later. Product configuration is not complete"));
        return;
    }
    const QString bank = Decipher(investor->BankCurrency);
    TAddress address;
    {
        TQuillmontApi api;
        address = api.GetAddresses(probe.key, probe.secret).GetAddress(bank.toUpper());
    }
    const std::optional<QString> reference =
        account::fiatReference(kind_, Decipher(investor->login), bank, address.cryptoAddress);
    if (!reference) {
        platform::ShowInfo(account::kNoAddress);
        return;
    }
    if (openFiatDeposit) openFiatDeposit(m.priznak, coin, *reference);
}

void PartnerAccountWindow::withdrawCommand() {
    if (!CheckConnection()) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not withdraw"));
        return;
    }
    if (cards->Label11->text().isEmpty()) return;
    platform::logActivity(log_ + QStringLiteral("Balance - Withdraw command"));
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    // The command re-runs the state function before acting.
    const account::CommandStates s = cards->states();
    if (kind_ == account::Kind::SwapBalance && lockHolds && lockHolds()) {
        platform::ShowInfo(s.withdrawReason);
        return;
    }
    if (investor->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue."));
        return;
    }
    if (Decipher(state.Options.snapshot()->GeneralWith) != QLatin1String("tssOn")) {
        platform::ShowInfo(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later."));
        return;
    }
    if (!s.withdraw) {
        if (!s.withdrawReason.isEmpty()) platform::ShowInfo(s.withdrawReason);
        return;
    }
    const QString coin = cards->Label11->text().toUpper();
    bool pending = false;
    try {
        pending = database && trading::hasPendingWithdrawal(
                                  database->CON_4, db::Schema::physicalName(account::members(kind_).withdrawalTable),
                                  investor->login, coin);
    } catch (const db::DbError&) {
        return;  // a second failure ends the command without a code mail
    }
    if (pending) {
        platform::ShowError(QStringLiteral("There is another Your pending cryptocurrency withdrawal request. You can not "
                                           "insert more than one request on one cryptocurrency"));
        return;
    }
    if (startWithdrawal) startWithdrawal(coin);
}
