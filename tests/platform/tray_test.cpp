// The program hidden to the tray and brought back: each window comes back as
// it was before the hide, whatever happened to it meanwhile; and the
// program's icon, painted in code, at every size.
#include "platform/program_icon.h"
#include "platform/tray.h"

#include <QApplication>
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
    // Hidden once, and hidden again after the window manager brought one
    // window back (the second hide notes nothing anew).
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "hidden twice" : "hidden once");
        Windows w;
        hideToTray();
        for (QWidget* x : {w.shown.get(), w.byInvestor.get(), w.closedMeanwhile.get(), w.maximised.get()})
            EXPECT_TRUE(x->isVisible() && x->isMinimized());
        if (twice) {
            w.shown->setWindowState(Qt::WindowNoState);
            hideToTray();
        }
        w.closedMeanwhile->close();
        restoreFromTray();
        QApplication::processEvents();
        EXPECT_TRUE(w.shown->isVisible() && !w.shown->isMinimized());
        EXPECT_TRUE(w.byInvestor->isVisible() && w.byInvestor->isMinimized()) << "minimised before: stays";
        EXPECT_EQ(w.maximised->windowState() & ~Qt::WindowActive, Qt::WindowMaximized);
        EXPECT_FALSE(w.closedMeanwhile->isVisible());
        w.closedMeanwhile->show();
        EXPECT_FALSE(w.closedMeanwhile->isMinimized()) << "closed while in the tray, it shows minimised";

        // A click with nothing hidden changes no window's state.
        restoreFromTray();
        EXPECT_TRUE(w.byInvestor->isMinimized());
        EXPECT_FALSE(w.shown->isMinimized());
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
