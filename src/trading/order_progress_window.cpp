/*
 * Shows two captions over a bar that counts down and closes the window by itself. Each showing
 * fills the bar and starts the timer, each tick takes one step off, and the tick that finds the
 * bar at 0 stops the timer and ends the dialog. The bar's own value is the whole countdown state,
 * so one window object can be shown again for the next order.
 */
#include "trading/order_progress_window.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>

TForm107::TForm107(QWidget* parent) : platform::WindowBase(QStringLiteral("Form107"), parent) {
    setClientSize(193, 144);
    body()->setStyleSheet(QStringLiteral("background:rgb(25,29,34);"));
    auto* v = new QVBoxLayout(body());
    Label1 = new QLabel(QStringLiteral("Cryptocurrency"), body());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("request"), body());
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* l : {Label1, Label2}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color:white;font:bold 12pt;"));
        v->addWidget(l);
    }
    ProgressBar1 = new QProgressBar(body());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 5);
    ProgressBar1->setValue(5);
    ProgressBar1->setTextVisible(false);
    v->addWidget(ProgressBar1);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm107::Timer1Timer);
}

void TForm107::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show event comes from the window system, as when a minimised window is
    // restored, and must not start the countdown over.
    if (!e->spontaneous()) FormShow();
}

void TForm107::FormShow() {
    ProgressBar1->setValue(5);
    Timer1->start();
}

void TForm107::Timer1Timer() {
    if (ProgressBar1->value() > 0) {
        ProgressBar1->setValue(ProgressBar1->value() - 1);
        return;
    }
    Timer1->stop();
    ProgressBar1->setValue(5);
    done(QDialog::Accepted);
}
