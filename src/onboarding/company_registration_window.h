#pragma once
// The company registration form (TForm90): the company's data, before the
// personal form collects those of its significant control person. Made anew,
// owned by the main window, for every company registration; frees itself
// when it hands over or is cancelled.
#include "onboarding/registration.h"
#include "onboarding/registration_chain.h"

class QComboBox;
class QPlainTextEdit;
class QSpinBox;

class TForm90 : public registration::ChainWindow {
    Q_OBJECT
public:
    explicit TForm90(QWidget* parent = nullptr);

    QLineEdit* EditName = nullptr;
    QLineEdit* EditForm = nullptr;
    QLineEdit* EditWebsite = nullptr;
    QLineEdit* EditBusinessType = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QComboBox* ComboIncorporation = nullptr;
    QComboBox* ComboOperating = nullptr;
    QLineEdit* EditRegistrationNumber = nullptr;
    QLineEdit* EditDate = nullptr;
    QLineEdit* EditTaxId = nullptr;
    QSpinBox* SpinHolders = nullptr;
    QLineEdit* EditHolder = nullptr;
    platform::MenuEntry sanctions;
    platform::MenuEntry banned;
    platform::MenuEntry continueEntry;
    platform::MenuEntry cancel;

    registration::CompanyInput input() const;
    // "Continue": true when the company was accepted and the personal form shown.
    bool NextStep();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
