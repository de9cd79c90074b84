// The guard of the test programs (support/guard.h): a modal run in which the
// test stands still is ended and fails the test, naming the windows and the
// steps; a wait longer than the step limit ends at it, naming its place; a
// window thread blocked for good ends the test program with the message.
#include "platform/seams.h"
#include "platform/window_base.h"
#include "support/fake_seams.h"
#include "support/guard.h"
#include "support/wait.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <future>
#include <source_location>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

using testing_support::ShortStepLimit;
using testing_support::waitUntil;

// The failures `run` adds on this thread, kept from the test's own result.
template <class Run>
std::vector<::testing::TestPartResult> failuresOf(Run&& run) {
    ::testing::TestPartResultArray caught;
    {
        const ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &caught);
        run();
    }
    std::vector<::testing::TestPartResult> failures;
    for (int i = 0; i < caught.size(); ++i) failures.push_back(caught.GetTestPartResult(i));
    return failures;
}

// Whether the one failure says `text`.
bool says(const std::vector<::testing::TestPartResult>& failures, const std::string& text) {
    return failures.size() == 1 && std::string(failures.front().message()).find(text) != std::string::npos;
}

std::string messages(const std::vector<::testing::TestPartResult>& failures) {
    std::string all;
    for (const auto& f : failures) all += std::string(f.message()) + "\n";
    return all;
}

// Windows run modally by the test's own code, one inside the other, that
// nobody ends: the guard ends both, the innermost first, and names them.
TEST(TestGuard, EndsModalRunsInWhichTheTestStandsStillNamingThemAndTheLastStep) {
    const ShortStepLimit limit(600);
    platform::WindowBase outer(QStringLiteral("FormOuter")), inner(QStringLiteral("FormInner"));
    int outerResult = -1, innerResult = -1;
    const std::source_location wait = std::source_location::current();
    QElapsedTimer took;
    took.start();
    const auto failures = failuresOf([&] {
        ASSERT_TRUE(waitUntil([] { return true; }, 1000, wait));
        QTimer::singleShot(0, &outer, [&] { innerResult = inner.exec(); });
        outerResult = outer.exec();
    });
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(innerResult, QDialog::Rejected);
    EXPECT_EQ(outerResult, QDialog::Rejected);
    EXPECT_FALSE(outer.isVisible());
    EXPECT_FALSE(inner.isVisible());
    EXPECT_TRUE(says(failures, "test: TestGuard.EndsModalRunsInWhichTheTestStandsStillNamingThemAndTheLastStep")) << messages(failures);
    EXPECT_TRUE(says(failures, "running modally (as the window thread saw it last): FormOuter > FormInner")) << messages(failures);
    EXPECT_TRUE(says(failures, "the last step to end: the wait (platform/test_guard_test.cpp:" + std::to_string(wait.line()) + ")")) << messages(failures);
}

// A dialog run through the fake seams' ExecModal (not a window of ours) is a
// step of its own, ended the same way.
TEST(TestGuard, EndsARunOfTheFakeSeamsNamingItsStep) {
    const ShortStepLimit limit(600);
    testing_support::fakes().dialogs.setModalHandler([](QDialog* d) { return d->exec(); });
    QDialog plain;
    plain.setObjectName(QStringLiteral("FormPlain"));
    int result = -1;
    const auto failures = failuresOf([&] { result = platform::ExecModal(&plain); });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(says(failures, "steps: the modal run of FormPlain")) << messages(failures);
    EXPECT_TRUE(says(failures, "running modally (as the window thread saw it last): FormPlain")) << messages(failures);
}

// A wait longer than the limit ends at it and fails at its own place.
TEST(TestGuard, EndsAWaitLongerThanTheLimitAtItsPlace) {
    const ShortStepLimit limit(600);
    bool waited = true;
    const std::source_location wait = std::source_location::current();
    QElapsedTimer took;
    took.start();
    const auto failures = failuresOf([&] { waited = waitUntil([] { return false; }, 60000, wait); });
    EXPECT_FALSE(waited);
    EXPECT_LT(took.elapsed(), 10000);
    ASSERT_TRUE(says(failures, "the wait outlasted the step limit")) << messages(failures);
    EXPECT_TRUE(std::string(failures.front().file_name()).ends_with("platform/test_guard_test.cpp"));
    EXPECT_EQ(failures.front().line_number(), int(wait.line()));
}

// The window thread blocked for good (here on a promise nobody keeps, as on
// a lock nobody releases): the watchdog ends the test program with the test's
// name and what the thread does.
TEST(TestGuardDeathTest, EndsTheTestProgramWhenTheWindowThreadIsBlockedForGood) {
    // The child runs this program anew, the guard's threads included.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const ShortStepLimit limit(600);
            std::promise<void> never;
            never.get_future().wait();
        },
        ::testing::ExitedWithCode(1),
        "TestGuardDeathTest.EndsTheTestProgramWhenTheWindowThreadIsBlockedForGood: no step began or ended .* it is blocked, "
        "waiting for a lock");
}

} // namespace
