#include "onboarding/origin_of_funds_page.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

TFrame26::TFrame26(QWidget* parent) : VerificationPage(QStringLiteral("Frame261"), parent) {
    auto* column = new QVBoxLayout(this);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit4 = new QLineEdit(this);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The choices belong to the verification subsystem; two slots keep the
    // host's default (item index 1) valid meanwhile.
    ComboBox1->addItems({QString(), QString()});
    CheckBox1 = new QCheckBox(this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox3 = new QCheckBox(this);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit4), static_cast<QWidget*>(ComboBox1),
                       static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                       static_cast<QWidget*>(CheckBox3)})
        column->addWidget(w);
    column->addStretch(1);
}

void TFrame26::Reset() {
    Edit1->clear();
    Edit4->clear();
    ComboBox1->setCurrentIndex(ComboBox1->count() > 1 ? 1 : ComboBox1->count() - 1);
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
    CheckBox3->setChecked(false);
}
