/*
 * Builds a small fixed-size notice whose picture and two centred captions are stacked in one
 * column and also serve as handles for dragging it.
 */
#include "core/download_notice_window.h"

#include <QBoxLayout>
#include <QLabel>

TForm100::TForm100(QWidget* parent) : platform::WindowBase(QStringLiteral("Form100"), parent) {
    setClientSize(150, 148);
    auto* column = new QVBoxLayout(body());
    auto* picture = new platform::IconLabel(QStringLiteral("Image1"), QString(), body());
    picture->setIcon(QStringLiteral("Download"), 40);
    auto* line = new QLabel(QStringLiteral("Downloading new version"), body());
    line->setObjectName(QStringLiteral("Label1"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    auto* product = new QLabel(QStringLiteral("Quillmont"), body());
    product->setObjectName(QStringLiteral("Label2"));
    product->setAlignment(Qt::AlignCenter);
    // The cast lets one list hold the icon label beside the plain labels; the order here is the
    // order from top to bottom.
    for (QLabel* l : {static_cast<QLabel*>(picture), line, product}) {
        setDraggable(l);
        column->addWidget(l);
    }
}
