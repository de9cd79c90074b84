#pragma once
// Test doubles for the platform seams. The test main installs one instance of
// each before any test runs; tests adjust them through fakes().
#include "platform/seams.h"

#include <QStringList>
#include <mutex>
#include <deque>
#include <functional>
#include <vector>

namespace testing_support {

// The time the world keeps (the machine's, or standing where a test set
// it), and the client's two clocks: the monotonic one follows the world's
// time from an arbitrary start; the wall clock is the world's time moved by
// every step the test gave it. The exchange in tests keeps the world's time
// (unstepped()).
class FakeClock final : public platform::Clock {
public:
    QDateTime now() const override;        // the wall clock
    qint64 monotonicMs() const override;   // never stepped
    platform::Instant read() const override;
    // Time stands at `t` from now on, on every clock (the steps so far are
    // forgotten): a test's starting point.
    void set(const QDateTime& t);
    // Time passes: the world's and both of the client's clocks move
    // `seconds` on, and stand there.
    void advance(qint64 seconds);
    // The client's wall clock is stepped by `seconds` (a time service or a
    // person setting it): the monotonic clock and the world's time stay.
    void step(qint64 seconds);
    // The world's time without the client's steps.
    QDateTime unstepped() const;
    // Back to following the real clock, without steps.
    void reset();
private:
    QDateTime worldLocked() const;
    mutable std::mutex mutex_;
    QDateTime fixed_;
    qint64 stepMs_ = 0;
};

class FakeInternet final : public platform::Internet {
public:
    bool isOnline() override { return online_.load(); }
    void setOnline(bool on) { online_.store(on); }
private:
    std::atomic<bool> online_{true};
};

// Records every message and question; answers questions from a queue
// (default Yes) and modal windows through an optional handler (default: 0).
// A modal run through the handler is a step of the guard (support/guard.h):
// when the test stands still in it, the guard ends it and fails the test.
class FakeDialogs final : public platform::Dialogs {
public:
    struct Shown { platform::MessageKind kind; QString text; };
    void message(platform::MessageKind kind, const QString& text) override;
    bool ask(const QString& text) override;
    int exec(QDialog* dialog) override;
    // Records the title; answers from a queue (default: cancelled, empty).
    QString chooseFile(platform::FileChoice kind, const QString& title, const QString& filter) override;

    QList<Shown> messages() const;
    QStringList texts() const;      // message texts, in order
    QStringList questions() const;
    void answerNext(bool yes);
    // Drops the answers queued that no question took.
    void dropAnswers();
    QStringList fileChoices() const;  // titles of the file dialogs shown, in order
    void chooseNext(const QString& path);
    void setModalHandler(std::function<int(QDialog*)> handler);
    // Called (on the showing thread) with each message as it is shown.
    void setMessageObserver(std::function<void(const Shown&)> observer);
    // Called (on the asking thread) with each question as it is asked, before
    // it is answered.
    void setQuestionObserver(std::function<void(const QString&)> observer);
    void clear();
private:
    mutable std::mutex mutex_;
    QList<Shown> messages_;
    QStringList questions_;
    std::deque<bool> answers_;
    QStringList fileChoices_;
    std::deque<QString> files_;
    std::function<int(QDialog*)> modal_;
    std::function<void(const Shown&)> observer_;
    std::function<void(const QString&)> questionObserver_;
};

class FakeRandom final : public platform::Randomness {
public:
    quint64 below(quint64 bound) override;
    // Queue values to return next (taken modulo bound); otherwise counts up.
    void queue(quint64 v);
private:
    std::mutex mutex_;
    std::deque<quint64> queued_;
    quint64 counter_ = 0;
};

// Records the program's own ends of the run instead of leaving the event loop.
class FakeProgram final : public platform::Program {
public:
    void end(int code) override { codes_.push_back(code); }
    int ends() const { return int(codes_.size()); }
    int lastCode() const { return codes_.empty() ? -1 : codes_.back(); }
    void clear() { codes_.clear(); }
private:
    std::vector<int> codes_;
};

struct Fakes {
    FakeClock clock;
    FakeInternet internet;
    FakeDialogs dialogs;
    FakeRandom random;
    FakeProgram program;
    // Restores every fake to its default (online, real time, no messages).
    void reset();
};

Fakes& fakes();

// Puts the fakes into the program's seams and sets the test configuration and
// code page: what every test or benchmark program does before its first case.
void installFakes();

} // namespace testing_support
