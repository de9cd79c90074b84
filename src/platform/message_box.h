#pragma once
// The message box and question of the real dialog seam: a window of the
// window base (its frame, border and shadow, so a box never blends into a
// window of the same grey behind it), a picture of the icon table, the text
// and OK, or Yes and No.
#include "platform/seams.h"
#include "platform/window_base.h"

#include <optional>

class QPushButton;

namespace platform {

class MessageBoxWindow : public WindowBase {
    Q_OBJECT
public:
    // A message of `kind` with OK, or (kind empty, `question` true) a question
    // with Yes (accepts) and No (rejects).
    MessageBoxWindow(std::optional<MessageKind> kind, const QString& text, bool question, QWidget* parent = nullptr);
    QLabel* textLabel() const { return text_; }
    IconLabel* picture() const { return picture_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* noButton() const { return no_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QLabel* text_ = nullptr;
    IconLabel* picture_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* no_ = nullptr;
};

} // namespace platform
