#pragma once
// The registration-type window (TForm89): personal or company account. Made
// anew, owned by the main window, each time the policy is accepted.
#include "onboarding/registration_chain.h"

class QCheckBox;

class TForm89 : public registration::ChainWindow {
    Q_OBJECT
public:
    explicit TForm89(QWidget* parent = nullptr);

    QCheckBox* CheckBox1 = nullptr;  // "EUR accounts" (read-only)
    QCheckBox* CheckBox2 = nullptr;  // "USD accounts" (read-only)
    platform::MenuEntry personal;    // Image1 / Label1
    platform::MenuEntry company;     // Image2 / Label2
    platform::MenuEntry cancel;      // Image17 / Label29

    void Choose(const QString& registrationType);
    void Cancel();

protected:
    void showEvent(QShowEvent* e) override;
};
