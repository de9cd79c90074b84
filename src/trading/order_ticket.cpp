/*
 * Lets the investor compose one order, by quantity or by total, and keeps the resulting quantity
 * and the TRADE caption in step with it. The market, its prices and its balances are handed in
 * from outside, held in figures_ and shown in the labels. A changed market, price or amount ends
 * in CoinAmmount, which works out quantity_ and sets TRADE. A chosen percentage lives in share_
 * and can fill the amount again whenever its balance is read. setMarket has to come first: without
 * a chosen market, prices and balances are turned away and TRADE is disabled.
 */
#include "trading/order_ticket.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "platform/icons.h"
#include "trading/market_list_panel.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>

using namespace trading::ticket;

namespace {

const char* const kTicketYellow = "yellow";
const char* const kTicketSilver = "silver";
const char* const kTicketTeal = "rgb(0,128,128)";

void paintCss(QWidget* w, const QString& css) { w->setStyleSheet(css); }

// The object name is needed for more than lookup: the style sheets below address these frames as
// "#name", so a renamed shape loses its look.
QFrame* makeTicketShape(QWidget* parent, const QString& name) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    return f;
}

} // namespace

// ============================================================================ DecimalBox

DecimalBox::DecimalBox(const QString& componentName, QWidget* parent) : QLineEdit(parent) {
    setObjectName(componentName);
    setText(FormatFixed(value_, 8));
    QString separators = QStringLiteral(".");
    // A point is accepted whatever DecimalSeparator gives, and a different separator is accepted
    // beside it: with a comma, both 1.5 and 1,5 can be typed. It is escaped because it lands
    // inside a character class of the pattern.
    if (DecimalSeparator() != QLatin1Char('.')) separators += QRegularExpression::escape(QString(DecimalSeparator()));
    // Each part of the pattern is optional, so half-typed texts such as "-" or "12." are let
    // through while the investor types; takeTyped decides what they are worth.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*([%1][0-9]*)?").arg(separators)), this));
    // textEdited reports the investor's own edits and not setText. That is why setValue and
    // finishTyping can rewrite the text without being taken for typing, which would end a chosen
    // percentage.
    connect(this, &QLineEdit::textEdited, this, &DecimalBox::takeTyped);
    connect(this, &QLineEdit::editingFinished, this, &DecimalBox::finishTyping);
}

void DecimalBox::setValue(const Decimal& v) {
    const Decimal clean = v.isNegative() ? Decimal() : v;
    // The text is rewritten even when the value stays the same, because it may still be in the
    // form it was typed in. The signal is sent only for a real change, so a caller that needs a
    // recalculation in either case must call CoinAmmount itself.
    setText(FormatFixed(clean, 8));
    if (clean == value_) return;
    value_ = clean;
    emit valueChanged();
}

void DecimalBox::takeTyped(const QString& text) {
    // Sent before the value changes, and also when it does not change. The ticket answers by
    // ending the followed percentage, so no share is left that could overwrite the investor's
    // figure when valueChanged recalculates the quantity.
    emit this->typed();
    Decimal typed;
    try {
        typed = MyStrToFloat(text);
    } catch (const ConversionError&) {
        typed = Decimal();  // "-", "." and the like: no number yet
    }
    // A negative number counts as 0, as in setValue. After "-5" is typed the value is 0 at once,
    // while the text keeps "-5" until the editing ends and finishTyping writes the 0 out.
    if (typed.isNegative()) typed = Decimal();
    if (typed == value_) return;
    value_ = typed;  // the text stays as typed until the editing ends
    emit valueChanged();
}

void DecimalBox::finishTyping() {
    // The box shows 8 decimals; the exact value behind the text stays.
    setText(FormatFixed(value_, 8));
}

// ============================================================================ construction

OrderTicket::OrderTicket(Kind kind, QWidget* parent)
    : QFrame(parent), kind_(kind), share_([](int percent, const Decimal& available) { return percentAmount(percent, available); }) {
    // The kind is fixed at construction. It picks the object names, the pages that are built and,
    // later, the colours and the rule that enables TRADE, so a change to one kind has to be
    // checked against the other.
    setObjectName(kind == Kind::FreeTrading ? QStringLiteral("BuySellTicket") : QStringLiteral("QuickTicket"));
    const bool ft = kind == Kind::FreeTrading;
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);

    // Balances.
    Label42 = new QLabel(QStringLiteral("Available BTC for buying"), this);
    Label42->setObjectName(QStringLiteral("Label42"));
    Label44 = new platform::ClickLabel(QStringLiteral("Label44"), QString(), this);
    Label43 = new QLabel(QStringLiteral("Available for selling"), this);
    Label43->setObjectName(QStringLiteral("Label43"));
    Label45 = new platform::ClickLabel(QStringLiteral("Label45"), QString(), this);
    connect(Label44, &platform::ClickLabel::clicked, this, &OrderTicket::Label44Click);
    connect(Label45, &platform::ClickLabel::clicked, this, &OrderTicket::Label45Click);
    // The ticket is narrow: the two balance captions wrap instead of running into each other.
    Label42->setWordWrap(true);
    Label43->setWordWrap(true);
    auto* balances = new QGridLayout;
    balances->setColumnStretch(0, 1);
    balances->setColumnStretch(1, 1);
    balances->addWidget(Label42, 0, 0);
    balances->addWidget(Label44, 1, 0);
    balances->addWidget(Label43, 0, 1);
    balances->addWidget(Label45, 1, 1);
    v->addLayout(balances);

    // Side.
    auto* sides = new QHBoxLayout;
    buy = platform::makeMenuEntry(this, ft ? QStringLiteral("Image30") : QStringLiteral("Image9"),
                                  ft ? QStringLiteral("Label25") : QStringLiteral("Label9"), QStringLiteral("BUY"), sides);
    sides->addStretch(1);
    sell = platform::makeMenuEntry(this, ft ? QStringLiteral("Image45") : QStringLiteral("Image2"),
                                   ft ? QStringLiteral("Label26") : QStringLiteral("Label2"), QStringLiteral("SELL"), sides);
    v->addLayout(sides);
    connect(buy.caption, &platform::ClickLabel::clicked, this, [this] {
        // The opener's hook runs before the ticket changes, so it still finds the old side, mode
        // and amount; Set_BUY then resets the amount. The hook is optional.
        if (sideCommand) sideCommand(Side::Buy);
        Set_BUY();
    });
    connect(sell.caption, &platform::ClickLabel::clicked, this, [this] {
        if (sideCommand) sideCommand(Side::Sell);
        Set_SELL();
    });

    auto* quantityPage = new QWidget;
    buildQuantity(quantityPage);
    // Only free trading gets the order type and time in force pages, the price row and the fee
    // warning. The quick-trade ticket has none of those controls, so code shared by both kinds
    // must test the kind or the pointer before it touches them.
    if (ft) {
        Pages = new QTabWidget(this);
        Pages->setObjectName(QStringLiteral("TicketPages"));
        Pages->addTab(quantityPage, QStringLiteral("Quantity"));
        auto* typePage = new QWidget;
        buildOrderType(typePage);
        Pages->addTab(typePage, QStringLiteral("Order Type"));
        auto* tifPage = new QWidget;
        buildTimeInForce(tifPage);
        Pages->addTab(tifPage, QStringLiteral("Time in force"));
        v->addWidget(Pages, 1);
    } else {
        quantityPage->setParent(this);
        quantityPage->setObjectName(QStringLiteral("TicketPanel"));
        quantityPage->setStyleSheet(QStringLiteral("#TicketPanel{background:rgb(36,41,48);}"));
        v->addWidget(quantityPage, 1);
    }

    // What of the figures is not current: under the amount, so that nothing
    // above it moves when it shows, and TRADE stays where it is.
    ReadNote = new QLabel(this);
    ReadNote->setObjectName(QStringLiteral("TicketReadNote"));
    ReadNote->setWordWrap(true);
    ReadNote->setStyleSheet(QStringLiteral("color:rgb(255,91,91);"));
    ReadNote->hide();
    v->addWidget(ReadNote);

    // TRADE.
    auto* tradeRow = new QHBoxLayout;
    trade = platform::makeMenuEntry(this, ft ? QStringLiteral("Image28") : QStringLiteral("Image3"),
                                    ft ? QStringLiteral("Label38") : QStringLiteral("Label3"), QStringLiteral("TRADE"),
                                    tradeRow);
    tradeRow->addStretch(1);
    if (ft) {
        Image11 = platform::makeWarningIcon(QStringLiteral("Image11"), this, QStringLiteral("Monthly fee is not paid"));
        tradeRow->addWidget(Image11);
        connect(Image11, &platform::ClickLabel::clicked, this, &OrderTicket::Image11Click);
    }
    v->addLayout(tradeRow);
    connect(trade.caption, &platform::ClickLabel::clicked, this, [this] {
        if (tradeCommand) tradeCommand();
    });

    // Hover looks: TRADE has the common one, a time-in-force option shows its
    // own colour again when the mouse leaves it; the other captions show the
    // ticket's state (the chosen side and type in yellow) and take none.
    for (platform::ClickLabel* caption : {buy.caption, sell.caption, limit.caption, market.caption, Label40, Label44,
                                          Label45, Label46, Label47, Label49})
        if (caption) caption->setHoverStyle(platform::ClickLabel::Hover::None);

    // The design state: BUY, LIMIT, mode 1, no percentage chosen.
    paintCaption(buy.caption, true);
    paintCaption(sell.caption, false);
    if (ft) {
        paintCaption(limit.caption, true);
        paintCaption(market.caption, false);
        TimeInForce = kGoodTilCancelled;
    } else {
        // A quick trade starts as a market order that is not left waiting on the book. Set_LIMIT
        // returns at once for this kind, so the type stays MARKET.
        type_ = OrderType::Market;
        TimeInForce = kImmediateOrCancel;
    }
    // No slot is connected to the combo box, so moving its index here changes neither mode_ nor
    // the currency beside the amount. The index takes effect when ComboBox2Change reads it, at the
    // first setMarket for a new market if nothing set the mode before.
    ComboBox2->setItemText(1, modeText(AmountMode::Total, side_));
    ComboBox2->setCurrentIndex(1);
    Label89->setText(ComboBox2->currentText());
    paintPercent();
}

void OrderTicket::buildQuantity(QWidget* page) {
    const bool ft = kind_ == Kind::FreeTrading;
    auto* v = new QVBoxLayout(page);
    // Mode.
    auto* modeRow = new QHBoxLayout;
    // Never shown: it holds the names of the two modes, and its index is the AmountMode value, 0
    // for Quantity and 1 for Total. Label89 shows the current name and the arrows change it. The
    // order of the items must therefore follow the enum.
    ComboBox2 = new QComboBox(page);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems({QStringLiteral("Quantity"), QStringLiteral("Total plus fee")});
    ComboBox2->hide();
    Image16 = platform::makePicture(QStringLiteral("Image16"), QString::fromLatin1(platform::symbol::kPrevious), page,
                                    QStringLiteral("Amount mode"), 18);
    Label89 = new QLabel(page);
    Label89->setObjectName(QStringLiteral("Label89"));
    Label89->setAlignment(Qt::AlignCenter);
    Image17 = platform::makePicture(QStringLiteral("Image17"), QString::fromLatin1(platform::symbol::kNext), page,
                                    QStringLiteral("Amount mode"), 18);
    modeRow->addWidget(Image16);
    modeRow->addWidget(Label89, 1);
    modeRow->addWidget(Image17);
    v->addLayout(modeRow);
    // Both arrows do the same: with two modes, a step back and a step forward lead to the same
    // one.
    connect(Image16, &platform::ClickLabel::clicked, this, &OrderTicket::switchMode);
    connect(Image17, &platform::ClickLabel::clicked, this, &OrderTicket::switchMode);

    // Amount.
    auto* amountRow = new QHBoxLayout;
    NumberBox2 = new DecimalBox(QStringLiteral("NumberBox2"), page);
    Label34 = new QLabel(QStringLiteral("BTC"), page);
    Label34->setObjectName(QStringLiteral("Label34"));
    amountRow->addWidget(NumberBox2, 1);
    amountRow->addWidget(Label34);
    v->addLayout(amountRow);
    // Every change of the amount arrives here, typed or set by code. A set that leaves the value
    // as it was sends nothing, which is why setMarket and orderEnded also call CoinAmmount
    // directly.
    connect(NumberBox2, &DecimalBox::valueChanged, this, &OrderTicket::CoinAmmount);
    // An amount typed is the investor's own: no share of a balance any more.
    connect(NumberBox2, &DecimalBox::typed, this, &OrderTicket::endShare);

    // Percentages.
    auto* percentRow = new QHBoxLayout;
    // The three arrays go together by index, and paintPercent relies on the order too: it takes
    // button i to stand for (i + 1) * 25 percent.
    const int numbers[4] = {25, 50, 75, 100};
    const char* labels[4] = {"Label32", "Label31", "Label30", "Label29"};
    const char* shapes[4] = {"Shape8", "Shape7", "Shape6", "Shape5"};
    for (int i = 0; i < 4; ++i) {
        percentShapes[i] = makeTicketShape(page, QString::fromLatin1(shapes[i]));
        auto* inner = new QHBoxLayout(percentShapes[i]);
        inner->setContentsMargins(2, 2, 2, 2);
        percentButtons[i] = new platform::ClickLabel(QString::fromLatin1(labels[i]), QString::number(numbers[i]),
                                                     percentShapes[i], platform::ClickLabel::Hover::None);
        percentButtons[i]->setAlignment(Qt::AlignCenter);
        inner->addWidget(percentButtons[i]);
        percentRow->addWidget(percentShapes[i]);
        const int n = numbers[i];
        connect(percentButtons[i], &platform::ClickLabel::clicked, this, [this, n] { percentButtonClick(n); });
    }
    Shape9 = makeTicketShape(page, QStringLiteral("Shape9"));
    auto* custom = new QHBoxLayout(Shape9);
    custom->setContentsMargins(2, 2, 2, 2);
    NumberBox3 = new QSpinBox(Shape9);
    NumberBox3->setObjectName(QStringLiteral("NumberBox3"));
    NumberBox3->setRange(0, 100);
    NumberBox3->setButtonSymbols(QAbstractSpinBox::NoButtons);
    Label33 = new platform::ClickLabel(QStringLiteral("Label33"), QStringLiteral("%"), Shape9, platform::ClickLabel::Hover::None);
    custom->addWidget(NumberBox3);
    custom->addWidget(Label33);
    percentRow->addWidget(Shape9);
    v->addLayout(percentRow);
    Panel32 = makeTicketShape(page, QStringLiteral("Panel32"));
    Panel32->setFixedHeight(2);
    Panel32->setStyleSheet(QStringLiteral("background:yellow;"));
    Panel32->hide();
    v->addWidget(Panel32);
    connect(Label33, &platform::ClickLabel::clicked, this, &OrderTicket::customPercentClick);
    // A percentage typed into the custom box is the custom choice.
    connect(NumberBox3, &QSpinBox::valueChanged, this, [this](int value) {
        // This also runs for a setValue from code. Code that only mirrors a choice into the box
        // must block its signals, as percentButtonClick and endShare do, or the choice would turn
        // into a custom one here.
        percentChoice_ = 0;
        paintPercent();
        chooseShare(value);
    });
    // A mouse press goes to the innermost widget, which is usually the line edit inside the spin
    // box. Both are watched so that a click anywhere in the box reaches eventFilter.
    NumberBox3->installEventFilter(this);
    if (auto* edit = NumberBox3->findChild<QLineEdit*>()) edit->installEventFilter(this);

    // Order quantity.
    auto* quantityRow = new QHBoxLayout;
    Label37 = new QLabel(page);
    Label37->setObjectName(QStringLiteral("Label37"));
    Label37->setStyleSheet(QStringLiteral("color:white;font-weight:bold;"));
    Label36 = new QLabel(page);
    Label36->setObjectName(QStringLiteral("Label36"));
    quantityRow->addWidget(Label37, 1);
    quantityRow->addWidget(Label36);
    v->addLayout(quantityRow);

    // Limit price (free trading).
    if (ft) {
        auto* priceRow = new QHBoxLayout;
        Label46 = new platform::ClickLabel(QStringLiteral("Label46"), QStringLiteral("ASK Price"), page);
        NumberBox1 = new DecimalBox(QStringLiteral("NumberBox1"), page);
        Shape13 = makeTicketShape(page, QStringLiteral("Shape13"));
        Label47 = new platform::ClickLabel(QStringLiteral("Label47"), QStringLiteral("+"), Shape13);
        (new QHBoxLayout(Shape13))->addWidget(Label47);
        Shape15 = makeTicketShape(page, QStringLiteral("Shape15"));
        Label49 = new platform::ClickLabel(QStringLiteral("Label49"), QStringLiteral("-"), Shape15);
        (new QHBoxLayout(Shape15))->addWidget(Label49);
        for (QFrame* s : {Shape13, Shape15}) {
            s->layout()->setContentsMargins(2, 0, 2, 0);
            s->setStyleSheet(QStringLiteral("QFrame{background:%1;}").arg(QLatin1String(kTicketTeal)));
        }
        priceRow->addWidget(Label46);
        priceRow->addWidget(NumberBox1, 1);
        priceRow->addWidget(Shape15);
        priceRow->addWidget(Shape13);
        v->addLayout(priceRow);
        Panel30 = makeTicketShape(page, QStringLiteral("Panel30"));
        Panel30->setFixedHeight(2);
        Panel30->setStyleSheet(QStringLiteral("background:rgb(55,191,189);"));
        v->addWidget(Panel30);
        connect(Label46, &platform::ClickLabel::clicked, this, &OrderTicket::Label46Click);
        connect(Label47, &platform::ClickLabel::clicked, this, &OrderTicket::Label47Click);
        connect(Label49, &platform::ClickLabel::clicked, this, &OrderTicket::Label49Click);
        // The recalculation refreshes the quantity and TRADE, but the limit price itself does not
        // enter the quantity: a total is converted at the price sidePrice gives.
        connect(NumberBox1, &DecimalBox::valueChanged, this, &OrderTicket::CoinAmmount);
    }
    v->addStretch(1);
}

void OrderTicket::buildOrderType(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    auto* row = new QHBoxLayout;
    limit = platform::makeMenuEntry(page, QStringLiteral("Image32"), QStringLiteral("Label27"), QStringLiteral("LIMIT"), row);
    row->addStretch(1);
    market = platform::makeMenuEntry(page, QStringLiteral("Image43"), QStringLiteral("Label28"), QStringLiteral("MARKET"), row);
    v->addLayout(row);
    v->addStretch(1);
    connect(limit.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Free trading - Set limit command"));
        Set_LIMIT();
    });
    connect(market.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Free trading - Set market command"));
        Set_MARKET();
    });
}

void OrderTicket::buildTimeInForce(QWidget* page) {
    auto* v = new QVBoxLayout(page);
    const QString key = QStringLiteral("Time in force");
    tifFirst = platform::makeMenuEntry(page, QStringLiteral("Image37"), QStringLiteral("Label70"), kGoodTilCancelled, nullptr, key);
    tifSecond = platform::makeMenuEntry(page, QStringLiteral("Image44"), QStringLiteral("Label86"), kImmediateOrCancel, nullptr, key);
    for (const platform::MenuEntry& e : {tifFirst, tifSecond}) {
        auto* row = new QHBoxLayout;
        row->addWidget(e.image);
        row->addWidget(e.caption, 1);
        v->addLayout(row);
    }
    // Must list the same texts in the same order as the two captions. chooseTimeInForce takes the
    // order's value from this list by position and does not read the caption.
    tifOptions_ = {kGoodTilCancelled, kImmediateOrCancel};
    Label40 = new platform::ClickLabel(QStringLiteral("Label40"), QStringLiteral("TimeInForce"), page);
    v->addWidget(Label40);
    v->addStretch(1);
    connect(tifFirst.caption, &platform::ClickLabel::clicked, this, [this] { chooseTimeInForce(true); });
    connect(tifSecond.caption, &platform::ClickLabel::clicked, this, [this] { chooseTimeInForce(false); });
    connect(Label40, &platform::ClickLabel::clicked, this, [this] {
        if (showTimeInForce) showTimeInForce();
    });
    paintCaption(tifFirst.caption, true);
    paintCaption(tifSecond.caption, false);
}

// ============================================================================ looks

QString OrderTicket::colourOff() const {
    return kind_ == Kind::FreeTrading ? QString::fromLatin1(kTicketTeal) : QString::fromLatin1(kTicketSilver);
}

void OrderTicket::paintCaption(QWidget* w, bool chosen) {
    paintCss(w, QStringLiteral("color:%1;").arg(QLatin1String(chosen ? kTicketYellow : kTicketSilver)));
}

void OrderTicket::paintPercent() {
    // percentChoice_ has three kinds of value: -1 for nothing chosen, 0 for the custom box, and
    // 25, 50, 75 or 100 for a button. With 75, i = 2 matches, since (2 + 1) * 25 = 75, and the
    // other three are painted as not chosen.
    const bool custom = percentChoice_ == 0;
    for (int i = 0; i < 4; ++i) {
        const bool chosen = percentChoice_ == (i + 1) * 25;
        paintCss(percentButtons[i], QStringLiteral("color:black;background:%1;").arg(QLatin1String(chosen ? kTicketYellow : kTicketSilver)));
        // The selector names the one frame on purpose. A QLabel is a QFrame as well, so a plain
        // QFrame rule would put the border on the caption inside the shape too.
        paintCss(percentShapes[i], QStringLiteral("QFrame#%1{background:%2;border:1px solid black;}")
                                     .arg(percentShapes[i]->objectName(), chosen ? QLatin1String(kTicketYellow) : colourOff()));
    }
    const QString box = custom ? QString::fromLatin1(kTicketYellow) : colourOff();
    paintCss(Shape9, QStringLiteral("QFrame#Shape9{background:%1;border:1px solid black;}").arg(box));
    paintCss(NumberBox3, QStringLiteral("background:%1;color:black;").arg(box));
    if (kind_ == Kind::FreeTrading) paintCss(Label33, QStringLiteral("color:%1;").arg(custom ? QStringLiteral("black") : QStringLiteral("silver")));
    else paintCss(Label33, QStringLiteral("color:%1;").arg(custom ? QStringLiteral("yellow") : QStringLiteral("silver")));
    // The line under the percentages marks the custom choice in free trading, while the
    // quick-trade ticket shows it as long as percentages are offered. percentShown_ has to be set
    // before this runs, as Show_Perc and Hide_Perc do.
    if (kind_ == Kind::FreeTrading) Panel32->setVisible(custom && percentShown_);
    else Panel32->setVisible(percentShown_);
}

void OrderTicket::setTradeEnabled(bool on) {
    trade.setEnabled(on);
    // The quick-trade caption gets its colour for both states here; for free trading the look is
    // left to the menu entry.
    if (kind_ == Kind::QuickTrade) paintCss(trade.caption, on ? QStringLiteral("color:white;") : QStringLiteral("color:silver;"));
}

// ============================================================================ state

int OrderTicket::percentage() const { return NumberBox3->value(); }
Decimal OrderTicket::amount() const { return NumberBox2->value(); }
void OrderTicket::setAmount(const Decimal& v) {
    NumberBox2->setValue(v);
}
Decimal OrderTicket::limitPrice() const { return NumberBox1 ? NumberBox1->value() : Decimal(); }
void OrderTicket::setLimitPrice(const Decimal& v) {
    if (NumberBox1) NumberBox1->setValue(v);
}

// The currency the amount is counted in. On ADA-BTC a total is in BTC and a quantity in ADA, and a
// percentage is taken of the balance in that same currency.
QString OrderTicket::amountCurrency() const { return mode_ == AmountMode::Total ? market_.quote : market_.coin; }

void OrderTicket::setMarket(const TicketMarket& m) {
    // With no market chosen there is no symbol to tell two states apart, so a different quote
    // currency then counts as a change as well.
    const bool another = m.symbol != market_.symbol || (!m.chosen() && m.quote != market_.quote);
    market_ = m;
    // A repeated read must not disturb what the investor is doing: prices, balances, amount and
    // percentage stay, and only the note and TRADE are worked out again with the new minimum and
    // status.
    if (!another) {  // the same market read again (its minimum or its status may have changed)
        showNote();
        CoinAmmount();
        return;
    }
    // Nothing of the market before: its prices and balances, its limit price,
    // the amount and the percentage chosen for it.
    platform::clearFigure(Label44);
    platform::clearFigure(Label45);
    figures_ = TicketFigures();
    shareOfCoin_.reset();
    Label36->setText(market_.coin);
    setLimitPrice(Decimal());
    // Sets the amount to 0 and ends the percentage while the mode stays as it was. It needs the
    // new market_ already in place, because it writes the currency beside the amount from it.
    ComboBox2Change();
    showNote();
    CoinAmmount();
}

// ============================================================================ side, type, time in force

void OrderTicket::applyBuyLooks() {
    paintCss(Label42, QStringLiteral("color:white;"));
    paintCss(Label44, QStringLiteral("color:white;text-decoration:underline;"));
    Label44->setEnabled(true);
    paintCss(Label43, QStringLiteral("color:silver;"));
    paintCss(Label45, QStringLiteral("color:silver;"));
    Label45->setEnabled(false);
}

void OrderTicket::setSide(Side s) {
    // Set before everything else, since the steps below read it: Label46Click picks ask or bid by
    // it, and ComboBox2Change asks by it whether percentages are offered.
    side_ = s;
    const bool isBuy = s == Side::Buy;
    paintCaption(buy.caption, isBuy);
    paintCaption(sell.caption, !isBuy);
    if (isBuy) {
        applyBuyLooks();
    } else {
        paintCss(Label43, QStringLiteral("color:white;"));
        paintCss(Label45, QStringLiteral("color:white;text-decoration:underline;"));
        Label45->setEnabled(true);
        paintCss(Label42, QStringLiteral("color:silver;"));
        paintCss(Label44, QStringLiteral("color:silver;"));
        Label44->setEnabled(false);
    }
    if (kind_ == Kind::FreeTrading) {
        Label46->setText(isBuy ? QStringLiteral("ASK Price") : QStringLiteral("BID Price"));
        // Replaces the limit price, even one the investor typed, with the held price of the new
        // side: the ask for a BUY, the bid for a SELL.
        Label46Click();
    }
    ComboBox2->setItemText(1, modeText(AmountMode::Total, s));
    // Choosing a side, even the one already chosen, goes back to Quantity with an amount of 0. The
    // hook for fresh prices runs last, when the ticket is fully in its new state.
    setMode(AmountMode::Quantity);
    if (refreshPrices) refreshPrices();
}

void OrderTicket::Set_BUY() { setSide(Side::Buy); }
void OrderTicket::Set_SELL() { setSide(Side::Sell); }

void OrderTicket::Set_LIMIT() {
    if (kind_ != Kind::FreeTrading) return;
    type_ = OrderType::Limit;
    const TypeChoice c = typeChoice(type_);
    paintCaption(limit.caption, true);
    paintCaption(market.caption, false);
    // Choosing a type drops an earlier time-in-force choice. The first option is painted as the
    // chosen one below, so what typeChoice gives as timeInForce has to be the first of its
    // options, and it has to give at least two.
    TimeInForce = c.timeInForce;
    tifOptions_ = c.options;
    tifFirst.caption->setText(c.options[0]);
    tifSecond.caption->setText(c.options[1]);
    paintCaption(tifFirst.caption, true);
    paintCaption(tifSecond.caption, false);
    ShowPrice();
}

void OrderTicket::Set_MARKET() {
    type_ = OrderType::Market;
    const TypeChoice c = typeChoice(type_);
    TimeInForce = c.timeInForce;
    // Unlike Set_LIMIT, this first sets the type and the time in force for either kind; the
    // quick-trade ticket has no captions to repaint and stops here.
    if (kind_ != Kind::FreeTrading) return;
    paintCaption(limit.caption, false);
    paintCaption(market.caption, true);
    tifOptions_ = c.options;
    tifFirst.caption->setText(c.options[0]);
    tifSecond.caption->setText(c.options[1]);
    paintCaption(tifFirst.caption, true);
    paintCaption(tifSecond.caption, false);
    HidePrice();
}

void OrderTicket::chooseTimeInForce(bool first) {
    // Guards the access by position below: a ticket without the time in force page has not filled
    // the list there.
    if (tifOptions_.size() < 2) return;
    TimeInForce = tifOptions_[first ? 0 : 1];
    paintCaption(tifFirst.caption, first);
    paintCaption(tifSecond.caption, !first);
}

void OrderTicket::ShowPrice() {
    if (kind_ != Kind::FreeTrading) return;
    for (QWidget* w : std::initializer_list<QWidget*>{Label46, NumberBox1, Panel30, Label47, Label49, Shape13, Shape15})
        w->show();
}

void OrderTicket::HidePrice() {
    // Hiding leaves the price in NumberBox1, so limitPrice still returns it under MARKET, and a
    // return to LIMIT shows it again. Whoever places the order must go by the type, not by the
    // price being 0.
    if (kind_ != Kind::FreeTrading) return;
    for (QWidget* w : std::initializer_list<QWidget*>{Label46, NumberBox1, Panel30, Label47, Label49, Shape13, Shape15})
        w->hide();
}

void OrderTicket::IncPrice() { setLimitPrice(incPrice(limitPrice())); }
void OrderTicket::DecPrice() { setLimitPrice(decPrice(limitPrice())); }

void OrderTicket::Label46Click() {
    if (kind_ != Kind::FreeTrading) return;
    // The price of the side as held; none read gives no limit price.
    const HeldFigure& price = side_ == Side::Buy ? figures_.ask : figures_.bid;
    setLimitPrice(price.value.value_or(Decimal()));
    CoinAmmount();
}

void OrderTicket::Label47Click() {
    IncPrice();
    CoinAmmount();
}

void OrderTicket::Label49Click() {
    DecPrice();
    CoinAmmount();
}

// ============================================================================ mode and percentages

void OrderTicket::setMode(AmountMode m) {
    mode_ = m;
    // The index comes first: the text of Label89 is the current item's, and ComboBox2Change takes
    // mode_ from the index again, so a mode_ set without it would be lost.
    ComboBox2->setCurrentIndex(int(m));
    Label89->setText(ComboBox2->currentText());
    ComboBox2Change();
}

void OrderTicket::switchMode() {
    setMode(mode_ == AmountMode::Quantity ? AmountMode::Total : AmountMode::Quantity);
}

void OrderTicket::ComboBox2Change() {
    // A combo box with nothing selected has index -1, which becomes 0 here and so means Quantity;
    // the cast never sees a value outside the two modes.
    mode_ = AmountMode(qBound(0, ComboBox2->currentIndex(), 1));
    Label89->setText(ComboBox2->currentText());
    Label34->setText(amountCurrency());
    if (percentShown(side_, mode_)) Show_Perc();
    else Hide_Perc();
    // In Quantity mode the amount is already the order's quantity. Only a total needs the line
    // that shows the quantity worked out from it.
    const bool total = mode_ == AmountMode::Total;
    Label36->setVisible(total);
    Label37->setVisible(total);
    // The number belongs to the old mode's currency: left in place, a total of 0.5 BTC would turn
    // into a quantity of 0.5 ADA. The remembered share of the coin goes with it for the same
    // reason.
    setAmount(Decimal());
    shareOfCoin_.reset();
    PercentClick();
}

void OrderTicket::Show_Perc() {
    percentShown_ = true;
    for (int i = 0; i < 4; ++i) {
        percentButtons[i]->show();
        percentShapes[i]->show();
    }
    Label33->show();
    NumberBox3->show();
    Shape9->show();
    // Shown percentages start from nothing chosen and 0 %.
    endShare();
    paintPercent();
    if (kind_ == Kind::FreeTrading) Panel32->hide();
}

void OrderTicket::Hide_Perc() {
    percentShown_ = false;
    for (int i = 0; i < 4; ++i) {
        percentButtons[i]->hide();
        percentShapes[i]->hide();
    }
    Label33->hide();
    NumberBox3->hide();
    Shape9->hide();
    Panel32->hide();
    // A percentage no longer shown is no choice: none is applied to the
    // amount of a mode that offers none (a BUY's quantity of the coin).
    endShare();
}

void OrderTicket::percentButtonClick(int percent) {
    percentChoice_ = percent;
    paintPercent();
    {
        // Without the blocker the box's handler would set percentChoice_ to 0, light the custom
        // box instead of the button and make a choice of its own before the one below.
        const QSignalBlocker quiet(NumberBox3);
        NumberBox3->setValue(percent);
    }
    chooseShare(percent);
}

void OrderTicket::customPercentClick() {
    percentChoice_ = 0;
    paintPercent();
    // The investor types his percentage into it; one it holds already is
    // chosen (worked out again), a 0 leaves the amount as it is.
    if (NumberBox3->value() > 0) chooseShare(NumberBox3->value());
}

// Turns a percentage into an amount, at once if the balance of the amount's currency is current,
// or later if it is not. share_ remembers the choice in both cases; a later read reaches it
// through followShare. wholeBalance tells a click on the balance itself from a plain 100 percent.
void OrderTicket::chooseShare(int percent, bool wholeBalance) {
    const QString currency = amountCurrency();
    if (currency.isEmpty()) {  // no market: no balance to take a share of
        endShare();
        return;
    }
    const ShareChoice::Outcome outcome = share_.choose({percent, wholeBalance}, heldBalance(currency));
    if (outcome.kind == ShareChoice::Outcome::Kind::NotApplied) {
        // Nothing is computed from a balance that is not current: the note
        // says why, the amount stays, and the choice waits for the balance's
        // read (started now unless one is on its way after a command).
        const bool quote = currency.compare(market_.quote, Qt::CaseInsensitive) == 0;
        // A reference, so that holdBalance changes the ticket's own figure. The label passed with
        // it must be the one of the same balance: Label44 for the quote, Label45 for the coin.
        HeldFigure& held = quote ? figures_.quoteBalance : figures_.coinBalance;
        if (held.subject.isEmpty())  // never read for the market: shown as not read
            holdBalance(held, quote ? Label44 : Label45, currency, std::nullopt, BalanceText::Fixed8);
        if (readBalance && !held.moved) readBalance(currency);
    }
    applyShare(outcome);
}

// A percentage outlives its click: while one is chosen, a new reading of its balance is handed to
// share_, and an applied outcome sets the amount again. Readings of the other currency are
// ignored. endShare is what stops this.
void OrderTicket::followShare(const QString& currency) {
    if (!share_.chosen() || currency.compare(amountCurrency(), Qt::CaseInsensitive) != 0) return;
    applyShare(share_.balanceRead(heldBalance(currency)));
}

void OrderTicket::applyShare(const ShareChoice::Outcome& outcome) {
    // The flag in figures_ copies whether the choice still waits for a balance, because the note
    // is written from figures_. The note is rewritten only when that turns.
    if (figures_.percentNotApplied != share_.waiting()) {
        figures_.percentNotApplied = share_.waiting();
        showNote();
    }
    if (!outcome.applied()) return;
    // Setting the amount from code does not send typed, so the share that produced it stays
    // chosen. The amount must be set before the next line, which remembers the amount found in the
    // box.
    setAmount(outcome.amount);
    setShareOfCoin(true);
}

// Stops following the balance and clears the highlight, the custom box and the waiting note, but
// leaves the amount and shareOfCoin_ alone. It can be called at any time: each part acts only when
// there is something to undo.
void OrderTicket::endShare() {
    share_.end();
    if (percentChoice_ != -1) {
        percentChoice_ = -1;
        paintPercent();
    }
    if (NumberBox3->value() != 0) {
        const QSignalBlocker quiet(NumberBox3);
        NumberBox3->setValue(0);
    }
    if (figures_.percentNotApplied) {
        figures_.percentNotApplied = false;
        showNote();
    }
}

// Gives a balance only if it is current and was read for this very currency. None is the answer
// for a stale or unread balance, and chooseShare then waits instead of reckoning with an old
// number.
std::optional<Decimal> OrderTicket::heldBalance(const QString& currency) const {
    for (const HeldFigure* held : {&figures_.quoteBalance, &figures_.coinBalance})
        if (held->current() && held->subject.compare(currency, Qt::CaseInsensitive) == 0) return held->value;
    return std::nullopt;
}

bool OrderTicket::eventFilter(QObject* watched, QEvent* e) {
    // A click into the custom box chooses the custom percentage.
    const bool box = watched == NumberBox3 || (watched && watched->parent() == NumberBox3);
    if (box && e->type() == QEvent::MouseButtonPress) customPercentClick();
    // The press is passed on after the choice is made, so the box still takes the focus and places
    // its cursor for typing.
    return QFrame::eventFilter(watched, e);
}

void OrderTicket::PercentClick() {
    // Only a highlighted control runs: its choice is worked out again.
    if (percentChoice_ > 0) percentButtonClick(percentChoice_);
    else if (percentChoice_ == 0) customPercentClick();
}

void OrderTicket::Label44Click() {
    // A balance that is not current is no amount (the note says why): the
    // ticket decides by the balance it holds, never by its label's text.
    if (side_ != Side::Buy || !figures_.quoteBalance.current()) return;
    // Must come before the choice: changing the mode runs endShare, which would wipe a percentage
    // set earlier. The same order holds in Label45Click.
    setMode(AmountMode::Total);
    // The whole balance, lit as 100 %, followed as a share of it.
    percentChoice_ = 100;
    paintPercent();
    chooseShare(100, true);
}

void OrderTicket::Label45Click() {
    if (side_ != Side::Sell || !figures_.coinBalance.current()) return;
    // Called even when the mode is Quantity already, because it also clears the old amount and
    // share before the whole balance is chosen.
    setMode(AmountMode::Quantity);
    percentChoice_ = 100;
    paintPercent();
    chooseShare(100, true);
}

// Marks a balance as moved by an order or transfer, in the held figure and on its label, until it
// is read again. A moved balance also keeps chooseShare from starting a second read.
void OrderTicket::balanceMoved(const QString& currency) {
    if (!market_.chosen()) return;
    const bool quote = currency.compare(market_.quote, Qt::CaseInsensitive) == 0;
    const bool coin = currency.compare(market_.coin, Qt::CaseInsensitive) == 0;
    if (!quote && !coin) return;
    for (const bool isQuote : {true, false}) {
        if (isQuote ? !quote : !coin) continue;
        HeldFigure& held = isQuote ? figures_.quoteBalance : figures_.coinBalance;
        // A balance never read for this currency has nothing to mark and stays as it is.
        if (held.subject.compare(currency, Qt::CaseInsensitive) != 0) continue;
        held = heldAfterMove(held);
        platform::markMoved(isQuote ? Label44 : Label45);
    }
    showNote();
    CoinAmmount();
}

// Takes from a move what concerns this account and market, and marks those balances. Returns their
// currencies in upper case, or an empty list when the move does not touch the ticket.
QStringList OrderTicket::followMove(const platform::BalanceMove& move, const QString& account, QWidget* desk) {
    const QStringList moved = ownBalances(move.movedOf(account, {market_.quote, market_.coin}));
    if (moved.isEmpty()) return moved;
    QStringList figures;
    for (const QString& c : moved) figures << trading::balanceFigure(c);
    workers::FigureReads::of(desk).shownNow(figures);
    for (const QString& c : moved) balanceMoved(c);
    return moved;
}

// Keeps the currencies of this market, in upper case and without empty or repeated ones. On
// ADA-BTC the list btc, BTC, ETH comes back as BTC alone: the second is a repeat and the third
// belongs to another market.
QStringList OrderTicket::ownBalances(const QStringList& currencies) const {
    QStringList own;
    for (const QString& c : currencies) {
        const QString currency = c.toUpper();
        if (currency.isEmpty() || own.contains(currency)) continue;
        if (currency == market_.quote.toUpper() || currency == market_.coin.toUpper()) own << currency;
    }
    return own;
}

// Once the order is handed on, a balance read while it runs must not change the amount. The amount
// itself stays, and so does shareOfCoin_, so planTerms still gives the same basis.
void OrderTicket::orderHandedOn() { endShare(); }

// The order is over: the ticket returns to an amount of 0 with no percentage, while side, mode,
// type and limit price stay for the next one.
void OrderTicket::orderEnded() {
    setAmount(Decimal());
    endShare();
    shareOfCoin_.reset();
    CoinAmmount();
}


// ============================================================================ quantity and TRADE

void OrderTicket::setPrices(const QString& market, const std::optional<TTicker>& ticker) {
    // A reading can arrive after the investor has moved to another market; its prices are dropped
    // here and never mixed with the new market's figures.
    if (!market_.chosen() || market.compare(market_.symbol, Qt::CaseInsensitive) != 0) return;
    // Keeps two cases apart for heldAfter: a ticker that came without a rate, and no ticker at
    // all. The attempt is recorded in pricesTried in both. The limit price is not touched, so an
    // arriving price does not overwrite what the investor typed.
    const bool answered = ticker.has_value();
    figures_.ask = heldAfter(figures_.ask, market, ticker ? ticker->AskRate : std::nullopt, answered);
    figures_.bid = heldAfter(figures_.bid, market, ticker ? ticker->BidRate : std::nullopt, answered);
    figures_.pricesTried = true;
    showNote();
    CoinAmmount();
}

void OrderTicket::holdBalance(HeldFigure& held, platform::ClickLabel* label, const QString& currency,
                              const std::optional<Decimal>& available, BalanceText text) {
    // The held figure and the label change together. Decisions are made from the figure, so the
    // text format chosen below affects the display and no calculation.
    held = heldAfter(held, currency, available, false);
    std::optional<QString> shown;
    if (available) shown = text == BalanceText::Plain ? MyFloatToStr(*available) : FormatFixed(*available, 8);
    platform::showFigure(label, currency, shown);
}

void OrderTicket::showQuoteBalance(const QString& currency, const std::optional<Decimal>& available) {
    // Drops a late reading for a currency the ticket no longer shows. After this the order
    // matters: the figure is held first, because followShare looks the balance up there.
    if (!market_.chosen() || currency.compare(market_.quote, Qt::CaseInsensitive) != 0) return;
    holdBalance(figures_.quoteBalance, Label44, currency, available, BalanceText::Fixed8);
    showNote();
    followShare(currency);
}

void OrderTicket::showCoinBalance(const QString& currency, const std::optional<Decimal>& available, BalanceText text) {
    if (!market_.chosen() || currency.compare(market_.coin, Qt::CaseInsensitive) != 0) return;
    holdBalance(figures_.coinBalance, Label45, currency, available, text);
    showNote();
    followShare(currency);
}

void OrderTicket::clearFigures() {
    platform::clearFigure(Label44);
    platform::clearFigure(Label45);
    // Drops prices, balances and the waiting mark together, while the market, the amount and the
    // limit price stay. forgetPrices is the narrower step that keeps the balances.
    figures_ = TicketFigures();
    showNote();
    CoinAmmount();
}

void OrderTicket::forgetPrices() {
    figures_.ask = HeldFigure();
    figures_.bid = HeldFigure();
    figures_.pricesTried = false;
    showNote();
    CoinAmmount();
}

// A BUY is reckoned at the ask and a SELL at the bid, as read from the market and not from the
// limit price box. A price that is not current gives none, and a total then yields no quantity.
std::optional<Decimal> OrderTicket::sidePrice() const {
    const HeldFigure& price = side_ == Side::Buy ? figures_.ask : figures_.bid;
    if (!price.current()) return std::nullopt;
    return price.value;
}

// The reasons are tried from the most basic to the most particular and the first one wins; none
// means the order may go on. A missing quantity comes last because it is often the result of an
// earlier reason, such as a price that was not read.
std::optional<QString> OrderTicket::tradeRefusal() const {
    if (!market_.chosen()) return noMarketText(market_.quote);
    if (!market_.online) return kMarketOfflineText;
    // The qualified name is needed: inside this method a plain tradeRefusal would find the member
    // itself and not the function that judges the figures.
    if (const auto refusal = trading::ticket::tradeRefusal(figures_, side_)) return refusal;
    if (!quantity_) return kNoQuantityText;
    return std::nullopt;
}

void OrderTicket::showNote() {
    // No market: what the quote that lists none means (nothing before the first).
    // A market that is not online: that (nothing trades it, no price is read).
    const QString note = market_.chosen()         ? (market_.online ? figuresNote(figures()) : kMarketOfflineText)
                         : market_.quote.isEmpty() ? QString()
                                                   : noMarketText(market_.quote);
    ReadNote->setText(note);
    ReadNote->setVisible(!note.isEmpty());
}

void OrderTicket::CoinAmmount() {
    ProgramState& state = ProgramState::current();
    // One snapshot serves the whole calculation, so the fee rate and the fee currency used below
    // belong to the same set of options.
    const auto options = state.Options.snapshot();
    const Decimal fee = numberOr0(Decipher(options->BTFee));
    // A total is turned into a quantity only at a current price above 0; an
    // amount that gives none leaves none (never the quantity of an earlier amount).
    quantity_ = market_.chosen() ? orderQuantity(mode_, amount(), sidePrice(), fee) : std::nullopt;
    if (quantity_) Label37->setText(MyFloatToStr(*quantity_));
    else Label37->clear();
    if (!market_.chosen()) {  // nothing to trade
        if (Image11) Image11->setVisible(false);
        setTradeEnabled(false);
        return;
    }
    const QString minimum = market_.minimumText;
    // TRADE's state: an amount of 0 names no order (disabled); an amount that
    // gives no quantity leaves TRADE as it is, and a click says why.
    const QString quantityText = quantity_ ? MyFloatToStr(*quantity_)
                                           : amount().isZero() ? QStringLiteral("0") : QString();
    // Nothing trades a market that is not online (the note says so).
    if (kind_ == Kind::QuickTrade) {
        // The rule may give no answer, and TRADE then keeps its state. For a total of 0.01 without
        // a current price quantityText is empty; for an amount of 0 it is "0".
        if (!market_.online) setTradeEnabled(false);
        else if (const auto on = quickTradeEnabled(quantityText, minimum)) setTradeEnabled(*on);
        return;
    }
    TradeGate gate;
    gate.quantityText = quantityText;
    gate.minTradeText = minimum;
    // Only the exact text "false" counts as unpaid; an empty or different value does not show the
    // warning.
    gate.feeUnpaid = state.Investor.snapshot()->CA_IsFeePaid == QLatin1String("false");
    gate.side = side_;
    gate.baseCoin = market_.coin;
    gate.feeCoin = Decipher(options->FeeCurrency);
    // Needs no null test here: the quick-trade ticket, which has no such icon, returned above.
    Image11->setVisible(gate.feeUnpaid);
    if (!market_.online) setTradeEnabled(false);
    else if (const auto on = ticketTradeEnabled(gate)) setTradeEnabled(*on);
}

QString OrderTicket::marketRefusal(const RDBMarket& row) const {
    if (!market_.chosen()) return {};
    QString quantity;
    // A BUY by total is asked about without a quantity, because the order window sizes it at the
    // ask it reads itself, and the quantity shown here may differ from the one sent.
    if (planTerms().basis != PlanBasis::BuyTotal && quantity_) quantity = MyFloatToStr(*quantity_);
    return trading::ticket::marketRefusal(row, market_.symbol, quantity, market_.coin);
}

PlanTerms OrderTicket::planTerms() const {
    PlanTerms terms;
    if (side_ == Side::Buy && mode_ == AmountMode::Total) {
        terms.basis = PlanBasis::BuyTotal;
        terms.total = amount();
        terms.priceStep = market_.priceStep();
        // Tells the order window how to treat the amount. If a percentage set a SELL to 40 ADA,
        // shareOfCoin_ and the amount are both 40 and the order may be cut to the balance. Once
        // the investor types 39 they differ, and the quantity goes as shown. Comparing the two
        // makes it unnecessary to reset shareOfCoin_ on every keystroke.
        terms.minimumText = market_.minimumText;
    } else if (side_ == Side::Sell && mode_ == AmountMode::Quantity && shareOfCoin_ && *shareOfCoin_ == amount()) {
        terms.basis = PlanBasis::CutToBalance;
    } else {
        terms.basis = PlanBasis::AsShown;
    }
    return terms;
}

void OrderTicket::setShareOfCoin(bool share) {
    // Only a SELL by quantity is a share of the coin itself. A share of the quote balance, as for
    // a BUY by total, is not remembered here.
    if (share && side_ == Side::Sell && mode_ == AmountMode::Quantity) shareOfCoin_ = amount();
    else shareOfCoin_.reset();
}

void OrderTicket::Image11Click() {
    // The currency is read at the click and not kept from construction, so the message names the
    // one in the options at that moment.
    const QString coin = Decipher(ProgramState::current().Options.snapshot()->FeeCurrency);
    platform::ShowInfo(feeLimitMessage(coin));
}
