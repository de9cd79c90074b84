#pragma once
// The message store window (TForm50): created at start-up and never shown;
// its controls are the input of SendMessage, which stores one notice copy
// from the support side through the message store beside it.
#include "core/message_store.h"
#include "platform/window_base.h"

#include <memory>

class QLineEdit;
class QPlainTextEdit;

class TForm50 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm50(db::Database& database, QWidget* parent = nullptr);
    ~TForm50() override;

    QLineEdit* Edit1 = nullptr;        // subject
    QPlainTextEdit* Memo6 = nullptr;   // body text
    platform::ToggleSwitch* ToggleSwitch1 = nullptr;  // on: the recipient may reply
    QLineEdit* Edit2 = nullptr;        // path of a picture to attach, or empty

    // Stores the notice copy for `Recipient` (plain investor key: deciphered
    // id + "_" + deciphered login) from the controls. When the store was
    // reached (Stored or Failed) the subject, path and body are emptied.
    MessageStore::Status SendMessage(const QString& Recipient);

    // The store itself, for callers that pass the values directly (the
    // notice mails).
    MessagesTable& store() { return *store_; }

private:
    std::unique_ptr<MessagesTable> store_;
};
