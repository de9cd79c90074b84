/*
 * Hosts the questionnaire cards as one step of the verification wizard. Show resets the cards and
 * fills them from the database for the login in the program state; "Next step" runs the
 * confirmation gate, stores the answers and asks the wizard for the frame that follows. A validate
 * function, when set, takes the place of both gate and storing. The wizard moves on only after a
 * stored submission or a successful validate.
 */
#include "onboarding/questionnaire_page.h"

#include "core/database.h"
#include "core/program_state.h"
#include "onboarding/questionnaire_cards.h"
#include "platform/seams.h"
#include "platform/named_waits.h"

#include <QBoxLayout>
#include <QLabel>

TFrame166::TFrame166(QWidget* parent) : VerificationPage(QStringLiteral("Frame1661"), parent) {
    auto* column = new QVBoxLayout(this);
    addHeading(column);
    column->addWidget(new QLabel(QStringLiteral("Please take a moment to help us better know our investors."), this));
    Cards = new QuestionnaireCards(this);
    column->addWidget(Cards, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    NextCommand = platform::makeMenuEntry(this, QStringLiteral("Image28"), QStringLiteral("Label28"),
                                          QStringLiteral("Next step"), row);
    column->addLayout(row);
    connect(NextCommand.caption, &platform::ClickLabel::clicked, this, [this] { Label28Click(); });
}

// prepare has to come first: load then overwrites the note, and when nothing could be read the
// confirmations are cleared all the same.
void TFrame166::Show() {
    Cards->prepare();
    const questionnaire::Loaded loaded =
        questionnaire::LoadAnswers(db(), programState().Investor.snapshot()->login);
    // NoAnswers is loaded too: its preset answers clear ticks and choices left from an earlier
    // showing. After NoConnection or Failed the controls stay as they are.
    if (loaded.status == questionnaire::Status::Loaded || loaded.status == questionnaire::Status::NoAnswers)
        Cards->load(loaded.answers);
}

// The wait object lives to the end of the method, so it covers the gate, the storing and the
// message boxes.
void TFrame166::Label28Click() {
    // The step checked and stored: a command that writes.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (validate) {
        // When validate returns false the page stays in front without a message from here;
        // selectFrame is tested because it may be unset.
        if (validate() && selectFrame) selectFrame(QStringLiteral("frame1671"));
        return;
    }
    if (!Cards->gate()) return;
    Submit();
}

// Does not ask the gate itself, so a caller other than Label28Click has to do that first.
questionnaire::Status TFrame166::Submit() {
    const questionnaire::Status status = questionnaire::StoreAnswers(
        db(), programState().Investor.snapshot()->login, Cards->answers(), programState().sc.snapshot()->TR);
    // Returned before the error box, so this method shows no message of its own for a missing
    // connection.
    if (status == questionnaire::Status::NoConnection) return status;
    if (status != questionnaire::Status::Stored) {
        platform::ShowError(status == questionnaire::Status::Busy
                                ? db::BusyText()
                                : QStringLiteral("Your answers could not be stored. Please, try again"));
        return status;
    }
    // Shown before the switch, so the investor reads about the camera before the capture frame is
    // selected.
    platform::ShowInfo(QStringLiteral("Now we will turn on Your camera to make selfie. If problem occurs, please check "
                                      "Your operating system settings and antivirus camera shield"));
    if (selectFrame) selectFrame(QStringLiteral("frame1671"));
    return status;
}
