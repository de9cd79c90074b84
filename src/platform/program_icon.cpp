/*
 * Paints the program's icon in code, one pixmap for each size, and sets it as the application's
 * window icon. Positions and widths are fractions of the size, so the drawing keeps its
 * proportions. The pixmaps need an existing QGuiApplication.
 */
#include "platform/program_icon.h"

#include "platform/icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace platform {

namespace {

QPixmap paintProgramIcon(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The ground: the program's dark colour, rounded.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(36, 41, 48));
    p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    const QColor teal = iconColour(IconState::Normal);
    // The "Q": a ring and its tail.
    QPen ring(teal, qMax<qreal>(1.5, s * 0.11), Qt::SolidLine, Qt::RoundCap);
    p.setPen(ring);
    p.setBrush(Qt::NoBrush);
    const QRectF circle(s * 0.17, s * 0.15, s * 0.62, s * 0.62);
    p.drawEllipse(circle);
    // The tail starts just inside the ring and crosses it at the lower right, near (0.70, 0.68) of
    // the size.
    p.drawLine(QPointF(s * 0.62, s * 0.64), QPointF(s * 0.84, s * 0.86));
    // A rising line inside the ring.
    if (size >= 22) {
        // Left out at 16 pixels, the one size painted below 22; at 22 the pen is 22 * 0.06 = 1.32
        // wide, above the minimum of 1.0.
        QPen line(QColor(128, 232, 230), qMax<qreal>(1.0, s * 0.06), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(line);
        QPainterPath rise;
        rise.moveTo(s * 0.32, s * 0.56);
        rise.lineTo(s * 0.43, s * 0.45);
        rise.lineTo(s * 0.51, s * 0.51);
        rise.lineTo(s * 0.64, s * 0.36);
        p.drawPath(rise);
    }
    return pixmap;
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) icon.addPixmap(paintProgramIcon(size));
    return icon;
}

void useProgramIcon() { QGuiApplication::setWindowIcon(programIcon()); }

} // namespace platform
