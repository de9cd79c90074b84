#pragma once
// A database statement held on its way: a read of a window's worker (or of a
// follower's pass) that answers only after what the test does meanwhile on
// the window thread. Another client's lock or a slow server, as the window
// meets them.
#include "core/database.h"
#include "support/guard.h"

#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace testing_support {

class HeldStatement {
public:
    using Match = std::function<bool(const QString& sql)>;
    // Once armed (at once unless `armed` is false), the first statement made
    // off the thread that made this object (the window thread) whose text
    // `matches` waits before it runs until release() (or half the step
    // limit). A matching statement made on that thread runs, and is noted.
    HeldStatement(db::Database& database, Match matches, bool armed = true) : database_(database) {
        state_->armed = armed;
        QThread* const windowThread = QThread::currentThread();
        database_.setStatementObserver([s = state_, matches = std::move(matches), windowThread](const QString& sql, int) {
            if (!matches(sql)) return;
            std::unique_lock l(s->m);
            if (QThread::currentThread() == windowThread) {
                s->onWindowThread = true;
                return;
            }
            if (!s->armed || s->held) return;
            s->held = true;
            s->thread = QThread::currentThread();
            s->changed.wait_for(l, std::chrono::milliseconds(stepLimitMs() / 2), [&] { return s->released; });
        });
    }
    // A statement whose text contains `part`.
    HeldStatement(db::Database& database, const QString& part, bool armed = true)
        : HeldStatement(database, [part](const QString& sql) { return sql.contains(part); }, armed) {}
    ~HeldStatement() {
        release();
        database_.setStatementObserver(nullptr);
    }
    HeldStatement(const HeldStatement&) = delete;
    HeldStatement& operator=(const HeldStatement&) = delete;

    void arm() {
        std::lock_guard l(state_->m);
        state_->armed = true;
    }
    // A statement was held (it may have been released since).
    bool held() const {
        std::lock_guard l(state_->m);
        return state_->held;
    }
    // A matching statement ran on the window thread.
    bool madeOnWindowThread() const {
        std::lock_guard l(state_->m);
        return state_->onWindowThread;
    }
    // The thread whose statement was held (compared, never reached into).
    const QThread* thread() const {
        std::lock_guard l(state_->m);
        return state_->thread;
    }
    void release() {
        std::lock_guard l(state_->m);
        state_->released = true;
        state_->changed.notify_all();
    }

private:
    struct State {
        mutable std::mutex m;
        std::condition_variable changed;
        bool armed = true, held = false, onWindowThread = false, released = false;
        const QThread* thread = nullptr;
    };
    db::Database& database_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace testing_support
