/*
 * Lists the investor's withdrawals, four text lines to an entry. Print_Withdrawals reads the rows
 * off the window thread, keeps them in `items` and rebuilds the list from there.
 */
#include "analytics/at_withdrawal_preview_page.h"

#include "core/investor.h"
#include "core/program_state.h"

#include <QBoxLayout>
#include <QListWidget>

TFrame44::TFrame44(atopt::PageContext context, QWidget* parent) : QWidget(parent), ctx_(context) {
    setObjectName(QStringLiteral("Frame441"));
    auto* column = new QVBoxLayout(this);
    atopt::addHeading(this, column, QStringLiteral("Withdrawal Preview"));
    ControlList1 = new QListWidget(this);
    ControlList1->setObjectName(QStringLiteral("ControlList1"));
    column->addWidget(ControlList1, 1);
    moves = atopt::addMovePictures(this, column, ControlList1, [this] { return ctx_.connected(); });
}

void TFrame44::Print_Withdrawals() {
    if (!ctx_.connected()) return;
    // Made once, on the first showing with a connection; later showings use the same reader.
    if (!reads_) reads_ = atopt::pageReads(this, 178, QStringLiteral("Frame441.TWithdrawalsRead.Execute"), ctx_);
    ProgramState& s = ctx_.S();
    // Read off the window thread; the page opened shows its first withdrawal.
    atopt::readForPage<QList<atopt::WithdrawalItem>>(
        reads_, ctx_,
        [table = s.DB.Withdrawals, key = investor::investorKey(*s.Investor.snapshot()),
         tr = s.sc.snapshot()->TR](const db::ConnectionPtr& c) { return atopt::ReadWithdrawals(c, table, key, tr); },
        [this](QList<atopt::WithdrawalItem>& read) {
            // The new rows must be in place before the refill, whose function reads `items` and
            // not the answer itself.
            items = read;
            moves.rows->refill([this] {
                ControlList1->clear();
                for (const atopt::WithdrawalItem& w : items) {
                    const QStringList lines = {w.coin + QStringLiteral("   ") + db::Database::ToReg(w.quantity),
                                               w.payoutDate + QStringLiteral(" ") + w.payoutTime + QStringLiteral("   ") + w.address,
                                               QStringLiteral("Your request ") + w.requestDate + QStringLiteral(" ") + w.requestTime,
                                               w.state + QStringLiteral("   ") + w.share + QStringLiteral("   ") + w.trading};
                    // Giving the list as parent appends the item and hands its ownership to the
                    // list, so no addItem follows and clear() deletes it.
                    auto* item = new QListWidgetItem(lines.join(QLatin1Char('\n')), ControlList1);
                    // A fixed height of 100 gives the entries one size whatever their texts; the
                    // four joined lines have to fit into it.
                    item->setSizeHint(QSize(0, 100));
                }
            });
        });
}
