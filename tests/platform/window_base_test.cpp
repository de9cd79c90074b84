// The window base: placement, hover look, toggles, connection icons,
// dragging, closing rules, the opening log, the look taken at a window's
// first showing and the window holder.
#include "platform/window_base.h"

#include "support/fake_seams.h"
#include "support/window_input.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include <gtest/gtest.h>

using namespace platform;

class WindowCallbacks : public ::testing::Test {
protected:
    void TearDown() override {
        setActivityLogger(nullptr);
        setConnectionAlertOpener(nullptr);
    }
};

namespace {

struct PlaceCase {
    QRect main, fixed;
    QPoint expected;
};

void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST(PlaceOnPosition, PutsWindowFivePixelsAboveAndCentred) {
    const PlaceCase cases[] = {
        // ordinary: 300 wide over a 742 x 127 toolbar at (400, 800)
        {QRect(0, 0, 300, 200), QRect(400, 800, 742, 127), QPoint(400 + 371 - 150, 800 - 200 - 5)},
        // would start above the screen: top 0
        {QRect(0, 0, 300, 200), QRect(400, 100, 742, 127), QPoint(621, 0)},
        // exactly at 0 (not positive) stays 0; wider than the toolbar at the left edge: left 0
        {QRect(0, 0, 900, 195), QRect(10, 200, 742, 127), QPoint(0, 0)},
        // odd widths use integer halves of each width
        {QRect(0, 0, 301, 10), QRect(100, 500, 201, 50), QPoint(100 + 100 - 150, 485)},
    };
    for (const auto& c : cases) EXPECT_EQ(placeAbove(c.main, c.fixed), c.expected) << c.fixed.x() << "," << c.fixed.y();
}

TEST(PlaceOnPosition, MovesRealWindowsByTheirVisibleRectangles) {
    WindowBase toolbar(QStringLiteral("Form141"));
    toolbar.setClientSize(742, 127);
    moveVisibleTo(&toolbar, QPoint(400, 800));
    WindowBase secondary(QStringLiteral("Form135"));
    secondary.setClientSize(300, 200);
    PlaceOnPosition(&secondary, &toolbar);
    EXPECT_EQ(visibleGeometry(&secondary).topLeft(), QPoint(621, 595));
    EXPECT_EQ(visibleGeometry(&secondary).size(), QSize(300, 200));
    PlaceOnPosition(nullptr, &toolbar);  // tolerated
}

TEST(OnScreen, AWindowIsMovedTheLeastThatPutsItWhollyOnItsScreen) {
    const QRect area(0, 0, 1280, 1024);
    const PlaceCase cases[] = {
        // on the screen already: where it is
        {QRect(90, 132, 1100, 680), area, QPoint(90, 132)},
        // past the bottom and the right edges (placed over the top of a window
        // at the screen's foot): up and left until all of it shows
        {QRect(800, 817, 1100, 680), area, QPoint(180, 344)},
        // before the top-left corner: on it
        {QRect(-40, -10, 300, 200), area, QPoint(0, 0)},
        // larger than the screen: from its top-left corner
        {QRect(500, 500, 1400, 1100), area, QPoint(0, 0)},
        // a screen that does not start at 0
        {QRect(3000, 100, 400, 300), QRect(1280, 0, 1920, 1080), QPoint(2800, 100)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keptOnScreen(c.main, c.fixed), c.expected) << c.main.x() << "," << c.main.y();
    // Without a placement of its own: centred over the window it was opened
    // from while that shows, else on the screen.
    EXPECT_EQ(centredOver(QSize(726, 302), QRect(420, 208, 440, 607), area), QPoint(277, 360));
    EXPECT_EQ(centredOver(QSize(726, 302), std::nullopt, area), QPoint(277, 361));
}

// Windows placed from geometry the window system has not given: one opened
// from a window that does not show (a modal run's window never shown or
// hidden since) opens centred on the screen at every showing, never at the
// corner; one its own placement would put past the screen's edges opens
// wholly on the screen.
TEST(OnScreen, EveryWindowOpensOnTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect area = screen->availableGeometry();
    const auto centred = [&](const QRect& visible) {
        return QPoint(area.left() + (area.width() - visible.width()) / 2,
                      area.top() + (area.height() - visible.height()) / 2);
    };

    WindowBase opener(QStringLiteral("FormOpener"));
    opener.setClientSize(440, 600);
    opener.winId();  // a platform window the window system never placed
    WindowBase keyboard(QStringLiteral("Form71"));
    keyboard.setClientSize(726, 302);
    keyboard.winId();
    keyboard.windowHandle()->setTransientParent(opener.windowHandle());
    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing);
        keyboard.show();
        EXPECT_EQ(visibleGeometry(&keyboard).topLeft(), centred(visibleGeometry(&keyboard)));
        keyboard.hide();
    }
    // The opener showing: over it.
    opener.show();
    moveVisibleTo(&opener, QPoint(area.left() + 200, area.top() + 50));
    keyboard.show();
    EXPECT_EQ(visibleGeometry(&keyboard).center().x(), visibleGeometry(&opener).center().x());
    keyboard.hide();
    opener.hide();

    // A placement of its own past the right and bottom edges.
    struct Placed : WindowBase {
        using WindowBase::WindowBase;
        QPoint at;
        void showEvent(QShowEvent* e) override {
            WindowBase::showEvent(e);
            moveVisibleTo(this, at);
        }
    } placed(QStringLiteral("Form34"));
    placed.setClientSize(300, 200);
    placed.at = area.bottomRight() - QPoint(100, 50);
    placed.show();
    EXPECT_TRUE(area.contains(visibleGeometry(&placed))) << visibleGeometry(&placed).x() << "," << visibleGeometry(&placed).y();
    EXPECT_EQ(visibleGeometry(&placed).bottomRight(), area.bottomRight());
    placed.hide();
}

TEST(StoredPosition, UsesStoredEdgesOnlyWhenPositiveAndReachable) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(400, 300);
    const QPoint centred(760, 390);
    EXPECT_EQ(storedOrCentred(100, 200, size, screen, {screen}), QPoint(100, 200));
    EXPECT_EQ(storedOrCentred(100, 0, size, screen, {screen}), QPoint(100, 0));
    EXPECT_EQ(storedOrCentred(100, -40, size, screen, {screen}), QPoint(100, 0));
    EXPECT_EQ(storedOrCentred(0, 200, size, screen, {screen}), centred);
    EXPECT_EQ(storedOrCentred(-5, 200, size, screen, {screen}), centred);
    // a position on a second monitor that is no longer attached
    EXPECT_EQ(storedOrCentred(2500, 100, size, screen, {screen}), centred);
    EXPECT_EQ(storedOrCentred(2500, 100, size, screen, {screen, QRect(1920, 0, 1280, 1024)}), QPoint(2500, 100));
    // only the right-most 10 pixels would remain on screen: not reachable
    EXPECT_EQ(storedOrCentred(1910, 100, size, screen, {screen}), centred);
}

// A window with the program's look and one caption of each hover look, shown
// so that the mouse moves over its labels through the window system.
class HoverLook : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(applyGlowStyle(*qApp));
        window = std::make_unique<WindowBase>(QStringLiteral("FormHover"));
        window->setClientSize(300, 200);
        auto* column = new QVBoxLayout(window->body());
        command = makeMenuEntry(window->body(), QStringLiteral("Image1"), QStringLiteral("Label1"),
                                QStringLiteral("Close"), column);
        key = new ClickLabel(QStringLiteral("Label2"), QStringLiteral("7"), window->body(), ClickLabel::Hover::Key);
        plain = new ClickLabel(QStringLiteral("Label3"), QStringLiteral("BUY"), window->body(), ClickLabel::Hover::None);
        column->addWidget(key);
        column->addWidget(plain);
        column->addStretch(1);
        window->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        platform::removeGlowStyle();
    }
    // The colour the label draws its text in now, bold or not, its size.
    static QString lookOf(QLabel* l) {
        l->ensurePolished();
        return QStringLiteral("%1 %2 %3")
            .arg(l->palette().color(l->foregroundRole()).name())
            .arg(l->font().bold() ? QStringLiteral("bold") : QStringLiteral("regular"))
            .arg(l->font().pointSizeF());
    }
    void pass(QWidget* over) {
        testing_support::moveMouseOff(window.get());
        testing_support::moveMouseTo(over);
    }
    std::unique_ptr<WindowBase> window;
    MenuEntry command;
    ClickLabel* key = nullptr;
    ClickLabel* plain = nullptr;
};

TEST_F(HoverLook, TheMouseLeavesEveryCaptionInTheLookItsWindowGaveIt) {
    const QString teal = tealColor().name();
    const struct {
        const char* what;
        ClickLabel* label;
        QWidget* over;
        const char* windowLook;  // the caption's own sheet before the mouse comes
        QString under;           // the look under the mouse
    } cases[] = {
        {"plain caption", command.caption, command.caption, "", teal + " bold 9"},
        {"chosen caption", command.caption, command.caption, "color: #ffff00;", teal + " bold 9"},
        {"chosen caption under its picture", command.caption, command.image, "color: #ffff00;", teal + " bold 9"},
        {"larger caption", command.caption, command.caption, "font-size: 14pt", teal + " bold 14"},
        {"key", key, key, "", teal + " bold 12"},
        {"caption without a hover look", plain, plain, "color: #ffff00;", "#ffff00 regular 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.label->setStyleSheet(QString::fromLatin1(c.windowLook));
        testing_support::moveMouseOff(window.get());
        const QString given = lookOf(c.label);
        pass(c.over);
        EXPECT_EQ(lookOf(c.label), c.under);
        testing_support::moveMouseOff(window.get());
        EXPECT_EQ(lookOf(c.label), given);
        EXPECT_EQ(c.label->styleSheet(), QString::fromLatin1(c.windowLook));
        pass(c.over);  // repeated hovers pile nothing up
        testing_support::moveMouseOff(window.get());
        EXPECT_EQ(c.label->styleSheet(), QString::fromLatin1(c.windowLook));
        c.label->setStyleSheet(QString());
    }
}

TEST_F(HoverLook, ALookTheWindowGivesUnderTheMouseIsTheOneShownWhenItLeaves) {
    pass(command.caption);
    command.caption->setStyleSheet(QStringLiteral("color: #ffff00;"));  // chosen by its click
    QApplication::processEvents();
    EXPECT_EQ(lookOf(command.caption), tealColor().name() + QStringLiteral(" bold 9"));  // still under the mouse
    testing_support::moveMouseOff(window.get());
    EXPECT_EQ(lookOf(command.caption), QStringLiteral("#ffff00 regular 9"));
    // The window's own look laid over a caption without a hover look (the
    // hub's gated captions) goes when the caption hides.
    CaptionHoverOn(plain);
    EXPECT_TRUE(hasHoverLook(plain));
    plain->hide();
    EXPECT_FALSE(hasHoverLook(plain));
    EXPECT_EQ(plain->styleSheet(), QString());
}

TEST_F(HoverLook, ADisabledCaptionLooksDisabledWhateverTheMouseDidBefore) {
    const QString enabled = lookOf(command.caption);
    const QString disabled = QStringLiteral("#6e787b regular 9");
    pass(command.caption);
    command.setEnabled(false);  // under the mouse
    EXPECT_EQ(lookOf(command.caption), disabled);
    command.setEnabled(true);
    testing_support::moveMouseOff(window.get());
    EXPECT_EQ(lookOf(command.caption), enabled);
    pass(command.image);
    testing_support::moveMouseOff(window.get());
    command.setEnabled(false);
    EXPECT_EQ(lookOf(command.caption), disabled);
    pass(command.caption);  // a disabled caption takes no hover look
    EXPECT_EQ(lookOf(command.caption), disabled);
    command.setEnabled(true);
    EXPECT_EQ(lookOf(command.caption), enabled);
}

TEST(ClickLabels, IconPassesHoverToCaptionAndDisabledLabelsDoNothing) {
    QWidget host;
    const MenuEntry entry = makeMenuEntry(&host, QStringLiteral("Image1"), QStringLiteral("Label12"),
                                          QStringLiteral("Free trading"));
    EXPECT_EQ(entry.image->objectName(), QStringLiteral("Image1"));
    EXPECT_EQ(entry.caption->text(), QStringLiteral("Free trading"));
    int clicks = 0;
    QObject::connect(entry.caption, &ClickLabel::clicked, [&] { ++clicks; });

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(entry.image, &enter);
    entry.caption->ensurePolished();
    EXPECT_TRUE(entry.caption->font().bold());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(entry.image, &leave);
    entry.caption->ensurePolished();
    EXPECT_FALSE(entry.caption->font().bold());

    // picture and caption run the same command
    entry.image->resize(24, 24);
    sendMouse(entry.image, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    sendMouse(entry.image, QEvent::MouseButtonRelease, QPoint(3, 3), Qt::LeftButton, Qt::NoButton);
    entry.caption->click();
    EXPECT_EQ(clicks, 2);
    // a release outside the label is no click
    sendMouse(entry.image, QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton);
    sendMouse(entry.image, QEvent::MouseButtonRelease, QPoint(80, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(clicks, 2);

    entry.setEnabled(false);
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(entry.image->isEnabled());
    entry.caption->click();
    entry.image->click();
    EXPECT_EQ(clicks, 2);
}

// What the system delivers for a double click: press, release, double click,
// release. A key takes it as two presses; a command runs once.
TEST(ClickLabels, DoubleClickPressesAKeyTwiceAndRunsACommandOnce) {
    QWidget host;
    const MenuEntry entry = makeMenuEntry(&host, QStringLiteral("Image1"), QStringLiteral("Label1"),
                                          QStringLiteral("Continue"));
    auto* key = new ClickLabel(QStringLiteral("Digit7"), QStringLiteral("7"), &host, ClickLabel::Hover::Key);
    auto* picture = makePicture(QStringLiteral("Image2"), QString::fromLatin1(symbol::kKeyboard), &host);
    const struct {
        const char* what;
        QWidget* target;
        ClickLabel* counted;
        int expected;
    } cases[] = {{"key", key, key, 2},
                 {"command caption", entry.caption, entry.caption, 1},
                 {"command picture", entry.image, entry.caption, 1},
                 {"single picture", picture, picture, 1}};
    for (const auto& c : cases) {
        c.target->resize(30, 24);
        int clicks = 0;
        const auto connection = QObject::connect(c.counted, &ClickLabel::clicked, [&] { ++clicks; });
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease})
            sendMouse(c.target, type, QPoint(3, 3), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
        EXPECT_EQ(clicks, c.expected) << c.what;
        QObject::disconnect(connection);
    }
}

// The picture of a command has no click signal a window could wire a second time.
template <class T>
concept HasClickedSignal = requires { &T::clicked; };
static_assert(HasClickedSignal<ClickLabel>);
static_assert(!HasClickedSignal<PictureLabel>);

TEST(ClickLabels, HoverLookGoesWhenTheWindowHidesUnderTheMouse) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    const MenuEntry entry = makeMenuEntry(&window, QStringLiteral("Image1"), QStringLiteral("Label1"),
                                          QStringLiteral("Messages"), column);
    auto* single = new ClickLabel(QStringLiteral("Label2"), QStringLiteral("Close"), &window);
    column->addWidget(single);
    window.show();
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(entry.image, &enter);
    QApplication::sendEvent(single, &enter);
    entry.caption->ensurePolished();
    single->ensurePolished();
    ASSERT_TRUE(entry.caption->font().bold());
    ASSERT_TRUE(single->font().bold());
    EXPECT_TRUE(entry.image->isLit());
    window.hide();  // no leave event comes: the window went away under the mouse
    entry.caption->ensurePolished();
    single->ensurePolished();
    EXPECT_FALSE(entry.caption->font().bold());
    EXPECT_FALSE(single->font().bold());
    EXPECT_FALSE(entry.image->isLit());
}

TEST(ClickLabels, CaptionsKeepTheirSizeUnderTheBoldHoverLook) {
    QWidget host;
    const MenuEntry entry = makeMenuEntry(&host, QStringLiteral("Image1"), QStringLiteral("Label1"),
                                          QStringLiteral("Fees & Mininamal withdrawals"));
    const int before = entry.caption->minimumSizeHint().width();
    CaptionHoverOn(entry.caption);
    entry.caption->ensurePolished();
    EXPECT_LE(entry.caption->sizeHint().width(), entry.caption->minimumWidth());
    EXPECT_EQ(entry.caption->minimumSizeHint().width(), before);
    // Two lines: the narrowest split of the caption, never one word per line.
    QLabel hub(QStringLiteral("Hide to tray icon"));
    QFont bold = hub.font();
    bold.setBold(true);
    const QFontMetrics m(bold);
    EXPECT_GE(reservedCaptionWidth(&hub, 2), m.horizontalAdvance(QStringLiteral("tray icon")));
    EXPECT_LT(reservedCaptionWidth(&hub, 2), m.horizontalAdvance(QStringLiteral("Hide to tray icon")));
}

TEST(Toggles, StateWordsAndYellowWhenOn) {
    ToggleSwitch sw(QStringLiteral("ToggleSwitch3"));
    EXPECT_EQ(sw.State(), QStringLiteral("tssOff"));
    sw.setState(QStringLiteral("tssON"));
    EXPECT_EQ(sw.State(), QStringLiteral("tssOn"));
    sw.setState(QStringLiteral("garbage"));
    EXPECT_EQ(sw.State(), QStringLiteral("tssOff"));
    sw.click();
    EXPECT_TRUE(sw.isChecked());

    sw.resize(sw.sizeHint());
    const QImage picture = sw.grab().toImage();
    // the track's left end (away from the thumb) shows the "on" yellow
    EXPECT_EQ(picture.pixelColor(4, picture.height() / 2).rgb(), toggleOnColor().rgb());
    sw.setChecked(false);
    const QImage off = sw.grab().toImage();
    EXPECT_NE(off.pixelColor(off.width() - 4, off.height() / 2).rgb(), toggleOnColor().rgb());
}

TEST_F(WindowCallbacks, ConnectionIconIsHiddenHintedAndOpensTheAlert) {
    QWidget host;
    ConnectionIcon icon(QStringLiteral("Image38"), &host);
    EXPECT_TRUE(icon.isHidden());
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Internet connection problem"));
    icon.click();  // no opener registered: nothing happens
    int opened = 0;
    setConnectionAlertOpener([&] { ++opened; });
    icon.click();
    EXPECT_EQ(opened, 1);
    ConnectionIcon hub(QStringLiteral("Image13"), &host, QStringLiteral("Connection"));
    EXPECT_EQ(hub.toolTip(), QStringLiteral("Connection"));
}

TEST_F(WindowCallbacks, ShowingLogsTheOpeningSentenceEachTime) {
    QStringList log;
    setActivityLogger([&](const QString& s) { log << s; });
    WindowBase w(QStringLiteral("Form80"));
    w.show();  // no sentence set: nothing logged
    w.hide();
    w.setOpeningLog(QStringLiteral("Buy window opened"));
    w.show();
    w.hide();
    w.show();
    EXPECT_EQ(log, QStringList({QStringLiteral("Buy window opened"), QStringLiteral("Buy window opened")}));
}

TEST(WindowBaseTest, BorderlessWindowHoldsControlsInItsBody) {
    WindowBase w(QStringLiteral("Form51"));
    EXPECT_EQ(w.componentName(), QStringLiteral("Form51"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(w.hasDropShadow());  // offscreen: no translucent shadow margin
    ASSERT_NE(w.body(), nullptr);
    EXPECT_EQ(w.body()->parentWidget(), &w);
    w.setClientSize(532, 608);
    EXPECT_EQ(visibleGeometry(&w).size(), QSize(532, 608));

    WindowBase framed(QStringLiteral("Form21"), nullptr, WindowFrame::Framed);
    EXPECT_FALSE(framed.windowFlags() & Qt::FramelessWindowHint);
}

TEST(WindowBaseTest, EscapeNeverClosesAndClosePredicateIsHonoured) {
    WindowBase w(QStringLiteral("Form109"));
    bool allowed = false;
    w.setClosePredicate([&] { return allowed; });
    w.show();
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    w.close();
    EXPECT_TRUE(w.isVisible());
    allowed = true;
    w.close();
    EXPECT_FALSE(w.isVisible());
}

TEST(WindowBaseTest, DraggingBackgroundAndRegisteredPicturesMovesTheWindow) {
    WindowBase w(QStringLiteral("Form73"));
    w.setClientSize(742, 127);
    auto* picture = new QLabel(w.body());
    picture->setGeometry(0, 0, 742, 127);
    w.setDraggable(picture);
    w.move(100, 100);
    w.show();
    const QPoint start = w.pos();

    // press on the body background, move by (30, 20), release
    QWidget* body = w.body();
    sendMouse(body, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(body, QEvent::MouseMove, QPoint(40, 30), Qt::NoButton, Qt::LeftButton);
    sendMouse(body, QEvent::MouseButtonRelease, QPoint(40, 30), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));

    const QPoint second = w.pos();
    sendMouse(picture, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(picture, QEvent::MouseMove, QPoint(5, 50), Qt::NoButton, Qt::LeftButton);
    sendMouse(picture, QEvent::MouseButtonRelease, QPoint(5, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.pos(), second + QPoint(-5, 40));

    // a clickable caption takes the press: no drag
    auto* caption = new ClickLabel(QStringLiteral("Label15"), QStringLiteral("Close"), w.body());
    caption->setGeometry(0, 0, 60, 20);
    const QPoint third = w.pos();
    sendMouse(caption, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    sendMouse(caption, QEvent::MouseMove, QPoint(50, 50), Qt::NoButton, Qt::LeftButton);
    sendMouse(caption, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.pos(), third);
}

namespace {
// A window that watches one of its captions for hovering, as product windows do.
class HoverWatchingWindow : public WindowBase {
public:
    HoverWatchingWindow() : WindowBase(QStringLiteral("Form94")) {}
    int entered = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Enter) ++entered;
        return WindowBase::eventFilter(watched, e);
    }
};
} // namespace

TEST(WindowBaseTest, AWatchedCaptionThatIsNoDragHandleKeepsItsClicks) {
    HoverWatchingWindow w;
    w.setClientSize(400, 300);
    auto* caption = new ClickLabel(QStringLiteral("Label149"), QStringLiteral("Balance"), w.body());
    caption->setGeometry(0, 0, 80, 20);
    caption->installEventFilter(&w);
    int clicks = 0;
    QObject::connect(caption, &ClickLabel::clicked, [&clicks] { ++clicks; });
    w.move(100, 100);
    w.show();
    const QPoint start = w.pos();
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(caption, &enter);
    sendMouse(caption, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    sendMouse(caption, QEvent::MouseButtonRelease, QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.entered, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(w.pos(), start);
}

TEST(GlowLook, StyleSheetIsBuiltIn) {
    const QString sheet = glowStyleSheet();
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains(QStringLiteral("#ffd600")));  // toggles in yellow
    EXPECT_TRUE(sheet.contains(QStringLiteral("QFrame#qmBody")));
}

namespace {
// Counts the style work done on the controls of `window` (sheet matching on
// a style change, polishing).
class StyleWork final : public QObject {
public:
    explicit StyleWork(const QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched->isWidgetType() && (e->type() == QEvent::StyleChange || e->type() == QEvent::Polish) &&
            watched != window_ && static_cast<QWidget*>(watched)->window() == window_)
            ++events;
        return false;
    }
    int events = 0;

private:
    const QWidget* window_;
};
} // namespace

// A window's controls take their look at its first showing: while it is
// hidden they are neither matched against the sheet nor polished, however
// long the program runs; once it shows they have the look, and a sheet the
// window set on itself stays over it.
TEST(GlowLook, AWindowsControlsTakeTheLookAtItsFirstShowing) {
    ASSERT_TRUE(applyGlowStyle(*qApp));
    {
        WindowBase window(QStringLiteral("FormLook"));
        const StyleWork work(&window);
        auto* column = new QVBoxLayout(window.body());
        auto* label = new QLabel(QStringLiteral("Label"), window.body());
        auto* disabled = new QLabel(QStringLiteral("Disabled"), window.body());
        disabled->setEnabled(false);
        column->addWidget(label);
        column->addWidget(disabled);
        column->addWidget(new QLineEdit(window.body()));
        QApplication::processEvents();
        EXPECT_EQ(work.events, 0);
        EXPECT_FALSE(label->testAttribute(Qt::WA_WState_Polished));
        window.show();
        QApplication::processEvents();
        EXPECT_TRUE(label->testAttribute(Qt::WA_WState_Polished));
        EXPECT_EQ(label->palette().color(label->foregroundRole()).name(), QStringLiteral("#ffffff"));
        EXPECT_EQ(disabled->palette().color(QPalette::Disabled, disabled->foregroundRole()).name(),
                  QStringLiteral("#6e787b"));
    }
    {
        WindowBase window(QStringLiteral("FormOwnLook"));
        window.setStyleSheet(QStringLiteral("QLabel { color: #ff0000; }"));
        auto* label = new QLabel(QStringLiteral("Label"), window.body());
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(label->palette().color(label->foregroundRole()).name(), QStringLiteral("#ff0000"));
        EXPECT_TRUE(window.styleSheet().contains(QStringLiteral("#1b2326")));  // the look under it
    }
    removeGlowStyle();
}

namespace {
class ProbeA : public QWidget {
public:
    explicit ProbeA(int* destroyed, QString name = QStringLiteral("FormA")) : destroyed_(destroyed) { setObjectName(name); }
    ~ProbeA() override { destroyed_[0] = ++destroyed_[2]; }
    int* destroyed_;
};
class ProbeB : public QWidget {
public:
    explicit ProbeB(int* destroyed) : destroyed_(destroyed) { setObjectName(QStringLiteral("FormB")); }
    ~ProbeB() override { destroyed_[1] = ++destroyed_[2]; }
    int* destroyed_;
};
} // namespace

TEST(FormsHolder, OneInstancePerTypeFoundByTypeAndNameDestroyedInReverse) {
    int order[3] = {0, 0, 0};  // destruction rank of A, of B, counter
    {
        Forms holder;
        ProbeA* a = holder.create<ProbeA>(order);
        ProbeB* b = holder.create<ProbeB>(order);
        EXPECT_EQ(holder.create<ProbeA>(order, QStringLiteral("Other")), a);  // single instance
        EXPECT_EQ(holder.get<ProbeA>(), a);
        EXPECT_EQ(holder.get<ProbeB>(), b);
        EXPECT_EQ(holder.byName(QStringLiteral("FormB")), b);
        EXPECT_EQ(holder.byName(QStringLiteral("FormZ")), nullptr);
        EXPECT_EQ(holder.get<QLabel>(), nullptr);
        EXPECT_EQ(holder.all(), (QList<QWidget*>{a, b}));
    }
    EXPECT_EQ(order[1], 1);  // B, created last, goes first
    EXPECT_EQ(order[0], 2);
}

TEST(FormsHolder, WindowDestroyedByItsParentIsNotDestroyedTwice) {
    int order[3] = {0, 0, 0};
    Forms holder;
    auto* parent = new QWidget;
    ProbeA* a = holder.create<ProbeA>(order);
    a->setParent(parent);
    delete parent;
    EXPECT_EQ(holder.get<ProbeA>(), nullptr);
    EXPECT_TRUE(holder.all().isEmpty());
    holder.clear();
    EXPECT_EQ(order[2], 1);
}
