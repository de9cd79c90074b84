/*
 * Shows one picture, stretched to a requested size, in a window centred on the primary screen.
 */
#include "onboarding/photo_preview_window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

TForm25::TForm25(QWidget* parent) : platform::WindowBase(QStringLiteral("Form25"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Photo preview"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setClientSize(706, 499);
    Image1 = new QLabel(body());
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->move(0, 0);
    Image1->resize(706, 499);
}

void TForm25::ShowPicture(const QImage& picture, const QSize& size) {
    // An unset or empty `size` falls back to the picture's own dimensions.
    const QSize s = size.isValid() && !size.isEmpty() ? size : picture.size();
    Image1->setPixmap(QPixmap::fromImage(picture));
    Image1->resize(s);
    setClientSize(s.width(), s.height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Uses the size set just above, so resizing comes first. In a 1920 by 1040 area at the
        // origin the centre is (959, 519), and a 706 by 499 window lands at (606, 270).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}
