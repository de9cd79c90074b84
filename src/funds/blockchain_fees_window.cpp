#include "funds/blockchain_fees_window.h"

#include "core/window_read.h"

#include "platform/read_state.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>

#include <qcustomplot.h>

namespace {

const QColor kTeal(55, 191, 189);
const QColor kYellow(255, 214, 0);
const QColor kOrange(255, 140, 0);

QTableWidget* feesGrid(QWidget* parent, const QString& name, const QStringList& headers) {
    auto* grid = new QTableWidget(0, int(headers.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

// How often the showing window looks at what a fill that is not whole lacked.
constexpr int kBlockchainFeesFollowMs = 5000;

QLabel* feesHeading(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 3);
    f.setBold(true);
    l->setFont(f);
    return l;
}

void setFeeRows(QTableWidget* grid, const QList<QStringList>& rows) {
    const QSignalBlocker block(grid);
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size() && c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
}

} // namespace

TForm51::TForm51(QWidget* parent) : platform::WindowBase(QStringLiteral("Form51"), parent) {
    setWindowTitle(QStringLiteral("Blockchain fees & minimal withdrawals"));
    setClientSize(1100, 640);
    setOpeningLog(QStringLiteral("Blockchain fees and minimal withdrawals window opened"));
    const ProductWindowFrame frame = buildProductWindowFrame(this);
    CardPanel1 = frame.cardPanel;
    Image38 = new platform::ConnectionIcon(QStringLiteral("Image38"), body());
    frame.status->addWidget(Image38);
    pricesNote = new platform::ReadNote(QStringLiteral("PricesNote"), QStringLiteral("The prices"), body());
    frame.status->addWidget(pricesNote);
    frame.status->addStretch(1);
    menu.entries << platform::makeMenuEntry(body(), QStringLiteral("Image51"), QStringLiteral("Label149"),
                                            QStringLiteral("Blockchain fees"), frame.menu)
                 << platform::makeMenuEntry(body(), QStringLiteral("Image13"), QStringLiteral("Label51"),
                                            QStringLiteral("Recommended"), frame.menu)
                 << platform::makeMenuEntry(body(), QStringLiteral("Image50"), QStringLiteral("Label9"),
                                            QStringLiteral("Quillmont fees"), frame.menu);
    frame.menu->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image21"), QStringLiteral("Label53"),
                                         QStringLiteral("Close"), frame.menu);

    // ---- Card1: blockchain fees ----
    Card1 = new QWidget(CardPanel1);
    Card1->setObjectName(QStringLiteral("Card1"));
    CardPanel1->addWidget(Card1);
    auto* c1 = new QVBoxLayout(Card1);
    c1->addWidget(feesHeading(QStringLiteral("Blockchain fees"), Card1));
    auto* top = new QHBoxLayout;
    c1->addLayout(top);
    ComboBox1 = new QComboBox(Card1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setMinimumWidth(120);
    top->addWidget(ComboBox1);
    Image16 = platform::makePicture(QStringLiteral("Image16"), QLatin1String(platform::symbol::kFirst), Card1, QStringLiteral("First"));
    Image17 = platform::makePicture(QStringLiteral("Image17"), QLatin1String(platform::symbol::kPrevious), Card1, QStringLiteral("Previous"));
    Image18 = platform::makePicture(QStringLiteral("Image18"), QLatin1String(platform::symbol::kNext), Card1, QStringLiteral("Next"));
    Image19 = platform::makePicture(QStringLiteral("Image19"), QLatin1String(platform::symbol::kLast), Card1, QStringLiteral("Last"));
    for (platform::ClickLabel* p : {Image16, Image17, Image18, Image19}) top->addWidget(p);
    top->addSpacing(20);
    RadioButton1 = new QRadioButton(QStringLiteral("Currency"), Card1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(QStringLiteral("Fees in "), Card1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    ComboBox2 = new QComboBox(Card1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("BTC"), QStringLiteral("USD"), QStringLiteral("EUR")});
    top->addWidget(RadioButton1);
    top->addWidget(RadioButton2);
    top->addWidget(ComboBox2);
    top->addSpacing(20);
    Label2 = new QLabel(QStringLiteral("Fee"), Card1);
    Label3 = new QLabel(Card1);
    Label5 = new QLabel(QStringLiteral("Minimal withdrawal"), Card1);
    Label4 = new QLabel(Card1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Label4->setObjectName(QStringLiteral("Label4"));
    Label5->setObjectName(QStringLiteral("Label5"));
    for (QLabel* l : {Label2, Label3, Label5, Label4}) top->addWidget(l);
    top->addStretch(1);
    auto* lower = new QHBoxLayout;
    c1->addLayout(lower, 1);
    StringGrid1 = feesGrid(Card1, QStringLiteral("StringGrid1"),
                           {QStringLiteral("Currency"), QStringLiteral("Fee"), QStringLiteral("Min.with.")});
    // Amounts carry up to 12 decimals: the columns take their contents' width.
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    StringGrid1->horizontalHeader()->setStretchLastSection(true);
    StringGrid1->setTextElideMode(Qt::ElideRight);
    StringGrid1->setFixedWidth(400);
    lower->addWidget(StringGrid1);
    DBChart1 = new QCustomPlot(Card1);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setBackground(QColor(0, 64, 64));
    DBChart1->plotLayout()->insertRow(0);
    ChartTitle = new QCPTextElement(DBChart1, QString());
    ChartTitle->setTextColor(Qt::white);
    DBChart1->plotLayout()->addElement(0, 0, ChartTitle);
    for (QCPAxis* a : {DBChart1->xAxis, DBChart1->yAxis}) {
        a->setBasePen(QPen(Qt::white));
        a->setTickPen(QPen(Qt::white));
        a->setSubTickPen(QPen(Qt::white));
        a->setTickLabelColor(Qt::white);
    }
    DBChart1->xAxis->setTickLabelRotation(60);
    Series1 = new QCPBars(DBChart1->xAxis, DBChart1->yAxis);
    Series1->setName(QStringLiteral("Fees"));
    Series1->setBrush(kTeal);
    Series1->setPen(QPen(kTeal));
    Series2 = new QCPBars(DBChart1->xAxis, DBChart1->yAxis);
    Series2->setName(QStringLiteral("Minimal Withdrawal"));
    Series2->setBrush(kYellow);
    Series2->setPen(QPen(kYellow));
    Series3 = new QCPBars(DBChart1->xAxis, DBChart1->yAxis);
    Series4 = new QCPBars(DBChart1->xAxis, DBChart1->yAxis);
    for (QCPBars* s : {Series3, Series4}) {
        s->setBrush(kOrange);
        s->setPen(QPen(kOrange));
    }
    DBChart1->legend->setVisible(true);
    DBChart1->legend->setBrush(QColor(0, 64, 64));
    DBChart1->legend->setTextColor(Qt::white);
    DBChart1->legend->removeItem(DBChart1->legend->itemCount() - 1);  // the highlights are not in the legend
    DBChart1->legend->removeItem(DBChart1->legend->itemCount() - 1);
    lower->addWidget(DBChart1, 1);

    // ---- Card2: recommended ----
    Card2 = new QWidget(CardPanel1);
    Card2->setObjectName(QStringLiteral("Card2"));
    CardPanel1->addWidget(Card2);
    auto* c2 = new QVBoxLayout(Card2);
    c2->addWidget(feesHeading(QStringLiteral("Recommended currencies"), Card2));
    StringGrid3 = feesGrid(Card2, QStringLiteral("StringGrid3"),
                           {QStringLiteral("Currency [x]"), QStringLiteral("Fee [x]"), QStringLiteral("Min.with. [x]"),
                            QStringLiteral("Ask [x/BTC]"), QStringLiteral("Bid [x/BTC]"), QStringLiteral("Spread [%]")});
    // The six columns share the table's width equally.
    StringGrid3->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    c2->addWidget(StringGrid3, 1);
    // Under the list: a figure it judges by was not read (the list read
    // before stays, marked).
    recommendedNote = new platform::ReadNote(QStringLiteral("RecommendedNote"), QStringLiteral("The prices"), Card2);
    recommendedNote->setWordWrap(true);
    c2->addWidget(recommendedNote);

    // ---- Card3: the service's fees ----
    Card3 = new QWidget(CardPanel1);
    Card3->setObjectName(QStringLiteral("Card3"));
    CardPanel1->addWidget(Card3);
    auto* c3 = new QVBoxLayout(Card3);
    c3->addWidget(feesHeading(QStringLiteral("Quillmont fees"), Card3));
    ServiceFees = feesGrid(Card3, QStringLiteral("ServiceFees"), {QString(), QString(), QString()});
    ServiceFees->horizontalHeader()->hide();
    ServiceFees->setSelectionMode(QAbstractItemView::NoSelection);
    ServiceFees->setFocusPolicy(Qt::NoFocus);
    // The values are read whole; the long product lists may wrap.
    ServiceFees->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    ServiceFees->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ServiceFees->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    ServiceFees->setWordWrap(true);
    ServiceFees->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    c3->addWidget(ServiceFees, 1);
    showSelectionValues(false);
    // The window opens on the recommended currencies, filled when shown; never
    // on the frame's empty page.
    CardPanel1->setCurrentWidget(Card2);

    // ---- Commands ----
    connect(menu.entries[0].caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Blockchain fees and minimal withdrawals - Block chain card active"));
        // The card shows, then its read: a read that fails leaves the coins
        // shown and the coin chosen for this showing.
        CardPanel1->setCurrentWidget(Card1);
        cardChosen();
    });
    connect(menu.entries[1].caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Blockchain fees and minimal withdrawals - Recommended card active"));
        cardChosen();
        CardPanel1->setCurrentWidget(Card2);
    });
    connect(menu.entries[2].caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Blockchain fees and minimal withdrawals - Quillmont fees card active"));
        QuillmontFees();
        CardPanel1->setCurrentWidget(Card3);
    });
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
    // A mode or a unit chosen shows the prices last read: it reads nothing.
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { FeesAsRead(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { FeesAsRead(); });
    connect(ComboBox2, &QComboBox::currentTextChanged, this, [this] { FeesAsRead(); });
    connect(ComboBox1, &QComboBox::activated, this, [this] { SelectCurrency(ComboBox1->currentText(), false); });
    // The investor's row is the selected coin; the window's own choice of
    // the row (the selector, the arrows) follows the coin it selects, and a
    // fill the follower's rule (the first coin at an opening, else the coin
    // chosen before).
    feeRows = platform::followCurrentRow(StringGrid1, [this](int row, platform::RowChange change) {
        if (change == platform::RowChange::Reloaded) return;
        if (const QTableWidgetItem* item = row >= 0 ? StringGrid1->item(row, 0) : nullptr) SelectCurrency(item->text(), true);
    });
    tickerReads_ = new workers::WindowRead(this, {106, QStringLiteral("Form51.TTickersRead.Execute")});
    followTimer = platform::followWhileShown(this, kBlockchainFeesFollowMs, QStringLiteral("FollowTimer"), [this] { followReads(); });
    const struct {
        platform::ClickLabel* picture;
        int move;
    } moves[] = {{Image16, 0}, {Image17, 1}, {Image18, 2}, {Image19, 3}};
    for (const auto& m : moves) {
        const int move = m.move;
        connect(m.picture, &platform::ClickLabel::clicked, this, [this, move] { Navigate(move); });
    }
}

void TForm51::setDatabase(db::Database* database) {
    database_ = database;
    tickerReads_->setDatabase(database);
}

db::Database& TForm51::database() const { return database_ ? *database_ : db::Database::instance(); }

void TForm51::EnableControls() {
    CardPanel1->setEnabled(true);
    menu.setEnabled(true);
}

void TForm51::DisableControls() {
    CardPanel1->setEnabled(false);
    menu.setEnabled(false);
}

void TForm51::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): the card, the mode and the
    // coin chosen stay.
    if (e->spontaneous()) return;
    if (QWidget* bar = toolbar ? toolbar() : nullptr; bar && bar->isVisible()) platform::PlaceOnPosition(this, bar);
    if (database().CheckConnection() != 1) return;
    showSelectionValues(false);
    {
        // A new showing: no coin of an earlier one is chosen.
        const QSignalBlocker block(ComboBox1);
        ComboBox1->clear();
    }
    CardPanel1->setCurrentWidget(Card2);
    Fees();
    platform::passRan(followTimer);
}

void TForm51::showSelectionValues(bool on) {
    for (QLabel* l : {Label2, Label3, Label4, Label5}) l->setVisible(on);
}

void TForm51::Fees() {
    if (filling_) return;  // a change made by the fill itself
    TQuillmontApi api;
    TTickers tickers = api.GetTickers();
    tickerReads_->drop();  // a read started by the follower answers nothing now
    tickers_ = api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TTickers>(std::move(tickers)) : std::nullopt;
    fill(tickers_);
}

void TForm51::FeesAsRead() {
    if (filling_) return;  // a change made by the fill itself
    fill(tickers_);
}

void TForm51::cardChosen() {
    FeesAsRead();
    // The card's figures read again off the window thread; their answer
    // fills again as the follower's does.
    followReads();
    platform::passRan(followTimer);
}

void TForm51::followReads() {
    if (!isVisible() || filling_) return;
    // Every tick: the prices read again off the window thread, then the fill
    // made again from them and the currencies as they stand now (a coin's fee
    // changed or gone, the word of their read), the coin and the card chosen
    // kept.
    tickerReads_->start<std::optional<TTickers>>(
        [] {
            TQuillmontApi api;
            TTickers tickers = api.GetTickers();
            return api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TTickers>(std::move(tickers)) : std::nullopt;
        },
        [this](std::optional<TTickers>& tickers) {
            if (filling_) return;
            tickers_ = tickers;
            fill(tickers_, Fill::Followed);
        },
        workers::WindowRead::Start::IfIdle);
}

void TForm51::fill(const std::optional<TTickers>& tickers, Fill how) {
    if (filling_) return;
    ProgramState& state = ProgramState::current();
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    fees::Input in;
    // The word first: a pass replaces its list before its state.
    const QString word = exchange::SharedReadWord(exchange::kCurrenciesWhat, caches.CurrenciesState.get());
    in.currencies = *caches.CurrencyList.snapshot();
    const TQuillmontApi api;
    in.tickers = tickers.value_or(TTickers());
    in.pricesRead = tickers.has_value();
    in.listed = exchange::ListedMarkets();
    in.currencyMode = RadioButton1->isChecked();
    in.feesIn = ComboBox2->currentText();
    in.bankCurrency = Decipher(state.Investor.snapshot()->BankCurrency);
    in.withdrawalControl = [&api](const TCurrency& c) { return api.WithdrawalControlLite(c); };
    fees::Result computed = fees::Compute(in);
    // Prices the exchange did not give: a fill in the unit shown keeps what
    // it shows, marked by the note; in another unit nothing worked out of
    // prices shows. So for the recommended coins, also when only a figure
    // they are judged by was not read.
    const bool sameUnit = computed.currencyMode == last.currencyMode && computed.unit == last.unit && !last.selector.isEmpty();
    if (!sameUnit) {
        pricesNote->reset();
        recommendedNote->reset();
    }
    pricesNote->readEnded(computed.pricesRead && computed.recommendedPricesRead);
    // The coins and their fees are the currencies as last read; a coin whose
    // fee their answer lacked is named (its row shows none).
    pricesNote->setAside(QStringList{word, fees::FeesNotReadWord(computed)}.join(QLatin1Char(' ')).trimmed());
    // The recommended coins: a list judged without a figure it needs (a
    // price, a coin's fee) is none; the one shown before stays, marked, and
    // its note names what was missing.
    recommendedNote->readEnded(computed.recommendedRead, computed.recommendedRead ? QString() : fees::RecommendedWhat(computed));
    const bool wasKept = recommendedKept_;
    recommendedKept_ = !computed.recommendedRead && sameUnit && !last.recommended.isEmpty();
    // What was worked out of prices stays, marked by the note, while it was
    // worked out of the fees the currencies give now; a fee changed or gone
    // since is shown as they give it, nothing converted.
    if (!computed.pricesRead && sameUnit && last.pricesRead && computed.coinFees == last.coinFees) {
        feeRows->readFailed();  // the coins shown stay, and the coin chosen
        markRecommended();
        return;
    }
    if (!computed.recommendedRead) computed.recommended = sameUnit ? last.recommended : QList<QStringList>();
    // A follower's fill that changes nothing leaves the lists and the
    // selector as they are (a list the investor has open stays open).
    if (how == Fill::Followed && computed == last && recommendedKept_ == wasKept) return;
    showFill(computed);
}

void TForm51::markRecommended() {
    // A fill writes new cells, current in the grid's own colours.
    if (!recommendedKept_) return;
    const QColor text = StringGrid3->palette().color(QPalette::Text);
    for (int r = 0; r < StringGrid3->rowCount(); ++r)
        for (int c = 0; c < StringGrid3->columnCount(); ++c)
            if (QTableWidgetItem* cell = StringGrid3->item(r, c)) {
                if (platform::cellState(cell) != platform::FigureState::NotCurrent) cell->setForeground(text);
                platform::markCell(cell, platform::FigureState::NotCurrent);
            }
}

void TForm51::showFill(const fees::Result& result) {
    if (filling_) return;
    filling_ = true;
    // The coin chosen before the fill, as the selector shows it (also one the
    // list does not hold in the unit shown).
    const QString chosen = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentText() : QString();
    last = result;
    ChartTitle->setText(last.title);
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->clear();
        ComboBox1->addItems(last.selector);
    }
    feeRows->refill([this] { setFeeRows(StringGrid1, last.list); });
    setFeeRows(StringGrid3, last.recommended);
    markRecommended();
    QVector<double> xs, feeYs, minYs;
    QVector<QString> labels;
    for (int k = 0; k < last.fees.size(); ++k) {
        xs << k;
        feeYs << last.fees[k].value.toDouble();
        minYs << (k < last.minima.size() ? last.minima[k].value.toDouble() : 0.0);
        labels << last.fees[k].label;
    }
    Series1->setData(xs, feeYs, true);
    Series2->setData(xs, minYs, true);
    Series3->data()->clear();
    Series4->data()->clear();
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    ticker->addTicks(xs, labels);
    DBChart1->xAxis->setTicker(ticker);
    DBChart1->xAxis->setRange(-1, std::max<double>(1, xs.size()));
    DBChart1->yAxis->rescale();
    if (DBChart1->yAxis->range().size() == 0) DBChart1->yAxis->setRange(-1, 1);
    DBChart1->replot(QCustomPlot::rpQueuedReplot);
    filling_ = false;
    // The coin selected after the fill is the list's current row as the
    // follower chose it: the first at the window's or the card's opening,
    // the coin chosen before while it is listed ("Fees in", the unit, the
    // mode, a card's command again). A coin the list does not hold in this
    // unit stays chosen in the selector while the selector lists it.
    const QString row = feeRows->currentKey();
    const QString coin = !row.isEmpty() ? row : fees::indexOf(last.selector, chosen) >= 0 ? chosen : QString();
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(fees::indexOf(last.selector, coin));
    }
    if (!coin.isEmpty()) {
        SelectCurrency(coin, false);
    } else {
        Series3->data()->clear();
        Series4->data()->clear();
        showSelectionValues(false);
    }
}

void TForm51::SelectCurrency(const QString& symbol, bool fromList) {
    Series3->data()->clear();
    Series4->data()->clear();
    showSelectionValues(true);
    const fees::Selection s = fees::Select(last, symbol, ComboBox2->currentText());
    Label3->setText(s.feeText);
    Label4->setText(s.minimumText);
    if (s.index >= 0) {
        Series3->addData(s.index, s.fee.toDouble());
        Series4->addData(s.index, s.minimum.toDouble());
    }
    DBChart1->replot(QCustomPlot::rpQueuedReplot);
    if (fromList) {
        const int item = fees::indexOf(last.selector, symbol);
        if (item >= 0) {
            const QSignalBlocker block(ComboBox1);
            ComboBox1->setCurrentIndex(item);
        }
    } else {
        // The grid's current row is the coin's (none when the grid does not list it).
        int found = -1;
        for (int r = 0; r < StringGrid1->rowCount() && found < 0; ++r) {
            const QTableWidgetItem* cell = StringGrid1->item(r, 0);
            if (cell && cell->text() == symbol) found = r;
        }
        feeRows->selectQuietly(found);
    }
}

void TForm51::Navigate(int move) {
    const int count = ComboBox1->count();
    if (count == 0) return;
    int index = ComboBox1->currentIndex();
    switch (move) {
    case 0: index = 0; break;
    case 1: if (index > 0) --index; break;
    case 2: if (index < count - 1) ++index; break;
    default: index = count - 1; break;
    }
    {
        const QSignalBlocker block(ComboBox1);
        ComboBox1->setCurrentIndex(index);
    }
    SelectCurrency(ComboBox1->currentText(), false);
}

void TForm51::QuillmontFees() {
    ProgramState& state = ProgramState::current();
    const auto o = state.Options.snapshot();
    fees::ServiceFeeSettings s;
    s.Share = Decipher(o->Share);
    s.ReferalDiscount = Decipher(o->ReferalDiscount);
    s.Fees = Decipher(o->Fees);
    s.InvitingDiscount = Decipher(o->InvitingDiscount);
    s.RS_Deposit_Fee = Decipher(o->RS_Deposit_Fee);
    s.RS_Withdrawal_Fee = Decipher(o->RS_Withdrawal_Fee);
    s.SwapBalance_FeeQuantity = Decipher(o->SwapBalance_FeeQuantity);
    s.SB_Withdrawal_Fee = Decipher(o->SB_Withdrawal_Fee);
    s.DD_FeeQuantity = Decipher(o->DD_FeeQuantity);
    s.DD_Withdrawal_Fee = Decipher(o->DD_Withdrawal_Fee);
    s.CA_FeeQuantity = Decipher(o->CA_FeeQuantity);
    s.CA_FeeDay = Decipher(o->CA_FeeDay);
    s.ProductActivation_FeeQuantity = Decipher(o->ProductActivation_FeeQuantity);
    s.FT_Withdrawal_Fee = Decipher(o->FT_Withdrawal_Fee);
    QList<QStringList> rows;
    QString group;
    for (const fees::ServiceFee& f : fees::serviceFees(s, Decipher(state.Investor.snapshot()->BankCurrency))) {
        rows << QStringList{f.group == group ? QString() : f.group, f.caption, f.value};
        group = f.group;
    }
    setFeeRows(ServiceFees, rows);
}
