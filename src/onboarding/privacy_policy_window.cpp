/*
 * Supplies the fixed wording of the privacy policy as pairs of heading and text and hands it, with
 * the window's name and title, to DocumentWindow. The class adds no state or behaviour here beyond
 * choosing what the base receives, so a change of wording is made in the list alone.
 */
#include "onboarding/privacy_policy_window.h"

namespace {

// Operator wording on the fixed topics.
const QList<QPair<QString, QString>>& PrivacyPolicySections() {
    // Built on the first call and kept until the program ends, so windows opened later share the
    // same list. The order of the pairs is the order in which the base class receives them.
    static const QList<QPair<QString, QString>> sections{
        {QStringLiteral("Purpose"),
         QStringLiteral("This policy explains which personal data Quillmont collects from its clients, why, and how the data are protected.")},
        {QStringLiteral("Links to other websites"),
         QStringLiteral("The application and our messages may link to other websites. Their owners' privacy practices apply there, not this policy.")},
        {QStringLiteral("Key definitions"),
         QStringLiteral("Personal data are any information about an identified or identifiable person. Processing means any operation on personal data, such as collecting, storing or deleting them.")},
        {QStringLiteral("Personal data we collect"),
         QStringLiteral("Identity and contact data, identity document and selfie pictures, bank account data, the data of your company, your answers to the investor questionnaire, your transactions and the technical data of your logins such as IP address and location.")},
        {QStringLiteral("How we collect personal data"),
         QStringLiteral("You give us the data during registration, identity verification and use of the application; technical data are recorded when you log in and give instructions.")},
        {QStringLiteral("How we use personal data"),
         QStringLiteral("To open and run your account, to verify your identity and meet our legal obligations against money laundering, to execute your instructions, to protect your account and to inform you about it.")},
        {QStringLiteral("Disclosures of personal data"),
         QStringLiteral("We disclose personal data only where the law requires it, to the authorities entitled to ask, and to service providers bound by confidentiality who help us run the service.")},
        {QStringLiteral("Data security"),
         QStringLiteral("Stored data are protected by encryption and access controls; passwords are stored one-way and cannot be read by anybody.")},
        {QStringLiteral("Changes to this policy"),
         QStringLiteral("We may change this policy. The current version is always available in the application.")},
    };
    // Returning a reference is valid because the list is static; a plain local list would be gone
    // when the function ends.
    return sections;
}

} // namespace

// The list is fetched while the base is still being constructed, which works because it comes from
// a free function and needs nothing of this object.
TForm20::TForm20(QWidget* parent)
    : DocumentWindow(QStringLiteral("Form20"), QStringLiteral("Privacy Policy"), PrivacyPolicySections(),
                     QStringLiteral("Open Privacy policy window"), parent) {}
