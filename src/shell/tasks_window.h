#pragma once
// The tasks window TForm21 (caption "Quillmont tasks"): a framed window with
// one read-only memo listing the workers that still run while the program
// shuts down. Shown by a click on the main window's shutting-down label.
#include "platform/window_base.h"

#include <QStringList>

class QPlainTextEdit;

class TForm21 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm21(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    // Replaces the memo's lines.
    void setLines(const QStringList& lines);
    QStringList lines() const;
};
