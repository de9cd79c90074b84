/*
 * Shows a notice as a column of draggable labels and handles its one action. The constructor lays
 * out the text and ties a click on Label7 to Continue(), which passes the database and the session
 * state to atnotice::StoreContinue and turns the status it returns into an outcome: close, tell
 * the changed state and close, or stay open. The dialog result links the two halves, because the
 * close predicate tests it.
 */
#include "shell/automated_trading_notice_window.h"
#include "platform/named_waits.h"

#include "core/program_state.h"
#include "platform/seams.h"
#include "shell/product_states.h"

#include <QBoxLayout>
#include <QLabel>

TForm29::TForm29(db::Database& database, platform::Forms& forms, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form29"), parent), database_(database), forms_(forms) {
    setClientSize(620, 420);
    setOpeningLog(QStringLiteral("Automated trading activated window opened"));
    // The predicate holds only while the dialog result is Accepted, so a path that should close
    // the window has to set that result.
    setClosePredicate([this] { return result() == QDialog::Accepted; });
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    auto line = [&](const QString& text, const QString& name = {}) {
        auto* l = new QLabel(text, body());
        if (!name.isEmpty()) l->setObjectName(name);
        l->setWordWrap(true);
        setDraggable(l);
        column->addWidget(l);
        return l;
    };
    line(QStringLiteral("We would like to inform You that automated trading was activated and will be connected after "
                        "depositing funds."));
    line(QStringLiteral("Follow instructions in Deposit section to deposit funds on Your investment account."));
    Label6 = line(QStringLiteral("In accordance with the business strategy, your deposit will be divided into "),
                  QStringLiteral("Label6"));
    line(QStringLiteral("Use Your Quillmont client application to see all trading details."));
    line(QStringLiteral("We remind you that our strategy is not to trade cryptocurrencies against fiat currencies but "
                        "to build and enhance Your crypto assets."));
    line(QStringLiteral("The recommended period is at least 3 years, but it is up to you."));
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const platform::MenuEntry go = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label7"),
                                                           QStringLiteral("Continue"), row);
    Image1 = go.image;
    Label7 = go.caption;
    connect(Label7, &platform::ClickLabel::clicked, this, [this] { Continue(); });
    column->addLayout(row);
}

// Stored, AlreadyStored and Moved reach the end and accept the dialog. NoConnection returns
// without a message, and any other status shows its failure text first; both leave the result
// untouched, so the window stays and the click can be repeated.
NoticeConfirmStatus TForm29::Continue() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    ProgramState& state = ProgramState::current();
    QString now;
    const NoticeConfirmStatus status = atnotice::StoreContinue(database_, state, &now);
    switch (status) {
    case NoticeConfirmStatus::Stored:
    case NoticeConfirmStatus::AlreadyStored:
        break;
    case NoticeConfirmStatus::Moved: {
        // The state this notice showed is no longer the state: the markers
        // follow the state found, the investor reads what it is now, and the
        // notice closes all the same.
        const QString tr = state.sc.snapshot()->TR;
        // Both snapshots are taken after the store call, so the markers are worked out from the
        // session as that call left it.
        products::applyProductDisplay(
            products::productDisplay(*state.Investor.snapshot(), tr, products::feeExemptLoginKey()), forms_);
        platform::ShowInfo(atnotice::stateNowText(now));
        break;
    }
    case NoticeConfirmStatus::NoConnection:
        return status;   // the notice stays open; each "Continue" tries again
    default:
        platform::ShowError(atnotice::failureText(status));
        return status;
    }
    // The result is set before done() so that the close predicate already holds when closing
    // begins.
    setResult(QDialog::Accepted);
    done(QDialog::Accepted);
    return status;
}
