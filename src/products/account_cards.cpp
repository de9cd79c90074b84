/*
 * Builds the balance, order, deposit and withdrawal cards of one account kind and keeps their
 * lists, notes and command states current. A Show method captures the key pair and the settings on
 * the calling thread, then hands load a fetch and an apply step. The fetch turns the exchange's
 * entries into rows and keys, and the apply step fills the grid inside its row follower, so the
 * chosen entry survives. Balance rows also feed a currency check, whose result is combined with
 * the account's locks to enable Deposit and Withdraw. Lock reads are numbered when they start, and
 * an answer older than the one already taken is ignored. The constructor must register the grids
 * in followers_ before a list is loaded, because rows and notes are looked up there.
 */
#include "products/account_cards.h"

#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "core/worker.h"
#include "platform/fill_reads.h"
#include "platform/icons.h"
#include "platform/named_waits.h"
#include "platform/read_state.h"
#include "platform/table_rows.h"
#include "platform/window_base.h"
#include "trading/order_cancel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace account {

// Overwrites both texts when a pair goes out of scope, at their full length, so code that needs a
// key must hold its own Pair for as long as it uses it. The reads do this by capturing one in
// their fetch.
Pair::~Pair() {
    key.fill(QLatin1Char('0'));
    secret.fill(QLatin1Char('0'));
}

// Picks the stored, still wrapped read and trade pair of the kind. Swap balance and deposit
// distribution are tested by name and whatever remains takes the SF pair, so a kind added later
// would use that pair until it gets a branch of its own here. Both choices must name the same
// account, or key and secret would not belong together.
WrappedPair wrappedPair(Kind kind) {
    // Holding the snapshot in a local keeps the two references below valid until the return has
    // copied the texts out of it.
    const auto investor = ProgramState::current().Investor.snapshot();
    const QString& ak = kind == Kind::SwapBalance           ? investor->AK_SB_ReadTrade
                        : kind == Kind::DepositDistribution ? investor->AK_DD_ReadTrade
                                                            : investor->AK_SF_ReadTrade;
    const QString& sc = kind == Kind::SwapBalance           ? investor->SC_SB_ReadTrade
                        : kind == Kind::DepositDistribution ? investor->SC_DD_ReadTrade
                                                            : investor->SC_SF_ReadTrade;
    return {investor->prefix, ak, sc};
}

// Unwraps the pair with the investor's prefix. The Show methods call this while they build their
// fetch, so the worker receives a finished pair and does not touch the investor's data itself.
Pair unwrapPair(Kind kind) {
    const WrappedPair wrapped = wrappedPair(kind);
    const ApiKeyPair pair = UnwrapKeyPair(wrapped.prefix, wrapped.key, wrapped.secret);
    Pair p;
    p.key = pair.key;
    p.secret = pair.secret;
    return p;
}

namespace {

// Read on the calling thread and captured by value as hours, so one read uses a single offset from
// start to end even if the options change meanwhile.
TimeZoneHours acTimeZoneDiff() { return ProgramState::current().Options.snapshot()->TimeZoneDiff; }

// A command's log line; the safe box writes none.
void acLog(Kind kind, const QString& what) {
    if (kind != Kind::SafeBox) platform::logActivity(members(kind).logPrefix + what);
}

// Makes a read-only list in which a click selects a whole row. It starts hidden and without
// columns; acFill gives it both headings and visibility, so a list that has not answered yet takes
// no room on its card.
QTableWidget* acGrid(const QString& name, QWidget* parent) {
    auto* grid = new QTableWidget(parent);
    grid->setObjectName(name);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->setShowGrid(false);
    grid->hide();
    return grid;
}

// The data role of a row's first cell that holds its key (an id the grid does not show).
constexpr int kKeyRole = Qt::UserRole + 1;

// Resets the grid to its headings, appends the rows (each with its key) and
// shows the grid while it has rows; the grid's follower chooses the current row.
void acFill(QTableWidget* grid, const QStringList& headings, const QList<QStringList>& rows, const QStringList& keys = {}) {
    // clear removes items and headings but keeps the table's dimensions, so the rows are dropped
    // separately. The column count has to be set before the labels, because labels go only to
    // columns that exist.
    grid->clear();
    grid->setRowCount(0);
    grid->setColumnCount(headings.size());
    grid->setHorizontalHeaderLabels(headings);
    for (const QStringList& cells : rows) {
        const int r = grid->rowCount();
        grid->insertRow(r);
        // The shorter of the two lists decides: a row with fewer cells than headings leaves the
        // rest empty, and surplus cells are cut. With 4 headings and 6 cells, the cells 0 to 3 are
        // shown.
        for (int c = 0; c < cells.size() && c < headings.size(); ++c) grid->setItem(r, c, new QTableWidgetItem(cells[c]));
        // The table was emptied above, so r is also the index into rows and keys. Lists that keep
        // their key in a visible or hidden column pass no keys, and their rows get no key data.
        if (r < keys.size() && grid->item(r, 0)) grid->item(r, 0)->setData(kKeyRole, keys[r]);
    }
    grid->setVisible(!rows.isEmpty());
}

// Fills a list grid; its title and row pictures show while it has rows.
void acFillList(QTableWidget* grid, const QStringList& headings, const Fetched& f, QWidget* title,
                QWidget* navigation = nullptr) {
    // The title is null for an account without closed lists, and the open lists pass no
    // navigation, so both are optional here.
    acFill(grid, headings, f.rows, f.keys);
    if (title) title->setVisible(!f.rows.isEmpty());
    if (navigation) navigation->setVisible(!f.rows.isEmpty());
}

// One list read with the account's own pair (unwrapped on the window thread):
// `call` asks the exchange, `row` turns each entry into its cells (none: not
// listed), `key` gives its id; `ok` tells whether the exchange answered.
template <typename Call, typename Row, typename Key>
Fetched acFetch(const Pair& pair, Call call, Row row, Key key) {
    // The api object belongs to this one read, so the status taken right after the call is that of
    // this call and not of another list's read running at the same time.
    Fetched f;
    TQuillmontApi api;
    const auto entries = call(api, pair);
    f.ok = api.lastStatus() == exchange::CallStatus::Ok;
    for (const auto& entry : entries)
        if (QStringList cells = row(entry); !cells.isEmpty()) {
            // Rows and keys grow together, so keys[i] belongs to rows[i]. An entry for which row
            // returns no cells adds to neither: three entries with the second one filtered out
            // give two rows and two keys. An answer with everything filtered out is still ok,
            // which load treats differently from a failed read.
            f.rows << cells;
            f.keys << key(entry);
        }
    return f;
}

// Adds a card with a larger heading to the panel and hands its layout back through layout. The
// constructor passes the same variable for each card, so widgets added after a call land on the
// card made last.
QWidget* acCard(const QString& name, const QString& heading, QStackedWidget* panel, QVBoxLayout** layout) {
    auto* card = new QWidget(panel);
    card->setObjectName(name);
    auto* l = new QVBoxLayout(card);
    auto* title = new QLabel(heading, card);
    title->setObjectName(name + QStringLiteral("Heading"));
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    title->setFont(f);
    l->addWidget(title);
    panel->addWidget(card);
    *layout = l;
    return card;
}

platform::ClickLabel* acCommand(const QString& name, const QString& text, QWidget* parent, QBoxLayout* layout) {
    auto* c = new platform::ClickLabel(name, text, parent);
    layout->addWidget(c);
    return c;
}

// The four row pictures of a grid: first, previous, next and last row.
QWidget* acNavigation(const QString& prefix, QTableWidget* grid, QWidget* parent, QBoxLayout* layout) {
    // The box is returned so that the caller can hide it and show it again together with its
    // grid's rows.
    auto* box = new QWidget(parent);
    box->setObjectName(prefix + QStringLiteral("Navigation"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    struct Step {
        const char* name;
        const char* icon;
        const char* hint;
        int (*to)(int current, int count);
    };
    // The lambdas capture nothing and so convert to plain function pointers. Each takes the
    // current row and the row count and gives the target row, staying put at the ends: with 5
    // rows, Next from row 4 gives 4 and Previous from row 0 gives 0.
    static const Step steps[] = {
        {"First", platform::symbol::kFirst, "First row", [](int, int) { return 0; }},
        {"Previous", platform::symbol::kPrevious, "Previous row", [](int c, int) { return c > 0 ? c - 1 : c; }},
        {"Next", platform::symbol::kNext, "Next row", [](int c, int n) { return c + 1 < n ? c + 1 : c; }},
        {"Last", platform::symbol::kLast, "Last row", [](int, int n) { return n - 1; }},
    };
    for (const Step& step : steps) {
        auto* picture = platform::makePicture(prefix + QLatin1String(step.name), QString::fromLatin1(step.icon), box,
                                              QString::fromLatin1(step.hint), 20);
        row->addWidget(picture);
        QObject::connect(picture, &platform::ClickLabel::clicked, grid, [grid, to = step.to] {
            const int n = grid->rowCount();
            // An empty grid has no target row; Last would otherwise compute 0 - 1 = -1.
            if (n <= 0) return;
            // A negative current row counts as row 0, so with nothing chosen in a grid of 5 rows
            // Next goes to row 1, and Previous and First go to row 0.
            const int row = to(std::max(0, platform::currentRowOf(grid)), n);
            // The follower is looked up at the click and not when the pictures are made, because
            // the constructor builds the navigation before it attaches a follower to the grid.
            // Choosing the row through the follower keeps it informed of the investor's choice.
            if (platform::CurrentRowFollower* rows = platform::followerOf(grid)) rows->select(row);
        });
    }
    row->addStretch(1);
    layout->addWidget(box);
    return box;
}

QCheckBox* acAutoBox(const QString& name, QWidget* parent, QBoxLayout* layout) {
    auto* box = new QCheckBox(QStringLiteral("Auto refresh"), parent);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

}  // namespace

// Builds the cards in the order of the panel, then the followers, the readers and the timer. The
// later parts depend on the earlier ones: followers_ takes the grids just made, and the remembered
// rows are connected to them. The object is a child of the window, and the slots use it as their
// context, so they end with it.
AccountCards::AccountCards(Kind k, QStackedWidget* panel, QWidget* window)
    : QObject(window), kind(k), panel_(panel), window_(window) {
    const bool dd = kind == Kind::DepositDistribution;
    // Swap balance has open lists only. Its closed grids, titles and notes are not created, which
    // is why the code below tests those pointers before using them.
    const bool closedLists = kind != Kind::SwapBalance;
    // ---- Balance
    QVBoxLayout* l = nullptr;
    balanceCard = acCard(QStringLiteral("CardBalance"), QStringLiteral("Balance"), panel, &l);
    auto* filterHead = new QHBoxLayout;
    l->addLayout(filterHead);
    filterHead->addWidget(new QLabel(QStringLiteral("Filter"), balanceCard));
    filterToggle = platform::makePicture(QStringLiteral("Image64"), QStringLiteral("Filter"),
                                         balanceCard, QStringLiteral("Filter"), 20);
    filterHead->addWidget(filterToggle);
    filterHead->addStretch(1);
    balancesNote = new platform::ReadNote(QStringLiteral("BalancesNote"), QStringLiteral("The balances"), balanceCard);
    filterHead->addWidget(balancesNote);
    filterRow = new QWidget(balanceCard);
    filterRow->setObjectName(QStringLiteral("FilterRow"));
    auto* filter = new QHBoxLayout(filterRow);
    filter->setContentsMargins(0, 0, 0, 0);
    filterRow->hide();  // the row starts closed
    l->addWidget(filterRow);
    connect(filterToggle, &platform::ClickLabel::clicked, this, [this] { filterRow->setVisible(!filterRow->isVisible()); });
    auto* refresh = acCommand(QStringLiteral("BalanceRefresh"), QStringLiteral("Refresh"), filterRow, filter);
    // Timer1Timer looks at this box at each tick, so ticking it takes effect with the next pass of
    // the timer. The same holds for the auto refresh boxes of the other cards.
    balancesAuto = acAutoBox(QStringLiteral("CheckBox2"), filterRow, filter);
    CheckBox1 = new QCheckBox(QStringLiteral("Show zero balances"), filterRow);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    filter->addWidget(CheckBox1);
    filter->addWidget(new QLabel(QStringLiteral("Find : "), filterRow));
    Edit1 = new QLineEdit(filterRow);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    filter->addWidget(Edit1);
    filter->addStretch(1);
    StringGrid2 = acGrid(QStringLiteral("StringGrid2"), balanceCard);
    l->addWidget(StringGrid2, 1);
    balanceNavigation = acNavigation(QStringLiteral("Balance"), StringGrid2, balanceCard, l);
    balanceNavigation->hide();
    Panel24 = new QWidget(balanceCard);
    Panel24->setObjectName(QStringLiteral("Panel24"));
    auto* line = new QHBoxLayout(Panel24);
    Label11 = new QLabel(Panel24);
    Label11->setObjectName(QStringLiteral("Label11"));
    line->addWidget(Label11);
    depositCommand = acCommand(dd ? QStringLiteral("Label9") : QStringLiteral("Label4"), QStringLiteral("Deposit"), Panel24, line);
    Image24 = acCommand(QStringLiteral("Image24"), QStringLiteral("Messages"), Panel24, line);
    withdrawCommand = acCommand(QStringLiteral("Label10"), QStringLiteral("Withdraw"), Panel24, line);
    Image12 = acCommand(QStringLiteral("Image12"), QStringLiteral("Messages"), Panel24, line);
    Image12->hide();
    Image24->hide();
    line->addStretch(1);
    Panel24->hide();
    l->addWidget(Panel24);
    connect(refresh, &platform::ClickLabel::clicked, this, [this] {
        if (!connected || connected()) ShowBalances();
    });
    // The investor's own filter reads the balances again: the coin he chose
    // (also while the read ran) stays chosen while it is listed.
    connect(CheckBox1, &QCheckBox::toggled, this, [this] { ShowBalances(); });
    // The filter is applied to the exchange's entries while they are fetched and not to the rows
    // shown, so each change of the text has to ask for the balances again.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { ShowBalances(); });
    // The currency line follows the current balance row; none: no currency.
    balanceRows = platform::followCurrentRow(StringGrid2, [this](int row, platform::RowChange) {
        if (row >= 0) {
            StringGrid2Click();
        } else {
            // With no row the currency text must be emptied before the commands are judged,
            // because statesWith takes an empty Label11 to mean that the last check no longer
            // applies.
            Label11->clear();
            refreshCommands();
        }
    });
    // The coin's check follows the currencies read while the balances show:
    // judged again when it turns failing or answers again.
    followTimer = platform::followWhileShown(StringGrid2, 5000, QStringLiteral("FollowTimer"), [this] {
        // judgeRow stores the failing state it judged with, so the row is judged again when that
        // state has changed and not at every tick. Without a currency on the line there is nothing
        // to judge.
        if (!Label11->text().isEmpty() &&
            exchange::ExchangeCaches::current().CurrenciesState.get().failing() != judgedFailing_)
            StringGrid2Click();
    });
    // The window supplies the actions as callbacks, which may be set after construction. They are
    // tested at the click, so a command without one does nothing.
    connect(depositCommand, &platform::ClickLabel::clicked, this, [this] {
        if (onDeposit) onDeposit();
    });
    connect(withdrawCommand, &platform::ClickLabel::clicked, this, [this] {
        if (onWithdraw) onWithdraw();
    });
    // The reasons are taken from lastCheck at the moment of the click, so the message belongs to
    // the coin judged last.
    connect(Image12, &platform::ClickLabel::clicked, this, [this] {
        if (showWithdrawAlert) showWithdrawAlert(lastCheck.withdrawReasons);
    });
    connect(Image24, &platform::ClickLabel::clicked, this, [this] {
        if (showDepositAlert) showDepositAlert(lastCheck.depositReasons);
    });

    // ---- Open orders
    ordersCard = acCard(QStringLiteral("CardOrders"), QStringLiteral("Open orders"), panel, &l);
    auto* row = new QHBoxLayout;
    l->addLayout(row);
    auto* ordersRefresh = acCommand(QStringLiteral("OrdersRefresh"), QStringLiteral("Refresh"), ordersCard, row);
    ordersAuto = acAutoBox(QStringLiteral("CheckBox5"), ordersCard, row);
    row->addStretch(1);
    ordersNote = new platform::ReadNote(QStringLiteral("OrdersNote"), QStringLiteral("The open orders"), ordersCard);
    row->addWidget(ordersNote);
    ordersGrid = acGrid(dd ? QStringLiteral("StringGrid6") : QStringLiteral("StringGrid1"), ordersCard);
    l->addWidget(ordersGrid, 1);
    cancelOrderCommand = acCommand(QStringLiteral("CancelOrder"), QStringLiteral("Cancel selected open order"), ordersCard, l);
    connect(ordersRefresh, &platform::ClickLabel::clicked, this, [this] {
        acLog(kind, QStringLiteral("Open orders - Refresh command"));
        ShowOpenOrders();
    });
    connect(cancelOrderCommand, &platform::ClickLabel::clicked, this, &AccountCards::cancelSelectedOrder);
    // The order's id is in the hidden last column; the cancel needs a row current.
    orderRows = platform::followCurrentRow(
        ordersGrid, [this](int row, platform::RowChange) { cancelOrderCommand->setEnabled(row >= 0); });
    // Column 6 is the order's UUID, the last of the seven cells ShowOpenOrders builds. The
    // follower finds the order again by it after a reload, and cancelSelectedOrder gets the id to
    // cancel from the same key, so this index must move with the column.
    orderRows->keyIn(6);
    cancelOrderCommand->setEnabled(false);

    // ---- Deposits
    depositsCard = acCard(QStringLiteral("CardDeposits"), closedLists ? QStringLiteral("Deposits") : QStringLiteral("Open deposits"),
                            panel, &l);
    row = new QHBoxLayout;
    l->addLayout(row);
    const platform::MenuEntry depositsRefresh = platform::makeMenuEntry(
        depositsCard, QStringLiteral("DepositsRefreshPicture"), QStringLiteral("DepositsRefresh"), QStringLiteral("Refresh"), row);
    depositsAuto = acAutoBox(QStringLiteral("CheckBox3"), depositsCard, row);
    row->addStretch(1);
    if (closedLists) {
        closedDepositsNote =
            new platform::ReadNote(QStringLiteral("ClosedDepositsNote"), QStringLiteral("The closed deposits"), depositsCard);
        row->addWidget(closedDepositsNote);
    }
    openDepositsNote = new platform::ReadNote(QStringLiteral("OpenDepositsNote"), QStringLiteral("The open deposits"), depositsCard);
    row->addWidget(openDepositsNote);
    if (closedLists) {
        closedDepositsTitle = new QLabel(QStringLiteral("Last 100 closed deposits"), depositsCard);
        l->addWidget(closedDepositsTitle);
        closedDepositsGrid = acGrid(kind == Kind::SafeBox ? QStringLiteral("StringGrid1") : QStringLiteral("ClosedDepositsGrid"),
                                    depositsCard);
        l->addWidget(closedDepositsGrid, 1);
        closedDepositsNavigation = acNavigation(QStringLiteral("ClosedDeposits"), closedDepositsGrid, depositsCard, l);
        openDepositsTitle = new QLabel(QStringLiteral("Open deposits"), depositsCard);
        l->addWidget(openDepositsTitle);
        // These start hidden like their grids; acFillList shows them once the list has rows.
        for (QWidget* w : {closedDepositsTitle, closedDepositsNavigation, openDepositsTitle}) w->hide();
    }
    openDepositsGrid = acGrid(QStringLiteral("StringGrid3"), depositsCard);
    l->addWidget(openDepositsGrid, 1);
    // The swap balance's refresh pictures of the deposits and withdrawals
    // refresh without a log line; their captions log.
    connect(depositsRefresh.caption, &platform::ClickLabel::clicked, this, [this, caption = depositsRefresh.caption] {
        // The connection is tested before the log line is written, so a refresh refused for lack
        // of a connection is not logged as a command.
        if (connected && !connected()) return;
        if (kind != Kind::SwapBalance || !caption->clickedThroughPicture())
            acLog(kind, kind == Kind::SwapBalance ? QStringLiteral("Open deposits - Refresh command")
                                                  : QStringLiteral("Deposit - Refresh command"));
        if (closedDepositsGrid) ShowClosedDeposits();
        ShowOpenDeposits();
    });

    // ---- Withdrawals
    withdrawalsCard = acCard(QStringLiteral("CardWithdrawals"),
                               closedLists ? QStringLiteral("Withdrawals") : QStringLiteral("Open withdrawals"), panel, &l);
    row = new QHBoxLayout;
    l->addLayout(row);
    const platform::MenuEntry withdrawalsRefresh =
        platform::makeMenuEntry(withdrawalsCard, QStringLiteral("WithdrawalsRefreshPicture"), QStringLiteral("WithdrawalsRefresh"),
                                QStringLiteral("Refresh"), row);
    withdrawalsAuto = acAutoBox(QStringLiteral("CheckBox4"), withdrawalsCard, row);
    row->addStretch(1);
    if (closedLists) {
        closedWithdrawalsNote = new platform::ReadNote(QStringLiteral("ClosedWithdrawalsNote"),
                                                       QStringLiteral("The closed withdrawals"), withdrawalsCard);
        row->addWidget(closedWithdrawalsNote);
    }
    openWithdrawalsNote = new platform::ReadNote(QStringLiteral("OpenWithdrawalsNote"),
                                                 QStringLiteral("The open withdrawals"), withdrawalsCard);
    row->addWidget(openWithdrawalsNote);
    if (closedLists) {
        closedWithdrawalsTitle = new QLabel(QStringLiteral("Last 100 closed withdrawals"), withdrawalsCard);
        l->addWidget(closedWithdrawalsTitle);
        closedWithdrawalsGrid = acGrid(QStringLiteral("StringGrid4"), withdrawalsCard);
        l->addWidget(closedWithdrawalsGrid, 1);
        closedWithdrawalsNavigation =
            acNavigation(QStringLiteral("ClosedWithdrawals"), closedWithdrawalsGrid, withdrawalsCard, l);
        openWithdrawalsTitle = new QLabel(QStringLiteral("Open withdrawals"), withdrawalsCard);
        l->addWidget(openWithdrawalsTitle);
        for (QWidget* w : {closedWithdrawalsTitle, closedWithdrawalsNavigation, openWithdrawalsTitle}) w->hide();
    }
    openWithdrawalsGrid = acGrid(QStringLiteral("StringGrid5"), withdrawalsCard);
    l->addWidget(openWithdrawalsGrid, 1);
    connect(withdrawalsRefresh.caption, &platform::ClickLabel::clicked, this, [this, caption = withdrawalsRefresh.caption] {
        if (connected && !connected()) return;
        if (kind != Kind::SwapBalance || !caption->clickedThroughPicture())
            acLog(kind, kind == Kind::SwapBalance ? QStringLiteral("Open withdrawals - Refresh command")
                                                  : QStringLiteral("Withdrawals - Refresh command"));
        if (closedWithdrawalsGrid) ShowClosedWithdrawals();
        ShowOpenWithdrawals();
    });

    // The lists keep their entry by its id through every reload.
    followers_ = {{StringGrid2, balanceRows}, {ordersGrid, orderRows}};
    for (QTableWidget* grid : {openDepositsGrid, openWithdrawalsGrid, closedDepositsGrid, closedWithdrawalsGrid}) {
        if (!grid) continue;
        platform::CurrentRowFollower* rows = platform::followCurrentRow(grid, {});
        // Matches acFill, which stores the id under kKeyRole in the first cell. Both must name the
        // same column and role, or a reload could not find the chosen entry again.
        rows->keyIn(0, kKeyRole);
        followers_.append({grid, rows});
    }
    // The safe box notes the row the investor (or a reload keeping his
    // entry) made current in each list, the balance row (sg2) included.
    if (kind == Kind::SafeBox) {
        auto lists = rememberedRows();
        lists.append({StringGrid2, &sg2});
        for (const auto& [grid, remembered] : lists) {
            connect(grid, &QTableWidget::currentCellChanged, this, [remembered](int row) {
                // A row of -1 is reported when a grid is emptied. Skipping it keeps the last real
                // row remembered while a list is reloaded.
                if (row >= 0) *remembered = row;
            });
        }
    }

    // The lists' reads (workers 54 to 59 of the window).
    balancesRead_ = reader(59, "TShowBalancesThread");
    ordersRead_ = reader(54, "TShowOpenOrdersThread");
    openDepositsRead_ = reader(58, "TShowOpenDepositsThread");
    openWithdrawalsRead_ = reader(56, "TShowOpenWithdrawalsThread");
    closedDepositsRead_ = reader(57, "TShowClosedDepositsThread");
    closedWithdrawalsRead_ = reader(55, "TShowClosedWithdrawalsThread");

    // ---- Timer1: a direct child of the window, found by name; it reads while
    // the window shows (the lists whose auto refresh is ticked).
    Timer1 = platform::followWhileShown(window, 60000, QStringLiteral("Timer1"), [this] { Timer1Timer(); });
}

// Without a database there is nothing to test and the connection counts as present. Otherwise 1 is
// the one answer taken as success.
bool AccountCards::CheckConnection() const { return !hooks.database || hooks.database->CheckConnection() == 1; }

// Gives a list its own reader, so a new read of one list does not disturb the others. The worker's
// name joins the kind's component and the class name, ending for the balances in
// .TShowBalancesThread.Execute.
workers::WindowRead* AccountCards::reader(int number, const char* className) {
    return new workers::WindowRead(
        window_, workers::WorkerId(number, members(kind).component + QLatin1Char('.') + QLatin1String(className) +
                                               QStringLiteral(".Execute")));
}

ListResult AccountCards::load(workers::WindowRead* reader, platform::CurrentRowFollower* rows,
                              std::function<Fetched()> fetch, std::function<void(const Fetched&)> apply, Read read) {
    // A reload keeps the investor's entry (by its key) rather than the first
    // one; a failed read keeps the rows shown and its note says so.
    platform::ReadNote* note = noteOf(rows);
    // One closure serves both paths below, so a blocking read and a worker's answer are treated
    // alike. It runs on the thread that owns the widgets, while fetch may run on a worker and must
    // therefore work from captured values alone.
    auto refill = [this, rows, note, apply = std::move(apply)](const Fetched& f) {
        // The locks read with the balances judge the commands from now on,
        // whether or not the balances answered (the rows stay: the commands
        // follow the locks read), unless a newer read of them was taken.
        if (f.locks) {
            // When the balances answered, the locks are only stored here, because the refill below
            // leads to the current row being judged with them. When they failed there is no
            // refill, so takeLocks has to judge the commands itself.
            if (f.ok) {
                // Numbers follow the start of the reads and not their arrival. If read 6 was
                // already taken and read 5 answers late, 5 > 6 is false and the older locks are
                // dropped.
                if (f.locksRead > locksTaken_) {
                    locksTaken_ = f.locksRead;
                    locksShown_ = f.locks;
                }
            } else {
                takeLocks(f.locksRead, *f.locks);
            }
        }
        if (note) note->readEnded(f.ok);
        if (!f.ok) return rows->readFailed();  // the rows shown stay, and the row chosen
        // The apply step runs inside the follower's refill, so the emptying and filling of the
        // grid is not mistaken for the investor choosing another row. afterFill comes last and is
        // skipped when a read failed.
        rows->refill([&] { apply(f); });
        if (afterFill) afterFill();
    };
    if (read == Read::Now) {
        // The blocking path fetches on the calling thread and returns the real row count and
        // status. The worker path returns a default result, since its answer comes later; a caller
        // that needs the count must ask for Read::Now.
        reader->drop();  // an answer read before this one is older
        const Fetched fetched = fetch();
        refill(fetched);
        return {static_cast<int>(fetched.rows.size()), fetched.ok};
    }
    // The workers' guard is the window's database (the program's own by default).
    reader->setDatabase(hooks.database);
    reader->start<Fetched>(std::move(fetch), [refill](Fetched& f) { refill(f); },
                           read == Read::Timer ? workers::WindowRead::Start::IfIdle : workers::WindowRead::Start::Anew);
    return {};
}

// Counts the readers of the six lists, so the result lies between 0 and 6. The separate lock read
// started by followLocks is not included.
int AccountCards::loadsRunning() const {
    int n = 0;
    for (const workers::WindowRead* r : {balancesRead_, ordersRead_, openDepositsRead_, openWithdrawalsRead_,
                                         closedDepositsRead_, closedWithdrawalsRead_})
        if (r && r->busy()) ++n;
    return n;
}

// Filter and zero setting are copied out of the widgets here, because the fetch may run on a
// worker, which must not touch them. locksRead is called here too: it returns the function that
// does the actual lock read later, on the thread of the fetch.
void AccountCards::ShowBalances(Read read) {
    const QString filter = Edit1->text();
    const bool showZero = CheckBox1->isChecked();
    // The currency line shows the coin current after the fill (balanceRows).
    // The locks are read with them (on the balances' thread).
    std::function<StateInput()> lockRead = locksRead ? locksRead() : std::function<StateInput()>();
    // The number is taken when the read starts, so a later read outranks this one even if it
    // answers first. 0 marks a read without locks; its Fetched carries none, so the number is not
    // used.
    const quint64 lockNumber = lockRead ? ++locksStarted_ : 0;
    load(
        balancesRead_, balanceRows,
        [pair = unwrapPair(kind), filter, showZero, lockRead, lockNumber] {
            // Keeps the exact available amounts beside the formatted cells, by currency and for
            // listed coins only. judgeRow calculates with these and so does not have to parse the
            // grid's text back into a number.
            QHash<QString, Decimal> available;
            Fetched f = acFetch(
                pair, [](TQuillmontApi& api, const Pair& p) { return api.GetBalances(p.key, p.secret); },
                [&](const TBalance& b) {
                    if (!balanceListed(b, filter, showZero)) return QStringList();
                    available.insert(b.Currency, b.Available);
                    return QStringList{b.Currency, MyFloatToStr(b.Balance), MyFloatToStr(b.Available)};
                },
                [](const TBalance& b) { return b.Currency; });
            f.figures = std::move(available);
            // The locks are read after the balances and whether or not those answered, so a
            // failing balance call still brings fresh locks for the commands.
            if (lockRead) {
                f.locks = lockRead();
                f.locksRead = lockNumber;
            }
            return f;
        },
        [this](const Fetched& f) {
            // The figures are replaced before the rows, so a row judged during or after the fill
            // finds the amounts of the same answer.
            availableShown_ = f.figures;
            acFill(StringGrid2, {QStringLiteral("Currency"), QStringLiteral("Balance"), QStringLiteral("Available")},
                   f.rows);
            const bool any = !f.rows.isEmpty();
            balanceNavigation->setVisible(any);
            if (kind == Kind::SafeBox) {
                // Without a row only Withdraw and its alert go; Deposit stays on the line.
                Panel24->show();
                withdrawCommand->setVisible(any);
            } else {
                Panel24->setVisible(any);
            }
            // Emptied here so that an answer without rows leaves no currency behind; if a row is
            // current after the fill, the follower's callback writes its currency again.
            Label11->clear();
        },
        read);
}

void AccountCards::StringGrid2Click() { judgeRow(lockState()); }

// Judges the current balance row: it gathers the coin, its available amount, the currency record,
// the investor's markers and the given locks, runs the check and sets the commands. Without a
// valid row it returns at once and leaves the currency text, the last check and the commands as
// they were, so callers that may have no row call refreshCommands instead.
void AccountCards::judgeRow(const StateInput& lockNow) {
    const int r = balanceRows->currentRow();
    if (r < 0 || r >= StringGrid2->rowCount()) return;
    auto cell = [this, r](int c) {
        const QTableWidgetItem* item = StringGrid2->item(r, c);
        return item ? item->text() : QString();
    };
    CurrencyInput in;
    in.kind = kind;
    in.currency = cell(0);
    // A coin without a stored figure keeps the default amount of CurrencyInput.
    if (const auto it = availableShown_.constFind(in.currency); it != availableShown_.constEnd()) in.available = *it;
    // The state first: a pass replaces its list before its state.
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    // Remembered for followTimer, which compares it with the present state to decide whether this
    // row has to be judged again.
    judgedFailing_ = caches.CurrenciesState.get().failing();
    in.currenciesRefusal = exchange::CurrenciesRefusal(caches);
    in.record = caches.CurrencyList.snapshot()->GetCurrency(in.currency);
    const auto sc = ProgramState::current().sc.snapshot();
    in.markers = {sc->Memo, sc->PingPong, sc->Pooled};
    in.banned = lockNow.banned;
    in.feeUnpaid = lockNow.feeUnpaid;
    in.ddLock = lockNow.ddLock;
    // Must precede setCommands: statesWith uses lastCheck only while this text is not empty, and
    // the message pictures depend on it too.
    Label11->setText(in.currency);
    lastCheck = runCurrencyCheck(in);
    setCommands(statesWith(lockNow));
}

// Chooses the locks in order. Without locksRead they are read directly; a heldLocks hook comes
// next and is given the stored ones, which may be empty; then the stored ones themselves. The last
// case sets lockNotRead, so that locks not yet known are not taken for locks that are open.
StateInput AccountCards::lockState() const {
    // A row or card change, a pass or a read's answer reads nothing on the
    // window thread: the commands are judged by the locks read with the
    // balances (none read yet: a lock not read, which refuses what it guards).
    if (!locksRead) return locks ? locks() : StateInput{};
    if (heldLocks) return heldLocks(locksShown_);
    if (locksShown_) return *locksShown_;
    StateInput none;
    none.lockNotRead = true;
    return none;
}

// Reads the locks at once on the calling thread, unlike lockState, which prefers the stored ones.
// Without a locks hook the result is a default StateInput.
StateInput AccountCards::locksNow() const { return locks ? locks() : StateInput{}; }

void AccountCards::holdLocksNow() {
    // Stores fresh locks and gives them the newest number, so lock reads already under way can no
    // longer replace them. With read 7 still running this takes 8, and when 7 answers, 7 <= 8
    // drops it. The commands are not judged again here.
    locksShown_ = locksNow();
    locksTaken_ = ++locksStarted_;
}

// Reads the locks alone, without asking the exchange for balances. The reader is made at the first
// call, and accounts without a locksRead hook get none.
void AccountCards::followLocks() {
    if (!locksRead) return;
    std::function<StateInput()> read = locksRead();
    if (!read) return;
    if (!locksReads_)
        locksReads_ = new workers::WindowRead(
            window_, workers::WorkerId(59, members(kind).component + QStringLiteral(".TLocksRead.Execute")));
    locksReads_->setDatabase(hooks.database);
    // Drawn from the same counter as the balance reads, so answers of both sources can be ranked
    // against each other. A number whose read does not start leaves a gap, which does no harm
    // because numbers are only compared.
    const quint64 number = ++locksStarted_;
    locksReads_->start<StateInput>([read] { return read(); },
                                   [this, number](StateInput& answered) { takeLocks(number, answered); },
                                   workers::WindowRead::Start::IfIdle);
}

// Accepts a lock answer if it is newer than the one held, then brings the commands in line. With a
// current row the whole row is judged, since the locks enter the currency check; without one only
// the command states are set.
void AccountCards::takeLocks(quint64 number, const StateInput& read) {
    if (number <= locksTaken_) return;  // a newer read of the locks was taken
    locksTaken_ = number;
    locksShown_ = read;
    if (balanceRows->currentRow() >= 0) StringGrid2Click();
    else refreshCommands();
}

// Judges with locks the caller has just read and returns the resulting states. The given locks are
// not stored, so a later judgement goes back to those lockState gives. With no current row the
// states are still worked out, from the currency text and the last check as they stand.
CommandStates AccountCards::judgeNow(const StateInput& now) {
    judgeRow(now);
    return statesWith(now);
}

// Takes its input by value and completes the copy: the connection comes from the hook if there is
// one, and the last check is added only while a currency is shown. A check left over from a coin
// no longer chosen therefore does not count.
CommandStates AccountCards::statesWith(StateInput in) const {
    if (connectionShown) in.connected = connectionShown();
    if (!Label11->text().isEmpty()) in.check = lastCheck;
    return commandStates(kind, in);
}

CommandStates AccountCards::states() const { return statesWith(lockState()); }

void AccountCards::refreshCommands() { setCommands(states()); }

void AccountCards::setCommands(const CommandStates& s) {
    depositCommand->setEnabled(s.deposit);
    withdrawCommand->setEnabled(s.withdraw);
    // isVisibleTo asks whether the command would show if Panel24 did, so the picture is set
    // correctly even while the panel or its card is hidden. In the safe box, where Withdraw goes
    // when there are no rows, its picture goes with it.
    Image12->setVisible(lastCheck.withdrawAlert && !Label11->text().isEmpty() && withdrawCommand->isVisibleTo(Panel24));
    Image24->setVisible(lastCheck.depositAlert && !Label11->text().isEmpty());
}

ListResult AccountCards::ShowOpenOrders(Read read) {
    return load(
        ordersRead_, orderRows,
        [pair = unwrapPair(kind), hours = acTimeZoneDiff()] {
            return acFetch(
                pair, [hours](TQuillmontApi& api, const Pair& p) { return api.GetOpenOrders(p.key, p.secret, hours); },
                [](const TOpenOrder& o) {
                    // The order of these seven cells is tied to the headings below, to the hidden
                    // column 6 and to keyIn(6) in the constructor.
                    return QStringList{o.createdAt,   o.MarketSymbol, o.Direction, o.quantity, o.FillQuantity,
                                       percentFilled(o.quantity, o.FillQuantity), o.OrderUuid};
                },
                [](const TOpenOrder& o) { return o.OrderUuid; });
        },
        [this](const Fetched& f) {
            acFill(ordersGrid,
                   {QStringLiteral("CeatedAt"), QStringLiteral("Market"), QStringLiteral("Direction"),
                    QStringLiteral("Quantity"), QStringLiteral("FillQuantity"), QStringLiteral("% filled"),
                    QStringLiteral("UUID")},
                   f.rows);
            // Done after acFill because the first fill creates the columns; before it there is no
            // column 6 to hide.
            ordersGrid->setColumnHidden(6, true);
        },
        read);
}

// Swap balance shows four columns, the other kinds add the status as a fifth. withStatus is fixed
// once per call and used for both cells and headings, so the two cannot disagree in number.
ListResult AccountCards::ShowOpenDeposits(Read read) {
    const bool withStatus = kind != Kind::SwapBalance;
    return load(
        openDepositsRead_, rowsOf(openDepositsGrid),
        [pair = unwrapPair(kind), hours = acTimeZoneDiff(), withStatus] {
            return acFetch(
                pair, [hours](TQuillmontApi& api, const Pair& p) { return api.GetOpenDeposits(p.key, p.secret, hours); },
                [withStatus](const TOpenDeposit& d) {
                    QStringList cells{d.updatedAt, d.currencySymbol, d.quantity, d.confirmations};
                    if (withStatus) cells << d.Status;
                    return cells;
                },
                [](const TOpenDeposit& d) { return d.ID; });
        },
        [this, withStatus](const Fetched& f) {
            const QStringList headings = withStatus
                                             ? QStringList{"updated at", "currency", "quantity", "confirmations", "status"}
                                             : QStringList{"Updated at", "Currency", "Quantity", "Confirmations"};
            acFillList(openDepositsGrid, headings, f, openDepositsTitle);
        },
        read);
}

ListResult AccountCards::ShowOpenWithdrawals(Read read) {
    const bool withStatus = kind != Kind::SwapBalance;
    return load(
        openWithdrawalsRead_, rowsOf(openWithdrawalsGrid),
        [pair = unwrapPair(kind), hours = acTimeZoneDiff(), withStatus] {
            return acFetch(
                pair, [hours](TQuillmontApi& api, const Pair& p) { return api.GetOpenWithdrawals(p.key, p.secret, hours); },
                [withStatus](const TOpenWithdrawal& w) {
                    QStringList cells{w.completedAt, w.currencySymbol, w.quantity, w.Status, w.cryptoAddress,
                                      w.cryptoAddressTag};
                    // Index 3 is the status. Without it the swap balance's cells are completed at,
                    // currency, quantity, address and tag, which match its five headings in order.
                    if (!withStatus) cells.removeAt(3);
                    return cells;
                },
                [](const TOpenWithdrawal& w) { return w.ID; });
        },
        [this, withStatus](const Fetched& f) {
            const QStringList headings =
                withStatus ? QStringList{kind == Kind::SafeBox ? "completed at" : "updated at", "currency", "quantity",
                                         "status", "address", "address tag"}
                           : QStringList{"Completed at", "Currency", "Quantity", "Address", "Tag"};
            acFillList(openWithdrawalsGrid, headings, f, openWithdrawalsTitle);
            // Only the column is hidden: its cells still exist and carry the entry's id under
            // kKeyRole, so the follower can go on finding the row.
            if (withStatus) openWithdrawalsGrid->setColumnHidden(0, true);
        },
        read);
}

ListResult AccountCards::ShowClosedDeposits(Read read) {
    // Swap balance has no closed grid, so callers such as Timer1Timer may call this for any kind;
    // it then starts no read and returns a default result.
    if (!closedDepositsGrid) return {};
    const Kind k = kind;
    return load(
        closedDepositsRead_, rowsOf(closedDepositsGrid),
        [k, pair = unwrapPair(kind), hours = acTimeZoneDiff()] {
            return acFetch(
                pair,
                [hours](TQuillmontApi& api, const Pair& p) {
                    return api.GetClosedDeposits(p.key, p.secret, QStringLiteral("0"), QStringLiteral("2"),
                                                 QStringLiteral("100"), hours);
                },
                [sf = k == Kind::SafeBox](const TClosedDeposit& d) {
                    QStringList cells{d.updatedAt, d.completedAt, d.currencySymbol, d.quantity};
                    // The safe box gets six cells and deposit distribution four. The headings in
                    // the apply step are extended under the same condition, and one must not
                    // change without the other, since acFill cuts cells that have no heading.
                    if (sf) cells << d.confirmations << d.Status;
                    return cells;
                },
                [](const TClosedDeposit& d) { return d.ID; });
        },
        [this](const Fetched& f) {
            QStringList headings{"updated at", "completed at", "currency", "quantity"};
            if (kind == Kind::SafeBox) headings << "confirmations" << "status";
            acFillList(closedDepositsGrid, headings, f, closedDepositsTitle, closedDepositsNavigation);
        },
        read);
}

ListResult AccountCards::ShowClosedWithdrawals(Read read) {
    // The same guard as for the closed deposits. Past it, both remaining kinds use the same six
    // columns, so no case by kind is needed here.
    if (!closedWithdrawalsGrid) return {};
    return load(
        closedWithdrawalsRead_, rowsOf(closedWithdrawalsGrid),
        [pair = unwrapPair(kind), hours = acTimeZoneDiff()] {
            return acFetch(
                pair,
                [hours](TQuillmontApi& api, const Pair& p) {
                    return api.GetClosedWithdrawals(p.key, p.secret, QStringLiteral("0"), QStringLiteral("2"),
                                                    QStringLiteral("100"), hours);
                },
                [](const TClosedWithdrawal& w) {
                    return QStringList{w.completedAt, w.currencySymbol, w.quantity, w.Status, w.cryptoAddress,
                                       w.cryptoAddressTag};
                },
                [](const TClosedWithdrawal& w) { return w.ID; });
        },
        [this](const Fetched& f) {
            acFillList(closedWithdrawalsGrid,
                       {"completed at", "currency", "quantity", "status", "address", "address tag"}, f,
                       closedWithdrawalsTitle, closedWithdrawalsNavigation);
        },
        read);
}

// Cancels the current order while the caller waits, then asks for the list again. It stops before
// anything is sent or logged if the connection test fails or no order is chosen.
void AccountCards::cancelSelectedOrder() {
    // A command that writes: the cancel and the list that shows it.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (connected && !connected()) return;
    // Copied before the list is reloaded, since the reload can change the current row.
    const QString id = orderRows->currentKey();
    if (id.isEmpty()) return;
    acLog(kind, QStringLiteral("Open orders - Cancel selected open order command"));
    trading::CancelAnswer answer;
    {
        // The inner block ends the pair's life right after the cancel, so the key texts are
        // overwritten before the reload and before the answer is told. cancelAnswer has to run
        // inside it, while the api object still holds the outcome of the call.
        const Pair pair = unwrapPair(kind);
        TQuillmontApi api;
        api.CancelUIDOpenOrder(id, pair.key, pair.secret);
        answer = trading::cancelAnswer(api);
    }
    ShowOpenOrders();
    // What the exchange answered when it did not cancel the order.
    trading::tellCancelAnswer(answer);
}

// One pass of the automatic refresh. The reads are started as timer reads, which load asks for
// only if that list's reader is idle, so a pass does not pile up on a slow answer.
void AccountCards::Timer1Timer() {
    // Deposit distribution and safe box test the connection before each reload.
    auto online = [this] { return kind == Kind::SwapBalance || !connected || connected(); };
    constexpr Read pass = Read::Timer;
    if (kind == Kind::SafeBox) {
        QWidget* active = panel_->currentWidget();
        // The safe box refreshes the card in front only, so at most one of b, d and w is true.
        // With the deposits card showing and its box ticked, only d holds and both deposit lists
        // are read.
        const bool b = active == balanceCard && balancesAuto->isChecked();
        const bool d = active == depositsCard && depositsAuto->isChecked();
        const bool w = active == withdrawalsCard && withdrawalsAuto->isChecked();
        // The ticked boxes are judged first, so a pass with nothing to reload does not test the
        // connection.
        if (!(b || d || w) || !online()) return;
        if (b) ShowBalances(pass);
        if (d) {
            ShowClosedDeposits(pass);
            ShowOpenDeposits(pass);
        }
        if (w) {
            ShowClosedWithdrawals(pass);
            ShowOpenWithdrawals(pass);
        }
        return;
    }
    // The other kinds refresh each ticked list whichever card is in front. The test of the box
    // comes first, so the connection is tested only for lists that will be read, and anew for each
    // of them because it can be lost between two.
    if (balancesAuto->isChecked() && online()) ShowBalances(pass);
    if (depositsAuto->isChecked() && online()) {
        ShowClosedDeposits(pass);
        ShowOpenDeposits(pass);
    }
    if (withdrawalsAuto->isChecked() && online()) {
        ShowClosedWithdrawals(pass);
        ShowOpenWithdrawals(pass);
    }
    if (ordersAuto->isChecked() && online()) ShowOpenOrders(pass);
}

// Pairs the safe box's deposit and withdrawal grids with the members that remember their rows. The
// pointers lead into this object and must not outlive it. The balance grid is left out, and the
// constructor adds it with sg2 itself.
QList<std::pair<QTableWidget*, int*>> AccountCards::rememberedRows() {
    if (kind != Kind::SafeBox) return {};
    return {{closedDepositsGrid, &sg1}, {openDepositsGrid, &sg3}, {closedWithdrawalsGrid, &sg4},
            {openWithdrawalsGrid, &sg5}};
}

platform::ReadNote* AccountCards::noteOf(const platform::CurrentRowFollower* rows) const {
    const std::pair<QTableWidget*, platform::ReadNote*> notes[] = {
        {StringGrid2, balancesNote},           {ordersGrid, ordersNote},
        {openDepositsGrid, openDepositsNote},  {closedDepositsGrid, closedDepositsNote},
        {openWithdrawalsGrid, openWithdrawalsNote}, {closedWithdrawalsGrid, closedWithdrawalsNote}};
    // Goes from follower to grid to note. Testing grid and rows first matters because rowsOf
    // returns null for an unknown grid, and a null follower would otherwise match it. The result
    // may be null, so callers test it.
    for (const auto& [grid, note] : notes)
        if (grid && rows && rowsOf(grid) == rows) return note;
    return nullptr;
}

platform::CurrentRowFollower* AccountCards::rowsOf(const QTableWidget* grid) const {
    // Returns null for a grid that was not registered, a null grid included.
    for (const auto& [g, rows] : followers_)
        if (g == grid) return rows;
    return nullptr;
}

// Prepares the lists of a card that is about to show: their rows are emptied through the follower,
// the follower is told of the opening, and the note of the last read is reset. Grids on other
// cards keep their rows. Call it before starting the card's first read, or it would empty rows
// just filled.
void AccountCards::opening(const QWidget* card) {
    for (const auto& [grid, rows] : followers_) {
        if (!grid || !card || !card->isAncestorOf(grid)) continue;
        // Nothing of an earlier showing stays while the card's first read
        // runs: no row of it to click before its answer comes.
        rows->reload([g = grid] { g->setRowCount(0); });
        rows->opening();
        if (platform::ReadNote* note = noteOf(rows)) note->reset();
    }
}

// Names each grid by its role, so column widths can be chosen without knowing the object names,
// which differ between kinds. The closed grids can be null, and callers have to test for that.
QList<std::pair<QTableWidget*, AccountGrid>> AccountCards::listGrids() const {
    return {{StringGrid2, AccountGrid::Balances},
            {ordersGrid, AccountGrid::Orders},
            {openDepositsGrid, AccountGrid::OpenDeposits},
            {openWithdrawalsGrid, AccountGrid::OpenWithdrawals},
            {closedDepositsGrid, AccountGrid::ClosedDeposits},
            {closedWithdrawalsGrid, AccountGrid::ClosedWithdrawals}};
}

// Gives every existing grid its own copy of widths bound to its role, so the caller's function
// must stay usable after this call returns.
void AccountCards::keepColumns(std::function<QList<int>(AccountGrid, const QTableWidget&)> widths) {
    for (const auto& [grid, which] : listGrids())
        if (grid)
            platform::keepColumnWidths(grid, [widths, which](const QTableWidget& g) { return widths(which, g); });
}

// Applies the widths again to every existing grid, for use when the room available to the lists
// has changed.
void AccountCards::resizeColumns() {
    for (const auto& [grid, which] : listGrids())
        if (grid) platform::reapplyColumnWidths(grid);
}

}  // namespace account
