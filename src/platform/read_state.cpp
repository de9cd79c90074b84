/*
 * Shows how current a figure, cell or list is, and runs the periodic reads of a window. showFigure
 * keeps a figure's state and subject on its label and decides from them whether a failed read may
 * leave the old text standing; ReadNote builds the sentence for a failed read. followWhileShown
 * pairs a QTimer with a ShowingTimer, which starts and stops it as the widget shows and hides. The
 * calls after it find that partner through a property of the timer, so a timer made elsewhere is
 * left alone.
 */
#include "platform/read_state.h"
#include "platform/fill_reads.h"

#include "platform/seams.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QStringList>
#include <QTableWidgetItem>
#include <QTimer>
#include <QVariant>

namespace platform {

namespace {

// Kept as dynamic properties of the label; a label without them counts as NotRead with an empty
// subject.
const char* const kState = "qmFigureState";
const char* const kSubject = "qmFigureSubject";
const int kCellState = Qt::UserRole + 0x51;

void mark(QLabel* figure, bool notCurrent, const QString& tip = kNotCurrentTip) {
    QFont font = figure->font();
    if (font.italic() != notCurrent) {
        font.setItalic(notCurrent);
        figure->setFont(font);
    }
    if (notCurrent) {
        if (!qobject_cast<QGraphicsOpacityEffect*>(figure->graphicsEffect())) {
            auto* faded = new QGraphicsOpacityEffect(figure);
            faded->setOpacity(0.5);
            figure->setGraphicsEffect(faded);
        }
        figure->setToolTip(tip);
    } else {
        // Qt deletes the old effect when another is set, so nullptr also frees the fading one.
        if (qobject_cast<QGraphicsOpacityEffect*>(figure->graphicsEffect())) figure->setGraphicsEffect(nullptr);
        // Clears only the two tooltips set by this code, so a tooltip the caller gave a current
        // figure stays.
        if (figure->toolTip() == kNotCurrentTip || figure->toolTip() == kMovedTip) figure->setToolTip(QString());
    }
}

void setState(QLabel* figure, FigureState state, const QString& subject) {
    figure->setProperty(kState, int(state));
    figure->setProperty(kSubject, subject);
    mark(figure, state == FigureState::NotCurrent);
}

} // namespace

FigureState showFigure(QLabel* figure, const QString& subject, const std::optional<QString>& text) {
    if (!figure) return FigureState::NotRead;
    if (text) {
        figure->setText(*text);
        setState(figure, FigureState::Current, subject);
        return FigureState::Current;
    }
    const FigureState was = figureState(figure);
    // Old text may stay only for its own subject: after "BTC" read 5, a failed read of "BTC" keeps
    // the 5, marked, while a failed read of "ETH" clears it, so no figure stands under the wrong
    // subject.
    if (was != FigureState::NotRead && figureSubject(figure) == subject) {
        setState(figure, FigureState::NotCurrent, subject);
        return FigureState::NotCurrent;
    }
    figure->clear();
    setState(figure, FigureState::NotRead, subject);
    return FigureState::NotRead;
}

FigureState showFigure(QLabel* figure, const QString& subject, const std::optional<QString>& text, bool current) {
    const FigureState state = showFigure(figure, subject, text);
    // The first call stored the text as Current under this subject, so a second call without text,
    // as for a failed read, keeps it and turns it NotCurrent.
    return text && !current ? showFigure(figure, subject, std::nullopt) : state;
}

void markMoved(QLabel* figure) {
    if (!figure || figureState(figure) == FigureState::NotRead) return;
    // The subject is left as it is, so if its next read fails the text is still kept and the
    // tooltip changes to kNotCurrentTip.
    figure->setProperty(kState, int(FigureState::NotCurrent));
    mark(figure, true, kMovedTip);
}

void clearFigure(QLabel* figure) {
    if (!figure) return;
    figure->clear();
    setState(figure, FigureState::NotRead, QString());
}

void markCell(QTableWidgetItem* cell, FigureState state) {
    if (!cell) return;
    if (state == FigureState::NotRead) cell->setText(QString());
    cell->setData(kCellState, int(state));
    const bool notCurrent = state == FigureState::NotCurrent;
    QFont font = cell->font();
    font.setItalic(notCurrent);
    cell->setFont(font);
    QColor colour = cell->foreground().color();
    colour.setAlphaF(notCurrent ? 0.5f : 1.0f);
    cell->setForeground(colour);
    cell->setToolTip(notCurrent ? kNotCurrentTip : QString());
}

void markCellMoved(QTableWidgetItem* cell) {
    // A cell never marked reads as NotRead even when it holds text, so the text is checked too and
    // only an empty one is skipped.
    if (!cell || (cellState(cell) == FigureState::NotRead && cell->text().isEmpty())) return;
    markCell(cell, FigureState::NotCurrent);
    // Has to follow markCell, which sets kNotCurrentTip.
    cell->setToolTip(kMovedTip);
}

FigureState cellState(const QTableWidgetItem* cell) {
    if (!cell) return FigureState::NotRead;
    const QVariant v = cell->data(kCellState);
    return v.isValid() ? FigureState(v.toInt()) : FigureState::NotRead;
}

FigureState figureState(const QLabel* figure) {
    if (!figure) return FigureState::NotRead;
    const QVariant v = figure->property(kState);
    return v.isValid() ? FigureState(v.toInt()) : FigureState::NotRead;
}

QString figureSubject(const QLabel* figure) { return figure ? figure->property(kSubject).toString() : QString(); }

ReadNote::ReadNote(const QString& objectName, const QString& what, QWidget* parent) : QLabel(parent), what_(what) {
    setObjectName(objectName);
    setStyleSheet(QStringLiteral("color:rgb(255,91,91);"));
    hide();
}

void ReadNote::reset() {
    lastRead_ = {};
    failed_ = false;
    aside_.clear();
    say();
}

void ReadNote::readEnded(bool ok) { readEnded(ok, QString()); }

void ReadNote::readEnded(bool ok, const QString& what) {
    failed_ = !ok;
    failedWhat_ = what;
    // A failure leaves lastRead_ alone: a read that answered at 10:15:00 and then one that failed
    // give "shown as read at 10:15:00".
    if (ok) lastRead_ = Now();
    say();
}

void ReadNote::setAside(const QString& words) {
    if (words == aside_) return;
    aside_ = words;
    say();
}

void ReadNote::say() {
    QStringList words;
    if (failed_) words << sentence(failedWhat_.isEmpty() ? what_ : failedWhat_, lastRead_);
    if (!aside_.isEmpty()) words << aside_;
    if (words.isEmpty()) {
        clear();
        hide();
        return;
    }
    setText(words.join(QLatin1Char(' ')));
    show();
}

QString ReadNote::sentence(const QString& what, const QDateTime& lastRead) {
    if (!lastRead.isValid()) return what + QStringLiteral(" could not be read.");
    return what + QStringLiteral(" could not be read; shown as read at ") + lastRead.toString(QStringLiteral("HH:mm:ss")) +
           QLatin1Char('.');
}

namespace {

const char* const kFollow = "qmFollowWhileShown";

// Runs its timer while the panel shows, its switch is on and nothing holds
// it; at a restore a pass at once, unless the window's own read ran
// meanwhile.
class ShowingTimer final : public QObject {
public:
    ShowingTimer(QWidget* shown, QTimer* timer, std::function<void()> atShowing)
        : QObject(timer), shown_(shown), timer_(timer), atShowing_(std::move(atShowing)) {
        // The timer is this object's parent, so both end together; the property lets of() find
        // this object from the timer alone.
        timer->setProperty(kFollow, QVariant::fromValue(static_cast<QObject*>(this)));
        shown->installEventFilter(this);
    }

    static ShowingTimer* of(const QTimer* timer) {
        // The cast holds only while nothing but a ShowingTimer is stored under kFollow; a timer
        // without the property gives nullptr.
        return timer ? static_cast<ShowingTimer*>(timer->property(kFollow).value<QObject*>()) : nullptr;
    }

    void passRan() {
        // Cancels a pass queued by a restore, since the read has just been done.
        showingPass_ = false;
        if (runs()) timer_->start();  // the period begins again from now
    }
    void setOn(bool on) {
        on_ = on;
        if (!on) showingPass_ = false;
        sync();
    }
    void hold(bool held) {
        held_ = held;
        sync();
    }
    bool held() const { return held_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == shown_) {
            if (event->type() == QEvent::Show) {
                // Every showing reads again: what held the reads before is over.
                held_ = false;
                sync();
                // A restore (the window system's show) runs no show handler of
                // the window: the pass runs here. A showing of the window's own
                // (its opening, its card chosen) reads in its handlers.
                if (event->spontaneous() && on_ && !showingPass_) {
                    // The pass is queued, not run here, so the show event finishes first and
                    // passRan can still cancel it; the flag also keeps a second restore from
                    // queuing another.
                    showingPass_ = true;
                    QTimer::singleShot(0, this, [this] { showingPassNow(); });
                }
            } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
                // Hidden (closed, its card or tab left); a window minimised still shows.
                held_ = false;
                showingPass_ = false;
                timer_->stop();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool runs() const { return shown_->isVisible() && on_ && !held_; }
    void sync() {
        // A running timer is not started again, so repeated calls do not push its next tick away.
        if (!runs()) timer_->stop();
        else if (!timer_->isActive()) timer_->start();
    }
    void showingPassNow() {
        // passRan, the switch turned off or a hide may have cleared the flag since the pass was
        // queued.
        if (!showingPass_) return;
        showingPass_ = false;
        if (!runs()) return;
        // Started again before the pass, so the next tick is a full interval away and does not
        // follow close behind it.
        timer_->start();
        try {
            atShowing_();
        } catch (...) {
        }
    }

    QWidget* shown_;
    QTimer* timer_;
    std::function<void()> atShowing_;
    bool on_ = true;
    bool held_ = false;
    bool showingPass_ = false;
};

} // namespace

QTimer* followWhileShown(QWidget* shown, int intervalMs, const QString& name, std::function<void()> check,
                         std::function<void()> atShowing) {
    auto* timer = new QTimer(shown);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    // Each pass is marked while it runs (platform/fill_reads.h): it reads
    // nothing on the window thread.
    auto guarded = [timer](std::function<void()> pass) {
        // The catch keeps an exception of the pass out of Qt's event loop, and the timer goes on
        // ticking.
        return [pass = std::move(pass), timer] {
            // The cast needs the timer to remain a child of the widget it was made for.
            const QWidget* window = static_cast<QWidget*>(timer->parent())->window();
            const FollowPassRunning marked(window->objectName() + QLatin1Char('.') + timer->objectName());
            try {
                pass();
            } catch (...) {
            }
        };
    };
    // Copied before check is moved from on the next line; afterwards it could be empty.
    if (!atShowing) atShowing = check;
    QObject::connect(timer, &QTimer::timeout, timer, guarded(std::move(check)));
    // Owned by the timer. Nothing starts the timer here: it waits for a Show event of the widget,
    // or for a later call that finds the widget visible.
    new ShowingTimer(shown, timer, guarded(std::move(atShowing)));
    return timer;
}

bool followsShowing(const QTimer* follow) { return ShowingTimer::of(follow) != nullptr; }

void passRan(QTimer* follow) {
    if (ShowingTimer* t = ShowingTimer::of(follow)) t->passRan();
}

void setFollowing(QTimer* follow, bool on) {
    if (ShowingTimer* t = ShowingTimer::of(follow)) t->setOn(on);
}

void holdFollowing(QTimer* follow, bool held) {
    if (ShowingTimer* t = ShowingTimer::of(follow)) t->hold(held);
}

bool followingHeld(const QTimer* follow) {
    const ShowingTimer* t = ShowingTimer::of(follow);
    return t && t->held();
}

FollowHold::FollowHold(std::initializer_list<QTimer*> follows) {
    for (QTimer* t : follows) {
        // A guarded pointer, because a timer can be destroyed with its window during the hold; the
        // destructor then skips it.
        follows_ << QPointer<QTimer>(t);
        holdFollowing(t, true);
    }
}

FollowHold::~FollowHold() {
    for (const QPointer<QTimer>& t : follows_)
        if (t) holdFollowing(t, false);
}

} // namespace platform
