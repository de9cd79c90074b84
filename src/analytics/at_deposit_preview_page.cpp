/*
 * Lists the investor's recorded deposits, three text lines to an entry. Print_Deposits starts a
 * database read off the window thread, and its answer replaces `items`, from which the list is
 * rebuilt.
 */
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
    // Made on the first showing with a connection and reused afterwards.
    if (!reads_) reads_ = atopt::pageReads(this, 177, QStringLiteral("Frame401.TDepositsRead.Execute"), ctx_);
    ProgramState& s = ctx_.S();
    // Read off the window thread; the page opened shows its first deposit.
    atopt::readForPage<QList<atopt::DepositItem>>(
        reads_, ctx_,
        [table = s.DB.Deposits, key = investor::investorKey(*s.Investor.snapshot())](const db::ConnectionPtr& c) {
            return atopt::ReadDeposits(c, table, key);
        },
        [this](QList<atopt::DepositItem>& read) {
            // Replaced before the refill, because the refill's function builds the rows from
            // `items` and would otherwise show the earlier deposits.
            items = read;
            moves.rows->refill([this] {
                ControlList1->clear();
                for (const atopt::DepositItem& d : items)
                    ControlList1->addItem(d.coin + QStringLiteral("   ") + db::Database::ToReg(d.quantity) +
                                          QStringLiteral("\n") + d.date + QStringLiteral("   ") + d.time +
                                          QStringLiteral("\n") + d.address);
            });
        });
}
