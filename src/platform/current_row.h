#pragma once
// A grid or list whose panel shows its current row, and whose commands act on
// that row: the panel follows the current row however it moves (a click, the
// arrow and page keys, type-ahead, a drag, the window's own movement
// commands, a reload, a sort, the removal of rows), so that the row a
// command reads (currentRow()) is always the row the panel shows.
//
// followCurrentRow(view, show) calls show(row, change) once for each new
// current row (row -1: no row is current, the panel is emptied):
//
//   - a click on a row shows it (Clicked), also when it is the current row
//     already (a click runs what it always ran); the press that made it
//     current shows nothing of its own, so a click shows once;
//   - any other move of the current row by the investor shows it at once
//     (Moved): keys, type-ahead, a drag or a right click (once the button is
//     released), the window's movement commands through select();
//   - the window's own changes of the rows go through reload() (or select()
//     and quietly()): they show the resulting current row once (Reloaded),
//     never the rows it passes through while the grid is refilled;
//   - a current row the window leaves behind without saying so (its rows
//     removed, the model reset) is shown once the window thread is back in
//     its event loop, or emptied when no row is current any more.
//
// A row is current only by the investor's click or key or by the window's
// own choice (select(), a refill): the current row is the row highlighted
// (the view selects one row at a time, whole rows of a grid). The view moves
// its current index by itself at times without highlighting the row: at a
// focus change while none is current (the window brought to the front, Tab,
// a popup closed), which the follower keeps from happening, and onto the
// neighbour of a removed current row. Such a row is no current row: it is
// not shown, and currentRow()/currentKey() say none, so no command acts on
// it.
//
// A handler that reloads its own grid or moves its current row (a list that
// is read again after the shown row was marked read) does so through
// reload()/select() like any other code: the follower never calls a show
// from inside a reload or select of the same view.
//
// Inside a fill (reload(), refill(), quietly()) the window changes the rows;
// the row current afterwards is chosen only by the follower: refill()'s rule,
// or select()/selectQuietly() called inside. A row the window's own code
// makes current there by other means (the grid's selectRow, setCurrentCell,
// setCurrentRow, its selection model...) is a row neither the investor nor
// the fill rule chose: it is refused (none is current, the panel empties),
// said in the diagnostic output and kept for the tests
// (rowsMadeCurrentUnasked()). The current row removed while the window
// changes the rows leaves none current, as it does outside a fill: the
// neighbour the view moves to is no choice either.
//
// A grid that is read again while it shows (a timer, a worker, a command's
// reload, the investor's own filter or search) is filled through refill():
// the row current afterwards is the row of the key current before (the row
// the investor clicked while the read ran included) while that key is still
// listed, wherever its row is now; none when it is gone (no other entry takes
// its place unasked, and no remembered position chooses one). A row's key is
// its identity (an order id, an entry id, a coin), in a column's text or in
// the data a column's item holds (keyIn()).
//
// Only the follower decides that a fill is an opening, which makes the first
// entry current; a caller never passes it. A fill opens when it is the first
// after the view is shown (its window opened, its card or tab chosen: the
// follower watches the view's surroundings shown and hidden, not the view
// hidden by its window's own code; a fill made while they are hidden, for the
// card about to open, opens that showing and the showing then does not open
// again), the first of another list than the last fill's (listing(): a mode,
// an account the window sets), or the first after the investor opened the
// card or mode again through its entry while it shows (opening(), called only
// where that card or mode is shown, which
// RowsMadeCurrent.AnOpeningOnlyWhereACardOrModeIsShown checks in the
// sources). An opening that lists no entry leaves that to the next fill. Any
// other fill, whatever runs it (a command, a timer, a worker, a search or a
// filter), is a refill.
//
// The investor's choice is the one truth of a showing: a row he chooses (a
// click, a key, the window's movement commands) at any moment of it, also
// among the rows of an earlier showing still listed while its first read
// runs, ends the opening that waits: no fill of that showing replaces it,
// the next one keeps it by its key (none when it is gone), and no openAt()
// entry takes its place. A read of the rows that fails (readFailed()) ends a
// waiting opening too while the view lists an entry: the rows and the row
// current (or none) stay the showing's, and no later search, filter or
// refresh opens them. The window restored after being minimised (a
// spontaneous show, which the window system sends), brought to the front or
// uncovered is no new showing: the follower opens nothing for it, and a
// window's show handler acts only on a real opening (not
// QShowEvent::spontaneous()), so the row, card, mode and entry chosen stay.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAbstractItemView;

namespace platform {

// How the row to show became the current row.
enum class RowChange {
    Clicked,   // a click on the row
    Moved,     // any other move of the investor: keys, type-ahead, a drag, the window's movement commands
    Reloaded,  // the window refilled the rows or chose the current row itself
};

class CurrentRowFollower final : public QObject {
public:
    using Show = std::function<void(int row, RowChange change)>;

    // Follows `view` (a QTableWidget or QListWidget; its model and selection
    // model stay those it has now) until the view goes.
    CurrentRowFollower(QAbstractItemView* view, Show show);

    // Makes `row` the current row, selected as the view selects a row (none
    // when out of range), and shows it once, also when it was current.
    void select(int row, RowChange change = RowChange::Moved);
    // Runs `refill` (which may empty, refill, sort and choose the current row)
    // without showing any row it passes, then shows the current row once. It
    // is a fill: an opening that waits for one is done when it lists an entry.
    void reload(const std::function<void()>& refill);
    // Runs `change`, a change of the rows or a move of the current row
    // (through select() inside it) that is part of the window showing a row
    // itself: nothing is shown for it, and the current row afterwards counts
    // as shown.
    void quietly(const std::function<void()>& change);
    // Makes `row` current as select() does (none when out of range), as part
    // of the window showing that row itself: nothing is shown for it.
    void selectQuietly(int row);

    // Where a row's key is: the `role` data of the item in `column` (by
    // default the text of column 0).
    void keyIn(int column, int role = Qt::DisplayRole);
    // The column of the current cell when a row is made current while no cell
    // is (the first shown column by default): a grid whose commands act on
    // its current cell.
    void startInColumn(int column);
    // The key of `row` (empty when there is no such row or it has none).
    QString keyOf(int row) const;
    // The key of the current row (empty when no row is current).
    QString currentKey() const;

    // The investor opened the view's card or mode through its entry (the
    // card's menu entry, the mode's switch), also while it shows: the next
    // fill is an opening. Called only where that card or mode is shown (or in
    // a show handler); never by a command, a timer, a worker, a search or a
    // filter, whose fills are refills.
    void opening();
    // What the rows are a list of, for a view that shows more than one (the
    // window's mode, the account or kind of entry it lists; empty at first):
    // the first fill of another list than the last fill's is an opening. A
    // search or a filter lists the same list, fewer of it: it is never named
    // as another.
    void listing(const QString& list);
    // The entry the next opening makes current when it lists it (the entry
    // the window showed last, shown again at its opening), instead of the
    // first. It makes no fill an opening, and a refill ignores it.
    void openAt(const QString& key);
    // A read of the rows ended without a fill (it failed; the window keeps
    // the rows shown): an opening that waits for it is done when the view
    // lists an entry, so that no later fill opens the rows the investor has
    // been choosing from. Nothing listed: the next fill opens the showing.
    void readFailed();
    // Notes the key of the current row for the next refill, for a window
    // that empties its rows before it has the new ones. A row the investor
    // chooses before that refill replaces it.
    void holdKey();
    // Fills the rows through `fillRows` as reload() does and then makes
    // current, at an opening (above), the first entry (or openAt()'s);
    // otherwise the row of the key current before (or held) while it is
    // listed, and none when it is gone.
    void refill(const std::function<void()>& fillRows);

    // The row the panel shows (-1: none).
    int shownRow() const;
    // The current row: the row highlighted as the current one (-1: none). A
    // command that acts on a row reads it here (or its key, currentKey()),
    // never the view's own current index, which the view may move to a row
    // it does not highlight.
    int currentRow() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void currentRowChanged();
    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void run(int row, RowChange change);
    void setCurrent(int row, int keptColumn = -1);
    void syncLater(RowChange change);
    void sync();
    bool consistent(int current) const;
    bool pressing() const;
    // Inside a fill: a row made current by other means than the follower's
    // is refused. True when it refused one.
    bool refusedUnasked();
    // The view's surroundings (its parent and the parent's ancestors) are
    // shown: the view is shown unless the window hides it itself.
    bool surroundingsShown() const;
    // Watches the view's ancestors being shown and hidden (again after a new parent).
    void watchSurroundings();
    // The surroundings shown or hidden outside a fill: a showing begins or ends.
    void showingChanged();
    // The next fill is an opening.
    bool opensNow() const;
    // No opening waits any more (the investor chose, a read failed over entries).
    void openingDone();
    // A row with a key is listed.
    bool listsEntry() const;
    // Runs `body` as a fill (told whether it opens), then keeps what it did
    // for the next fill's opening and shows the current row once.
    void fill(const std::function<void(bool opening)>& body);

    QAbstractItemView* view_;
    QObject* viewObject_;  // the view and its viewport as the events name them
    QObject* viewport_;
    Show show_;
    QPersistentModelIndex shown_;  // the row shown (follows moves of the rows)
    bool showing_ = false;         // a row is shown (its index may be gone since)
    int quiet_ = 0;                // inside reload/select/quietly
    int setting_ = 0;              // the follower itself sets the current row
    QPersistentModelIndex chosen_; // the current row as the follower or the investor made it current
    bool pressed_ = false;         // a mouse button went down on the view and is not up yet
    bool removingCurrent_ = false; // the current row is being removed (the view moves off it by itself)
    bool syncPosted_ = false;
    RowChange pendingChange_ = RowChange::Reloaded;
    int keyColumn_ = 0;
    int startColumn_ = 0;
    int keyRole_ = Qt::DisplayRole;
    // Openings: the follower alone decides which fill opens (see above).
    bool openingNext_ = true;   // the next fill opens (a grid's first fill, a showing's first, opening())
    bool onScreen_ = false;     // the view's surroundings are shown
    bool filledHidden_ = false; // filled since they were hidden: the showing to come is prepared
    int filling_ = 0;           // inside fill()
    QString list_;                // what the rows are a list of (listing())
    QString filledList_;          // ... at the last fill
    std::optional<QString> openAt_;
    QList<QPointer<QObject>> surroundings_;  // the ancestors watched
    std::optional<QString> heldKey_;
};

// A follower of `view`'s current row (a child of the view).
CurrentRowFollower* followCurrentRow(QAbstractItemView* view, CurrentRowFollower::Show show);
// The follower of `view`'s current row; nullptr when it has none.
CurrentRowFollower* followerOf(const QAbstractItemView* view);
// The current row of `view` as its follower reads it (the row highlighted as
// the current one); -1 when none is, or when the view has no follower.
int currentRowOf(const QAbstractItemView* view);

// The rows refused since the last take, one line each: the window and view by
// object name, the row and its key ("Form158.StringGrid1: row 0 (BTC)").
QStringList rowsMadeCurrentUnasked();
// The same, emptying the list.
QStringList takeRowsMadeCurrentUnasked();

} // namespace platform
