/*
 * Shows twelve fee-step texts and a fixed footnote in a column of labels that is built once with
 * placeholders. A caller hands over new steps through setSteps and shows the window; line reads a
 * text back by its number.
 */
#include "funds/fee_calculation_window.h"

#include <QBoxLayout>
#include <QLabel>

TForm99::TForm99(QWidget* parent) : platform::WindowBase(QStringLiteral("Form99"), parent) {
    setClientSize(534, 472);
    setOpeningLog(QStringLiteral("Quillmont fee calculation window opened"));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(24, 18, 24, 14);
    auto* title = new QLabel(QStringLiteral("Quillmont fee calculation"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    column->addSpacing(8);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Indexes 0 to 11 start with the placeholder; index 12, the thirteenth label, takes the
        // footnote.
        auto* l = new QLabel(i < 12 ? withdrawal::kNotComputedLine : withdrawal::kFeeStepsFootnote, body());
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        l->setWordWrap(true);
        lines[i] = l;
        column->addWidget(l);
    }
    column->addStretch(1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label14"), QStringLiteral("Close"),
                                    bar);
    column->addLayout(bar);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm99::setSteps(const withdrawal::FeeStepLines& steps) {
    for (size_t i = 0; i < steps.size(); ++i) lines[i]->setText(steps[i]);
}

// Numbers count from 1, so 13 reads index 12; a number outside 1 to 13 gives an empty string.
QString TForm99::line(int number) const {
    return number >= 1 && number <= 13 ? lines[size_t(number - 1)]->text() : QString();
}
