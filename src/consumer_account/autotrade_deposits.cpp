/*
 * Lets the investor choose the coin that incoming deposits are converted to, and stores the
 * choice. The target list is rebuilt from the market list, the bank currency and the checked
 * selection; it then backs the combo box, the notices and the index of the stored target, so these
 * must change together. Opening the card, changing the selection and picking a target all end in
 * ComboBox11Change, which rewrites the notices and decides whether Update is open. Label254Click
 * writes the database first and the shared investor record second, so a refused write leaves the
 * record as it was.
 */
#include "consumer_account/autotrade_deposits.h"

#include "core/busy_window.h"

#include "consumer_account/consumer_account_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "exchange/quillmont_api.h"
#include "platform/named_waits.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QLabel>
#include <QComboBox>
#include <QRadioButton>

namespace consumer_account {

// The window is the QObject parent and so owns this object, while the widgets built here belong to
// `card`.
AutotradeDepositsCard::AutotradeDepositsCard(TForm94* window, QWidget* card) : QObject(window), w_(window) {
    auto* l = new QVBoxLayout(card);
    l->setSpacing(6);
    Label247 = new QLabel(QStringLiteral("Autotrade deposits"), card);
    Label247->setObjectName(QStringLiteral("Label247"));
    l->addWidget(Label247);

    auto* onLine = new QHBoxLayout;
    auto* l248 = new QLabel(QStringLiteral("Autotrade incoming deposits"), card);
    l248->setObjectName(QStringLiteral("Label248"));
    ToggleSwitch1 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch1"), card);
    onLine->addWidget(l248);
    onLine->addWidget(ToggleSwitch1);
    onLine->addStretch(1);
    l->addLayout(onLine);

    auto* targetLine = new QHBoxLayout;
    auto* l249 = new QLabel(QStringLiteral("Sell deposits and buy"), card);
    l249->setObjectName(QStringLiteral("Label249"));
    ComboBox11 = new QComboBox(card);
    ComboBox11->setObjectName(QStringLiteral("ComboBox11"));
    targetLine->addWidget(l249);
    targetLine->addWidget(ComboBox11);
    targetLine->addStretch(1);
    l->addLayout(targetLine);

    auto* choice = new QHBoxLayout;
    // Makes one button with its clickable caption and hands both back through the references. The
    // slots listen to clicked, which setChecked does not emit, so the caption's slot has to check
    // the button and then call ListSelection itself. It copies the button pointer as `b`, because
    // the reference parameter is gone when the slot runs.
    const auto radio = [&](QRadioButton*& button, platform::ClickLabel*& caption, const char* buttonName,
                           const char* labelName, const QString& text) {
        button = new QRadioButton(card);
        button->setObjectName(QString::fromLatin1(buttonName));
        caption = new platform::ClickLabel(QString::fromLatin1(labelName), text, card);
        choice->addWidget(button);
        choice->addWidget(caption);
        choice->addSpacing(16);
        connect(button, &QRadioButton::clicked, this, [this] { ListSelection(); });
        connect(caption, &platform::ClickLabel::clicked, this, [this, b = button] {
            b->setChecked(true);
            ListSelection();
        });
    };
    radio(RadioButton12, Label255, "RadioButton12", "Label255", QStringLiteral("Recommended"));
    radio(RadioButton13, Label256, "RadioButton13", "Label256", QStringLiteral("Withdrawable"));
    radio(RadioButton14, Label257, "RadioButton14", "Label257", QStringLiteral("All"));
    choice->addStretch(1);
    l->addLayout(choice);
    // The slot is already connected, but setChecked emits no clicked, so no list is built before
    // the card is opened.
    RadioButton12->setChecked(true);

    Label250 = new QLabel(QStringLiteral("marketNotice"), card);
    Label250->setObjectName(QStringLiteral("Label250"));
    Label251 = new QLabel(QStringLiteral("currencyNotice"), card);
    Label251->setObjectName(QStringLiteral("Label251"));
    Label252 = new QLabel(QStringLiteral("Deposit currency and purchased currency must meet condition of minimal trade "
                                         "size. Otherwise, the transaction will not be executed."),
                          card);
    Label252->setObjectName(QStringLiteral("Label252"));
    for (QLabel* x : {Label250, Label251, Label252}) {
        x->setWordWrap(true);
        l->addWidget(x);
    }
    auto* commands = new QHBoxLayout;
    update = platform::makeMenuEntry(card, QStringLiteral("Image91"), QStringLiteral("Label254"),
                                     QStringLiteral("Update"), commands);
    commands->addStretch(1);
    l->addLayout(commands);
    l->addStretch(1);

    // activated comes from the user's pick alone, so code that sets the index must call
    // ComboBox11Change itself. The switch uses toggled, which setChecked emits too when the state
    // changes.
    connect(ComboBox11, &QComboBox::activated, this, [this] { ComboBox11Change(); });
    connect(ToggleSwitch1, &QAbstractButton::toggled, this, [this] { enableUpdate(); });
    connect(update.caption, &platform::ClickLabel::clicked, this, &AutotradeDepositsCard::Label254Click);
}

TargetSelection AutotradeDepositsCard::selection() const {
    if (RadioButton13->isChecked()) return TargetSelection::Withdrawable;
    if (RadioButton14->isChecked()) return TargetSelection::All;
    return TargetSelection::Recommended;
}

// Rebuilds list_ and the combo box together, so that a box index is also an index into
// list_.entries. Filling an emptied box leaves its first entry current, so both callers set the
// index afterwards.
void AutotradeDepositsCard::fillTargets() {
    const ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    list_ = autotradeTargets(*state.DBMarketList.snapshot(), selection(), Decipher(investor->BankCurrency),
                             state.sc.snapshot()->TR);
    w_->Currencies = list_.currencies;
    ComboBox11->clear();
    ComboBox11->addItems(list_.entries);
}

void AutotradeDepositsCard::LoadCurrencies2() {
    fillTargets();
    const auto investor = ProgramState::current().Investor.snapshot();
    const QString stored = investor->AutoTradeDeposit.isEmpty() ? QString() : Decipher(investor->AutoTradeDeposit);
    // An empty AutoTradeDeposit stands for switched off; any other content turns the switch on,
    // whether or not the target is still listed.
    ToggleSwitch1->setChecked(!investor->AutoTradeDeposit.isEmpty());
    ComboBox11->setCurrentIndex(storedTargetIndex(list_.entries, stored));
    ComboBox11Change();
}

void AutotradeDepositsCard::ListSelection() {
    // The selection lists the same targets, more or fewer of them: the one
    // chosen stays chosen wherever it is listed now, and none takes its
    // place when it is not listed.
    const QString chosen = ComboBox11->currentText();
    // This call clears the box, so the chosen text had to be read before it.
    fillTargets();
    // A target at index 5 under All may stand at index 2 under Recommended, and then 2 becomes
    // current. indexOf answers -1 for a missing target, which leaves the box with nothing chosen.
    ComboBox11->setCurrentIndex(chosen.isEmpty() ? -1 : int(list_.entries.indexOf(chosen)));
    ComboBox11Change();
}

void AutotradeDepositsCard::ComboBox11Change() {
    const auto notices = targetNotices(list_, ComboBox11->currentIndex());
    Label250->setText(notices.first);
    Label251->setText(notices.second);
    enableUpdate();
}

void AutotradeDepositsCard::enableUpdate() {
    // Switching off needs no target, so Update is open whenever the switch is off. With the switch
    // on it needs an index of 0 or more.
    update.setEnabled(!ToggleSwitch1->isChecked() || ComboBox11->currentIndex() >= 0);
}

// Runs in the order connection, target, exchange read, database write, shared record. A failure at
// one step returns before the next, so the window stays open with the investor's choice in it.
void AutotradeDepositsCard::Label254Click() {
    // A command that writes (after the exchange's last deposit, read now).
    const platform::NamedWait wait(platform::WaitFor::Command);
    db::Database& database = w_->databaseInUse();
    if (database.CheckConnection() != 1) return;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    const bool on = ToggleSwitch1->isChecked();
    const QString target = on ? ComboBox11->currentText() : QString();
    if (on && target.isEmpty()) return;
    QString lastId;
    if (on) {
        platform::logActivity(QStringLiteral("Consumer account - Autotrade deposits - to ") + target +
                              QStringLiteral(" command"));
        ApiKeyPair pair = UnwrapKeyPair(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade);
        TQuillmontApi api;
        TClosedDeposits deposits;
        // A slow exchange shows the busy window meanwhile; no input is taken
        // until the call ends.
        const auto timeZone = state.Options.snapshot()->TimeZoneDiff;
        // The lambda fills `deposits` by reference, and the lines below use it and the call's
        // status once the call is over.
        runWhileBusy(w_->formsInUse().get<TForm58>(), [&] {
            deposits = api.GetClosedDeposits(pair.key, pair.secret, QStringLiteral("0"), QStringLiteral("2"),
                                             QStringLiteral("100"), timeZone);
        });
        // The plain pair is overwritten before the status is looked at, so the early return below
        // does not skip it.
        pair.key.fill(QChar(u'0'));
        pair.secret.fill(QChar(u'0'));
        // Without a known starting point the service could convert old deposits: store nothing.
        if (api.lastStatus() != exchange::CallStatus::Ok) {
            platform::ShowError(kDepositsUnreadable);
            return;
        }
        // With an Ok status, an empty list means there are no deposits yet, and lastId stays
        // empty. Otherwise the first record's ID goes with the target into the store.
        if (!deposits.isEmpty()) lastId = deposits[0].ID;
    } else {
        platform::logActivity(QStringLiteral("Consumer account - Autotrade deposits - OFF command"));
    }
    // When the switch is off, both target and lastId are empty, so one call serves both commands.
    const AutotradeStatus status = storeAutotradeDeposit(database, state.DB.Investors, investor->login, target, lastId);
    if (status != AutotradeStatus::Stored) {
        platform::ShowError(status == AutotradeStatus::Busy ? db::BusyText() : kAutotradeNotStored);
        return;
    }
    // The record holds the enciphered target, the form LoadCurrencies2 deciphers, or the empty
    // text for off.
    const QString stored = on ? Encipher(target) : QString();
    state.Investor.update([&](RInvestor& i) { i.AutoTradeDeposit = stored; });
    w_->Image9->setVisible(on);
    platform::ShowInfo(on ? QStringLiteral("Autotrade deposits is set to ") + target
                          : QStringLiteral("Autotrade deposits is disabled"));
    w_->Label140Click();
}

} // namespace consumer_account
