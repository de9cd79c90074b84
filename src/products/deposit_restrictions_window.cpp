/*
 * Builds a static list of the deposit types left out of the product, one wrapped label per line
 * under a title, with the shared close command at the bottom.
 */
#include "products/deposit_restrictions_window.h"

#include "products/dialog_parts.h"

#include <QBoxLayout>

TForm130::TForm130(QWidget* parent) : platform::WindowBase(QStringLiteral("Form130"), parent) {
    setWindowTitle(QStringLiteral("Deposit restrictions"));
    setOpeningLog(QStringLiteral("Deposit restrictions window opened"));
    setClientSize(520, 320);
    auto* column = new QVBoxLayout(body());
    parts::addTitle(body(), column, QStringLiteral("Label1"), QStringLiteral("Deposit restrictions"));
    // Label1 is the title, so numbering starts at 2 and the seven texts become Label2 to Label8.
    // Inserting a text shifts the names of those after it.
    int n = 2;
    for (const char* text : {"Quillmont does not support following deposits and withdrawals between Quillmont partners",
                             "ETH contracts", "STELLAR contracts", "MEMO contracts", "PINGPONG contracts", "POOLED contracts",
                             "Corresponding cryptocurrencies are therefore excluded from Deposit distribution product"}) {
        auto* l = new QLabel(QString::fromLatin1(text), body());
        l->setObjectName(QStringLiteral("Label%1").arg(n++));
        l->setWordWrap(true);
        column->addWidget(l);
    }
    column->addStretch(1);
    CloseEntry = parts::addCloseCommand(this, column);
}
