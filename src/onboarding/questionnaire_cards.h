#pragma once
// The two cards of the investor questionnaire, shared by the wizard's page
// and the questionnaire window: "Who am I" (thirteen categories of
// politically exposed persons, a note and a confirmation) and "My skills"
// (seven questions of three answers and a confirmation), with the card
// switches beside them.
#include "onboarding/questionnaire.h"
#include "platform/window_base.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QStackedWidget;
class QTextEdit;

class QuestionnaireCards : public QWidget {
public:
    explicit QuestionnaireCards(QWidget* parent = nullptr);

    platform::MenuEntry WhoAmI, MySkills;  // Label15, Label22
    QStackedWidget* cards = nullptr;
    std::array<QCheckBox*, questionnaire::kBoxes> boxes{};
    QTextEdit* note = nullptr;
    QCheckBox* whoConfirmed = nullptr;
    std::array<QComboBox*, questionnaire::kQuestions> questions{};
    QCheckBox* skillsConfirmed = nullptr;

    void showCard(int index);  // 0 "Who am I", 1 "My skills"
    // Card "Who am I" in front, both confirmations cleared, the note "Note : ".
    void prepare();
    void load(const questionnaire::Answers& answers);
    questionnaire::Answers answers() const;
    // The confirmation gate's messages shown as information boxes; true
    // when both cards are confirmed.
    bool gate() const;
};
