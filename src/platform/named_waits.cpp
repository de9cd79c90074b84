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
    QString input;  // what a test drove itself (TestInput): "a clicked() of", "the test's call at x.cpp:12"
    bool watched = true;  // false for the code outside any delivery
};

// The deliveries of this thread, innermost last (only the window thread has
// any). Under them lies the code that runs outside any delivery (a program's
// main before its loop, a test's own code): not watched, but a named wait it
// opens or a loop it runs holds for what it sends or emits as in a delivery.
std::vector<Delivery>& deliveries() {
    thread_local std::vector<Delivery> d = [] {
        Delivery outside;
        outside.watched = false;
        return std::vector<Delivery>{outside};
    }();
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

QString deliveryName(const Delivery& d) {
    if (!d.handOffFrom.isEmpty()) return QStringLiteral("a hand-off from ") + d.handOffFrom;
    if (!d.input.isEmpty()) return d.receiverClass ? d.input + QLatin1Char(' ') + receiverName(d) : d.input;
    return QStringLiteral("a ") + eventName(d.type) + QStringLiteral(" to ") + receiverName(d);
}

} // namespace

NamedWait::NamedWait(WaitFor kind) : outer_(nullptr) {
    Delivery& d = deliveries().back();
    outer_ = d.wait;
    d.wait = &namedWait(kind);
}

NamedWait::~NamedWait() { deliveries().back().wait = outer_; }

QString namedWaitOpen() {
    const Delivery& d = deliveries().back();
    if (!d.watched || !d.wait) return {};
    return QString::fromLatin1(d.wait->name);
}

EventDelivery::EventDelivery(QObject* receiver, QEvent* event) {
    // An event another thread posted was made before Qt's queue (whose locks
    // the thread sanitizer cannot see) delivers it: taken over here, before
    // it is read, as its receiver takes it over (platform/window_thread.h).
    if (event) QM_HANDOFF_ACQUIRE(event);
    auto& d = deliveries();
    // Sent by the waiting code itself: inside its wait; delivered by a loop: outside.
    const NamedWaitKind* inherited = d.back().loops == 0 ? d.back().wait : nullptr;
    Delivery delivery;
    delivery.receiver = receiver;
    delivery.receiverClass = receiver ? receiver->metaObject()->className() : nullptr;
    delivery.type = event ? event->type() : QEvent::None;
    delivery.wait = inherited;
    delivery.handOffFrom = handOffFrom(event);
    d.push_back(std::move(delivery));
}

EventDelivery::~EventDelivery() { deliveries().pop_back(); }

bool testDrivesNow() {
    const Delivery& d = deliveries().back();
    return !d.watched || d.notTheWindows > 0;
}

std::size_t beginTestInput(QObject* sender, QString what) {
    auto& d = deliveries();
    const std::size_t depth = d.size();
    // As an event sent from there: inside the wait of the code that drives it
    // (the program's own code a test called), outside it when a loop runs.
    const NamedWaitKind* inherited = d.back().loops == 0 ? d.back().wait : nullptr;
    Delivery input;
    input.receiver = sender;
    input.receiverClass = sender ? sender->metaObject()->className() : nullptr;
    input.wait = inherited;
    input.input = std::move(what);
    d.push_back(std::move(input));
    return depth;
}

void endTestInput(std::size_t depth) {
    auto& d = deliveries();
    if (depth >= 1 && depth < d.size()) d.resize(depth);
}

TestInput::TestInput(QObject* sender, QString what) : depth_(beginTestInput(sender, std::move(what))) {}

TestInput::~TestInput() { endTestInput(depth_); }

LoopRuns::LoopRuns() { ++deliveries().back().loops; }

LoopRuns::~LoopRuns() { --deliveries().back().loops; }

void RunEvents(QEventLoop::ProcessEventsFlags flags) {
    const LoopRuns loop;
    QCoreApplication::processEvents(flags);
}

void RunEvents(QEventLoop::ProcessEventsFlags flags, int maxMs) {
    const LoopRuns loop;
    QCoreApplication::processEvents(flags, maxMs);
}

NotTheWindows::NotTheWindows() { ++deliveries().back().notTheWindows; }

NotTheWindows::~NotTheWindows() { --deliveries().back().notTheWindows; }

bool waitWouldBeKept() {
    const Delivery& d = deliveries().back();
    return d.watched && !d.wait && d.notTheWindows == 0;
}

void waitedOnWindowThread(const QString& what) {
    if (!waitWouldBeKept()) return;
    const QString line = deliveryName(deliveries().back()) + QStringLiteral(": ") + what;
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
