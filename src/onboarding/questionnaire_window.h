#pragma once
// The investor questionnaire window (TForm66, caption "Questionnaire"),
// shown modally by the utilities toolbar's "Questionnare" command: the two
// questionnaire cards and "Submit". It closes only after a submission: a
// stored one ("Thank You for Your answers"), or, when the answers could not
// be stored, when the investor chooses to leave without storing them.
#include "onboarding/questionnaire.h"
#include "platform/window_base.h"

class ProgramState;
class QuestionnaireCards;
namespace db { class Database; }

class TForm66 : public platform::WindowBase {
public:
    explicit TForm66(QWidget* parent = nullptr);

    // The program's own unless set.
    db::Database* database = nullptr;
    ProgramState* state = nullptr;

    QuestionnaireCards* Cards = nullptr;
    platform::MenuEntry SubmitCommand;  // Image16 and Label28
    bool ClosePriznak = false;

    void FormShow();
    void Label28Click();
    questionnaire::Status Submit();

protected:
    void showEvent(QShowEvent* e) override;
};
