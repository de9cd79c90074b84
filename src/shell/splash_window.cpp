/*
 * Shows a small window with one centred letter and starts a one-shot timer each time it is shown.
 * The tick shows the linked main window and hides this one, so setMainWindow has to come before
 * that tick. Closing the window stops the timer.
 */
#include "shell/splash_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

TForm154::TForm154(ProgramState& state, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form154"), parent), state_(state) {
    setClientSize(118, 116);
    auto* layout = new QVBoxLayout(body());
    auto* picture = new QLabel(QStringLiteral("Q"), body());
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("color: #37bfbd; font-size: 48pt; font-weight: bold;"));
    layout->addWidget(picture);
    centreOnScreen();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // 500 ms, not within 5 % of it (a coarse timer's leeway).
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TForm154::Timer1Timer);
}

void TForm154::Timer1Timer() {
    if (priznak != QLatin1String("1") && main_) main_->show();
    hide();
    Timer1->stop();
}

void TForm154::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    Timer1->start();
}

void TForm154::closeEvent(QCloseEvent* e) {
    // A tick still pending here would otherwise show the main window after the splash had been
    // closed.
    Timer1->stop();
    platform::WindowBase::closeEvent(e);
}
