// The inheritance-password window when the registration's record is not
// linked (the start-up only warns about a link it misses): its keyboard and
// clear pictures keep the length rule and never reach for the record.
#include "onboarding/inheritance_password_window.h"
#include "onboarding/registration.h"
#include "support/fake_seams.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace inheritance_password_test {

TEST(InheritancePasswordWithoutRecord, KeyboardAndClearKeepTheLengthRule) {
    registration::ChainLinks& links = registration::Links();
    const registration::ChainLinks saved = links;
    links = registration::ChainLinks{};
    QString typed;
    links.keyboard = [&typed](bool) { return typed; };
    auto& dialogs = testing_support::fakes().dialogs;
    {
        TForm60 window;
        struct Case {
            const char* what;
            QString typed;
            bool clear;          // the clear picture instead of the keyboard
            QString shown;       // the password's display afterwards
            QStringList messages;
        };
        const QString tooLong(256, QLatin1Char('x'));
        const Case cases[] = {
            {"a password", QStringLiteral("Heir-22#"), false, QStringLiteral("*..*..*"), {}},
            {"cleared", {}, true, {}, {}},
            {"typed again", QStringLiteral("Heir-22#"), false, QStringLiteral("*..*..*"), {}},
            {"too long", tooLong, false, {}, {registration::MaxLengthMessage()}},
        };
        for (const Case& c : cases) {
            const int before = int(dialogs.texts().size());
            typed = c.typed;
            (c.clear ? window.ClearPassword : window.KeyPassword)->click();
            EXPECT_EQ(window.L5->text(), c.shown) << c.what;
            EXPECT_EQ(window.psw_l5.isEmpty(), c.shown.isEmpty()) << c.what;
            EXPECT_EQ(dialogs.texts().mid(before), c.messages) << c.what;
        }
    }
    links = saved;
}

} // namespace inheritance_password_test
