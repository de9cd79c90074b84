#pragma once
// The consent window (TForm152): the investor confirms having read the risk
// disclosure and the privacy policy, worded for a personal or a company account.
#include "onboarding/registration_chain.h"

class QCheckBox;

class TForm152 : public registration::ChainWindow {
    Q_OBJECT
public:
    explicit TForm152(QWidget* parent = nullptr);

    // "Personal" or "Company", set by the registration-type window.
    QString registrationType;

    QCheckBox* CheckBox1 = nullptr;
    platform::ClickLabel* Label15 = nullptr;  // "RISK DISCLOSURE"
    platform::ClickLabel* Label17 = nullptr;  // "PRIVACY POLICY"
    QLabel* Line1 = nullptr;
    QLabel* Line2 = nullptr;
    QLabel* Line3 = nullptr;
    platform::MenuEntry continueEntry;  // Image28 / Label28
    platform::MenuEntry cancel;         // Image17 / Label29

    // The showing: wording, the personal record fields, box unticked.
    void Prepare();
    void Continue();

protected:
    void showEvent(QShowEvent* e) override;
};
