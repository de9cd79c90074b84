// Where the figures of a command come from, read in the program's sources.
#include "support/program_sources.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The names the program declares as labels (QLabel* or a pointer to one of
// the program's own labels: members, locals, parameters, arrays of them,
// `x = new QLabel`, and containers of them: `std::array<QLabel*, 5> x`) and
// as grid or list cells (Q(Table|List|Tree)WidgetItem*), over every source:
// a name declared so anywhere counts as one everywhere.
void declaredNames(const QList<testing_support::SourceFile>& sources, QSet<QString>& labels, QSet<QString>& cells) {
    static const QString labelKinds = QStringLiteral(R"((?:QLabel|(?:platform::)?(?:IconLabel|ClickLabel|ReadNote)))");
    const QRegularExpression declaration(
        QStringLiteral(R"(\b(%1|Q(?:Table|List|Tree)WidgetItem)\s*\*\s*(?:const\s+)?(\w+)([^;(){}]*))").arg(labelKinds));
    const QRegularExpression more(QStringLiteral(R"(,\s*\*\s*(\w+))"));
    const QRegularExpression made(QStringLiteral(R"(\b(\w+)\s*=\s*new\s+%1\b)").arg(labelKinds));
    const QRegularExpression held(
        QStringLiteral(R"(\b(?:std::array|std::vector|QList|QVector)\s*<\s*(?:const\s+)?%1\s*\*[^<>;]*>\s*(\w+))").arg(labelKinds));
    for (const testing_support::SourceFile& file : sources) {
        const QString& code = file.code;
        for (auto m = declaration.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch d = m.next();
            QSet<QString>& names = d.captured(1).endsWith(QLatin1String("WidgetItem")) ? cells : labels;
            names.insert(d.captured(2));
            for (auto n = more.globalMatch(d.captured(3)); n.hasNext();) names.insert(n.next().captured(1));
        }
        for (auto m = made.globalMatch(code); m.hasNext();) labels.insert(m.next().captured(1));
        for (auto m = held.globalMatch(code); m.hasNext();) labels.insert(m.next().captured(1));
    }
}

// The position of the bracket that opens the innermost bracket pair around
// `at` in `code` ('(', '[' or '{'), or -1 when a statement's end comes first.
qsizetype enclosingOpen(const QString& code, qsizetype at) {
    int depth = 0;
    for (qsizetype j = at - 1; j >= 0; --j) {
        const QChar c = code[j];
        if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            ++depth;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            if (depth-- == 0) return j;
        } else if (c == QLatin1Char(';') && depth == 0) {
            return -1;
        }
    }
    return -1;
}

// The word ending right before `at` (skipping spaces), and where it starts.
QString wordBefore(const QString& code, qsizetype at, qsizetype* start = nullptr) {
    qsizetype end = at;
    while (end > 0 && code[end - 1].isSpace()) --end;
    qsizetype begin = end;
    while (begin > 0 && (code[begin - 1].isLetterOrNumber() || code[begin - 1] == QLatin1Char('_') ||
                         code[begin - 1] == QLatin1Char(':')))
        --begin;
    if (start) *start = begin;
    return code.mid(begin, end - begin);
}

// Whether the brace at `open` begins a braced list (a value built of its
// elements: `return {..}`, `x = {..}`, `f({..})`, `Type{..}`), not a block
// (a function's or a lambda's body, a control block, a class body).
bool bracedList(const QString& code, qsizetype open) {
    qsizetype k = open;
    while (k > 0 && code[k - 1].isSpace()) --k;
    if (k == 0) return false;
    const QChar before = code[k - 1];
    if (before == QLatin1Char('=') || before == QLatin1Char('(') || before == QLatin1Char(',') ||
        (before == QLatin1Char('>') && !(k > 1 && code[k - 2] == QLatin1Char('-'))))
        return true;
    if (!before.isLetterOrNumber() && before != QLatin1Char('_')) return false;  // ')', ']', ';', '{', '}', ':'
    qsizetype start = 0;
    const QString word = wordBefore(code, open, &start);
    static const QSet<QString> blocks{QStringLiteral("else"), QStringLiteral("try"), QStringLiteral("do"),
                                      QStringLiteral("mutable"), QStringLiteral("const"), QStringLiteral("noexcept"),
                                      QStringLiteral("override"), QStringLiteral("final")};
    if (word == QLatin1String("return")) return true;
    if (blocks.contains(word)) return false;
    // A class, struct, enum or namespace body, or a trailing return type.
    qsizetype head = start;
    while (head > 0 && !QStringLiteral(";{}").contains(code[head - 1])) --head;
    static const QRegularExpression body(QStringLiteral(R"(\b(class|struct|union|enum|namespace)\b|->\s*[\w:<>]*$)"));
    return !body.match(code.mid(head, start - head) + word).hasMatch();
}

// A command takes every figure it sends, stores, mails or judges by from the
// model at the act (a shared read as it stands, the values its window holds),
// never from what a window shows: a label's or a cell's text is what was
// shown, perhaps of an earlier read, another amount, or a read not current.
// So that a window written later cannot do it either, this reads src/ and
// names every place where such a text feeds a figure:
//  - a label is a name declared as QLabel* (or a pointer to one of the
//    program's labels, or an array or container of them) anywhere in src/
//    (declaredNames), read whole or by its subscript (`lines[i]->text()`);
//    a cell is a view's item(..) or currentItem(), or a name declared as a
//    Q(Table|List|Tree)WidgetItem*; its text is `<label or cell>->text()`
//    (or `.text()`);
//  - the text feeds a figure when it is read as a number (it stands, however
//    deep, in the arguments of lineValue, MyStrToFloat, StrToFloat,
//    StrToFloatDef, numberOf, numberOr0, Decimal::parse or FigureOf, or is
//    followed by toDouble() or toFloat()), or, a label's, when it is an
//    element of a braced list that builds a value (a submission, a request,
//    an order: `return {.., label->text(), ..}`), which is what a command
//    carries.
// A cell's text otherwise is its row's key or caption, which the row
// follower reads by design (keyIn, an id read as an integer); a text that
// names a subject (a coin, a currency) is handed on by name and not named here.
TEST(FiguresFromTheModel, NoLabelOrCellTextFeedsAFigure) {
    const QList<testing_support::SourceFile>& sources = testing_support::sourceFiles();
    QSet<QString> labels, cells;
    declaredNames(sources, labels, cells);
    ASSERT_GT(labels.size(), 100) << "the program's labels were not found";
    ASSERT_TRUE(labels.contains(QStringLiteral("Label13")) && cells.contains(QStringLiteral("item")));

    const auto alternatives = [](const QSet<QString>& names) {
        QStringList escaped;
        for (const QString& n : names) escaped << QRegularExpression::escape(n);
        return escaped.join(QLatin1Char('|'));
    };
    const QRegularExpression read(
        QStringLiteral(R"(\b(?:(?<label>%1)|%2)(?:\s*\[[^\[\]]*\])*\s*(?:->|\.)\s*text\s*\(\s*\)|\b(?:item|currentItem)\s*\((?:[^()]|\([^()]*\))*\)\s*->\s*text\s*\(\s*\))")
            .arg(alternatives(labels), alternatives(cells - labels)));
    ASSERT_TRUE(read.isValid()) << read.errorString().toStdString();
    const QRegularExpression asNumber(QStringLiteral(R"(^\s*(\.\s*trimmed\s*\(\s*\)\s*)?\.\s*to(Double|Float)\s*\()"));
    static const QSet<QString> numberReads{
        QStringLiteral("lineValue"),     QStringLiteral("MyStrToFloat"), QStringLiteral("StrToFloat"),
        QStringLiteral("StrToFloatDef"), QStringLiteral("numberOf"),     QStringLiteral("numberOr0"),
        QStringLiteral("parse"),         QStringLiteral("FigureOf")};

    QStringList offenders;
    int reads = 0;
    for (const testing_support::SourceFile& file : sources) {
        const QString& relative = file.path;
        const QString& code = file.code;
        const QStringList lines = file.text.split(QLatin1Char('\n'));
        for (auto m = read.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch found = m.next();
            ++reads;
            QString how;
            if (asNumber.match(code.mid(found.capturedEnd(), 40)).hasMatch()) how = QStringLiteral("read as a number");
            // Out through the calls around it, to its statement.
            for (qsizetype at = found.capturedStart(), open; how.isEmpty() && (open = enclosingOpen(code, at)) >= 0;
                 at = open) {
                if (code[open] == QLatin1Char('(')) {
                    QString call = wordBefore(code, open);
                    call = call.mid(call.lastIndexOf(QLatin1Char(':')) + 1);
                    if (numberReads.contains(call)) how = QStringLiteral("read as a number by ") + call;
                } else if (code[open] == QLatin1Char('{')) {
                    // A label's text as an element of the list itself (not
                    // inside a call in it); a cell's is its row's key or caption.
                    if (at == found.capturedStart() && found.hasCaptured(QStringLiteral("label")) && bracedList(code, open))
                        how = QStringLiteral("carried in a value");
                    break;
                }
            }
            if (how.isEmpty()) continue;
            const int line = int(code.left(found.capturedStart()).count(QLatin1Char('\n')));
            offenders << QStringLiteral("%1:%2: %3 %4 in: %5").arg(relative).arg(line + 1).arg(found.captured(0), how,
                                                                                     lines.value(line).trimmed());
        }
    }
    EXPECT_GT(reads, 50) << "the labels' and cells' texts were not found";
    EXPECT_TRUE(offenders.isEmpty())
        << "a label's or cell's text feeds a figure (take it from the shared read or the values the window holds):\n"
        << offenders.join(QLatin1Char('\n')).toStdString();
}

} // namespace
