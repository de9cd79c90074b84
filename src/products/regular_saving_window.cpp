/*
 * Runs a window of stacked cards, one shown at a time and chosen from the menu. A card's handler
 * typically copies what it needs from the state snapshots on the window thread, hands a closure to
 * a WindowRead and redraws in the answer callback. A failed list or balance read keeps what was
 * read before, and follow timers ask again while its card shows; a failed chart read gives an
 * empty chart instead. Withdrawing takes another path: a chain of gates, run in order, that ends
 * in the code window.
 */
#include "products/regular_saving_window.h"

#include "exchange/exchange_caches.h"
#include "platform/named_waits.h"
#include "platform/read_state.h"
#include "core/plot_refresh.h"

#include "core/cipher.h"
#include "core/busy_window.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/server_clock.h"
#include "core/window_read.h"
#include "core/settings.h"
#include "exchange/quillmont_api.h"
#include "funds/deposit_entry.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "products/regular_saving_rules.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>
#include <QEvent>
#include <QHeaderView>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <qcustomplot.h>

namespace {

// Cards enter the stack in call order, so the order of calls in the constructor fixes their index.
// Switching is done by widget pointer, so nothing here depends on that index.
QWidget* rsCard(QStackedWidget* panel, const QString& name) {
    auto* w = new QWidget(panel);
    w->setObjectName(name);
    panel->addWidget(w);
    return w;
}

QLabel* rsTitle(const QString& name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// Builds the chart style shared by the history and account balance charts. Inserting row 0 pushes
// the axis rect down to row 1, which leaves row 0 for the title and row 2 for the legend. The
// title element goes back through titleOut, which must not be null, so that a caller can change
// its text later; the plot's layout owns the element.
QCustomPlot* rsChart(const QString& name, QWidget* parent, QCPTextElement** titleOut, const QString& titleText) {
    auto* c = new QCustomPlot(parent);
    c->setObjectName(name);
    c->setBackground(QColor(0, 64, 64));
    c->plotLayout()->insertRow(0);
    *titleOut = new QCPTextElement(c, titleText);
    (*titleOut)->setTextColor(Qt::white);
    c->plotLayout()->addElement(0, 0, *titleOut);
    // The legend has its own row under the plot, so it never covers the
    // newest points at the right end.
    c->legend->setVisible(true);
    // QCustomPlot first places the legend in the axis rect's inset layout. It is taken out there
    // before the grid receives it, so that a single layout holds it.
    c->axisRect()->insetLayout()->take(c->legend);
    c->plotLayout()->addElement(2, 0, c->legend);
    // Rows stretch with a factor of 1 by default, so this tiny factor keeps the legend row near
    // its minimum height and leaves the room to the plot.
    c->plotLayout()->setRowStretchFactor(2, 0.001);
    c->legend->setFillOrder(QCPLegend::foColumnsFirst);
    c->legend->setBrush(QColor(0, 64, 64));
    c->legend->setBorderPen(Qt::NoPen);
    c->legend->setTextColor(Qt::white);
    // yAxis2 is hidden by default but styled as well, because the history chart turns it on; its
    // ticks and labels would otherwise be black on the dark background.
    for (QCPAxis* a : {c->xAxis, c->yAxis, c->yAxis2}) {
        a->setBasePen(QPen(Qt::white));
        a->setTickPen(QPen(Qt::white));
        a->setTickLabelColor(Qt::white);
    }
    return c;
}


} // namespace

// Builds each card together with the reads it uses and connects the menu last. Reads and timers
// that serve one card have that card as parent; those shared by the two preview cards belong to
// the window.
TForm74::TForm74(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form74"), parent, platform::WindowFrame::Framed),
      state_(state),
      database_(database) {
    setWindowTitle(QStringLiteral("Regular Savings"));
    // Maximising is added and minimising taken out of the flags already set, so whatever else the
    // base class chose stays in force.
    setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowTitleHint) &
                   ~Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);
    setClientSize(1200, 700);
    setOpeningLog(QStringLiteral("Regular savings window opened"));

    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    warningIcon = platform::makeWarningIcon(QStringLiteral("ImageWarning"), body(), QStringLiteral("Messages"));
    warningIcon->hide();
    Image13 = new platform::ConnectionIcon(QStringLiteral("Image13"), body());
    frame.status->addStretch(1);
    frame.status->addWidget(warningIcon);
    frame.status->addWidget(Image13);
    QBoxLayout* m = frame.menu;
    depositEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label1"),
                                           QStringLiteral("Deposit"), m);
    depositPreviewEntry = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label2"),
                                                  QStringLiteral("Preview"), m);
    withdraw = platform::makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label3"),
                                       QStringLiteral("Withdraw"), m);
    withdrawalPreviewEntry = platform::makeMenuEntry(body(), QStringLiteral("Image5"), QStringLiteral("Label5"),
                                                     QStringLiteral("Preview"), m);
    balanceEntry = platform::makeMenuEntry(body(), QStringLiteral("Image6"), QStringLiteral("Label6"),
                                           QStringLiteral("Balance"), m);
    fiatChartEntry = platform::makeMenuEntry(body(), QStringLiteral("Image7"), QStringLiteral("Label7"),
                                             QStringLiteral("Fiat chart"), m);
    settingsEntry = platform::makeMenuEntry(body(), QStringLiteral("Image8"), QStringLiteral("Label8"),
                                            QStringLiteral("Settings"), m);
    feesEntry = platform::makeMenuEntry(body(), QStringLiteral("Image9"), QStringLiteral("Label9"),
                                        QStringLiteral("Fees"), m);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image4"), QStringLiteral("Label4"),
                                         QStringLiteral("Close"), m);
    m->addStretch(1);
    // The two previews are indented under their commands.
    for (const platform::MenuEntry* e : {&depositPreviewEntry, &withdrawalPreviewEntry})
        e->image->setContentsMargins(16, 0, 0, 0);
    // Withdraw and Close are left out on purpose of use: menu.setEnabled() acts on this list,
    // while Withdraw also depends on the ban and is switched separately, and Close stays usable
    // when the controls are disabled.
    menu.entries = {depositEntry,  depositPreviewEntry, withdrawalPreviewEntry, balanceEntry,
                    fiatChartEntry, settingsEntry,       feesEntry};

    // The seven cards, in their order.
    depositPreviewCard = rsCard(CardPanel1, QStringLiteral("DepositPreviewCard"));
    {
        auto* column = new QVBoxLayout(depositPreviewCard);
        column->addWidget(rsTitle(QStringLiteral("DepositPreviewTitle"), QStringLiteral("Last 200 deposits preview"),
                                depositPreviewCard));
        TreeView1 = new QTreeWidget(depositPreviewCard);
        TreeView1->setObjectName(QStringLiteral("TreeView1"));
        TreeView1->setHeaderHidden(true);
        column->addWidget(TreeView1, 1);
        depositsNote = new platform::ReadNote(QStringLiteral("DepositsNote"), QStringLiteral("The deposits"),
                                              depositPreviewCard);
        depositsNote->setWordWrap(true);
        column->addWidget(depositsNote);
        totalDepositLabel = rsTitle(QStringLiteral("TotalDeposit"), {}, depositPreviewCard);
        totalWithdrawalLabel = rsTitle(QStringLiteral("TotalWithdrawal"), {}, depositPreviewCard);
        column->addWidget(totalDepositLabel);
        column->addWidget(totalWithdrawalLabel);
    }
    balanceCard = rsCard(CardPanel1, QStringLiteral("BalanceCard"));
    {
        auto* row = new QHBoxLayout(balanceCard);
        auto* left = new QVBoxLayout;
        balanceLabel = rsTitle(QStringLiteral("BalanceLabel"), {}, balanceCard);
        left->addWidget(balanceLabel);
        balanceGrid = new QTableWidget(0, 2, balanceCard);
        balanceGrid->setObjectName(QStringLiteral("BalanceGrid"));
        balanceGrid->setHorizontalHeaderLabels({QStringLiteral("Currency"), QStringLiteral("Available")});
        balanceGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
        balanceGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        balanceGrid->verticalHeader()->hide();
        // Resizes of the grid reach eventFilter, which shares the width out between the columns.
        balanceGrid->installEventFilter(this);
        left->addWidget(balanceGrid, 1);
        // Under the coins: the read failed (the coins and the value read before stay).
        balanceNote = new platform::ReadNote(QStringLiteral("BalanceNote"), QStringLiteral("The balances"), balanceCard);
        balanceNote->setWordWrap(true);
        left->addWidget(balanceNote);
        row->addLayout(left, 1);
        historyChart = rsChart(QStringLiteral("HistoryChart"), balanceCard, &historyTitle, QStringLiteral("HISTORY"));
        // The bars use the left axis and the line the right one. Each has its own scale, so a line
        // with much larger values does not flatten the monthly bars.
        historyBars = new QCPBars(historyChart->xAxis, historyChart->yAxis);
        historyBars->setName(QStringLiteral("Monthly amount"));
        historyBars->setBrush(QColor(55, 191, 189));
        historyLine = historyChart->addGraph(historyChart->xAxis, historyChart->yAxis2);
        historyLine->setName(QStringLiteral("Summary"));
        historyLine->setPen(QPen(QColor(255, 214, 0), 2));
        historyChart->yAxis2->setVisible(true);
        row->addWidget(historyChart, 2);
        balancesRead_ = new workers::WindowRead(balanceCard, {101, QStringLiteral("Form74.TBalancesRead.Execute")},
                                                &database_);
        balancesRead_->setState(&state_);
        historyRead_ = new workers::WindowRead(balanceCard, {118, QStringLiteral("Form74.THistoryRead.Execute")},
                                               &database_);
        historyRead_->setState(&state_);
        // One reader serves both the deposit and the withdrawal preview, which is why it hangs on
        // the window and not on a card.
        previewReads_ = new workers::WindowRead(this, {112, QStringLiteral("Form74.TPreviewRead.Execute")}, &database_);
        previewReads_->setState(&state_);
        previewFollowTimer = platform::followWhileShown(this, 5000, QStringLiteral("PreviewFollowTimer"), [this] { followPreviews(); });
        // A read that failed is made again while the card shows, until it answers.
        balanceFollowTimer = platform::followWhileShown(balanceCard, 5000, QStringLiteral("BalanceFollowTimer"), [this] {
            // The note must say failed and no read may be running, otherwise each tick would start
            // a read over the one still under way. As the card is visible here, Print_Balances
            // takes its refresh path and keeps the rows.
            if (balanceNote->failed() && !balancesRead_->busy()) Print_Balances();
        });
        balanceRows = platform::followCurrentRow(balanceGrid, [this](int r, platform::RowChange) {
            // The coin's history is read off the window thread: a row moved
            // by a click or a key, or left current by a balances answer.
            if (const QTableWidgetItem* item = r >= 0 ? balanceGrid->item(r, 0) : nullptr) {
                // Column 0 holds the currency symbol, which is the key the history is read by;
                // applyBalance has to keep filling it that way.
                readHistory(item->text());
            } else {
                // The pending read is dropped first, so that a late answer cannot draw a coin's
                // history after the selection is gone.
                if (historyRead_) historyRead_->drop();
                // No coin selected: no coin's history.
                historyTitle->setText(QStringLiteral("HISTORY"));
                historyBars->data()->clear();
                historyLine->data()->clear();
                plot::replot(historyChart);
            }
        });
    }
    fiatChartCard = rsCard(CardPanel1, QStringLiteral("FiatChartCard"));
    {
        auto* column = new QVBoxLayout(fiatChartCard);
        // rsChart needs somewhere to put the title element. This chart's title never changes, so
        // the pointer is not kept.
        QCPTextElement* t = nullptr;
        summaryChart = rsChart(QStringLiteral("SummaryChart"), fiatChartCard, &t, QStringLiteral("Account balance"));
        summaryBalance = summaryChart->addGraph();
        summaryBalance->setName(QStringLiteral("Account balance"));
        summaryBalance->setPen(QPen(QColor(55, 191, 189), 2));
        summaryNet = summaryChart->addGraph();
        summaryNet->setName(QStringLiteral("Net profit"));
        summaryNet->setPen(QPen(QColor(255, 214, 0), 2));
        column->addWidget(summaryChart, 1);
        summaryRead_ = new workers::WindowRead(fiatChartCard, {147, QStringLiteral("Form74.TSummaryRead.Execute")},
                                               &database_);
        summaryRead_->setState(&state_);
    }
    withdrawalPreviewCard = rsCard(CardPanel1, QStringLiteral("WithdrawalPreviewCard"));
    {
        auto* column = new QVBoxLayout(withdrawalPreviewCard);
        withdrawalsGrid = new QTableWidget(0, 4, withdrawalPreviewCard);
        withdrawalsGrid->setObjectName(QStringLiteral("WithdrawalsGrid"));
        withdrawalsGrid->setHorizontalHeaderLabels({QStringLiteral("quantity"), QStringLiteral("currency"),
                                                    QStringLiteral("created at"), QStringLiteral("completed at")});
        withdrawalsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        withdrawalsGrid->verticalHeader()->hide();
        withdrawalsGrid->installEventFilter(this);
        // Stays hidden until a read returns at least one row, so no bare header stands above the
        // note.
        withdrawalsGrid->hide();
        column->addWidget(withdrawalsGrid, 1);
        withdrawalsNote = new platform::ReadNote(QStringLiteral("WithdrawalsNote"), QStringLiteral("The withdrawals"),
                                                 withdrawalPreviewCard);
        withdrawalsNote->setWordWrap(true);
        column->addWidget(withdrawalsNote);
    }
    depositCard = rsCard(CardPanel1, QStringLiteral("DepositInstructionsCard"));
    {
        auto* column = new QVBoxLayout(depositCard);
        depositPanel = new RegularSavingDepositPanel(
            {QStringLiteral("SWIFT "), QStringLiteral("Try again later. Product configuration is not complete."), true,
             QString()},
            depositCard);
        depositPanel->gate = funds::depositGate(database_, gates::DepositGates{QStringLiteral("RS"), true, false});
        depositPanel->database = &database_;
        column->addWidget(depositPanel);
    }
    feesCard = rsCard(CardPanel1, QStringLiteral("FeesCard"));
    fees.build(feesCard, QString());
    settingsCard = rsCard(CardPanel1, QStringLiteral("SettingsCard"));
    {
        auto* row = new QHBoxLayout(settingsCard);
        plan = new RegularSavingPlanPanel(state_, database_, {5, true, true, QString()}, settingsCard);
        row->addWidget(plan->listPart, 3);
        auto* right = new QVBoxLayout;
        auto* description = rsTitle(
            QStringLiteral("DescriptionLabel"),
            QStringLiteral("Regular savings is the next Quillmont investment product.  It is based on regular deposits "
                           "fiat currencies which are divided into cryptocurrencies by equal shares. Please, select 5 "
                           "cryptocurrencies You want to regular buy. You can change it in the future.  If "
                           "cryptocurrency is delisted, balance is transfered to Quillmont default cryptocurrency "),
            settingsCard);
        description->setWordWrap(true);
        right->addWidget(description);
        right->addWidget(plan->portfolioPart, 1);
        auto* updateRow = new QHBoxLayout;
        updateEntry = platform::makeMenuEntry(settingsCard, QStringLiteral("Image61"), QStringLiteral("Label61"),
                                              QStringLiteral("Update"), updateRow);
        updateRow->addStretch(1);
        right->addLayout(updateRow);
        row->addLayout(right, 2);
    }

    // The window is the context object of each connection, so the handlers are disconnected when
    // it is destroyed and their captured this is not used afterwards.
    auto on = [this](const platform::MenuEntry& e, auto f) { connect(e.caption, &platform::ClickLabel::clicked, this, f); };
    on(depositEntry, [this] {
        platform::logActivity(QStringLiteral("Regular savings - Deposit card active"));
        DepositSettings();
    });
    on(depositPreviewEntry, [this] {
        platform::logActivity(QStringLiteral("Regular savings - Deposit preview card active"));
        Print_Deposits();
    });
    // Withdraw, its Preview and Settings log from their captions only; their
    // pictures run them without a log line.
    on(withdraw, [this] {
        platform::logFromCaption(withdraw.caption, QStringLiteral("Regular savings - Withdraw card active"));
        Withdraw();
    });
    on(withdrawalPreviewEntry, [this] {
        platform::logFromCaption(withdrawalPreviewEntry.caption, QStringLiteral("Regular savings - Withdraw preview card active"));
        Preview();
    });
    on(balanceEntry, [this] {
        platform::logActivity(QStringLiteral("Regular savings - Balance card active"));
        Print_Balances();
    });
    on(fiatChartEntry, [this] {
        platform::logActivity(QStringLiteral("Regular savings - Fiat chart card active"));
        Print_Summary_Chart();
    });
    on(settingsEntry, [this] {
        platform::logFromCaption(settingsEntry.caption, QStringLiteral("Regular savings - Settings card active"));
        Settings();
    });
    on(feesEntry, [this] {
        platform::logActivity(QStringLiteral("Regular savings - Fees card active"));
        Fees();
    });
    on(closeEntry, [this] { Image4Click(); });
    on(updateEntry, [this] { Label61Click(); });
    connect(warningIcon, &platform::ClickLabel::clicked, this, [] {
        platform::ShowInfo(QStringLiteral("You are from banned country. Withdrawals are disabled."));
    });
}

TForm74::TForm74(QWidget* parent) : TForm74(ProgramState::current(), db::Database::instance(), parent) {}

// Clears what an earlier showing left in the previews, then opens on the deposit card with its
// data already filled. The balance card is not touched here; Print_Balances clears it when it is
// next opened.
void TForm74::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A show sent by the window system, such as a restore, must not wipe the previews or move the
    // user back to the deposit card.
    if (e->spontaneous()) return;
    setClientSize(1200, 700);
    // Nothing of an earlier showing's withdrawals while none was read in this one.
    withdrawalsGrid->setRowCount(0);
    withdrawalsGrid->hide();
    withdrawalsNote->reset();
    TreeView1->clear();
    depositsNote->reset();
    // The opening's card, read inside its named wait.
    showCard(depositCard);
    const auto investor = state_.Investor.snapshot();
    depositPanel->FillFrom(*investor);
    // Fill completes before the show goes on. DepositSettings takes the same two steps but ends
    // with FillLater, so that a menu click does not wait for the answer.
    depositPanel->Fill(state_, Decipher(investor->BankCurrency));
    if (QWidget* toolbar = platform::forms().byName(QStringLiteral("Form132"))) platform::PlaceOnPosition(this, toolbar);
    // This can only switch Withdraw off. Switching it on again is left to EnableControls, which
    // also sets the warning icon.
    if (state_.Investor.snapshot()->Banned) withdraw.setEnabled(false);
}

// Shares a grid's width equally between its columns whenever the grid of the current card is
// resized. The event is passed on to the base class in every case, so the grid still handles its
// own resize.
bool TForm74::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize) {
        if (watched == withdrawalsGrid && CardPanel1->currentWidget() == withdrawalPreviewCard) {
            // 15 pixels are held back from the columns. A grid 815 wide gives (815 - 15) * 0.25 =
            // 200 for each of the four; one 10 wide gives -1 after rounding, which max() turns
            // into 0.
            const int w = static_cast<int>(std::lround((withdrawalsGrid->width() - 15) * 0.25));
            for (int i = 0; i < 4; ++i) withdrawalsGrid->setColumnWidth(i, std::max(0, w));
        } else if (watched == balanceGrid && CardPanel1->currentWidget() == balanceCard) {
            // The same sum for two columns: a width of 415 gives 200 each.
            const int w = static_cast<int>(std::lround((balanceGrid->width() - 15) * 0.5));
            for (int i = 0; i < 2; ++i) balanceGrid->setColumnWidth(i, std::max(0, w));
        }
    }
    return platform::WindowBase::eventFilter(watched, e);
}

// Reads the ban anew at each call, so Withdraw and the warning icon change together: a banned
// account gets the icon and a disabled Withdraw, while the other entries and the cards are
// enabled.
void TForm74::EnableControls() {
    const bool banned = currentProductAccess().banned;
    menu.setEnabled(true);
    CardPanel1->setEnabled(true);
    withdraw.setEnabled(!banned);
    warningIcon->setVisible(banned);
}

// Withdraw is named separately because it is not among the menu's entries. Close is not switched
// off, so the window can still be left.
void TForm74::DisableControls() {
    menu.setEnabled(false);
    CardPanel1->setEnabled(false);
    withdraw.setEnabled(false);
}

void TForm74::Image4Click() { close(); }

void TForm74::showCard(QWidget* c) { CardPanel1->setCurrentWidget(c); }

// ---- Deposit -------------------------------------------------------------------------------

void TForm74::DepositSettings() {
    showCard(depositCard);
    const auto investor = state_.Investor.snapshot();
    depositPanel->FillFrom(*investor);
    depositPanel->FillLater(state_, Decipher(investor->BankCurrency));
}

namespace {
// The account's closed deposits or withdrawals (nullopt: the read failed), on any thread.
template <class List, class Read>
std::optional<List> readClosedList(const QString& prefix, const QString& ak, const QString& sc, Read read) {
    // The pair is unwrapped here, inside the read, so callers pass along only the wrapped strings
    // and the plain ones exist for the length of this call.
    ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    TQuillmontApi api;
    List list = read(api, pair);
    // Both strings are overwritten before the status is looked at, so the failed and the
    // successful return both come after it.
    pair.key.fill(QLatin1Char('0'));
    pair.secret.fill(QLatin1Char('0'));
    // The status tells an empty list from a failed call: Ok with no entries returns an empty list,
    // any other status returns nullopt. Callers rely on this to decide whether the old rows stay.
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return list;
}
} // namespace

// Returns a closure that owns copies of all it needs. The snapshots are taken now, on the calling
// thread, so the read does not touch the window or state_ when it runs later.
std::function<std::optional<TClosedDeposits>()> TForm74::depositsRead() const {
    const auto investor = state_.Investor.snapshot();
    return [prefix = investor->prefix, ak = investor->AK_RS_ROnly, sc = investor->SC_RS_ROnly,
            hours = state_.Options.snapshot()->TimeZoneDiff] {
        // The inner lambda may hold hours by reference because readClosedList runs it before
        // returning, while the outer closure that owns the value is still alive.
        return readClosedList<TClosedDeposits>(prefix, ak, sc, [&hours](TQuillmontApi& api, const ApiKeyPair& pair) {
            return api.GetClosedDeposits(pair.key, pair.secret, QStringLiteral("0"), QStringLiteral("2"),
                                         QStringLiteral("100"), hours);
        });
    };
}

// The counterpart of depositsRead for withdrawals, with the same rule: everything is copied when
// the closure is made, and nullopt stands for a failed read.
std::function<std::optional<TClosedWithdrawals>()> TForm74::withdrawalsRead() const {
    const auto investor = state_.Investor.snapshot();
    return [prefix = investor->prefix, ak = investor->AK_RS_ROnly, sc = investor->SC_RS_ROnly,
            hours = state_.Options.snapshot()->TimeZoneDiff] {
        return readClosedList<TClosedWithdrawals>(prefix, ak, sc, [&hours](TQuillmontApi& api, const ApiKeyPair& pair) {
            return api.GetClosedWithdrawals(pair.key, pair.secret, QStringLiteral("0"), QStringLiteral("2"),
                                            QStringLiteral("100"), hours);
        });
    };
}

void TForm74::Print_Deposits() {
    showCard(depositPreviewCard);
    // The deposits and both totals read off the window thread; the totals
    // of an account offline are 0.
    struct Preview {
        // nullopt means the list could not be read. The two totals have no such mark: they stay at
        // zero when the account is offline or the database fails.
        std::optional<TClosedDeposits> deposits;
        Decimal deposit, withdrawal;
    };
    // Checked once, and the result is captured by both closures, so the read and its answer agree
    // even if the connection changes in between.
    const bool online = database_.CheckConnection() == 1;
    if (!online) showTotals(Decimal(), Decimal());
    const auto investor = state_.Investor.snapshot();
    db::Database* database = &database_;
    previewReads_->start<Preview>(
        [read = depositsRead(), online, database, deposits = state_.DB.RSDeposit, withdrawals = state_.DB.RSWithdrawal,
         login = investor->login, key = investor::investorKey(*investor)] {
            Preview p;
            // The list is asked of the exchange and not of the database, so it is read before the
            // online test and can be shown even when the totals cannot.
            p.deposits = read();
            if (!online) return p;
            try {
                // The read opens a connection of its own and leaves the shared one to the window
                // thread.
                const db::ConnectionPtr c = database->NewConnection();
                if (!c) return p;
                p.deposit = rs::TotalDeposit(c, deposits, login);
                p.withdrawal = rs::TotalWithdrawal(c, withdrawals, key);
                c->close();
            } catch (const db::DbError&) {
                // Both are set back together. If the deposits came to 500 and the withdrawal query
                // then threw, keeping the 500 would show one real total beside a zero that was
                // never read.
                p.deposit = p.withdrawal = Decimal();
            }
            return p;
        },
        [this, online](Preview& p) {
            showDeposits(p.deposits);
            // When offline, the zeros were already put up before the read started.
            if (online) showTotals(p.deposit, p.withdrawal);
        });
}

void TForm74::showDeposits(const std::optional<TClosedDeposits>& deposits) {
    // A list that could not be read is no list without deposits: the
    // deposits read before in this showing stay, and the note says so.
    depositsNote->readEnded(deposits.has_value());
    // Without a list the tree is not touched. The currency is decoded from the current snapshot
    // when the answer arrives, not when the read began.
    if (deposits) deposits->ToTree(Decipher(state_.Investor.snapshot()->RS_Default_Deposit_Currency).toUpper(), TreeView1);
}

// Called by the timer that runs for the whole window, so it has to find out which preview is
// showing; the stack shows one card at a time, hence a single branch. IfIdle leaves a read already
// under way alone. The deposit branch fetches just the list, so the totals keep their last values.
void TForm74::followPreviews() {
    // A preview whose list could not be read reads it again while it shows.
    if (depositPreviewCard->isVisible() && depositsNote->failed())
        previewReads_->start<std::optional<TClosedDeposits>>(
            depositsRead(), [this](std::optional<TClosedDeposits>& read) { showDeposits(read); },
            workers::WindowRead::Start::IfIdle);
    else if (withdrawalPreviewCard->isVisible() && withdrawalsNote->failed())
        previewReads_->start<std::optional<TClosedWithdrawals>>(
            withdrawalsRead(), [this](std::optional<TClosedWithdrawals>& read) { showWithdrawals(read); },
            workers::WindowRead::Start::IfIdle);
}

// The single place that sets the two totals, so the fields and their labels cannot drift apart. It
// serves both the immediate zeros when offline and the answer of the read.
void TForm74::showTotals(const Decimal& deposit, const Decimal& withdrawal) {
    AccountDeposit = deposit;
    AccountWithdrawal = withdrawal;
    const QString currency = Decipher(state_.Investor.snapshot()->RS_Default_Deposit_Currency).toUpper();
    totalDepositLabel->setText(QStringLiteral("Total deposit ") + FloatToStr(AccountDeposit) + QLatin1Char(' ') +
                               currency);
    totalWithdrawalLabel->setText(QStringLiteral("Total withdrawal ") + FloatToStr(AccountWithdrawal) +
                                  QLatin1Char(' ') + currency);
}

void TForm74::Preview() {
    showCard(withdrawalPreviewCard);
    Print_Withdrawals();
}

void TForm74::Print_Withdrawals() {
    // Read off the window thread; the rows read before stay until the answer.
    previewReads_->start<std::optional<TClosedWithdrawals>>(
        withdrawalsRead(), [this](std::optional<TClosedWithdrawals>& list) { showWithdrawals(list); });
}

void TForm74::showWithdrawals(const std::optional<TClosedWithdrawals>& list) {
    // A list that could not be read is no list without withdrawals: the rows
    // read before stay, and the note says so.
    withdrawalsNote->readEnded(list.has_value());
    if (!list) return;
    // Cleared only after the check above, so a failed read never empties the grid and a good one
    // does not append to the old rows.
    withdrawalsGrid->setRowCount(0);
    for (const TClosedWithdrawal& w : *list) {
        const int row = withdrawalsGrid->rowCount();
        withdrawalsGrid->insertRow(row);
        // The order must match the header labels set in the constructor: quantity, currency,
        // created at, completed at.
        const QStringList cells{w.quantity, w.currencySymbol, w.createdAt, w.completedAt};
        for (int c = 0; c < 4; ++c) withdrawalsGrid->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    // A successful but empty list hides the grid; a failed read returned earlier and leaves its
    // visibility as it was.
    withdrawalsGrid->setVisible(!list->isEmpty());
}

// ---- Balance and charts --------------------------------------------------------------------

void TForm74::Print_Balances() {
    // Must be worked out before showCard, which makes the balance card current and would make a
    // first opening look like a refresh. A refresh keeps the rows and the chosen coin; an opening
    // starts empty.
    const bool refresh = CardPanel1->currentWidget() == balanceCard && balanceCard->isVisible();
    showCard(balanceCard);
    if (!refresh) {
        // Nothing of an earlier showing stays to be clicked while the
        // card's first read runs.
        balanceRows->reload([this] { balanceGrid->setRowCount(0); });
        platform::clearFigure(balanceLabel);
        balanceNote->reset();
    }
    const auto investor = state_.Investor.snapshot();
    const QString prefix = investor->prefix, ak = investor->AK_RS_ROnly, sc = investor->SC_RS_ROnly;
    const QString fees = state_.Options.snapshot()->Fees, currency = investor->RS_Default_Deposit_Currency;
    // The listed markets are fetched here and handed in by value, so the background read works on
    // one fixed set.
    const exchange::Listing listed = exchange::ListedMarkets();
    balancesRead_->start<rs::BalanceRead>(
        [prefix, ak, sc, fees, currency, listed] { return rs::ReadBalance(prefix, ak, sc, fees, currency, listed); },
        [this](rs::BalanceRead& read) { applyBalance(read); });
}

// Takes the answer of a balance read, good or failed. The note and the remembered account value
// are updated in both cases; the grid and the label's figure are replaced only by a good read.
void TForm74::applyBalance(const rs::BalanceRead& read) {
    // A failed read keeps the rows, the label (marked as not current) and the
    // value; the note under the coins says so.
    balanceNote->readEnded(read.ok);
    const QString subject = QStringLiteral("account");
    // Comes before the early return, so a failed read also marks the remembered balance as no
    // longer current.
    noteAccountBalance(read);
    if (!read.ok) {
        platform::showFigure(balanceLabel, subject, std::nullopt);
        balanceRows->readFailed();  // the coin chosen stays
        return;
    }
    platform::showFigure(balanceLabel, subject, rs::BalanceText(read));
    // The history chart follows the coin current after the fill (read off
    // the window thread: this is a read's apply).
    balanceRows->refill([&] {
        balanceGrid->setRowCount(int(read.rows.size()));
        // The symbol goes into column 0 unchanged, since the row follower passes that text to
        // readHistory. The amount is formatted for display and is not read back from the cell
        // here.
        for (int r = 0; r < read.rows.size(); ++r) {
            balanceGrid->setItem(r, 0, new QTableWidgetItem(read.rows[r].currency));
            balanceGrid->setItem(r, 1, new QTableWidgetItem(exchange::DisplayAmount(read.rows[r].amount)));
        }
        const int w = static_cast<int>(std::lround((balanceGrid->width() - 15) * 0.5));
        // The floor is 40 here, unlike in eventFilter: a grid 75 wide gives (75 - 15) * 0.5 = 30,
        // which is raised to 40, so columns filled before the grid has its real size are still
        // readable.
        for (int i = 0; i < 2; ++i) balanceGrid->setColumnWidth(i, std::max(40, w));
    });
}

// Packs a balance read into a closure that holds copies and does not refer to the window. It
// reduces the result to the account value, with nullopt for a failure, which is the form
// noteBalance accepts.
funds::RegularSavingBalanceRead TForm74::balanceRead() const {
    const auto investor = state_.Investor.snapshot();
    return [prefix = investor->prefix, ak = investor->AK_RS_ROnly, sc = investor->SC_RS_ROnly,
            fees = state_.Options.snapshot()->Fees, currency = investor->RS_Default_Deposit_Currency,
            listed = exchange::ListedMarkets()]() -> std::optional<Decimal> {
        const rs::BalanceRead read = rs::ReadBalance(prefix, ak, sc, fees, currency, listed);
        return read.ok ? std::optional<Decimal>(read.value) : std::nullopt;
    };
}

// Wraps a plain value so that it goes through noteAccountBalance, where the rule for failures
// lives. For nullopt the zero put in here is never stored, because ok is false. The returned
// reference is to the member itself, so it changes with later reads.
const funds::RegularSavingBalance& TForm74::noteBalance(const std::optional<Decimal>& read) {
    rs::BalanceRead noted;
    noted.ok = read.has_value();
    noted.value = read.value_or(Decimal());
    noteAccountBalance(noted);
    return AccountBalance;
}

void TForm74::noteAccountBalance(const rs::BalanceRead& read) {
    if (!read.ok) {
        // The value and its time stay. After a read of 1500 and then a failed one, the balance is
        // still 1500 with the earlier time, but no longer current.
        AccountBalance.current = false;
        return;
    }
    AccountBalance = {read.value, platform::Now(), true};
}

// Empties the remembered balance and everything shown from it. The pending read is dropped before
// the rows are cleared, so that its answer cannot bring the previous session's figures back.
void TForm74::forgetSession() {
    AccountBalance = {};
    if (balancesRead_) balancesRead_->drop();
    balanceRows->reload([this] { balanceGrid->setRowCount(0); });
    platform::clearFigure(balanceLabel);
    balanceNote->reset();
}

// Draws a coin's history in two steps: an empty chart under the new title, then the points when
// they arrive. The title serves as the record of which coin is drawn, so reading the same coin
// again leaves its bars in place until the answer.
void TForm74::readHistory(const QString& symbol) {
    // Until the answer the chart shows the coin chosen, none of another coin's history.
    if (historyTitle->text() != symbol.toUpper() + QStringLiteral(" HISTORY")) showHistory(symbol, {});
    if (database_.CheckConnection() != 1) {
        // A read for the coin chosen before may still be running; its answer would put that coin's
        // title and bars over the present choice.
        historyRead_->drop();
        return;
    }
    // The closure gets a pointer to the database and copies of the names, so it does not reach
    // through the window while it runs.
    db::Database* database = &database_;
    const QString table = state_.DB.RegularSaving, login = state_.Investor.snapshot()->login;
    historyRead_->start<QList<rs::ChartPoint>>(
        [database, table, login, symbol] {
            try {
                return rs::CoinHistorySeries(rs::ReadCoinHistory(database->NewConnection(), table, login, symbol));
            } catch (const db::DbError&) {
                // A database error ends as an empty list, so the chart looks the same as for a
                // coin with no history.
                return QList<rs::ChartPoint>();
            }
        },
        [this, symbol](QList<rs::ChartPoint>& points) { showHistory(symbol, points); });
}

void TForm74::showHistory(const QString& symbol, const QList<rs::ChartPoint>& points) {
    historyTitle->setText(symbol.toUpper() + QStringLiteral(" HISTORY"));
    historyBars->data()->clear();
    historyLine->data()->clear();
    QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
    QList<double> keys, bars, line;
    for (int i = 0; i < points.size(); ++i) {
        // Points are placed at 1, 2, 3 and so on, by position and not by date; the ticker attaches
        // each point's label to the same number.
        keys << i + 1;
        bars << points[i].first;
        line << points[i].second;
        ticks->addTick(i + 1, points[i].label);
    }
    // The last argument tells QCustomPlot that the keys are already sorted, which the rising loop
    // index ensures.
    historyBars->setData(keys, bars, true);
    historyLine->setData(keys, line, true);
    historyChart->xAxis->setTicker(ticks);
    historyChart->rescaleAxes();
    // Must follow rescaleAxes, which would override it. Half a unit on each side keeps the end
    // bars whole: three points give 0.5 to 3.5. With no points the range has zero width, and
    // QCustomPlot ignores such a request.
    historyChart->xAxis->setRange(0.5, points.size() + 0.5);
    // Bars are drawn from zero, so the left axis starts there and their heights can be compared.
    historyChart->yAxis->setRangeLower(0);
    plot::replot(historyChart);
}

void TForm74::Print_Summary_Chart() {
    showCard(fiatChartCard);
    // Clears the chart of an earlier opening, so old figures are not taken for current ones while
    // the read runs or when there is no connection.
    showSummary({});
    if (database_.CheckConnection() != 1) {
        // Ends a read left from an earlier opening, whose answer would otherwise fill the chart
        // that was just emptied.
        summaryRead_->drop();
        return;
    }
    // Decoded and parsed on the window thread, before the read starts. A fee that cannot be parsed
    // counts as zero, so the chart is still drawn, with the net line computed without a fee.
    const Decimal fee = [&] {
        try {
            return MyStrToFloat(Decipher(state_.Options.snapshot()->RS_Withdrawal_Fee));
        } catch (const std::exception&) {
            return Decimal();
        }
    }();
    // Read off the window thread.
    summaryRead_->start<QList<rs::ChartPoint>>(
        [database = &database_, table = state_.DB.RegularSavingSumar, login = state_.Investor.snapshot()->login, fee] {
            try {
                const db::ConnectionPtr c = database->NewConnection();
                if (!c) return QList<rs::ChartPoint>();
                // The rows are turned into chart points here, off the window thread, so the answer
                // callback has only to draw them.
                QList<rs::ChartPoint> points = rs::FiatSeries(rs::ReadSummary(c, table, login), fee);
                c->close();
                return points;
            } catch (const db::DbError&) {
                return QList<rs::ChartPoint>();
            }
        },
        [this](QList<rs::ChartPoint>& points) { showSummary(points); });
}

void TForm74::showSummary(const QList<rs::ChartPoint>& points) {
    summaryBalance->data()->clear();
    summaryNet->data()->clear();
    QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
    QList<double> keys, balance, net;
    keys.reserve(points.size());
    // At most about a dozen month labels, so they never run into each other.
    const int labelStep = std::max(1, int((points.size() + 11) / 12));
    // The label step rounds up: 12 points give 23 / 12 = 1 and all are labelled, 13 give 24 / 12 =
    // 2 and 7 labels, 30 give 41 / 12 = 3 and 10 labels. Every point is drawn whatever the step.
    for (int i = 0; i < points.size(); ++i) {
        keys << i + 1;
        balance << points[i].first;
        net << points[i].second;
        if (i % labelStep == 0) ticks->addTick(i + 1, points[i].label);
    }
    summaryBalance->setData(keys, balance, true);
    summaryNet->setData(keys, net, true);
    summaryChart->xAxis->setTicker(ticks);
    summaryChart->rescaleAxes();
    // Set after rescaleAxes for the same reason as in showHistory; 24 points give 0.5 to 24.5.
    summaryChart->xAxis->setRange(0.5, points.size() + 0.5);
    plot::replot(summaryChart);
}

// Filled from the current options at each opening, so a changed fee shows without the window being
// rebuilt. The snapshot is a temporary that lives until the call ends, so fill must not be changed
// to keep a reference to it.
void TForm74::Fees() {
    showCard(feesCard);
    fees.fill(*state_.Options.snapshot());
}

// ---- Plan ----------------------------------------------------------------------------------

void TForm74::Settings() {
    showCard(settingsCard);
    plan->coinRows->opening();  // the plan's load lists from the first coin
    // The panel is emptied before the load is started, so the previous contents are not shown as
    // the stored plan while the answer is awaited.
    plan->Reset();
    // The stored plan and its minimum read off the window thread.
    plan->LoadPlanLater(true);
}

void TForm74::Label61Click() {
    // A command that writes the plan (and reads it again when it changed meanwhile).
    const platform::NamedWait wait(platform::WaitFor::Command);
    // The message appears only after a successful store; otherwise nothing is reported from here
    // and the card stays as it is.
    if (plan->Store()) platform::ShowInfo(QStringLiteral("Updated"));
}

// ---- Withdrawal ----------------------------------------------------------------------------

void TForm74::Withdraw() {
    // Its gates are read again as it acts, before the code window opens.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    // The gates run in a fixed order and the first refusal ends the method: the permission flag,
    // the connection, the ban, the period rules and finally a pending withdrawal. This one
    // investor snapshot is used throughout, so the gates judge the same account data.
    const auto investor = state_.Investor.snapshot();
    // Compared in enciphered form, which needs Encipher to give the same result for the same text.
    // Any value other than the enciphered "true" refuses the withdrawal.
    if (investor->CanFIATWithdraw != Encipher(QStringLiteral("true"))) {
        platform::ShowInfo(QStringLiteral("Fiat withdrawal is not allowed at this time"));
        return;
    }
    if (database_.CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not open Regular Savings withdrawals"));
        return;
    }
    if (investor->Banned) {
        platform::ShowInfo(QStringLiteral("You are from banned country. Can not continue"));
        return;
    }
    // The two settings, read afresh.
    try {
        const auto options = state_.Options.snapshot();
        // The values held now are passed in together with the rows just read. A database error
        // leaves the stored options untouched, since the update comes after the read.
        const rs::PeriodSettings read = rs::PeriodSettingsFrom(
            serverclock::ReadSettingsRows(database_.CON_4),
            {options->RS_MinWithdrawalPeriod, options->RS_ForceMinPeriod == state_.sc.snapshot()->TR});
        state_.Options.update([&](ROptions& o) {
            o.RS_MinWithdrawalPeriod = read.minPeriodStored;
            o.RS_ForceMinPeriod = Encipher(read.forcePeriod ? QStringLiteral("true") : QStringLiteral("false"));
        });
    } catch (const db::DbError&) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not open Regular Savings withdrawals"));
        return;
    }
    if (database_.CheckConnection() != 1) return;
    // Taken after the update above. The snapshot used inside the try block was made before it and
    // would not carry the settings just read.
    const auto options = state_.Options.snapshot();
    QDate today;
    // The date is the server's, so the clock of this computer does not decide whether the period
    // is over. If it cannot be read or parsed, the gate receives an invalid QDate.
    try {
        today = rs::ParseDayMonthYear(serverclock::ServerDate(database_)).value_or(QDate());
    } catch (const std::exception&) {
        today = QDate();
    }
    const rs::WithdrawalGate gate = rs::CheckPeriodAndSwitch(
        options->RS_ForceMinPeriod == state_.sc.snapshot()->TR, Decipher(options->RS_MinWithdrawalPeriod),
        Decipher(investor->Date_of_Identity_Verification), today,
        Decipher(options->GeneralWith) == QLatin1StringView("tssOn"));
    // The messages are shown before the verdict is looked at, so a gate can inform the user and
    // still let the withdrawal go on.
    for (const rs::Message& message : gate.messages) {
        if (message.error) platform::ShowError(message.text);
        else platform::ShowInfo(message.text);
    }
    if (!gate.mayContinue) return;
    // Starts as true, so that a lost connection or a failed query refuses the withdrawal. Only a
    // completed check that answers false lets it through.
    bool pending = true;
    if (database_.CheckConnection() == 1) {
        try {
            pending = rs::CheckWithdrawal(database_.CON_4, state_.DB.RSWithdrawal, investor::investorKey(*investor));
        } catch (const db::DbError&) {
            pending = true;
        }
    }
    if (pending) {
        platform::ShowInfo(rswithdrawal::pendingText());
        return;
    }
    // Reached only when no gate above has returned, so a new condition for withdrawing belongs
    // before this call.
    OpenCodeWindow(Form52, QStringLiteral("form75"), sendCodeMail, Form58);
}
