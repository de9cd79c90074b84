/*
 * Builds the fixed layout of the request details: a title, five captioned value rows, a note and a
 * close command. Nothing here reads a request, so the value labels and the note wait for other
 * code to fill them.
 */
#include "products/swap_request_details_window.h"

#include "products/dialog_parts.h"

#include <QBoxLayout>
#include <QFormLayout>

TForm110::TForm110(QWidget* parent) : platform::WindowBase(QStringLiteral("Form110"), parent) {
    setWindowTitle(QStringLiteral("Swap balance request details"));
    setOpeningLog(QStringLiteral("Swap balance request details window opened"));
    setClientSize(480, 260);
    auto* column = new QVBoxLayout(body());
    parts::addTitle(body(), column, QStringLiteral("Label1"), QStringLiteral("Swap balance request details"));
    auto* form = new QFormLayout;
    auto value = [&](const char* name, const char* caption) { return parts::addValueRow(body(), form, name, caption); };
    Label6 = value("Label6", "Request from");
    Label7 = value("Label7", "Request to");
    Label8 = value("Label8", "Date");
    Label9 = value("Label9", "Time");
    Label10 = value("Label10", "State");
    column->addLayout(form);
    note = new QLabel(body());
    note->setObjectName(QStringLiteral("Note"));
    note->setWordWrap(true);
    // A hidden widget takes no room in the layout, so the rows close up until there is a reason to
    // show the note.
    note->hide();
    column->addWidget(note);
    column->addStretch(1);
    CloseEntry = parts::addCloseCommand(this, column);
}
