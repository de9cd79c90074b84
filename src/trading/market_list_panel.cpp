#include "trading/market_list_panel.h"

#include "core/cipher.h"
#include "core/numeric.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "exchange/quillmont_api.h"
#include "platform/current_row.h"
#include "platform/icons.h"
#include "platform/named_waits.h"
#include "platform/seams.h"
#include "platform/window_base.h"
#include "trading/market_list.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTabWidget>

namespace trading {

namespace {

// A ring arrow or search command: a plain caption or a picture of the icon table.
platform::ClickLabel* command(QWidget* parent, MarketListLook look, const QString& name, const QString& text,
                              const char* iconKey, const QString& hint) {
    if (look == MarketListLook::Pictures) return platform::makePicture(name, QString::fromLatin1(iconKey), parent, hint, 18);
    auto* a = new platform::ClickLabel(name, text, parent);
    if (text.size() == 1) {
        a->setFixedWidth(18);
        a->setAlignment(Qt::AlignCenter);
    }
    return a;
}

QLabel* caption(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QComboBox* ring(QWidget* parent, const QString& name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    box->hide();
    return box;
}

} // namespace

QTabWidget* buildMarketListControls(QWidget* column, MarketListControls& c, MarketListLook look) {
    using namespace platform::symbol;
    c.ControlList1 = new QListWidget(column);
    c.ControlList1->setObjectName(QStringLiteral("ControlList1"));

    auto* tabs = new QTabWidget(column);
    tabs->setObjectName(QStringLiteral("ListTabs"));
    tabs->setTabPosition(QTabWidget::South);
    // Narrow tabs: the three captions fit the list's width without scroll arrows.
    tabs->setStyleSheet(QStringLiteral("QTabBar::tab{padding:2px 4px;}"));
    // "Market": the quote ring.
    auto* market = new QWidget;
    auto* mh = new QHBoxLayout(market);
    c.ComboBox4 = ring(market, QStringLiteral("ComboBox4"), quoteNames());
    c.Image47 = command(market, look, QStringLiteral("Image47"), QStringLiteral("<"), kPrevious, {});
    c.Label93 = caption(market, QStringLiteral("Label93"), quoteNames().first());
    c.Image27 = command(market, look, QStringLiteral("Image27"), QStringLiteral(">"), kNext, {});
    mh->addWidget(c.Image47);
    mh->addWidget(c.Label93, 1);
    mh->addWidget(c.Image27);
    tabs->addTab(market, QStringLiteral("Market"));
    // "Search".
    auto* search = new QWidget;
    auto* sh = new QHBoxLayout(search);
    // "Search ..." is the box's placeholder, never its text: what is typed
    // after a click is the whole search.
    c.Edit1 = new QLineEdit(search);
    c.Edit1->setPlaceholderText(kSearchPlaceholder);
    c.Edit1->setObjectName(QStringLiteral("Edit1"));
    const bool pictures = look == MarketListLook::Pictures;
    c.Image20 = pictures ? platform::makePicture(QStringLiteral("Image20"), QStringLiteral("Search"), search,
                                                 QStringLiteral("Search"), 18)
                         : command(search, look, QStringLiteral("Image20"), QStringLiteral("Go"), nullptr, {});
    c.Image22 = command(search, look, QStringLiteral("Image22"), QStringLiteral("Reset"), kClear, QStringLiteral("Clear search"));
    sh->addWidget(c.Edit1, 1);
    sh->addWidget(c.Image20);
    sh->addWidget(c.Image22);
    tabs->addTab(search, QStringLiteral("Search"));
    // "Show": the list-mode ring and the restrictions pop-up.
    auto* show = new QWidget;
    auto* wh = new QHBoxLayout;
    c.ComboBox1 = ring(show, QStringLiteral("ComboBox1"), listModeNames());
    c.Image49 = command(show, look, QStringLiteral("Image49"), QStringLiteral("<"), kPrevious, {});
    c.Label21 = caption(show, QStringLiteral("Label21"), listModeNames().first());
    c.Image48 = command(show, look, QStringLiteral("Image48"), QStringLiteral(">"), kNext, {});
    c.Image1 = command(show, look, QStringLiteral("Image1"), QStringLiteral("Info"), kInformation, QStringLiteral("Restrictions"));
    wh->addWidget(c.Image49);
    wh->addWidget(c.Label21, 1);
    wh->addWidget(c.Image48);
    if (pictures) {
        show->setLayout(wh);
        wh->addWidget(c.Image1);
    } else {
        // The written "Info" under the list mode, so that the longest mode
        // name keeps its room between the arrows.
        auto* lines = new QVBoxLayout(show);
        lines->setContentsMargins(4, 2, 4, 2);
        lines->setSpacing(0);
        lines->addLayout(wh);
        lines->addWidget(c.Image1, 0, Qt::AlignRight);
    }
    tabs->addTab(show, QStringLiteral("Show"));
    return tabs;
}

MarketListPanel::MarketListPanel(MarketSelection& selection, const MarketListControls& controls, MarketListHost host,
                                 QObject* parent)
    : QObject(parent), sel_(selection), c_(controls), host_(std::move(host)) {
    using platform::ClickLabel;
    connect(c_.Image47, &ClickLabel::clicked, this, [this] { stepQuote(-1); });
    connect(c_.Image27, &ClickLabel::clicked, this, [this] { stepQuote(1); });
    connect(c_.Image49, &ClickLabel::clicked, this, [this] { stepListMode(-1); });
    connect(c_.Image48, &ClickLabel::clicked, this, [this] { stepListMode(1); });
    connect(c_.Image20, &ClickLabel::clicked, this, [this] { Image20Click(); });
    connect(c_.Image22, &ClickLabel::clicked, this, [this] { Image22Click(); });
    connect(c_.Edit1, &QLineEdit::returnPressed, this, [this] { Image20Click(); });
    // Every move of the current row the panel did not make itself: the
    // investor's (a click, keys, type-ahead), and the list's rows changed by
    // other code (its current row removed, the list emptied). The panel's
    // own changes settle the market where they are made.
    rowsFollower_ = platform::followCurrentRow(c_.ControlList1, [this](int, platform::RowChange change) {
        settle(change == platform::RowChange::Reloaded ? ListChange::Reload : ListChange::Investor);
    });
    rowsFollower_->keyIn(0, Qt::UserRole);
}

void MarketListPanel::run(const std::function<void()>& step) {
    if (host_.guard) host_.guard(step);
    else step();
}

RDBMarket MarketListPanel::currentRow() const {
    const int i = rowsFollower_->currentRow();
    // Only a row the panel listed there (the list's item keyed by its coin).
    if (i < 0 || i >= rows_.size() || rowsFollower_->keyOf(i) != rows_.at(i).c2) return RDBMarket{};
    return rows_.at(i);
}

void MarketListPanel::settle(ListChange change) {
    const RDBMarket row = currentRow();
    const QString quote = c_.ComboBox4->currentText();
    MarketSelection::Values& m = sel_.market_;
    if (row.c2.isEmpty()) {
        // No row current: no market, whatever the desk traded before.
        const QString none = rows_.isEmpty() && listedQuote_ == quote ? quote : QString();
        const bool told = noneTold_ == none && m.base.isEmpty() && m.quote == quote;
        m.quote = quote;
        m.base.clear();
        m.name.clear();
        m.position = 0;
        m.count = -1;
        if (told && change != ListChange::Opening) return;
        noneTold_ = none;
        if (host_.noMarket) host_.noMarket(none);
        return;
    }
    const bool same = !m.base.isEmpty() && m.base == row.c2 && m.quote == quote;
    m.quote = quote;
    m.base = row.c2;
    m.name = m.base + QLatin1Char('-') + m.quote;
    m.position = rowsFollower_->currentRow();
    m.count = int(rows_.size());
    noneTold_.reset();
    switch (change) {
    case ListChange::Investor: {
        // The investor chose a market (a click, keys, type-ahead): the desk
        // reads its figures before he can act on it.
        const platform::NamedWait wait(platform::WaitFor::MarketChoice);
        if (host_.select) host_.select();
        return;
    }
    case ListChange::Opening:
        if (host_.selectFirst) host_.selectFirst();
        break;
    case ListChange::Reload:
    case ListChange::Quote:
        if (!same) {
            if (host_.selectFirst) host_.selectFirst();
        } else if (host_.kept) {
            host_.kept();  // the row as listed now: its status, minimum, ...
        }
        break;
    case ListChange::Refresh:
    case ListChange::Filter:
        if (!same) {
            if (host_.refreshSelect) host_.refreshSelect();
            else if (host_.selectFirst) host_.selectFirst();
        } else if (host_.kept) {
            host_.kept();
        }
        break;
    }
    if (host_.listed && !currentRow().c2.isEmpty()) host_.listed();
}

void MarketListPanel::reset(bool listModeToo) {
    c_.Edit1->clear();
    filterOn_ = false;
    c_.ComboBox4->setCurrentIndex(0);
    c_.Label93->setText(c_.ComboBox4->currentText());
    if (listModeToo) {
        c_.ComboBox1->setCurrentIndex(0);
        c_.Label21->setText(c_.ComboBox1->currentText());
    }
}

std::optional<RDBMarket> MarketListPanel::open() {
    // A list that could not be read shows no rows of an earlier showing or quote.
    const auto empty = [this] {
        allRows_.clear();
        listedQuote_.clear();
        rowsFollower_->quietly([this] {
            fillList();
            rowsFollower_->select(-1);
        });
        settle(ListChange::Opening);
    };
    std::optional<QList<RDBMarket>> rows;
    try {
        rows = readRows();
    } catch (...) {
        empty();
        throw;
    }
    if (!rows) empty();
    else showRows(std::move(*rows), ListChange::Opening);
    const RDBMarket row = currentRow();
    if (row.c2.isEmpty()) return std::nullopt;
    return row;
}

void MarketListPanel::fillList() {
    rows_ = filterOn_ ? filterRows(allRows_, c_.Edit1->text()) : allRows_;
    const QSignalBlocker quiet(c_.ControlList1);
    c_.ControlList1->clear();
    for (const RDBMarket& r : rows_) {
        auto* item = new QListWidgetItem(c_.ControlList1);
        item->setData(Qt::UserRole, r.c2);  // the row's key: its coin
        if (host_.decorate) host_.decorate(item, r);
        else item->setText(r.c2.toUpper());
    }
}

std::optional<MarketQuery> MarketListPanel::listQuery() const {
    ProgramState& state = ProgramState::current();
    const QString bank = Decipher(state.Investor.snapshot()->BankCurrency);
    return marketListQuery(static_cast<ListMode>(qMax(0, c_.ComboBox1->currentIndex())), c_.ComboBox4->currentText(), bank,
                           state.sc.snapshot()->TR, db::Schema::physicalName(QStringLiteral("Markets")));
}

std::optional<QList<RDBMarket>> MarketListPanel::readRows() {
    if (host_.connected && !host_.connected()) return std::nullopt;
    ++reads_;
    const auto query = listQuery();
    try {
        return query ? loadMarketRows(host_.connection(), *query) : QList<RDBMarket>{};
    } catch (const db::DbError&) {
        if (host_.keepListOnError) return std::nullopt;  // the list stays as it was
        throw;
    }
}

bool MarketListPanel::Print_Markets() {
    std::optional<QList<RDBMarket>> rows = readRows();
    if (!rows) return false;
    return showRows(std::move(*rows), ListChange::Reload);
}

std::optional<MarketListPanel::ListRefresh> MarketListPanel::beginRefresh() {
    if (host_.connected && !host_.connected()) return std::nullopt;
    return ListRefresh{listQuery(), c_.ComboBox4->currentText(), ++reads_};
}

MarketListPanel::RefreshRows MarketListPanel::readRefresh(db::Database& database, const ListRefresh& refresh) {
    RefreshRows answer;
    if (!refresh.query) {
        answer.ok = true;
        return answer;
    }
    try {
        if (const db::ConnectionPtr connection = database.NewConnection()) {
            answer.rows = loadMarketRows(connection, *refresh.query);
            answer.ok = true;
        }
    } catch (const db::DbError&) {
        // Not read: the list stays as it is.
    }
    return answer;
}

bool MarketListPanel::applyRefresh(const ListRefresh& refresh, const RefreshRows& answer) {
    if (!answer.ok || refresh.number != reads_ || refresh.quote != c_.ComboBox4->currentText()) return false;
    showRows(answer.rows, ListChange::Refresh);
    return true;
}

bool MarketListPanel::showRows(QList<RDBMarket> rows, ListChange change) {
    allRows_ = std::move(rows);
    listedQuote_ = c_.ComboBox4->currentText();
    rowsFollower_->quietly([&] {
        fillList();
        const int count = int(rows_.size());
        int row = -1;
        if (count > 0 && (change == ListChange::Opening || change == ListChange::Quote)) {
            row = 0;
        } else if (count > 0) {
            // The desk's market, wherever the list holds it now (a refresh, a
            // search, its reset, another list mode): the desk keeps trading it.
            int listed = -1;
            if (!sel_.marketBaseCurrency.isEmpty())
                for (int i = 0; i < count && listed < 0; ++i)
                    if (rows_.at(i).c2 == sel_.marketBaseCurrency) listed = i;
            switch (afterReload(count, sel_.ControlListCount, listed >= 0)) {
            case Reselect::Nothing: break;
            // No longer listed: the row at the kept position.
            case Reselect::Keep: row = listed >= 0 ? listed : qBound(0, sel_.ControlListPosition, count - 1); break;
            case Reselect::SelectFirst: row = 0; break;
            }
        }
        rowsFollower_->select(row);  // -1: none current
    });
    settle(change);
    return !currentRow().c2.isEmpty();
}

void MarketListPanel::stepQuote(int step) {
    c_.ComboBox4->setCurrentIndex(ringStep(c_.ComboBox4->currentIndex(), c_.ComboBox4->count(), step));
    c_.Label93->setText(c_.ComboBox4->currentText());
    ComboBox4Change();
}

void MarketListPanel::stepListMode(int step) {
    c_.ComboBox1->setCurrentIndex(ringStep(c_.ComboBox1->currentIndex(), c_.ComboBox1->count(), step));
    c_.Label21->setText(c_.ComboBox1->currentText());
    // Another mode is no choice of a market: the list is read off the window
    // thread, and keeps its rows until the answer.
    if (host_.readList) return host_.readList();
    run([this] { Print_Markets(); });
}

void MarketListPanel::keepListedQuote() {
    const int listed = c_.ComboBox4->findText(listedQuote_);
    if (listed < 0 || listed == c_.ComboBox4->currentIndex()) return;
    c_.ComboBox4->setCurrentIndex(listed);
    c_.Label93->setText(listedQuote_);
}

void MarketListPanel::ComboBox4Change() {
    // The desk's choice of a quote: its list and its first market are read now.
    const platform::NamedWait wait(platform::WaitFor::MarketChoice);
    run([this] {
        std::optional<QList<RDBMarket>> rows;
        try {
            rows = readRows();
        } catch (...) {
            keepListedQuote();
            throw;
        }
        if (!rows) {
            keepListedQuote();
            return;
        }
        // A search in force is reset: the new quote lists all its markets.
        if (searchActive(c_.Edit1->text())) {
            c_.Edit1->clear();
            filterOn_ = false;
        }
        showRows(std::move(*rows), ListChange::Quote);
    });
}

void MarketListPanel::Image20Click() {
    run([this] {
        const bool search = searchActive(c_.Edit1->text());
        // The list is read again off the window thread (its answer is
        // filtered as it shows); none read yet (an opening whose list could
        // not be read): nothing to filter until it answers.
        if (listedQuote_.isEmpty()) {
            filterOn_ = search;
            if (host_.readList) host_.readList();
            return;
        }
        // A filter over the rows already read, at once.
        QList<RDBMarket> rows = allRows_;
        if (search && filterRows(rows, c_.Edit1->text()).isEmpty()) {
            // Nothing matches the search: say so and list every market again;
            // the list never empties for it, and the desk keeps its market.
            platform::ShowInfo(QStringLiteral("Cryptocurrency not found"));
            c_.Edit1->clear();
            filterOn_ = false;
        } else {
            filterOn_ = search;
        }
        showRows(std::move(rows), ListChange::Filter);
        if (host_.readList) host_.readList();
    });
}

void MarketListPanel::Image22Click() {
    c_.Edit1->clear();
    Image20Click();
}

void clearFiguresOfOther(std::initializer_list<QLabel*> figures, const QString& subject) {
    for (QLabel* figure : figures)
        if (platform::figureSubject(figure).compare(subject, Qt::CaseInsensitive) != 0) platform::clearFigure(figure);
}

QString pricesFigure(const QString& market) { return QStringLiteral("prices:") + market.toUpper(); }
QString balanceFigure(const QString& currency) { return QStringLiteral("balance:") + currency.toUpper(); }
QString dailyFigure(const QString& market) { return QStringLiteral("daily:") + market.toUpper(); }
QString candlesFigure(const QString& market, const QString& interval) {
    return QStringLiteral("candles:") + market.toUpper() + QLatin1Char(':') + interval;
}

std::optional<TTicker> readTicker(const QString& market, TickerSource source) {
    TQuillmontApi api;
    const TTicker t = source == TickerSource::OneMarket ? api.GetTicker_fast(market) : api.GetTickers().GetTicker(market);
    if (api.lastStatus() != exchange::CallStatus::Ok || t.Symbol.isEmpty()) return std::nullopt;
    return t;
}

platform::FigureState showTickerPrices(QLabel* ask, QLabel* bid, const QString& market,
                                       const std::optional<TTicker>& ticker) {
    // Each price only as the answer gave it: one it lacked is not read.
    const auto text = [](const exchange::Figure& price) {
        return price ? std::optional<QString>(FormatFixed(*price, 8)) : std::nullopt;
    };
    const platform::FigureState state = platform::showFigure(ask, market, ticker ? text(ticker->AskRate) : std::nullopt);
    platform::showFigure(bid, market, ticker ? text(ticker->BidRate) : std::nullopt);
    return state;
}

std::optional<TBalance> readBalance(const QString& key, const QString& secret, const QString& currency,
                                    BalanceSource source) {
    TQuillmontApi api;
    const TBalance b = source == BalanceSource::OneCurrency ? api.GetBalance_fast(key, secret, currency)
                                                            : api.GetBalances(key, secret).Balance(currency);
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return b;
}

QList<std::optional<TBalance>> readBalances(const QString& key, const QString& secret, const QStringList& currencies,
                                            BalanceSource source) {
    QList<std::optional<TBalance>> out;
    if (currencies.size() == 1) {
        out << readBalance(key, secret, currencies.constFirst(), source);
        return out;
    }
    TQuillmontApi api;
    const TBalances all = api.GetBalances(key, secret);
    const bool ok = api.lastStatus() == exchange::CallStatus::Ok;
    for (const QString& currency : currencies)
        out << (ok ? std::optional<TBalance>(all.Balance(currency)) : std::nullopt);
    return out;
}

DeskPrices readDeskFigures(bool prices, const QString& market, const QString& quote, const QString& key,
                           const QString& secret, TickerSource source) {
    if (prices) return readDeskPrices(market, quote, key, secret, source);
    DeskPrices p;
    p.quoteBalance = readBalance(key, secret, quote);
    return p;
}

QStringList deskFigures(bool prices, const QString& market, const QString& quote) {
    QStringList figures{balanceFigure(quote)};
    if (prices) figures << pricesFigure(market);
    return figures;
}

DeskPrices readDeskPrices(const QString& market, const QString& quote, const QString& key, const QString& secret,
                          TickerSource source) {
    DeskPrices p;
    p.ticker = readTicker(market, source);
    p.quoteBalance = readBalance(key, secret, quote);
    return p;
}

bool pricesReadable(QWidget* owner, const RDBMarket& row, const QString& market, QLabel* ask, QLabel* bid,
                    const std::function<void()>& forgetPrices, const std::function<bool()>& connected,
                    const std::function<void()>& keepMarked) {
    if (row.c2.isEmpty() || market.isEmpty()) {
        // No market: no prices of any (the ticket has none).
        for (QLabel* price : {ask, bid}) platform::clearFigure(price);
        return false;
    }
    if (row.c5.toLower() != QLatin1String("online")) {
        // The prices of a market that is not online are not read: none shown.
        for (QLabel* price : {ask, bid}) platform::clearFigure(price);
        // Prices cleared here are newer than any answer of a read started
        // before (workers::FigureReads).
        workers::FigureReads::of(owner).shownNow({pricesFigure(market)});
        forgetPrices();
        return false;
    }
    if (!connected()) {
        // Not read now: those shown are kept, marked as not current (newer
        // than any answer of a read started before).
        workers::FigureReads::of(owner).shownNow({pricesFigure(market)});
        keepMarked();
        return false;
    }
    return true;
}

bool quoteBalanceReadAlone(const RDBMarket& row, const QString& market, const std::function<bool()>& connected) {
    return !row.c2.isEmpty() && !market.isEmpty() && row.c5.toLower() != QLatin1String("online") && connected();
}

} // namespace trading
