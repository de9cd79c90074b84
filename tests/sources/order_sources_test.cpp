// Where an order's market comes from, over the whole program: a window
// written later takes the market it trades, and the currency a percentage is
// taken of, from the market the ticket holds (the market read), never from a
// caption (a label's or box's text), whether read there or kept in a variable
// that a caption filled, in that file, on any number of steps.
#include "support/program_sources.h"

#include <QRegularExpression>
#include <QMap>
#include <QSet>

#include <optional>

#include <gtest/gtest.h>

namespace {

// Reading a caption: a label's, box's or list's text.
const QRegularExpression kCaption(QStringLiteral(R"(\b(text|currentText|toPlainText|itemText|displayText)\s*\()"));

// A statement of a code text (comments and literals blanked): the line it
// begins on, the depth of the braces around it, its text.
struct Statement {
    int line = 1;
    int depth = 0;
    QString text;
};
QList<Statement> statements(const QString& code) {
    QList<Statement> out;
    int line = 1, depth = 0;
    Statement current;
    for (const QChar c : code) {
        if (current.text.trimmed().isEmpty()) current.line = line, current.depth = depth;
        if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            current.text = current.text.simplified();
            if (!current.text.isEmpty()) out.append(current);
            current.text.clear();
            if (c == QLatin1Char('{')) ++depth;
            else if (c == QLatin1Char('}')) depth = std::max(0, depth - 1);
        } else {
            current.text += c;
        }
        if (c == QLatin1Char('\n')) ++line;
    }
    return out;
}

// What a statement assigns: the name (a local or member: "x"; a member of
// another object: "obj.x"), whether the statement declares it, the
// expression assigned. None for a statement that assigns nothing.
struct Assignment {
    QString name;
    bool declared = false;
    QString expression;
};
std::optional<Assignment> assignment(const QString& statement) {
    static const QRegularExpression target(QStringLiteral(R"(((\b[A-Za-z_]\w*)\s*(\.|->)\s*)?(\b[A-Za-z_]\w*)\s*(\+=|=)(?!=))"));
    for (auto m = target.globalMatch(statement); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        const qsizetype at = found.capturedStart(5);
        const QChar before = at > 0 ? statement[at - 1] : QChar();
        if (before == QLatin1Char('!') || before == QLatin1Char('<') || before == QLatin1Char('>') ||
            before == QLatin1Char('='))
            continue;
        Assignment a;
        const QString object = found.captured(2);
        a.name = object.isEmpty() || object == QLatin1String("this") ? found.captured(4)
                                                                     : object + QLatin1Char('.') + found.captured(4);
        const QString head = statement.left(found.capturedStart()).trimmed();
        // "Type name = ...": a type's last character before the name.
        a.declared = object.isEmpty() && !head.isEmpty() && !head.contains(QLatin1Char('(')) &&
                     !head.contains(QLatin1Char('=')) &&
                     (head.back().isLetterOrNumber() || QStringLiteral("_&*>").contains(head.back()));
        a.expression = statement.mid(found.capturedEnd());
        return a;
    }
    return std::nullopt;
}

// The names an expression reads: "x" for a name, "obj.x" too for a member
// of another object; calls are no names.
QStringList namesIn(const QString& expression) {
    static const QRegularExpression word(QStringLiteral(R"(((\b[A-Za-z_]\w*)\s*(\.|->)\s*)?(\b[A-Za-z_]\w*)\b(?!\s*\())"));
    QStringList out;
    for (auto m = word.globalMatch(expression); m.hasNext();) {
        const QRegularExpressionMatch found = m.next();
        if (!found.captured(2).isEmpty()) out << found.captured(2) << found.captured(2) + QLatin1Char('.') + found.captured(4);
        else out << found.captured(4);
    }
    return out;
}

// The arguments of every call in `statement` that `call` (a pattern ending
// at the call's opening bracket) finds, each whole.
QStringList argumentsOf(const QString& statement, const QRegularExpression& call) {
    QStringList out;
    for (auto m = call.globalMatch(statement); m.hasNext();) {
        qsizetype k = m.next().capturedEnd();
        int depth = 1;
        const qsizetype from = k;
        for (; k < statement.size() && depth > 0; ++k) {
            if (statement[k] == QLatin1Char('(')) ++depth;
            else if (statement[k] == QLatin1Char(')')) --depth;
        }
        out << statement.mid(from, k - from - 1);
    }
    return out;
}

// Where the program names an order's market, the market a ticket holds or
// the currency a percentage is taken of from a caption; "file:line: code".
// A caption read there, or through a name a caption filled: a local in its
// block, a member anywhere in the file, on any number of steps.
QStringList marketsFromCaptions(const QList<testing_support::SourceFile>& sources) {
    // An order to place and an order window (their market fields), the
    // ticket's market, the balance a percentage is taken of, the orders
    // counted against a market's open-order limit.
    static const QRegularExpression orderDeclared(QStringLiteral(R"(\bOrderToPlace\s+(\w+))"));
    static const QRegularExpression windowDeclared(QStringLiteral(R"(\b(OrderWindow|TForm78|TForm79)\s*\*\s*(\w+))"));
    static const QRegularExpression orderField(QStringLiteral(
        R"(\b(\w+)\s*(\.|->)\s*(market|coin|quote|MarketSymbol|Coin|COIN|marketQuoteCurrency)\s*=(?!=)(.*)$)"));
    // One pattern, made once: a pattern is compiled at its first match.
    static const QRegularExpression calls(
        QStringLiteral(R"(\b(setMarket|availableOf|heldBalance|openOrdersOn|ticketMarket|noMarketOf)\s*\()"));
    QStringList out;
    for (const testing_support::SourceFile& file : sources) {
        const QString& relative = file.path;
        const QString& code = file.code;
        const QList<Statement> all = statements(code);
        QSet<QString> orders, windows;
        for (auto m = orderDeclared.globalMatch(code); m.hasNext();) orders << m.next().captured(1);
        for (auto m = windowDeclared.globalMatch(code); m.hasNext();) windows << m.next().captured(2);
        QSet<QString> members;  // the members a caption filled
        // Passes until the members filled stay the same, then one that looks at the uses.
        for (bool last = false, done = false; !done;) {
            bool grew = false;
            QList<QMap<QString, bool>> locals{{}};  // per block: its locals, and whether a caption filled each
            const auto filled = [&](const QString& name) {
                for (qsizetype k = locals.size() - 1; k >= 0; --k)
                    if (const auto it = locals[k].constFind(name); it != locals[k].constEnd()) return *it;
                return members.contains(name);
            };
            const auto fromCaption = [&](const QString& expression) {
                if (kCaption.match(expression).hasMatch()) return true;
                for (const QString& name : namesIn(expression))
                    if (filled(name)) return true;
                return false;
            };
            for (const Statement& s : all) {
                while (locals.size() > s.depth + 1) locals.removeLast();
                while (locals.size() < s.depth + 1) locals.append(QMap<QString, bool>());
                if (const auto a = assignment(s.text)) {
                    const bool caption = fromCaption(a->expression);
                    bool local = a->declared;
                    for (qsizetype k = locals.size() - 1; k >= 0 && !local; --k)
                        if (const auto it = locals[k].find(a->name); it != locals[k].end()) *it = *it || caption, local = true;
                    if (a->declared) locals.last()[a->name] = caption;
                    else if (!local && caption && !members.contains(a->name)) members << a->name, grew = true;
                }
                if (!last) continue;
                bool named = false;
                if (const QRegularExpressionMatch f = orderField.match(s.text); f.hasMatch()) {
                    const bool order = f.captured(2) == QLatin1String(".") && orders.contains(f.captured(1));
                    const bool window = f.captured(2) == QLatin1String("->") && windows.contains(f.captured(1));
                    named = (order || window) && fromCaption(f.captured(4));
                }
                for (const QString& arguments : argumentsOf(s.text, calls)) named = named || fromCaption(arguments);
                if (named) out << QStringLiteral("%1:%2: %3").arg(relative).arg(s.line).arg(s.text.left(160));
            }
            done = last;
            last = !grew;
        }
    }
    return out;
}

TEST(OrderSources, AnOrdersMarketAndAPercentagesCurrencyNeverComeFromACaption) {
    const QList<testing_support::SourceFile>& sources = testing_support::sourceFiles();
    ASSERT_GT(sources.size(), 100) << "the program's sources were not found";
    // The check finds each way a caption can reach an order: directly, through
    // a variable, through a member a caption filled elsewhere in the file.
    using testing_support::sourceOf;
    const QList<testing_support::SourceFile> faults{
        sourceOf(QStringLiteral("desk.cpp"), QStringLiteral("void D::send() {\n OrderToPlace order;\n"
                                                            " order.coin = Ticket->Label36->text();\n}\n")),
        sourceOf(QStringLiteral("ticket.cpp"),
                 QStringLiteral("bool T::share(int v) {\n const QString currency = Label34->text().toUpper();\n"
                                " const QString upper = currency;\n available = availableOf(upper);\n}\n")),
        sourceOf(QStringLiteral("frame.cpp"), QStringLiteral("void F::pick() { quote = ComboBox4->currentText(); }\n"
                                                             "void F::send(OrderWindow* w) { w->marketQuoteCurrency = quote; }\n")),
    };
    EXPECT_EQ(marketsFromCaptions(faults).size(), faults.size()) << marketsFromCaptions(faults).join(QLatin1Char('\n')).toStdString();

    const QStringList found = marketsFromCaptions(sources);
    EXPECT_TRUE(found.isEmpty()) << "an order's market or a percentage's currency taken from a caption (take it from "
                                    "the market the ticket holds, trading::ticket::TicketMarket):\n"
                                 << found.join(QLatin1Char('\n')).toStdString();
}

} // namespace
