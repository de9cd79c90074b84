/*
 * Lets the investor ask for a share of the profit or for all funds, and stores that request.
 * Label28Click leads it through connection, confirmation and unlock, then has the row stored with
 * the gates read again at that point. The confirmation mail, the notice and the optional preview
 * come after the refusals and failures have been sorted out. The returned status tells the caller
 * how it ended.
 */
#include "analytics/at_withdrawal_request_page.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/investor.h"
#include "core/message_store.h"
#include "core/program_state.h"
#include "core/server_clock.h"
#include "core/settings.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "platform/seams.h"
#include "shell/login_flow.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>

TFrame46::TFrame46(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame461"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Withdrawal Funds"));
    // Radio buttons with the same parent exclude one another by default. The two groups keep the
    // kind and the share apart; without them choosing "50 %" would clear the choice of the kind.
    auto* kind = new QButtonGroup(this);
    RadioButton1 = new QRadioButton(QStringLiteral("Withdrawal only part of net profit\nfrom all cryptocurrencies\nand continue automated trading"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    kind->addButton(RadioButton1);
    column->addWidget(RadioButton1);
    auto* shares = new QHBoxLayout;
    auto* shareGroup = new QButtonGroup(this);
    // The share buttons start at RadioButton3, since 1 and 2 are the two kinds: i = 0 fills
    // RadioButton3 with "25 %", i = 3 fills RadioButton6 with "100 %".
    QRadioButton** buttons[] = {&RadioButton3, &RadioButton4, &RadioButton5, &RadioButton6};
    const char* captions[] = {"25 %", "50 %", "75 %", "100 %"};
    for (int i = 0; i < 4; ++i) {
        *buttons[i] = new QRadioButton(QString::fromLatin1(captions[i]), this);
        (*buttons[i])->setObjectName(QStringLiteral("RadioButton%1").arg(i + 3));
        shareGroup->addButton(*buttons[i]);
        shares->addWidget(*buttons[i]);
    }
    RadioButton4->setChecked(true);
    shares->addStretch(1);
    column->addLayout(shares);
    RadioButton2 = new QRadioButton(QStringLiteral("Withdrawal all funds\nand finish automated trading"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    kind->addButton(RadioButton2);
    column->addWidget(RadioButton2);
    Label6 = new QLabel(QStringLiteral("We use XXX as preferred withdrawal cryptocurrency"), this);
    Label6->setObjectName(QStringLiteral("Label6"));
    column->addWidget(Label6);
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    Edit4->setPlaceholderText(QStringLiteral("Address "));
    column->addWidget(Edit4);
    Edit3 = new QLineEdit(this);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setPlaceholderText(QStringLiteral("Tag, if necessary"));
    column->addWidget(Edit3);
    auto* command = new QHBoxLayout;
    send = platform::makeMenuEntry(this, QStringLiteral("Image28"), QStringLiteral("Label28"),
                                   QStringLiteral("Send withdrawal request"), command);
    command->addStretch(1);
    column->addLayout(command);
    column->addStretch(1);
    connect(send.caption, &platform::ClickLabel::clicked, this, [this] { Label28Click(); });
}

// RadioButton4 is not asked for: 50 is its value and also the answer if no share is checked.
QString TFrame46::ShareText() const {
    if (RadioButton3->isChecked()) return QStringLiteral("25");
    if (RadioButton5->isChecked()) return QStringLiteral("75");
    if (RadioButton6->isChecked()) return QStringLiteral("100");
    return QStringLiteral("50");
}

// An empty result means that the investor declined or that the command ended on a failure without
// a message from here. The other outcomes return their status.
std::optional<atopt::RequestStatus> TFrame46::Label28Click() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!ctx_.connected()) return atopt::RequestStatus::NoConnection;
    if (!platform::Ask(QStringLiteral("Are You sure You want to send withdrawal request ???"))) return std::nullopt;
    // Shown without a code while withdrawals were unlocked: the unlock must
    // hold when the request is sent (the investor may have locked them again).
    if (openedUnlocked && !(unlockHolds && unlockHolds())) {
        // Also reached when the page was opened unlocked but no unlockHolds function was set, as a
        // missing check counts as locked.
        platform::ShowInfo(kWithdrawalsLockedAgain);
        return atopt::RequestStatus::Gated;
    }
    ProgramState& s = ctx_.S();
    db::Database& database = ctx_.D();
    const auto investor = s.Investor.snapshot();
    const QString trueMarker = s.sc.snapshot()->TR;
    atopt::WithdrawalRequest request;
    request.investorKey = investor::investorKey(*investor);
    // The share is filled in even for a request for all funds; allFunds tells the two kinds apart.
    request.share = ShareText();
    request.allFunds = RadioButton2->isChecked();
    request.address = Edit4->text();
    request.tag = Edit3->text();
    atopt::RequestStatus status;
    QString refusal;
    try {
        // Date and time come from the server, not from this computer's clock. Both reads are
        // inside the try block, so a database failure here ends the command before anything is
        // stored.
        request.serverDate = serverclock::ServerDate_2(database, database.CON_4);
        request.serverTime = serverclock::ServerTime_2(database, database.CON_4);
        // The gates Withdraw checked before the page showed are read again
        // where the row is stored: they may have turned since.
        status = atopt::StoreWithdrawalRequest(
            database.CON_4, s.DB.Withdrawals, request, trueMarker,
            [login = investor->login, today = platform::Now().date(), options = s.Options.snapshot()](
                const db::ConnectionPtr& c) {
                // An empty text means no refusal. The first gate that refuses gives the text, and
                // the period is then not looked at.
                const QString refused = atwithdrawal::gateRefusal(c, login);
                if (!refused.isEmpty()) return refused;
                // The minimum period since the identity verification, as Withdraw checked it.
                return atopt::AccountPeriodRefusalNow(c, login, today, options->ForceMinPeriod, options->NB2);
            },
            &refusal);
    } catch (const db::DbError&) {
        return std::nullopt;   // a failure after the retry ends the command
    }
    if (status == atopt::RequestStatus::Gated) {
        // The text was put into `refusal` through the pointer given to StoreWithdrawalRequest.
        platform::ShowInfo(refusal);
        return status;
    }
    if (status == atopt::RequestStatus::Busy) {
        platform::ShowError(db::BusyText());
        return status;
    }
    if (status == atopt::RequestStatus::Failed) return std::nullopt;   // a failure after the retry ends the command
    if (status == atopt::RequestStatus::AlreadyPending) {
        platform::ShowError(QStringLiteral("There is another Your account withdrawal request. You can not insert more "
                                           "than one request of this type"));
        return status;
    }
    // Placed after the status checks, so a gated, busy, failed or duplicate request sends no mail.
    MessagesTable store(database);
    const NoticeMailer mailer{store, login::MailSender(), MailAccountFrom(*s.Options.snapshot())};
    // Share, address and tag are taken from `request` and not from the fields, so the mail repeats
    // what was handed over for storing. The investor's data is held enciphered and is deciphered
    // just for this call.
    WithDrawalConfirmation_Mail(mailer, Decipher(investor->id) + QLatin1Char('_') + Decipher(investor->login),
                                Decipher(investor->name), Decipher(investor->Surname), Decipher(investor->Mail), {},
                                atopt::ShareOf(request), request.allFunds ? QStringLiteral("true") : QStringLiteral("false"),
                                Decipher(s.Options.snapshot()->FeeCurrency), request.address, request.tag);
    platform::ShowInfo(QStringLiteral("Withdrawal request sent"));
    // The function is optional; without it the page simply stays in front after the notice.
    if (showPreview) showPreview();
    return status;
}
