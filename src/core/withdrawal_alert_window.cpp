/*
 * Builds a titled, read-only box of reasons with a Close row beneath it, and adapts it as the
 * withdrawal alert. The text of RichEdit1 is the only store of the reasons: they are appended as
 * lines and split out of it again when asked for.
 */
#include "core/withdrawal_alert_window.h"

#include "core/connection_alert_window.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTextCursor>

ReasonAlertWindow::ReasonAlertWindow(const QString& componentName, const QString& heading, QWidget* parent)
    : platform::WindowBase(componentName, parent) {
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(heading, body());
    title->setObjectName(QStringLiteral("Label1"));
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    RichEdit1 = new QPlainTextEdit(body());
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    QPalette p = RichEdit1->palette();
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Base, platform::darkColor());
    RichEdit1->setPalette(p);
    // The stretch of 1 gives the box all spare height; the title and the Close row keep theirs.
    column->addWidget(RichEdit1, 1);
    auto* bottom = new QHBoxLayout;
    // Pushes the icon and caption to the right edge.
    bottom->addStretch(1);
    const platform::MenuEntry close =
        platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"), QStringLiteral("Close"));
    Image17 = close.image;
    Label29 = close.caption;
    bottom->addWidget(Image17);
    bottom->addWidget(Label29);
    column->addLayout(bottom);
    connect(Label29, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void ReasonAlertWindow::ClearReasons() { RichEdit1->clear(); }

void ReasonAlertWindow::AddReason(const QString& reason) { RichEdit1->appendPlainText(reason); }

// Splitting an empty text would give one empty string, so an empty box is answered with an empty
// list instead. A reason that itself holds a line break comes back as two entries.
QStringList ReasonAlertWindow::Reasons() const {
    const QString text = RichEdit1->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

TForm98::TForm98(QWidget* parent)
    : ReasonAlertWindow(QStringLiteral("Form98"), QStringLiteral("Can not withdraw selected cryptocurrency"), parent) {
    setClientSize(342, 201);
    setOpeningLog(QStringLiteral("Withdrawal alert #F98 window opened"));
    // Under the mouse "Close" turns bold; its colour stays.
    Label29->setHoverStyle(platform::ClickLabel::Hover::None);
    new BoldOnHover(Label29, {Label29, Image17});
}

void TForm98::showEvent(QShowEvent* e) {
    ReasonAlertWindow::showEvent(e);
    // A restore by the window system keeps the place the reader had scrolled to.
    if (e->spontaneous()) return;
    // textCursor() returns a copy, so the move takes effect only once it is set back; that also
    // scrolls the first reason into view.
    QTextCursor c = RichEdit1->textCursor();
    c.movePosition(QTextCursor::Start);
    RichEdit1->setTextCursor(c);
}
