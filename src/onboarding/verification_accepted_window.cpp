#include "onboarding/verification_accepted_window.h"

#include "core/program_state.h"

#include <QBoxLayout>
#include <QLabel>

TForm101::TForm101(db::Database& database, platform::Forms& forms, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form101"), parent), database_(database), forms_(forms) {
    setOpeningLog(QStringLiteral("Identity verification #F101 opened"));
    setClientSize(628, 183);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    auto line = [&](const QString& text) {
        auto* l = new QLabel(text, body());
        l->setWordWrap(true);
        setDraggable(l);
        column->addWidget(l);
    };
    line(QStringLiteral("  We would like to inform You that Your identity has been verificated. Consumer account is activated and ready for use."));
    line(QStringLiteral("Activation of other applications requires once-time fee from Your Consumer account."));
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("ImageClose"), QStringLiteral("LabelClose"),
                                           QStringLiteral("Close"), row);
    column->addLayout(row);
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &TForm101::Confirm);
}

verification::DecisionStatus TForm101::Confirm() {
    const auto status =
        verification::StoreDecision(database_, ProgramState::current(), verification::Decision::Accepted);
    if (status != verification::DecisionStatus::Stored) return status;
    verification::ShowDecisionIcons(forms_, verification::Decision::Accepted);
    accept();
    return status;
}
