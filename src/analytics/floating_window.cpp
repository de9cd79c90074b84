/*
 * Keeps a window's looping workers and ties them to its life. startWorker takes ownership, closing
 * only asks the workers to stop, and the destructor hands them to LetEnd, so freeing the window
 * waits for none of them. The close predicate answers with ClosePriznak, so a forced close has to
 * set it first. The loop periods are shared by the whole process.
 */
#include "analytics/floating_window.h"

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

FloatingWindow::~FloatingWindow() { LetWorkersEnd(); }

void FloatingWindow::LetWorkersEnd() {
    // Set first: from here Reachable is false and startWorker no longer starts what it is given.
    ending_ = true;
    // A pass in flight ends on its own: its call to the window thread finds
    // the window gone (or ending) and does nothing.
    for (auto& w : workers_) workers::LoopingWorker::LetEnd(std::move(w));
    // The moved-from pointers are null; dropping them lets a second call find nothing to do.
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

QList<QPointer<QThread>> FloatingWindow::workerThreads() const {
    QList<QPointer<QThread>> out;
    for (const auto& w : workers_) out << QPointer<QThread>(w.get());
    return out;
}

void FloatingWindow::CloseNow() {
    // Must precede close(), whose predicate reads it.
    ClosePriznak = true;
    StopWorkers();
    close();
}

void FloatingWindow::ownClose() {
    StopWorkers();
    // The receiver may free this window, so nothing after the call touches a member.
    if (closeRequested) closeRequested(this);   // the toolbar closes and frees it
    else CloseNow();
}

void FloatingWindow::startWorker(workers::LoopingWorker* worker) {
    workers_.emplace_back(worker);
    if (ending_) return;   // never started: it ends with the window
    worker->start();
}

void FloatingWindow::closeEvent(QCloseEvent* e) {
    // The base class decides first, so a refused close leaves the workers running.
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted()) StopWorkers();
}

// A worker that copied its period when it was built, as those of the meta data window do, keeps
// the old one.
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
    // findText gives -1 for a missing text, and passing that on would clear the selection.
    if (i >= 0) box->setCurrentIndex(i);
}
