/*
 * Builds the input controls of a notice and passes their contents to the message store the window
 * owns. The constructor attaches the length limit to both line edits while they are still empty.
 * Sending copies the controls into a notice, and the returned status decides whether they are
 * emptied.
 */
#include "core/message_store_window.h"

#include "platform/seams.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// A text of 256 characters or more is cut to its first 255 with the error.
void msw_limitEdit(QLineEdit* edit) {
    // setText emits textChanged again, but with 255 characters, so the nested call returns at the
    // first test and the error appears once per overlong input.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        if (text.size() <= kMessageTextLimit) return;
        edit->setText(text.left(kMessageTextLimit));
        platform::ShowError(QStringLiteral("Only 255 string characters"));
    });
}

} // namespace

TForm50::TForm50(db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form50"), parent), store_(std::make_unique<MessagesTable>(database)) {
    setClientSize(480, 360);
    auto* column = new QVBoxLayout(body());
    Edit1 = new QLineEdit(body());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Memo6 = new QPlainTextEdit(body());
    Memo6->setObjectName(QStringLiteral("Memo6"));
    ToggleSwitch1 = new platform::ToggleSwitch(QStringLiteral("ToggleSwitch1"), body());
    Edit2 = new QLineEdit(body());
    Edit2->setObjectName(QStringLiteral("Edit2"));
    msw_limitEdit(Edit1);
    msw_limitEdit(Edit2);
    column->addWidget(Edit1);
    column->addWidget(Memo6, 1);
    column->addWidget(ToggleSwitch1);
    column->addWidget(Edit2);
}

TForm50::~TForm50() = default;

MessageStore::Status TForm50::SendMessage(const QString& Recipient) {
    MessageStore::Notice notice;
    notice.recipient = Recipient;
    notice.subject = Edit1->text();
    notice.body = Memo6->toPlainText();
    notice.mayReply = ToggleSwitch1->isChecked();
    notice.attachment = Edit2->text();
    const MessageStore::Status status = store_->SendMessage(notice);
    // Without a connection the input stays for another attempt. The switch keeps its position in
    // either case.
    if (status != MessageStore::Status::NoConnection) {
        Edit1->clear();
        Edit2->clear();
        Memo6->clear();
    }
    return status;
}
