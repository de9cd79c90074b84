/*
 * Supplies the refusal's fixed texts and size to the common notice; passing Decision::Refused is
 * what makes "Close" store the refused final state and not the accepted one.
 */
#include "onboarding/verification_refused_window.h"

TForm39::TForm39(db::Database& database, platform::Forms& forms, QWidget* parent)
    : VerificationNoticeWindow(
          QStringLiteral("Form39"), QStringLiteral("Identity verification refused windows opened"), QSize(653, 270),
          {QStringLiteral("Unfortunately, we would like to inform You that Your identity verification has been refused."),
           QStringLiteral("Your verification data are unclear."),
           QStringLiteral("Go to Quillmont client application and try again")},
          verification::Decision::Refused, database, forms, parent) {}
