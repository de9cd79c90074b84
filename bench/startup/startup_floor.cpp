// The floor of the start-up benchmark: what a bare Qt program of the client's
// shape needs to show its main window. It shows a small frameless splash,
// builds 124 frameless windows of 40 labels each behind it, and shows the main
// window from the splash's 500 ms timer, as the client does; then it prints
// "QUILLMONT_SHOWN" and quits. No style sheet, no database, no network. It
// reports the phases it shares with the client as the client does.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// The phases the client reports too, in the same form (startup_probe.cpp).
void phase(const char* name) {
    timespec now{}, cpu{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    std::printf("QUILLMONT_PHASE %lld cpu=%lld %s\n", now.tv_sec * 1000000000LL + now.tv_nsec,
                cpu.tv_sec * 1000000000LL + cpu.tv_nsec, name);
    std::fflush(stdout);
}

constexpr int kWindows = 124;
constexpr int kLabelsPerWindow = 40;

class Splash final : public QWidget {
public:
    Splash() : QWidget(nullptr, Qt::FramelessWindowHint) {
        resize(118, 116);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Q"), this));
        timer.setInterval(500);
        timer.setTimerType(Qt::PreciseTimer);  // as the client's splash
        timer.setSingleShot(true);
    }
    QTimer timer;

protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        timer.start();
    }
};

class MainWindow final : public QDialog {
public:
    MainWindow() : QDialog(nullptr, Qt::FramelessWindowHint) {
        resize(440, 607);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("Quillmont"), this));
    }

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        if (shown_) return;
        shown_ = true;
        phase("main window shown");
        QTimer::singleShot(0, qApp, [] {
            std::printf("QUILLMONT_SHOWN\n");
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

private:
    bool shown_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    phase("application made");
    Splash splash;
    splash.show();
    QCoreApplication::processEvents();
    phase("splash shown");
    MainWindow main;
    std::vector<std::unique_ptr<QDialog>> windows;
    for (int w = 0; w < kWindows; ++w) {
        auto window = std::make_unique<QDialog>(nullptr, Qt::FramelessWindowHint);
        auto* layout = new QVBoxLayout(window.get());
        for (int l = 0; l < kLabelsPerWindow; ++l)
            layout->addWidget(new QLabel(QStringLiteral("Label %1").arg(l), window.get()));
        windows.push_back(std::move(window));
    }
    phase("windows registered");
    QObject::connect(&splash.timer, &QTimer::timeout, [&] {
        main.show();
        splash.hide();
    });
    return QApplication::exec();
}
