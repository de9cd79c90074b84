/*
 * Shows the investor's activity log and login record on two cards and fills each grid from a
 * worker, so that the window stays usable while the database is read. Starting a load takes a new
 * generation and launches a worker; the worker reports start, batches of rows and finish back on
 * the window thread, and each report is refused once a newer load has begun. A refusal is also
 * what makes the worker stop reading. The row followers keep the chosen row across a reload and
 * drive the details panel. Showing the window resets the filters and starts the first activity
 * load.
 */
#include "shell/history_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>

using workers::Process;

namespace history_ui {

// Rows handed to the window per synchronised call: the list grows while it
// loads without one window-thread round trip per row.
constexpr int kRowsPerHandOver = 50;

// The grid starts hidden: the first batch of rows shows it, and a load that ends without rows
// hides it again.
QTableWidget* makeGrid(const QString& name, int columns, QWidget* parent) {
    auto* g = new QTableWidget(0, columns, parent);
    g->setObjectName(name);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without a horizontal scroll bar the columns have to fit the grid, so SetColumnWidths
    // recomputes them whenever the grid is resized.
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(30);
    g->horizontalHeader()->setStretchLastSection(false);
    g->setShowGrid(false);
    g->setStyleSheet(QStringLiteral("QTableWidget::item { border-bottom: 1px solid #4a4a4a; }"));
    // The heading has three texts but the grids have seven and six columns. The rest is padded
    // with empty strings, because a column without a label would show its number.
    QStringList heading = history::HeadingRow();
    while (heading.size() < columns) heading << QString();
    g->setHorizontalHeaderLabels(heading);
    g->setVisible(false);
    return g;
}

// Where a row keeps its key (the grids show no id): its texts.
constexpr int kKeyRole = Qt::UserRole;

// Appends one row and stores its key, all its texts joined by line breaks, on the first cell. The
// key depends on the content alone, so it is the same after a reload, and two rows with equal
// texts share one key.
void appendRow(QTableWidget* grid, const QStringList& columns) {
    const int r = grid->rowCount();
    grid->setRowCount(r + 1);
    // Bounded by both counts: a login row brings three texts for a grid of six columns, and the
    // cells beyond them get no item. Code reading the cells must therefore expect a null item.
    for (int c = 0; c < columns.size() && c < grid->columnCount(); ++c)
        grid->setItem(r, c, new QTableWidgetItem(columns.at(c)));
    if (QTableWidgetItem* first = grid->item(r, 0)) first->setData(kKeyRole, columns.join(QLatin1Char('\n')));
}

platform::ClickLabel* makeImage(const QString& name, const char* symbol, const QString& hint, QWidget* parent) {
    return platform::makePicture(name, QString::fromLatin1(symbol), parent, hint);
}

// Adds one heading and value pair to the details panel and returns the value label, which
// FillDetails writes to later. The value wraps and can be selected with the mouse for copying.
QLabel* detail(QGridLayout* grid, int row, const QString& heading, const QString& valueName, QWidget* parent) {
    grid->addWidget(new QLabel(heading, parent), row, 0, Qt::AlignTop);
    auto* v = new QLabel(parent);
    v->setObjectName(valueName);
    v->setWordWrap(true);
    v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(v, row, 1);
    return v;
}

} // namespace history_ui

// ---- Workers ------------------------------------------------------------------

TShowActivityThread::TShowActivityThread(TForm161* window, quint64 generation, QString table, QString loginKey,
                                         history::ActivityFilter filter, workers::WorkerEnv env)
    : Worker(Process::ShowActivity, env),
      window_(window),
      generation_(generation),
      table_(std::move(table)),
      loginKey_(std::move(loginKey)),
      filter_(std::move(filter)) {}

// Runs on the worker's thread and touches the window only inside RunOnWindowThread, where window_
// is tested anew each time. The window's answer comes back through `current`; once it is false,
// the load ends without reporting a finish, because the list then belongs to a newer load.
void TShowActivityThread::Execute() {
    bool current = false;
    workers::RunOnWindowThread([&] { current = window_ && window_->ActivityLoadStarted(generation_); });
    if (!current) return;

    // Opened only after the window has accepted the start, so a load that was already superseded
    // costs no connection.
    const db::ConnectionPtr connection = NewConnection();
    QList<history::ActivityRow> batch;
    bool any = false;
    // Hands the batch over and waits for the answer. The batch is emptied whether or not the
    // window took it, so no row can be handed over twice.
    const auto handOver = [&] {
        workers::RunOnWindowThread([&] { current = window_ && window_->ActivityRowsArrived(generation_, batch); });
        batch.clear();
        return current;
    };
    history::ReadActivity(connection, table_, loginKey_, filter_, [&](const history::ActivityRow& row) {
        any = true;
        batch << row;
        // While the batch is below 50 rows the read goes on without asking the window. With 120
        // rows, the hand-overs come at 50 and 100, and the last 20 follow after the read.
        return batch.size() < history_ui::kRowsPerHandOver || handOver();
    });
    if (!current) return;  // superseded while reading
    // The remainder has to arrive before the finish is reported, since the finish is where the
    // chosen row is looked up again.
    if (!batch.isEmpty() && !handOver()) return;
    // `any` is false only when the query gave no row at all, which tells the window to hide the
    // grid.
    workers::RunOnWindowThread([&] {
        if (window_) window_->ActivityLoadFinished(generation_, any);
    });
}

TShowLoginsThread::TShowLoginsThread(TForm161* window, quint64 generation, QString table, QString loginKey,
                                     workers::WorkerEnv env)
    : Worker(Process::ShowLogins, env),
      window_(window),
      generation_(generation),
      table_(std::move(table)),
      loginKey_(std::move(loginKey)) {}

// The same course as the activity load, with the login list's own generation and callbacks. The
// reader stops at 100 rows, so a full list takes exactly two hand-overs and leaves an empty batch
// behind.
void TShowLoginsThread::Execute() {
    bool current = false;
    workers::RunOnWindowThread([&] { current = window_ && window_->LoginLoadStarted(generation_); });
    if (!current) return;

    const db::ConnectionPtr connection = NewConnection();
    QList<history::LoginRow> batch;
    bool any = false;
    const auto handOver = [&] {
        workers::RunOnWindowThread([&] { current = window_ && window_->LoginRowsArrived(generation_, batch); });
        batch.clear();
        return current;
    };
    history::ReadLogins(connection, table_, loginKey_, [&](const history::LoginRow& row) {
        any = true;
        batch << row;
        return batch.size() < history_ui::kRowsPerHandOver || handOver();
    });
    if (!current) return;
    if (!batch.isEmpty() && !handOver()) return;
    workers::RunOnWindowThread([&] {
        if (window_) window_->LoginLoadFinished(generation_, any);
    });
}

// ---- Window -------------------------------------------------------------------

TForm161::TForm161(QWidget* parent) : TForm161(ProgramState::current(), db::Database::instance(), parent) {}

// The given state and database serve the window itself and are also passed on to each worker it
// starts, so the loads read the same program state as the window.
TForm161::TForm161(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form161"), parent, platform::WindowFrame::Framed),
      state_(state),
      database_(database) {
    setWindowTitle(QStringLiteral("History"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    setOpeningLog(QStringLiteral("History window opened"));
    setClientSize(900, 560);
    build();
}

// Creates the widgets first and connects the signals at the end, so that setting up the check
// boxes and the date picker starts no load. The object names are part of the window's contract:
// other code can find the widgets by them.
void TForm161::build() {
    auto* outer = new QVBoxLayout(body());
    outer->setContentsMargins(8, 8, 8, 8);
    auto* row = new QHBoxLayout;
    outer->addLayout(row, 1);

    // Side menu.
    auto* side = new QVBoxLayout;
    side->setSpacing(6);
    AllActivity = platform::makeMenuEntry(body(), QStringLiteral("Image14"), QStringLiteral("Label1"),
                                          QStringLiteral("All activity"), side);
    LoginActivity = platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label22"),
                                            QStringLiteral("Login activity"), side);
    side->addStretch(1);
    row->addLayout(side);

    CardPanel1 = new QStackedWidget(body());
    CardPanel1->setObjectName(QStringLiteral("CardPanel1"));
    row->addWidget(CardPanel1, 1);

    // ---- Card1: all activity.
    Card1 = new QWidget(CardPanel1);
    Card1->setObjectName(QStringLiteral("Card1"));
    auto* c1 = new QVBoxLayout(Card1);
    auto* title1 = new QLabel(QStringLiteral("All activity"), Card1);
    title1->setObjectName(QStringLiteral("Card1Title"));
    c1->addWidget(title1);
    auto* gridRow = new QHBoxLayout;
    // Seven columns, as many as ActivityRow::columns() returns. SetColumnWidths hides the last
    // four, but their cells are filled all the same, and the details panel reads two of them.
    StringGrid4 = history_ui::makeGrid(QStringLiteral("StringGrid4"), 7, Card1);
    gridRow->addWidget(StringGrid4, 1);
    Panel8 = new QWidget(Card1);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setMinimumWidth(220);
    Panel8->setMaximumWidth(280);
    auto* details = new QGridLayout(Panel8);
    Label9 = history_ui::detail(details, 0, QStringLiteral("Date"), QStringLiteral("Label9"), Panel8);
    Label12 = history_ui::detail(details, 1, QStringLiteral("Activity"), QStringLiteral("Label12"), Panel8);
    Label14 = history_ui::detail(details, 2, QStringLiteral("IP address"), QStringLiteral("Label14"), Panel8);
    Label5 = history_ui::detail(details, 3, QStringLiteral("Net provider"), QStringLiteral("Label5"), Panel8);
    Label20 = history_ui::detail(details, 4, QStringLiteral("IP Country"), QStringLiteral("Label20"), Panel8);
    details->setRowStretch(5, 1);
    Panel8->setVisible(false);
    gridRow->addWidget(Panel8);
    c1->addLayout(gridRow, 1);

    auto* bar1 = new QHBoxLayout;
    Refresh1 = platform::makeMenuEntry(Card1, QStringLiteral("Image11"), QStringLiteral("Label7"),
                                       QStringLiteral("Refresh"), bar1);
    Panel4 = new QWidget(Card1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    auto* nav1 = new QHBoxLayout(Panel4);
    nav1->setContentsMargins(0, 0, 0, 0);
    Image5 = history_ui::makeImage(QStringLiteral("Image5"), platform::symbol::kFirst, QStringLiteral("First"), Panel4);
    Image6 = history_ui::makeImage(QStringLiteral("Image6"), platform::symbol::kPrevious, QStringLiteral("Previous"), Panel4);
    Image1 = history_ui::makeImage(QStringLiteral("Image1"), platform::symbol::kNext, QStringLiteral("Next"), Panel4);
    Image8 = history_ui::makeImage(QStringLiteral("Image8"), platform::symbol::kLast, QStringLiteral("Last"), Panel4);
    for (auto* i : {Image5, Image6, Image1, Image8}) nav1->addWidget(i);
    Panel4->setVisible(false);
    bar1->addWidget(Panel4);
    bar1->addStretch(1);
    CheckBox1 = new QCheckBox(Card1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    Label2 = new platform::ClickLabel(QStringLiteral("Label2"), QStringLiteral("Date"), Card1);
    DatePicker1 = new QDateEdit(Card1);
    DatePicker1->setObjectName(QStringLiteral("DatePicker1"));
    // Only month and year are shown, and only these enter the filter; the day of the chosen date
    // has no effect on the rows.
    DatePicker1->setDisplayFormat(QStringLiteral("M/ yyyy"));
    DatePicker1->setCalendarPopup(true);
    CheckBox2 = new QCheckBox(Card1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    Label3 = new platform::ClickLabel(QStringLiteral("Label3"), QStringLiteral("IP address"), Card1);
    Edit1 = new QLineEdit(Card1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaximumWidth(160);
    Image2 = history_ui::makeImage(QStringLiteral("Image2"), "Search", QStringLiteral("Search"), Card1);
    for (QWidget* w : std::initializer_list<QWidget*>{CheckBox1, Label2, DatePicker1, CheckBox2, Label3, Edit1, Image2})
        bar1->addWidget(w);
    c1->addLayout(bar1);
    CardPanel1->addWidget(Card1);

    // ---- Card2: login activity.
    Card2 = new QWidget(CardPanel1);
    Card2->setObjectName(QStringLiteral("Card2"));
    auto* c2 = new QVBoxLayout(Card2);
    auto* title2 = new QLabel(QStringLiteral("Login activity"), Card2);
    title2->setObjectName(QStringLiteral("Card2Title"));
    c2->addWidget(title2);
    StringGrid1 = history_ui::makeGrid(QStringLiteral("StringGrid1"), 6, Card2);
    // Login rows fill columns 0 to 2. The other three are hidden once here, because
    // SetColumnWidths sets only the first three widths of this grid.
    for (int c = 3; c < 6; ++c) StringGrid1->setColumnHidden(c, true);
    c2->addWidget(StringGrid1, 1);
    auto* bar2 = new QHBoxLayout;
    Refresh2 = platform::makeMenuEntry(Card2, QStringLiteral("Image3"), QStringLiteral("Label31"),
                                       QStringLiteral("Refresh"), bar2);
    Panel14 = new QWidget(Card2);
    Panel14->setObjectName(QStringLiteral("Panel14"));
    auto* nav2 = new QHBoxLayout(Panel14);
    nav2->setContentsMargins(0, 0, 0, 0);
    Image4 = history_ui::makeImage(QStringLiteral("Image4"), platform::symbol::kFirst, QStringLiteral("First"), Panel14);
    Image9 = history_ui::makeImage(QStringLiteral("Image9"), platform::symbol::kPrevious, QStringLiteral("Previous"), Panel14);
    Image10 = history_ui::makeImage(QStringLiteral("Image10"), platform::symbol::kNext, QStringLiteral("Next"), Panel14);
    Image12 = history_ui::makeImage(QStringLiteral("Image12"), platform::symbol::kLast, QStringLiteral("Last"), Panel14);
    for (auto* i : {Image4, Image9, Image10, Image12}) nav2->addWidget(i);
    Panel14->setVisible(false);
    bar2->addWidget(Panel14);
    bar2->addStretch(1);
    c2->addLayout(bar2);
    CardPanel1->addWidget(Card2);
    CardPanel1->setCurrentWidget(Card1);

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    CloseEntry = platform::makeMenuEntry(body(), QStringLiteral("Image7"), QStringLiteral("Label15"),
                                         QStringLiteral("Close"), bottom);
    outer->addLayout(bottom);

    // Commands.
    connect(AllActivity.caption, &platform::ClickLabel::clicked, this, [this] { ShowCard1(true); });
    connect(LoginActivity.caption, &platform::ClickLabel::clicked, this, [this] { ShowCard2(true); });
    // Both the picture and the caption of each entry are watched, so that the pointer entering
    // either one can start the early load in eventFilter.
    for (QWidget* w : {static_cast<QWidget*>(AllActivity.caption), static_cast<QWidget*>(AllActivity.image),
                       static_cast<QWidget*>(LoginActivity.caption), static_cast<QWidget*>(LoginActivity.image)})
        w->installEventFilter(this);
    // The grids can change size without the window doing so: when Panel8 appears beside
    // StringGrid4, it takes part of the row's width.
    StringGrid4->installEventFilter(this);
    StringGrid1->installEventFilter(this);
    connect(Refresh1.caption, &platform::ClickLabel::clicked, this, [this] { ShowActivity(); });
    connect(Refresh2.caption, &platform::ClickLabel::clicked, this, [this] { ShowLogins(); });
    // The date box reloads the list at once, while the address box further down only opens or
    // closes its field. The address usually still has to be typed, so that search starts with
    // Enter or the Search picture.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { DateFilterChanged(); });
    // The caption acts through the check box, so a click on it has the same effects as a click on
    // the box.
    connect(Label2, &platform::ClickLabel::clicked, CheckBox1, &QCheckBox::toggle);
    connect(DatePicker1, &QDateEdit::dateChanged, this, [this] { ShowActivity(); });
    connect(CheckBox2, &QCheckBox::toggled, this, [this] { AddressFilterChanged(); });
    connect(Label3, &platform::ClickLabel::clicked, CheckBox2, &QCheckBox::toggle);
    connect(Image2, &platform::ClickLabel::clicked, this, [this] { ShowActivity(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { ShowActivity(); });
    // The step codes are those of Navigate: -2 first, -1 previous, 1 next, 2 last.
    connect(Image5, &platform::ClickLabel::clicked, this, [this] { Navigate(StringGrid4, -2); });
    connect(Image6, &platform::ClickLabel::clicked, this, [this] { Navigate(StringGrid4, -1); });
    connect(Image1, &platform::ClickLabel::clicked, this, [this] { Navigate(StringGrid4, 1); });
    connect(Image8, &platform::ClickLabel::clicked, this, [this] { Navigate(StringGrid4, 2); });
    connect(Image4, &platform::ClickLabel::clicked, this, [this] { Navigate(StringGrid1, -2); });
    connect(Image9, &platform::ClickLabel::clicked, this, [this] { Navigate(StringGrid1, -1); });
    connect(Image10, &platform::ClickLabel::clicked, this, [this] { Navigate(StringGrid1, 1); });
    connect(Image12, &platform::ClickLabel::clicked, this, [this] { Navigate(StringGrid1, 2); });
    // The followers must exist before the first load, since the load callbacks use them without a
    // test. This one also fills the details panel when the current row changes.
    activityRows = platform::followCurrentRow(StringGrid4, [this](int row, platform::RowChange) { FillDetails(row); });
    activityRows->keyIn(0, history_ui::kKeyRole);
    // No callback here, because the login card has no details panel; the follower is still needed
    // for Navigate and for keeping the chosen row.
    loginRows = platform::followCurrentRow(StringGrid1, {});
    loginRows->keyIn(0, history_ui::kKeyRole);
    connect(CloseEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("History window - Close command"));
        close();
    });
}

// The name held in the program state wins; when it is empty, the schema supplies the physical name
// for the logical one.
QString TForm161::TableName(const QString& fromDB, const char* logical) const {
    return fromDB.isEmpty() ? db::Schema::physicalName(QString::fromLatin1(logical)) : fromDB;
}

// Copies the filter out of the widgets on the window thread, because the worker must not touch
// them. Year, month and address are copied even when their boxes are off; the two flags decide
// whether the statement uses them.
history::ActivityFilter TForm161::CurrentFilter() const {
    history::ActivityFilter f;
    f.byDate = CheckBox1->isChecked();
    f.year = DatePicker1->date().year();
    f.month = DatePicker1->date().month();
    f.byAddress = CheckBox2->isChecked();
    f.address = Edit1->text();
    return f;
}

// CanStart is asked before the generation is taken. In the other order, a refused start would make
// a load still running stale and leave its list half filled.
bool TForm161::ShowActivity() {
    if (!state_.CanStart()) return false;
    const quint64 generation = activityGen_.begin();
    // Table name, login key and filter are fixed here, when the load starts. Changes made while it
    // runs do not reach it; they take effect with the next load.
    return workers::Worker::Launch(new TShowActivityThread(this, generation, TableName(state_.DB.LogTable, "LogTable"),
                                                           state_.Investor.snapshot()->login, CurrentFilter(),
                                                           workers::WorkerEnv{&state_, &database_}));
}

// Uses a generation counter of its own, so a login load and an activity load can run side by side
// without making each other stale.
bool TForm161::ShowLogins() {
    if (!state_.CanStart()) return false;
    const quint64 generation = loginGen_.begin();
    return workers::Worker::Launch(new TShowLoginsThread(this, generation, TableName(state_.DB.Activity, "Activity"),
                                                         state_.Investor.snapshot()->login,
                                                         workers::WorkerEnv{&state_, &database_}));
}

// First report of a load. The old rows are removed here and not in ShowActivity, so they stay
// visible until the worker is really running.
bool TForm161::ActivityLoadStarted(quint64 generation) {
    if (!activityGen_.isCurrent(generation)) return false;
    // The rows come in batches; the row chosen is chosen again by its key
    // once they are all in (a row clicked meanwhile instead).
    activityRows->holdKey();
    // The key is held before this step, because with no rows left there would be nothing to take
    // it from.
    activityRows->quietly([this] { StringGrid4->setRowCount(0); });
    return true;
}

// Returns false when a newer load has begun, which ends the worker's read; the rows of the stale
// batch are then not added.
bool TForm161::ActivityRowsArrived(quint64 generation, const QList<history::ActivityRow>& rows) {
    if (!activityGen_.isCurrent(generation)) return false;
    // True for the first batch only, so the grid, the navigation bar and the details panel appear
    // as soon as there is something to show.
    if (StringGrid4->rowCount() == 0 && !rows.isEmpty()) {
        StringGrid4->setVisible(true);
        Panel4->setVisible(true);
        Panel8->setVisible(true);
    }
    // Silences the grid's own signals while rows are added. The cells still appear, because the
    // table model is a separate object and keeps informing the view.
    const QSignalBlocker block(StringGrid4);
    for (const history::ActivityRow& r : rows) history_ui::appendRow(StringGrid4, r.columns());
    return true;
}

// Last report of a load, made also when it found nothing. It is the one place where an empty
// result is known for certain, because no batch is handed over in that case.
bool TForm161::ActivityLoadFinished(quint64 generation, bool anyRows) {
    if (!activityGen_.isCurrent(generation)) return false;
    activityFinished_ = generation;
    // The grid may still be visible from an earlier load whose rows were cleared at the start of
    // this one.
    if (!anyRows) {
        StringGrid4->setVisible(false);
        Panel4->setVisible(false);
        Panel8->setVisible(false);
    }
    // The rows are already in the grid, so the fill step is empty; the call is made for the choice
    // of the row, by the key held at the start.
    activityRows->refill([] {});
    return true;
}

bool TForm161::LoginLoadStarted(quint64 generation) {
    if (!loginGen_.isCurrent(generation)) return false;
    loginRows->holdKey();
    loginRows->quietly([this] { StringGrid1->setRowCount(0); });
    return true;
}

// Takes a batch as ActivityRowsArrived does; on this card only the grid and its navigation bar
// have to be shown.
bool TForm161::LoginRowsArrived(quint64 generation, const QList<history::LoginRow>& rows) {
    if (!loginGen_.isCurrent(generation)) return false;
    if (StringGrid1->rowCount() == 0 && !rows.isEmpty()) {
        StringGrid1->setVisible(true);
        Panel14->setVisible(true);
    }
    for (const history::LoginRow& r : rows) history_ui::appendRow(StringGrid1, r.columns());
    return true;
}

// Closes the load as ActivityLoadFinished does, with the generation check first, so that a stale
// load cannot hide the grid a newer one is filling.
bool TForm161::LoginLoadFinished(quint64 generation, bool anyRows) {
    if (!loginGen_.isCurrent(generation)) return false;
    loginFinished_ = generation;
    if (!anyRows) {
        StringGrid1->setVisible(false);
        Panel14->setVisible(false);
    }
    loginRows->refill([] {});
    return true;
}

// Shows one activity row in the panel. A row outside the grid, such as -1 when none is current,
// clears the labels so that no text of an earlier row remains.
void TForm161::FillDetails(int row) {
    if (row < 0 || row >= StringGrid4->rowCount()) {
        for (QLabel* l : {Label9, Label12, Label14, Label5, Label20}) l->clear();
        return;
    }
    // Reads from the grid itself, hidden columns included: provider (3) and country (5) are
    // visible only in this panel. The time zone in column 4 is not shown.
    const auto cell = [this, row](int column) {
        const QTableWidgetItem* item = StringGrid4->item(row, column);
        return item ? item->text() : QString();
    };
    Label9->setText(cell(0));
    Label12->setText(cell(2));
    Label14->setText(cell(1));
    Label5->setText(cell(3));
    Label20->setText(cell(5));
}

// Moves the current row and stops at both ends. With 10 rows, next on row 9 stays on 9 and
// previous on row 0 stays on 0. When no row is current (-1), next and previous both lead to row 0.
void TForm161::Navigate(QTableWidget* grid, int step) {
    const int last = grid->rowCount() - 1;
    platform::CurrentRowFollower* rows = platform::followerOf(grid);
    if (last < 0 || !rows) return;
    const int current = rows->currentRow();
    int target = current;
    switch (step) {
    case -2: target = 0; break;
    case -1: target = current > 0 ? current - 1 : 0; break;
    case 1: target = current < last ? current + 1 : last; break;
    default: target = last; break;
    }
    // Selecting is skipped when the target is the current row, as at either end of the list.
    if (target != current) rows->select(target);  // the current cell scrolls into view
}

// Called on showing and on each resize of the window or a grid, since the widths are shares of the
// grid's present width.
void TForm161::SetColumnWidths() {
    const QList<int> activity = history::ActivityColumnWidths(StringGrid4->width());
    for (int c = 0; c < activity.size(); ++c) {
        StringGrid4->setColumnWidth(c, activity.at(c));
        // Hides the four columns whose width is 0. The state is set in both directions, so a
        // visible column that shrank to 0 in a very narrow grid comes back when the grid grows.
        StringGrid4->setColumnHidden(c, activity.at(c) == 0);
    }
    const QList<int> logins = history::LoginColumnWidths(StringGrid1->width());
    for (int c = 0; c < logins.size(); ++c) StringGrid1->setColumnWidth(c, logins.at(c));
}

// Returns the texts of the whole grid, hidden columns included. Each row has as many entries as
// the grid has columns, with an empty string where a cell has no item.
QList<QStringList> TForm161::GridRows(const QTableWidget* grid) {
    QList<QStringList> rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* item = grid->item(r, c);
            cells << (item ? item->text() : QString());
        }
        rows << cells;
    }
    return rows;
}

void TForm161::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not reset the filters and the card the user has chosen.
    if (!e->spontaneous()) FormShow();
}

// Puts the window into its starting state: the current month, no address filter, and the activity
// card in front. The filters have to be set before the load starts, because ShowActivity reads
// them at once.
void TForm161::FormShow() {
    if (QWidget* toolbar = platform::forms().byName(QStringLiteral("Form141"))) platform::PlaceOnPosition(this, toolbar);
    ShowActivityEnter = false;
    ShowLoginsEnter = false;
    {
        // Without the blockers, ticking the box and setting the date would each start a load of
        // their own. Since the change handlers do not run either, the enabled states of the date
        // picker and the address field are set by hand.
        const QSignalBlocker b1(CheckBox1), b2(DatePicker1), b3(CheckBox2);
        CheckBox1->setChecked(true);
        DatePicker1->setDate(platform::Now().date());
        DatePicker1->setEnabled(true);
        CheckBox2->setChecked(false);
        Edit1->clear();
        Edit1->setEnabled(false);
    }
    SetColumnWidths();
    // A new showing: each grid's first fill chooses its first row.
    ShowActivity();
    // The card is changed directly: ShowCard1 would start a second load if the login card had been
    // left in front.
    CardPanel1->setCurrentWidget(Card1);
}

// Does nothing when the card is already in front, so a repeated click neither logs nor reloads.
void TForm161::ShowCard1(bool fromClick) {
    if (CardPanel1->currentWidget() == Card1) return;
    if (fromClick) platform::logActivity(QStringLiteral("History window - All activity card active"));
    CardPanel1->setCurrentWidget(Card1);
    // The flag means that the pointer entering the menu entry has already started the load. It
    // stays set until the next FormShow, and each later entry of the pointer while the card is
    // hidden loads again.
    if (!ShowActivityEnter) ShowActivity();  // the card opened: its first row
}

void TForm161::ShowCard2(bool fromClick) {
    if (CardPanel1->currentWidget() == Card2) return;
    if (fromClick) platform::logActivity(QStringLiteral("History window - Login activity card active"));
    CardPanel1->setCurrentWidget(Card2);
    // FormShow loads only the activity list, so the login list gets its first rows here or from
    // the pointer entering the menu entry.
    if (!ShowLoginsEnter) ShowLogins();
}

// Reloads in both cases: switching the box off widens the list to every month, switching it on
// narrows it to the month in the picker.
void TForm161::DateFilterChanged() {
    DatePicker1->setEnabled(CheckBox1->isChecked());
    ShowActivity();
}

// Starts no load, but the box counts from the next one on, whichever command starts it, because
// CurrentFilter reads its state.
void TForm161::AddressFilterChanged() { Edit1->setEnabled(CheckBox2->isChecked()); }

void TForm161::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    SetColumnWidths();
}

// Returns false for the watched widgets, so they still handle their events themselves; other
// objects go on to the base class.
bool TForm161::eventFilter(QObject* watched, QEvent* e) {
    // The grids and the side menu are watched for resizing and pointer
    // entries only; their mouse presses stay theirs (no window drag).
    if (watched == StringGrid4 || watched == StringGrid1) {
        if (e->type() == QEvent::Resize) SetColumnWidths();
        return false;
    }
    const bool all = watched == AllActivity.caption || watched == AllActivity.image;
    const bool logins = watched == LoginActivity.caption || watched == LoginActivity.image;
    if (!all && !logins) return platform::WindowBase::eventFilter(watched, e);
    // The pointer on the entry of a card not shown reads that card's list
    // for its opening.
    if (e->type() == QEvent::Enter) {
        // The entry of the card in front is left out, so moving the pointer over it does not
        // reload the list being read. The flag set here keeps the following click from loading a
        // second time.
        if (all && CardPanel1->currentWidget() != Card1) {
            ShowActivityEnter = true;
            ShowActivity();
        } else if (logins && CardPanel1->currentWidget() != Card2) {
            ShowLoginsEnter = true;
            ShowLogins();
        }
    }
    return false;
}

// Creates the window once over the current program state and the given database; its loads begin
// only when it is shown.
void registerHistoryWindow(platform::Forms& forms, db::Database& database) {
    forms.create<TForm161>(ProgramState::current(), database);
}
