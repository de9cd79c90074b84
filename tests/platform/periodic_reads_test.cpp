// A window's periodic reads follow its showing (platform::followWhileShown):
// the mechanism on a window of its own, and every timer of the program's
// sources made through it or named as one that reads nothing.
#include "platform/read_state.h"

#include "support/program_sources.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>

namespace {

// The posted events run (the pass at once of a showing is posted).
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// A window with two cards; the first card's follow timer counts its passes
// (a period long enough that only the passes a step makes come).
struct Window {
    QWidget window;
    QStackedWidget* cards = nullptr;
    QWidget* card = nullptr;
    QWidget* other = nullptr;
    QTimer* follow = nullptr;
    int passes = 0;
    bool throwing = false;

    Window() {
        auto* layout = new QVBoxLayout(&window);
        cards = new QStackedWidget(&window);
        layout->addWidget(cards);
        card = new QWidget(cards);
        other = new QWidget(cards);
        cards->addWidget(card);
        cards->addWidget(other);
        follow = platform::followWhileShown(card, 3600 * 1000, QStringLiteral("Follow"), [this] {
            ++passes;
            if (throwing) throw std::runtime_error("the read failed");
        });
        window.resize(200, 100);
    }
    // The timer's next pass comes now; afterwards it keeps its period.
    void nextPass() {
        const int before = passes;
        const int period = follow->interval();
        follow->start(0);
        for (int i = 0; i < 100 && passes == before; ++i) QApplication::processEvents();
        follow->start(period);
    }
    // The window's state changed as the window system changes it (its
    // title bar's button, the task bar; the program's "Hide to tray icon").
    void setState(Qt::WindowStates state) {
        window.setWindowState(state);
        settle();
    }
    // What a step did: the timer running, and the passes it made.
    ::testing::AssertionResult after(bool running, int newPasses, const char* step) {
        const int made = passes - seen;
        seen = passes;
        if (follow->isActive() == running && made == newPasses) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << step << ": running " << follow->isActive() << " (expected " << running
                                             << "), " << made << " passes (expected " << newPasses << ")";
    }
    int seen = 0;
};

// Shown, minimised and restored, hidden and shown again, its card left and
// chosen again (showings of the window's own, whose handlers read), held and
// released, a failing read.
TEST(FollowWhileShown, RunsWhileShownAndReadsAtOnceAtARestore) {
    Window w;
    EXPECT_TRUE(w.after(false, 0, "built, never shown"));
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(true, 0, "shown: the window's own showing reads"));

    w.setState(Qt::WindowMinimized);
    EXPECT_TRUE(w.after(true, 0, "minimised: a window minimised still shows"));
    w.setState(Qt::WindowNoState);
    EXPECT_TRUE(w.after(true, 1, "restored"));
    // The program's "Hide to tray icon" minimises every window; its tray icon restores them.
    w.window.showMinimized();
    settle();
    w.window.showNormal();
    settle();
    EXPECT_TRUE(w.after(true, 1, "from the tray"));

    w.window.hide();
    settle();
    EXPECT_TRUE(w.after(false, 0, "hidden"));
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(true, 0, "shown again"));

    w.cards->setCurrentWidget(w.other);
    settle();
    EXPECT_TRUE(w.after(false, 0, "another card"));
    w.cards->setCurrentWidget(w.card);
    settle();
    EXPECT_TRUE(w.after(true, 0, "its card again"));

    // The window's own read during a restore: no second one at once.
    w.window.setWindowState(Qt::WindowMinimized);
    settle();
    w.window.setWindowState(Qt::WindowNoState);
    platform::passRan(w.follow);
    settle();
    EXPECT_TRUE(w.after(true, 0, "restored, read by the window"));

    platform::holdFollowing(w.follow, true);
    settle();
    EXPECT_TRUE(w.after(false, 0, "held"));
    platform::holdFollowing(w.follow, false);
    EXPECT_TRUE(w.after(true, 0, "released"));
    // A hold left behind ends at the next showing, a restore included.
    platform::holdFollowing(w.follow, true);
    w.setState(Qt::WindowMinimized);
    w.setState(Qt::WindowNoState);
    EXPECT_TRUE(w.after(true, 1, "held, minimised and restored"));
    platform::holdFollowing(w.follow, true);
    w.window.hide();
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(true, 0, "held, hidden and shown"));

    // A failed read leaves the timer running; the next pass reads again.
    w.throwing = true;
    w.nextPass();
    EXPECT_TRUE(w.after(true, 1, "a failed read"));
    w.throwing = false;
    w.nextPass();
    EXPECT_TRUE(w.after(true, 1, "the next"));
}

TEST(FollowWhileShown, TheInvestorsSwitchKeepsItOffAtEveryShowing) {
    Window w;
    platform::setFollowing(w.follow, false);
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(false, 0, "switched off, shown"));
    w.setState(Qt::WindowMinimized);
    w.setState(Qt::WindowNoState);
    EXPECT_TRUE(w.after(false, 0, "switched off, restored"));
    platform::setFollowing(w.follow, true);
    EXPECT_TRUE(w.after(true, 0, "switched on"));
    w.window.hide();
    settle();
    platform::setFollowing(w.follow, true);
    EXPECT_TRUE(w.after(false, 0, "switched on while hidden"));
    w.window.show();
    settle();
    EXPECT_TRUE(w.after(true, 0, "shown: the window's own showing reads"));
    EXPECT_TRUE(platform::followsShowing(w.follow));
    QTimer plain;
    EXPECT_FALSE(platform::followsShowing(&plain));
}

// ---- The program's timers -------------------------------------------------------------

using testing_support::codeOnly;

struct Named {
    QString file;  // path under src/
    QString name;  // the variable that holds it
};
bool operator<(const Named& a, const Named& b) { return std::tie(a.file, a.name) < std::tie(b.file, b.name); }

// The timers of the program that read nothing a window shows, or read for
// the whole program whatever shows: each with why it is no periodic read of
// a window. Every other timer is a window's periodic read and is made by
// platform::followWhileShown.
const std::map<Named, const char*>& notWindowReads() {
    static const std::map<Named, const char*> list{
        {{"platform/camera.cpp", "timer_"}, "the synthetic camera device's frame clock"},
        {{"core/confirmation_code_window.cpp", "Timer1"}, "the code's one-second countdown"},
        {{"shell/login_code_window.cpp", "Timer1"}, "the login code's one-second countdown"},
        {{"shell/login_window.cpp", "Timer3"}, "the program's connection monitor, whatever window shows"},
        {{"shell/login_window_cards.cpp", "Timer1"}, "the login window's time limit"},
        {{"shell/login_window_cards.cpp", "Timer2"}, "the captcha's lockout"},
        {{"shell/login_window_cards.cpp", "Timer5"}, "the login window's countdown"},
        {{"shell/product_hub_window.cpp", "Timer1"}, "starts the program's heartbeat once after the hub's showing"},
        {{"shell/splash_window.cpp", "Timer1"}, "the splash's wait before the main window"},
        {{"trading/order_progress_window.cpp", "Timer1"}, "the pop-up's countdown to its closing"},
        {{"trading/order_window.cpp", "Timer1"}, "the steps of sending one order"},
        {{"onboarding/selfie_capture_frame.cpp", "Timer1"}, "the capture's countdown"},
        {{"onboarding/selfie_capture_frame.cpp", "Timer2"}, "the pictures taken during the capture"},
        {{"analytics/strategy_page.cpp", "Timer1"}, "never started: the page reads when it is brought to the front"},
        {{"analytics/recommended_currencies_window.cpp", "retryTimer"},
         "one retry of a failed pass, made only while the window shows; the window's passes are its worker's, "
         "which ends with the window"},
    };
    return list;
}

// Timers of the list above reached through their object elsewhere, where
// a follow timer of the same name is another window's.
const std::map<Named, const char*>& notFollowsReached() {
    static const std::map<Named, const char*> list{
        {{"app/program.cpp", "splash->Timer1"}, "the splash's wait, started once the program is built"},
        {{"analytics/automated_trading_options_window.cpp", "Frame411->Timer1"}, "the strategy page's timer, never started"},
    };
    return list;
}

// The variable a timer made at `at` is put into (`x = new QTimer`,
// `auto* x = new QTimer`, `x = std::make_unique<QTimer>`, `QTimer x;`).
QString assignedName(const QString& code, qsizetype at) {
    static const QRegularExpression assigned(QStringLiteral(R"((\w+)\s*(?:\.reset\s*\(|=)\s*$)"));
    const qsizetype lineStart = code.lastIndexOf(QLatin1Char('\n'), at) + 1;
    const QRegularExpressionMatch m = assigned.match(code.mid(lineStart, at - lineStart));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Every timer in src/ that is no follow timer is named in the list, and the
// list names none that is gone; a follow timer is started and stopped only
// through the helper's calls, never by the window's own start() or stop().
TEST(PeriodicReads, EveryWindowTimerFollowsItsShowing) {
    const QList<std::pair<QString, QString>> sources = testing_support::programSources({QStringLiteral("platform/read_state.")});
    static const QRegularExpression made(QStringLiteral(R"(\bnew\s+QTimer\b|(?:\bstd::)?\bmake_(?:unique|shared)\s*<\s*QTimer\s*>)"));
    static const QRegularExpression value(QStringLiteral(R"(\bQTimer\s+(\w+)\s*[;({])"));
    static const QRegularExpression other(QStringLiteral(R"(\bQBasicTimer\b|\bQChronoTimer\b|\bstartTimer\s*\()"));
    static const QRegularExpression follows(QStringLiteral(R"((\w+)\s*=\s*platform::followWhileShown\s*\()"));
    std::map<Named, int> found;
    QStringList faults;
    for (const auto& [relative, text] : sources) {
        const QString code = codeOnly(text);
        const auto line = [&code](qsizetype at) { return code.left(at).count(QLatin1Char('\n')) + 1; };
        const auto place = [&](qsizetype at) { return relative + QLatin1Char(':') + QString::number(line(at)); };
        auto timer = [&](qsizetype at, const QString& name) {
            const Named key{relative, name};
            if (notWindowReads().count(key)) {
                ++found[key];
                return;
            }
            faults << place(at) + QStringLiteral(": the timer '") + name +
                          QStringLiteral("' is not made by platform::followWhileShown (a window's periodic read runs "
                                         "only while the window shows and reads at once at every showing); a timer "
                                         "that reads nothing is named in notWindowReads() with why");
        };
        for (auto m = made.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch t = m.next();
            timer(t.capturedStart(), assignedName(code, t.capturedStart()));
        }
        for (auto m = value.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch t = m.next();
            timer(t.capturedStart(), t.captured(1));
        }
        for (auto m = other.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch t = m.next();
            faults << place(t.capturedStart()) + QStringLiteral(": ") + t.captured(0) +
                          QStringLiteral(" is a timer of its own; a window's periodic read is a platform::followWhileShown timer");
        }
        // The file's follow timers are run by the helper alone.
        QSet<QString> ownFollows;
        for (auto m = follows.globalMatch(code); m.hasNext();) ownFollows.insert(m.next().captured(1));
        for (const QString& name : ownFollows) {
            bool alsoPlain = false;
            for (const auto& [key, why] : notWindowReads()) alsoPlain = alsoPlain || (key.file == relative && key.name == name);
            if (alsoPlain) continue;
            const QRegularExpression direct(QStringLiteral(R"((?<![\w>.])%1\s*->\s*(start|stop)\s*\()").arg(name));
            for (auto m = direct.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch d = m.next();
                faults << place(d.capturedStart()) + QStringLiteral(": the follow timer '") + name + QStringLiteral("' ") +
                              (d.captured(1) == QLatin1String("start") ? QStringLiteral("started") : QStringLiteral("stopped")) +
                              QStringLiteral(" directly; it runs while its window shows: platform::passRan, "
                                             "holdFollowing or setFollowing");
            }
        }
    }
    // Another object's follow timer, reached through it (`window->Timer1->start()`),
    // is run by the helper's calls alone too.
    QSet<QString> followNames;
    for (const auto& [relative, text] : sources)
        for (auto m = follows.globalMatch(codeOnly(text)); m.hasNext();) followNames.insert(m.next().captured(1));
    for (const auto& [relative, text] : sources) {
        const QString code = codeOnly(text);
        for (const QString& name : followNames) {
            const QRegularExpression reached(QStringLiteral(R"((\w+)\s*->\s*%1\s*->\s*(start|stop)\s*\()").arg(name));
            for (auto m = reached.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch d = m.next();
                const QString through = d.captured(1) + QStringLiteral("->") + name;
                if (notFollowsReached().count({relative, through})) continue;
                faults << relative + QLatin1Char(':') + QString::number(code.left(d.capturedStart()).count(QLatin1Char('\n')) + 1) +
                              QStringLiteral(": ") + through + QStringLiteral("->") + d.captured(2) +
                              QStringLiteral("(): a window's follow timer is held, released or switched through "
                                             "platform::holdFollowing or setFollowing (a timer of the same name that reads "
                                             "nothing is named in notFollowsReached())");
            }
        }
    }
    for (const auto& [key, why] : notWindowReads())
        if (!found.count(key))
            faults << key.file + QStringLiteral(": no timer '") + key.name + QStringLiteral("' any more; take it off the list");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
