// The shared small windows: the on-screen keyboard's typing rules, the
// connection alert fed by the connection monitor, the withdrawal and deposit
// alerts and the busy window.
#include "core/busy_window.h"
#include "core/connection_alert_window.h"
#include "core/connection_monitor.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/onscreen_keyboard_window.h"
#include "core/withdrawal_alert_window.h"
#include "platform/seams.h"
#include "support/fake_seams.h"

#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QMouseEvent>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

using testing_support::fakes;

namespace {

// Presses the keys named in `script` on the keyboard window: single
// characters are character keys by their lower face; "Shift", "Caps",
// "Space" and "Back" are the other keys.
void swPress(TForm71& kb, const QStringList& script) {
    for (const QString& k : script) {
        platform::ClickLabel* key = nullptr;
        if (k == QLatin1String("Shift")) key = kb.ShiftLeft;
        else if (k == QLatin1String("Caps")) key = kb.CapsLock;
        else if (k == QLatin1String("Space")) key = kb.Space;
        else if (k == QLatin1String("Back")) key = kb.Backspace;
        else key = kb.key(k);
        ASSERT_NE(key, nullptr) << k.toStdString();
        key->click();
    }
}

// The events the system delivers for a double click: press, release,
// double click, release.
void swDoubleClick(QWidget* w) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    const QPointF global = w->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent e(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

// Collects the activity-log sentences for the test's lifetime.
struct SwLogCapture {
    QStringList lines;
    SwLogCapture() { platform::setActivityLogger([this](const QString& s) { lines << s; }); }
    ~SwLogCapture() { platform::setActivityLogger(nullptr); }
};

} // namespace

TEST(OnScreenKeyboard, TypingRules) {
    struct Case {
        const char* name;
        QStringList keys;
        QString text;
        std::optional<QString> display = std::nullopt;   // when it differs from the text
    };
    const QList<Case> cases{
        {"shift applies to one key", {"a", "Shift", "b", "c"}, QStringLiteral("aBc")},
        {"caps lock shifts symbols", {"Caps", "1"}, QStringLiteral("!")},
        {"caps lock stays shifted", {"Caps", "a", "b"}, QStringLiteral("AB")},
        {"shift under caps lock ends the shifted faces", {"Caps", "Shift", "a", "b"}, QStringLiteral("Ab")},
        {"caps lock off turns shift off", {"Shift", "Caps", "Caps", "a"}, QStringLiteral("a")},
        {"shifted 7 types two ampersands", {"Shift", "7"}, QStringLiteral("&&"), QStringLiteral("&")},
        {"every ampersand is typed twice", {"a", "Shift", "7", "b", "Shift", "7", "Shift", "7"},
         QStringLiteral("a&&b&&&&"), QStringLiteral("a&b&&")},
        {"backspace removes one of the two", {"Shift", "7", "Back"}, QStringLiteral("&"), QStringLiteral("&")},
        {"space and backspace", {"x", "Space", "y", "Back"}, QStringLiteral("x ")},
        {"backspace on empty text", {"Back", "Back"}, QString()},
        {"quote keys", {"'", "Shift", "'", "Shift", "\\"}, QStringLiteral("'\"|")},
    };
    for (const auto& c : cases) {
        TForm71 kb;
        kb.Reset();
        swPress(kb, c.keys);
        EXPECT_EQ(kb.typedText(), c.text) << c.name;
        EXPECT_EQ(kb.Label55->text(), c.text) << c.name;
        EXPECT_EQ(kb.Label56->text(), c.display.value_or(c.text)) << c.name;
        // Masked: one "*" per typed character.
        kb.IsPasswd = true;
        kb.Reset();
        swPress(kb, c.keys);
        EXPECT_EQ(kb.Label56->text(), QString(c.text.size(), QLatin1Char('*'))) << c.name;
        EXPECT_EQ(kb.Label55->text(), c.text) << c.name;
    }
}

TEST(OnScreenKeyboard, KeyboardHasItsFiftyThreeKeysAndShowsFaces) {
    TForm71 kb;
    EXPECT_EQ(kb.characterKeys.size(), 47);
    EXPECT_EQ(kb.key(QStringLiteral("7"))->text(), QStringLiteral("7"));
    swPress(kb, {"Shift"});
    EXPECT_EQ(kb.key(QStringLiteral("7"))->text(), QStringLiteral("&"));
    EXPECT_EQ(kb.key(QStringLiteral("q"))->text(), QStringLiteral("Q"));
    EXPECT_TRUE(kb.ShiftRight->font().bold());
    swPress(kb, {"q"});
    EXPECT_EQ(kb.key(QStringLiteral("q"))->text(), QStringLiteral("q"));
    EXPECT_FALSE(kb.ShiftLeft->font().bold());
}

TEST(OnScreenKeyboard, MaskedDisplayFollowsEveryKey) {
    TForm71 kb;
    kb.IsPasswd = true;
    kb.Reset();
    swPress(kb, {"p", "Shift", "7"});
    EXPECT_EQ(kb.Label56->text(), QStringLiteral("***"));   // "p&&"
    swPress(kb, {"Space"});
    EXPECT_EQ(kb.Label56->text(), QStringLiteral("****"));
    swPress(kb, {"Back", "Back", "Back"});
    EXPECT_EQ(kb.Label56->text(), QStringLiteral("*"));
    EXPECT_EQ(kb.typedText(), QStringLiteral("p"));
}

TEST(OnScreenKeyboard, DoubleClickCountsAsTwoPresses) {
    TForm71 kb;
    kb.show();
    swDoubleClick(kb.Space);
    EXPECT_EQ(kb.typedText(), QStringLiteral("  "));
    swDoubleClick(kb.Backspace);
    EXPECT_EQ(kb.typedText(), QString());
    kb.close();
}

TEST(OnScreenKeyboard, AskStartsEmptyAndReturnsWhatWasTyped) {
    TForm71 kb;
    kb.Reset();
    swPress(kb, {"Caps", "o", "l", "d"});
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        EXPECT_EQ(d, &kb);
        EXPECT_TRUE(kb.IsPasswd);
        EXPECT_EQ(kb.typedText(), QString());                             // a fresh start
        EXPECT_EQ(kb.key(QStringLiteral("a"))->text(), QStringLiteral("a"));   // lower faces
        swPress(kb, {"n", "Shift", "7", "w"});
        kb.Enter->click();
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(TForm71::Ask(&kb, true), QStringLiteral("n&&w"));
}

TEST(ConnectionAlert, MonitorWritesTheLinesAndIconsOpenTheAlert) {
    TForm54 alert;
    EXPECT_EQ(alert.Label2->text(), QStringLiteral("ALERT"));
    EXPECT_EQ(alert.Label4->text(), QStringLiteral("ALERT"));
    db::Database database;
    db::ConnectionMonitor monitor(database);
    ConnectAlertToMonitor(monitor, &alert);
    fakes().internet.setOnline(false);
    monitor.tick();
    EXPECT_EQ(alert.Label2->text(), QStringLiteral("Localhost internet connection : failed"));
    EXPECT_EQ(alert.Label4->text(), QString());

    QDialog* shown = nullptr;
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        shown = d;
        return 0;
    });
    platform::openConnectionAlert();
    EXPECT_EQ(shown, &alert);
    platform::setConnectionAlertOpener(nullptr);
}

TEST(ConnectionAlert, ShowingIsLogged) {
    SwLogCapture log;
    TForm54 alert;
    alert.show();
    alert.Label28->click();
    EXPECT_FALSE(alert.isVisible());
    EXPECT_EQ(log.lines, QStringList{QStringLiteral("Internet connection alert window opened")});
}

TEST(ReasonAlerts, CollectOneReasonPerLineUntilCleared) {
    SwLogCapture log;
    TForm98 withdraw;
    TForm155 deposit;
    for (ReasonAlertWindow* alert : {static_cast<ReasonAlertWindow*>(&withdraw), static_cast<ReasonAlertWindow*>(&deposit)}) {
        EXPECT_TRUE(alert->Reasons().isEmpty());
        alert->AddReason(QStringLiteral("Monthly fee is not paid"));
        alert->AddReason(QStringLiteral("You are from banned country"));
        EXPECT_EQ(alert->Reasons(), (QStringList{QStringLiteral("Monthly fee is not paid"),
                                                 QStringLiteral("You are from banned country")}));
        EXPECT_TRUE(alert->RichEdit1->isReadOnly());
        alert->show();
        alert->Image17->click();
        EXPECT_FALSE(alert->isVisible());
        alert->ClearReasons();
        EXPECT_TRUE(alert->Reasons().isEmpty());
        EXPECT_TRUE(alert->RichEdit1->toPlainText().isEmpty());
    }
    // The withdrawal alert shows its first line first.
    withdraw.RichEdit1->appendPlainText(QStringLiteral("Balance is lower than minimal withdrawal amount"));
    withdraw.show();
    EXPECT_EQ(withdraw.RichEdit1->textCursor().position(), 0);
    withdraw.Label29->click();
    // Only the withdrawal alert logs its showing.
    EXPECT_EQ(log.lines, QStringList(2, QStringLiteral("Withdrawal alert #F98 window opened")));
}

// In the program's look, whose style sheet paints every body and text, the
// busy window shows red with its "X" in teal: what is painted, not what is set.
TEST(BusyWindow, PaintsRedWithATealXInTheProgramsLook) {
    ASSERT_TRUE(platform::applyGlowStyle(*qApp));
    TForm58 busy;
    busy.show();
    QCoreApplication::processEvents();
    const QImage body = busy.body()->grab().toImage();
    const QImage x = busy.Label1->grab().toImage();
    busy.close();
    qApp->setStyleSheet(QString());
    const auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue()) < 30;
    };
    const QColor red(255, 91, 91);
    // Beside the picture's text and the X, inside the border.
    for (const QPoint at : {QPoint(6, 6), QPoint(body.width() - 7, body.height() / 2)})
        EXPECT_TRUE(near(body.pixelColor(at), red)) << body.pixelColor(at).name().toStdString();
    int teal = 0;
    for (int py = 0; py < x.height(); ++py)
        for (int px = 0; px < x.width(); ++px) teal += near(x.pixelColor(px, py), platform::tealColor());
    EXPECT_GT(teal, 4);
}

// A slow call that needs nothing of the window thread runs on a thread of
// its own while the busy window shows; the window thread meanwhile runs its
// timers (its windows paint). A busy window that showed before stays, and
// what the call throws comes back to the caller, the window closed.
TEST(BusyWindow, ShowsWhileTheWorkRunsElsewhereAndTheWindowThreadGoesOn) {
    TForm58 busy;
    std::mutex m;
    std::condition_variable changed;
    bool timerRan = false, shownMeanwhile = false;
    std::thread::id worker;
    QTimer::singleShot(0, [&] {
        std::lock_guard l(m);
        shownMeanwhile = busy.isVisible();
        timerRan = true;
        changed.notify_all();
    });
    runWhileBusy(&busy, [&] {
        worker = std::this_thread::get_id();
        std::unique_lock l(m);
        changed.wait_for(l, std::chrono::seconds(10), [&] { return timerRan; });
    });
    EXPECT_TRUE(timerRan) << "the window thread ran no timer while the work waited for it";
    EXPECT_TRUE(shownMeanwhile);
    EXPECT_NE(worker, std::this_thread::get_id());
    EXPECT_FALSE(busy.isVisible());

    busy.show();
    runWhileBusy(&busy, [] {});
    EXPECT_TRUE(busy.isVisible());
    busy.close();
    EXPECT_THROW(runWhileBusy(&busy, [] { throw std::runtime_error("the exchange is gone"); }), std::runtime_error);
    EXPECT_FALSE(busy.isVisible());
    bool ran = false;
    runWhileBusy(nullptr, [&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(BusyWindow, CoversTheScopeAndClosesByItsX) {
    TForm58 busy;
    {
        BusyScope scope(&busy);
        EXPECT_TRUE(busy.isVisible());
    }
    EXPECT_FALSE(busy.isVisible());
    busy.show();
    busy.Label1->click();
    EXPECT_FALSE(busy.isVisible());
    BusyScope none(nullptr);   // allowed, does nothing
}
