/*
 * Shows a small "please wait" window during slow steps and keeps the window thread painting
 * meanwhile. Showing it runs a pass of events from inside the show event, so it can paint before
 * the slow step starts. The lock wait and the threaded run hold back user input and close the
 * window only if they opened it themselves. They hold it through a guarded pointer, because it may
 * be destroyed while events run.
 */
#include "core/busy_window.h"
#include "platform/named_waits.h"

#include "core/database.h"
#include "platform/window_thread.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QShowEvent>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

TForm58::TForm58(QWidget* parent) : platform::WindowBase(QStringLiteral("Form58"), parent) {
    setClientSize(118, 116);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(4, 4, 4, 4);
    auto* picture = new QLabel(QStringLiteral("Please wait"), body());
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setAlignment(Qt::AlignCenter);
    setDraggable(picture);
    column->addWidget(picture, 1);
    Label1 = new platform::ClickLabel(QStringLiteral("Label1"), QStringLiteral("X"), body(), platform::ClickLabel::Hover::None);
    Label1->setAlignment(Qt::AlignCenter);
    QFont f = Label1->font();
    f.setBold(true);
    Label1->setFont(f);
    // Colours by style sheet: the program's style sheet paints every body and
    // text over a palette. The body is red at every showing, its border as
    // the look gives it.
    body()->setStyleSheet(QStringLiteral("QFrame#qmBody { background-color: %1; }").arg(colour().name()));
    Label1->setStyleSheet(QStringLiteral("color: %1;").arg(platform::tealColor().name()));
    column->addWidget(Label1);
    connect(Label1, &platform::ClickLabel::clicked, this, &QWidget::close);
}

QColor TForm58::colour() { return QColor(255, 91, 91); }

void TForm58::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; they must neither recentre it nor run events again.
    if (e->spontaneous()) return;
    centreOnScreen();
    platform::RunEvents(showPass_);
}

void TForm58::showWithoutInput() {
    // Set before show(), because showEvent runs inside that call and reads the flags; restored
    // afterwards so that a later plain show() lets input through again.
    showPass_ = QEventLoop::ExcludeUserInputEvents;
    show();
    showPass_ = QEventLoop::AllEvents;
}

void showBusyWhileWaitingForLocks(db::Database& database, TForm58* busy) {
    QPointer<TForm58> window(busy);
    // Shared by the callbacks, which outlive this call. It stays false when the window was already
    // visible, so the end of the wait leaves that window open.
    auto shownHere = std::make_shared<bool>(false);
    database.setLockWait({[window, shownHere] {
                              if (!window || window->isVisible()) return;
                              *shownHere = true;
                              window->showWithoutInput();
                          },
                          [] { platform::RunEvents(QEventLoop::ExcludeUserInputEvents); },
                          [window, shownHere] {
                              if (*shownHere && window) window->close();
                              *shownHere = false;
                          }});
}

void runWhileBusy(TForm58* busy, const std::function<void()>& work) {
    if (!QCoreApplication::instance() || !platform::OnWindowThread()) {
        work();
        return;
    }
    QPointer<TForm58> window(busy);
    const bool shownHere = window && !window->isVisible();
    if (shownHere) window->showWithoutInput();
    // The window waits for the work (its events run, the investor's input does not).
    const platform::WaitForAThread waiting(QStringLiteral("the busy window's work"));
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Set after `failure`, so the waiting loop cannot end before the exception is stored.
        done.store(true);
        platform::PostToWindowThread([] {});  // wakes the wait below
    });
    while (!done.load())
        platform::RunEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // The thread uses this function's locals by reference, so it must finish before they go away,
    // and before any rethrow.
    thread.join();
    if (shownHere && window) window->close();
    if (failure) std::rethrow_exception(failure);
}

BusyScope::BusyScope(TForm58* busy) : busy_(busy) {
    if (!busy_) return;
    busy_->show();
    platform::RunEvents();
}

BusyScope::~BusyScope() {
    if (busy_) busy_->close();
}
