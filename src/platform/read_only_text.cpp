#include "platform/read_only_text.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform {

ReadOnlyText::ReadOnlyText(const QString& componentName, QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(componentName);
    setReadOnly(true);
    setTabChangesFocus(true);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this](const QSizeF&) { fitLines(); });
}

void ReadOnlyText::setText(const QString& text) {
    setPlainText(text);
    fitLines();
}

void ReadOnlyText::fitLines() {
    // The plain layout counts a document's height in lines.
    int lines = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        lines += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    lines = std::max(1, lines);
    if (lines == lines_) return;
    lines_ = lines;
    updateGeometry();
}

void ReadOnlyText::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    fitLines();
    // The frame and padding are known once the style has laid the box out.
    const int hint = sizeHint().height();
    if (hint != hintHeight_) {
        hintHeight_ = hint;
        updateGeometry();
    }
}

QSize ReadOnlyText::sizeHint() const {
    // Around the text: the frame, the style's padding and the viewport's
    // margins, as the box has them now.
    const QMargins m = contentsMargins() + viewportMargins();
    const int chrome = std::max(height() - viewport()->height(), m.top() + m.bottom());
    const int height = lines_ * fontMetrics().lineSpacing() + 2 * int(std::ceil(document()->documentMargin())) + chrome + 2;
    return {QPlainTextEdit::sizeHint().width(), height};
}

QSize ReadOnlyText::minimumSizeHint() const {
    return {fontMetrics().averageCharWidth() * 8, sizeHint().height()};
}

} // namespace platform
