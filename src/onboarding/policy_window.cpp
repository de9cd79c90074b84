#include "onboarding/policy_window.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "onboarding/registration.h"
#include "onboarding/registration_chain.h"
#include "onboarding/registration_type_window.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

TForm164::TForm164(QWidget* parent) : platform::WindowBase(QStringLiteral("Form164"), parent) {
    setOpeningLog(QStringLiteral("Quillmont policy window"));
    setClientSize(520, 520);
    // The predicate is asked at each attempt to close, so the title bar cannot dismiss the window
    // while ClosePriznak is false.
    setClosePredicate([this] { return ClosePriznak; });
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 12);
    auto* title = new QLabel(QStringLiteral("Quillmont policy"), body());
    title->setObjectName(QStringLiteral("Title"));
    title->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    column->addWidget(title);
    auto* intro = new QLabel(QStringLiteral("With respect to the instructions of the higher legal authority, we offer "
                                            "the following services to investors"),
                             body());
    intro->setWordWrap(true);
    column->addWidget(intro);
    StringGrid1 = new QTableWidget(0, 3, body());
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QString(), QStringLiteral("EUR"), QStringLiteral("USD")});
    StringGrid1->verticalHeader()->hide();
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    column->addWidget(StringGrid1, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    column->addLayout(row);
    const platform::MenuEntry accept = platform::makeMenuEntry(body(), QStringLiteral("Image29"),
                                                               QStringLiteral("AcceptLabel"), QStringLiteral("I accept"), row);
    acceptCommand = accept.caption;
    acceptImage = accept.image;
    connect(acceptCommand, &platform::ClickLabel::clicked, this, &TForm164::Accept);
    // Held in a replaceable function so that another opener can be set. The default resets the
    // registration record first, so the new TForm89 does not start from an earlier attempt's data.
    openRegistrationType = [] {
        registration::ResetRecord();
        auto* w = new TForm89(registration::Links().owner);
        w->show();
    };
}

void TForm164::showEvent(QShowEvent* e) {
    // The window object is reused, so the acceptance given at an earlier show must not carry over.
    ClosePriznak = false;
    platform::WindowBase::showEvent(e);
    FillPolicy();
}

void TForm164::FillPolicy() {
    // Falls back to the program's current state when the registration chain has not been linked to
    // one.
    ProgramState& state = registration::Links().state ? *registration::Links().state : ProgramState::current();
    const QList<registration::PolicyRow> rows =
        registration::PolicyRows(*state.Options.snapshot(), Encipher(QStringLiteral("tssOn")));
    StringGrid1->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // setItem() deletes the item it replaces, so refilling at each show does not pile up old
        // cells.
        StringGrid1->setItem(i, 0, new QTableWidgetItem(rows[i].caption));
        StringGrid1->setItem(i, 1, new QTableWidgetItem(rows[i].eur));
        StringGrid1->setItem(i, 2, new QTableWidgetItem(rows[i].usd));
    }
}

void TForm164::Accept() {
    if (priznak == QLatin1String("F89") && openRegistrationType) openRegistrationType();
    // Must be set before close(), which would otherwise be refused by the predicate.
    ClosePriznak = true;
    close();
}
