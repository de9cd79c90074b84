// The program hidden to the tray and brought back: each window comes back as
// it was before the hide, whatever happened to it meanwhile; and the
// program's icon, painted in code, at every size.
#include "platform/modal_runs.h"
#include "platform/program_icon.h"
#include "platform/tray.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

struct Windows {
    std::unique_ptr<QWidget> shown = make(), byInvestor = make(), closedMeanwhile = make(), maximised = make();
    static std::unique_ptr<QWidget> make() {
        auto w = std::make_unique<QWidget>();
        w->resize(200, 100);
        return w;
    }
    Windows() {
        shown->show();
        byInvestor->show();
        byInvestor->setWindowState(Qt::WindowMinimized);  // its title bar's button
        closedMeanwhile->show();
        maximised->showMaximized();
        QApplication::processEvents();
    }
};

} // namespace

TEST(Tray, EachWindowComesBackAsItWas) {
    // Hidden once; hidden again after the window manager brought one window
    // back (the second hide notes it anew, as it shows then); and the window
    // manager bringing one back (its task list, its button), the investor
    // minimising it again himself before the tray's click: the hide's note of
    // it is spent, and it stays minimised as he left it.
    enum class Meanwhile { Nothing, HiddenAgain, MinimisedByTheInvestor };
    const struct {
        const char* name;
        Meanwhile meanwhile;
    } cases[] = {{"hidden once", Meanwhile::Nothing},
                 {"brought back by the window manager, hidden again", Meanwhile::HiddenAgain},
                 {"brought back by the window manager, minimised by the investor", Meanwhile::MinimisedByTheInvestor}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Windows w;
        hideToTray();
        for (QWidget* x : {w.shown.get(), w.byInvestor.get(), w.closedMeanwhile.get(), w.maximised.get()})
            EXPECT_TRUE(x->isVisible() && x->isMinimized());
        if (c.meanwhile != Meanwhile::Nothing) w.shown->setWindowState(Qt::WindowNoState);
        if (c.meanwhile == Meanwhile::HiddenAgain) hideToTray();
        if (c.meanwhile == Meanwhile::MinimisedByTheInvestor) w.shown->setWindowState(Qt::WindowMinimized);
        w.closedMeanwhile->close();
        restoreFromTray();
        QApplication::processEvents();
        const bool shownBack = c.meanwhile != Meanwhile::MinimisedByTheInvestor;
        EXPECT_TRUE(w.shown->isVisible());
        EXPECT_EQ(w.shown->isMinimized(), !shownBack)
            << (shownBack ? "it stays minimised" : "minimised by the investor, it comes back");
        EXPECT_TRUE(w.byInvestor->isVisible() && w.byInvestor->isMinimized()) << "minimised before: stays";
        EXPECT_EQ(w.maximised->windowState() & ~Qt::WindowActive, Qt::WindowMaximized);
        EXPECT_FALSE(w.closedMeanwhile->isVisible());
        w.closedMeanwhile->show();
        EXPECT_FALSE(w.closedMeanwhile->isMinimized()) << "closed while in the tray, it shows minimised";

        // A click with nothing hidden changes no window's state.
        restoreFromTray();
        EXPECT_TRUE(w.byInvestor->isMinimized());
        EXPECT_EQ(w.shown->isMinimized(), !shownBack);
    }
}

TEST(Tray, WithNothingHiddenAProgramOutOfSightComesBack) {
    Windows w;
    w.closedMeanwhile->hide();
    for (QWidget* x : {w.shown.get(), w.maximised.get()}) x->setWindowState(x->windowState() | Qt::WindowMinimized);
    restoreFromTray();
    EXPECT_FALSE(w.shown->isMinimized());
    EXPECT_FALSE(w.byInvestor->isMinimized());
    EXPECT_EQ(w.maximised->windowState() & ~Qt::WindowActive, Qt::WindowMaximized);
}

// Each hide notes what shows then. Hidden once, the program comes back
// through the window manager (the window the investor had minimised before
// too), a window opens meanwhile; hidden again, the tray brings back every
// window that showed at the second hide, and a window the window manager
// left minimised comes back as it was before the first hide.
TEST(Tray, EachHideNotesWhatShowsThen) {
    Windows w;
    const auto opened = Windows::make();
    hideToTray();
    // The window manager: its task list brings back all but the maximised one.
    for (QWidget* x : {w.shown.get(), w.byInvestor.get(), w.closedMeanwhile.get()})
        x->setWindowState(x->windowState() & ~Qt::WindowMinimized);
    opened->show();
    QApplication::processEvents();
    hideToTray();
    for (QWidget* x : {w.shown.get(), w.byInvestor.get(), w.closedMeanwhile.get(), w.maximised.get(), opened.get()})
        EXPECT_TRUE(x->isMinimized());
    restoreFromTray();
    QApplication::processEvents();
    for (QWidget* x : {w.shown.get(), w.byInvestor.get(), w.closedMeanwhile.get(), opened.get()})
        EXPECT_TRUE(x->isVisible() && !x->isMinimized()) << "a window shown at the second hide stays minimised";
    EXPECT_EQ(w.maximised->windowState() & ~Qt::WindowActive, Qt::WindowMaximized);

    // Minimised by the investor at the next hide, it stays so.
    w.byInvestor->setWindowState(Qt::WindowMinimized);
    hideToTray();
    restoreFromTray();
    EXPECT_TRUE(w.byInvestor->isMinimized());
    EXPECT_FALSE(w.shown->isMinimized());
}

// The running modal window always comes back un-minimised and in front:
// minimised by its title bar while other windows show, with nothing hidden
// to the tray; and minimised by the investor before a hide. A window it
// opened during its run (a code window its command asked for) takes the
// input with it: it comes back un-minimised in front of it, and active.
TEST(Tray, TheRunningModalWindowAlwaysComesBackInFront) {
    for (const bool opened : {false, true})
        for (const bool hidden : {false, true}) {
            SCOPED_TRACE(hidden ? "minimised before a hide" : "nothing hidden");
            SCOPED_TRACE(opened ? "with a window it opened" : "alone");
            Windows w;
            QDialog modal(w.shown.get());
            modal.resize(200, 100);
            modal.setWindowModality(Qt::ApplicationModal);
            ModalRun run(&modal);
            modal.show();
            QApplication::processEvents();
            QWidget code;
            code.resize(150, 80);
            if (opened) {
                BeforeWindowShows(&code);
                code.show();
                code.activateWindow();
                QApplication::processEvents();
            }
            modal.setWindowState(modal.windowState() | Qt::WindowMinimized);  // its title bar's button
            QApplication::processEvents();
            if (hidden) hideToTray();
            restoreFromTray();
            QApplication::processEvents();
            EXPECT_TRUE(modal.isVisible() && !modal.isMinimized());
            if (opened) {
                EXPECT_TRUE(code.isVisible() && !code.isMinimized());
                EXPECT_EQ(QApplication::activeWindow(), &code) << "the window that takes the input is behind its opener";
            } else {
                EXPECT_EQ(QApplication::activeWindow(), &modal);
            }
            EXPECT_FALSE(w.shown->isMinimized());
            EXPECT_TRUE(w.byInvestor->isMinimized());
            code.hide();
            modal.hide();
        }
}

// A window opens normal: closed while minimised (by the investor, by the
// tray, at a log-out), it shows un-minimised; a command's window shown
// minimised comes back by the command, in front.
TEST(Tray, AWindowOpensNormal) {
    watchProgramWindows();
    Windows w;
    w.byInvestor->close();
    w.byInvestor->show();
    EXPECT_FALSE(w.byInvestor->isMinimized());

    hideToTray();
    w.shown->close();
    w.shown->show();
    EXPECT_FALSE(w.shown->isMinimized()) << "closed while in the tray, it opens minimised";
    restoreFromTray();

    w.closedMeanwhile->setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    bringBack(w.closedMeanwhile.get());
    QApplication::processEvents();
    EXPECT_FALSE(w.closedMeanwhile->isMinimized());
    EXPECT_EQ(QApplication::activeWindow(), w.closedMeanwhile.get());
    const auto never = Windows::make();
    never->setWindowState(Qt::WindowMinimized);
    bringBack(never.get());
    QApplication::processEvents();
    EXPECT_TRUE(never->isVisible() && !never->isMinimized());
}

TEST(ProgramIcon, IsAPictureAtEverySize) {
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 32, 48, 256}) {
        const QImage img = icon.pixmap(size, size).toImage();
        ASSERT_EQ(img.size(), QSize(size, size));
        int teal = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) teal += qGreen(img.pixel(x, y)) > 150 && qRed(img.pixel(x, y)) < 150;
        EXPECT_GT(teal, size * size / 20) << size << ": no ring drawn";
    }
    useProgramIcon();
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    EXPECT_FALSE(window.windowIcon().isNull());
}
