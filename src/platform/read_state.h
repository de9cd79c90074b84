#pragma once
// What a window shows of a read that failed: a figure (a price, a balance)
// keeps the text last read for the same subject, marked as not current, or
// shows nothing when it was never read for it; a list says under itself that
// its last read failed. Nothing read is ever shown as a figure (a 0, an empty
// list, "no orders").
#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <optional>

class QTableWidgetItem;

namespace platform {

enum class FigureState {
    NotRead,     // nothing read for its subject: the figure shows nothing
    Current,     // its last read answered
    NotCurrent,  // its last read failed: the text of the read before, marked
};

// Shows what a read of `subject` (a market, a currency) gave for `figure`:
// `text` when it answered, nullopt when it failed. A failed read keeps the
// text shown for the same subject, marked as not current (italic, faded, its
// tooltip saying so); a figure of another subject, or never read, shows
// nothing. The state it is in afterwards.
FigureState showFigure(QLabel* figure, const QString& subject, const std::optional<QString>& text);
// A figure of a shared read, which keeps its last answer with its state: as
// above, and `text` marked as not current while that read is not `current`.
FigureState showFigure(QLabel* figure, const QString& subject, const std::optional<QString>& text, bool current);
// Nothing shown and nothing read (a new showing, an investor's own new choice).
void clearFigure(QLabel* figure);
FigureState figureState(const QLabel* figure);
// The subject of the text shown (empty when nothing was read).
QString figureSubject(const QLabel* figure);
// The tooltip of a figure whose last read failed.
inline const QString kNotCurrentTip = QStringLiteral("Not current: the exchange did not answer its last read");
// A figure a command of this program changed (platform/balance_moves.h): the
// text shown stays, marked as not current, its tooltip saying why, until its
// next read shows it. A figure never read for its subject stays as it is.
void markMoved(QLabel* figure);
// The tooltip of such a figure.
inline const QString kMovedTip = QStringLiteral("Not current: changed by your last command; it is being read again");

// A grid cell that shows a figure, in the state its row's figure is in: the
// text the caller gives (nothing when NotRead), marked as a figure label is
// when NotCurrent (italic, faded, the tooltip). The row keeps the figure and
// its state; the cell only shows them.
void markCell(QTableWidgetItem* cell, FigureState state);
FigureState cellState(const QTableWidgetItem* cell);
// A cell whose figure a command of this program changed: NotCurrent, its
// tooltip kMovedTip (markMoved).
void markCellMoved(QTableWidgetItem* cell);

// The word under a list (or a group of figures) on its last read: hidden
// while the read answered; after a read that failed, "<what> could not be
// read." when nothing was read since the list was opened, or "<what> could
// not be read; shown as read at <hh:mm:ss>." with the time of the last read
// that answered (platform::Now()). One line; a list puts it beside its
// commands, where its showing moves none of them.
class ReadNote : public QLabel {
    Q_OBJECT
public:
    // `what` starts the sentence ("The open orders").
    ReadNote(const QString& objectName, const QString& what, QWidget* parent = nullptr);
    // A new showing of the list: nothing read, nothing said.
    void reset();
    // A read whose answer the window took (or, failing, did not take) ended.
    void readEnded(bool ok);
    // The same, a failed read said with `what` instead of the note's own
    // (what the answer lacked, say).
    void readEnded(bool ok, const QString& what);
    bool failed() const { return failed_; }
    // Words on what the rows shown were judged by, beside the list's own
    // read (a shared read that failed, rows left out for a figure not
    // read): said after the sentence of a failed read, or alone while the
    // read answered. Empty: none. A new showing (reset) says none.
    void setAside(const QString& words);
    QString aside() const { return aside_; }
    // The sentence for a failed read (`lastRead` invalid: nothing read yet).
    static QString sentence(const QString& what, const QDateTime& lastRead);

private:
    void say();
    QString what_;
    QString failedWhat_;  // what the last failed read is said with (empty: what_)
    QDateTime lastRead_;
    bool failed_ = false;
    QString aside_;
};

// The one periodic read of a window: a timer (a child of `shown`, object
// name `name`) that runs `check` every `intervalMs` while `shown` shows,
// from its showing until it is hidden (its window closed or hidden, its
// card or tab left). A window minimised still shows: its reads go on.
// Every showing reads at once: a showing of the window's own (its opening,
// its card chosen) in the handlers that show it, which end with passRan; a
// restore (the window system's show, which runs none of them) through the
// timer, just after the restore, unless the window's own read ran
// meanwhile. `atShowing`, when given, is that pass instead of `check` (a
// countdown whose tick is not itself a read). A check that throws runs
// again at the next tick. No window starts or stops such a timer itself: it
// uses the calls below.
QTimer* followWhileShown(QWidget* shown, int intervalMs, const QString& name, std::function<void()> check,
                         std::function<void()> atShowing = {});

// For a timer of followWhileShown:
// Whether it is one (every periodic read of a window is).
bool followsShowing(const QTimer* follow);
// The window's own read of what it follows ran just now (its showing's
// read, a selection's): no pass at once for a restore under way, and the
// period begins again from now while the timer runs.
void passRan(QTimer* follow);
// The investor's switch of the read (an "Auto refresh" box): off, no pass
// runs, at a showing neither; on, it runs while `shown` shows.
void setFollowing(QTimer* follow, bool on);
// Held by the window's own work (a selection under way, a window opened over
// it for it): no pass runs until it is released, or until the next showing
// of `shown` (a restore included), which always reads again.
void holdFollowing(QTimer* follow, bool held);
bool followingHeld(const QTimer* follow);
// Holds the timers given for its lifetime (released at its end).
class FollowHold {
public:
    explicit FollowHold(std::initializer_list<QTimer*> follows);
    ~FollowHold();
    FollowHold(const FollowHold&) = delete;
    FollowHold& operator=(const FollowHold&) = delete;

private:
    QList<QPointer<QTimer>> follows_;
};

} // namespace platform
