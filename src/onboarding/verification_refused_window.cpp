#include "onboarding/verification_refused_window.h"

#include "core/program_state.h"

#include <QBoxLayout>
#include <QLabel>

TForm39::TForm39(db::Database& database, platform::Forms& forms, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form39"), parent), database_(database), forms_(forms) {
    setOpeningLog(QStringLiteral("Identity verification refused windows opened"));
    setClientSize(653, 270);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    auto line = [&](const QString& text) {
        auto* l = new QLabel(text, body());
        l->setWordWrap(true);
        setDraggable(l);
        column->addWidget(l);
    };
    line(QStringLiteral("Unfortunately, we would like to inform You that Your identity verification has been refused."));
    line(QStringLiteral("Your verification data are unclear."));
    line(QStringLiteral("Go to Quillmont client application and try again"));
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("ImageClose"), QStringLiteral("LabelClose"),
                                           QStringLiteral("Close"), row);
    column->addLayout(row);
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &TForm39::Confirm);
}

verification::DecisionStatus TForm39::Confirm() {
    const auto status =
        verification::StoreDecision(database_, ProgramState::current(), verification::Decision::Refused);
    if (status != verification::DecisionStatus::Stored) return status;
    verification::ShowDecisionIcons(forms_, verification::Decision::Refused);
    accept();
    return status;
}
