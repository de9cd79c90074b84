#pragma once
// Counts the showings of a window while it lives (the busy window shown by a
// command, say): each Show event the window takes, whatever shows it.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace testing_support {

class ShowCounter : public QObject {
public:
    explicit ShowCounter(QWidget* window = nullptr) { watch(window); }
    ~ShowCounter() override {
        if (window_) window_->removeEventFilter(this);
    }
    ShowCounter(const ShowCounter&) = delete;
    ShowCounter& operator=(const ShowCounter&) = delete;

    void watch(QWidget* window) {
        if (window_) window_->removeEventFilter(this);
        window_ = window;
        if (window_) window_->installEventFilter(this);
    }
    int shown() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == window_ && e->type() == QEvent::Show) ++shown_;
        return false;
    }

private:
    QPointer<QWidget> window_;
    int shown_ = 0;
};

} // namespace testing_support
