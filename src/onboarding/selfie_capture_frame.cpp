#include "onboarding/selfie_capture_frame.h"

#include "platform/window_base.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

TFrame167::TFrame167(const QString& componentName, QWidget* parent) : QWidget(parent) {
    setObjectName(componentName);
    auto* column = new QVBoxLayout(this);
    instruction = new QLabel(this);
    instruction->setObjectName(QStringLiteral("Instruction"));
    instruction->setWordWrap(true);
    column->addWidget(instruction);
    tabs = new QTabWidget(this);
    tabs->addTab(new QWidget(tabs), QStringLiteral("Camera"));
    column->addWidget(tabs, 1);
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* buttons = new QHBoxLayout(Panel1);
    cancelButton = new QPushButton(QStringLiteral("Cancel"), Panel1);
    takeButton = new QPushButton(QStringLiteral("Take a selfie"), Panel1);
    showButton = new QPushButton(QStringLiteral("Show a selfie"), Panel1);
    finishButton = new QPushButton(QStringLiteral("Finish verification"), Panel1);
    for (QPushButton* b : {cancelButton, takeButton, showButton, finishButton}) buttons->addWidget(b);
    column->addWidget(Panel1);
    Timer1 = new QTimer(this);
    Timer2 = new QTimer(this);
}

void TFrame167::FormShow() {
    instruction->clear();  // the capture sets its own instructions
    takeButton->setEnabled(true);
    showButton->setEnabled(false);
    finishButton->setEnabled(false);
    Timer1->stop();
    Timer2->stop();
    tabs->setCurrentIndex(0);
    platform::logActivity(QStringLiteral("Verification - Camera window opened"));
}
