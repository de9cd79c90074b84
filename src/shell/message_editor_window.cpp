/*
 * Builds the message editor and turns its fields into one stored message. The mode flags isReply
 * and isClosedTicket, along with answering and ParentID, are set before the window is shown;
 * FormShow then adapts the fields to the mode and refills the recipient list. Send checks the
 * connection and the fields, works out the recipient, passes a messages::Outgoing to
 * messages::storeMessage and closes the window once the row is stored. ComboBox1 and PartnerCodes
 * are filled together and must keep the same order, because Send turns a list index into a
 * referral code.
 */
#include "shell/message_editor_window.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/database.h"
#include "core/message_store.h"
#include "core/program_state.h"
#include "platform/seams.h"
#include "shell/login_flow.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSlider>

TForm57::TForm57(db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form57"), parent), database_(database) {
    setClientSize(640, 560);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 12);
    Label1 = new QLabel(QStringLiteral("New message"), body());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    setDraggable(Label1);
    column->addWidget(Label1);
    auto* to = new QHBoxLayout;
    Label2 = new QLabel(QStringLiteral("To : "), body());
    ComboBox1 = new QComboBox(body());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    to->addWidget(Label2);
    to->addWidget(ComboBox1, 1);
    column->addLayout(to);
    auto* subject = new QHBoxLayout;
    subject->addWidget(new QLabel(QStringLiteral("Subject : "), body()));
    Edit1 = new QLineEdit(body());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The limit also cuts text set by code: a feedback subject made from a long MailSubject ends
    // at 255 characters.
    Edit1->setMaxLength(255);
    subject->addWidget(Edit1, 1);
    column->addLayout(subject);
    column->addWidget(new QLabel(QStringLiteral("Text  : "), body()));
    Memo1 = new QPlainTextEdit(body());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    column->addWidget(Memo1, 1);
    Memo2 = new QPlainTextEdit(body());
    Memo2->setObjectName(QStringLiteral("Memo2"));
    // Memo2 is never added to the layout. It only carries the quoted text, which Send passes on as
    // m.quote.
    Memo2->hide();
    Panel1 = new QFrame(body());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* rating = new QHBoxLayout(Panel1);
    rating->addWidget(new QLabel(QStringLiteral("Feedback rating"), Panel1));
    rating->addWidget(new QLabel(QStringLiteral("the worst"), Panel1));
    TrackBar1 = new QSlider(Qt::Horizontal, Panel1);
    TrackBar1->setRange(1, 10);
    // Set before valueChanged is connected, so TrackBar1Change does not run here. The starting
    // text of Label9 has to match this value by hand.
    TrackBar1->setValue(5);
    rating->addWidget(TrackBar1, 1);
    rating->addWidget(new QLabel(QStringLiteral("the best"), Panel1));
    Label9 = new QLabel(QStringLiteral("5/10"), Panel1);
    rating->addWidget(Label9);
    column->addWidget(Panel1);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm57::TrackBar1Change);
    auto* att = new QHBoxLayout;
    const platform::MenuEntry attach = platform::makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label5"),
                                                               QStringLiteral("Attachment"), att);
    Edit2 = new QLineEdit(body());
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    att->addWidget(Edit2, 1);
    const platform::MenuEntry clear = platform::makeMenuEntry(body(), QStringLiteral("Image4"), QStringLiteral("Label6"),
                                                              QStringLiteral("Clear"), att);
    column->addLayout(att);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const platform::MenuEntry cancel = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label7"),
                                                               QStringLiteral("Cancel"), row);
    const platform::MenuEntry send = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label8"),
                                                             QStringLiteral("Send"), row);
    column->addLayout(row);
    connect(attach.caption, &platform::ClickLabel::clicked, this, &TForm57::pickAttachment);
    // The captions of Clear and Cancel log; their pictures run them without a log line.
    connect(clear.caption, &platform::ClickLabel::clicked, this, [this, caption = clear.caption] {
        platform::logFromCaption(caption, QStringLiteral("Messages #F57 - Clear command"));
        Edit2->clear();
    });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this, caption = cancel.caption] {
        platform::logFromCaption(caption, QStringLiteral("Messages #F57 - Cancel command"));
        close();
    });
    // Send tells the user about each outcome itself, so its status is dropped here.
    connect(send.caption, &platform::ClickLabel::clicked, this, [this] { Send(); });
}

void TForm57::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimized window is
    // restored. Running FormShow then would erase the text being typed.
    if (!e->spontaneous()) FormShow();
}

// Prepares the fields for one of three modes: new message (both flags false), reply, or ticket
// closing. In the last two the recipient row is hidden, the subject is read-only, and Edit1 and
// Memo2 keep what was put there before showing. The text and the attachment start empty in each
// mode.
void TForm57::FormShow() {
    Panel1->setVisible(isClosedTicket);
    platform::logActivity(QStringLiteral("Messages #F57 window opened"));
    const bool newMessage = !isReply && !isClosedTicket;
    Label2->setVisible(newMessage);
    ComboBox1->setVisible(newMessage);
    Edit1->setReadOnly(!newMessage);
    if (newMessage) {
        Label1->setText(QStringLiteral("New message"));
        Edit1->clear();
        Edit1->setFocus();
    }
    ComboBox1->clear();
    // Index 0 is reserved for the support center, so the partner at position i of PartnerCodes
    // stands at index i + 1 of the list.
    ComboBox1->addItem(QStringLiteral("Support center"));
    // The partners as the shared partner list holds them; who each one is
    // is read at "Send", not while the list fills.
    PartnerCodes.clear();
    for (const RPartner1& p : *ProgramState::current().PartnerList.snapshot()) {
        ComboBox1->addItem(Decipher(p.caption));
        // One code is appended for each entry added, even an empty one, or the later positions
        // would shift. Send refuses an entry whose code is empty.
        PartnerCodes.append(p.partner_referal_code);
    }
    ComboBox1->setCurrentIndex(0);
    Edit2->clear();
    Memo1->clear();
    // Send reads the quote of a reply or a ticket closing from here, so it must survive the
    // opening. A new message must not inherit one from an earlier showing.
    if (newMessage) Memo2->clear();
}

// A rating of 7 shows "7/10" and makes the subject "Feedback rate 7/10 : " followed by
// MailSubject. The subject is rebuilt from MailSubject and not from the field, so moving the
// slider repeatedly does not pile up prefixes.
void TForm57::TrackBar1Change() {
    Label9->setText(QStringLiteral("%1/10").arg(TrackBar1->value()));
    Edit1->setText(messages::feedbackSubject(TrackBar1->value(), MailSubject));
}

void TForm57::pickAttachment() {
    // Emptied before the dialog opens, so cancelling the dialog also drops an attachment chosen
    // earlier.
    Edit2->clear();
    const QString path = platform::ChooseFile(
        platform::FileChoice::Open, QStringLiteral("Attachment"),
        QStringLiteral("JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Portable Network Graphics (*.png)"));
    if (path.isEmpty()) return;
    platform::logActivity(QStringLiteral("Messages #F57 - Attachment command"));
    ChooseAttachment(path);
}

// Keeps only the path, not the picture. storeMessage checks and reads the file again on sending,
// so a file that has vanished or grown too large in between is still refused there.
bool TForm57::ChooseAttachment(const QString& path) {
    const Decimal max = ProgramState::current().Options.snapshot()->MaxFileSize;
    switch (messages::checkAttachment(path, max)) {
    case messages::AttachmentCheck::Ok:
        Edit2->setText(path);
        return true;
    case messages::AttachmentCheck::TooLarge:
        Edit2->clear();
        platform::ShowError(messages::attachmentTooLargeText(max));
        return false;
    case messages::AttachmentCheck::Missing:
    case messages::AttachmentCheck::NotAPicture:
        Edit2->clear();
        platform::ShowError(QStringLiteral("Attachment file can not be read. Take another file"));
        return false;
    }
    return false;
}

// An early return leaves the window open with the typed text in place, so the user can try again.
// The fields are cleared only after the row is stored.
messages::SendStatus TForm57::Send() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (database_.CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not send message"));
        return messages::SendStatus::NoConnection;
    }
    // Both fields are checked before returning, so two empty fields bring two notices in one
    // attempt. Blanks count as text.
    bool ok = true;
    if (Edit1->text().isEmpty()) {
        platform::ShowInfo(QStringLiteral("Please, fill subject of message"));
        ok = false;
    }
    if (Memo1->toPlainText().isEmpty()) {
        platform::ShowInfo(QStringLiteral("Please, fill text of message"));
        ok = false;
    }
    if (!ok) return messages::SendStatus::Failed;
    platform::logActivity(QStringLiteral("Messages #F57 - Send command"));
    ProgramState& state = ProgramState::current();
    // The sender's names, the stored row and the notice mail all use this one snapshot, so they
    // describe the same investor.
    const auto investor = state.Investor.snapshot();
    messages::Outgoing m;
    const int entry = ComboBox1->currentIndex();
    if (isReply) {
        // A reply has no recipient list to fall back on: without the answered message there is no
        // one to send it to.
        if (!answering) {
            platform::ShowError(QStringLiteral("Message has not been sent. Try again later"));
            return messages::SendStatus::Failed;
        }
        m.too = answering->sender;
        m.tn = answering->senderName;
        m.ts = answering->senderSurname;
        m.isTicket = isTicket;
    } else if (entry <= 0 || isClosedTicket) {
        // Also reached when nothing is selected (index -1), and by a ticket closing whatever the
        // hidden list holds.
        m.too = QStringLiteral("admin");
        m.tn = QStringLiteral("Support");
        m.ts = QStringLiteral("Center");
        m.isTicket = QStringLiteral("true");
    } else {
        // The partner the list shows, found by the code it was listed with
        // at the act: one not found (or not read) is sent nothing, rather than
        // a message addressed to no one.
        const QString code = PartnerCodes.value(entry - 1);
        std::optional<RInvestor> partner;
        try {
            // Entry 3 of the list looks up position 2 of the codes. QStringList::value gives an
            // empty string for a position outside the list, so a mismatch ends in the error below
            // and not in an invalid access.
            if (!code.isEmpty()) partner = investor::findByReferralCode(database_.CON_4, code);
        } catch (const db::DbError&) {
        }
        if (!partner) {
            platform::ShowError(QStringLiteral("Message has not been sent. Try again later"));
            return messages::SendStatus::Failed;
        }
        // Outgoing carries plain text: the partner's fields are deciphered here, and storeMessage
        // enciphers the joined key as a whole. An id of 12 and a login of ann give "12_ann".
        m.too = Decipher(partner->id) + QLatin1Char('_') + Decipher(partner->login);
        m.tn = Decipher(partner->name);
        m.ts = Decipher(partner->Surname);
        m.isTicket.clear();
    }
    // The member follows the message being sent even if storing fails below. For a reply this
    // changes nothing.
    isTicket = m.isTicket;
    m.fn = Decipher(investor->name);
    m.fs = Decipher(investor->Surname);
    m.subject = Edit1->text();
    m.text = Memo1->toPlainText();
    m.quote = Memo2->toPlainText();
    m.attachment = Edit2->text();
    // Taken as it stands in each mode, so it must be empty for a new message; otherwise the row
    // would join an existing thread.
    m.parentId = ParentID;
    m.closeTicket = isClosedTicket;
    // A reply has answering set by this point. A ticket closing may lack it, and storeMessage then
    // skips its test that the answered message still exists.
    if ((isReply || isClosedTicket) && answering) m.answers = answering->id;
    const messages::SendResult r = messages::storeMessage(database_, database_.CON_4, *investor, m,
                                                          state.sc.snapshot()->TR, state.Options.snapshot()->MaxFileSize);
    switch (r.status) {
    case messages::SendStatus::Stored:
        break;
    case messages::SendStatus::AttachmentRefused:
        platform::ShowError(QStringLiteral("Attachment file can not be read. Take another file"));
        return r.status;
    case messages::SendStatus::Busy:
        platform::ShowError(db::BusyText());
        return r.status;
    case messages::SendStatus::Gone:
        // The text typed stays in the editor.
        platform::ShowError(isClosedTicket
                                ? QStringLiteral("The ticket You close no longer exists. Your feedback was not sent.")
                                : QStringLiteral("The message You reply to no longer exists. The reply was not sent."));
        return r.status;
    default:
        platform::ShowError(QStringLiteral("Message has not been sent. Try again later"));
        return r.status;
    }
    Edit1->clear();
    if (isClosedTicket) platform::ShowInfo(QStringLiteral("Thank you for your feedback. Your ticket is closed"));
    // Only a new message to the support center is announced by mail. The row is already stored
    // here, so r.id is its real id.
    if (!isReply && !isClosedTicket && entry <= 0) {
        MessagesTable store(database_);
        const NoticeMailer mailer{store, login::MailSender(), MailAccountFrom(*state.Options.snapshot())};
        SupportCenter_Mail(mailer, TicketInvestorFrom(*investor), QString::number(r.id));
    }
    Edit2->clear();
    Memo1->clear();
    platform::ShowInfo(QStringLiteral("Message sent"));
    // Runs after the row is stored, so a reload can find it. An unset link is skipped.
    if (afterSend) afterSend();
    close();
    return r.status;
}
