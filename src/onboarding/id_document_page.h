#pragma once
// The ID-document page of the verification wizard (TFrame23, hosted as
// Frame231): birth date and place, pictures of both sides of the government
// ID (stored as soon as they are chosen), its type, number, issuer and
// validity.
#include "platform/link.h"
#include "onboarding/identity_checks.h"
#include "onboarding/verification_page.h"

class DateField;
class QLabel;
class QLineEdit;
class QRadioButton;
class TFrame26;
class TFrame65;

class TFrame23 : public VerificationPage {
public:
    explicit TFrame23(QWidget* parent = nullptr);

    // Per picture row: Image5/Image6 hourglass and tick of the front,
    // Image7/Image8 of the back.
    platform::ClickLabel* Image5 = nullptr;
    platform::ClickLabel* Image6 = nullptr;
    platform::ClickLabel* Image7 = nullptr;
    platform::ClickLabel* Image8 = nullptr;
    platform::MenuEntry OpenFront, OpenBack;
    DateField* DatePicker1 = nullptr;  // date of birth, typed or picked
    DateField* DatePicker2 = nullptr;  // valid until, typed or picked
    QLineEdit* Edit1 = nullptr;  // front side file
    QLineEdit* Edit2 = nullptr;  // back side file
    QLineEdit* Edit3 = nullptr;  // place of birth
    QLineEdit* Edit4 = nullptr;  // government ID number
    QLineEdit* Edit5 = nullptr;  // issued by
    QRadioButton* RadioButton1 = nullptr;  // Passport
    QRadioButton* RadioButton2 = nullptr;  // Identity card
    QLabel* sideCaption = nullptr;
    bool frontStored = false;  // stored in this run
    bool backStored = false;

    // The pages this one sets captions of.
    platform::Link<TFrame65*> bankPage{this, "bankPage"};
    platform::Link<TFrame26*> fundsPage{this, "fundsPage"};

    // What the host does before showing the page: pictures' icons hidden,
    // both dates now, file fields "... file", text fields empty, Passport chosen.
    void Reset(const QDateTime& now);
    // Chooses Passport and its caption "Passport side with national symbol".
    void Label5Click();
    // Chooses Identity card and its caption "Back of government ID".
    void Label6Click();
    // The pickers of the front and back pictures.
    identity::PictureStore OpenPicture1();
    identity::PictureStore OpenPicture2();
    // Moves on to the bank-account page when the checks pass.
    bool NextStep() { return moveOnTo(QStringLiteral("frame651")); }
    identity::IdStep input() const;

protected:
    bool checks() override;
    void accepted() override;

private:
    identity::PictureStore openPicture(QLineEdit* field, platform::ClickLabel* hourglass, platform::ClickLabel* tick,
                                       const platform::MenuEntry& open, const QString& column, bool* stored);
};
