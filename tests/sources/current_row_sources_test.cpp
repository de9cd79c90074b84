// Where the program makes a grid's or list's row current, read in its
// sources: only through the row follower (platform/current_row.h), and an
// opening only where a card or mode is shown.
#include "support/program_sources.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The program's sources, the follower's own left out.
QList<testing_support::SourceFile> programSources() {
    return testing_support::sourceFiles({QStringLiteral("platform/current_row.")});
}

// A window written later makes a row current the way every window does:
// through its follower (select(), refill()), so that a row is current only by
// the investor's choice or the window's fill rule. A view's own row setters
// called anywhere else in the program are a first fill of a showing that the
// window asks for and says so in a comment ("first fill") just above; a call
// that empties the choice (-1, none) sets no row.
TEST(RowsMadeCurrent, OnlyThroughTheFollowerOrAsAFirstFillThatSaysSo) {
    const QString src = QString::fromUtf8(QM_SOURCE_DIR) + QStringLiteral("/src");
    const QRegularExpression setters(QStringLiteral(
        R"((->|\.)\s*(selectRow|setCurrentCell|setCurrentItem|setCurrentRow)\s*\((?!\s*(-1|nullptr)\b))"
        R"(|selectionModel\(\)\s*->\s*(select|setCurrentIndex)\s*\()"
        R"(|(->|\.)\s*setCurrentIndex\s*\([^;]*\bindex\s*\()"
        R"(|(->|\.)\s*setSelected\s*\(\s*true)"));
    ASSERT_TRUE(setters.isValid()) << setters.errorString().toStdString();
    QStringList offenders;
    int files = 0;
    for (const testing_support::SourceFile& file : programSources()) {
        ++files;
        const QString& relative = file.path;
        const QStringList lines = file.text.split(QLatin1Char('\n'));
        const QStringList code = file.code.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (!setters.match(code.value(i)).hasMatch()) continue;
            bool said = false;
            for (int k = qMax(0, i - 4); k <= i && !said; ++k)
                said = lines[k].contains(QLatin1String("//")) &&
                       lines[k].mid(lines[k].indexOf(QLatin1String("//"))).contains(QLatin1String("first fill"), Qt::CaseInsensitive);
            if (!said) offenders << QStringLiteral("%1:%2: %3").arg(relative).arg(i + 1).arg(lines[i].trimmed());
        }
    }
    EXPECT_GT(files, 100) << "the program's sources were not found under " << src.toStdString();
    EXPECT_TRUE(offenders.isEmpty()) << "rows made current outside the follower (go through it, or say \"first fill\"):\n"
                                     << offenders.join(QLatin1Char('\n')).toStdString();
}

// Only the follower decides that a fill opens; opening() tells it that the
// investor opened a card or mode again through its entry while it shows. A
// window written later must not call it from a command, a timer, a worker, a
// search or a filter (a Refresh that runs the window's load would make the
// first entry current under the investor's choice). So each call stands in a
// show handler (showEvent, FormShow) or in a function or slot that shows the
// card or mode it opens (a stacked panel's or a tab's page, a card, a mode's
// switch); a window's own card-opening routine named opening(card) calls it
// for the card's grids and is held to the same rule where it is called. A
// lambda run at once (not a slot) counts as the function it stands in.
TEST(RowsMadeCurrent, AnOpeningOnlyWhereACardOrModeIsShown) {
    const QString src = QString::fromUtf8(QM_SOURCE_DIR) + QStringLiteral("/src");
    // The code without comments and literals (kept in place, lines kept).
    const QRegularExpression call(QStringLiteral(R"((->|\.)\s*opening\s*\(\s*(\)?))"));
    const QRegularExpression showsACard(
        QStringLiteral(R"(\b(setCurrentWidget|setCurrentIndex|showCard|Select_Frame)\s*\(|->\s*setChecked\s*\()"));
    const QRegularExpression control(QStringLiteral(R"(\b(if|for|while|switch|catch)\s*\(.*\)\s*$|\b(else|try|do)\s*$|:\s*$)"));
    const QRegularExpression lambda(QStringLiteral(R"(\]\s*(\([^()]*\))?\s*(mutable\s*)?(->\s*[\w:<>]+\s*)?$)"));
    const QRegularExpression function(QStringLiteral(R"((~?\w+)\s*\()"));
    const QRegularExpression slot(QStringLiteral(R"(\b(connect|singleShot|on)\s*\()"));
    QStringList offenders;
    int calls = 0;
    for (const testing_support::SourceFile& file : programSources()) {
        const QString& relative = file.path;
        const QString& code = file.code;
        for (auto m = call.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            const bool follower = !found.captured(2).isEmpty();  // opening(): the follower's; opening(card): a window's routine
            const qsizetype at = found.capturedStart();
            ++calls;
            bool allowed = false;
            QString where;
            // Out through the blocks around the call: control blocks to the
            // function or slot they stand in.
            qsizetype k = at;
            while (!allowed && k > 0) {
                int depth = 0;
                qsizetype open = -1;
                for (qsizetype j = k - 1; j >= 0 && open < 0; --j) {
                    if (code[j] == QLatin1Char('}')) ++depth;
                    else if (code[j] == QLatin1Char('{') && depth-- == 0) open = j;
                }
                if (open < 0) break;
                qsizetype headStart = open;
                while (headStart > 0 && !QStringLiteral(";{}").contains(code[headStart - 1])) --headStart;
                const QString head = code.mid(headStart, open - headStart).simplified();
                k = open;
                if (control.match(head).hasMatch() || !(head.endsWith(QLatin1Char(')')) || lambda.match(head).hasMatch()) ||
                    head.contains(QLatin1String("class ")) || head.contains(QLatin1String("struct ")))
                    continue;  // a control block, a class body, a plain block
                int close = -1;
                for (qsizetype j = open, d = 0; j < code.size() && close < 0; ++j) {
                    if (code[j] == QLatin1Char('{')) ++d;
                    else if (code[j] == QLatin1Char('}') && --d == 0) close = int(j);
                }
                const QString body = code.mid(open, close < 0 ? -1 : close - open);
                const bool isLambda = lambda.match(head).hasMatch();
                const QString name = isLambda ? QString() : function.match(head).captured(1);
                allowed = name == QLatin1String("showEvent") || name == QLatin1String("FormShow") ||
                          (follower && name == QLatin1String("opening")) || showsACard.match(body).hasMatch();
                where = isLambda ? QStringLiteral("a slot") : name;
                // A slot runs later (a command, a timer): it is where the call stands.
                if (!isLambda || slot.match(head).hasMatch()) break;
            }
            if (!allowed)
                offenders << QStringLiteral("%1:%2: in %3").arg(relative).arg(code.left(at).count(QLatin1Char('\n')) + 1).arg(where);
        }
    }
    EXPECT_GT(calls, 10) << "the program's openings were not found under " << src.toStdString();
    EXPECT_TRUE(offenders.isEmpty()) << "an opening outside a show handler or a card's or mode's showing (a command, a "
                                        "timer, a search: a refill):\n"
                                     << offenders.join(QLatin1Char('\n')).toStdString();
}

} // namespace
