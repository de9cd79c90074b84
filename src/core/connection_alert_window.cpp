/*
 * Shows two status lines about the internet connection in a small window. ConnectAlertToMonitor
 * ties it to the monitor, which passes new text to setStatus, and to the program's opener, which
 * shows it modally. Both hold only a guarded pointer, so the window may be destroyed before them.
 */
#include "core/connection_alert_window.h"

#include "core/connection_monitor.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QPointer>

// The caption is the QObject parent and deletes this filter with itself, so the creator need not
// keep the pointer.
BoldOnHover::BoldOnHover(QWidget* caption, QList<QWidget*> hoverables) : QObject(caption), caption_(caption) {
    for (QWidget* w : hoverables) w->installEventFilter(this);
}

bool BoldOnHover::eventFilter(QObject*, QEvent* e) {
    if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
        // Changes a copy of the current font, so family and size stay and only the weight
        // switches.
        QFont f = caption_->font();
        f.setBold(e->type() == QEvent::Enter);
        caption_->setFont(f);
    }
    // False lets the event go on, so the widgets still do their own handling of the mouse.
    return false;
}

TForm54::TForm54(QWidget* parent) : platform::WindowBase(QStringLiteral("Form54"), parent) {
    setClientSize(393, 210);
    setOpeningLog(QStringLiteral("Internet connection alert window opened"));
    auto* column = new QVBoxLayout(body());
    auto* heading = new QLabel(QStringLiteral("Internet connection"), body());
    heading->setObjectName(QStringLiteral("Label1"));
    QFont f = heading->font();
    f.setBold(true);
    heading->setFont(f);
    column->addWidget(heading);
    Label2 = new QLabel(QStringLiteral("ALERT"), body());
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setTextFormat(Qt::PlainText);
    Label4 = new QLabel(QStringLiteral("ALERT"), body());
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setTextFormat(Qt::PlainText);
    column->addWidget(Label2);
    column->addWidget(Label4);
    column->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    const platform::MenuEntry close =
        platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label28"), QStringLiteral("Close"));
    Image16 = close.image;
    Label28 = close.caption;
    bottom->addWidget(Image16);
    bottom->addWidget(Label28);
    column->addLayout(bottom);
    // Under the mouse "Close" turns bold; its white colour stays.
    Label28->setHoverStyle(platform::ClickLabel::Hover::None);
    connect(Label28, &platform::ClickLabel::clicked, this, &QWidget::close);
    // Entering either the caption or the picture turns the caption bold; the picture itself does
    // not change.
    new BoldOnHover(Label28, {Label28, Image16});
}

void TForm54::setStatus(const QString& localLine, const QString& serverLine) {
    Label2->setText(localLine);
    Label4->setText(serverLine);
}

void ConnectAlertToMonitor(db::ConnectionMonitor& monitor, TForm54* alert) {
    QPointer<TForm54> w(alert);
    monitor.showStatus = [w](const QString& localLine, const QString& serverLine) {
        // Once the window is destroyed the pointer is null and the status is dropped.
        if (w) w->setStatus(localLine, serverLine);
    };
    platform::setConnectionAlertOpener([w] {
        if (w) platform::ExecModal(w);
    });
}
