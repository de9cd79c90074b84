/*
 * Shows a fixed notice about the safe box password extension, with a single close entry. It
 * collects no input and derives from the plain window base, not from the chain window, so closing
 * it does not cancel a running registration.
 */
#include "onboarding/safe_box_extension_window.h"

#include <QBoxLayout>
#include <QLabel>

TForm5::TForm5(QWidget* parent) : platform::WindowBase(QStringLiteral("Form5"), parent) {
    setOpeningLog(QStringLiteral("Open Safe Box password extension window"));
    setClientSize(440, 300);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(QStringLiteral("Safe box password extension"), body());
    title->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    column->addWidget(title);
    // Each paragraph gets its own wrapping label, so the text adapts to the fixed client width.
    for (const QString& text :
         {QStringLiteral("If you want to use our financial product Safe Box, you must enter an extension of your "
                         "primary password. This step can be done only once, in registration process. "),
          QStringLiteral("Safe box is a product to which you have access only if you enter an extension to the "
                         "primary password when logging in. Otherwise, it is impossible to find out that you have "
                         "activated product and You are using it."),
          QStringLiteral("Password extension for Safe Box is not possible to change in the future.")}) {
        auto* l = new QLabel(text, body());
        l->setWordWrap(true);
        column->addWidget(l);
    }
    // Takes up the spare height, which keeps the paragraphs together at the top and the close
    // entry at the bottom.
    column->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"),
                                         QStringLiteral("Close"), column);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, [this] { close(); });
}
