/*
 * Fills a fixed-size framed window with one disabled, read-only text box and turns a list of
 * strings into its text and back, one line per entry.
 */
#include "shell/tasks_window.h"

#include <QFrame>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TForm21::TForm21(QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form21"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Quillmont tasks"));
    setClientSize(250, 195);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(body());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setEnabled(false);
    // Dark memo with white text (colour 3156260 of the window library: 0x302924).
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: #242930; color: white; }"));
    layout->addWidget(Memo1);
    centreOnScreen();
}

void TForm21::setLines(const QStringList& lines) { Memo1->setPlainText(lines.join(QLatin1Char('\n'))); }

QStringList TForm21::lines() const {
    const QString text = Memo1->toPlainText();
    // Splitting an empty text would give a list holding one empty string, so an empty memo is
    // answered with an empty list.
    return text.isEmpty() ? QStringList{} : text.split(QLatin1Char('\n'));
}
