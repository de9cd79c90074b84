#include "analytics/program_choice_window.h"

#include <QBoxLayout>

TForm64::TForm64(QWidget* parent) : platform::WindowBase(QStringLiteral("Form64"), parent) {
    setClientSize(640, 420);
    auto* column = new QVBoxLayout(body());
    column->addWidget(new QLabel(QStringLiteral("Program choice"), body()));
    column->addStretch(1);
    continueCommand = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label44"),
                                              QStringLiteral("Continue"), column);
    connect(continueCommand.caption, &platform::ClickLabel::clicked, this, &TForm64::Label44Click);
    setClosePredicate([this] { return property("qmContinue").toBool(); });
}

void TForm64::Label44Click() {
    if (storeChoice && !storeChoice()) return;
    setProperty("qmContinue", true);
    close();
    setProperty("qmContinue", false);
}
