#include "analytics/rate_table_window.h"

#include "platform/read_state.h"

#include "core/numeric.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/window_read.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFontDatabase>
#include <QStyle>
#include <QTabBar>
#include <QHeaderView>
#include <QPointer>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>

namespace rates {

QString QuoteOf(const QString& market) {
    const int dash = int(market.indexOf(QLatin1Char('-')));
    return dash < 0 ? QString() : market.mid(dash + 1);
}

QString FormatRate(const QString& rate, const QString& quoteCurrency) {
    const auto value = Decimal::parse(rate.trimmed());
    if (!value) return {};
    const bool fiat = quoteCurrency == QLatin1String("USD") || quoteCurrency == QLatin1String("EUR");
    const int decimals = fiat ? 4 : 12;
    QString text = RoundTo(*value, -decimals).toString();   // every decimal of the picture, exact
    int dot = int(text.indexOf(QLatin1Char('.')));
    if (dot < 0) {
        dot = int(text.size());
        text += QLatin1Char('.');
    }
    QString whole = text.left(dot), fraction = text.mid(dot + 1).leftJustified(decimals, QLatin1Char('0'));
    if (!fiat) fraction = fraction.left(4) + QStringLiteral("  ") + fraction.mid(4, 4) + QStringLiteral("  ") + fraction.mid(8, 4);
    return whole + DecimalSeparator() + fraction;
}

RCrypto FromTicker(const QString& market, const TTicker& ticker) {
    return RCrypto{market, QuoteOf(market), exchange::FigureText(ticker.AskRate), exchange::FigureText(ticker.BidRate)};
}

RCrypto FromTickers(const QString& market, const TTickers& tickers) { return FromTicker(market, tickers.GetTicker(market)); }

RCrypto AfterRead(const RCrypto& shown, const RCrypto& read) {
    RCrypto out = shown;
    const auto take = [](QString& text, bool& current, const QString& given) {
        current = !given.isEmpty();
        if (current) text = given;
    };
    take(out.ask, out.askCurrent, read.ask);
    take(out.bid, out.bidCurrent, read.bid);
    return out;
}

QString NotCurrentWhat(const TCryptoList& rows) {
    using platform::FigureState;
    QStringList prices, asks, bids;   // the markets lacking both, only the ask, only the bid
    for (const RCrypto& c : rows) {
        const bool ask = c.askState() != FigureState::Current, bid = c.bidState() != FigureState::Current;
        QStringList& of = ask && bid ? prices : ask ? asks : bids;
        if ((ask || bid) && !of.contains(c.market)) of << c.market;
    }
    if (prices.isEmpty() && asks.isEmpty() && bids.isEmpty()) return {};
    QStringList markets;
    for (const RCrypto& c : rows)
        if (!markets.contains(c.market)) markets << c.market;
    // One kind lacking for every market shown: the kind alone.
    const auto all = [&](const QStringList& of) { return of.size() == markets.size(); };
    if (all(prices)) return QStringLiteral("The prices");
    if (prices.isEmpty() && bids.isEmpty() && all(asks)) return QStringLiteral("The asks");
    if (prices.isEmpty() && asks.isEmpty() && all(bids)) return QStringLiteral("The bids");
    QStringList parts;
    const struct {
        const char* kind;
        const QStringList& of;
    } kinds[] = {{"the prices of ", prices}, {"the asks of ", asks}, {"the bids of ", bids}};
    for (const auto& k : kinds)
        if (!k.of.isEmpty()) parts << QString::fromLatin1(k.kind) + k.of.join(QStringLiteral(", "));
    QString what = parts.join(QStringLiteral(" and "));
    what[0] = what[0].toUpper();
    return what;
}

} // namespace rates

namespace rate_table_worker {

const workers::WorkerId kLoop{18, QStringLiteral("Form147.TTimerThread")};
const workers::WorkerId kPass{74, QStringLiteral("Form147.TTimerThread")};

// The refresh worker: reads the markets on the window thread, the tickers on
// its own, and writes the cells on the window thread.
class TTimerThread : public workers::LoopingWorker {
public:
    TTimerThread(TForm147* window, workers::WorkerEnv env) : LoopingWorker(kLoop, kPass, env), window_(window) {
        interval = FloatingWindow::Minute();
    }

protected:
    void Pass() override {
        QStringList markets;
        bool enabled = false;
        quint64 number = 0;
        FloatingWindow::OnWindow(window_, [&](TForm147* w) {
            enabled = w->Enabled.load();
            for (const rates::RCrypto& c : w->CryptoList) markets << c.market;
            number = w->beginRead();
        });
        if (!enabled || markets.isEmpty()) return;
        TQuillmontApi api;
        const TTickers tickers = api.GetTickers2();
        const bool read = api.lastStatus() == exchange::CallStatus::Ok;
        rates::TCryptoList fresh;
        for (const QString& m : markets) fresh << rates::FromTickers(m, tickers);
        FloatingWindow::OnWindow(window_, [&](TForm147* w) {
            if (w->Enabled.load()) w->ApplyRates(fresh, read, number);
        });
    }

private:
    QPointer<TForm147> window_;
};

// Prices are drawn in a fixed-pitch font, right-aligned, so the grouped
// decimals line up from row to row and the group gaps read as gaps.
QTableWidgetItem* cell(const QString& text, const QColor& colour, bool price = true) {
    auto* item = new QTableWidgetItem(text);
    QFont f = price ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : item->font();
    f.setBold(true);
    item->setFont(f);
    item->setForeground(colour);
    if (price) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

const int kColumnWidths[] = {80, 150, 150};

const QColor kAsk(0xFF, 0x5B, 0x5B);    // $5B5BFF
const QColor kBid(0x37, 0xBF, 0xBD);    // $BDBF37

} // namespace rate_table_worker

namespace rtw = rate_table_worker;

TForm147::TForm147(QWidget* parent) : TForm147(ProgramState::current(), db::Database::instance(), parent) {}

TForm147::TForm147(ProgramState& state, db::Database& database, QWidget* parent)
    : FloatingWindow(QStringLiteral("Form147"), layout::Kind::RateTable, parent), state_(state), database_(database) {
    setWindowTitle(QStringLiteral("ASK-BID table"));
    setClientSize(412, 175);
    PageControl1 = addPageControl();

    auto* table = new QWidget;
    auto* tl = new QVBoxLayout(table);
    tl->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new QTableWidget(0, 3, table);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Market"), QStringLiteral("Ask"), QStringLiteral("Bid")});
    StringGrid1->horizontalHeaderItem(1)->setForeground(rtw::kAsk);
    StringGrid1->horizontalHeaderItem(2)->setForeground(rtw::kBid);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setDefaultSectionSize(25);
    StringGrid1->setColumnWidth(0, 80);
    StringGrid1->setColumnWidth(1, 150);
    StringGrid1->setColumnWidth(2, 150);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setStyleSheet(QStringLiteral("QTableWidget { background: #242930; }"));
    tl->addWidget(StringGrid1);
    // Under the prices: their last read failed (the prices read before stay).
    pricesNote = new platform::ReadNote(QStringLiteral("PricesNote"), QStringLiteral("The prices"), table);
    tl->addWidget(pricesNote);
    PageControl1->addTab(table, QStringLiteral("Table"));

    auto* config = new QWidget;
    auto* cl = new QVBoxLayout(config);
    auto* market = new QHBoxLayout;
    market->addWidget(new QLabel(QStringLiteral("Market"), config));
    ComboBox1 = new QComboBox(config);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    market->addWidget(ComboBox1);
    market->addWidget(new QLabel(QStringLiteral("-"), config));
    ComboBox4 = new QComboBox(config);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->addItems({QStringLiteral("BTC"), QStringLiteral("ETH"), QStringLiteral("EUR"), QStringLiteral("USD")});
    market->addWidget(ComboBox4);
    Add = platform::makeMenuEntry(config, QStringLiteral("Image5"), QStringLiteral("Label5"), QStringLiteral("Add"), market);
    cl->addLayout(market);
    auto* remove = new QHBoxLayout;
    ComboBox2 = new QComboBox(config);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    remove->addWidget(ComboBox2);
    DeleteSelected = platform::makeMenuEntry(config, QStringLiteral("Image6"), QStringLiteral("Label6"),
                                             QStringLiteral("Delete selected"), remove);
    Label6 = DeleteSelected.caption;
    cl->addLayout(remove);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    Close = platform::makeMenuEntry(config, QStringLiteral("Image53"), QStringLiteral("Label53"), QStringLiteral("Close"), bottom);
    cl->addLayout(bottom);
    PageControl1->addTab(config, QStringLiteral("Config"));

    tickersRead_ = new workers::WindowRead(this, {164, QStringLiteral("Form147.TTickersRead.Execute")}, &database_);
    tickersRead_->setState(&state_);  // the client's own, as its passes run on
    connect(ComboBox4, &QComboBox::currentTextChanged, this, [this] { Print_Markets(); });
    connect(Add.caption, &platform::ClickLabel::clicked, this, &TForm147::Label5Click);
    connect(DeleteSelected.caption, &platform::ClickLabel::clicked, this, &TForm147::Label6Click);
    connect(Close.caption, &platform::ClickLabel::clicked, this, [this] {
        Enabled = false;
        ownClose();
    });
    RefreshTable();
}

void TForm147::StartWorker() { startWorker(new rtw::TTimerThread(this, {&state_, &database_})); }

void TForm147::showEvent(QShowEvent* e) {
    FloatingWindow::showEvent(e);
    if (e->spontaneous()) return;
    ClosePriznak = false;
    Print_Markets();
    Enabled = true;
}

void TForm147::Print_Markets() {
    if (database_.CheckConnection() != 1) return;
    ComboBox1->clear();
    const auto rows = state_.DBMarketList.snapshot();
    for (const RDBMarket& r : *rows)
        if (r.c3 == ComboBox4->currentText()) ComboBox1->addItem(r.c2);
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
}

void TForm147::Label5Click() {
    if (CryptoList.size() > 14) {
        platform::ShowInfo(QStringLiteral("Can not add more than 15 markets"));
        return;
    }
    if (ComboBox1->currentText().isEmpty()) return;
    const QString market = ComboBox1->currentText() + QLatin1Char('-') + ComboBox4->currentText();
    // The market chosen for "Delete selected" stays chosen (the new one is
    // added after it); the first one listed is chosen.
    const int chosen = CryptoList.isEmpty() ? 0 : ComboBox2->currentIndex();
    // The row shows at once, its figures not read: they are read off the
    // window thread (the tickers of every market whose first read is on its
    // way), and the note says nothing of them until that read ends.
    CryptoList << rates::RCrypto{market, rates::QuoteOf(market)};
    firstReads_.insert(market);
    RefreshTable(chosen);
    const QStringList markets(firstReads_.begin(), firstReads_.end());
    const quint64 number = beginRead();
    struct Answer {
        TTickers tickers;
        bool read = false;
    };
    tickersRead_->start<Answer>(
        [] {
            Answer a;
            TQuillmontApi api;
            a.tickers = api.GetTickers2();
            a.read = api.lastStatus() == exchange::CallStatus::Ok;
            return a;
        },
        [this, markets, number](Answer& a) {
            rates::TCryptoList fresh;
            for (const QString& m : markets) fresh << rates::FromTickers(m, a.tickers);
            ApplyRates(fresh, a.read, number);
        });
    platform::ShowInfo(QStringLiteral("New market added"));
}

void TForm147::Label6Click() {
    if (CryptoList.isEmpty()) return;
    const int i = ComboBox2->currentIndex();
    if (i < 0 || i >= CryptoList.size()) return;
    CryptoList.removeAt(i);
    // The chosen market is gone: no other takes its place unasked.
    RefreshTable(-1);
}

void TForm147::Add_fast(const QString& market, const TTickers& tickers) {
    if (CryptoList.size() >= layout::kMaxMarkets) return;
    CryptoList << rates::FromTickers(market, tickers);
}

void TForm147::RefreshTable(int chosen) {
    const bool any = !CryptoList.isEmpty();
    StringGrid1->setVisible(any);
    ComboBox2->setVisible(any);
    DeleteSelected.setVisible(any);
    ComboBox2->clear();
    StringGrid1->setRowCount(int(CryptoList.size()));
    for (const rates::RCrypto& c : CryptoList) ComboBox2->addItem(c.market);
    if (any) {
        ComboBox2->setCurrentIndex(chosen < ComboBox2->count() ? chosen : -1);
        Label6->setText(QStringLiteral("Delete selected"));
    }
    showFigures(false);
}

void TForm147::showFigures(bool passEnded) {
    // Every cell of every row is written: none keeps what another row (or
    // an earlier showing of this one) left there.
    for (int row = 0; row < CryptoList.size(); ++row) {
        const rates::RCrypto& c = CryptoList[row];
        StringGrid1->setItem(row, 0, rtw::cell(c.market, Qt::white, false));
        const struct {
            int column;
            const QString& text;
            platform::FigureState state;
            const QColor& colour;
        } figures[] = {{1, c.ask, c.askState(), rtw::kAsk}, {2, c.bid, c.bidState(), rtw::kBid}};
        for (const auto& f : figures) {
            QTableWidgetItem* item = rtw::cell(rates::FormatRate(f.text, c.quoteCurrency), f.colour);
            platform::markCell(item, f.state);
            StringGrid1->setItem(row, f.column, item);
        }
    }
    // The note follows the figures shown: it says so while one is not
    // current or was not read, and goes once every one is current again.
    // A row whose first read is on its way is not yet judged.
    rates::TCryptoList judged;
    for (const rates::RCrypto& c : CryptoList)
        if (!firstReads_.contains(c.market)) judged << c;
    bool allCurrent = true;
    for (const rates::RCrypto& c : judged) allCurrent = allCurrent && c.allCurrent();
    // It names what is missing: the asks, the bids, or both.
    if (passEnded || !allCurrent || pricesNote->failed())
        pricesNote->readEnded(allCurrent, allCurrent ? QString() : rates::NotCurrentWhat(judged));
    fitTable();
}

void TForm147::fitTable() {
    // Columns are at least their set widths and never narrower than a cell;
    // the window grows so that the whole grid shows without scroll bars.
    int gridWidth = 2 * StringGrid1->frameWidth();
    for (int c = 0; c < 3; ++c) {
        StringGrid1->resizeColumnToContents(c);   // the widest cell or the heading
        StringGrid1->setColumnWidth(c, qMax(rtw::kColumnWidths[c], StringGrid1->columnWidth(c) + 8));
        gridWidth += StringGrid1->columnWidth(c);
    }
    StringGrid1->setMinimumWidth(gridWidth);
    const int tabs = PageControl1->tabBar()->sizeHint().width();
    const int width = gridWidth + tabs + 4 + 4 + 2 * PageControl1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    const int gridHeight = int(CryptoList.size()) * 26;
    setClientSize(qMax(412, width), qMax(175, int(CryptoList.size()) + 30 + gridHeight));
}

void TForm147::ApplyRates(const rates::TCryptoList& fresh, bool read, quint64 readNumber) {
    if (readNumber == 0) readNumber = beginRead();
    // Rows are matched by market: a market added after the pass began keeps
    // what it shows, one deleted meanwhile is gone, one a later read has
    // applied keeps that read's figures.
    QHash<QString, rates::RCrypto> byMarket;
    for (const rates::RCrypto& f : fresh) {
        quint64& applied = appliedRead_[f.market];
        if (applied > readNumber) continue;
        applied = readNumber;
        byMarket.insert(f.market, read ? f : rates::RCrypto{f.market, f.quoteCurrency});
        firstReads_.remove(f.market);  // its first read has ended: the note judges it
    }
    for (rates::RCrypto& c : CryptoList)
        if (const auto it = byMarket.constFind(c.market); it != byMarket.constEnd()) c = rates::AfterRead(c, *it);
    showFigures(true);
}

QStringList TForm147::LayoutValues() const {
    QStringList out;
    for (int i = 0; i < layout::kMaxMarkets; ++i) out << (i < CryptoList.size() ? CryptoList[i].market : QString());
    return out;
}
