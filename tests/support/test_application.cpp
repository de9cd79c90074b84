#include "support/test_application.h"

#include "support/guard.h"

#include "platform/named_waits.h"

#include <QMetaMethod>
#include <QThread>
#include <QtCore/private/qmetaobject_p.h>
#include <QtCore/private/qobject_p.h>

#include <optional>
#include <vector>

namespace testing_support {

namespace {
thread_local int delivering = 0;

// The window thread: the application's, set before any other thread starts.
Qt::HANDLE windowThread = nullptr;

// A signal the window thread is emitting: where the test's input it began
// ends (platform::beginTestInput), or none when it is not the test's.
struct Emitting {
    QObject* sender;
    int signal;
    std::optional<std::size_t> input;
};
thread_local std::vector<Emitting> emitting;

QString signalInput(QObject* sender, int signalIndex) {
    const QMetaMethod signal = QMetaObjectPrivate::signal(sender->metaObject(), signalIndex);
    return QStringLiteral("a ") + QString::fromLatin1(signal.methodSignature()) + QStringLiteral(" of");
}

// Every signal emitted on the window thread by the test's own code (outside
// any delivery, or in a test's step inside one) is input the test drives: a
// button's click(), a box's setText, a list's setCurrentRow run from a test
// reach the window's handlers as a person's input does, and are watched so.
void signalBegins(QObject* sender, int signalIndex, void**) {
    if (QThread::currentThreadId() != windowThread) return;
    Emitting e{sender, signalIndex, std::nullopt};
    if (platform::testDrivesNow()) {
        // An object being deleted (its destroyed()) is named by its class
        // alone: it can no longer be followed.
        if (QObjectPrivate::get(sender)->wasDeleted)
            e.input = platform::beginTestInput(nullptr, signalInput(sender, signalIndex) + QStringLiteral(" a ") +
                                                            QString::fromLatin1(sender->metaObject()->className()) +
                                                            QStringLiteral(" being deleted"));
        else
            e.input = platform::beginTestInput(sender, signalInput(sender, signalIndex));
    }
    emitting.push_back(std::move(e));
}

void signalEnds(QObject* sender, int signalIndex) {
    if (QThread::currentThreadId() != windowThread) return;
    // The emission that ends, and any inside it whose end an exception skipped.
    while (!emitting.empty()) {
        const Emitting e = emitting.back();
        emitting.pop_back();
        if (e.input) platform::endTestInput(*e.input);
        if (e.sender == sender && e.signal == signalIndex) return;
    }
}

QSignalSpyCallbackSet signalSpies{signalBegins, nullptr, signalEnds, nullptr};
} // namespace

TestApplication::TestApplication(int& argc, char** argv) : QApplication(argc, argv) {
    windowThread = QThread::currentThreadId();
    qt_register_signal_spy_callbacks(&signalSpies);
    startGuard();
}

TestApplication::~TestApplication() {
    stopGuard();
    qt_register_signal_spy_callbacks(nullptr);
}

bool TestApplication::notify(QObject* receiver, QEvent* event) {
    ++delivering;
    struct Leave {
        ~Leave() { --delivering; }
    } leave;
    // Each event the window thread delivers is watched for a wait outside a
    // named wait (platform/named_waits.h).
    std::optional<platform::EventDelivery> delivery;
    if (QThread::currentThread() == thread()) delivery.emplace(receiver, event);
    return QApplication::notify(receiver, event);
}

int TestApplication::depth() { return dynamic_cast<TestApplication*>(QCoreApplication::instance()) ? delivering : -1; }

} // namespace testing_support
