/*
 * Shows the bank details and the message an investor needs for a transfer, and copies the IBAN or
 * the message to the clipboard. Open stores the account, the opener's gate, the currency and the
 * message before the window is shown, because showEvent reads the account and the currency back
 * from those fields. showEvent refuses or fills the labels, and the copy commands ask the
 * permission again through refusedNow, since it may have changed while the window stood open. The
 * hosts are told of a permitted showing and of an accepted close under the same account text.
 */
#include "funds/fiat_deposit_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "platform/seams.h"
#include "shell/command_gates.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace funds {

// The name and the four address lines are filled whatever the currency is; the currency selects
// the IBAN and SWIFT pair alone. It is upper-cased first, so "eur" and "EUR" give the same result.
FiatBankData fiatBankData(const ROptions& o, const QString& currency) {
    FiatBankData d;
    d.name = Decipher(o.C_Name);
    d.address = {Decipher(o.C_Add1), Decipher(o.C_Add2), Decipher(o.C_Add3), Decipher(o.C_Add4)};
    const QString c = currency.toUpper();
    if (c == QLatin1String("EUR")) {
        d.iban = Decipher(o.EUR_IBAN);
        d.swift = Decipher(o.EUR_SWIFTCODE);
    } else if (c == QLatin1String("USD")) {
        d.iban = Decipher(o.USD_IBAN);
        d.swift = Decipher(o.USD_SWIFTCODE);
    }
    return d;
}

} // namespace funds

namespace {
// Wrapping lets the long instruction texts follow the window's width instead of forcing it wider.
QLabel* fiatText(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
QLabel* fiatValue(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // The investor can also mark a value with the mouse and copy part of it by hand.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}
QLabel* fiatTick(const QString& name, QWidget* parent) {
    auto* t = new platform::IconLabel(name, {}, parent);
    t->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
    // A tick starts hidden and appears after its copy command has run.
    t->hide();
    return t;
}
} // namespace

TForm83::TForm83(QWidget* parent) : platform::WindowBase(QStringLiteral("Form83"), parent) {
    setWindowTitle(QStringLiteral("Fiat deposit"));
    setClientSize(640, 720);
    auto* column = new QVBoxLayout(body());
    Label1 = new QLabel(body());
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPointSize(18);
    big.setBold(true);
    Label1->setFont(big);
    column->addWidget(Label1);
    // The lambda is called on the spot, so heading is the finished label and not a function. Its
    // bold font is used again for the second heading below.
    auto* heading = [](const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    }(QStringLiteral("SEPA transfer instructions"), body());
    column->addWidget(heading);
    column->addWidget(fiatText(
        QStringLiteral("SEPA transfers are common for Euro payments within the European Union but may not be supported "
                       "by all banks. If your bank supports SEPA, and the name on your Quillmont account is the same as "
                       "the name on your bank account, you may deposit funds by from your bank's website by "
                       "initiating a SEPA credit transfer and following the below instructions."),
        body()));
    auto* important = new QLabel(QStringLiteral("Important deposit instructions"), body());
    important->setFont(heading->font());
    column->addWidget(important);
    for (const char* t : {"The name on the bank account must match the information on your Quillmont account. An "
                          "approved corporate Quillmont account is required before initiating a wire transfer from a "
                          "business bank account.",
                          "Deposit minimum of 50 USD (EUR) per SEPA transfer. No deposit maximum.",
                          "Enter Message to recipient into the Message (memo, notes) field on your SEPA transfer.",
                          "Deposits are credited within 6 business days after they are settled in our bank account."})
        column->addWidget(fiatText(QString::fromUtf8(t), body()));

    auto* grid = new QGridLayout;
    column->addLayout(grid);
    grid->addWidget(new QLabel(QStringLiteral("Recipient name : "), body()), 0, 0);
    NameValue = fiatValue(QStringLiteral("NameValue"), body());
    grid->addWidget(NameValue, 0, 1);
    // The address value is four lines high; aligning the caption to the top keeps it beside the
    // first of them.
    grid->addWidget(new QLabel(QStringLiteral("Recipient address : "), body()), 1, 0, Qt::AlignTop);
    AddressValue = fiatValue(QStringLiteral("AddressValue"), body());
    grid->addWidget(AddressValue, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("IBAN number : "), body()), 2, 0);
    IbanValue = fiatValue(QStringLiteral("IbanValue"), body());
    grid->addWidget(IbanValue, 2, 1);
    CopyIban = platform::makePicture(QStringLiteral("CopyIban"), QString::fromLatin1(platform::symbol::kCopy), body(),
                                     QStringLiteral("Copy to clipboard"), 18);
    grid->addWidget(CopyIban, 2, 2);
    IbanTick = fiatTick(QStringLiteral("IbanTick"), body());
    grid->addWidget(IbanTick, 2, 3);
    grid->addWidget(new QLabel(QStringLiteral("BIC / SWIFT code : "), body()), 3, 0);
    SwiftValue = fiatValue(QStringLiteral("SwiftValue"), body());
    grid->addWidget(SwiftValue, 3, 1);
    // The value column takes the spare width, which keeps the copy pictures and ticks together at
    // the right edge.
    grid->setColumnStretch(1, 1);
    connect(CopyIban, &platform::ClickLabel::clicked, this, &TForm83::CopyIbanClick);

    auto* messageRow = new QHBoxLayout;
    column->addLayout(messageRow);
    messageRow->addWidget(new QLabel(QStringLiteral("Message to recipient : "), body()));
    MessageInfo = platform::makePicture(QStringLiteral("MessageInfo"), QString::fromLatin1(platform::symbol::kInformation),
                                        body(), {}, 18);
    messageRow->addWidget(MessageInfo);
    CopyMessage = platform::makePicture(QStringLiteral("CopyMessage"), QString::fromLatin1(platform::symbol::kCopy),
                                        body(), QStringLiteral("Copy to clipboard"), 18);
    messageRow->addWidget(CopyMessage);
    MessageTick = fiatTick(QStringLiteral("MessageTick"), body());
    messageRow->addWidget(MessageTick);
    messageRow->addStretch(1);
    connect(MessageInfo, &platform::ClickLabel::clicked, this,
            [] { platform::ShowInfo(QStringLiteral("Without a message, it is not possible to credit your account")); });
    connect(CopyMessage, &platform::ClickLabel::clicked, this, &TForm83::CopyMessageClick);
    RichEdit1 = new QPlainTextEdit(body());
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setFixedHeight(60);
    column->addWidget(RichEdit1);
    Reminder = fiatText(QStringLiteral("Make sure to include the text above in your SEPA transfer Message (memo/notes) "
                                      "to properly route the deposit to your account."),
                       body());
    Reminder->setObjectName(QStringLiteral("Reminder"));
    Reminder->setStyleSheet(QStringLiteral("color: rgb(195, 122, 38);"));
    column->addWidget(Reminder);
    column->addStretch(1);

    auto* commands = new QHBoxLayout;
    column->addLayout(commands);
    faqEntry = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label3"), QStringLiteral("FAQ"),
                                       commands);
    commands->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label2"),
                                         QStringLiteral("Close"), commands);
    connect(faqEntry.caption, &platform::ClickLabel::clicked, this, &TForm83::FaqClick);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);

    // A child widget does not paint its own background by default, so the palette colour would not
    // show without setAutoFillBackground.
    QPalette p = body()->palette();
    p.setColor(QPalette::Window, QColor(18, 48, 48));
    body()->setPalette(p);
    body()->setAutoFillBackground(true);
}

// The fields must be set before ExecModal, because the show event it causes looks up the bank data
// by the text of Label1 and reports priznak to the hosts.
void TForm83::Open(const funds::DepositOpening& opening, const QString& message) {
    priznak = opening.account;
    gate = opening.gate;
    Label1->setText(opening.currency.toUpper());
    // The same window object serves one opening after another, and appendPlainText adds to what is
    // there; without the clear, the new message would follow the previous one.
    RichEdit1->clear();
    RichEdit1->appendPlainText(message);
    platform::ExecModal(this);
}

void TForm83::showEvent(QShowEvent* e) {
    ProgramState& state = ProgramState::current();
    // The stored permission is enciphered text, so it is compared with the enciphered "true" and
    // not deciphered. Any other value counts as a refusal.
    refused_ = state.Investor.snapshot()->CanFIATDeposit != Encipher(QStringLiteral("true"));
    if (refused_) {
        // No log line: the window closes before it is used.
        platform::WindowBase::showEvent(e);
        platform::ShowInfo(QStringLiteral("Fiat deposit is not allowed at this time"));
        // The close is queued so that it runs after this show event has returned, not in the
        // middle of it. The window may have been closed by then, hence the isVisible test.
        QMetaObject::invokeMethod(this, [this] { if (isVisible()) close(); }, Qt::QueuedConnection);
        return;
    }
    platform::WindowBase::showEvent(e);
    platform::logActivity(QStringLiteral("Fiat deposit #F83 window opened"));
    // The hosts hear of the showing after the permission test has passed; a refused showing
    // returns above without this call.
    hosts.shown(priznak);
    // The bank data is taken from the options as they stand at this showing, so a changed setting
    // appears the next time the window opens.
    const funds::FiatBankData bank = funds::fiatBankData(*state.Options.snapshot(), Label1->text());
    NameValue->setText(bank.name);
    const QString c = Label1->text().toUpper();
    if (c == QLatin1String("EUR") || c == QLatin1String("USD")) {
        IbanValue->setText(bank.iban);
        SwiftValue->setText(bank.swift);
    }
    // Both ticks are cleared here because they may still be visible from a copy made in an earlier
    // showing.
    IbanTick->hide();
    AddressValue->setText(bank.address.join(QLatin1Char('\n')));
    MessageTick->hide();
}

void TForm83::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // A close that was not accepted leaves the window open, so the hosts must not be told that it
    // has closed.
    if (!e->isAccepted()) return;
    hosts.closed(priznak);
}

// Asks the window's own permission in the tables first and the opener's gate second, and shows the
// first refusal found. A missing connection or a database error counts as a refusal too, so an
// unanswered question does not let a copy through.
bool TForm83::refusedNow() const {
    ProgramState& state = ProgramState::current();
    db::Database& database = database_ ? *database_ : db::Database::instance();
    QString refusal;
    try {
        // The null test comes first, so the permission query does not run without a connection.
        if (!database.CON_4) refusal = gates::kNotRead;
        else if (!gates::fiatDepositAllowedNow(database.CON_4, state.Investor.snapshot()->login))
            refusal = gates::kFiatDepositOff;
    } catch (const db::DbError&) {
        refusal = gates::kNotRead;
    }
    // The opener's gate is optional and is asked when nothing has refused so far; an empty text
    // from it means that it allows the command.
    if (refusal.isEmpty() && gate) refusal = gate();
    if (refusal.isEmpty()) return false;
    platform::ShowInfo(refusal);
    return true;
}

// The command is logged before the gates are asked, so a refused attempt leaves a log line as
// well. A refusal returns before the clipboard and the ticks are touched.
void TForm83::CopyIbanClick() {
    // A command: it copies only while the gates, read now, allow it.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    platform::logActivity(QStringLiteral("Fiat deposit #F83 - Copy IBAN to clipboard command"));
    if (refusedNow()) return;
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(IbanValue->text());
    // The clipboard holds one text at a time, so the tick moves to the value copied last and the
    // other one goes out.
    IbanTick->show();
    MessageTick->hide();
}

void TForm83::CopyMessageClick() {
    // A command: it copies only while the gates, read now, allow it.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    platform::logActivity(QStringLiteral("Fiat deposit #F83 - Copy Message to clipboard command"));
    if (refusedNow()) return;
    // The message is copied from the read-only field, so the clipboard gets the text the investor
    // sees, line breaks included.
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(RichEdit1->toPlainText());
    IbanTick->hide();
    MessageTick->show();
}

void TForm83::FaqClick() {
    // The caption logs; its picture shows the FAQ without a log line.
    platform::logFromCaption(faqEntry.caption, QStringLiteral("Fiat deposit #F83 - FAQ command"));
    // The link is tested before the call; when it is not set, the command ends without opening
    // anything.
    if (showFaq) showFaq();
}
