// A test drives a window as the investor does, and the guard watches what it
// drives: through window_input.h (input through the window system), a
// control's own call (click(), setText: the test application watches the
// signals the test's code emits), or, for a window's handler the test runs
// itself, handled() or asOpening() (support/window_input.h). A handler called
// directly from a test runs outside any delivery: a wait in it would never be
// kept. So no test calls one of the program's handlers otherwise.
//
// The program's handlers are named as its windows name them: a member
// declared under src/ whose name is a control's and an event's
// ("Label38Click", "ComboBox1Change", "Timer1Timer", "FormShow"), or a
// capitalised member a window connects a control's signal to ("Continue",
// "Refresh", "DepositCommand").
#include "support/program_sources.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

const QRegularExpression kHandlerDeclared(QStringLiteral(
    R"(\b([A-Z]\w*(?:Click|DblClick|Change|Timer|Show|Hide|KeyPress|KeyDown|KeyUp|Select|Exit|Enter|Execute|Activate|Close|MouseDown|MouseUp|MouseEnter|MouseLeave|Resize|Changing|SelectCell|CloseQuery|Scroll))\s*\()"));
// connect(sender, &Sender::signal, receiver, &Window::Handler)
const QRegularExpression kConnectedTo(QStringLiteral(R"(\bconnect\s*\([^;]*,\s*&\w+::([A-Z]\w*)\s*\))"));
// A member called on an object a name holds: "w->Name(", "form.Name(" (a
// member of what a call returned, "Store().Confirm(", is a store's, never a
// window's handler).
const QRegularExpression kMemberCall(QStringLiteral(R"([\w\]]\s*(?:->|\.)\s*([A-Z]\w*)\s*\()"));
// The watched forms, opened before the call on its line.
const QRegularExpression kWatched(QStringLiteral(R"(\b(?:handled|asOpening)\s*\()"));

// The program's handlers by name.
QSet<QString> handlerNames(const QList<testing_support::SourceFile>& program) {
    QSet<QString> names;
    for (const testing_support::SourceFile& f : program) {
        if (f.path.endsWith(QLatin1String(".h"))) {
            for (auto it = kHandlerDeclared.globalMatch(f.code); it.hasNext();) names << it.next().captured(1);
        }
        for (auto it = kConnectedTo.globalMatch(f.code); it.hasNext();) names << it.next().captured(1);
    }
    return names;
}

// "file:line: Name" for each handler a test calls directly.
QStringList directCalls(const QList<testing_support::SourceFile>& tests, const QSet<QString>& handlers) {
    QStringList out;
    for (const testing_support::SourceFile& f : tests) {
        const QStringList lines = f.code.split(QLatin1Char('\n'));
        for (int n = 0; n < lines.size(); ++n) {
            const QString& line = lines.at(n);
            for (auto it = kMemberCall.globalMatch(line); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                if (!handlers.contains(m.captured(1))) continue;
                const qsizetype watched = line.lastIndexOf(kWatched, m.capturedStart());
                if (watched >= 0) continue;
                out << QStringLiteral("%1:%2: %3").arg(f.path).arg(n + 1).arg(m.captured(1));
            }
        }
    }
    return out;
}

TEST(TestInputSources, NoTestCallsAWindowsHandlerOutsideTheWatchedForms) {
    const QSet<QString> handlers = handlerNames(testing_support::sourceFiles());
    // The names are found: a window's handler, a connected command.
    EXPECT_TRUE(handlers.contains(QStringLiteral("Label38Click")));
    EXPECT_TRUE(handlers.contains(QStringLiteral("Timer1Timer")));
    EXPECT_TRUE(handlers.contains(QStringLiteral("DepositCommand")));
    QList<testing_support::SourceFile> tests;
    for (const testing_support::SourceFile& f : testing_support::testSourceFiles())
        if (!f.path.startsWith(QLatin1String("sources/"))) tests << f;
    const QStringList calls = directCalls(tests, handlers);
    EXPECT_TRUE(calls.isEmpty()) << "a test calls a window's handler directly (run it through handled() or asOpening(), "
                                    "or give the input through window_input.h):\n"
                                 << calls.join(QLatin1Char('\n')).toStdString();

    // The check's own examples: a direct call, the watched forms, a Qt member.
    const QList<testing_support::SourceFile> examples{testing_support::sourceOf(
        QStringLiteral("example_test.cpp"),
        QStringLiteral("void f(TForm77* w) {\n"
                       "    w->Label38Click();\n"
                       "    testing_support::handled([&] { return w->Label38Click(); });\n"
                       "    testing_support::asOpening([&] { return w->FormShow(); });\n"
                       "    w->Edit1->setText(QString());  // w->Timer1Timer() in a comment\n"
                       "    window.Timer1Timer();\n"
                       "    toolbar->Store().Label38Click();\n"
                       "}\n"))};
    EXPECT_EQ(directCalls(examples, {QStringLiteral("Label38Click"), QStringLiteral("FormShow"), QStringLiteral("Timer1Timer")}),
              (QStringList{QStringLiteral("example_test.cpp:2: Label38Click"), QStringLiteral("example_test.cpp:6: Timer1Timer")}));
}

} // namespace
