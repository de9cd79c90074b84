/*
 * Draws the client's accounts as a pie in the bank currency and keeps it current. A pass starts
 * from a showing of the window or from the minute loop; both take their settings on the window
 * thread, value the accounts on a worker and hand the result to ApplyPie. A generation number ties
 * an answer to its pass, so one overtaken by a later start is discarded. If an active account
 * cannot be valued, the whole new pie is withheld and the old one stays, with a note beneath it.
 */
#include "analytics/portfolio_window.h"

#include "exchange/exchange_caches.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "platform/read_state.h"
#include "shell/product_states.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPieSeries>
#include <QPieSlice>
#include <QShowEvent>

namespace portfolio {

// Account numbers start at 1 and the array at 0, hence the -1. A product counts as active when its
// marker is not shown; the safe box goes by entriesEnabled instead, where an unset value means
// inactive.
std::array<bool, overview::kAccounts> ActiveAccounts(const RInvestor& investor, const QString& tr,
                                                    const QString& exemptLoginKey) {
    const products::ProductDisplay d = products::productDisplay(investor, tr, exemptLoginKey);
    auto requested = [&](products::Product p) { return !d[p].markerShown; };
    std::array<bool, overview::kAccounts> active{};
    active[overview::AutomatedTrading - 1] = requested(products::Product::AT);
    active[overview::RegularSaving - 1] = requested(products::Product::RS);
    active[overview::FreeTrading - 1] = requested(products::Product::FT);
    active[overview::SafeBox - 1] = d[products::Product::SF].entriesEnabled.value_or(false);
    active[overview::SwapBalance - 1] = requested(products::Product::SB);
    active[overview::DepositDistribution - 1] = requested(products::Product::DD);
    active[overview::ConsumerAccount - 1] = requested(products::Product::CA);
    return active;
}

namespace {
const workers::WorkerId kAutomatedTradingValue{73, QStringLiteral("TTimerThread.Calculate_AccountBalance")};
const workers::WorkerId kProductValue{20, QStringLiteral("Form146.TCalcThread")};
}

overview::OverviewValues Valuate(const workers::WorkerEnv& env, const PassInput& in) {
    overview::OverviewValues out;
    for (int i = 1; i <= overview::kAccounts; ++i) {
        overview::AccountValue& v = out.accounts[size_t(i - 1)];
        v.appIdx = i;
        // An inactive account keeps its default status, which PieOf counts as 0.
        if (!in.active[size_t(i - 1)]) continue;
        // Set before the work starts, so a body that ends early leaves the account marked as not
        // valued instead of looking inactive.
        v.status = overview::ValueStatus::Unavailable;
        // The overview's valuation of this one account (its own ticker read).
        overview::OverviewInput one;
        one.investor = in.investor;
        // A single active flag per input keeps the accounts apart: a failure in one leaves the
        // values of the others intact.
        one.active[size_t(i - 1)] = true;
        one.walletTable = in.walletTable;
        one.listed = in.listed;
        const bool automated = i == overview::AutomatedTrading;
        workers::RunBody(env, automated ? kAutomatedTradingValue : kProductValue, nullptr, [&] {
            if (automated) {
                // Automated trading is the one account given a connection here. It is opened
                // inside the body, and without it the body stops and the status stays Unavailable.
                one.connection = env.Db().NewConnection();
                if (!one.connection) throw workers::Stopping{};
            }
            v = overview::LoadValues(one).accounts[size_t(i - 1)];
        });
    }
    return out;
}

// One unavailable account voids the result: with 100 and 50 valued and a third unknown, a total of
// 150 would pass for the whole portfolio. Labels and values are appended in step, so an index
// names the same account in both; the hover line relies on that.
std::optional<Pie> PieOf(const overview::OverviewValues& values, const QString& bankCurrency) {
    Pie pie;
    for (const overview::AccountValue& a : values.accounts) {
        if (a.status == overview::ValueStatus::Unavailable) return std::nullopt;
        // Inactive, no key pair yet, or automated trading with a bank
        // currency other than USD and EUR: the account counts 0.
        const Decimal value = a.status == overview::ValueStatus::Valued ? a.value : Decimal();
        pie.labels << overview::ProductCaption(a.appIdx);
        pie.values << value;
        pie.total += value;
    }
    pie.bankCurrency = bankCurrency;
    pie.title = QStringLiteral("Total ") + MyFloatToStr(pie.total) + QLatin1Char(' ') + bankCurrency;
    return pie;
}

QString HoverLine(const QString& label, const Decimal& value, const QString& bankCurrency) {
    return label + QStringLiteral(" : ") + FloatToStr(value) + QLatin1Char(' ') + bankCurrency;
}

} // namespace portfolio

namespace portfolio_worker {

const workers::WorkerId kLoop{19, QStringLiteral("Form146.TTimerThread")};
// Shared by the loop's passes and the one-off pass of a showing.
const workers::WorkerId kPass{72, QStringLiteral("Form146.TTimerThread")};

// Trimmed and upper-cased, so " eur" becomes "EUR" in the title and the hover line.
QString bankOf(const RInvestor& investor) { return Decipher(investor.BankCurrency).trimmed().toUpper(); }

// Values the accounts off the window thread and hands the pie to the window.
void runPass(const workers::WorkerEnv& env, QPointer<TForm146> window, quint64 generation, const portfolio::PassInput& in) {
    const overview::OverviewValues values = portfolio::Valuate(env, in);
    // nullopt: an account could not be valued; the chart stays as it is and says so.
    const std::optional<portfolio::Pie> pie = portfolio::PieOf(values, bankOf(in.investor));
    // The lambda refers to locals of runPass, so it has to have run by the time OnWindow returns.
    FloatingWindow::OnWindow(window, [&](TForm146* w) { w->ApplyPie(generation, pie); });
}

// The minute loop.
class TTimerThread : public workers::LoopingWorker {
public:
    TTimerThread(TForm146* window, workers::WorkerEnv env) : LoopingWorker(kLoop, kPass, env), window_(window) {
        interval = FloatingWindow::Minute();
    }

protected:
    // Settings, generation and count are taken in one visit to the window thread, so they belong
    // to the same moment. If the window is gone or not enabled, `enabled` stays false and nothing
    // is valued. `counted` lives until Pass returns and so spans the valuation.
    void Pass() override {
        portfolio::PassInput in;
        quint64 generation = 0;
        bool enabled = false;
        FloatingWindow::CountedPass counted;
        FloatingWindow::OnWindow(window_, [&](TForm146* w) {
            enabled = w->Enabled.load();
            if (!enabled) return;
            in = w->passInput();
            generation = w->nextGeneration();
            counted.begin(w->passCount());
        });
        if (enabled) runPass(env_, window_, generation, in);
    }

private:
    QPointer<TForm146> window_;
};

// The pass of the showing, at once.
class TOnePass : public workers::Worker {
public:
    TOnePass(TForm146* window, quint64 generation, portfolio::PassInput in, std::shared_ptr<std::atomic<int>> running,
             workers::WorkerEnv env)
        : workers::Worker(kPass, env), window_(window), generation_(generation), in_(std::move(in)), running_(std::move(running)) {
        // Counted at construction, before the launch, so whoever asks right after starting a pass
        // already sees it.
        ++*running_;
    }
    // Covers a worker destroyed without Ended having been called.
    ~TOnePass() override { done(); }

protected:
    void Execute() override { runPass(env_, window_, generation_, in_); }
    // Counted until its body has ended (it touches the window no more).
    void Ended(workers::BodyStatus) override { done(); }

private:
    QPointer<TForm146> window_;
    quint64 generation_;
    portfolio::PassInput in_;
    // Shared with the window, so the count can still be lowered after the window is gone.
    std::shared_ptr<std::atomic<int>> running_;
    std::atomic<bool> counted_{true};
    void done() {
        // exchange returns true to the first caller alone, so Ended followed by the destructor
        // lowers the count once.
        if (counted_.exchange(false)) --*running_;
    }
};

} // namespace portfolio_worker

TForm146::TForm146(ProgramState& state, db::Database& database, QWidget* parent)
    : FloatingWindow(QStringLiteral("Form146"), layout::Kind::Portfolio, parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("Portfolio"));
    setClientSize(275, 175);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    Close = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label2"), QStringLiteral("Close"), top);
    top->addStretch(1);
    column->addLayout(top);

    Series1 = new QPieSeries(this);
    Series1->setObjectName(QStringLiteral("Series1"));
    auto* chart = new QChart;
    chart->setTheme(QChart::ChartThemeDark);
    chart->setBackgroundVisible(false);
    // The chart takes ownership of the series here, although it was created with the window as
    // parent.
    chart->addSeries(Series1);
    chart->legend()->hide();
    chart->setTitle(QStringLiteral("Portfolio chart"));
    chart->setMargins(QMargins(0, 0, 0, 0));
    DBChart1 = new QChartView(chart, body());
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setRenderHint(QPainter::Antialiasing);
    DBChart1->setStyleSheet(QStringLiteral("background: transparent"));
    column->addWidget(DBChart1, 1);
    setDraggable(DBChart1);

    Label1 = new QLabel(body());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    column->addWidget(Label1);
    // Under the chart, which stretches: the close command does not move.
    valuesNote = new platform::ReadNote(QStringLiteral("ValuesNote"), QStringLiteral("The accounts' values"), body());
    valuesNote->setWordWrap(true);
    valuesNote->setAlignment(Qt::AlignCenter);
    column->addWidget(valuesNote);

    connect(Series1, &QPieSeries::hovered, this, [this](QPieSlice* slice, bool on) {
        // The slice's position picks the value, which works because ApplyPie appends slices in the
        // order of values_. Leaving a slice gives -1 and empties the line.
        const int i = on ? int(Series1->slices().indexOf(slice)) : -1;
        Label1->setText(i >= 0 && i < values_.size() ? portfolio::HoverLine(slice->label(), values_[i], bank_) : QString());
    });
    connect(Close.caption, &platform::ClickLabel::clicked, this, [this] {
        // Cleared before closing, so a loop pass that comes later finds it false and values
        // nothing; the next showing sets it again.
        Enabled = false;
        ownClose();
    });
}

TForm146::~TForm146() {
    // A pass under way finds the window gone and applies nothing: the window
    // does not wait for it, so no event (a click included) runs here.
    ++generation_;
}

void TForm146::StartWorker() { startWorker(new portfolio_worker::TTimerThread(this, {&state_, &database_})); }

QString TForm146::title() const { return DBChart1->chart()->title(); }

portfolio::PassInput TForm146::passInput() const {
    portfolio::PassInput in;
    // A copy, so the worker does not reach into the window's state. It is filled first because the
    // active flags below are worked out from it.
    in.investor = *state_.Investor.snapshot();
    in.active = portfolio::ActiveAccounts(in.investor, state_.sc.snapshot()->TR, products::feeExemptLoginKey());
    in.walletTable = state_.DB.Wallets;
    in.listed = exchange::ListedMarkets();
    return in;
}

void TForm146::showEvent(QShowEvent* e) {
    FloatingWindow::showEvent(e);
    // The window system sends such an event when, for instance, a minimised window is restored;
    // the loop covers that case and no extra pass is started.
    if (e->spontaneous()) return;
    ClosePriznak = false;
    Enabled = true;
    Timer();
}

void TForm146::Timer() {
    // Generation and settings are taken here on the window thread, before the worker exists, so
    // generations follow the order in which passes start, not the order in which they finish.
    workers::Worker::Launch(new portfolio_worker::TOnePass(this, nextGeneration(), passInput(), running_, {&state_, &database_}));
}

void TForm146::ApplyPie(quint64 generation, const std::optional<portfolio::Pie>& read) {
    // If pass 7 is still running when pass 8 starts, the answer of 7 is dropped, even if 8 has not
    // answered yet.
    if (generation != generation_.load()) return;   // a newer pass was started
    valuesNote->readEnded(read.has_value());
    // Values are judged by the markets as last read: the note says while that read fails.
    valuesNote->setAside(exchange::SharedReadWord(exchange::kMarketsWhat, exchange::ExchangeCaches::current().MarketsState.get()));
    if (!read) return;   // the chart keeps the pie read before, if any
    const portfolio::Pie& pie = *read;
    // The exact amounts are kept beside the chart because the slices hold rounded doubles with
    // negatives cut off.
    values_ = pie.values;
    bank_ = pie.bankCurrency;
    Series1->clear();
    for (int i = 0; i < pie.values.size(); ++i) {
        // Qt would turn a negative slice value into a positive one. An amount of -3.5 is drawn as
        // 0, while the total and the hover line still use -3.5.
        QPieSlice* slice = Series1->append(pie.labels.value(i), qMax(0.0, pie.values[i].toDouble()));
        slice->setLabelVisible(false);
    }
    DBChart1->chart()->setTitle(pie.title);
    // The hover line may describe a slice that was just removed.
    Label1->clear();
}
