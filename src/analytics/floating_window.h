#pragma once
// What every floating market window of the screen-layout toolbar (TForm145)
// shares: its number within its kind, the close guard, its settings as a
// layout row, and workers that hold a guarded handle to their own window.
//
// A window's workers reach it only through OnWindow: the call runs on the
// window thread and only while the window is neither gone nor ending, so a
// pass that answers after the window closed touches nothing. Closing stops
// the workers at once (a stop request cuts their sleep short); freeing the
// window lets them end on their own (workers::LoopingWorker::LetEnd): it
// never waits for a pass in flight, whose answer is dropped. What a pass
// needs besides the window it owns (its inputs, taken on the window thread
// as it begins; the program state and database, which outlive every counted
// worker).
#include "platform/link.h"
#include "analytics/screen_layout.h"
#include "core/worker.h"
#include "platform/window_base.h"

#include <QPointer>

#include <atomic>

class QComboBox;
class QTabWidget;

#include <functional>
#include <memory>
#include <vector>

class FloatingWindow : public platform::WindowBase {
    Q_OBJECT
public:
    FloatingWindow(const QString& componentName, layout::Kind kind, QWidget* parent);
    ~FloatingWindow() override;

    layout::Kind kind() const { return kind_; }
    QString id;                 // the window number within its kind
    bool ClosePriznak = false;  // closes only while true

    // The settings the layout stores (c6 onwards).
    virtual QStringList LayoutValues() const { return {}; }
    // Set by the toolbar: the window's own "Close" asks it to take the
    // window out of its list and free it.
    platform::Link<void(FloatingWindow*)> closeRequested{this, "closeRequested"};
    // Stops the workers at once (they end at their next check).
    void StopWorkers();
    // Closed through the toolbar or its own command.
    void CloseNow();
    // Workers started and still running, and the threads of its workers (for tests).
    int runningWorkers() const;
    QList<QPointer<QThread>> workerThreads() const;
    // Stops the workers and lets them end on their own, without waiting; from
    // then on no worker call reaches the window. Idempotent; window thread only.
    void LetWorkersEnd();
    // False once the window has begun to finish its workers (window thread).
    bool Reachable() const { return !ending_; }

    // Runs `call` with the window on the window thread, from a worker, while
    // the window is still there and not ending; false when it was skipped.
    template <class W, class F>
    static bool OnWindow(const QPointer<W>& window, F&& call) {
        bool ran = false;
        workers::RunOnWindowThread([&] {
            if (!window || !window->Reachable()) return;
            call(window.data());
            ran = true;
        });
        return ran;
    }

    // A pass of a window's loop, counted among the window's running passes
    // from the moment it takes its generation (on the window thread) until
    // its worker has applied or dropped its rows, as a one-off pass is.
    class CountedPass {
    public:
        void begin(std::shared_ptr<std::atomic<int>> count) {
            count_ = std::move(count);
            ++*count_;
        }
        ~CountedPass() {
            if (count_) --*count_;
        }
    private:
        std::shared_ptr<std::atomic<int>> count_;
    };

    // The loop periods of the floating windows (ms); tests shorten them.
    static void SetPeriods(int fiveSecondsMs, int minuteMs, int hourMs);
    static int FiveSeconds();
    static int Minute();
    static int Hour();

protected:
    // The window's tab control with its tabs on the left, filling the body.
    QTabWidget* addPageControl();
    // Selects `text` in `box` when the box holds it.
    static void selectText(QComboBox* box, const QString& text);
    // Starts `worker` (a LoopingWorker of this window) and keeps it until the window ends.
    void startWorker(workers::LoopingWorker* worker);
    void closeEvent(QCloseEvent* e) override;
    // Called from the window's own "Close" command.
    void ownClose();

private:
    layout::Kind kind_;
    bool ending_ = false;
    std::vector<std::unique_ptr<workers::LoopingWorker>> workers_;
};
