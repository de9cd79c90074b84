#include "platform/session_end.h"
#include "platform/named_waits.h"

#include "platform/modal_runs.h"
#include "platform/window_base.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <atomic>

namespace platform {

namespace {

std::atomic<unsigned long> g_sessionsEnded{0};

// The top-level dialogs of the session: every one for which `stays` is false.
QList<QPointer<QDialog>> sessionDialogs(const std::function<bool(const QWidget*)>& stays) {
    QList<QPointer<QDialog>> list;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && !(stays && stays(dialog))) list << dialog;
    return list;
}

} // namespace

bool OwnedBy(const QWidget* window, const QWidget* owner) {
    if (!owner) return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == owner) return true;
    return false;
}

unsigned long SessionsEnded() { return g_sessionsEnded.load(); }

void EndSession(const std::function<bool(const QWidget*)>& stays, const std::function<void()>& closeInOrder) {
    // The end of a session is a log-out: what the windows' ends store waits by name.
    const platform::NamedWait wait(platform::WaitFor::Session);
    ++g_sessionsEnded;
    for (const QPointer<QDialog>& d : sessionDialogs(stays))
        if (auto* base = qobject_cast<WindowBase*>(d.data())) base->forgetSession();
    EndModalRuns(stays);
    if (closeInOrder) closeInOrder();
    for (int round = 0; round < 3; ++round) {
        bool showing = false;
        for (const QPointer<QDialog>& d : sessionDialogs(stays)) {
            if (!d || !d->isVisible()) continue;
            showing = true;
            EndWindow(d);
        }
        if (!showing) break;
    }
}

} // namespace platform
