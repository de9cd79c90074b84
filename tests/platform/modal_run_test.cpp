// The modal run of a window (the real one behind platform::ExecModal): while
// it runs, the window is the application's modal window and a click on a
// window showing before the run reaches nothing, whether or not the modal
// window was showing before; a window shown during the run takes clicks.
#include "platform/modal_runs.h"
#include "platform/window_base.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

TEST(ModalRun, TheRunningWindowIsTheModalOneAndTheOthersTakeNoClick) {
    platform::WindowBase behind(QStringLiteral("FormBehind"));
    behind.setClientSize(300, 200);
    auto* button = new QPushButton(QStringLiteral("Behind"), behind.body());
    (new QVBoxLayout(behind.body()))->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    // A click as the window system delivers it (blocked by a modal window).
    auto clickBehind = [&] {
        QTest::mouseClick(behind.windowHandle(), Qt::LeftButton, {}, button->mapTo(&behind, button->rect().center()));
    };
    clickBehind();
    ASSERT_EQ(clicks, 1) << "the click reaches the button while nothing runs modally";

    for (const bool showingBefore : {false, true}) {
        platform::WindowBase window(QStringLiteral("FormModal"));
        window.setClientSize(200, 100);
        if (showingBefore) {
            window.show();
            QApplication::processEvents();
        }
        QWindow* modal = nullptr;
        int clicksWhileModal = -1;
        QTimer::singleShot(0, &window, [&] {
            modal = QGuiApplication::modalWindow();
            const int before = clicks;
            clickBehind();
            clicksWhileModal = clicks - before;
            window.done(7);
        });
        EXPECT_EQ(window.exec(), 7) << showingBefore;
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_EQ(modal, window.windowHandle()) << "showing before the run: " << showingBefore;
        EXPECT_EQ(clicksWhileModal, 0) << "showing before the run: " << showingBefore;
        EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    }
    clickBehind();
    EXPECT_EQ(clicks, 2) << "after the runs the window behind takes clicks again";
}

namespace {

// A window with one button that counts the clicks reaching it.
struct CountingWindow {
    explicit CountingWindow(const QString& name, QWidget* parent = nullptr)
        : window(new platform::WindowBase(name, parent)) {
        window->setClientSize(220, 120);
        button = new QPushButton(name, window->body());
        (new QVBoxLayout(window->body()))->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
    }
    // A click as the window system delivers it: dropped when the window is
    // blocked by a modal one. Returns whether it reached the button.
    bool click() {
        const int before = clicks;
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window.get(), button->rect().center()));
        return clicks > before;
    }
    void show() {
        window->show();
        QApplication::processEvents();
    }
    std::unique_ptr<platform::WindowBase> window;
    QPushButton* button = nullptr;
    int clicks = 0;
};

// Runs `step` inside the modal loop of `modal` once it is showing.
void during(platform::WindowBase& modal, std::function<void()> step) {
    QTimer::singleShot(0, &modal, std::move(step));
}

} // namespace

// The windows a modal window opens are used while it runs: a window shown
// during a run takes clicks, the windows showing when it began take none
// (also when hidden and shown again meanwhile); a nested run blocks the
// windows of the run around it and leaves them usable when it ends.
TEST(ModalRun, WindowsShownDuringARunTakeInputAndTheOnesShowingBeforeItDoNot) {
    CountingWindow before(QStringLiteral("FormBefore"));
    before.show();
    CountingWindow outer(QStringLiteral("FormOuter")), inner(QStringLiteral("FormInner"));
    CountingWindow opened(QStringLiteral("FormOpened")), openedInside(QStringLiteral("FormOpenedInside"));
    // A window with a parent of its own (a floating window of a toolbar).
    CountingWindow child(QStringLiteral("FormChild"), before.window.get());

    std::vector<std::string> failures;
    const auto expect = [&failures](bool ok, const char* what) {
        if (!ok) failures.emplace_back(what);
    };
    during(*outer.window, [&] {
        expect(outer.click(), "the running window takes a click");
        expect(!before.click(), "a window showing before the run takes none");
        opened.show();
        expect(opened.click(), "a window shown during the run takes a click");
        child.show();
        expect(child.click(), "a child window shown during the run takes a click");
        before.window->hide();
        before.show();
        expect(!before.click(), "shown again during the run, a window showing before it still takes none");
        during(*inner.window, [&] {
            expect(!outer.click(), "the nested run blocks the window running around it");
            expect(!opened.click(), "and the windows shown before the nested run");
            openedInside.show();
            expect(openedInside.click(), "a window shown during the nested run takes a click");
            expect(inner.click(), "the nested window takes a click");
            inner.window->done(1);
        });
        inner.window->exec();
        expect(outer.click(), "after the nested run, the window running around it takes clicks again");
        expect(opened.click(), "and so does the window shown during the outer run");
        expect(openedInside.click(), "and the one shown during the nested run");
        expect(!before.click(), "the window showing before the outer run stays blocked");
        outer.window->done(1);
    });
    outer.window->exec();
    for (const std::string& f : failures) ADD_FAILURE() << f;
    failures.clear();
    EXPECT_TRUE(before.click()) << "no run left: the window showing before takes clicks again";
    EXPECT_TRUE(opened.click());
    EXPECT_TRUE(openedInside.click());

    // Shown again later, outside any run, a window keeps nothing of a run.
    opened.window->hide();
    opened.show();
    during(*outer.window, [&] {
        expect(!opened.click(), "a window showing before a later run takes no click in it");
        outer.window->done(1);
    });
    outer.window->exec();
    for (const std::string& f : failures) ADD_FAILURE() << f;
}

// A log-out that comes while windows run modally ends every run, the
// innermost first, also of a window whose close refuses.
TEST(ModalRun, EndingTheRunsClosesEveryRunningWindow) {
    CountingWindow outer(QStringLiteral("FormOuter")), inner(QStringLiteral("FormInner"));
    outer.window->setClosePredicate([] { return false; });
    bool innerClosedFirst = false;
    QObject::connect(inner.window.get(), &QDialog::finished, [&] { innerClosedFirst = outer.window->isVisible(); });
    during(*outer.window, [&] {
        during(*inner.window, [&] {
            EXPECT_EQ(platform::ModalRunWindows(), (QList<QWidget*>{outer.window.get(), inner.window.get()}));
            platform::EndModalRuns();
        });
        inner.window->exec();
    });
    outer.window->exec();
    EXPECT_TRUE(innerClosedFirst);
    EXPECT_FALSE(outer.window->isVisible());
    EXPECT_FALSE(inner.window->isVisible());
    EXPECT_TRUE(platform::ModalRunWindows().isEmpty());
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}

// Ending the runs ends the windows shown during them too: the innermost
// run's first (the last shown first), then its own window, then the run
// around it. A window that waits to run something forgets it before it
// closes (its close refuses until then); a window showing before the runs
// stays. A run once ended takes no window shown afterwards (the login window
// a log-out shows while the loops return): ending the runs again leaves it.
TEST(ModalRun, EndingTheRunsEndsTheWindowsShownDuringThem) {
    struct Waiting : platform::WindowBase {
        using platform::WindowBase::WindowBase;
        void forgetSession() override { forgot = true; }
        bool forgot = false;
    };
    CountingWindow before(QStringLiteral("FormBefore"));
    before.show();
    CountingWindow outer(QStringLiteral("FormOuter")), inner(QStringLiteral("FormInner"));
    CountingWindow opened(QStringLiteral("FormOpened")), later(QStringLiteral("FormLater"));
    Waiting waiting(QStringLiteral("FormWaiting"));
    waiting.setClientSize(200, 100);
    waiting.setClosePredicate([&waiting] { return waiting.forgot; });
    QStringList ended;
    for (QDialog* d : QList<QDialog*>{outer.window.get(), inner.window.get(), opened.window.get(), &waiting})
        QObject::connect(d, &QDialog::finished, [&ended, d] { ended << d->objectName(); });
    bool laterShowing = false;
    during(*outer.window, [&] {
        opened.show();
        during(*inner.window, [&] {
            waiting.show();
            platform::EndModalRuns();
            EXPECT_TRUE(platform::ModalRunWindows().isEmpty());
            later.show();
            platform::EndModalRuns();
            laterShowing = later.window->isVisible();
        });
        inner.window->exec();
    });
    outer.window->exec();
    EXPECT_EQ(ended, (QStringList{QStringLiteral("FormWaiting"), QStringLiteral("FormInner"), QStringLiteral("FormOpened"),
                                  QStringLiteral("FormOuter")}));
    EXPECT_TRUE(waiting.forgot);
    EXPECT_FALSE(waiting.isVisible());
    EXPECT_FALSE(opened.window->isVisible());
    EXPECT_TRUE(before.window->isVisible());
    EXPECT_TRUE(laterShowing) << "a window shown after the runs ended was ended with them";
    EXPECT_TRUE(later.click()) << "and it takes input once the loops returned";
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
}
