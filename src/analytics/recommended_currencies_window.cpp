#include "analytics/recommended_currencies_window.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/read_state.h"
#include "platform/table_rows.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QRadioButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QTimer>

namespace recommended {

namespace {


// `decimals` decimals; with `grouped` the fraction in groups of four separated by two blanks.
QString fixed(const Decimal& x, int decimals, bool grouped) {
    QString text = MyFloatToStr(RoundTo(x, -decimals));
    int dot = int(text.indexOf(QLatin1Char('.')));
    if (dot < 0) {
        dot = int(text.size());
        text += QLatin1Char('.');
    }
    QString fraction = text.mid(dot + 1).leftJustified(decimals, QLatin1Char('0'));
    if (grouped) fraction = fraction.left(4) + QStringLiteral("  ") + fraction.mid(4);
    return text.left(dot) + DecimalSeparator() + fraction;
}

} // namespace

bool Listed(const Figures& f) {
    return f.fiatFee > *Decimal::parse(u"0.01") && f.fiatFee < *Decimal::parse(u"0.5") && f.fiatMinimum < Decimal(10) &&
           f.bid > *Decimal::parse(u"0.00001") && !f.ask.isZero() && f.spread < Decimal(10) && f.confirmations < Decimal(500);
}

std::optional<QList<Row>> Rows(const TCurrencies& withdrawable, const TTickers& tickers, const exchange::Listing& listed,
                               const QString& bankCurrency, bool coinView) {
    QList<Row> out;
    // A figure the answers lacked is no figure of 0, and a coin that cannot
    // be judged is no coin left out: without it there is no list.
    const std::optional<Decimal> bankBid =
        exchange::PriceForValue(tickers, QStringLiteral("BTC-") + bankCurrency.toUpper(), listed);
    if (!bankBid) return std::nullopt;
    const Decimal p = *bankBid;
    const Decimal keep = *Decimal::parse(u"0.9975");
    for (int i = 0; i < withdrawable.Count(); ++i) {
        const TCurrency& c = withdrawable[i];
        if (c.Symbol.toUpper() == QLatin1String("BTC")) continue;
        const QString market = c.Symbol + QStringLiteral("-BTC");
        const std::optional<Decimal> bid = exchange::PriceForValue(tickers, market, listed);
        const std::optional<Decimal> ask = exchange::PriceForValue(tickers, market, listed, true);
        if (!bid || !ask) return std::nullopt;
        Figures f;
        f.bid = *bid;
        f.ask = *ask;
        if (f.ask.isZero()) continue;   // no market against BTC: no spread
        const exchange::Figure confirmations = exchange::FigureOf(c.MinConfirmations);
        if (!confirmations || !c.TxFee) return std::nullopt;
        f.confirmations = *confirmations;
        const Decimal fee = *c.TxFee;
        Decimal minimum;
        try {
            minimum = fee * Decimal(4);
            f.fiatFee = p * fee * f.bid * keep;
            f.fiatMinimum = p * minimum * f.bid * keep;
            f.spread = Decimal(100) - f.bid * Decimal(100) / f.ask;
        } catch (const std::overflow_error&) {
            continue;   // far beyond every bound: this coin only is left out
        }
        if (!Listed(f)) continue;
        out << Row{c.Symbol, coinView ? fixed(fee, 8, true) : fixed(f.fiatFee, 4, false),
                   coinView ? fixed(minimum, 8, true) : fixed(f.fiatMinimum, 4, false),
                   MyFloatToStr(RoundTo(f.spread, -2)).replace(QLatin1Char('.'), DecimalSeparator())};
    }
    return out;
}

} // namespace recommended

namespace recommended_worker {

const workers::WorkerId kLoop{15, QStringLiteral("Form149.TTimerThread")};
const workers::WorkerId kPass{77, QStringLiteral("Form149.TTimerThread.Timer")};
const workers::WorkerId kShowPass{77, QStringLiteral("Form149.TTimerThread.Timer")};

// The window's read, off the window thread: the withdrawable currencies and
// the tickers, and the rows worked out of them. Currencies or prices the
// exchange did not give are no list without coins.
void runPass(QPointer<TForm149> window, quint64 generation, const TForm149::PassInput& in) {
    TQuillmontApi api;
    std::optional<QList<recommended::Row>> rows;
    const TCurrencies withdrawable = api.GetCurrenciesOnlyWithdrawable();
    if (api.lastStatus() == exchange::CallStatus::Ok) {
        const TTickers tickers = api.GetTickers2();
        if (api.lastStatus() == exchange::CallStatus::Ok)
            rows = recommended::Rows(withdrawable, tickers, in.listed, in.bankCurrency, in.coinView);
    }
    const QString view = in.view();
    FloatingWindow::OnWindow(window, [&](TForm149* w) { w->ApplyRows(generation, rows, view); });
}

// The hourly loop.
class TTimerThread : public workers::LoopingWorker {
public:
    TTimerThread(TForm149* window, workers::WorkerEnv env) : LoopingWorker(kLoop, kPass, env), window_(window) {
        interval = FloatingWindow::Hour();
    }

protected:
    void Pass() override {
        TForm149::PassInput in;
        quint64 generation = 0;
        bool enabled = false;
        FloatingWindow::CountedPass counted;
        FloatingWindow::OnWindow(window_, [&](TForm149* w) {
            enabled = w->Enabled.load();
            if (enabled) {
                in = w->passInput();
                generation = w->nextGeneration();
                counted.begin(w->passCount());
            }
        });
        if (enabled) runPass(window_, generation, in);
    }

private:
    QPointer<TForm149> window_;
};

// One pass at once (showing, a view switch).
class TOnePass : public workers::Worker {
public:
    TOnePass(TForm149* window, quint64 generation, TForm149::PassInput in, std::shared_ptr<std::atomic<int>> running,
             workers::WorkerEnv env)
        : workers::Worker(kShowPass, env), window_(window), generation_(generation), in_(std::move(in)), running_(std::move(running)) {
        ++*running_;
    }
    ~TOnePass() override { done(); }

protected:
    void Execute() override { runPass(window_, generation_, in_); }
    // Counted until its body has ended: the thread object itself is freed
    // later by the event loop, which a closing window's wait must not need
    // (deferred deletions do not run inside the close that waits).
    void Ended(workers::BodyStatus) override { done(); }

private:
    QPointer<TForm149> window_;
    quint64 generation_;
    TForm149::PassInput in_;
    std::shared_ptr<std::atomic<int>> running_;
    std::atomic<bool> counted_{true};
    void done() {
        if (counted_.exchange(false)) --*running_;
    }
};

} // namespace recommended_worker

TForm149::TForm149(ProgramState& state, db::Database& database, exchange::ExchangeCaches& caches, QWidget* parent)
    : FloatingWindow(QStringLiteral("Form149"), layout::Kind::Recommended, parent), state_(state), database_(database), caches_(caches) {
    setWindowTitle(QStringLiteral("Recommended currencies"));
    setClientSize(420, 260);
    auto* column = new QVBoxLayout(body());
    StringGrid3 = new QTableWidget(0, 4, body());
    StringGrid3->setObjectName(QStringLiteral("StringGrid3"));
    StringGrid3->setHorizontalHeaderLabels(
        {QStringLiteral("Currency"), QStringLiteral("Fee"), QStringLiteral("Min. withdrawal"), QStringLiteral("Spread [%]")});
    for (int i = 0; i < 4; ++i) StringGrid3->horizontalHeaderItem(i)->setForeground(QColor(0xFF, 0xC4, 0x63));
    StringGrid3->verticalHeader()->hide();
    StringGrid3->verticalHeader()->setDefaultSectionSize(25);
    StringGrid3->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid3->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid3->setStyleSheet(QStringLiteral("QTableWidget { background: #242930; font-weight: bold; }"));
    column->addWidget(StringGrid3, 1);
    // Under the grid, which stretches: the commands do not move when it shows.
    pricesNote = new platform::ReadNote(QStringLiteral("PricesNote"), QStringLiteral("The prices"), body());
    pricesNote->setWordWrap(true);
    column->addWidget(pricesNote);
    auto* bottom = new QHBoxLayout;
    RadioButton1 = new QRadioButton(QStringLiteral("in cryptocurrency"), body());
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("in EUR"), body());
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    bottom->addWidget(RadioButton1);
    bottom->addWidget(RadioButton2);
    bottom->addStretch(1);
    Close = platform::makeMenuEntry(body(), QStringLiteral("Image53"), QStringLiteral("Label53"), QStringLiteral("Close"), bottom);
    column->addLayout(bottom);
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { Timer(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { Timer(); });
    // The coin chosen (the first at the showing) stays chosen by its symbol
    // through every pass and view while it is listed; none when it is not.
    coinRows = platform::followCurrentRow(StringGrid3, {});
    // A pass that could not be read is tried again a minute later while the
    // window shows, not only at the next hour or a view switch.
    retryTimer = new QTimer(this);
    retryTimer->setObjectName(QStringLiteral("RetryTimer"));
    retryTimer->setSingleShot(true);
    connect(retryTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && Enabled) Timer();
    });
    connect(Close.caption, &platform::ClickLabel::clicked, this, [this] {
        Enabled = false;
        ownClose();
    });
    StringGrid3->hide();
}

TForm149::~TForm149() {
    // A pass under way finds the window gone and applies nothing: the window
    // does not wait for it, so no event (a click included) runs here.
    ++generation_;
}

void TForm149::StartWorker() { startWorker(new recommended_worker::TTimerThread(this, {&state_, &database_})); }

TForm149::PassInput TForm149::passInput() const {
    PassInput in;
    in.listed = exchange::ListedMarkets(caches_);
    in.bankCurrency = Decipher(state_.Investor.snapshot()->BankCurrency);
    in.coinView = RadioButton1->isChecked();
    return in;
}

void TForm149::fitColumns() {
    // The columns' own widths, each widened to its header's text in the
    // window's look; the wider columns give that room up, so the grid keeps
    // the window's 420 pixels.
    StringGrid3->horizontalHeader()->ensurePolished();
    platform::keepColumnWidths(StringGrid3, [](const QTableWidget&) { return QList<int>{75, 120, 120, 75}; });
}

void TForm149::showEvent(QShowEvent* e) {
    FloatingWindow::showEvent(e);
    if (e->spontaneous()) return;
    fitColumns();
    ClosePriznak = false;
    RadioButton2->setText(QStringLiteral("in ") + Decipher(state_.Investor.snapshot()->BankCurrency));
    StringGrid3->hide();
    coinRows->quietly([this] { StringGrid3->setRowCount(0); });
    rowsView_.clear();
    pricesNote->reset();
    Enabled = true;
    Timer();
}

void TForm149::Timer() {
    workers::Worker::Launch(new recommended_worker::TOnePass(this, nextGeneration(), passInput(), running_, {&state_, &database_}));
}

void TForm149::ApplyRows(quint64 generation, const std::optional<QList<recommended::Row>>& read, const QString& view) {
    if (generation != generation_.load()) return;   // a newer pass was started
    // Rows in other units are another list: its note starts with nothing read.
    const bool sameView = view == rowsView_;
    if (!sameView) pricesNote->reset();
    pricesNote->readEnded(read.has_value());
    // Coins are judged by the markets as last read: the note says while that read fails.
    pricesNote->setAside(exchange::SharedReadWord(exchange::kMarketsWhat, caches_.MarketsState.get()));
    rowsView_ = view;
    if (read) retryTimer->stop();
    else retryTimer->start(FloatingWindow::Minute());
    if (!read) {
        if (!sameView) {
            // The coin chosen comes back with the next pass that lists it.
            coinRows->holdKey();
            coinRows->quietly([&] { StringGrid3->setRowCount(0); });
            StringGrid3->hide();
        }
        coinRows->readFailed();  // the rows shown stay, and the coin chosen
        return;
    }
    const QList<recommended::Row>& rows = *read;
    coinRows->refill([&] {
        StringGrid3->setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const recommended::Row& r = rows[i];
            const QString cells[] = {r.coin, r.fee, r.minimum, r.spread};
            for (int c = 0; c < 4; ++c) {
                auto* item = new QTableWidgetItem(cells[c]);
                if (c == 0) item->setForeground(Qt::white);
                StringGrid3->setItem(i, c, item);
            }
        }
        StringGrid3->setVisible(!rows.isEmpty());
    });
}

QStringList TForm149::LayoutValues() const { return {RadioButton1->isChecked() ? QStringLiteral("RB1") : QStringLiteral("RB2")}; }

void TForm149::Restore(const QStringList& values) {
    const bool coin = !values.isEmpty() && values.first() == QLatin1String("RB1");
    RadioButton1->setChecked(coin);
    RadioButton2->setChecked(!coin);
}
