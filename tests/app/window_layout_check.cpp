/*
 * Measures the widgets of a shown window and returns one readable line for each layout or look
 * problem it finds. The three public functions share that shape: each walks the window's children,
 * sorts them by type, and gives an empty list when the window is null or not visible, so the
 * window has to be shown first. faultsOf leaves the controls as they are and compares the room
 * each has with the room its content needs, after redrawing the charts. lookFaultsOf moves the
 * mouse over captions and compares their look before and after. markerFaultsOf shows, hides and
 * fills labels for a moment and compares where the commands stand. The last two put back what they
 * change and track widgets by QPointer, since their events can make the window delete some.
 */
#include "window_layout_check.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QCoreApplication>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPolygonF>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTableView>
#include <QTransform>
#include <QTreeView>

#include <cmath>
#include <qcustomplot.h>

#include "platform/window_base.h"
#include "support/window_input.h"

namespace layoutcheck {
namespace {

// The protected size computations of Qt's controls, reached the one legal
// way (a pointer to member taken in a derived class).
struct HeaderAccess : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};
// The member pointer taken through this struct has the type of a QTabBar member, so it can be
// applied to a plain QTabBar without a cast. The call is virtual, so a subclass's own size hint is
// honoured.
struct TabBarAccess : QTabBar {
    using QTabBar::tabSizeHint;
};
struct TableAccess : QTableView {
    using QTableView::initViewItemOption;
};
struct LineEditAccess : QLineEdit {
    using QLineEdit::initStyleOption;
};

// Falls back to the class name so that a report line names something even for a control without an
// object name.
QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// "Form93.PageControl1.StringGrid3": the control's path below its window,
// unnamed containers left out.
QString where(const QWidget* window, const QWidget* w) {
    // The path is built from the control upwards, so each named parent goes in front. An unnamed
    // label on PageControl1 of Form93 gives "Form93.PageControl1.QLabel": the parent's name stays
    // and the class stands in for the missing one.
    QStringList path;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty() && p->objectName() != QLatin1String("qmBody")) path.prepend(p->objectName());
    if (path.isEmpty() || w->objectName().isEmpty()) path << QString::fromLatin1(w->metaObject()->className());
    return nameOf(window) + QLatin1Char('.') + path.join(QLatin1Char('.'));
}

// Keeps a report on one line and short: line breaks become spaces, and a text of 41 characters or
// more is cut to 37 plus three dots. A text of exactly 40 stays whole.
QString quoted(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + (t.size() > 40 ? t.left(37) + QStringLiteral("...") : t) + QLatin1Char('"');
}

// The control's rectangle in the window's coordinates, so that controls of different parents can
// be compared. mapTo needs `window` to be the widget itself or one of its ancestors.
QRect inWindow(const QWidget* window, const QWidget* w) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// A widget placed by a scroll area (its content, scrolled) or inside the
// parts of a compound control, which place their own pieces.
bool placedByItsContainer(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    if (!parent) return true;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()); area && area->viewport() == parent)
        return true;
    // The walk goes up through all ancestors, so a control nested at any depth in such a container
    // skips the bounds test of faultsOf. Its caption or text is still checked there.
    for (const QWidget* p = parent; p; p = p->parentWidget())
        if (p->inherits("QComboBox") || p->inherits("QAbstractSpinBox") || p->inherits("QCalendarWidget") ||
            p->inherits("QTabBar") || p->inherits("QAbstractScrollArea") || p->inherits("QCustomPlot"))
            return true;
    return false;
}

// Compares each shown section with the width Qt computes for its header, which includes the
// style's margins. The text is read as horizontal header data, so `header` has to be the view's
// horizontal one.
void checkHeader(const QWidget* window, QAbstractItemView* view, QHeaderView* header, QStringList& out) {
    if (!header || !header->isVisible() || !view->model()) return;
    const auto sizeFromContents = &HeaderAccess::sectionSizeFromContents;
    for (int i = 0; i < header->count(); ++i) {
        // The index is the logical one, so a reported column number is the model's even if the
        // user has dragged columns into another order.
        if (header->isSectionHidden(i) || header->sectionSize(i) <= 0) continue;
        const QString text = view->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.trimmed().isEmpty()) continue;
        const int need = (header->*sizeFromContents)(i).width();
        if (header->sectionSize(i) < need)
            out << QStringLiteral("%1: column %2 %3 is %4 px wide, its header needs %5 px")
                       .arg(where(window, view))
                       .arg(i)
                       .arg(quoted(text))
                       .arg(header->sectionSize(i))
                       .arg(need);
    }
}

// The width a cell's text needs on one line, as the grid's delegate draws it.
int cellNeed(QTableView* view, const QModelIndex& index) {
    QStyleOptionViewItem opt;
    (view->*&TableAccess::initViewItemOption)(&opt);
    // With wrapping off and an empty rectangle the delegate cannot fold the text at the cell's
    // present width, so the hint is the width of the unbroken text.
    opt.features &= ~QStyleOptionViewItem::WrapText;
    opt.rect = QRect();
    return view->itemDelegateForIndex(index)->sizeHint(opt, index).width();
}

// A cell whose text the grid elides (or cuts) while other columns of the grid
// have the room it lacks to spare: the grid shares its width badly. One line
// per column, naming its widest cut cell.
void checkCells(const QWidget* window, QTableView* view, QStringList& out) {
    QAbstractItemModel* model = view->model();
    QHeaderView* header = view->horizontalHeader();
    if (!model || model->rowCount() == 0 || !header) return;
    const QRect port = view->viewport()->rect();
    // Only the rows inside the viewport are measured. rowAt gives -1 where there is no row: at the
    // top that means nothing to check, at the bottom it means the rows end early. Five rows in a
    // half-filled grid give last = 4.
    int first = view->rowAt(port.top());
    int last = view->rowAt(port.bottom());
    if (first < 0) return;
    if (last < 0) last = model->rowCount() - 1;
    const auto sizeFromContents = &HeaderAccess::sectionSizeFromContents;
    // What one column has and wants. `need` is the widest of its header and visible cells and
    // tells how much it could give away; worstRow and worstNeed describe its widest cut cell, with
    // worstRow -1 when none is cut.
    struct Column {
        int width = 0, need = 0, worstRow = -1, worstNeed = 0;
    };
    QHash<int, Column> columns;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view->isColumnHidden(c) || view->columnWidth(c) <= 0) continue;
        Column col;
        col.width = view->columnWidth(c);
        // The header counts towards the need, so a column does not appear to have spare room that
        // its own caption uses. A header that is itself cut is reported by checkHeader.
        if (header->isVisible()) col.need = (header->*sizeFromContents)(c).width();
        for (int r = first; r <= last; ++r) {
            if (view->isRowHidden(r)) continue;
            const QModelIndex index = model->index(r, c);
            if (model->data(index, Qt::DisplayRole).toString().trimmed().isEmpty()) continue;
            const int need = cellNeed(view, index);
            // Raised before the tests below, so a text that wraps well still claims its full
            // one-line width when the column is later considered as a giver.
            col.need = std::max(col.need, need);
            // A cell that fits, or that is no wider than the worst one found so far, cannot change
            // the result; this also saves the second size computation.
            if (need <= col.width || need <= col.worstNeed) continue;
            // A text that wraps within its row's height is whole.
            if (view->wordWrap()) {
                // A fresh option keeps the view's wrap feature and gets the cell's real rectangle,
                // so the hint's height is that of the folded text. A text without a space cannot
                // break between words and counts as cut even when the height fits.
                QStyleOptionViewItem opt;
                (view->*&TableAccess::initViewItemOption)(&opt);
                opt.rect = view->visualRect(index);
                if (view->itemDelegateForIndex(index)->sizeHint(opt, index).height() <= view->rowHeight(r) &&
                    model->data(index, Qt::DisplayRole).toString().contains(QLatin1Char(' ')))
                    continue;
            }
            col.worstRow = r;
            col.worstNeed = need;
        }
        columns.insert(c, col);
    }
    // A QHash has no fixed order, so neither the order of a grid's lines nor that of the givers
    // within a line can be relied on.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        const Column& col = it.value();
        if (col.worstRow < 0) continue;
        // Column 2 is 80 px wide and needs 120, so it lacks 40. Column 0 has 200 and needs 170,
        // column 3 has 100 and needs 85: together they spare 45, so column 2 is reported with "0
        // (30 px), 3 (15 px)".
        const int lacking = col.worstNeed - col.width;
        int spare = 0;
        QStringList givers;
        for (auto other = columns.cbegin(); other != columns.cend(); ++other) {
            if (other.key() == it.key() || other.value().width <= other.value().need) continue;
            spare += other.value().width - other.value().need;
            givers << QStringLiteral("%1 (%2 px)").arg(other.key()).arg(other.value().width - other.value().need);
        }
        // When the other columns together cannot cover the lack, the grid is simply too narrow for
        // its data and no sharing would help, so nothing is reported.
        if (spare < lacking) continue;
        const QString text = model->data(model->index(col.worstRow, it.key()), Qt::DisplayRole).toString();
        out << QStringLiteral("%1: cell %2 of column %3 is elided: %4 px wide, needs %5 px, while column %6 has room to spare")
                   .arg(where(window, view), quoted(text))
                   .arg(it.key())
                   .arg(col.width)
                   .arg(col.worstNeed)
                   .arg(givers.join(QStringLiteral(", ")));
    }
}

// A read-only field (an address, a code to copy) that shows part of its text.
void checkReadOnlyField(const QWidget* window, QLineEdit* edit, QStringList& out) {
    if (!edit->isReadOnly() || edit->displayText().isEmpty()) return;
    // The field's own style option carries its frame, which the style takes off to find the
    // contents; the text margins come off after that. Contents of 104 px leave 100 for the text,
    // so a text of 101 px is reported.
    QStyleOptionFrame opt;
    (edit->*&LineEditAccess::initStyleOption)(&opt);
    QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    const QMargins margins = edit->textMargins();
    room = room.marginsRemoved(margins);
    const int shown = room.width() - 4;  // the field keeps 2 px on each side of its text
    const int need = edit->fontMetrics().horizontalAdvance(edit->displayText());
    if (need > shown)
        out << QStringLiteral("%1: field shows part of %2: %3 px for its text, needs %4 px")
                   .arg(where(window, edit), quoted(edit->displayText()))
                   .arg(shown)
                   .arg(need);
}

// A read-only text box that cannot scroll and holds more lines than it shows.
void checkReadOnlyText(const QWidget* window, QPlainTextEdit* box, QStringList& out) {
    if (!box->isReadOnly() || box->toPlainText().isEmpty()) return;
    // A box that may show a vertical scroll bar lets the reader reach the rest of its text, so it
    // is passed over.
    if (box->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) return;
    // The scroll range is kept up even while the bar is switched off, so a maximum above 0 means
    // that some lines lie beyond the visible part.
    if (box->verticalScrollBar()->maximum() > 0)
        out << QStringLiteral("%1: box shows part of %2").arg(where(window, box), quoted(box->toPlainText()));
}

// Sorts out the special cases before measuring: commands with nothing to show, then labels that
// draw a picture, whose text is not measured. What remains is judged as wrapped or as plain text,
// and one label can give several lines.
void checkLabel(const QWidget* window, QLabel* label, QStringList& out) {
    // A command that shows neither a caption nor a picture is an empty box
    // (a field box, which takes no hover look, shows what was typed).
    if (auto* command = qobject_cast<platform::ClickLabel*>(label);
        command && command->hoverStyle() != platform::ClickLabel::Hover::None && command->text().trimmed().isEmpty() &&
        command->pixmap().isNull() && command->iconKey().isEmpty())
        out << QStringLiteral("%1: command shows no caption and no picture").arg(where(window, label));
    if (label->text().trimmed().isEmpty()) return;
    if (!label->pixmap().isNull()) return;
    if (auto* icon = qobject_cast<platform::IconLabel*>(label); icon && !icon->iconKey().isEmpty()) return;
    // A text the window shortened itself to fit.
    if (label->text().contains(QChar(0x2026)))
        out << QStringLiteral("%1: caption %2 is elided").arg(where(window, label), quoted(label->text()));
    const QRect r = label->contentsRect();
    if (label->wordWrap()) {
        // Two pixels of missing height are tolerated, here and for plain text below. In a label 32
        // px high a wrapped text of 34 px passes and one of 35 px is reported.
        const int need = label->heightForWidth(label->width());
        if (need > label->height() + 2)
            out << QStringLiteral("%1: caption %2 wraps to %3 px, shown in %4 px")
                       .arg(where(window, label), quoted(label->text()))
                       .arg(need)
                       .arg(label->height());
        // A wrapping label's minimum width is that of its longest unbreakable word. Such a word is
        // cut at the side without adding a line, so the height test above would miss it.
        if (label->minimumSizeHint().width() > label->width())
            out << QStringLiteral("%1: caption %2 has a word wider than its %3 px")
                       .arg(where(window, label), quoted(label->text()))
                       .arg(label->width());
        return;
    }
    // The size hint includes the label's margins and is therefore compared with the full width and
    // height. The text area is printed only to show how much of the width the margins take.
    const QSize need = label->sizeHint();
    if (need.width() > label->width())
        out << QStringLiteral("%1: caption %2 is cut: %3 px wide, needs %4 px (text area %5 px)")
                   .arg(where(window, label), quoted(label->text()))
                   .arg(label->width())
                   .arg(need.width())
                   .arg(r.width());
    if (need.height() > label->height() + 2)
        out << QStringLiteral("%1: caption %2 is cut: %3 px high, needs %4 px")
                   .arg(where(window, label), quoted(label->text()))
                   .arg(label->height())
                   .arg(need.height());
}

void checkButton(const QWidget* window, QAbstractButton* button, QStringList& out) {
    if (button->text().trimmed().isEmpty()) return;
    // Each kind of button has its own contents area, the part left beside the check mark or inside
    // the frame. Other kinds, such as tool buttons, have none here and are passed over.
    QStyle::SubElement element;
    if (qobject_cast<QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<QPushButton*>(button)) element = QStyle::SE_PushButtonContents;
    else return;
    // initFrom copies only what any widget has, such as rectangle, state and font metrics. Text
    // and icon are set by hand because a style may use them to lay out the contents.
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    const QRect room = button->style()->subElementRect(element, &opt, button);
    // A text of several lines needs the width of its longest line.
    int need = button->fontMetrics().size(0, button->text()).width();
    // An icon takes its width and a gap of 4 px from the same room: a text of 60 px beside a 16 px
    // icon needs 80.
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    if (room.width() < need)
        out << QStringLiteral("%1: button %2 is cut: %3 px for its text, needs %4 px")
                   .arg(where(window, button), quoted(button->text()))
                   .arg(room.width())
                   .arg(need);
}

void checkGroupTitle(const QWidget* window, QGroupBox* box, QStringList& out) {
    if (box->title().trimmed().isEmpty()) return;
    // Allows 8 px around the title and 20 more for the check box of a checkable group, so a title
    // of 100 px needs 108 or 128 px.
    const int need = box->fontMetrics().horizontalAdvance(box->title()) + (box->isCheckable() ? 20 : 0) + 8;
    if (box->width() < need)
        out << QStringLiteral("%1: group title %2 is cut: %3 px, needs %4 px")
                   .arg(where(window, box), quoted(box->title()))
                   .arg(box->width())
                   .arg(need);
}

void checkTabs(const QWidget* window, QTabBar* bar, QStringList& out) {
    const auto sizeHint = &TabBarAccess::tabSizeHint;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const QRect r = bar->tabRect(i);
        // A tab outside its bar is not tested for its width as well, so each tab gives at most one
        // line.
        if (!bar->rect().contains(r))
            out << QStringLiteral("%1: tab %2 lies outside its bar").arg(where(window, bar), quoted(bar->tabText(i)));
        else if (r.width() < (bar->*sizeHint)(i).width())
            out << QStringLiteral("%1: tab %2 is cut: %3 px, needs %4 px")
                       .arg(where(window, bar), quoted(bar->tabText(i)))
                       .arg(r.width())
                       .arg((bar->*sizeHint)(i).width());
    }
}

// The outline of every tick label of a chart as the axis draws it, in the
// chart's coordinates.
struct AxisLabel {
    QCPAxis* axis;
    QString text;
    QPolygonF outline;
};

// Works out where the labels stand from the axis settings and the tick vectors. Those vectors date
// from the last replot, so the plot has to be replotted at its present size first, as checkChart
// does.
QList<AxisLabel> axisLabels(QCustomPlot* plot) {
    QList<AxisLabel> out;
    for (QCPAxisRect* rect : plot->axisRects()) {
        if (!rect->realVisibility()) continue;
        const QRect area = rect->rect();
        for (QCPAxis* axis : rect->axes()) {
            if (!axis->realVisibility() || !axis->tickLabels()) continue;
            const QFontMetrics fm(axis->tickLabelFont());
            // The distance from the plot area to the label: the axis offset, the longer of the
            // outward tick lengths, then the padding. Offset 0, ticks of 5 px and a padding of 5
            // give 10. Ticks that point only inwards add nothing.
            const int off = axis->offset() + qMax(0, qMax(axis->tickLengthOut(), axis->subTickLengthOut())) +
                            axis->tickLabelPadding();
            const QVector<double> ticks = axis->tickVector();
            const QVector<QString> texts = axis->tickVectorLabels();
            for (int i = 0; i < ticks.size() && i < texts.size(); ++i) {
                if (texts[i].trimmed().isEmpty()) continue;
                const double p = axis->coordToPixel(ticks[i]);
                const bool horizontal = axis->orientation() == Qt::Horizontal;
                // Ticks beyond the visible range draw no label. QRect::right() and bottom() lie
                // one pixel before the true edge, hence the uneven limits: an area from x = 50
                // with a width of 200 has right() = 249 and accepts ticks from 49.5 to 250.5.
                if (horizontal ? (p < area.left() - 0.5 || p > area.right() + 1.5)
                               : (p < area.top() - 0.5 || p > area.bottom() + 1.5))
                    continue;
                const QSize s = fm.boundingRect(QRect(), Qt::TextDontClip | Qt::AlignCenter, texts[i]).size();
                QPointF anchor;
                QRectF box;
                // The anchor is the middle of the label's side that faces the axis, and the box
                // extends away from the plot. On a bottom axis with area.bottom() = 299 and off =
                // 10 the label's top is at y = 310; at p = 150 a label 40 px wide spans x from 130
                // to 170.
                switch (axis->axisType()) {
                case QCPAxis::atBottom:
                    anchor = QPointF(p, area.bottom() + 1 + off);
                    box = QRectF(anchor.x() - s.width() / 2.0, anchor.y(), s.width(), s.height());
                    break;
                case QCPAxis::atTop:
                    anchor = QPointF(p, area.top() - off);
                    box = QRectF(anchor.x() - s.width() / 2.0, anchor.y() - s.height(), s.width(), s.height());
                    break;
                case QCPAxis::atLeft:
                    anchor = QPointF(area.left() - off, p);
                    box = QRectF(anchor.x() - s.width(), anchor.y() - s.height() / 2.0, s.width(), s.height());
                    break;
                case QCPAxis::atRight:
                    anchor = QPointF(area.right() + 1 + off, p);
                    box = QRectF(anchor.x(), anchor.y() - s.height() / 2.0, s.width(), s.height());
                    break;
                }
                // Half a pixel comes off each side so that labels which merely touch do not count
                // as overlapping: boxes ending and starting at x = 170 become 169.5 and 170.5.
                QPolygonF outline(box.adjusted(0.5, 0.5, -0.5, -0.5));
                if (const double angle = axis->tickLabelRotation(); angle != 0) {
                    // A turned label hangs from its tick: its near corner
                    // stays at the anchor.
                    QRectF hung(anchor, s);
                    // QTransform applies the last call first: the anchor goes to the origin, the
                    // label turns there, then it moves back. With the anchor at (100, 50) and a
                    // turn of 90 degrees, the corner at (140, 50) lands at (100, 90).
                    QTransform t;
                    t.translate(anchor.x(), anchor.y());
                    t.rotate(angle);
                    t.translate(-anchor.x(), -anchor.y());
                    outline = t.map(QPolygonF(hung.adjusted(0.5, 0.5, -0.5, -0.5)));
                }
                out << AxisLabel{axis, texts[i], outline};
            }
        }
    }
    return out;
}

void checkChart(const QWidget* window, QCustomPlot* plot, QStringList& out) {
    // Redraws at once, not at the next event loop pass, so the tick vectors read below match the
    // chart's present size and range.
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QList<AxisLabel> labels = axisLabels(plot);
    // Each pair is compared once, across all axes of the chart, so a label of the left axis that
    // runs into one of the bottom axis is found too.
    for (int i = 0; i < labels.size(); ++i)
        for (int j = i + 1; j < labels.size(); ++j)
            if (labels[i].outline.intersects(labels[j].outline))
                out << QStringLiteral("%1: axis labels %2 and %3 overlap")
                           .arg(where(window, plot), quoted(labels[i].text), quoted(labels[j].text));
}

} // namespace

QStringList faultsOf(QWidget* window) {
    QStringList out;
    if (!window || !window->isVisible()) return out;
    const auto* base = qobject_cast<platform::WindowBase*>(window);
    // For a WindowBase the body is the area that counts: a control beyond the body is outside even
    // when it still lies within the window's rectangle. Other widgets are measured against
    // themselves.
    const QWidget* frame = base ? static_cast<const QWidget*>(base->body()) : window;
    const QRect visible = inWindow(window, frame);
    // At the size it was built for: a window whose controls need more grows.
    if (base && base->clientSize().isValid() && frame->size() != base->clientSize())
        out << QStringLiteral("%1: is %2x%3, built for %4x%5")
                   .arg(nameOf(window))
                   .arg(frame->width())
                   .arg(frame->height())
                   .arg(base->clientSize().width())
                   .arg(base->clientSize().height());
    // The search is recursive and returns children at all depths, so the helpers look at one
    // control each and need no descent of their own.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        if (w->window() != window) continue;  // a window of its own, checked as such
        if (w->width() <= 0 || w->height() <= 0) continue;
        // Inside its window, and inside the container that holds it.
        if (!placedByItsContainer(w)) {
            const QRect r = inWindow(window, w);
            const QWidget* parent = w->parentWidget();
            const QRect room = parent == window ? window->rect() : inWindow(window, parent);
            // A control outside the window is reported for that alone, not for its container as
            // well. The printed position is relative to the frame: window x = 310 with the frame
            // starting at 10 is shown as 300.
            if (w != frame && !visible.contains(r))
                out << QStringLiteral("%1: lies outside its window (%2,%3 %4x%5 in %6x%7)")
                           .arg(where(window, w))
                           .arg(r.x() - visible.x())
                           .arg(r.y() - visible.y())
                           .arg(r.width())
                           .arg(r.height())
                           .arg(visible.width())
                           .arg(visible.height());
            else if (!room.contains(r))
                out << QStringLiteral("%1: sticks out of %2").arg(where(window, w), nameOf(parent));
        }
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (!label->parentWidget()->inherits("QTabBar")) checkLabel(window, label, out);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            checkButton(window, button, out);
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            checkGroupTitle(window, box, out);
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            checkTabs(window, bar, out);
        } else if (auto* plot = qobject_cast<QCustomPlot*>(w)) {
            checkChart(window, plot, out);
        }
        // A second chain for views and text fields, which the first one does not handle. The line
        // edit inside a combo box or spin box is left out, being a part of that control and not a
        // field of its own.
        if (auto* table = qobject_cast<QTableView*>(w)) {
            checkHeader(window, table, table->horizontalHeader(), out);
            checkCells(window, table, out);
        } else if (auto* tree = qobject_cast<QTreeView*>(w)) {
            checkHeader(window, tree, tree->header(), out);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w);
                   edit && !w->parentWidget()->inherits("QComboBox") && !w->parentWidget()->inherits("QAbstractSpinBox")) {
            checkReadOnlyField(window, edit, out);
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            checkReadOnlyText(window, text, out);
        }
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->horizontalScrollBar()->isVisible())
            out << QStringLiteral("%1: scrolls sideways").arg(where(window, w));
    }
    return out;
}

namespace {

// What a label shows: the colour it draws its text in, bold or not, its size.
struct Look {
    QColor colour;
    bool bold = false;
    qreal size = 0;
    // The sizes are compared exactly. Both values are read from a label's font and not computed,
    // so an unchanged font gives the same number.
    bool operator==(const Look& o) const { return colour == o.colour && bold == o.bold && size == o.size; }
    bool operator!=(const Look& o) const { return !(*this == o); }
    // The form used in the reports, such as "#ff0000 bold 9 pt"; the space before "bold" belongs
    // to the inserted word, so a normal weight leaves no gap.
    QString text() const {
        return QStringLiteral("%1%2 %3 pt").arg(colour.name(), bold ? QStringLiteral(" bold") : QString()).arg(size);
    }
};

Look lookOf(QLabel* label) {
    // Style and style sheet settings reach the palette and font when the widget is polished;
    // reading before that could give a look the label does not show.
    label->ensurePolished();
    // The colour group of the label's state, as the label paints its text.
    return {label->palette().color(label->foregroundRole()), label->font().bold(), label->font().pointSizeF()};
}

// Also compares the window, because a control in a child window of its own is among findChildren
// but belongs to that other window.
bool showsIn(const QWidget* w, const QWidget* window) { return w->window() == window && w->isVisible(); }

// A sign of a state that the window shows or hides: a picture that takes no
// clicks (a confirmation tick, a "copied" mark), a warning or connection icon
// (clickable, but no command: the pointer stays an arrow, or it is the
// connection icon), a dot without text of a fixed small size. The pictures of
// commands (pointing hand) are commands, not markers.
bool isMarker(const QLabel* l) {
    // The order of the casts matters: an IconLabel may also be a ClickLabel or a PictureLabel, so
    // those two are decided first. Otherwise the general icon test would count the pictures of
    // commands as markers.
    if (qobject_cast<const platform::ConnectionIcon*>(l)) return true;
    if (auto* click = qobject_cast<const platform::ClickLabel*>(l))
        return !click->iconKey().isEmpty() && click->cursor().shape() != Qt::PointingHandCursor;
    if (qobject_cast<const platform::PictureLabel*>(l)) return false;
    if (auto* icon = qobject_cast<const platform::IconLabel*>(l)) return !icon->iconKey().isEmpty();
    // Equal minimum and maximum sizes mean a fixed size. A fixed 12x12 label counts as a dot; one
    // of 40x12 is too wide, and one that may grow is not fixed.
    return l->minimumSize() == l->maximumSize() && l->minimumWidth() > 0 && l->minimumWidth() <= 32 &&
           l->minimumHeight() <= 32;
}

void settleLayouts() {
    // Laying out one widget can post a new request for another, its parent for example, so the
    // requests are sent several times. Only layout requests are delivered; other posted events
    // stay queued.
    for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace

// Passes the mouse over each caption and its pictures and checks that the look returns and the
// window keeps its size. `done` carries the captions seen by earlier calls, so repeated calls look
// at new ones only. Its pointers are compared here and not followed.
QStringList lookFaultsOf(QWidget* window, QSet<const QWidget*>& done) {
    QStringList out;
    if (!window || !window->isVisible() || !window->windowHandle()) return out;
    // A window that a modal window blocks takes no mouse: its captions are
    // looked at once it takes input again.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window) return out;
    testing_support::moveMouseOff(window);
    // Mouse events run the window's own handlers, which may delete controls. A QPointer then turns
    // null, which is why the loops below test their pointers again after each move.
    QList<QPointer<platform::ClickLabel>> captions;
    for (platform::ClickLabel* c : window->findChildren<platform::ClickLabel*>())
        if (showsIn(c, window) && c->iconKey().isEmpty() && !c->text().trimmed().isEmpty() && !done.contains(c))
            captions << c;
    // Pictures are grouped by the caption they belong to. One caption can have several, and each
    // gets its own pass.
    QMultiHash<const platform::ClickLabel*, QPointer<platform::PictureLabel>> pictures;
    for (platform::PictureLabel* p : window->findChildren<platform::PictureLabel*>())
        if (p->caption() && showsIn(p, window)) pictures.insert(p->caption(), p);

    for (const QPointer<platform::ClickLabel>& c : captions) {
        // A look shown before may have hidden it, or closed its window.
        if (!c || !window->isVisible() || !showsIn(c, window)) continue;
        // Entered before the tests below, so a caption that is skipped later in this round is not
        // tried again by the next call.
        done.insert(c);
        const QString name = QStringLiteral("%1: caption %2").arg(where(window, c), quoted(c->text()));
        // A window shown under the mouse was entered without the window
        // system knowing which control: the mouse leaves that one first.
        if (c->isHovered() || c->isLit()) {
            testing_support::moveMouseTo(c);
            testing_support::moveMouseOff(window);
        }
        for (const QPointer<platform::PictureLabel>& p : pictures.values(c))
            if (p && p->isLit() && p->isVisible()) {
                testing_support::moveMouseTo(p);
                testing_support::moveMouseOff(window);
            }
        if (!c || !c->isVisible()) continue;
        // The reference look, taken once hover and lit states are cleared. All later comparisons
        // for this caption are against it.
        const Look given = lookOf(c);
        // A caption its window disabled is enabled for the mouse to pass, as
        // its window enables it when its command becomes possible.
        const bool enabled = c->isEnabled();
        if (!enabled && c->parentWidget()->isEnabled()) c->setEnabled(true);
        // A child of a disabled parent stays disabled whatever is set on it, so such a caption
        // cannot be tried and is left as it was.
        if (!c->isEnabled()) continue;
        // The caption itself comes first, then its pictures, since entering a picture can change
        // the caption's look too.
        QList<QPointer<QWidget>> passes{QPointer<QWidget>(c.data())};
        for (const QPointer<platform::PictureLabel>& p : pictures.values(c)) passes << QPointer<QWidget>(p.data());
        for (const QPointer<QWidget>& over : passes) {
            if (!over || !c || !window->isVisible() || !showsIn(over, window)) continue;
            testing_support::moveMouseOff(window);
            const QSize before = window->size();
            testing_support::moveMouseTo(over);
            // The hover look laid out now, whatever the timing: it resizes nothing.
            settleLayouts();
            if (c && window->isVisible() && window->size() != before)
                out << QStringLiteral("%1 resizes its window from %2x%3 to %4x%5 while the mouse is over %6")
                           .arg(name)
                           .arg(before.width())
                           .arg(before.height())
                           .arg(window->size().width())
                           .arg(window->size().height())
                           .arg(over == c ? QStringLiteral("it") : QStringLiteral("its picture"));
            testing_support::moveMouseOff(window);
            // A caption enabled just for this test has its disabled look in `given`, so comparing
            // it while enabled would report a false difference. It is compared further down, once
            // disabled again.
            if (!c || !c->isVisible() || !enabled) continue;
            const Look after = lookOf(c);
            if (after != given)
                out << QStringLiteral("%1 shows %2 after the mouse passed over %3; its window shows it %4")
                           .arg(name, after.text(), over == c ? QStringLiteral("it") : QStringLiteral("its picture"),
                                given.text());
        }
        if (!c) continue;
        // Switching the state there and back must restore the look as well. An enabled caption
        // makes the full round here; one that was disabled goes back to that state in the other
        // branch, which also leaves the window as it was found.
        if (enabled) {
            c->setEnabled(false);
            c->setEnabled(true);
            const Look back = lookOf(c);
            if (back != given)
                out << QStringLiteral("%1 shows %2 after it was disabled and enabled again; its window shows it %3")
                           .arg(name, back.text(), given.text());
        } else {
            c->setEnabled(false);
            const Look back = lookOf(c);
            if (back != given)
                out << QStringLiteral("%1 shows %2 disabled again after the mouse passed over it enabled; its window "
                                      "shows it disabled %3")
                           .arg(name, back.text(), given.text());
        }
    }
    testing_support::moveMouseOff(window);
    return out;
}

// Changes one label or chart at a time and compares the positions of all commands before and
// after. Any command that shifts is named, since it would move away from under the user's pointer.
QStringList markerFaultsOf(QWidget* window) {
    QStringList out;
    if (!window || !window->isVisible()) return out;
    // Where the commands stand, in the window.
    auto commands = [window] {
        QHash<QWidget*, QRect> at;
        for (platform::IconLabel* l : window->findChildren<platform::IconLabel*>())
            if (showsIn(l, window) && (qobject_cast<platform::ClickLabel*>(l) || qobject_cast<platform::PictureLabel*>(l)))
                at.insert(l, QRect(l->mapTo(window, QPoint(0, 0)), l->size()));
        return at;
    };
    // Only commands present in both snapshots are compared, so one that appears or vanishes is no
    // move, and the changed widget itself is left out. A command that goes from y = 40 to y = 56
    // is named, with its text if it has one.
    auto moved = [window](const QHash<QWidget*, QRect>& before, const QHash<QWidget*, QRect>& after, const QWidget* except) {
        QStringList names;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (it.key() == except || !after.contains(it.key()) || after.value(it.key()) == it.value()) continue;
            auto* label = qobject_cast<QLabel*>(it.key());
            names << (label && !label->text().isEmpty() ? QStringLiteral("%1 %2").arg(nameOf(it.key()), quoted(label->text()))
                                                        : nameOf(it.key()));
        }
        // The names come from a hash in no fixed order; sorting makes the report the same on each
        // run.
        names.sort();
        return names;
    };
    // Requests still pending from before must be carried out first, or their shifts would be
    // blamed on the first marker tried.
    settleLayouts();
    QList<QPointer<QLabel>> markers, readouts;
    for (QLabel* l : window->findChildren<QLabel*>()) {
        // The parent has to be visible but not the label itself, because a hidden marker is tried
        // as well, by showing it.
        if (l->window() != window || !l->parentWidget() || !l->parentWidget()->isVisible()) continue;
        if (!l->text().isEmpty() || !l->pixmap().isNull()) continue;
        if (isMarker(l)) markers << l;
        else if (l->isVisible() && !qobject_cast<platform::IconLabel*>(l) && !l->wordWrap()) readouts << l;
    }
    // A chart hidden while its container shows comes and goes with the
    // window's state (a fee chart shown only while something remains, say):
    // it counts as a marker.
    QList<QPointer<QWidget>> comeAndGo;
    for (const QPointer<QLabel>& l : std::as_const(markers)) comeAndGo << l.data();
    for (QCustomPlot* plot : window->findChildren<QCustomPlot*>())
        if (plot->window() == window && plot->isHidden() && plot->parentWidget() && plot->parentWidget()->isVisible())
            comeAndGo << plot;
    for (const QPointer<QWidget>& m : comeAndGo) {
        if (!m || !m->parentWidget()->isVisible()) continue;
        // isHidden tells the widget's own setting, which is the one setVisible changes and has to
        // restore.
        const bool shown = !m->isHidden();
        const QHash<QWidget*, QRect> before = commands();
        m->setVisible(!shown);
        settleLayouts();
        const QStringList names = moved(before, commands(), m);
        // Put back and laid out again before the next candidate, so each change is measured from
        // the window's original layout and not on top of the last one.
        m->setVisible(shown);
        settleLayouts();
        if (!names.isEmpty())
            out << QStringLiteral("%1: commands move when it %2: %3")
                       .arg(where(window, m), shown ? QStringLiteral("hides") : QStringLiteral("shows"),
                            names.join(QStringLiteral(", ")));
    }
    for (const QPointer<QLabel>& r : readouts) {
        if (!r || !r->isVisible()) continue;
        const QHash<QWidget*, QRect> before = commands();
        // One digit is enough to show whether the layout kept room for a line of text. The label
        // was chosen because it was empty, so clearing it afterwards restores it.
        r->setText(QStringLiteral("0"));
        settleLayouts();
        const QStringList names = moved(before, commands(), r);
        r->setText(QString());
        settleLayouts();
        if (!names.isEmpty())
            out << QStringLiteral("%1: commands move when it shows a text: %2").arg(where(window, r), names.join(QStringLiteral(", ")));
    }
    return out;
}

} // namespace layoutcheck
