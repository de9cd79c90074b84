#include "platform/named_waits.h"
#include "platform/thread_sanitizer.h"

#include "platform/window_thread.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace platform {

const std::vector<NamedWaitKind>& namedWaits() {
    static const std::vector<NamedWaitKind> list{
        {WaitFor::Opening, "a window's opening",
         "a window shows its figures as read when it opens, never an empty or stale window: its first reads "
         "are made before it shows"},
        {WaitFor::MarketChoice, "the desk's choice of a market or quote",
         "the desk's prices, chart, balances and order ticket all change with the market: they are read "
         "together before the investor can act on the new market"},
        {WaitFor::FreshAnswer, "a command that decides by a fresh answer",
         "TRADE's last step, \"Confirm my balance\", Send and the like decide by what the exchange or the "
         "database says now, never by a figure read before"},
        {WaitFor::Command, "a command that writes",
         "a command's write (a store, a signature, a cancel, a mail), the listing that shows what it wrote and "
         "a window's own Refresh answer before the investor's next step"},
        {WaitFor::ConnectionCheck, "the connection check",
         "the connection guard must know before a command or a pass whether there is a connection, and "
         "rebuilds the one the window thread owns (no other thread may)"},
        {WaitFor::Session, "the start of the program, a log-in and a log-out",
         "the settings, the investor's record and the product states are read before the first window "
         "of the session shows, and a log-out ends the session before the log-in window shows"},
    };
    return list;
}

const NamedWaitKind& namedWait(WaitFor kind) {
    for (const NamedWaitKind& k : namedWaits())
        if (k.kind == kind) return k;
    return namedWaits().front();
}

namespace {

struct Delivery {
    QPointer<QObject> receiver;
    const char* receiverClass = nullptr;
    QEvent::Type type = QEvent::None;
    const NamedWaitKind* wait = nullptr;
    int notTheWindows = 0;
    int loops = 0;  // event loops running inside it (LoopRuns)
    QString handOffFrom;  // the thread that handed it over, for a hand-off
};

// The deliveries of this thread, innermost last (only the window thread has any).
std::vector<Delivery>& deliveries() {
    thread_local std::vector<Delivery> d;
    return d;
}

QMutex& keptLock() {
    static QMutex lock;
    return lock;
}

QStringList& kept() {
    static QStringList k;
    return k;
}

QString eventName(QEvent::Type type) {
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(type);
    return key ? QString::fromLatin1(key) : QStringLiteral("event %1").arg(int(type));
}

QString receiverName(const Delivery& d) {
    QObject* r = d.receiver.data();
    const QString cls = QString::fromLatin1(d.receiverClass ? d.receiverClass : "?");
    if (!r) return QStringLiteral("(gone) (") + cls + QLatin1Char(')');
    // Every named object from the top down ("Form94.ComboBox2.qt_scrollarea_viewport":
    // a box's list shows in a window of its own, under the box).
    QStringList names;
    for (QObject* o = r; o; o = o->parent())
        if (!o->objectName().isEmpty()) names.prepend(o->objectName());
    return names.join(QLatin1Char('.')) + QStringLiteral(" (") + cls + QLatin1Char(')');
}

} // namespace

NamedWait::NamedWait(WaitFor kind) : outer_(nullptr) {
    auto& d = deliveries();
    if (d.empty()) return;
    outer_ = d.back().wait;
    d.back().wait = &namedWait(kind);
}

NamedWait::~NamedWait() {
    auto& d = deliveries();
    if (d.empty()) return;
    d.back().wait = outer_;
}

QString namedWaitOpen() {
    const auto& d = deliveries();
    if (d.empty() || !d.back().wait) return {};
    return QString::fromLatin1(d.back().wait->name);
}

EventDelivery::EventDelivery(QObject* receiver, QEvent* event) {
    // An event another thread posted was made before Qt's queue (whose locks
    // the thread sanitizer cannot see) delivers it: taken over here, before
    // it is read, as its receiver takes it over (platform/window_thread.h).
    if (event) QM_HANDOFF_ACQUIRE(event);
    auto& d = deliveries();
    // Sent by the waiting code itself: inside its wait; delivered by a loop: outside.
    const NamedWaitKind* inherited = !d.empty() && d.back().loops == 0 ? d.back().wait : nullptr;
    d.push_back(Delivery{receiver, receiver ? receiver->metaObject()->className() : nullptr,
                         event ? event->type() : QEvent::None, inherited, 0, 0, handOffFrom(event)});
}

EventDelivery::~EventDelivery() { deliveries().pop_back(); }

LoopRuns::LoopRuns() {
    if (!deliveries().empty()) ++deliveries().back().loops;
}

LoopRuns::~LoopRuns() {
    if (!deliveries().empty()) --deliveries().back().loops;
}

void RunEvents(QEventLoop::ProcessEventsFlags flags) {
    const LoopRuns loop;
    QCoreApplication::processEvents(flags);
}

void RunEvents(QEventLoop::ProcessEventsFlags flags, int maxMs) {
    const LoopRuns loop;
    QCoreApplication::processEvents(flags, maxMs);
}

NotTheWindows::NotTheWindows() {
    if (!deliveries().empty()) ++deliveries().back().notTheWindows;
}

NotTheWindows::~NotTheWindows() {
    if (!deliveries().empty()) --deliveries().back().notTheWindows;
}

bool waitWouldBeKept() {
    const auto& d = deliveries();
    return !d.empty() && !d.back().wait && d.back().notTheWindows == 0;
}

void waitedOnWindowThread(const QString& what) {
    if (!waitWouldBeKept()) return;
    const Delivery& d = deliveries().back();
    const QString delivery = !d.handOffFrom.isEmpty()
                                 ? QStringLiteral("a hand-off from ") + d.handOffFrom
                                 : QStringLiteral("a ") + eventName(d.type) + QStringLiteral(" to ") + receiverName(d);
    const QString line = delivery + QStringLiteral(": ") + what;
    qWarning().noquote() << "The window thread waited outside a named wait:" << line;
    const QMutexLocker locker(&keptLock());
    kept() << line;
}

QStringList readsOutsideNamedWaits() {
    const QMutexLocker locker(&keptLock());
    return kept();
}

QStringList takeReadsOutsideNamedWaits() {
    const QMutexLocker locker(&keptLock());
    return std::exchange(kept(), {});
}

} // namespace platform
