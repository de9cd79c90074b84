// Linked into the start-up benchmark's copy of the client: with
// QUILLMONT_EXIT_AFTER_SHOW=1 the program prints "QUILLMONT_SHOWN" once the
// main window has shown (its showing work done) and quits.
#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

class StartupShowProbe final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!seen_ && event->type() == QEvent::Show && watched->isWidgetType() &&
            watched->objectName() == QLatin1String("Form1")) {
            seen_ = true;
            // Queued: runs once the window's showing work has finished.
            QTimer::singleShot(0, qApp, [] {
                std::printf("QUILLMONT_SHOWN\n");
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

void installStartupShowProbe() {
    if (qEnvironmentVariableIntValue("QUILLMONT_EXIT_AFTER_SHOW") == 1)
        qApp->installEventFilter(new StartupShowProbe(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installStartupShowProbe)
