#pragma once
// The busy window (TForm58): a small picture shown while a slow step runs (a
// mail, an exchange call, the opening of a product window).
#include "platform/window_base.h"

#include <QEventLoop>
#include <QPointer>

#include <functional>

class TForm58 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm58(QWidget* parent = nullptr);
    // "X" along the bottom edge: closes the window.
    platform::ClickLabel* Label1 = nullptr;
    // Shows the window and paints it, letting no input events run meanwhile
    // (a statement is waiting for another client's lock).
    void showWithoutInput();
    // The red of its showing.
    static QColor colour();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QEventLoop::ProcessEventsFlags showPass_ = QEventLoop::AllEvents;
};

namespace db { class Database; }
// While a statement of the window thread waits for another client's lock
// on `database`, `busy` is shown (unless it shows already) and the window
// thread's events other than input run, so that windows keep painting.
void showBusyWhileWaitingForLocks(db::Database& database, TForm58* busy);

// Runs `work` on a thread of its own while the busy window `busy` shows
// (shown here unless it shows already, and then closed again here) and the
// window thread runs its events other than input, so that windows keep
// painting and no click or key is taken until the work ends. For a slow
// exchange call that needs nothing of the window thread. Rethrows what
// `work` threw. Off the window thread, or without an application object,
// runs `work` at once. `busy` may be null.
void runWhileBusy(TForm58* busy, const std::function<void()>& work);

// Shows the busy window for the lifetime of the scope: shown (modeless) and
// painted at once on construction, closed on destruction. A null window is
// allowed and does nothing.
class BusyScope {
public:
    explicit BusyScope(TForm58* busy);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QPointer<TForm58> busy_;
};
