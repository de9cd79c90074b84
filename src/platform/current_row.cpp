#include "platform/current_row.h"
#include "platform/fill_reads.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMetaMethod>
#include <QTableView>
#include <QTimer>

#include <utility>

namespace platform {

namespace {
// Counts a quiet stretch, also when the window's code throws out of it.
struct Quiet {
    explicit Quiet(int& n) : n_(n) { ++n_; }
    ~Quiet() { --n_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    int& n_;
};
// The rows refused inside a fill (window thread only).
QStringList& refusedRows() {
    static QStringList rows;
    return rows;
}

// The row current after a fill of rows with these keys, 0-based, -1 for none:
// at an opening the row of `preferred` when it is listed, else the first row
// with a key (a row without one, a heading, is no entry); at a refill the row
// of `before` while it is still listed, none when it is gone or none was current.
int rowAfterFill(bool opening, const QStringList& keys, const QString& before, const QString& preferred) {
    if (opening) {
        if (!preferred.isEmpty() && keys.contains(preferred)) return int(keys.indexOf(preferred));
        for (int r = 0; r < keys.size(); ++r)
            if (!keys[r].isEmpty()) return r;
        return -1;
    }
    return before.isEmpty() ? -1 : int(keys.indexOf(before));
}

QString nameOf(const QAbstractItemView* view) {
    const QWidget* window = view->window();
    const QString windowName = window && window != view ? window->objectName() : QString();
    return (windowName.isEmpty() ? QString() : windowName + QLatin1Char('.')) + view->objectName();
}
} // namespace

QStringList rowsMadeCurrentUnasked() { return refusedRows(); }

QStringList takeRowsMadeCurrentUnasked() { return std::exchange(refusedRows(), {}); }

CurrentRowFollower::CurrentRowFollower(QAbstractItemView* view, Show show)
    : QObject(view), view_(view), viewObject_(view), viewport_(view->viewport()), show_(std::move(show)) {
    setObjectName(QStringLiteral("CurrentRowFollower"));
    // One row at a time is highlighted, and it is the current row: the row
    // a command acts on is the row the investor sees highlighted.
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    if (qobject_cast<QTableView*>(view)) view->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { currentRowChanged(); });
    // A row highlighted or no longer highlighted while it stays current (a
    // Ctrl click, Ctrl+Space) is a move of the current row as well.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { currentRowChanged(); });
    // A click on a row: also on the current row, which a click has always shown again.
    // (A click that takes the highlight off the row, Ctrl+click, is none: the
    // release shows that no row is current.)
    connect(view, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && quiet_ == 0 && currentRow() == index.row()) run(index.row(), RowChange::Clicked);
    });
    // Rows removed or the model reset under the current row: the row current
    // afterwards (or none) is shown once the window is done with its change.
    // The current row itself removed without the window saying so leaves none
    // current: the view makes a neighbour current (and highlights it, one row
    // at a time selected), which is no choice of the investor's. The follower
    // hears of a removal before the view does, to tell that move apart.
    QAbstractItemModel* model = view->model();
    const QMetaMethod aboutToRemove = QMetaMethod::fromSignal(&QAbstractItemModel::rowsAboutToBeRemoved);
    const int viewSlotIndex = view->metaObject()->indexOfSlot("rowsAboutToBeRemoved(QModelIndex,int,int)");
    const QMetaMethod viewSlot = viewSlotIndex >= 0 ? view->metaObject()->method(viewSlotIndex) : QMetaMethod();
    const bool viewAfter = viewSlot.isValid() && QObject::disconnect(model, aboutToRemove, view, viewSlot);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) { rowsAboutToBeRemoved(parent, first, last); });
    if (viewAfter) QObject::connect(model, aboutToRemove, view, viewSlot);
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (removingCurrent_) {
            removingCurrent_ = false;
            const Quiet quiet(quiet_), setting(setting_);
            view_->selectionModel()->clear();
            chosen_ = QPersistentModelIndex();
        }
        syncLater(RowChange::Reloaded);
    });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { syncLater(RowChange::Reloaded); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { syncLater(RowChange::Reloaded); });
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    watchSurroundings();
    onScreen_ = surroundingsShown();
}

bool CurrentRowFollower::surroundingsShown() const {
    const QWidget* parent = view_->isWindow() ? nullptr : view_->parentWidget();
    return parent ? parent->isVisible() : view_->isVisible();
}

void CurrentRowFollower::watchSurroundings() {
    for (const QPointer<QObject>& watched : std::as_const(surroundings_))
        if (watched) watched->removeEventFilter(this);
    surroundings_.clear();
    // Up to the view's window: an owner window's showing is not the view's.
    for (QWidget* w = view_->isWindow() ? nullptr : view_->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        w->installEventFilter(this);
        surroundings_ << w;
    }
}

void CurrentRowFollower::showingChanged() {
    const bool shown = surroundingsShown();
    if (shown == onScreen_) return;
    onScreen_ = shown;
    // A showing ended: the next fill opens the next one, also when it is
    // made while they are hidden, for the showing to come. A showing begins:
    // opened already by such a fill, or by its first fill.
    if (!shown || !filledHidden_) openingNext_ = true;
    filledHidden_ = false;
}

bool CurrentRowFollower::opensNow() const { return openingNext_ || list_ != filledList_; }

bool CurrentRowFollower::eventFilter(QObject* watched, QEvent* event) {
    // The view and its viewport are compared by the addresses kept at the
    // start: while the view is destroyed, its viewport still sends events,
    // and the view is no longer a view to ask.
    // The view's surroundings shown or hidden (its window, card, tab: not the
    // view hidden by its window's own code), which the window minimised and
    // restored does not count as; a fill takes what it changes at its end.
    const bool surrounding = watched != viewport_ && (watched != viewObject_ || surroundings_.isEmpty());
    if (event->type() == QEvent::ParentChange && watched != viewport_) {
        watchSurroundings();
        if (filling_ == 0) showingChanged();
    } else if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && surrounding && !event->spontaneous() &&
               filling_ == 0) {
        showingChanged();
    }
    // Focus that a press brings is part of the click.
    if (watched == viewObject_ && event->type() == QEvent::FocusIn) {
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) pressed_ = true;
        // The view makes its first row current (not highlighted) when it
        // gets the focus by any other way than a press while no row is
        // current (a model reset or a refill leaves none): the window
        // brought to the front, Tab, a popup closed. No row becomes current
        // by a focus change: the view is told that none is current on
        // purpose, which it keeps.
        if (!view_->selectionModel()->currentIndex().isValid()) {
            const Quiet quiet(quiet_), setting(setting_);
            view_->setCurrentIndex(QModelIndex());
        }
    }
    // The view itself hidden while it has the focus (not with its window or
    // card): Qt passes the focus on as a Tab key does, and a table with
    // tab-key navigation takes that Tab itself and moves its current cell. The
    // focus leaves the view instead: no row becomes current by a hiding.
    if (watched == viewObject_ && event->type() == QEvent::Hide && view_->isHidden() && view_->hasFocus())
        view_->clearFocus();
    if (watched == viewport_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: pressed_ = true; break;
        case QEvent::MouseButtonRelease:
            // The click (emitted while the release is handled) shows its row;
            // a press that moved the current row without a click (a drag, a
            // right click, a release off the row) shows it afterwards.
            pressed_ = false;
            syncLater(RowChange::Moved);
            break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

bool CurrentRowFollower::pressing() const {
    // A release the view never got (its window hidden meanwhile) ends the press too.
    return pressed_ && QGuiApplication::mouseButtons() != Qt::NoButton;
}

int CurrentRowFollower::currentRow() const {
    // A current index that is not highlighted (one the view or the model moved
    // there itself: the neighbour of a removed row) is no current row.
    const QItemSelectionModel* selection = view_->selectionModel();
    const QModelIndex current = selection->currentIndex();
    return current.isValid() && selection->isSelected(current) ? current.row() : -1;
}

int CurrentRowFollower::shownRow() const { return showing_ && shown_.isValid() ? shown_.row() : -1; }

void CurrentRowFollower::keyIn(int column, int role) {
    keyColumn_ = column;
    keyRole_ = role;
}

QString CurrentRowFollower::keyOf(int row) const {
    const QAbstractItemModel* model = view_->model();
    if (row < 0 || row >= model->rowCount()) return {};
    return model->index(row, keyColumn_).data(keyRole_).toString();
}

QString CurrentRowFollower::currentKey() const { return keyOf(currentRow()); }

void CurrentRowFollower::opening() { openingNext_ = true; }

void CurrentRowFollower::listing(const QString& list) { list_ = list; }

void CurrentRowFollower::openAt(const QString& key) { openAt_ = key; }

void CurrentRowFollower::openingDone() {
    openingNext_ = false;
    filledList_ = list_;
    openAt_.reset();
}

bool CurrentRowFollower::listsEntry() const {
    for (int r = 0, n = view_->model()->rowCount(); r < n; ++r)
        if (!keyOf(r).isEmpty()) return true;
    return false;
}

void CurrentRowFollower::readFailed() {
    // The rows listed stay the showing's rows, and the row current (or none)
    // stays the choice: no later fill opens them. With nothing listed there
    // is nothing to choose, and the next fill opens the showing.
    if (opensNow() && listsEntry()) openingDone();
}

void CurrentRowFollower::holdKey() {
    if (!heldKey_) heldKey_ = currentKey();
}

void CurrentRowFollower::selectQuietly(int row) {
    quietly([&] { select(row); });
}

void CurrentRowFollower::refill(const std::function<void()>& fillRows) {
    const QString before = heldKey_ ? *heldKey_ : currentKey();
    heldKey_.reset();
    // The cell's column stays too, also when the fill empties the grid first.
    const QModelIndex cell = view_->selectionModel()->currentIndex();
    const int column = cell.isValid() ? cell.column() : -1;
    const QString preferred = openAt_.value_or(QString());
    fill([&](bool opening) {
        fillRows();
        QStringList keys;
        for (int r = 0, n = view_->model()->rowCount(); r < n; ++r) keys << keyOf(r);
        setCurrent(rowAfterFill(opening, keys, before, preferred), column);
    });
}

void CurrentRowFollower::fill(const std::function<void(bool opening)>& body) {
    const bool opening = opensNow();
    openingNext_ = false;
    filledList_ = list_;
    {
        const Quiet quiet(quiet_), filling(filling_);
        const FillRunning running(nameOf(view_));  // it reads nothing (platform/fill_reads.h)
        body(opening);
    }
    const bool anyEntry = listsEntry();
    // What the fill leaves: an opening that lists no entry leaves its first
    // entry to the next fill (nothing listed, nothing was chosen meanwhile);
    // a fill that hid the surroundings ended their showing.
    const bool shown = surroundingsShown();
    const bool ended = onScreen_ && !shown;
    openingNext_ = ended || (opening && !anyEntry);
    filledHidden_ = !shown && !ended;
    onScreen_ = shown;
    if (opening && anyEntry) openAt_.reset();
    if (quiet_ == 0) run(currentRow(), RowChange::Reloaded);
}

bool CurrentRowFollower::consistent(int current) const {
    if (current < 0) return !showing_;
    return showing_ && shown_.isValid() && shown_.row() == current;
}

void CurrentRowFollower::rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) {
    // Also inside a fill: the view's move off the removed row is no choice.
    const QModelIndex current = view_->selectionModel()->currentIndex();
    if (current.isValid() && current.parent() == parent && current.row() >= first && current.row() <= last) removingCurrent_ = true;
}

bool CurrentRowFollower::refusedUnasked() {
    if (quiet_ == 0 || setting_ > 0 || removingCurrent_ || pressing()) return false;
    const int current = currentRow();
    if (current < 0) return false;
    const QModelIndex index = view_->model()->index(current, 0);
    if (chosen_.isValid() && QModelIndex(chosen_) == index) return false;  // the row chosen before, wherever it is now
    const QString key = keyOf(current).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString line = QStringLiteral("%1: row %2 (%3)").arg(nameOf(view_)).arg(current).arg(key);
    qWarning().noquote() << "A row made current inside a fill without the follower, refused:" << line;
    refusedRows() << line;
    const Quiet setting(setting_);
    view_->selectionModel()->clear();
    return true;
}

void CurrentRowFollower::currentRowChanged() {
    if (refusedUnasked()) return;
    if (quiet_ > 0) return;
    {
        // Outside a fill: the investor's move (or a move the window makes as his).
        const int now = currentRow();
        chosen_ = now >= 0 ? QPersistentModelIndex(view_->model()->index(now, 0)) : QPersistentModelIndex();
    }
    // The view's own move off the row being removed: none is current once the rows are gone.
    if (removingCurrent_) {
        syncLater(RowChange::Reloaded);
        return;
    }
    // The press of a click: the click shows the row (or, without one, the
    // release, or the check that follows the button's release).
    if (pressing()) {
        syncLater(RowChange::Moved);
        return;
    }
    // No row current: the rows are being emptied or refilled; what is current
    // once the window is done is shown then.
    const int current = currentRow();
    if (current < 0) {
        syncLater(RowChange::Reloaded);
        return;
    }
    if (consistent(current)) return;
    run(current, RowChange::Moved);
}

void CurrentRowFollower::run(int row, RowChange change) {
    // A row the investor chose (after a key was held, while an opening
    // waited for its fill) is the one the next fill keeps.
    if (change != RowChange::Reloaded) {
        heldKey_.reset();
        openingDone();
    }
    showing_ = row >= 0;
    shown_ = row >= 0 ? QPersistentModelIndex(view_->model()->index(row, 0)) : QPersistentModelIndex();
    if (show_) show_(row, change);
}

void CurrentRowFollower::syncLater(RowChange change) {
    pendingChange_ = change;
    if (syncPosted_) return;
    syncPosted_ = true;
    QTimer::singleShot(0, this, [this] { sync(); });
}

void CurrentRowFollower::sync() {
    syncPosted_ = false;
    if (quiet_ > 0) return;
    if (pressing()) {
        // The button is still down (a drag): looked at again until it is up.
        syncPosted_ = true;
        QTimer::singleShot(50, this, [this] { sync(); });
        return;
    }
    const int current = currentRow();
    if (!consistent(current)) run(current, pendingChange_);
}

void CurrentRowFollower::startInColumn(int column) { startColumn_ = column; }

void CurrentRowFollower::setCurrent(int row, int keptColumn) {
    const Quiet setting(setting_);
    QAbstractItemModel* model = view_->model();
    if (row < 0 || row >= model->rowCount()) {
        view_->selectionModel()->clear();
        chosen_ = QPersistentModelIndex();
        return;
    }
    // The column of the current cell stays; a hidden one gives way to the first shown.
    int column = view_->currentIndex().isValid() ? view_->currentIndex().column()
                 : keptColumn >= 0                ? keptColumn
                                                  : startColumn_;
    if (auto* table = qobject_cast<QTableView*>(view_)) {
        const int columns = model->columnCount();
        if (column >= columns || table->isColumnHidden(column)) {
            column = 0;
            while (column < columns && table->isColumnHidden(column)) ++column;
            if (column >= columns) column = 0;
        }
    }
    view_->setCurrentIndex(model->index(row, column));
    chosen_ = QPersistentModelIndex(model->index(row, 0));
}

void CurrentRowFollower::select(int row, RowChange change) {
    {
        const Quiet quiet(quiet_);
        setCurrent(row);
    }
    if (quiet_ == 0) run(currentRow(), change);
}

void CurrentRowFollower::reload(const std::function<void()>& refill) {
    fill([&](bool) { refill(); });
}

void CurrentRowFollower::quietly(const std::function<void()>& change) {
    {
        const Quiet quiet(quiet_);
        const FillRunning fill(nameOf(view_));
        change();
    }
    const int current = currentRow();
    showing_ = current >= 0;
    shown_ = current >= 0 ? QPersistentModelIndex(view_->model()->index(current, 0)) : QPersistentModelIndex();
}

CurrentRowFollower* followCurrentRow(QAbstractItemView* view, CurrentRowFollower::Show show) {
    return new CurrentRowFollower(view, std::move(show));
}

CurrentRowFollower* followerOf(const QAbstractItemView* view) {
    if (!view) return nullptr;
    for (QObject* child : view->children())
        if (auto* follower = dynamic_cast<CurrentRowFollower*>(child)) return follower;
    return nullptr;
}

int currentRowOf(const QAbstractItemView* view) {
    const CurrentRowFollower* follower = followerOf(view);
    return follower ? follower->currentRow() : -1;
}

} // namespace platform
