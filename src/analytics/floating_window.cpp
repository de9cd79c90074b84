#include "analytics/floating_window.h"

#include "platform/window_thread.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <atomic>

namespace {
std::atomic<int> g_five{5000}, g_minute{60000}, g_hour{3600000};
}

FloatingWindow::FloatingWindow(const QString& componentName, layout::Kind kind, QWidget* parent)
    : platform::WindowBase(componentName, parent), kind_(kind) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setClosePredicate([this] { return ClosePriznak; });
}

FloatingWindow::~FloatingWindow() {
    // Normally done already by the concrete window's destructor.
    FinishWorkers();
}

void FloatingWindow::FinishWorkers() {
    ending_ = true;
    StopWorkers();
    // A worker may be waiting for the window thread: let its call run (it
    // finds the window ending and does nothing) while it ends. Nothing else
    // runs meanwhile: the freeing of another window, in particular, does not
    // begin inside this one's.
    for (auto& w : workers_) platform::WaitForThreadRunningHandOffs(w.get());
    workers_.clear();
}

void FloatingWindow::StopWorkers() {
    for (auto& w : workers_) w->requestStop();
}

int FloatingWindow::runningWorkers() const {
    int n = 0;
    for (const auto& w : workers_) n += w->isRunning() ? 1 : 0;
    return n;
}

void FloatingWindow::CloseNow() {
    ClosePriznak = true;
    StopWorkers();
    close();
}

void FloatingWindow::ownClose() {
    StopWorkers();
    if (closeRequested) closeRequested(this);   // the toolbar closes and frees it
    else CloseNow();
}

void FloatingWindow::startWorker(workers::LoopingWorker* worker) {
    workers_.emplace_back(worker);
    if (ending_) return;   // never started: it ends with the window
    worker->start();
}

void FloatingWindow::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted()) StopWorkers();
}

void FloatingWindow::SetPeriods(int fiveSecondsMs, int minuteMs, int hourMs) {
    g_five = fiveSecondsMs;
    g_minute = minuteMs;
    g_hour = hourMs;
}
int FloatingWindow::FiveSeconds() { return g_five.load(); }
int FloatingWindow::Minute() { return g_minute.load(); }
int FloatingWindow::Hour() { return g_hour.load(); }

QTabWidget* FloatingWindow::addPageControl() {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(4, 4, 4, 4);
    auto* pages = new QTabWidget(body());
    pages->setObjectName(QStringLiteral("PageControl1"));
    pages->setTabPosition(QTabWidget::West);
    column->addWidget(pages);
    return pages;
}

void FloatingWindow::selectText(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    if (i >= 0) box->setCurrentIndex(i);
}
