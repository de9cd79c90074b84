// Every timer of the program's sources is a window's periodic read made
// through platform::followWhileShown, or is named as one that reads nothing;
// a follow timer is run by the helper's calls alone.
#include "support/program_sources.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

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
    const QList<testing_support::SourceFile> sources = testing_support::sourceFiles({QStringLiteral("platform/read_state.")});
    static const QRegularExpression made(QStringLiteral(R"(\bnew\s+QTimer\b|(?:\bstd::)?\bmake_(?:unique|shared)\s*<\s*QTimer\s*>)"));
    static const QRegularExpression value(QStringLiteral(R"(\bQTimer\s+(\w+)\s*[;({])"));
    static const QRegularExpression other(QStringLiteral(R"(\bQBasicTimer\b|\bQChronoTimer\b|\bstartTimer\s*\()"));
    static const QRegularExpression follows(QStringLiteral(R"((\w+)\s*=\s*platform::followWhileShown\s*\()"));
    std::map<Named, int> found;
    QStringList faults;
    for (const testing_support::SourceFile& file : sources) {
        const QString& relative = file.path;
        const QString& code = file.code;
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
        QStringList ownNames;
        for (const QString& name : ownFollows) {
            bool alsoPlain = false;
            for (const auto& [key, why] : notWindowReads()) alsoPlain = alsoPlain || (key.file == relative && key.name == name);
            if (!alsoPlain) ownNames << QRegularExpression::escape(name);
        }
        if (ownNames.isEmpty()) continue;
        const QRegularExpression direct(
            QStringLiteral(R"((?<![\w>.])(%1)\s*->\s*(start|stop)\s*\()").arg(ownNames.join(QLatin1Char('|'))));
        for (auto m = direct.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            faults << place(d.capturedStart()) + QStringLiteral(": the follow timer '") + d.captured(1) + QStringLiteral("' ") +
                          (d.captured(2) == QLatin1String("start") ? QStringLiteral("started") : QStringLiteral("stopped")) +
                          QStringLiteral(" directly; it runs while its window shows: platform::passRan, "
                                         "holdFollowing or setFollowing");
        }
    }
    // Another object's follow timer, reached through it (`window->Timer1->start()`),
    // is run by the helper's calls alone too.
    QSet<QString> followNames;
    for (const testing_support::SourceFile& file : sources)
        for (auto m = follows.globalMatch(file.code); m.hasNext();) followNames.insert(m.next().captured(1));
    QStringList escaped;
    for (const QString& name : followNames) escaped << QRegularExpression::escape(name);
    escaped.sort();
    const QRegularExpression reached(
        QStringLiteral(R"((\w+)\s*->\s*(%1)\s*->\s*(start|stop)\s*\()").arg(escaped.join(QLatin1Char('|'))));
    for (const testing_support::SourceFile& file : sources) {
        if (escaped.isEmpty()) break;
        for (auto m = reached.globalMatch(file.code); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            const QString through = d.captured(1) + QStringLiteral("->") + d.captured(2);
            if (notFollowsReached().count({file.path, through})) continue;
            faults << file.path + QLatin1Char(':') + QString::number(file.code.left(d.capturedStart()).count(QLatin1Char('\n')) + 1) +
                          QStringLiteral(": ") + through + QStringLiteral("->") + d.captured(3) +
                          QStringLiteral("(): a window's follow timer is held, released or switched through "
                                         "platform::holdFollowing or setFollowing (a timer of the same name that reads "
                                         "nothing is named in notFollowsReached())");
        }
    }
    for (const auto& [key, why] : notWindowReads())
        if (!found.count(key))
            faults << key.file + QStringLiteral(": no timer '") + key.name + QStringLiteral("' any more; take it off the list");
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
