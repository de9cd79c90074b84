// The modal run of a window (the real one behind platform::ExecModal): while
// it runs, the window is the application's modal window and a click on
// another window reaches nothing, whether or not the window was showing
// before the run.
#include "platform/window_base.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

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
