/*
 * Opens floating market windows, keeps them in one list per kind and carries their arrangement to
 * and from the investor's stored layout. A click runs NewWindow, which has create build the window
 * through the maker of its kind and enter it in the list. Save_Layout turns the listed windows
 * into rows, while Load_Layout turns rows back into windows through create and restore. The lists
 * hold guarded pointers, so a window deleted elsewhere reads as null and is skipped. Showing the
 * toolbar closes the open windows before loading, so the stored layout replaces them.
 */
#include "analytics/screen_layout_toolbar_window.h"
#include "platform/named_waits.h"

#include "analytics/candle_chart_window.h"
#include "analytics/meta_data_window.h"
#include "analytics/portfolio_window.h"
#include "analytics/rate_table_window.h"
#include "analytics/recommended_currencies_window.h"
#include "exchange/exchange_caches.h"
#include "core/database.h"
#include "core/program_state.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QShowEvent>
#include <QTimer>

#include <optional>

namespace {
// The position in the enum is the index into lists_ and makers_, from Recommended 0 to RateTable
// 4. Both arrays have five places, so a further kind needs both enlarged.
int slot(layout::Kind kind) { return static_cast<int>(kind); }
}

TForm145::TForm145(QWidget* parent) : TForm145(ProgramState::current(), db::Database::instance(), parent) {}

TForm145::TForm145(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form145"), parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Screen layout"));
    setClientSize(720, 121);  // wide enough for "Recommended currencies" unclipped
    // The flag is read when the predicate runs, not now, so the Close command has to set it before
    // calling close().
    setClosePredicate([this] { return ClosePriznak; });
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Screen layout"), body());
    title->setObjectName(QStringLiteral("Label1"));
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    Chart = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label2"), QStringLiteral("Chart"), row);
    Portfolio = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label3"), QStringLiteral("Portfolio"), row);
    AskBid = platform::makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label4"), QStringLiteral("ASK-BID table"), row);
    MetaDataEntry = platform::makeMenuEntry(body(), QStringLiteral("Image4"), QStringLiteral("Label5"), QStringLiteral("Meta data"), row);
    RecommendedPicture = platform::makePicture(QStringLiteral("Image5"), QStringLiteral("Recommended currencies"), body(),
                                               QStringLiteral("Recommended currencies"));
    row->addWidget(RecommendedPicture);
    auto* recommendedCaption = new QLabel(QStringLiteral("Recommended currencies"), body());
    recommendedCaption->setObjectName(QStringLiteral("Label6"));
    row->addWidget(recommendedCaption);
    row->addStretch(1);
    column->addLayout(row);
    auto* commands = new QHBoxLayout;
    Save = platform::makeMenuEntry(body(), QStringLiteral("Image7"), QStringLiteral("Label7"), QStringLiteral("Save  layout"), commands);
    Delete = platform::makeMenuEntry(body(), QStringLiteral("Image8"), QStringLiteral("Label8"), QStringLiteral("Delete  layout"), commands);
    commands->addStretch(1);
    CloseEntry = platform::makeMenuEntry(body(), QStringLiteral("Image9"), QStringLiteral("Label9"), QStringLiteral("Close"), commands);
    column->addLayout(commands);

    // The text and the action are copied into the click handler because these locals end with the
    // constructor. The log entry is written first, so it is there even if the action fails.
    auto command = [this](const platform::ClickLabel* caption, const QString& log, std::function<void()> action) {
        connect(caption, &platform::ClickLabel::clicked, this, [log, action] {
            platform::logActivity(QStringLiteral("Screen layout toolbar - ") + log);
            action();
        });
    };
    command(Chart.caption, QStringLiteral("Chart command"), [this] { NewWindow(layout::Kind::Chart); });
    command(Portfolio.caption, QStringLiteral("Portfolio command"), [this] { NewWindow(layout::Kind::Portfolio); });
    command(AskBid.caption, QStringLiteral("Ask-Bid table command"), [this] { NewWindow(layout::Kind::RateTable); });
    command(MetaDataEntry.caption, QStringLiteral("Meta data command"), [this] { NewWindow(layout::Kind::MetaData); });
    command(RecommendedPicture, QStringLiteral("Recommended currencies command"), [this] { NewWindow(layout::Kind::Recommended); });
    command(Save.caption, QStringLiteral("Save layout command"), [this] {
        const platform::NamedWait wait(platform::WaitFor::Command);
        Save_Layout();
    });
    command(Delete.caption, QStringLiteral("Delete layout command"), [this] {
        const platform::NamedWait wait(platform::WaitFor::Command);
        Delete_Layout();
    });
    command(CloseEntry.caption, QStringLiteral("Close command"), [this] {
        ClosePriznak = true;
        close();
    });

    // Each maker runs when a window is opened, so the exchange caches for the Recommended kind are
    // looked up then and not while the toolbar is being built.
    setMaker(layout::Kind::Chart, [this](TForm145* owner) { return new TForm144(state_, database_, owner); });
    setMaker(layout::Kind::Recommended, [this](TForm145* owner) {
        return new TForm149(state_, database_, exchange::ExchangeCaches::current(), owner);
    });
    setMaker(layout::Kind::RateTable, [this](TForm145* owner) { return new TForm147(state_, database_, owner); });
    setMaker(layout::Kind::MetaData, [this](TForm145* owner) { return new TForm148(state_, database_, owner); });
    setMaker(layout::Kind::Portfolio, [this](TForm145* owner) { return new TForm146(state_, database_, owner); });
}

// Runs while the lists still exist, so the floating windows are closed properly before the members
// and the base class go.
TForm145::~TForm145() { Close_Layout(); }

// A second call for the same kind replaces its maker; windows already open are not touched.
void TForm145::setMaker(layout::Kind kind, Maker maker) { makers_[slot(kind)] = std::move(maker); }

QList<FloatingWindow*> TForm145::windows(layout::Kind kind) const {
    QList<FloatingWindow*> out;
    for (const auto& w : lists_[slot(kind)])
        if (w) out << w.data();
    return out;
}

int TForm145::floatingWindowCount() const {
    int n = 0;
    for (const auto& list : lists_)
        for (const auto& w : list) n += w ? 1 : 0;
    return n;
}

// Gives a reference, because NewWindow counts it up and Load_Layout overwrites it. The return
// after the switch is reached only by a value outside the enum.
int& TForm145::counter(layout::Kind kind) {
    switch (kind) {
    case layout::Kind::Chart: return Last_Chart_ID;
    case layout::Kind::Portfolio: return Last_Portfolio_ID;
    case layout::Kind::RateTable: return Last_RateTable_ID;
    case layout::Kind::MetaData: return Last_MetaData_ID;
    case layout::Kind::Recommended: return Last_Recommended_ID;
    }
    return Last_Chart_ID;
}

// Returns null when the kind has no maker or the maker gives nothing; in both cases the list stays
// as it was. The caller positions and shows the window.
FloatingWindow* TForm145::create(layout::Kind kind, const QString& number) {
    const Maker& make = makers_[slot(kind)];
    if (!make) return nullptr;
    FloatingWindow* w = make(this);
    if (!w) return nullptr;
    // Makes the window top-level although it has an owner. Qt hides a widget when its window flags
    // change, so this has to come before show().
    w->setWindowFlag(Qt::Window, true);
    w->id = number;
    w->closeRequested = [this](FloatingWindow* window) { remove(window); };
    lists_[slot(kind)] << w;
    return w;
}

// The window leaves its list before CloseNow, so nothing that runs during the closing still counts
// or saves it. The delayed delete holds a guarded pointer and does nothing if the window has gone
// by then.
void TForm145::remove(FloatingWindow* w) {
    lists_[slot(w->kind())].removeAll(w);
    w->CloseNow();
    // Freed after the command that closed it has returned.
    QTimer::singleShot(0, this, [window = QPointer<FloatingWindow>(w)] { delete window.data(); });
}

FloatingWindow* TForm145::NewWindow(layout::Kind kind) {
    // Counted up before use, so the first window of a kind gets 1. The number is spent even when
    // create returns null.
    const int number = ++counter(kind);
    FloatingWindow* w = create(kind, QString::number(number));
    if (!w) return nullptr;
    w->show();
    // The casts find the window's class, and the others give null. The worker starts after show(),
    // as it does in restore.
    if (auto* table = qobject_cast<TForm147*>(w)) table->StartWorker();
    if (auto* chart = qobject_cast<TForm144*>(w)) chart->StartWorker();
    if (auto* list = qobject_cast<TForm149*>(w)) list->StartWorker();
    if (auto* curve = qobject_cast<TForm148*>(w)) curve->StartWorker();
    if (auto* pie = qobject_cast<TForm146*>(w)) pie->StartWorker();
    return w;
}

void TForm145::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // The window system also sends show events, for instance after minimising. Going on then would
    // reload the layout and drop windows not yet saved.
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Screen layout toolbar opened"));
    ClosePriznak = false;
    if (QWidget* hub = platform::forms().byName(QStringLiteral("Form73"))) {
        // Centres the toolbar on the hub: with the hub at x 100 and 1000 wide, a toolbar 720 wide
        // goes to 100 + 500 - 360 = 240. A negative result becomes 0, so the left edge stays on
        // screen.
        const int left = hub->x() + hub->width() / 2 - width() / 2;
        move(qMax(0, left), hub->y());
    }
    Close_Layout();
    Load_Layout();
}

void TForm145::closeEvent(QCloseEvent* e) {
    // The utilities toolbar that opened it shows itself again.
    platform::WindowBase::closeEvent(e);
}

void TForm145::Close_Layout() {
    for (auto& list : lists_) {
        // Works on a copy with the list already emptied, so a window that asks for its removal
        // while closing cannot disturb the loop. The delete is immediate, unlike in remove, so do
        // not call this from a handler of one of these windows.
        const auto windows = list;
        list.clear();
        for (const auto& w : windows) {
            if (!w) continue;
            w->CloseNow();
            delete w.data();
        }
    }
}

void TForm145::takeActivation() {
    // A click on the toolbar makes it the active window only where a window
    // manager gives activation on click; a box opens over the active window
    // (or in the middle of the screen without one), far from the toolbar.
    if (!isVisible()) return;
    // The first call asks the window system, which may refuse or act later; the second changes
    // Qt's own record at once, in time for the box that follows.
    activateWindow();
    QApplication::setActiveWindow(this);
}

void TForm145::Save_Layout() {
    if (database_.CheckConnection() != 1) return;
    takeActivation();
    // With no window open the list stays empty, and saving it replaces the stored layout by
    // nothing.
    QList<layout::Row> rows;
    for (layout::Kind kind : layout::kSaveOrder)
        for (FloatingWindow* w : windows(kind)) {
            layout::Row r;
            r.kind = kind;
            r.number = w->id;
            r.top = w->y();
            r.left = w->x();
            r.values = w->LayoutValues();
            rows << r;
        }
    const auto status = layout::Save(database_.CON_4, state_.DB.Layouts, state_.Investor.snapshot()->login, rows);
    if (status == layout::SaveStatus::Stored) platform::ShowInfo(QStringLiteral("Layout saved"));
    else platform::ShowError(QStringLiteral("The layout could not be saved. The saved layout is kept."));
}

// Only the stored rows go; the open windows stay. The question comes before the connection check,
// so a refusal never touches the database.
void TForm145::Delete_Layout() {
    takeActivation();
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete Your layout ???"))) return;
    if (database_.CheckConnection() != 1) return;
    const auto status = layout::Delete(database_.CON_4, state_.DB.Layouts, state_.Investor.snapshot()->login);
    if (status == layout::SaveStatus::Stored) platform::ShowInfo(QStringLiteral("Layout deleted"));
    else platform::ShowError(QStringLiteral("The layout could not be deleted."));
}

// The order of filling and showing differs by kind: the table and the recommended list get their
// values before show(), the curve and the chart after it. The worker comes last in each branch.
void TForm145::restore(FloatingWindow* w, const layout::Row& row, const std::function<const TTickers&()>& tickers) {
    if (auto* table = qobject_cast<TForm147*>(w)) {
        // Unused market columns come back empty and are skipped. The tickers are asked for only at
        // a real market, so a layout without one causes no request.
        for (const QString& market : row.values)
            if (!market.isEmpty()) table->Add_fast(market, tickers());
        table->show();
        table->RefreshTable();
        table->StartWorker();
        return;
    }
    if (auto* list = qobject_cast<TForm149*>(w)) {
        list->Restore(row.values);
        list->show();
        list->StartWorker();
        return;
    }
    if (auto* curve = qobject_cast<TForm148*>(w)) {
        curve->show();
        curve->Restore(row.values);
        curve->StartWorker();
        return;
    }
    if (auto* chart = qobject_cast<TForm144*>(w)) {
        chart->show();
        chart->Restore(row.values);
        chart->StartWorker();
        return;
    }
    if (auto* pie = qobject_cast<TForm146*>(w)) {
        pie->show();
        pie->StartWorker();
        return;
    }
    // Reached when a replaced maker supplies a window of some other class.
    w->show();
}

void TForm145::Load_Layout() {
    if (database_.CheckConnection() != 1) return;
    const QString login = state_.Investor.snapshot()->login;
    std::optional<TTickers> tickers;
    // Fetched at the first market and then shared, so three tables of ten markets cost one request
    // instead of thirty.
    const auto shared = [&]() -> const TTickers& {
        if (!tickers) tickers = TQuillmontApi().GetTickers();
        return *tickers;
    };
    QPointer<TForm145> self(this);
    for (layout::Kind kind : layout::kLoadOrder) {
        layout::Read read;
        try {
            read = layout::Load(database_.CON_4, state_.DB.Layouts, login, kind);
        } catch (const db::DbError&) {
            return;   // the windows loaded so far stay open
        }
        for (const layout::Row& row : read.rows) {
            // Lets the windows already restored paint while the user's clicks wait. The toolbar
            // may be destroyed meanwhile, so self is tested before any member is used again.
            platform::RunEvents(QEventLoop::ExcludeUserInputEvents);
            if (!self) return;
            FloatingWindow* w = create(kind, row.number);
            if (!w) break;
            // Rows come in ascending id, so the counter ends at the last one loaded: after a row
            // with id 57 the next new window of the kind gets 58.
            counter(kind) = int(row.id);
            w->move(row.left, row.top);
            restore(w, row, shared);
        }
        // An unreadable row also ends the kinds after it in the load order: one among the charts
        // leaves portfolios and rate tables unopened, while the windows before it stay.
        if (read.stoppedEarly) return;
    }
}
