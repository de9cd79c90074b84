/*
 * Builds a read-only page from a heading and its sections once, in the constructor, and makes it
 * ready for reading at each opening. The constructor is protected, so the class serves only as a
 * base for concrete documents.
 */
#include "onboarding/document_window.h"

#include "platform/seams.h"

#include <QBoxLayout>
#include <QShowEvent>
#include <QTextBrowser>

DocumentWindow::DocumentWindow(const QString& formName, const QString& heading,
                               const QList<QPair<QString, QString>>& sections, const QString& openLog,
                               QWidget* parent)
    : platform::WindowBase(formName, parent), openLog_(openLog) {
    setClientSize(620, 520);
    auto* column = new QVBoxLayout(body());
    RichEdit1 = new QTextBrowser(body());
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setStyleSheet(QStringLiteral("QTextBrowser { background: rgb(36,41,48); }"));
    // Headings and texts are escaped, so a "<" or "&" in the wording is shown as written and not
    // taken as markup.
    QString html = QStringLiteral("<h2>") + heading.toHtmlEscaped() + QStringLiteral("</h2>");
    for (const auto& [title, text] : sections)
        html += QStringLiteral("<h3>") + title.toHtmlEscaped() + QStringLiteral("</h3><p>") + text.toHtmlEscaped() +
                QStringLiteral("</p>");
    RichEdit1->setHtml(html);
    column->addWidget(RichEdit1, 1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("CloseLabel"),
                                         QStringLiteral("Close"), column);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void DocumentWindow::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A window that is merely restored keeps its place and scroll position and writes no second
    // log line.
    if (e->spontaneous()) return;
    platform::logActivity(openLog_);
    // The toolbar is found by name and may be absent or hidden; the window then stays where the
    // base class put it.
    if (QWidget* toolbar = platform::forms().byName(QStringLiteral("Form120")); toolbar && toolbar->isVisible())
        platform::PlaceOnPosition(this, toolbar);
    // The window may be opened again after being scrolled, so each opening starts at the top.
    RichEdit1->moveCursor(QTextCursor::Start);
}
