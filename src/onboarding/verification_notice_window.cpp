/*
 * Shows the lines of a decision in a small window and, on "Close", passes the decision shown to
 * StoreDecision. The status that comes back settles the rest: Stored, AlreadyStored and Moved
 * refresh the icons and accept the dialog, while the other statuses return early and leave it open
 * for another click.
 */
#include "onboarding/verification_notice_window.h"

#include "core/program_state.h"
#include "platform/seams.h"
#include "platform/named_waits.h"

#include <QBoxLayout>
#include <QLabel>

VerificationNoticeWindow::VerificationNoticeWindow(const QString& formName, const QString& openingLog,
                                                   QSize clientSize, const QStringList& lines,
                                                   verification::Decision decision, db::Database& database,
                                                   platform::Forms& forms, QWidget* parent)
    : platform::WindowBase(formName, parent), decision_(decision), database_(database), forms_(forms) {
    setOpeningLog(openingLog);
    setClientSize(clientSize.width(), clientSize.height());
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    for (const QString& text : lines) {
        auto* l = new QLabel(text, body());
        l->setWordWrap(true);
        setDraggable(l);
        column->addWidget(l);
    }
    // The stretch takes the spare height, which keeps the "Close" row at the bottom however many
    // lines there are.
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("ImageClose"), QStringLiteral("LabelClose"),
                                           QStringLiteral("Close"), row);
    column->addLayout(row);
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &VerificationNoticeWindow::Confirm);
}

verification::DecisionStatus VerificationNoticeWindow::Confirm() {
    using verification::DecisionStatus;
    // "Close" stores the decision the notice showed: a command that writes.
    const platform::NamedWait wait(platform::WaitFor::Command);
    ProgramState& state = ProgramState::current();
    // Read after the switch, which lets through just the three statuses for which StoreDecision
    // fills it.
    QString now;
    const auto status = verification::StoreDecision(database_, state, decision_, &now);
    switch (status) {
    case DecisionStatus::Stored:
    case DecisionStatus::AlreadyStored:
    case DecisionStatus::Moved:
        break;
    case DecisionStatus::NoConnection:
        return status;   // the notice stays open; each "Close" tries again
    // NoRow, Busy and Failed land here. Returning before accept() keeps the window open.
    default:
        platform::ShowError(verification::decisionFailureText(status));
        return status;
    }
    // One snapshot serves the icons and the text, so both judge the state by the same marker.
    const QString tr = state.sc.snapshot()->TR;
    verification::ShowStateIcons(forms_, now, tr);
    // The decision this notice showed is no longer the state: the investor
    // reads what it is now, and the notice closes all the same.
    if (status == DecisionStatus::Moved) platform::ShowInfo(verification::stateNowText(now, tr));
    accept();
    return status;
}
