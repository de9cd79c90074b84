/*
 * Shows the questionnaire cards in a window of their own that refuses to close until ClosePriznak
 * is set. Each showing resets the flag and reloads the cards; "Submit" passes the confirmation
 * gate and stores the answers. Submit sets the flag in two cases, after storing or when the
 * investor agrees to leave without storing, and then closes the window. Database and program state
 * come from the two pointers when set, otherwise from the program's shared objects.
 */
#include "onboarding/questionnaire_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/questionnaire_cards.h"
#include "platform/seams.h"
#include "platform/named_waits.h"

#include <QBoxLayout>
#include <QShowEvent>

TForm66::TForm66(QWidget* parent) : platform::WindowBase(QStringLiteral("Form66"), parent) {
    setWindowTitle(QStringLiteral("Questionnaire"));
    setClientSize(820, 600);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel(QStringLiteral("Please take a moment to help us better know our investors."), body());
    title->setObjectName(QStringLiteral("Title"));
    // Lets the window be moved by its title line.
    setDraggable(title);
    column->addWidget(title);
    Cards = new QuestionnaireCards(body());
    column->addWidget(Cards, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    SubmitCommand = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label28"),
                                            QStringLiteral("Submit"), row);
    column->addLayout(row);
    connect(SubmitCommand.caption, &platform::ClickLabel::clicked, this, [this] { Label28Click(); });
    // The predicate reads the member at each attempt to close, so a later change of ClosePriznak
    // takes effect without setting it again.
    setClosePredicate([this] { return ClosePriznak; });
}

void TForm66::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored. Running FormShow for them would reload the cards and lose answers not yet
    // submitted.
    if (!e->spontaneous()) FormShow();
}

void TForm66::FormShow() {
    Cards->prepare();
    // An object shown a second time still holds true from its last closing and would otherwise
    // close without a submission.
    ClosePriznak = false;
    db::Database& d = database ? *database : db::Database::instance();
    ProgramState& s = state ? *state : ProgramState::current();
    const questionnaire::Loaded loaded = questionnaire::LoadAnswers(d, s.Investor.snapshot()->login);
    // The preset answers that come with NoAnswers are loaded as well, which resets boxes and
    // lists; after a failed read the controls keep their contents.
    if (loaded.status == questionnaire::Status::Loaded || loaded.status == questionnaire::Status::NoAnswers)
        Cards->load(loaded.answers);
}

// With a confirmation missing, nothing is stored and the window stays open.
void TForm66::Label28Click() {
    // The answers stored: a command that writes.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!Cards->gate()) return;
    Submit();
}

questionnaire::Status TForm66::Submit() {
    db::Database& d = database ? *database : db::Database::instance();
    ProgramState& s = state ? *state : ProgramState::current();
    const questionnaire::Status status =
        questionnaire::StoreAnswers(d, s.Investor.snapshot()->login, Cards->answers(), s.sc.snapshot()->TR);
    if (status == questionnaire::Status::Stored) {
        // The flag must be set before close(), because the predicate is asked during that call and
        // would refuse.
        platform::ShowInfo(QStringLiteral("Thank You for Your answers"));
        ClosePriznak = true;
        close();
        return status;
    }
    // Not stored: say so, and let the investor leave without storing.
    if (platform::Ask(QStringLiteral("Your answers could not be stored. Do You want to close the questionnaire "
                                     "without storing them?"))) {
        ClosePriznak = true;
        close();
    }
    return status;
}
