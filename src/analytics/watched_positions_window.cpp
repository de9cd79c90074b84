/*
 * Lists the watched positions and draws the balance line of the selected one. Showing the window
 * reads the positions once into positions_; fillPositions then lists those that match the search,
 * without a new read. The row follower reports each change of the current row, and Print_Chart
 * answers it by starting a background read whose result drawChart plots. The table rows, wallets_
 * and coins_ run in parallel, so a row number is valid in all three only if they are filled
 * together.
 */
#include "analytics/watched_positions_window.h"
#include "core/window_read.h"
#include "core/plot_refresh.h"

#include "analytics/automated_trading.h"
#include "analytics/automated_trading_window.h"
#include "core/cipher.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/read_state.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <qcustomplot.h>

TForm36::TForm36(QWidget* parent) : TForm36(ProgramState::current(), db::Database::instance(), parent) {}

// Both references are kept for the life of the window, so the state and the database must outlive
// it.
TForm36::TForm36(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form36"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Special Attention"));
    setClientSize(645, 464);
    setOpeningLog(QStringLiteral("Automated trading - Special attention window opened"));
    auto* column = new QVBoxLayout(body());
    Label1 = new QLabel(QStringLiteral("In rare cases, the price of a cryptocurrency will change directly during a business "
                                       "transaction. The real business conditions are different from the initial ones. This "
                                       "can lead to financial loss."), body());
    Label2 = new QLabel(QStringLiteral("Therefore, if such a situation arises, we give special attention to this part of your "
                                       "investment portfolio. The aim is to eliminate the loss as soon as possible. "), body());
    for (QLabel* l : {Label1, Label2}) {
        l->setWordWrap(true);
        column->addWidget(l);
    }
    auto* search = new QHBoxLayout;
    Edit1 = new QLineEdit(body());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("Search"));
    search->addWidget(Edit1, 1);
    ClearSearch = platform::makePicture(QStringLiteral("Image6"), QLatin1String(platform::symbol::kClear), body(),
                                        QStringLiteral("Clear"));
    search->addWidget(ClearSearch);
    search->addSpacing(12);
    First = platform::makePicture(QStringLiteral("Image2"), QLatin1String(platform::symbol::kFirst), body(), QStringLiteral("First"));
    Previous = platform::makePicture(QStringLiteral("Image3"), QLatin1String(platform::symbol::kPrevious), body(),
                                     QStringLiteral("Previous"));
    Next = platform::makePicture(QStringLiteral("Image4"), QLatin1String(platform::symbol::kNext), body(), QStringLiteral("Next"));
    Last = platform::makePicture(QStringLiteral("Image5"), QLatin1String(platform::symbol::kLast), body(), QStringLiteral("Last"));
    for (platform::ClickLabel* p : {First, Previous, Next, Last}) search->addWidget(p);
    column->addLayout(search);
    auto* row = new QHBoxLayout;
    ControlList1 = new QTableWidget(0, 2, body());
    ControlList1->setObjectName(QStringLiteral("ControlList1"));
    ControlList1->setHorizontalHeaderLabels({QStringLiteral("Coin"), QStringLiteral("Balance")});
    ControlList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ControlList1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ControlList1->verticalHeader()->hide();
    row->addWidget(ControlList1, 1);
    DBChart1 = new QCustomPlot(body());
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    // The plot's axis rect starts out in cell (0, 0). The inserted row pushes it down and leaves
    // that cell free for the title.
    DBChart1->plotLayout()->insertRow(0);
    DBChart1->plotLayout()->addElement(0, 0, new QCPTextElement(DBChart1, QStringLiteral("Profit history")));
    // This is graph(0), which the row follower, Print_Chart and drawChart all use without checking
    // that it exists.
    DBChart1->addGraph()->setPen(QPen(Qt::white, 2));
    DBChart1->setBackground(QColor(0, 64, 64));
    row->addWidget(DBChart1, 2);
    column->addLayout(row, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Close = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label3"), QStringLiteral("Close"), bottom);
    column->addLayout(bottom);

    connect(Close.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
    connect(Edit1, &QLineEdit::textChanged, this, &TForm36::fillPositions);
    connect(ClearSearch, &platform::ClickLabel::clicked, Edit1, &QLineEdit::clear);
    // The navigation moves the selection without a connection check.
    const QPair<platform::ClickLabel*, int> moves[] = {{First, 0}, {Previous, 1}, {Next, 2}, {Last, 3}};
    // The init-capture copies the number into each lambda, since a structured binding cannot be
    // captured directly before C++20.
    for (const auto& [picture, kind] : moves)
        connect(picture, &platform::ClickLabel::clicked, this, [this, kind = kind] {
            const int rows = ControlList1->rowCount();
            if (rows == 0) return;
            const int current = positionRows->currentRow();
            // Previous and Next stop at the ends instead of wrapping. With 5 rows and row 4
            // current, Next gives min(4, 5) = 4, which equals the current row, so nothing is
            // selected again and no chart is read. With a current row of -1, both lead to row 0.
            const int target = kind == 0 ? 0 : kind == 1 ? qMax(0, current - 1) : kind == 2 ? qMin(rows - 1, current + 1) : rows - 1;
            if (target != current) positionRows->select(target);
        });
    positionRows = platform::followCurrentRow(ControlList1, [this](int r, platform::RowChange) {
        if (r >= 0 && r < wallets_.size()) {
            Print_Chart(wallets_[r], coins_[r]);
        } else {
            DBChart1->graph(0)->data()->clear();  // no position selected
            plot::replot(DBChart1);
        }
    });
    // Tells the follower where a row's key is kept: column 0, user role. fillPositions must write
    // the key in the same place, or the chosen position cannot be found again after a refill.
    positionRows->keyIn(0, Qt::UserRole);
}

void TForm36::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;  // restored or uncovered: the position chosen stays
    // The automated trading window's reads wait while this one shows.
    if (owner)
        for (QTimer* timer : {owner->Timer1, owner->Timer4}) platform::holdFollowing(timer, true);
    Timer1Timer();
}

void TForm36::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    // The base class decides first whether the window may close. If the close is refused, the
    // window stays up and the timers stay held.
    if (e->isAccepted() && owner)
        for (QTimer* timer : {owner->Timer1, owner->Timer4}) platform::holdFollowing(timer, false);
}

// Without a connection, or when the read throws, positions_ keeps its earlier content, because the
// assignment happens only after ReadSpecial has returned.
void TForm36::Timer1Timer() {
    if (database_.CheckConnection() != 1) return;
    try {
        positions_ = at::ReadSpecial(database_.CON_4, state_.DB.Unfilled_Max, investor::investorKey(*state_.Investor.snapshot()));
    } catch (const db::DbError&) {
        positionRows->readFailed();  // the positions shown stay, and the one chosen
        return;
    }
    fillPositions();
}

void TForm36::fillPositions() {
    const QList<at::Special>& rows = positions_;
    // The chart shows the current position once the list is filled: the
    // first at the window's showing; after a search the position chosen
    // while it is listed, none when it is not.
    positionRows->refill([&] {
        // Cleared and refilled inside the refill together with the table, so that the follower's
        // callback finds lists that match the rows.
        wallets_.clear();
        coins_.clear();
        ControlList1->setRowCount(0);
        for (const at::Special& s : rows) {
            // A position left out by the search takes no row number. If only the second and third
            // positions match, they become rows 0 and 1, so a row must be looked up in wallets_
            // and coins_, not in positions_.
            if (!at::Matches(Edit1->text(), {s.coin})) continue;
            const int r = ControlList1->rowCount();
            ControlList1->insertRow(r);
            auto* coin = new QTableWidgetItem(s.coin.toUpper());
            // The wallet is part of the key because the same coin may be held in two wallets. The
            // line break keeps the two parts from running together: "ab" with "c" differs from "a"
            // with "bc".
            coin->setData(Qt::UserRole, s.wallet + QLatin1Char('\n') + s.coin);  // the position's key
            ControlList1->setItem(r, 0, coin);
            ControlList1->setItem(r, 1, new QTableWidgetItem(QStringLiteral("< ") + s.figure.toUpper()));
            wallets_ << s.wallet;
            coins_ << s.coin;
        }
        // Depends on all positions read, not on those listed: a search without a hit leaves an
        // empty chart in place, while having no positions at all hides it.
        DBChart1->setVisible(!rows.isEmpty());
    });
}

void TForm36::Print_Chart(const QString& wallet, const QString& coin) {
    QCPGraph* line = DBChart1->graph(0);
    // Emptied before the read starts, so the line of the position chosen earlier does not stand
    // under the new one. If the read fails, the chart stays empty.
    line->data()->clear();
    plot::replot(DBChart1);
    const auto investor = state_.Investor.snapshot();
    // The table name is built from the deciphered id and login here on the window thread; the read
    // gets the finished name.
    const QString table = db::BalanceHistoryTableName(Decipher(investor->id), Decipher(investor->login));
    if (!chartRead_) {
        chartRead_ = new workers::WindowRead(DBChart1, {173, QStringLiteral("Form36.TChartRead.Execute")}, &database_);
        chartRead_->setState(&state_);
    }
    // The position's balance line, read off the window thread.
    using Answer = std::optional<QList<at::HistoryRow>>;
    // The work captures copies and the database pointer, not the window, so it touches no member
    // from another thread. It opens its own connection rather than using CON_4, which serves the
    // window thread. A missing connection or a DbError gives nullopt, which differs from an empty
    // history.
    chartRead_->start<Answer>(
        [database = &database_, table, wallet, coin]() -> Answer {
            try {
                const db::ConnectionPtr c = database->NewConnection();
                if (!c) return std::nullopt;
                return at::ReadHistory(c, table, wallet, coin, true);
            } catch (const db::DbError&) {
                return std::nullopt;
            }
        },
        [this](Answer& rows) {
            if (rows) drawChart(*rows);
        });
}

// Plots one point per change of balance, numbered from 1, so the horizontal axis counts changes
// and does not measure time. Balances of 5, 5, 7, 7, 5 give the points (1, 5), (2, 7) and (3, 5),
// each labelled with the date of the row where that balance first appeared.
void TForm36::drawChart(const QList<at::HistoryRow>& rows) {
    QCPGraph* line = DBChart1->graph(0);
    line->data()->clear();
    QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
    // Starts at Decimal's default value, so opening rows that equal it add no point.
    Decimal prev;
    int x = 0;
    for (const at::HistoryRow& r : rows) {
        const Decimal bal = at::AmountOf(r.balance);
        if (bal == prev) continue;
        ++x;
        line->addData(x, bal.toDouble());
        ticks->addTick(x, r.date);
        prev = bal;
    }
    // The new ticker replaces the one from the previous drawing, so no old date labels remain on
    // the axis.
    DBChart1->xAxis->setTicker(ticks);
    DBChart1->rescaleAxes();
    plot::replot(DBChart1);
}
