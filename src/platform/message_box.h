#pragma once
// The message box and question of the real dialog seam: a window of the
// window base (its frame, border and shadow, so a box never blends into a
// window of the same grey behind it), a picture of the icon table, the text
// and OK, or Yes and No.
//
// Boxes that open while others show (several workers reporting at once, each
// box running inside the one before) stand apart: a box shown while another
// box shows is placed down and to the right of the newest of them, so each
// can be seen and closed in turn.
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

    // A message (not a question) of `kind` that reads `text`.
    bool says(MessageKind kind, const QString& text) const;

    // How far a box stands from the newest box that showed before it.
    static constexpr int kStackStep = 32;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    std::optional<MessageKind> kind_;
    bool question_ = false;
    QLabel* text_ = nullptr;
    IconLabel* picture_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* no_ = nullptr;
};

// The real seam's message: shows a box of `kind` over `owner` and waits for
// its OK. While a box of the same kind and text is still open (the same
// failure reported again, by another worker or another pass), nothing more
// is shown and false is returned at once.
bool ShowMessageBox(MessageKind kind, const QString& text, QWidget* owner);

} // namespace platform
