#pragma once
// The program choice window (TForm64), shown modally when the automated
// trading product is activated: Lite, Medium or Professional side by side,
// three confirmations, and "Continue", which stores the choice.
#include "platform/link.h"
#include "analytics/automated_trading_options.h"
#include "platform/window_base.h"

#include <functional>

class QCheckBox;
class QGridLayout;
class QRadioButton;

class TForm64 : public platform::WindowBase {
public:
    explicit TForm64(QWidget* parent = nullptr);

    QRadioButton* RadioButton1 = nullptr;   // "Lite"
    QRadioButton* RadioButton2 = nullptr;   // "Medium"
    QRadioButton* RadioButton3 = nullptr;   // "Professional"
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QLabel* depositText = nullptr;     // end of the second confirmation
    QLabel* portfolioText = nullptr;   // end of the third confirmation
    // The table rows filled from the settings, three columns each.
    QList<QLabel*> periodCells, feeCells, notLowerCells, shareCells;
    platform::MenuEntry continueCommand;   // Image16 / Label44
    // Shown after the choice could not be stored: leaves without storing.
    platform::MenuEntry cancelCommand;
    QLabel* failure = nullptr;

    // The choice of this showing (c70, c71, c72 as stored).
    atopt::ProgramChoice Choice;
    atopt::Program program = atopt::Program::Medium;
    // 1 allows closing.
    int ClosePriznak = 0;

    // Stores `Choice` for the logged-in investor (connection guard included);
    // false when nothing was stored.
    platform::Link<bool(const atopt::ProgramChoice&)> storeChoice{this, "storeChoice"};
    // Whether the last showing ended with a stored choice.
    bool confirmed() const { return confirmed_; }

    void FormShow();
    void choose(atopt::Program p);
    void CheckBoxClick();
    // "Continue": stores the choice and closes; says so and offers the way
    // out when it cannot be stored.
    void Label44Click();
    void Cancel();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool confirmed_ = false;
};
