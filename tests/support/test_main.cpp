// Test main: a QApplication on the offscreen platform, the fake seams
// installed, per-user settings and the configuration in a private folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "platform/codepage.h"
#include "platform/config.h"
#include "support/fake_seams.h"
#include "support/test_config.h"

// Options of the sanitizer builds (-DQM_SANITIZE=...): the defaults of every
// test program, so that a test run by hand behaves as under CTest. The
// variables TSAN_OPTIONS and UBSAN_OPTIONS still override them.
extern "C" {
const char* __tsan_default_options() {
    return "suppressions=" QM_TSAN_SUPPRESSIONS ":second_deadlock_stack=1:history_size=4";
}
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}

namespace {
class ResetFakes : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { testing_support::fakes().reset(); }
};
}

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QTemporaryDir home;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());

    testing_support::installFakes();

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetFakes);
    return RUN_ALL_TESTS();
}
