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

class FakeClock final : public platform::Clock {
public:
    QDateTime now() const override;
    void set(const QDateTime& t);
    void advance(qint64 seconds);
    // Back to following the real clock.
    void reset();
private:
    mutable std::mutex mutex_;
    QDateTime fixed_;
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
