// The main of the checks that read the program's sources: no application, no
// window thread, no fake seams; a check reads src/ (one reading shared by all,
// support/program_sources.h) and follows it, which takes seconds of
// processor time and longer on a loaded machine. So no step limit of the
// guard applies; a check that never ends (a loop in its own following) is
// ended by this program's watchdog, which names it, QM_SOURCE_CHECK_LIMIT_S
// seconds after it began: well under CTest's time-out, and far above what a
// check takes on a loaded machine.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

class Watchdog final : public ::testing::EmptyTestEventListener {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog() override {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    void OnTestStart(const ::testing::TestInfo& test) override {
        {
            std::lock_guard lock(mutex_);
            running_ = std::string(test.test_suite_name()) + "." + test.name();
            deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(QM_SOURCE_CHECK_LIMIT_S);
        }
        changed_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        {
            std::lock_guard lock(mutex_);
            running_.clear();
        }
        changed_.notify_all();
    }
    void watch() {
        std::unique_lock lock(mutex_);
        while (!ending_) {
            if (running_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const std::string test = running_;
            if (changed_.wait_until(lock, deadline_, [&] { return ending_ || running_ != test; })) continue;
            std::fprintf(stderr, "%s ran for more than %d s: ended by the watchdog of the source checks\n",
                         test.c_str(), QM_SOURCE_CHECK_LIMIT_S);
            std::fflush(stderr);
            std::fflush(stdout);
            std::_Exit(1);
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_;
    std::chrono::steady_clock::time_point deadline_;
    bool ending_ = false;
    std::thread thread_;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return RUN_ALL_TESTS();
}
