#include "onboarding/id_document_page.h"

#include <QBoxLayout>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
template <class T>
T* named(T* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
} // namespace

TFrame23::TFrame23(QWidget* parent) : VerificationPage(QStringLiteral("Frame231"), parent) {
    auto* column = new QVBoxLayout(this);
    auto* type = new QHBoxLayout;
    RadioButton1 = named(new QRadioButton(QStringLiteral("Passport"), this), "RadioButton1");
    RadioButton2 = named(new QRadioButton(QStringLiteral("ID card"), this), "RadioButton2");
    type->addWidget(RadioButton1);
    type->addWidget(RadioButton2);
    type->addStretch(1);
    column->addLayout(type);
    sideCaption = named(new QLabel(this), "SideCaption");
    column->addWidget(sideCaption);
    Edit1 = named(new QLineEdit(this), "Edit1");
    Edit2 = named(new QLineEdit(this), "Edit2");
    Edit3 = named(new QLineEdit(this), "Edit3");
    Edit4 = named(new QLineEdit(this), "Edit4");
    Edit5 = named(new QLineEdit(this), "Edit5");
    DatePicker1 = named(new QDateTimeEdit(this), "DatePicker1");
    DatePicker2 = named(new QDateTimeEdit(this), "DatePicker2");
    for (QWidget* w : {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
                       static_cast<QWidget*>(Edit4), static_cast<QWidget*>(Edit5),
                       static_cast<QWidget*>(DatePicker1), static_cast<QWidget*>(DatePicker2)})
        column->addWidget(w);
    auto* pictures = new QHBoxLayout;
    Image5 = named(new QLabel(this), "Image5");
    Image6 = named(new QLabel(this), "Image6");
    Image7 = named(new QLabel(this), "Image7");
    Image8 = named(new QLabel(this), "Image8");
    for (QLabel* l : {Image5, Image6, Image7, Image8}) pictures->addWidget(l);
    column->addLayout(pictures);
    column->addStretch(1);
}

void TFrame23::Reset(const QDateTime& now) {
    for (QLabel* l : {Image5, Image6, Image7, Image8}) l->hide();
    DatePicker1->setDateTime(now);
    DatePicker2->setDateTime(now);
    Edit1->setText(QStringLiteral("... file"));
    Edit2->setText(QStringLiteral("... file"));
    Edit3->clear();
    Edit4->clear();
    Edit5->clear();
    RadioButton1->setChecked(true);
}

void TFrame23::Label5Click() {
    RadioButton1->setChecked(true);
    sideCaption->setText(QStringLiteral("Passport side with national symbol"));
}
