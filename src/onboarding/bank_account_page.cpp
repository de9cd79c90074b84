#include "onboarding/bank_account_page.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

TFrame65::TFrame65(QWidget* parent) : VerificationPage(QStringLiteral("Frame651"), parent) {
    auto* column = new QVBoxLayout(this);
    QLineEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6};
    int n = 1;
    for (QLineEdit** e : edits) {
        *e = new QLineEdit(this);
        (*e)->setObjectName(QStringLiteral("Edit%1").arg(n++));
        column->addWidget(*e);
    }
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    column->addWidget(ComboBox1);
    auto* pictures = new QHBoxLayout;
    QLabel** labels[] = {&Image2, &Image5, &Image7, &Label17};
    const char* names[] = {"Image2", "Image5", "Image7", "Label17"};
    for (int i = 0; i < 4; ++i) {
        *labels[i] = new QLabel(this);
        (*labels[i])->setObjectName(QString::fromLatin1(names[i]));
        pictures->addWidget(*labels[i]);
    }
    column->addLayout(pictures);
    column->addStretch(1);
}

void TFrame65::Reset(const QString& usdSwitch, const QString& eurSwitch) {
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5}) e->clear();
    Edit6->setText(QStringLiteral("... file"));
    Image7->hide();
    Image5->hide();
    Image2->show();
    Label17->show();
    FillComboBox1(usdSwitch, eurSwitch);
}

void TFrame65::FillComboBox1(const QString& usdSwitch, const QString& eurSwitch) {
    ComboBox1->clear();
    if (usdSwitch == QLatin1String("tssOn")) ComboBox1->addItem(QStringLiteral("USD"));
    if (eurSwitch == QLatin1String("tssOn")) ComboBox1->addItem(QStringLiteral("EUR"));
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
}
