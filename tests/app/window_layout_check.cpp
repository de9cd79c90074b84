#include "window_layout_check.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPolygonF>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QTransform>
#include <QTreeView>

#include <cmath>
#include <qcustomplot.h>

#include "platform/window_base.h"

namespace layoutcheck {
namespace {

// The protected size computations of Qt's controls, reached the one legal
// way (a pointer to member taken in a derived class).
struct HeaderAccess : QHeaderView {
    using QHeaderView::sectionSizeFromContents;
};
struct TabBarAccess : QTabBar {
    using QTabBar::tabSizeHint;
};

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// "Form93.PageControl1.StringGrid3": the control's path below its window,
// unnamed containers left out.
QString where(const QWidget* window, const QWidget* w) {
    QStringList path;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty() && p->objectName() != QLatin1String("qmBody")) path.prepend(p->objectName());
    if (path.isEmpty() || w->objectName().isEmpty()) path << QString::fromLatin1(w->metaObject()->className());
    return nameOf(window) + QLatin1Char('.') + path.join(QLatin1Char('.'));
}

QString quoted(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return QLatin1Char('"') + (t.size() > 40 ? t.left(37) + QStringLiteral("...") : t) + QLatin1Char('"');
}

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
    for (const QWidget* p = parent; p; p = p->parentWidget())
        if (p->inherits("QComboBox") || p->inherits("QAbstractSpinBox") || p->inherits("QCalendarWidget") ||
            p->inherits("QTabBar") || p->inherits("QAbstractScrollArea") || p->inherits("QCustomPlot"))
            return true;
    return false;
}

void checkHeader(const QWidget* window, QAbstractItemView* view, QHeaderView* header, QStringList& out) {
    if (!header || !header->isVisible() || !view->model()) return;
    const auto sizeFromContents = &HeaderAccess::sectionSizeFromContents;
    for (int i = 0; i < header->count(); ++i) {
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

void checkLabel(const QWidget* window, QLabel* label, QStringList& out) {
    if (label->text().trimmed().isEmpty()) return;
    if (!label->pixmap().isNull()) return;
    if (auto* icon = qobject_cast<platform::IconLabel*>(label); icon && !icon->iconKey().isEmpty()) return;
    const QRect r = label->contentsRect();
    if (label->wordWrap()) {
        const int need = label->heightForWidth(label->width());
        if (need > label->height() + 2)
            out << QStringLiteral("%1: caption %2 wraps to %3 px, shown in %4 px")
                       .arg(where(window, label), quoted(label->text()))
                       .arg(need)
                       .arg(label->height());
        if (label->minimumSizeHint().width() > label->width())
            out << QStringLiteral("%1: caption %2 has a word wider than its %3 px")
                       .arg(where(window, label), quoted(label->text()))
                       .arg(label->width());
        return;
    }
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
    QStyle::SubElement element;
    if (qobject_cast<QCheckBox*>(button)) element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<QRadioButton*>(button)) element = QStyle::SE_RadioButtonContents;
    else if (qobject_cast<QPushButton*>(button)) element = QStyle::SE_PushButtonContents;
    else return;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    const QRect room = button->style()->subElementRect(element, &opt, button);
    // A text of several lines needs the width of its longest line.
    int need = button->fontMetrics().size(0, button->text()).width();
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    if (room.width() < need)
        out << QStringLiteral("%1: button %2 is cut: %3 px for its text, needs %4 px")
                   .arg(where(window, button), quoted(button->text()))
                   .arg(room.width())
                   .arg(need);
}

void checkGroupTitle(const QWidget* window, QGroupBox* box, QStringList& out) {
    if (box->title().trimmed().isEmpty()) return;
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

QList<AxisLabel> axisLabels(QCustomPlot* plot) {
    QList<AxisLabel> out;
    for (QCPAxisRect* rect : plot->axisRects()) {
        if (!rect->realVisibility()) continue;
        const QRect area = rect->rect();
        for (QCPAxis* axis : rect->axes()) {
            if (!axis->realVisibility() || !axis->tickLabels()) continue;
            const QFontMetrics fm(axis->tickLabelFont());
            const int off = axis->offset() + qMax(0, qMax(axis->tickLengthOut(), axis->subTickLengthOut())) +
                            axis->tickLabelPadding();
            const QVector<double> ticks = axis->tickVector();
            const QVector<QString> texts = axis->tickVectorLabels();
            for (int i = 0; i < ticks.size() && i < texts.size(); ++i) {
                if (texts[i].trimmed().isEmpty()) continue;
                const double p = axis->coordToPixel(ticks[i]);
                const bool horizontal = axis->orientation() == Qt::Horizontal;
                if (horizontal ? (p < area.left() - 0.5 || p > area.right() + 1.5)
                               : (p < area.top() - 0.5 || p > area.bottom() + 1.5))
                    continue;
                const QSize s = fm.boundingRect(QRect(), Qt::TextDontClip | Qt::AlignCenter, texts[i]).size();
                QPointF anchor;
                QRectF box;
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
                QPolygonF outline(box.adjusted(0.5, 0.5, -0.5, -0.5));
                if (const double angle = axis->tickLabelRotation(); angle != 0) {
                    // A turned label hangs from its tick: its near corner
                    // stays at the anchor.
                    QRectF hung(anchor, s);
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
    plot->replot(QCustomPlot::rpImmediateRefresh);
    const QList<AxisLabel> labels = axisLabels(plot);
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
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        if (w->window() != window) continue;  // a window of its own, checked as such
        if (w->width() <= 0 || w->height() <= 0) continue;
        // Inside its window, and inside the container that holds it.
        if (!placedByItsContainer(w)) {
            const QRect r = inWindow(window, w);
            const QWidget* parent = w->parentWidget();
            const QRect room = parent == window ? window->rect() : inWindow(window, parent);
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
        if (auto* table = qobject_cast<QTableView*>(w)) checkHeader(window, table, table->horizontalHeader(), out);
        else if (auto* tree = qobject_cast<QTreeView*>(w)) checkHeader(window, tree, tree->header(), out);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w); area && area->horizontalScrollBar()->isVisible())
            out << QStringLiteral("%1: scrolls sideways").arg(where(window, w));
    }
    return out;
}

} // namespace layoutcheck
