/*
 * Converts a typed quantity between two chosen currencies and keeps the result in step with the
 * exchange's prices. Showing the window reads prices into held_ and fills the currency lists; each
 * edit then recomputes from held_, while the follower timer replaces held_ through a background
 * read. Both routes end in compute(), which takes its inputs from the widgets at that moment, so
 * an answer that arrives late is applied to what the user sees now.
 */
#include "shell/calculator_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/window_read.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/read_state.h"
#include "shell/calculator.h"
#include "shell/utilities_toolbar_window.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>

namespace {
// The status is checked so that a failed call gives nullopt and not an empty set of tickers, which
// would look like an exchange without markets. The api object is local to the call, so a read on a
// worker thread shares none with the window.
std::optional<TTickers> freshTickers() {
    TQuillmontApi api;
    TTickers tickers = api.GetTickers();
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return tickers;
}
} // namespace

TForm108::TForm108(QWidget* parent) : TForm108(ProgramState::current(), db::Database::instance(), parent) {}

TForm108::TForm108(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form108"), parent), state_(state), database_(database), tickers_(freshTickers) {
    setWindowTitle(QStringLiteral("Calculator"));
    setOpeningLog(QStringLiteral("Calculator window opened"));
    setClientSize(360, 260);
    build();
    tickerReads_ = new workers::WindowRead(this, {107, QStringLiteral("Form108.TTickersRead.Execute")}, &database_);
    tickerReads_->setState(&state_);
    followTimer = platform::followWhileShown(this, 5000, QStringLiteral("FollowTimer"), [this] { followReads(); });
}

// Runs in the constructor before tickerReads_ exists. The signals are therefore connected last,
// after the initial texts and the market choice are set: a handler firing earlier could reach
// readPrices() with a null reader.
void TForm108::build() {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(10, 6, 10, 6);
    Label1 = new QLabel(QStringLiteral("Calculator"), body());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    setDraggable(Label1);
    column->addWidget(Label1);

    auto* grid = new QGridLayout;
    column->addLayout(grid);
    const auto caption = [&](int row, const QString& text) { grid->addWidget(new QLabel(text, body()), row, 0); };

    caption(0, QStringLiteral("Market"));
    ComboBox4 = new QComboBox(body());
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->addItems(calculator::MarketChoices());
    ComboBox4->setCurrentIndex(0);
    grid->addWidget(ComboBox4, 0, 1, 1, 2);

    caption(1, QStringLiteral("Sell quantity"));
    // The validator admits up to 12 digits before the separator, and also empty text or a lone
    // separator, so compute() still has to parse the text and cope with a failure.
    NumberBox1 = new QLineEdit(QStringLiteral("0"), body());
    NumberBox1->setObjectName(QStringLiteral("NumberBox1"));
    // Digits with "." or "," and at most 8 decimals.
    NumberBox1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("^\\d{0,12}([.,]\\d{0,8})?$")), NumberBox1));
    grid->addWidget(NumberBox1, 1, 1);
    Image22 = platform::makePicture(QStringLiteral("Image22"), QString::fromLatin1(platform::symbol::kClear), body(),
                                    QStringLiteral("Clear"));
    grid->addWidget(Image22, 1, 2);

    caption(2, QStringLiteral("Sell currency"));
    ComboBox1 = new QComboBox(body());
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    grid->addWidget(ComboBox1, 2, 1, 1, 2);

    caption(3, QStringLiteral("Buy currency"));
    ComboBox2 = new QComboBox(body());
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    grid->addWidget(ComboBox2, 3, 1, 1, 2);

    caption(4, QStringLiteral("Buy quantity"));
    Label9 = new QLabel(QStringLiteral("0"), body());
    Label9->setObjectName(QStringLiteral("Label9"));
    Label9->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(Label9, 4, 1, 1, 2);

    // Above the stretch: nothing moves when it shows.
    pricesNote = new platform::ReadNote(QStringLiteral("PricesNote"), QStringLiteral("The prices"), body());
    pricesNote->setWordWrap(true);
    column->addWidget(pricesNote);
    column->addStretch(1);
    CloseEntry = platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label29"),
                                         QStringLiteral("Close"), column);

    connect(ComboBox4, &QComboBox::currentTextChanged, this, [this] { Print_Markets(); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { Recompute(); });
    connect(NumberBox1, &QLineEdit::textChanged, this, [this] { Recompute(); });
    // Setting the text goes through textChanged, so the result is recomputed without a call here;
    // when the box already holds "0" nothing changes and nothing runs.
    connect(Image22, &platform::ClickLabel::clicked, this, [this] { NumberBox1->setText(QStringLiteral("0")); });
    connect(CloseEntry.caption, &platform::ClickLabel::clicked, this, [this] { close(); });
}

void TForm108::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Returning here keeps the choices and the result of the showing in progress.
    if (e->spontaneous()) return;
    if (auto* toolbar = platform::forms().get<TForm141>()) platform::PlaceOnPosition(this, toolbar);
    // A new showing: nothing of an earlier one is shown as read; its prices
    // are read as it opens.
    platform::clearFigure(Label9);
    pricesNote->reset();
    tickerReads_->drop();
    // This read runs directly and not through tickerReads_, so the prices are in place before
    // Print_Markets() computes. Were held_ still empty at that point, Recompute() would start a
    // background read as well.
    held_ = tickers_ ? tickers_() : std::nullopt;
    Print_Markets();
}

void TForm108::Print_Markets() {
    if (database_.CheckConnection() != 1) return;
    const QStringList currencies =
        calculator::CurrenciesQuotedIn(*state_.DBMarketList.snapshot(), ComboBox4->currentText());
    // With no matching row the method leaves without recomputing, so lists and result keep
    // belonging together.
    if (currencies.isEmpty()) return;
    {
        // Clearing and refilling emit index changes; unblocked, each would run Recompute() on
        // half-filled lists.
        const QSignalBlocker b1(ComboBox1);
        const QSignalBlocker b2(ComboBox2);
        ComboBox1->clear();
        ComboBox2->clear();
        ComboBox1->addItems(currencies);
        ComboBox2->addItems(currencies);
        ComboBox1->setCurrentIndex(0);
        ComboBox2->setCurrentIndex(-1);
    }
    // At this point no buy currency is chosen, so this pass puts the result at "0". The second
    // pass computes with the preselected pair: for a list of ETH, LTC, XRP it sells ETH and buys
    // LTC. A list of one leaves the buy side unchosen and the result stays "0".
    Recompute();
    {
        const QSignalBlocker b2(ComboBox2);
        ComboBox2->setCurrentIndex(currencies.size() > 1 ? 1 : -1);
    }
    Recompute();
}

// Computing comes first even without prices, so the label and the note answer the new input at
// once instead of waiting for the read.
void TForm108::Recompute() {
    compute(held_);
    // No prices held: the result follows a read of them.
    if (!held_) readPrices();
}

void TForm108::readPrices() {
    // The source is copied into the task, so setTickerSource() does not disturb a read already
    // started. The answer overwrites held_ even when it is nullopt: after a failed read the next
    // edit asks again. It calls compute() and not Recompute(), which would start another read
    // straight after each failure.
    tickerReads_->start<std::optional<TTickers>>([source = tickers_] { return source ? source() : std::nullopt; },
                                                 [this](std::optional<TTickers>& tickers) {
                                                     held_ = tickers;
                                                     compute(held_);
                                                 },
                                                 workers::WindowRead::Start::IfIdle);
}

void TForm108::followReads() {
    if (!isVisible()) return;
    readPrices();
}

// Each leg that trades is reduced by the fee. Selling 2 of a coin with a bid of 0.05 BTC at a fee
// of 1 percent gives 2 × 0.05 × 0.99 = 0.099 BTC; buying a coin asked at 0.00001 BTC with that
// gives 9900 × 0.99 = 9801.
void TForm108::compute(const std::optional<TTickers>& tickers) {
    const std::optional<Decimal> quantity = calculator::QuantityFromText(NumberBox1->text());
    const std::optional<Decimal> fee = calculator::FeeFromSetting(state_.Options.snapshot()->BTFee);
    const QString sell = ComboBox1->currentText();
    const QString buy = ComboBox2->currentText();
    // The result is of these inputs: a failed read keeps only their own result.
    const QString subject = sell + QLatin1Char('|') + buy + QLatin1Char('|') + NumberBox1->text();
    if (!quantity || !fee || sell.isEmpty() || buy.isEmpty()) {
        // No price went into it: nothing to say of the prices or the markets.
        platform::showFigure(Label9, subject, QStringLiteral("0"));
        pricesNote->reset();
        computedWord_ = exchange::SharedReadWord(exchange::kMarketsWhat, exchange::ExchangeCaches::current().MarketsState.get());
        return;
    }
    // Prices the exchange did not give (the read failed, or its answer lacked
    // a market the conversion needs) are no result of 0.
    const std::optional<QString> result =
        tickers ? calculator::ResultText(calculator::Convert(*tickers, sell, *quantity, buy, *fee, exchange::ListedMarkets())) : std::nullopt;
    // Only a missing answer or an unread price of a listed market counts as a failed read. A pair
    // without any market yields the text "0", which is a result.
    pricesNote->readEnded(result.has_value());
    // The result is judged by the markets as last read: the note says while that read fails.
    computedWord_ = exchange::SharedReadWord(exchange::kMarketsWhat, exchange::ExchangeCaches::current().MarketsState.get());
    pricesNote->setAside(computedWord_);
    platform::showFigure(Label9, subject, result);
}
