/*
 * Shows a small dialog of fixed size whose only command closes it, and centres it at each real
 * opening.
 */
#include "onboarding/general_agreement_window.h"

#include <QBoxLayout>
#include <QShowEvent>

TForm67::TForm67(QWidget* parent) : platform::WindowBase(QStringLiteral("Form67"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("General agreement"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    setOpeningLog(QStringLiteral("General agreement window opened"));
    setClientSize(420, 160);
    // The size is fixed only after setClientSize has set it; in the other order the earlier size
    // would be locked.
    setFixedSize(size());
    auto* column = new QVBoxLayout(body());
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"),
                                         QStringLiteral("Close"), row);
    row->addStretch(1);
    column->addLayout(row);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm67::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restoring the window does not centre it again, so it stays where the user moved it.
    if (!e->spontaneous()) centreOnScreen();
}
