#pragma once
// The message editor (TForm57): a new message to the support center or a
// partner, a reply, or the closing of a support ticket with its rating.
// Shown modally by the messages window only.
#include "platform/link.h"
#include "platform/window_base.h"
#include "shell/messages.h"

#include <QList>
#include <QStringList>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QFrame;

namespace db { class Database; }

class TForm57 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm57(db::Database& database, QWidget* parent = nullptr);

    // Set by the messages window before showing.
    bool isReply = false;
    bool isClosedTicket = false;
    std::optional<qint64> ParentID;   // thread of the new row; none: a new thread
    QString isTicket;                 // "true" or empty
    QString MailSubject;              // subject of the ticket being closed
    // The message a reply or a ticket closing answers, fixed when the
    // messages window opens the editor: a reply goes to its sender.
    std::optional<messages::Answered> answering;
    // The referral codes of the partners the recipient list shows, in its
    // order after the support center, as its last fill listed them.
    QStringList PartnerCodes;

    QLabel* Label1 = nullptr;          // title
    QLabel* Label2 = nullptr;          // "To : "
    QComboBox* ComboBox1 = nullptr;    // recipients
    QLineEdit* Edit1 = nullptr;        // subject
    QPlainTextEdit* Memo1 = nullptr;   // text
    QPlainTextEdit* Memo2 = nullptr;   // hidden quote
    QLineEdit* Edit2 = nullptr;        // attachment path (not editable)
    QFrame* Panel1 = nullptr;          // feedback rating
    QSlider* TrackBar1 = nullptr;      // 1..10
    QLabel* Label9 = nullptr;          // "5/10"

    // Opening: panel, recipient list (support center and partners), fields.
    void FormShow();
    // A chosen attachment file: kept when it is within Options.MaxFileSize.
    bool ChooseAttachment(const QString& path);
    // "Send": checks, stores, acknowledges a new ticket, reloads the messages list.
    messages::SendStatus Send();
    void TrackBar1Change();

    // Who runs after a message was stored (the messages window reloads).
    platform::Link<void()> afterSend{this, "afterSend"};

protected:
    void showEvent(QShowEvent* e) override;

private:
    void pickAttachment();
    db::Database& database_;
};
