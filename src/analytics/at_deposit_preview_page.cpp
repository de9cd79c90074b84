#include "analytics/at_deposit_preview_page.h"

#include "core/investor.h"
#include "core/program_state.h"

#include <QBoxLayout>
#include <QListWidget>

TFrame40::TFrame40(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame401"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Deposit Preview"));
    ControlList1 = new QListWidget(this);
    ControlList1->setObjectName(QStringLiteral("ControlList1"));
    column->addWidget(ControlList1, 1);
    moves = atopt::addMovePictures(this, column, ControlList1, [this] { return ctx_.connected(); });
}

void TFrame40::Print_Deposits() {
    if (!ctx_.connected()) return;
    ProgramState& s = ctx_.S();
    try {
        items = atopt::ReadDeposits(ctx_.D().CON_4, s.DB.Deposits, investor::investorKey(*s.Investor.snapshot()));
    } catch (const db::DbError&) {
        return;
    }
    // The page opened: its first deposit.
    moves.rows->refill([this] {
        ControlList1->clear();
        for (const atopt::DepositItem& d : items)
            ControlList1->addItem(d.coin + QStringLiteral("   ") + db::Database::ToReg(d.quantity) + QStringLiteral("\n") +
                                  d.date + QStringLiteral("   ") + d.time + QStringLiteral("\n") + d.address);
    });
}
