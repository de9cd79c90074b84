/*
 * Supplies the names, size and two paragraphs of the acceptance notice and hands them with
 * Decision::Accepted to VerificationNoticeWindow; the constructor adds no behaviour of its own to
 * that base.
 */
#include "onboarding/verification_accepted_window.h"

TForm101::TForm101(db::Database& database, platform::Forms& forms, QWidget* parent)
    : VerificationNoticeWindow(
          QStringLiteral("Form101"), QStringLiteral("Identity verification #F101 opened"), QSize(628, 183),
          {QStringLiteral("  We would like to inform You that Your identity has been verificated. Consumer account is activated and ready for use."),
           QStringLiteral("Activation of other applications requires once-time fee from Your Consumer account.")},
          verification::Decision::Accepted, database, forms, parent) {}
