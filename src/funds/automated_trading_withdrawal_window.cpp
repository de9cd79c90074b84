/*
 * Lets the investor turn a chosen share of a coin's net profit into a withdrawal request row and a
 * confirmation mail. Each showing loads the profit, prices and blockchain fees, then derives the
 * amounts and judges whether they cover the minimum. A timer keeps fees and prices fresh, and both
 * paths end in the same judgement, which alone decides the refusal text. The Continue command
 * repeats the fee check before and after its question, then stores the row in one transaction that
 * reads the gates again. A setup flag holds back the radio button handlers while controls are
 * being built or reset.
 */
#include "funds/automated_trading_withdrawal_window.h"

#include "platform/balance_moves.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/code_mail.h"
#include "core/message_store.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "core/window_read.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "funds/withdrawal_fee.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "shell/command_gates.h"
#include "shell/login_flow.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QShowEvent>

namespace atwithdrawal {

namespace {
// Scaled from the raw unit with integers, so the factor 0.9975 never passes through floating
// point. Two legs together leave 0.99500625 of the value.
const Decimal kLeg = Decimal::fromRaw(Decimal::unit() / 10000 * 9975);
} // namespace

// For example, x = 2, bidA = 0.03 and askB = 0.0005 give 2 x 0.03 x 0.9975 / 0.0005 x 0.9975,
// about 119.4. An exception in the arithmetic also ends as 0, so a result of 0 can mean that
// nothing could be converted; callers check separately that the prices were read.
Decimal convert(const Decimal& x, const Decimal& bidA, const Decimal& askB) {
    if (askB.isZero()) return Decimal();
    try {
        return x * bidA * kLeg / askB * kLeg;
    } catch (const std::exception&) {
        return Decimal();
    }
}

StoreStatus storeRequest(const db::ConnectionPtr& connection, const Request& r,
                         const std::function<void()>& beforeInsert, const Gate& gate, QString* refusal) {
    const QString table = db::Schema::physicalName(QStringLiteral("Withdrawals"));
    const QString key = Encipher(r.investorKey);
    bool open = false;
    QString refused;
    // The lambda returns false to give up the transaction and true to keep it. It may be run
    // again, so it sets its results afresh and beforeInsert can be called more than once for a
    // single request.
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(connection, [&] {
        refused = gate ? gates::refusalInTransaction([&] { return gate(connection); }) : QString();
        if (!refused.isEmpty()) return false;
        // The lookup compares enciphered values with enciphered columns, so key, coin and state
        // must be enciphered here exactly as the insert below does it. Any state other than
        // "closed", including the "pending" written below, counts as open.
        db::Query q(connection, QStringLiteral("select c1,c21,c18 from %1 where c1=? and c21<>? and c18=?")
                                    .arg(db::dialect::GuardedTable(connection->driver(), table)));
        q.bind(key).bind(Encipher(QStringLiteral("closed"))).bind(Encipher(r.coin));
        q.exec();
        open = q.next();
        if (open) return false;
        q.close();
        if (beforeInsert) beforeInsert();
        db::Query ins(connection, QStringLiteral("insert into %1 (c1,c16,c17,c18,c19,c20,c21,c7,c8,c23) "
                                                 "values(?,?,?,?,?,?,?,?,?,?)")
                                      .arg(table));
        // An empty field, such as a tag left out, is bound as a non-null empty string and does not
        // go through Encipher.
        auto e = [](const QString& s) { return s.isEmpty() ? QString(QLatin1String("")) : Encipher(s); };
        // The binds are positional and follow the column list of the insert: c1, c16 to c21, then
        // c7, c8 and c23. The last one carries r.tr as it was handed in for the default currency,
        // and an enciphered "false" for the coin itself.
        ins.bind(key)
            .bind(e(r.serverDate))
            .bind(e(r.serverTime))
            .bind(e(r.coin))
            .bind(e(r.share))
            .bind(e(QStringLiteral("false")))
            .bind(e(QStringLiteral("pending")))
            .bind(e(r.address))
            .bind(e(r.tag))
            .bind(r.defaultCurrency ? r.tr : e(QStringLiteral("false")));
        ins.exec();
        return true;
    });
    // A gate's refusal and an open row both leave the lambda with false. The refusal has to be
    // picked out first, because StatusOf is told only about the open row.
    if (outcome == db::RerunOutcome::RolledBack && !refused.isEmpty()) {
        if (refusal) *refusal = refused;
        return StoreStatus::Gated;
    }
    return db::StatusOf(outcome, open,
                        StoreStatus::Stored, StoreStatus::AlreadyOpen, StoreStatus::Busy, StoreStatus::Failed);
}

// The checks run in a fixed order and the first text found wins: product, administrator switch,
// banned mark. TR comes from the program state in memory, while the checks themselves are given
// the connection of the storing transaction.
QString gateRefusal(const db::ConnectionPtr& connection, const QString& loginKey) {
    using gates::Guard;
    const QString tr = ProgramState::current().sc.snapshot()->TR;
    if (const QString refusal =
            gates::productRefusalNow(connection, loginKey, tr, products::MenuProduct::AT, Guard::InTransaction);
        !refusal.isEmpty())
        return refusal;
    if (!gates::withdrawalsOnNow(connection, Guard::InTransaction))
        return QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later");
    if (gates::bannedMarkNow(connection, loginKey, Guard::InTransaction)) return gates::kBanned;
    return {};
}

} // namespace atwithdrawal

namespace {
// Indexed in step with shareButtons, so the order here must match the captions built in the
// constructor.
const int kProfitShares[4] = {25, 50, 75, 100};
// How often the showing window compares its fees with the shared read.
constexpr int kFeesFollowMs = 5000;
// Keeps a fee that was not read apart from a fee of 0: the first stays nullopt and the second
// becomes text.
std::optional<QString> textOf(const exchange::Figure& fee) {
    return fee ? std::optional<QString>(MyFloatToStr(*fee)) : std::nullopt;
}
// The minimal withdrawal of a fee, as shown; nothing for a fee not read.
std::optional<QString> fourTimes(const exchange::Figure& fee) { return textOf(withdrawal::minimalWithdrawalOf(fee)); }
QLabel* addLabel(QWidget* parent, QGridLayout* g, int row, int col, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    g->addWidget(l, row, col);
    return l;
}
} // namespace

// Builds the controls in code and connects them. The computations write to labels without checking
// the pointers, so settingUp_ stays true until the last control exists.
TForm49::TForm49(QWidget* parent) : platform::WindowBase(QStringLiteral("Form49"), parent) {
    setClientSize(760, 560);
    setWindowTitle(QStringLiteral("Withdraw selected cryptocurrency"));
    setOpeningLog(QStringLiteral("Withdraw #F49 window opened"));
    settingUp_ = true;  // no computation before every control exists
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(22, 16, 22, 14);
    auto* title = new QLabel(QStringLiteral("Withdraw selected profit"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    auto* g = new QGridLayout;
    Label2 = addLabel(body(), g, 0, 0, QStringLiteral("Label2"));
    Label16 = addLabel(body(), g, 1, 0, QStringLiteral("Label16"));
    // All six radio buttons share one parent, where Qt would make them exclude each other.
    // Separate button groups let a share and a destination be chosen independently.
    auto* shareGroup = new QButtonGroup(this);
    auto* shareRow = new QHBoxLayout;
    const QString texts[4] = {QStringLiteral("25 %"), QStringLiteral("50 %"), QStringLiteral("75 %"),
                              QStringLiteral("100 %")};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(texts[i], body());
        r->setObjectName(QStringLiteral("RadioButton%1").arg(3 + i));
        shareButtons[size_t(i)] = r;
        shareGroup->addButton(r);
        shareRow->addWidget(r);
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on) CalculateProfit();
        });
    }
    // This already fires the toggled handler connected above, at a time when Label17 and the later
    // labels are still null. CalculateProfit returns at once because settingUp_ is set.
    shareButtons[3]->setChecked(true);
    shareRow->addStretch(1);
    g->addLayout(shareRow, 2, 0, 1, 2);
    Label17 = addLabel(body(), g, 3, 0, QStringLiteral("Label17"));
    Label26 = addLabel(body(), g, 4, 0, QStringLiteral("Label26"));
    Label27 = addLabel(body(), g, 5, 0, QStringLiteral("Label27"));
    Label28 = addLabel(body(), g, 2, 1, QStringLiteral("Label28"));
    Label29 = addLabel(body(), g, 3, 1, QStringLiteral("Label29"));
    Label30 = addLabel(body(), g, 4, 1, QStringLiteral("Label30"));
    Label31 = addLabel(body(), g, 5, 1, QStringLiteral("Label31"));
    column->addLayout(g);

    // Builds one destination block and fills the member pointers through references, so each call
    // decides which members hold its address and tag. The returned grid has rows 3 and below free
    // for the fee lines.
    auto destination = [this, column](QRadioButton*& radio, QLabel*& heading, const QString& rName,
                                      const QString& lName, QLineEdit*& address, QLineEdit*& tag,
                                      const QString& aName, const QString& tName) {
        auto* box = new QGridLayout;
        radio = new QRadioButton(body());
        radio->setObjectName(rName);
        heading = new QLabel(body());
        heading->setObjectName(lName);
        box->addWidget(radio, 0, 0);
        box->addWidget(heading, 0, 1, 1, 3);
        address = new QLineEdit(body());
        address->setObjectName(aName);
        address->setMaxLength(255);
        tag = new QLineEdit(body());
        tag->setObjectName(tName);
        tag->setMaxLength(255);
        tag->setPlaceholderText(QStringLiteral("if necessary"));
        box->addWidget(new QLabel(QStringLiteral("Address "), body()), 1, 1);
        box->addWidget(address, 1, 2, 1, 2);
        box->addWidget(new QLabel(QStringLiteral("Tag"), body()), 2, 1);
        box->addWidget(tag, 2, 2, 1, 2);
        column->addLayout(box);
        return box;
    };
    QGridLayout* own = destination(RadioButton1, Label3, QStringLiteral("RadioButton1"), QStringLiteral("Label3"), Edit1,
                                   Edit2, QStringLiteral("Edit1"), QStringLiteral("Edit2"));
    own->addWidget(new QLabel(QStringLiteral("Blockchain withdrawal fee : "), body()), 3, 1);
    Label13 = addLabel(body(), own, 3, 2, QStringLiteral("Label13"));
    own->addWidget(new QLabel(QStringLiteral("Minimal withdrawal amount : "), body()), 4, 1);
    Label20 = addLabel(body(), own, 4, 2, QStringLiteral("Label20"));
    Label22 = addLabel(body(), own, 5, 1, QStringLiteral("Label22"));
    Label23 = addLabel(body(), own, 5, 2, QStringLiteral("Label23"));
    // The numbering is reversed for this route: Edit4 takes the address and Edit3 the tag.
    // Label32Click reads them in the same way.
    QGridLayout* def = destination(RadioButton2, Label6, QStringLiteral("RadioButton2"), QStringLiteral("Label6"), Edit4,
                                   Edit3, QStringLiteral("Edit4"), QStringLiteral("Edit3"));
    def->addWidget(new QLabel(QStringLiteral("Blockchain withdrawal fee : "), body()), 3, 1);
    Label15 = addLabel(body(), def, 3, 2, QStringLiteral("Label15"));
    def->addWidget(new QLabel(QStringLiteral("Minimal withdrawal amount : "), body()), 4, 1);
    Label21 = addLabel(body(), def, 4, 2, QStringLiteral("Label21"));
    auto* destinationGroup = new QButtonGroup(this);
    destinationGroup->addButton(RadioButton1);
    destinationGroup->addButton(RadioButton2);
    // A change of route toggles two buttons, one off and one on. Reacting only to the one switched
    // on computes the amounts once.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on) CalculateProfit();
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on) CalculateProfit();
    });
    Label25 = new QLabel(body());
    Label25->setObjectName(QStringLiteral("Label25"));
    Label24 = new QLabel(body());
    Label24->setObjectName(QStringLiteral("Label24"));
    for (QLabel* l : {Label25, Label24}) {
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("color: rgb(195, 122, 38);"));
        column->addWidget(l);
    }
    column->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    continueEntry = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label32"),
                                            QStringLiteral("Continue"), commands);
    commands->addSpacing(20);
    cancel = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label33"), QStringLiteral("Cancel"),
                                     commands);
    column->addLayout(commands);
    connect(continueEntry.caption, &platform::ClickLabel::clicked, this, [this] { Label32Click(); });
    priceReads_ = new workers::WindowRead(this, {104, QStringLiteral("Form49.TPricesRead.Execute")});
    followTimer = platform::followWhileShown(this, kFeesFollowMs, QStringLiteral("FollowTimer"),
                                             [this] { followSharedReads(); });
    settingUp_ = false;
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Withdraw #F49 - Cancel command"));
        close();
    });
}

// Passes the database on to the price reader too. While none is set, Label32Click falls back to
// the shared instance.
void TForm49::setDatabase(db::Database* database) {
    database_ = database;
    priceReads_->setDatabase(database);
}

QString TForm49::feeCurrency() const { return Decipher(ProgramState::current().Options.snapshot()->FeeCurrency); }

// The percentage is deciphered from the options at every call, so a changed option takes effect at
// the next computation. It sizes the part of the withdrawal that the blockchain fee is measured
// against.
Decimal TForm49::sharePercent() const {
    return withdrawal::lineValue(Decipher(ProgramState::current().Options.snapshot()->Share));
}

int TForm49::selectedShare() const {
    for (int i = 0; i < 4; ++i)
        if (shareButtons[size_t(i)]->isChecked()) return kProfitShares[i];
    return 100;
}

bool TForm49::continueEnabled() const { return continueEntry.caption->isEnabled(); }

// Spontaneous show events come from the window system, for instance when a minimized window is
// restored. Running FormShow for them would reset the choices and wipe a typed address.
void TForm49::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

// The opener's switch is restored only once the close is accepted. Cancel and a finished Continue
// both call close(), so they pass through here as well.
void TForm49::closeEvent(QCloseEvent* e) {
    platform::WindowBase::closeEvent(e);
    if (e->isAccepted() && restoreRefresh) restoreRefresh(AfterClose == QLatin1String("tssOn"));
}

// Prepares a new showing in a fixed order: inputs, texts, prices, fees, route, amounts. settingUp_
// keeps the radio button handlers quiet meanwhile, so the computation runs only where it is called
// explicitly below.
void TForm49::FormShow() {
    settingUp_ = true;
    // Without a provider the defaults apply: withdrawal in the coin is allowed and the net profit
    // is empty.
    in_ = inputs ? inputs() : atwithdrawal::ProfitInputs{};
    const QString coin = Coin.toUpper();
    const QString fee = feeCurrency();
    // 1, 2.
    continueEntry.setEnabled(false);
    // The window can be shown again, so this also undoes the disabled button and fields that an
    // earlier "onlyDefault" showing left behind.
    if (in_.canWithdraw == QLatin1String("yes")) {
        RadioButton1->setEnabled(true);
        RadioButton1->setChecked(true);
        Edit1->setEnabled(true);
        Edit2->setEnabled(true);
        Edit1->clear();
        Edit2->clear();
    }
    // 3, 4, 5.
    shareButtons[3]->setChecked(true);
    Label2->setText(QStringLiteral("Cryptocurrency : ") + coin);
    Label3->setText(QStringLiteral("Withdraw with ") + coin + QStringLiteral(" default address and tag"));
    Label6->setText(QStringLiteral("Use Quillmont ") + fee + QStringLiteral(" default withdraw cryptocurrency"));
    Label16->setText(QStringLiteral("Profit : ") + in_.netProfit);
    Label22->setText(QStringLiteral("as ") + fee + QStringLiteral(" fee : "));
    Label28->setText(QStringLiteral("as ") + fee);
    // A new showing: nothing of an earlier one is shown.
    for (QLabel* l : {Label13, Label20, Label15, Label21, Label23}) platform::clearFigure(l);
    // 6, 7, 8.
    priceReads_->drop();
    {
        // Read once for the showing; the follower reads them again while it shows.
        TQuillmontApi api;
        // This read runs on the window thread and holds up the showing until it returns. The
        // status has to be asked of the same api object afterwards, because it alone tells a
        // failed call from a list that lacks a coin.
        TTickers tickers = api.GetTickers();
        tickers_ = api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TTickers>(std::move(tickers)) : std::nullopt;
        takePrices(tickers_);
    }
    // The blockchain fees as the shared read holds them now, with its state:
    // a fee the answer lacked shows nothing and judges nothing.
    fees_ = withdrawal::sharedFeesOf(exchange::ExchangeCaches::current(), coin, fee);
    // The default currency is chosen by its fee only when both fees were read
    // by a current read: its fee no more than the coin's in the default currency.
    if (pricesRead_ && fees_.usable() &&
        *fees_.feeCoinFee <= atwithdrawal::convert(*fees_.coinFee, bid_, ask_))
        RadioButton2->setChecked(true);
    else RadioButton1->setChecked(true);
    // 9, 10.
    if (RadioButton1->isEnabled() || RadioButton2->isEnabled()) {
        // settingUp_ is lowered just for this call, since CalculateProfit does nothing while it is
        // set. It goes up again so that the route change below triggers no handler.
        continueEntry.setEnabled(true);
        settingUp_ = false;
        CalculateProfit();
        settingUp_ = true;
    }
    showConverted();
    // 11.
    if (in_.canWithdraw == QLatin1String("onlyDefault")) {
        // Comes after the choice by fee so that it overrides it. setChecked works on a button
        // whether or not it is enabled, so the default route is selected here and showFees then
        // decides whether it is offered.
        RadioButton1->setEnabled(false);
        RadioButton2->setChecked(true);
        Edit1->setText(QStringLiteral("only default crytpocurrency withdrawal enable"));
        Edit2->clear();
        Edit1->setEnabled(false);
        Edit2->setEnabled(false);
    }
    // 12.
    showFees();
    // The computation is repeated because the route may have been switched since the first one,
    // and the minimum depends on the route.
    settingUp_ = false;
    CalculateProfit();
}

void TForm49::showFees() {
    const QString coin = Coin.toUpper(), fee = feeCurrency();
    platform::showFigure(Label13, coin, textOf(fees_.coinFee), fees_.current);
    platform::showFigure(Label20, coin, fourTimes(fees_.coinFee), fees_.current);
    platform::showFigure(Label15, fee, textOf(fees_.feeCoinFee), fees_.current);
    platform::showFigure(Label21, fee, fourTimes(fees_.feeCoinFee), fees_.current);
    // The coin's fee in the default currency.
    platform::showFigure(Label23, coin,
                         pricesRead_ && fees_.coinFee
                             ? std::optional<QString>(FormatFixed(atwithdrawal::convert(*fees_.coinFee, bid_, ask_), 8))
                             : std::nullopt,
                         fees_.current);
    // The default currency is offered only with the prices and its fee read.
    // (Fees of a read that is not current refuse Continue, which says so.)
    routeNotice_ = !pricesRead_         ? atwithdrawal::kPricesUnread
                   : !fees_.feeCoinFee  ? atwithdrawal::kFeeUnread
                   : bid_.isZero()      ? QStringLiteral("Zero BID price. Can not use default currency withdrawal")
                                        : QString();
    // Disabling the button does not uncheck it, and the selected route stays as it was. The
    // callers run MinimalAmount afterwards, which judges that route and sets the refusal.
    RadioButton2->setEnabled(routeNotice_.isEmpty());
    showNotices();
}

void TForm49::showConverted() {
    // Works from the amount texts rather than from separate numbers, so what is converted is
    // exactly what the labels show. Without prices the result is blank, not 0.
    const auto converted = [this](const QString& amount) {
        return pricesRead_ ? FormatFixed(atwithdrawal::convert(withdrawal::lineValue(amount), bid_, ask_), 8) : QString();
    };
    Label29->setText(converted(WithDrawalAmount));
    Label30->setText(converted(WithDrawalAmount60));
    Label31->setText(converted(WithDrawalAmount40));
}

void TForm49::showNotices() {
    // The line under the routes says why the default currency is not offered,
    // the line under it why Continue is refused: one reason is said once.
    Label25->setText(routeNotice_ == refusal_ ? QString() : routeNotice_);
    Label24->setText(refusal_);
}

void TForm49::takePrices(const std::optional<TTickers>& tickers) {
    // Prices the exchange did not give (the read failed, or its answer lacked
    // them) convert nothing: no amount of 0 shows, and the withdrawal in the
    // default currency, which needs them, is not offered.
    const QString coin = Coin.toUpper(), fee = feeCurrency();
    // The conversion sells the coin for BTC at its bid and buys the default currency at its ask.
    // That direction suits amounts and fees held in the coin; MinimalAmount needs the opposite one
    // and looks up its own pair.
    const exchange::Figure bidRead = tickers ? BtcBidOf(*tickers, coin) : exchange::Figure();
    const exchange::Figure askRead = tickers ? BtcAskOf(*tickers, fee) : exchange::Figure();
    pricesRead_ = bidRead && askRead;
    // The 0 used for a missing price is only a filler, so pricesRead_ must be tested before bid_
    // or ask_ is used.
    bid_ = bidRead.value_or(Decimal());
    ask_ = askRead.value_or(Decimal());
}

void TForm49::startPriceReads() {
    priceReads_->start<std::optional<TTickers>>(
        [] {
            // The reading part captures nothing and creates its own api object, so it touches no
            // member of the window. Only the second lambda does, when the answer is handed over.
            TQuillmontApi api;
            TTickers tickers = api.GetTickers();
            return api.lastStatus() == exchange::CallStatus::Ok ? std::optional<TTickers>(std::move(tickers)) : std::nullopt;
        },
        [this](std::optional<TTickers>& tickers) {
            // An answer that arrives while the window is hidden or being set up is dropped. The
            // showing makes its own read and must not be overwritten halfway.
            if (settingUp_ || !isVisible()) return;
            // The newest answer, success or failure: the amounts converted and
            // the minimum judged at the prices just read (none: neither).
            tickers_ = std::move(tickers);
            // The prices must be taken first, since showFees and showConverted use bid_, ask_ and
            // pricesRead_. MinimalAmount comes last because it sets the final refusal and
            // refreshes the notices.
            takePrices(tickers_);
            showFees();
            showConverted();
            MinimalAmount();
        },
        workers::WindowRead::Start::IfIdle);
}

bool TForm49::followSharedReads() {
    if (settingUp_ || !isVisible()) return false;
    // Started at every pass, before the fees are compared, so prices are refreshed even when no
    // fee has changed. The answer arrives later and has no part in this call's return value.
    startPriceReads();
    const withdrawal::SharedFees now =
        withdrawal::sharedFeesOf(exchange::ExchangeCaches::current(), Coin.toUpper(), feeCurrency());
    // With equal figures only lastAnswer is carried over. Nothing is redrawn and the judgement
    // stands.
    if (now.sameFigures(fees_)) {
        fees_.lastAnswer = now.lastAnswer;
        return false;
    }
    fees_ = now;
    showFees();
    MinimalAmount();
    return true;
}

// A standing refusal takes precedence over the news that a fee changed. A change is reported even
// when the amount still covers the new minimum, so that the investor sees the new figures first.
// As fees_ has then been updated, the next attempt passes if nothing moves again.
QString TForm49::feesRefusalAtAct() {
    const bool changed = followSharedReads();
    if (!refusal_.isEmpty()) return refusal_;
    return changed ? withdrawal::kFeeChanged : QString();
}

// Derives the three amounts from the net profit, the chosen share and the percentage in the
// options. With a profit of 0.8, a share of 75 and an option of 40, the amount is 0.6 and splits
// into 0.36 and 0.24. The 60 and 40 in the member names do not fix the split, which follows the
// option.
void TForm49::CalculateProfit() {
    if (settingUp_) return;
    const Decimal share = sharePercent();
    const Decimal s = Decimal(selectedShare()) / Decimal(100);
    try {
        const Decimal amount = RoundTo(withdrawal::lineValue(in_.netProfit) * s, -12);
        WithDrawalAmount = MyFloatToStr(amount);
        WithDrawalAmount60 = MyFloatToStr(RoundTo(amount * ((Decimal(100) - share) / Decimal(100)), -12));
        WithDrawalAmount40 = MyFloatToStr(RoundTo(amount * (share / Decimal(100)), -12));
    } catch (const std::exception&) {
        // Text that cannot be computed gives "0" everywhere, and MinimalAmount then refuses it
        // because the amount is not above zero.
        WithDrawalAmount = WithDrawalAmount60 = WithDrawalAmount40 = QStringLiteral("0");
    }
    Label17->setText(QStringLiteral("Withdrawal amount : ") + WithDrawalAmount);
    Label26->setText(FloatToStr(Decimal(100) - share) + QStringLiteral("%  ") + WithDrawalAmount60);
    Label27->setText(FloatToStr(share) + QStringLiteral("%  ") + WithDrawalAmount40);
    showConverted();
    MinimalAmount();
}

// Judges the selected route and is the one place that sets refusal_. It starts from an enabled
// Continue, lets each failed condition clear ok, and disables the command at the end. It must run
// after each change of amount, route, fee or price.
void TForm49::MinimalAmount() {
    continueEntry.setEnabled(true);
    bool ok = true;
    bool pricesRead = true;
    Decimal limit;
    try {
        // The limit is the option's percentage of the withdrawal, counted in the coin. For an
        // amount of 0.6 and an option of 40 it is 0.24.
        limit = withdrawal::lineValue(WithDrawalAmount) * sharePercent() / Decimal(100);
    } catch (const std::exception&) {
        limit = Decimal();
    }
    bool feeRead = true;
    if (RadioButton1->isChecked()) {
        // The coin's fee as the shared read gave it (a fee not read is no
        // minimum of 0 that any amount covers).
        feeRead = fees_.coinFee.has_value();
        // Five times the fee must fit into the limit, and equality passes. With a limit of 0.24, a
        // fee of 0.04 needs 0.2 and is accepted, while 0.05 needs 0.25 and is refused.
        if (!feeRead || *fees_.coinFee * Decimal(5) > limit) ok = false;
    } else if (RadioButton2->isChecked()) {
        // At the tickers last read (the showing's, or the follower's newest
        // answer): the minimum never waits on the exchange on the window
        // thread. A fee converted at prices nobody read is no fee of 0 that
        // any amount covers.
        const exchange::Figure bid = tickers_ ? BtcBidOf(*tickers_, feeCurrency()) : exchange::Figure();
        // Here the fee goes from the default currency into the coin, so the pair is the bid of the
        // default currency and the ask of the coin. bid_ and ask_ hold the opposite direction and
        // cannot stand in for it.
        const exchange::Figure ask = tickers_ ? BtcAskOf(*tickers_, Coin) : exchange::Figure();
        pricesRead = bid && ask;
        feeRead = fees_.feeCoinFee.has_value();
        if (!pricesRead || !feeRead) {
            ok = false;
        } else {
            // A fee of 0.01 becomes 0.05, and at a bid of 0.02 and an ask of 0.001 that is 0.05 x
            // 0.02 x 0.9975 / 0.001 x 0.9975, about 0.995 of the coin. A limit of 0.24 would be
            // refused.
            const Decimal f = atwithdrawal::convert(*fees_.feeCoinFee * Decimal(5), *bid, *ask);
            if (f > limit) ok = false;
        }
    }
    // A profit of nothing cannot be withdrawn.
    if (!(withdrawal::lineValue(WithDrawalAmount) > Decimal())) ok = false;
    // Fees of a read that is not current judge nothing.
    if (!fees_.current) ok = false;
    refusal_.clear();
    if (!ok) {
        // Several conditions can fail together, and the order picks the most basic one: fees not
        // current, then prices, then a missing fee, then the amount. With the 100 % share selected
        // there is no larger share to try, so that case has its own text.
        refusal_ = !fees_.current                ? withdrawal::feesRefusal(fees_)
                   : !pricesRead                  ? atwithdrawal::kPricesUnread
                   : !feeRead                     ? atwithdrawal::kFeeUnread
                   : shareButtons[3]->isChecked() ? withdrawal::kBelowMinimumAtAll
                                                  : withdrawal::kBelowMinimum;
        continueEntry.setEnabled(false);
    }
    showNotices();
}

atwithdrawal::StoreStatus TForm49::Label32Click(bool* ran) {
    // A command: it decides by the fees and the gates as they stand now, and stores the request.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    using atwithdrawal::StoreStatus;
    // Stays false on every early return and turns true once all checks and the question are
    // passed, so a caller can tell a declined command from one that tried to store.
    if (ran) *ran = false;
    if (!continueEnabled()) return StoreStatus::NothingDone;
    // The minimum is judged by the fees as the shared read gives them at the
    // act: not usable, or changed since they were shown (the window shows
    // them now), nothing is stored and the investor reads why.
    if (const QString refused = feesRefusalAtAct(); !refused.isEmpty()) {
        platform::ShowError(refused);
        return StoreStatus::FeesRefused;
    }
    db::Database& database = database_ ? *database_ : db::Database::instance();
    if (database.CheckConnection() != 1) return StoreStatus::NothingDone;
    const QString coin = Coin.toUpper();
    // Any answer other than "true" is itself the message to show.
    if (const QString r = WithdrawalControl(coin); r != QLatin1String("true")) {
        platform::ShowInfo(r);
        return StoreStatus::NothingDone;
    }
    const bool yes = platform::Ask(QStringLiteral("Are You sure You want to send withdrawal request ???"));
    // The connection is tested again because it may have been lost while the question was open.
    if (database.CheckConnection() != 1 || !yes) return StoreStatus::NothingDone;
    // The question let events run: judged again by the fees as they are now.
    if (const QString refused = feesRefusalAtAct(); !refused.isEmpty()) {
        platform::ShowError(refused);
        return StoreStatus::FeesRefused;
    }
    if (ran) *ran = true;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    atwithdrawal::Request r;
    r.investorKey = Decipher(investor->id) + QLatin1Char('_') + Decipher(investor->login);
    // The coin is stored as the opener set it, while the control above was given its upper-case
    // form.
    r.coin = Coin;
    r.share = QString::number(selectedShare());
    r.defaultCurrency = RadioButton2->isChecked();
    r.address = r.defaultCurrency ? Edit4->text() : Edit1->text();
    r.tag = r.defaultCurrency ? Edit3->text() : Edit2->text();
    r.tr = state.sc.snapshot()->TR;
    // Failed is the starting value, so if the server date or time cannot be read, storing is
    // skipped and the investor gets the failure message.
    StoreStatus status = StoreStatus::Failed;
    QString refusal;
    try {
        r.serverDate = serverclock::ServerDate_2(database, database.CON_4);
        r.serverTime = serverclock::ServerTime_2(database, database.CON_4);
    } catch (const db::DbError&) {
    }
    if (!r.serverDate.isEmpty() && !r.serverTime.isEmpty()) {
        // Logged once no open request of the coin refuses it, before the insert.
        const QString log = QStringLiteral("Withdraw #F49 - Withdraw command, Address ") + Edit1->text() +
                            QStringLiteral(", Tag ") + Edit2->text();
        // The opener's gates (the minimum period among them) are read again
        // where the row is stored: they may have turned since "Withdraw
        // selected" checked them.
        status = atwithdrawal::storeRequest(
            database.CON_4, r, [&log] { platform::logActivity(log); },
            [this, login = investor->login](const db::ConnectionPtr& c) {
                // The minimum period is asked only when the other gates let the request pass. If
                // no periodRefusal was registered, their result stands alone.
                const QString refused = atwithdrawal::gateRefusal(c, login);
                if (!refused.isEmpty() || !periodRefusal) return refused;
                return periodRefusal(c, login);
            },
            &refusal);
    }
    switch (status) {
    case StoreStatus::Gated: platform::ShowInfo(refusal); break;
    case StoreStatus::AlreadyOpen:
        platform::ShowError(QStringLiteral("There is another Your cryptocurrency withdrawal request. You can not insert "
                                           "more than one request on one cryptocurrency"));
        break;
    case StoreStatus::Busy: platform::ShowError(db::BusyText()); break;
    // storeRequest does not return the first two of these values; they are listed with Failed so
    // that the switch covers the whole enumeration.
    case StoreStatus::NothingDone:
    case StoreStatus::FeesRefused:
    case StoreStatus::Failed:
        platform::ShowError(QStringLiteral("The withdrawal request could not be stored. Try again later."));
        break;
    case StoreStatus::Stored: {
        MessagesTable store(database);
        const NoticeMailer mailer{store, login::MailSender(), MailAccountFrom(*state.Options.snapshot())};
        // The mail goes out only after the row is stored, so a refused or failed request sends
        // none. It names both the currency paid out and the coin whose profit is withdrawn, which
        // differ on the default route.
        WithDrawalConfirmation2_Mail(mailer, r.investorKey, Decipher(investor->name), Decipher(investor->Surname),
                                     Decipher(investor->Mail), {}, r.share,
                                     r.defaultCurrency ? feeCurrency() : Coin, r.address, r.tag, Coin);
        // The request stored moves the automated-trading account's money.
        platform::balancesMoved({investor->AK, {}});
        platform::ShowInfo(QStringLiteral("Withdrawal request sent"));
        break;
    }
    }
    // Reached after every storing attempt, refused and failed ones included, whereas the early
    // returns above leave the window open for another try.
    close();
    return status;
}
