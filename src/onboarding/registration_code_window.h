#pragma once
// The registration code window (TForm4): the code mailed by the personal form
// is typed on its keypad; the right code stores the location of the
// registering connection and opens the security-question window. The code has
// no time limit; a wrong one does nothing until it is completed or emptied.
#include "onboarding/registration_chain.h"

#include <QList>

class TForm4 : public registration::ChainWindow {
    Q_OBJECT
public:
    explicit TForm4(QWidget* parent = nullptr);

    // Cipher of the code that was mailed.
    QString Code;
    QLabel* LabelMail = nullptr;   // masked address
    QLabel* LabelSpam = nullptr;
    QLabel* LabelCode = nullptr;   // typed code
    QList<platform::ClickLabel*> digits;  // "0".."9"
    platform::ClickLabel* ClearCode = nullptr;
    platform::MenuEntry cancel;

    // Before showing: the masked address, the typed code emptied.
    void prepare(const QString& mail);
    void DigitClick(int digit);
    void Control();
    void IPDetails();

protected:
    void showEvent(QShowEvent* e) override;
};
