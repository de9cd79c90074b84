/*
 * Paints a dial gauge from a range, two captions and an optional value. The setters store their
 * part and call update(), and paintEvent later draws everything from those members. Ticks and
 * pointer both get their angle from angleOf, so they stay in line. Set the range before the value,
 * because setValue clamps to the range in force at that moment.
 */
#include "analytics/knob_gauge.h"

#include <QPainter>
#include <QtMath>

KnobGauge::KnobGauge(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 180); }

void KnobGauge::setRange(double minimum, double maximum) {
    min_ = minimum;
    // An empty or reversed range becomes one unit wide, so angleOf does not divide by zero:
    // setRange(5, 5) gives 5 to 6.
    max_ = maximum > minimum ? maximum : minimum + 1;
    update();
}

void KnobGauge::setCaptions(const QString& left, const QString& right) {
    left_ = left;
    right_ = right;
    update();
}

void KnobGauge::clear() {
    value_.reset();
    update();
}

void KnobGauge::setValue(double value) {
    value_ = qBound(min_, value, max_);
    update();
}

double KnobGauge::angleOf(double value) const {
    // With a range of 0 to 100, the value 25 is a share of 0.25 and gives 240 - 75 = 165 degrees.
    const double share = (qBound(min_, value, max_) - min_) / (max_ - min_);
    return 240.0 - 300.0 * share;
}

void KnobGauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height() - 30);
    const QRectF dial((width() - side) / 2.0 + 12, 12, side - 24, side - 24);
    const QPointF centre = dial.center();
    const double radius = dial.width() / 2.0;
    // Scale: the arc and its ticks every tenth of the range.
    p.setPen(QPen(QColor(55, 191, 189), 6, Qt::SolidLine, Qt::FlatCap));
    // drawArc counts in sixteenths of a degree, counter-clockwise: it starts at -60, the maximum,
    // and sweeps 300 degrees to 240, the minimum.
    p.drawArc(dial, -60 * 16, 300 * 16);
    p.setPen(QPen(QColor(200, 200, 200), 2));
    for (int i = 0; i <= 10; ++i) {
        const double a = qDegreesToRadians(angleOf(min_ + (max_ - min_) * i / 10.0));
        // The sine is subtracted because widget y grows downwards while the angles run
        // counter-clockwise.
        const QPointF outer(centre.x() + radius * 0.92 * qCos(a), centre.y() - radius * 0.92 * qSin(a));
        const QPointF inner(centre.x() + radius * 0.80 * qCos(a), centre.y() - radius * 0.80 * qSin(a));
        p.drawLine(inner, outer);
    }
    p.setPen(QColor(230, 230, 230));
    const QRectF below(0, dial.bottom() - 8, width(), 22);
    p.drawText(QRectF(0, dial.bottom() - 30, width() / 2.0 - 10, 20), Qt::AlignRight | Qt::AlignVCenter, left_);
    p.drawText(QRectF(width() / 2.0 + 10, dial.bottom() - 30, width() / 2.0 - 10, 20), Qt::AlignLeft | Qt::AlignVCenter, right_);
    // Knob and pointer.
    p.setBrush(QColor(60, 66, 76));
    p.setPen(Qt::NoPen);
    p.drawEllipse(centre, radius * 0.55, radius * 0.55);
    if (value_) {
        const double a = qDegreesToRadians(angleOf(*value_));
        p.setPen(QPen(QColor(255, 204, 0), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre, QPointF(centre.x() + radius * 0.75 * qCos(a), centre.y() - radius * 0.75 * qSin(a)));
        p.setPen(QColor(230, 230, 230));
        p.drawText(below, Qt::AlignCenter, QString::number(*value_, 'g', 6));
    }
}
