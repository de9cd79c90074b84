/*
 * Shows one account's balances, deposits and withdrawals on three tabs and opens the deposit and
 * withdrawal steps for the chosen coin. Each load method copies the keys it needs, hands a job to
 * that tab's WindowRead, and a second callback fills the grids or keeps the old rows after a
 * failure. The current balance row leads to SelectRow, which judges the coin and sets the
 * commands, warning icons and reason lists. Balance reads, balance moves and the row check share
 * availableShown_ and movedCoins_, so these must be up to date before a row is judged. Timer1
 * repeats the load of the tab in front.
 */
#include "trading/holdings_window.h"
#include "platform/named_waits.h"

#include "platform/read_state.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/withdrawal_alert_window.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"
#include "platform/table_rows.h"
#include "shell/login_flow.h"
#include "trading/market_checks.h"
#include "trading/order_lists.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

// The constructor opens the window at this size, and ApplySizeRule grows it back whenever either
// side falls below it.
constexpr int kMinimumWidth = 1200;
constexpr int kMinimumHeight = 600;

// The values are both the page positions in PageControl1 and the indexes into AutoRefresh, so they
// must follow the order in which the constructor adds the pages.
enum Tab { BalanceTab = 0, DepositsTab = 1, WithdrawalsTab = 2 };

// Takes the prefix and both wrapped keys from one snapshot, so they belong to the same state of
// the investor. The load methods call it before their read starts and give the job a copy; an
// empty pair is handled in readList as an account with nothing to list.
ApiKeyPair freeTradingPair() {
    const auto inv = ProgramState::current().Investor.snapshot();
    return UnwrapKeyPair(inv->prefix, inv->AK_FT_ReadTrade, inv->SC_FT_ReadTrade);
}

// Read when a load starts and copied into its job, so the closed and open lists of one answer use
// the same offset.
TimeZoneHours timeZoneDiff() { return ProgramState::current().Options.snapshot()->TimeZoneDiff; }

// Gets back the kind that makeGrid stored as a property. A table without that property would read
// as 0 and be taken for the grid kind with that value, so grids must come from makeGrid.
holdings::Grid kindOf(const QTableWidget* grid) {
    return holdings::Grid(grid->property("gridKind").toInt());
}

} // namespace

// Builds the pages first and connects them afterwards, because the handlers and followers need the
// finished widgets. Each of the five grids must get its entry in rows_ here: showEvent, fillGrid
// and Navigate use rows_.value(grid) without a null test.
TForm80::TForm80(QWidget* parent) : platform::WindowBase(QStringLiteral("Form80"), parent, platform::WindowFrame::Framed) {
    setWindowTitle(QStringLiteral("Free trading holdings"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);
    setClientSize(kMinimumWidth, kMinimumHeight);
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* column = new QVBoxLayout(body());
    PageControl1 = new QTabWidget(body());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    column->addWidget(PageControl1, 1);

    // ---- Balance ----
    auto* balancePage = new QWidget(PageControl1);
    PageControl1->addTab(balancePage, QStringLiteral("Balance"));
    auto* page = new QVBoxLayout(balancePage);
    auto* filters = new QHBoxLayout;
    page->addLayout(filters);
    // This slot is filled here and the other two in historyPage; the loops over AutoRefresh
    // further down rely on all three being set.
    AutoRefresh[BalanceTab] = new QCheckBox(QStringLiteral("Auto refresh"), balancePage);
    filters->addWidget(AutoRefresh[BalanceTab]);
    refreshEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image3"), QStringLiteral("Label3"),
                                           QStringLiteral("Refresh"), filters);
    ShowZero = new QCheckBox(QStringLiteral("Show zero balances"), balancePage);
    ShowZero->setObjectName(QStringLiteral("ShowZero"));
    filters->addWidget(ShowZero);
    filters->addWidget(new QLabel(QStringLiteral("Find : "), balancePage));
    FindBox = new QLineEdit(balancePage);
    FindBox->setObjectName(QStringLiteral("FindBox"));
    FindBox->setMaximumWidth(200);
    filters->addWidget(FindBox);
    // Where the stretch is: no command moves when it shows.
    balancesNote = new platform::ReadNote(QStringLiteral("BalancesNote"), QStringLiteral("The balances"), balancePage);
    filters->addWidget(balancesNote);
    filters->addStretch(1);
    BalanceGrid = makeGrid(balancePage, QStringLiteral("BalanceGrid"), holdings::Grid::Balances);
    // Adds four pictures that move the current row of one grid. The grid pointer is copied into
    // the click handlers, so the grid must be made before this is called. Object names join prefix
    // and name: "BalanceNav" and "First" give "BalanceNavFirst".
    auto addNavigation = [this](QWidget* parent, QBoxLayout* row, const QString& prefix, QTableWidget* grid) {
        const struct {
            const char* name;
            const char* icon;
            const char* hint;
            holdings::Move move;
        } pictures[] = {{"First", platform::symbol::kFirst, "First", holdings::Move::First},
                        {"Previous", platform::symbol::kPrevious, "Previous", holdings::Move::Previous},
                        {"Next", platform::symbol::kNext, "Next", holdings::Move::Next},
                        {"Last", platform::symbol::kLast, "Last", holdings::Move::Last}};
        for (const auto& p : pictures) {
            auto* picture = platform::makePicture(prefix + QLatin1String(p.name), QLatin1String(p.icon), parent,
                                                  QLatin1String(p.hint));
            row->addWidget(picture);
            // Copied out because p refers to an array that is gone by the time a click arrives.
            const holdings::Move move = p.move;
            connect(picture, &platform::ClickLabel::clicked, this, [this, grid, move] { Navigate(grid, move); });
        }
    };
    addNavigation(balancePage, filters, QStringLiteral("BalanceNav"), BalanceGrid);
    page->addWidget(BalanceGrid, 1);
    auto* commands = new QHBoxLayout;
    page->addLayout(commands);
    SelectedCurrency = new QLabel(balancePage);
    SelectedCurrency->setObjectName(QStringLiteral("SelectedCurrency"));
    SelectedCurrency->setMinimumWidth(80);
    commands->addWidget(SelectedCurrency);
    depositEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image4"), QStringLiteral("Label4"),
                                           QStringLiteral("Deposit"), commands);
    DepositWarning = platform::makeWarningIcon(QStringLiteral("DepositWarning"), balancePage,
                                               QStringLiteral("Why deposits are not possible"));
    DepositWarning->hide();
    commands->addWidget(DepositWarning);
    eurEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image5"), QStringLiteral("Label5"),
                                       QStringLiteral("EUR"), commands);
    WithdrawalWarning = platform::makeWarningIcon(QStringLiteral("WithdrawalWarning"), balancePage,
                                                  QStringLiteral("Why withdrawals are not possible"));
    WithdrawalWarning->hide();
    commands->addWidget(WithdrawalWarning);
    withdrawEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image6"), QStringLiteral("Label6"),
                                            QStringLiteral("Withdraw"), commands);
    commands->addStretch(1);
    closeEntry = platform::makeMenuEntry(balancePage, QStringLiteral("Image1"), QStringLiteral("Label1"),
                                         QStringLiteral("Close"), commands);

    // ---- Deposits and "Withdrawels" ----
    auto historyPage = [&](Tab tab, const QString& title, const QString& upper, const QString& lower,
                           QTableWidget*& closedGrid, QTableWidget*& openGrid, holdings::Grid closedKind,
                           holdings::Grid openKind, platform::MenuEntry& refresh, platform::MenuEntry& close,
                           const QString& suffix, platform::ReadNote*& note, const QString& what) {
        // Lays out one history page: closed entries above, open ones below, with the height shared
        // 3 to 2. The grids, the two menu entries and the note are reference parameters, so the
        // window's own members are set from here.
        auto* w = new QWidget(PageControl1);
        PageControl1->addTab(w, title);
        auto* v = new QVBoxLayout(w);
        v->addWidget(new QLabel(upper, w));
        // The suffix keeps object names apart between the two pages: "Deposits" gives
        // "ClosedDepositsGrid", "Withdrawals" gives "ClosedWithdrawalsGrid".
        closedGrid = makeGrid(w, QStringLiteral("Closed") + suffix + QStringLiteral("Grid"), closedKind);
        v->addWidget(closedGrid, 3);
        auto* middle = new QHBoxLayout;
        v->addLayout(middle);
        middle->addWidget(new QLabel(lower, w));
        middle->addStretch(1);
        // Must follow the assignment of closedGrid, whose pointer is copied here. The pictures
        // therefore move through the closed list, not the open one.
        addNavigation(w, middle, suffix + QStringLiteral("Nav"), closedGrid);
        openGrid = makeGrid(w, QStringLiteral("Open") + suffix + QStringLiteral("Grid"), openKind);
        v->addWidget(openGrid, 2);
        auto* bottom = new QHBoxLayout;
        v->addLayout(bottom);
        AutoRefresh[tab] = new QCheckBox(QStringLiteral("Auto refresh"), w);
        bottom->addWidget(AutoRefresh[tab]);
        refresh = platform::makeMenuEntry(w, QStringLiteral("Image") + suffix + QStringLiteral("Refresh"),
                                          QStringLiteral("Label") + suffix + QStringLiteral("Refresh"),
                                          QStringLiteral("Refresh"), bottom);
        note = new platform::ReadNote(suffix + QStringLiteral("Note"), what, w);
        bottom->addWidget(note);
        bottom->addStretch(1);
        close = platform::makeMenuEntry(w, QStringLiteral("Image") + suffix + QStringLiteral("Close"),
                                        QStringLiteral("Label") + suffix + QStringLiteral("Close"),
                                        QStringLiteral("Close"), bottom);
    };
    // Added second, so the page gets index 1, which is DepositsTab; the call after it gives index
    // 2, WithdrawalsTab. Swapping the calls would make tabShown load the wrong lists.
    historyPage(DepositsTab, QStringLiteral("Deposits"), QStringLiteral("Last 100 closed deposits"),
                QStringLiteral("Open deposits"), ClosedDepositsGrid, OpenDepositsGrid, holdings::Grid::ClosedDeposits,
                holdings::Grid::OpenDeposits, depositsRefresh, depositsClose, QStringLiteral("Deposits"), depositsNote,
                QStringLiteral("The deposits"));
    historyPage(WithdrawalsTab, QStringLiteral("Withdrawels"), QStringLiteral("Last 100 closed withdrawals"),
                QStringLiteral("Open withdrawals"), ClosedWithdrawalsGrid, OpenWithdrawalsGrid,
                holdings::Grid::ClosedWithdrawals, holdings::Grid::OpenWithdrawals, withdrawalsRefresh,
                withdrawalsClose, QStringLiteral("Withdrawals"), withdrawalsNote, QStringLiteral("The withdrawals"));
    // Object names count from one while the array counts from zero: the Balance box,
    // AutoRefresh[0], is named "AutoRefresh1".
    for (int i = 0; i < 3; ++i) AutoRefresh[i]->setObjectName(QStringLiteral("AutoRefresh%1").arg(i + 1));

    // ---- Commands ----
    connect(refreshEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        // LoadBalances makes no connection test of its own, so it is made here; LoadDeposits and
        // LoadWithdrawals test for themselves.
        if (connected()) LoadBalances();
    });
    connect(depositsRefresh.caption, &platform::ClickLabel::clicked, this, [this] { LoadDeposits(); });
    connect(withdrawalsRefresh.caption, &platform::ClickLabel::clicked, this, [this] { LoadWithdrawals(); });
    // The investor's own filter reads the balances again: the coin he chose
    // (also while the read ran) stays chosen while it is listed.
    connect(ShowZero, &QCheckBox::toggled, this, [this] { LoadBalances(); });
    connect(FindBox, &QLineEdit::textChanged, this, [this] { LoadBalances(); });
    // The currency line and its commands follow the current balance row; no
    // row current: no currency, nothing to deposit or withdraw.
    rows_[BalanceGrid] = platform::followCurrentRow(BalanceGrid, [this](int row, platform::RowChange) { SelectRow(row); });
    // Judges the current coin again when the currencies read has started or stopped failing since
    // the last judgement. SelectRow stores the new state in judgedFailing_, so one change leads to
    // one new judgement and not to one on each tick.
    followTimer = platform::followWhileShown(this, 5000, QStringLiteral("FollowTimer"), [this] {
        if (exchange::ExchangeCaches::current().CurrenciesState.get().failing() != judgedFailing_)
            SelectRow(rows_.value(BalanceGrid)->currentRow());
    });
    // These grids have no commands that depend on the chosen row, so their followers get no
    // callback.
    for (QTableWidget* grid : {ClosedDepositsGrid, OpenDepositsGrid, ClosedWithdrawalsGrid, OpenWithdrawalsGrid}) {
        rows_[grid] = platform::followCurrentRow(grid, {});
        // Names the place where fillGrid stores the entry's ID, the first cell under Qt::UserRole.
        // The two must stay the same for a row to be known by its ID after a refill.
        rows_[grid]->keyIn(0, Qt::UserRole);
    }
    connect(depositEntry.caption, &platform::ClickLabel::clicked, this, &TForm80::DepositClick);
    connect(eurEntry.caption, &platform::ClickLabel::clicked, this, &TForm80::EurClick);
    connect(withdrawEntry.caption, &platform::ClickLabel::clicked, this, &TForm80::WithdrawClick);
    // The window opened here shows the reasons that SelectRow last put in it, so the icon is
    // visible only after a judgement that asked for it.
    connect(DepositWarning, &platform::ClickLabel::clicked, this, [this] {
        if (auto* w = forms_ ? forms_->get<TForm155>() : nullptr) platform::ExecModal(w);
    });
    connect(WithdrawalWarning, &platform::ClickLabel::clicked, this, [this] {
        if (auto* w = forms_ ? forms_->get<TForm98>() : nullptr) platform::ExecModal(w);
    });
    for (const platform::MenuEntry* close : {&closeEntry, &depositsClose, &withdrawalsClose})
        connect(close->caption, &platform::ClickLabel::clicked, this, &QDialog::close);
    // Uses clicked and not toggled, because clicked is not emitted by setChecked; SetAutoRefresh
    // can then set all the boxes without calling itself again.
    for (QCheckBox* box : AutoRefresh)
        connect(box, &QCheckBox::clicked, this, [this](bool on) { SetAutoRefresh(on); });
    // A tab change in a hidden window starts no read. The next showEvent loads the tab that is
    // then in front.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (isVisible()) tabShown(index);
    });
    // Runs TimerTick for the tab in front; SetAutoRefresh switches this timer on and off together
    // with the three boxes.
    Timer1 = platform::followWhileShown(this, 60000, QStringLiteral("Timer1"), [this] { TimerTick(); });
    balancesRead_ = new workers::WindowRead(this, {89, QStringLiteral("Form80.TShowBalancesRead.Execute")});
    // A withdrawal (its fee orders) or an order of the desk moves the balances shown.
    platform::followBalanceMoves(this, [this](const platform::BalanceMove& move) { followMove(move); });
    depositsRead_ = new workers::WindowRead(this, {92, QStringLiteral("Form80.TShowDepositsRead.Execute")});
    withdrawalsRead_ = new workers::WindowRead(this, {93, QStringLiteral("Form80.TShowWithdrawalsRead.Execute")});
}

// Either pointer may be null: forms_ is tested before each use, and database() falls back to the
// shared instance. The three reads keep their own setting, so a change of database has to go
// through here to reach them too.
void TForm80::setEnvironment(platform::Forms* forms, db::Database* database) {
    forms_ = forms;
    database_ = database;
    for (workers::WindowRead* read : {balancesRead_, depositsRead_, withdrawalsRead_}) read->setDatabase(database);
}

db::Database& TForm80::database() const { return database_ ? *database_ : db::Database::instance(); }

// Only an answer of 1 counts as connected; whatever else CheckConnection returns is treated as no
// connection.
bool TForm80::connected() const { return database().CheckConnection() == 1; }

// Makes an empty grid with one column for each header of its kind and stores the kind for kindOf,
// which ApplySizeRule needs to work out the widths. The parent widget owns the grid.
QTableWidget* TForm80::makeGrid(QWidget* parent, const QString& name, holdings::Grid kind) {
    const QStringList headers = holdings::headers(kind);
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setProperty("gridKind", int(kind));
    grid->setHorizontalHeaderLabels(headers);
    // Widths are set by ApplySizeRule, so the user cannot drag them; the next resize or fill would
    // undo that anyway.
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A scroll bar that is always there keeps the viewport equally wide with few or many rows, so
    // widths worked out for it do not stop fitting when the list grows.
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setStyleSheet(QStringLiteral("QTableWidget { background: black; color: white; }"
                                       "QTableWidget::item { padding-left: 2px; }"
                                       "QTableWidget::item:selected { background: rgb(128, 128, 128); color: white; }"));
    return grid;
}

// A real opening starts afresh: grids emptied, notes reset, refreshing switched on, then the
// reads. The clearing has to come before the reads start, or it could wipe what they bring.
void TForm80::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): the tab, the rows and the
    // coin chosen stay.
    if (e->spontaneous()) return;
    // Nothing of an earlier showing stays while the first reads run; each
    // grid's first fill makes its first entry current (no row of an earlier
    // showing, by position or otherwise).
    for (QTableWidget* grid : {BalanceGrid, ClosedDepositsGrid, OpenDepositsGrid, ClosedWithdrawalsGrid, OpenWithdrawalsGrid}) {
        platform::CurrentRowFollower* rows = rows_.value(grid);
        rows->reload([grid] { grid->setRowCount(0); });
    }
    for (platform::ReadNote* note : {balancesNote, depositsNote, withdrawalsNote}) note->reset();
    // closeEvent switches refreshing off, so each opening switches it on again, whatever the boxes
    // said before.
    SetAutoRefresh(true);
    // The balances are read whichever tab is in front. A history tab in front then gets its own
    // read too; with the Balance tab in front tabShown is left out, as it would only ask for the
    // balances a second time.
    LoadBalances();
    if (PageControl1->currentIndex() != BalanceTab) tabShown(PageControl1->currentIndex());
    platform::passRan(Timer1);
    ApplySizeRule();
}

void TForm80::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    ApplySizeRule();
}

// Keeps the window at its smallest size or above and shares out the column widths of all five
// grids. It runs after resizing, on a tab change and after a history grid is filled, since new
// texts can need other widths.
void TForm80::ApplySizeRule() {
    // Only the side that is too small grows: 1100 by 700 becomes 1200 by 700. The resize can bring
    // control back here through resizeEvent, but the size then meets the minimum and the test
    // fails, so it does not go round again.
    if (width() < kMinimumWidth || height() < kMinimumHeight)
        resize(std::max(width(), kMinimumWidth), std::max(height(), kMinimumHeight));
    // The rule's proportions, and what a column's texts lack taken from the
    // columns with room to spare (an address beside an empty tag column).
    for (QTableWidget* grid : {BalanceGrid, ClosedDepositsGrid, OpenDepositsGrid, ClosedWithdrawalsGrid, OpenWithdrawalsGrid}) {
        // The viewport leaves out the scroll bar and is the width the columns really have. Where
        // it has no width yet, the grid's own width stands in.
        const int usable = grid->viewport()->width() > 0 ? grid->viewport()->width() : grid->width();
        const QList<int> widths = platform::fitToContents(*grid, holdings::columnWidths(kindOf(grid), usable));
        for (int c = 0; c < widths.size() && c < grid->columnCount(); ++c) grid->setColumnWidth(c, widths[c]);
    }
}

// Sets the column widths, then reads what the page shows. An index outside the three pages, such
// as -1 for no page, loads nothing.
void TForm80::tabShown(int index) {
    ApplySizeRule();
    if (index == BalanceTab) LoadBalances();
    else if (index == DepositsTab) LoadDeposits();
    else if (index == WithdrawalsTab) LoadWithdrawals();
}

// Replaces the rows of a history grid within the follower's refill, which looks after the current
// row. rows and ids are paired by position, so both must be in the same order; where ids is
// shorter, the row gets an empty ID.
void TForm80::fillGrid(QTableWidget* grid, const QList<QStringList>& rows, const QStringList& ids) {
    rows_.value(grid)->refill([&] {
        // Keeps the grid from reporting the half-built states between emptying and filling.
        const QSignalBlocker block(grid);
        // Dropping the rows first deletes the old items; otherwise a new row with fewer cells
        // would keep texts of the row that stood there.
        grid->setRowCount(0);
        grid->setVisible(!rows.isEmpty());
        grid->setRowCount(int(rows.size()));
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList& cells = rows[r];
            // Stops at the shorter of cells and columns, so a row that is too long is cut. The
            // grid owns the items it is given.
            for (int c = 0; c < cells.size() && c < grid->columnCount(); ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
            if (QTableWidgetItem* first = grid->item(r, 0)) first->setData(Qt::UserRole, ids.value(r));
        }
    });
    ApplySizeRule();
}

namespace {

// A list as read: a failed read keeps the rows shown.
template <class List>
struct Listed {
    List list;
    // Tells an empty list that was read from a list that could not be read: the first empties the
    // grid, the second leaves its rows. It starts as false, so success has to be stated.
    bool ok = false;
};

// Runs one call and turns the status it left into ok. The API object is made for this call alone,
// so lastStatus cannot come from another list's call. With empty keys no call is made and the
// result is a good, empty list, which clears rows of an earlier account.
template <class List, class Call>
Listed<List> readList(const ApiKeyPair& keys, Call call) {
    Listed<List> l;
    if (keys.isEmpty()) {
        l.ok = true;  // no account: nothing listed
        return l;
    }
    TQuillmontApi api;
    l.list = call(api);
    l.ok = api.lastStatus() == exchange::CallStatus::Ok;
    return l;
}

} // namespace

// The job captures the keys by value and not the window, so it touches no widget; the second
// callback does all the showing. The caller makes the connection test where one is wanted, and how
// says what to do about a read already under way.
void TForm80::LoadBalances(Start how) {
    const ApiKeyPair keys = freeTradingPair();
    using Answer = Listed<TBalances>;
    balancesRead_->start<Answer>(
        [keys] { return readList<TBalances>(keys, [&](TQuillmontApi& api) { return api.GetBalances(keys.key, keys.secret); }); },
        [this](Answer& a) {
            balancesNote->readEnded(a.ok);  // a failed read keeps the rows shown, and the coin chosen
            // Cleared only by a good read: after a failed one the amounts shown are still those
            // from before the move. It comes before showBalances, because the refill can lead to
            // SelectRow, which asks movedShown.
            if (a.ok) movedCoins_.clear();
            if (a.ok) showBalances(a.list);
            else rows_.value(BalanceGrid)->readFailed();
        },
        how);
}

// Shows the balances that pass the filter and remembers their available amounts for SelectRow.
void TForm80::showBalances(const TBalances& balances) {
    // The filter as it is when the answer is shown.
    const QList<TBalance> shown = holdings::shownBalances(balances, FindBox->text(), ShowZero->isChecked());
    // Rebuilt before the grid is refilled, as a change of current row during the refill makes
    // SelectRow look up the amount here.
    availableShown_.clear();
    for (const TBalance& b : shown) availableShown_.insert(b.Currency, b.Available);
    rows_.value(BalanceGrid)->refill([&] {
        const QSignalBlocker block(BalanceGrid);
        BalanceGrid->setRowCount(0);
        // Judged by the whole answer and not by the filtered rows: an account without balances
        // hides the grid, while a search that matches nothing leaves an empty grid in view.
        BalanceGrid->setVisible(!balances.isEmpty());
        BalanceGrid->setRowCount(int(shown.size()));
        for (int r = 0; r < shown.size(); ++r) {
            const QStringList cells{shown[r].Currency, MyFloatToStr(shown[r].Balance), MyFloatToStr(shown[r].Available)};
            for (int c = 0; c < 3; ++c) BalanceGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
    });
}

// Reads closed and open deposits one after the other in a single job. Each list carries its own
// ok, so a failure of one does not hold back the other. Without a connection nothing is started
// and the rows stay.
void TForm80::LoadDeposits(Start how) {
    if (!connected()) return;
    const ApiKeyPair keys = freeTradingPair();
    const TimeZoneHours hours = timeZoneDiff();
    struct Answer {
        Listed<TClosedDeposits> closed;
        Listed<TOpenDeposits> open;
    };
    depositsRead_->start<Answer>(
        [keys, hours] {
            Answer a;
            a.closed = readList<TClosedDeposits>(keys, [&](TQuillmontApi& api) {
                return api.GetClosedDeposits(keys.key, keys.secret, QLatin1String(holdings::kClosedNextPage),
                                             QLatin1String(holdings::kClosedPreviousPage),
                                             QString::number(holdings::kClosedPageSize), hours);
            });
            a.open = readList<TOpenDeposits>(keys, [&](TQuillmontApi& api) {
                return api.GetOpenDeposits(keys.key, keys.secret, hours);
            });
            return a;
        },
        [this](Answer& a) {
            // The note needs both lists. If the closed list was read and the open one failed, it
            // is told of a failure although the upper grid shows new rows.
            depositsNote->readEnded(a.closed.ok && a.open.ok);  // a failed read keeps the rows shown
            if (a.closed.ok) {
                // IDs are gathered in list order because fillGrid pairs them with the rows by
                // position; closedDepositRows must therefore give one row for each entry in the
                // same order.
                QStringList ids;
                for (const TClosedDeposit& d : a.closed.list) ids << d.ID;
                fillGrid(ClosedDepositsGrid, holdings::closedDepositRows(a.closed.list), ids);
            } else {
                rows_.value(ClosedDepositsGrid)->readFailed();
            }
            if (a.open.ok) {
                QStringList ids;
                for (const TOpenDeposit& d : a.open.list) ids << d.ID;
                fillGrid(OpenDepositsGrid, holdings::openDepositRows(a.open.list), ids);
            } else {
                rows_.value(OpenDepositsGrid)->readFailed();
            }
        },
        how);
}

// Follows the same course as LoadDeposits, with its own read, note and grids, so a change to how
// one treats failures or IDs usually belongs in the other as well.
void TForm80::LoadWithdrawals(Start how) {
    if (!connected()) return;
    const ApiKeyPair keys = freeTradingPair();
    const TimeZoneHours hours = timeZoneDiff();
    struct Answer {
        Listed<TClosedWithdrawals> closed;
        Listed<TOpenWithdrawals> open;
    };
    withdrawalsRead_->start<Answer>(
        [keys, hours] {
            Answer a;
            // Each list goes through readList separately, so the open withdrawals are still asked
            // for when the closed ones failed.
            a.closed = readList<TClosedWithdrawals>(keys, [&](TQuillmontApi& api) {
                return api.GetClosedWithdrawals(keys.key, keys.secret, QLatin1String(holdings::kClosedNextPage),
                                                QLatin1String(holdings::kClosedPreviousPage),
                                                QString::number(holdings::kClosedPageSize), hours);
            });
            a.open = readList<TOpenWithdrawals>(keys, [&](TQuillmontApi& api) {
                return api.GetOpenWithdrawals(keys.key, keys.secret, hours);
            });
            return a;
        },
        [this](Answer& a) {
            // One failed list is enough for the note to report a failure, even when the other grid
            // is filled anew below.
            withdrawalsNote->readEnded(a.closed.ok && a.open.ok);  // a failed read keeps the rows shown
            if (a.closed.ok) {
                QStringList ids;
                for (const TClosedWithdrawal& w : a.closed.list) ids << w.ID;
                fillGrid(ClosedWithdrawalsGrid, holdings::closedWithdrawalRows(a.closed.list), ids);
            } else {
                rows_.value(ClosedWithdrawalsGrid)->readFailed();
            }
            if (a.open.ok) {
                QStringList ids;
                for (const TOpenWithdrawal& w : a.open.list) ids << w.ID;
                fillGrid(OpenWithdrawalsGrid, holdings::openWithdrawalRows(a.open.list), ids);
            } else {
                rows_.value(OpenWithdrawalsGrid)->readFailed();
            }
        },
        how);
}

// Judges the coin in the given row and sets the currency line, both commands, both icons and the
// reason lists. A row that does not exist, such as -1, has no cell and ends in the branch without
// a coin. The EUR command is left alone because it does not depend on the row.
void TForm80::SelectRow(int row) {
    // Stored before the early return too, so that followTimer does not repeat the call on each
    // tick while no coin is current.
    judgedFailing_ = exchange::ExchangeCaches::current().CurrenciesState.get().failing();
    const QTableWidgetItem* cell = BalanceGrid->item(row, 0);
    SelectedCurrency->setText(cell ? cell->text() : QString());
    TForm98* withdrawAlert = forms_ ? forms_->get<TForm98>() : nullptr;
    TForm155* depositAlert = forms_ ? forms_->get<TForm155>() : nullptr;
    if (SelectedCurrency->text().isEmpty()) {
        // No coin current: nothing to deposit or withdraw until one is chosen.
        depositEntry.setEnabled(false);
        withdrawEntry.setEnabled(false);
        DepositWarning->hide();
        WithdrawalWarning->hide();
        return;
    }
    ProgramState& state = ProgramState::current();
    const auto inv = state.Investor.snapshot();
    // The state first: a pass replaces its list before its state.
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    const QString currenciesRefusal = exchange::CurrenciesRefusal(caches);
    const TCurrency currency = caches.CurrencyList.snapshot()->GetCurrency(SelectedCurrency->text());
    const auto sc = state.sc.snapshot();
    // The coin's available amount as the balances read shown gave it (none
    // while a command moved it and its read is on its way).
    const std::optional<Decimal> available =
        movedShown(SelectedCurrency->text()) ? std::nullopt
                                            : std::optional<Decimal>(availableShown_.value(SelectedCurrency->text()));
    // One result decides commands, icons and reasons together, so they cannot contradict each
    // other. An available amount without a value means not known at present, which differs from
    // zero; a coin absent from availableShown_ gives a default Decimal instead.
    restrictions = holdings::checkRestrictions(inv->Banned, inv->CA_IsFeePaid,
                                               trading::WithdrawalControlLite(currency, {sc->Memo, sc->PingPong, sc->Pooled}),
                                               currency, available, currenciesRefusal);
    depositEntry.setEnabled(restrictions.depositEnabled);
    withdrawEntry.setEnabled(restrictions.withdrawEnabled);
    DepositWarning->setVisible(restrictions.depositWarning);
    WithdrawalWarning->setVisible(restrictions.withdrawalWarning);
    // The old reasons go first, or those of the coin chosen before would stay in the list. When no
    // coin is current they are left as they are, but the hidden icon gives no way to open them.
    if (withdrawAlert) {
        withdrawAlert->ClearReasons();
        for (const QString& reason : restrictions.withdrawalReasons) withdrawAlert->AddReason(reason);
    }
    if (depositAlert) {
        depositAlert->ClearReasons();
        for (const QString& reason : restrictions.depositReasons) depositAlert->AddReason(reason);
    }
}

// An entry "*" covers every coin; followMove adds it for a move that names no currencies.
// Otherwise case does not matter: an entry "btc" matches the coin "BTC".
bool TForm80::movedShown(const QString& coin) const {
    return movedCoins_.contains(QStringLiteral("*")) || movedCoins_.contains(coin, Qt::CaseInsensitive);
}

// Marks the coins a move touched, judges the chosen one again and asks for new balances. The marks
// must be set before SelectRow runs, since that is how it learns that the amount is out of date.
void TForm80::followMove(const platform::BalanceMove& move) {
    const QString account = ProgramState::current().Investor.snapshot()->AK_FT_ReadTrade;
    // A hidden window can ignore the move, because its next opening empties the grids and reads
    // the balances again.
    if (!isVisible() || !move.touches(account)) return;
    if (move.currencies.isEmpty()) movedCoins_ << QStringLiteral("*");
    else movedCoins_ << move.currencies;
    platform::markMovedRows(BalanceGrid, move, account);
    // The coin chosen is judged again without its moved balance.
    if (!SelectedCurrency->text().isEmpty() && movedShown(SelectedCurrency->text()))
        SelectRow(rows_.value(BalanceGrid)->currentRow());
    // Asks for a new start, unlike TimerTick, because a read already running may carry amounts
    // from before the move. Without a connection the marks stay until a later read succeeds.
    if (connected()) LoadBalances(Start::Anew);
}

// holdings::navigate works out the target from the current row and the row count; a negative
// answer leaves the current row as it is.
void TForm80::Navigate(QTableWidget* grid, holdings::Move move) {
    const int row = holdings::navigate(move, rows_.value(grid)->currentRow(), grid->rowCount());
    if (row < 0) return;
    rows_.value(grid)->select(row);  // a balance row runs the check
}

// The three boxes show one setting: whichever is clicked, all follow and Timer1 with them.
void TForm80::SetAutoRefresh(bool on) {
    for (QCheckBox* box : AutoRefresh) {
        // setChecked emits toggled when the state changes; the blocker keeps that from listeners
        // while the boxes are brought into line.
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    platform::setFollowing(Timer1, on);
}

void TForm80::loadActiveTab(Start how) {
    switch (PageControl1->currentIndex()) {
    case BalanceTab:
        // The test stands here because LoadBalances has none; the other two loads return by
        // themselves when there is no connection.
        if (connected()) LoadBalances(how);
        break;
    case DepositsTab: LoadDeposits(how); break;
    case WithdrawalsTab: LoadWithdrawals(how); break;
    default: break;
    }
}

void TForm80::TimerTick() { loadActiveTab(Start::IfIdle); }

// Sends the chosen coin to the crypto or the fiat deposit window. Connection and verification are
// tested for both ways; the fiat permission and the account key only for EUR and USD.
void TForm80::DepositClick() {
    if (!connected()) return;
    ProgramState& state = ProgramState::current();
    const auto inv = state.Investor.snapshot();
    if (inv->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
        return;
    }
    const QString coin = SelectedCurrency->text().toUpper();
    // No refresh while the deposit window works for the holdings.
    const platform::FollowHold hold{Timer1};
    // The coin is in upper case by now, so "eur" takes the fiat way as well, while "btc" goes to
    // openCryptoDeposit as "BTC". An unset link makes the click do nothing.
    if (coin != QLatin1String("EUR") && coin != QLatin1String("USD")) {
        if (links.openCryptoDeposit) links.openCryptoDeposit(coin);
    } else if (inv->CanFIATDeposit != Encipher(QStringLiteral("true"))) {
        platform::ShowInfo(QStringLiteral("Fiat deposit is not allowed at this time"));
    } else if (inv->AK_FT_ReadTrade.isEmpty()) {
        platform::ShowInfo(QStringLiteral("Try again later. Product configuration is not complete"));
    } else if (links.openFiatDeposit) {
        links.openFiatDeposit(coin);
    }
}

// Opens the EUR deposit whichever row is current. The order of the tests decides the message: an
// investor with neither fiat permission nor verification is told about fiat here, but about
// verification by DepositClick.
void TForm80::EurClick() {
    // The fiat deposit window opens with the message its account's addresses form.
    const platform::NamedWait wait(platform::WaitFor::Opening);
    ProgramState& state = ProgramState::current();
    const auto inv = state.Investor.snapshot();
    // The flag is compared in its enciphered form, which works only as long as Encipher gives the
    // same text for the same input.
    if (inv->CanFIATDeposit != Encipher(QStringLiteral("true"))) {
        platform::ShowInfo(QStringLiteral("Fiat deposit is not allowed at this time"));
    } else if (inv->IsVerified != state.sc.snapshot()->TR) {
        platform::ShowInfo(QStringLiteral("Your account is not verificated. Can not continue"));
    } else if (inv->AK_FT_ReadTrade.isEmpty()) {
        platform::ShowInfo(QStringLiteral("Try again later. Product configuration is not complete"));
    } else if (links.openFiatDeposit) {
        // Holds the timer only while the link runs; the branches that just show a message do not
        // need it.
        const platform::FollowHold hold{Timer1};
        links.openFiatDeposit(QStringLiteral("EUR"));
    }
}

// Gathers what the decision needs in WithdrawInput, lets holdings::withdrawStep choose the step
// and then carries it out. The command being enabled is not enough, since the state may have
// changed after SelectRow judged the coin.
void TForm80::WithdrawClick() {
    // Withdraw reads its gates again as it acts (a withdrawal still pending).
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    ProgramState& state = ProgramState::current();
    const auto inv = state.Investor.snapshot();
    holdings::WithdrawInput in;
    in.connected = connected();
    in.coin = SelectedCurrency->text().toUpper();
    // The coin's restrictions were judged by the currencies as read then:
    // a read that fails now refuses the withdrawal, and the line shows why.
    if (const QString refusal = exchange::CurrenciesRefusal(exchange::ExchangeCaches::current()); !refusal.isEmpty()) {
        SelectRow(rows_.value(BalanceGrid)->currentRow());
        platform::ShowInfo(refusal);
        return;
    }
    in.verified = inv->IsVerified == state.sc.snapshot()->TR;
    in.generalWith = Decipher(state.Options.snapshot()->GeneralWith);
    // Without the link the withdrawals count as not unlocked.
    in.unlocked = links.withdrawalsUnlocked && links.withdrawalsUnlocked();
    const QString login = inv->login, coin = in.coin;
    const db::ConnectionPtr connection = database().CON_4;
    // Handed over as a callable, so the query runs when withdrawStep asks for it and not before.
    // Login and coin are copied in, which ties the question to the coin that was current at the
    // click.
    in.hasPending = [connection, login, coin] {
        return hasPendingWithdrawal(connection,
                                    db::Schema::physicalName(QStringLiteral("FTWithdrawal")), login, coin);
    };
    holdings::WithdrawStep step;
    // If the query fails it is not known whether a withdrawal is pending, so the command ends with
    // the error and opens nothing.
    try {
        step = holdings::withdrawStep(in);
    } catch (const db::DbError& e) {
        platform::ShowError(e.message());
        return;
    }
    // OpenWindow and SendCode are the two steps that go on below the switch; the others return
    // here, with a message except for Nothing.
    switch (step) {
    case holdings::WithdrawStep::Nothing: return;
    case holdings::WithdrawStep::NoConnection:
    case holdings::WithdrawStep::Pending: platform::ShowError(holdings::withdrawMessage(step)); return;
    case holdings::WithdrawStep::NotVerified:
    case holdings::WithdrawStep::Disabled: platform::ShowInfo(holdings::withdrawMessage(step)); return;
    case holdings::WithdrawStep::OpenWindow:
    case holdings::WithdrawStep::SendCode: break;
    }
    // Set before the two ways part, so the coin is already in place whether the withdrawal window
    // opens at once or a code is asked for first.
    if (links.setWithdrawalCoin) links.setWithdrawalCoin(coin);
    if (step == holdings::WithdrawStep::OpenWindow) {
        const platform::FollowHold hold{Timer1};
        if (links.openWithdrawal) links.openWithdrawal();
        return;
    }
    // SendCode is the step left at this point: the confirmation code window is opened with a mail
    // of the withdrawal kind instead of the withdrawal window itself.
    TForm52* code = forms_ ? forms_->get<TForm52>() : nullptr;
    OpenCodeWindow(code, QStringLiteral("form86"), CodeMailFor(state, login::MailSender(), CodeMailKind::Withdrawal),
                   forms_ ? forms_->get<TForm58>() : nullptr);
}

// The base class decides first. If it refuses the close, the window stays open and goes on
// refreshing; otherwise the timer is stopped before onClosed is told, so the owner hears of it
// last.
void TForm80::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (!e->isAccepted()) return;
    SetAutoRefresh(false);
    if (onClosed) onClosed();
}
