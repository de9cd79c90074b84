/*
 * Implements the doubles that stand behind the platform's seams during tests. installFakes()
 * points the seams at the one Fakes instance, after which program code that goes through them
 * reads the test's clock, shows its dialogs to a recorder and draws predictable numbers. Tests
 * steer the same objects through fakes(), queueing answers beforehand and reading the records
 * afterwards. The clock, the dialogs and the random source each guard their state with a mutex of
 * their own, and the dialogs call a test's callbacks only after releasing it.
 */
#include "support/fake_seams.h"

#include "platform/codepage.h"
#include "platform/config.h"
#include "support/guard.h"
#include "support/test_config.h"

#include <QDialog>

namespace testing_support {

namespace {
// The monotonic clock's start, on the world's time: far from the epoch, so
// that a monotonic time taken for a date shows.
constexpr qint64 kMonotonicStartMs = 1500000000000LL;
} // namespace

// The caller holds mutex_, which is not recursive, so this must not lock it again. An invalid
// fixed_ means that the machine's time is followed.
QDateTime FakeClock::worldLocked() const { return fixed_.isValid() ? fixed_ : QDateTime::currentDateTime(); }
QDateTime FakeClock::now() const {
    std::lock_guard l(mutex_);
    return worldLocked().addMSecs(stepMs_);
}
qint64 FakeClock::monotonicMs() const {
    std::lock_guard l(mutex_);
    // Steps are left out here: with the world at 1500000060000 ms this gives 60000, whatever
    // step() did to the wall clock.
    return worldLocked().toMSecsSinceEpoch() - kMonotonicStartMs;
}
// Both times come from one look at the world under one lock; separate calls of now() and
// monotonicMs() could have time pass, or a test's change fall, between them.
platform::Instant FakeClock::read() const {
    std::lock_guard l(mutex_);
    const QDateTime world = worldLocked();
    return {world.addMSecs(stepMs_), world.toMSecsSinceEpoch() - kMonotonicStartMs};
}
QDateTime FakeClock::unstepped() const {
    std::lock_guard l(mutex_);
    return worldLocked();
}
// An invalid `t` puts the clock back to following the machine's time.
void FakeClock::set(const QDateTime& t) {
    std::lock_guard l(mutex_);
    fixed_ = t;
    stepMs_ = 0;
}
void FakeClock::advance(qint64 seconds) {
    std::lock_guard l(mutex_);
    // A clock that followed the machine's time is pinned by this. The steps stay: set to 12:00:00,
    // stepped by 30 and advanced by 60, the world stands at 12:01:00 and the wall clock at
    // 12:01:30.
    fixed_ = worldLocked().addSecs(seconds);
}
void FakeClock::step(qint64 seconds) {
    std::lock_guard l(mutex_);
    // Steps add up, and a negative one sets the wall clock back.
    stepMs_ += 1000 * seconds;
}
void FakeClock::reset() {
    std::lock_guard l(mutex_);
    fixed_ = {};
    stepMs_ = 0;
}

void FakeDialogs::message(platform::MessageKind kind, const QString& text) {
    std::function<void(const Shown&)> observer;
    {
        std::lock_guard l(mutex_);
        messages_.append({kind, text});
        // The observer is copied under the lock and called without it, so it may call this object
        // again, say texts(), without a deadlock. It finds the message already recorded.
        observer = observer_;
    }
    if (observer) observer({kind, text});
}
bool FakeDialogs::ask(const QString& text) {
    std::function<void(const QString&)> observer;
    {
        std::lock_guard l(mutex_);
        observer = questionObserver_;
    }
    // Running before the answer is taken, the observer can still queue one with answerNext() for
    // this very question, which is not yet in questions().
    if (observer) observer(text);
    std::lock_guard l(mutex_);
    questions_.append(text);
    if (answers_.empty()) return true;
    const bool a = answers_.front();
    answers_.pop_front();
    return a;
}
int FakeDialogs::exec(QDialog* dialog) {
    std::function<int(QDialog*)> h;
    { std::lock_guard l(mutex_); h = modal_; }
    // Without a handler the dialog is not run at all; 0 is the value of QDialog::Rejected.
    if (!h) return 0;
    // A run the test never ends is ended by the guard, which names it.
    const Step step(QStringLiteral("the modal run of ") +
                        (dialog->objectName().isEmpty() ? QString::fromLatin1(dialog->metaObject()->className()) : dialog->objectName()),
                    dialog);
    return h(dialog);
}
QString FakeDialogs::chooseFile(platform::FileChoice, const QString& title, const QString&) {
    std::lock_guard l(mutex_);
    fileChoices_.append(title);
    if (files_.empty()) return {};
    const QString f = files_.front();
    files_.pop_front();
    return f;
}
QStringList FakeDialogs::fileChoices() const { std::lock_guard l(mutex_); return fileChoices_; }
void FakeDialogs::chooseNext(const QString& path) { std::lock_guard l(mutex_); files_.push_back(path); }
QList<FakeDialogs::Shown> FakeDialogs::messages() const { std::lock_guard l(mutex_); return messages_; }
QStringList FakeDialogs::texts() const {
    std::lock_guard l(mutex_);
    QStringList t;
    for (const auto& m : messages_) t << m.text;
    return t;
}
QStringList FakeDialogs::questions() const { std::lock_guard l(mutex_); return questions_; }
void FakeDialogs::answerNext(bool yes) { std::lock_guard l(mutex_); answers_.push_back(yes); }
void FakeDialogs::dropAnswers() { std::lock_guard l(mutex_); answers_.clear(); }
void FakeDialogs::setModalHandler(std::function<int(QDialog*)> handler) { std::lock_guard l(mutex_); modal_ = std::move(handler); }
void FakeDialogs::setMessageObserver(std::function<void(const Shown&)> observer) {
    std::lock_guard l(mutex_);
    observer_ = std::move(observer);
}
void FakeDialogs::setQuestionObserver(std::function<void(const QString&)> observer) {
    std::lock_guard l(mutex_);
    questionObserver_ = std::move(observer);
}
void FakeDialogs::clear() {
    std::lock_guard l(mutex_);
    messages_.clear();
    questions_.clear();
    answers_.clear();
    fileChoices_.clear();
    files_.clear();
    // Handlers and observers often capture a test's local variables, so they must not outlive the
    // test that set them.
    modal_ = nullptr;
    observer_ = nullptr;
    questionObserver_ = nullptr;
}

quint64 FakeRandom::below(quint64 bound) {
    std::lock_guard l(mutex_);
    quint64 v;
    if (!queued_.empty()) { v = queued_.front(); queued_.pop_front(); }
    else v = counter_++;
    // A bound of 0 gives 0 instead of dividing by zero, though the value is used up. A queued 7
    // with bound 5 gives 2.
    return bound ? v % bound : 0;
}
void FakeRandom::queue(quint64 v) { std::lock_guard l(mutex_); queued_.push_back(v); }

void Fakes::reset() {
    clock.reset();
    internet.setOnline(true);
    dialogs.clear();
    program.clear();
}

// Built at the first call and kept until the program exits, so the addresses installFakes() hands
// to the seams stay valid throughout the tests.
Fakes& fakes() {
    static Fakes f;
    return f;
}

void installFakes() {
    auto& f = fakes();
    auto& s = platform::seams();
    s.clock = &f.clock;
    s.internet = &f.internet;
    s.dialogs = &f.dialogs;
    s.random = &f.random;
    s.program = &f.program;
    platform::Config::setCurrent(testConfig());
    platform::CodePage::setCurrent(QStringLiteral("windows-1252"));
}

} // namespace testing_support
