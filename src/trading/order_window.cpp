#include "trading/order_window.h"
#include "platform/named_waits.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "exchange/exchange_http.h"
#include "exchange/quillmont_api.h"
#include "platform/seams.h"
#include "shell/command_gates.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QShowEvent>
#include <QTimer>

using trading::ticket::PlanBasis;
using trading::ticket::Side;

QString orderRefusalNow(const std::function<QString(const QString&)>& marketGate, const QString& quantity,
                        const std::function<QString()>& gate) {
    if (marketGate) {
        if (QString refusal = gates::refusalNow([&] { return marketGate(quantity); }); !refusal.isEmpty()) return refusal;
    }
    return gates::refusalNow(gate);
}

OrderWindow::OrderWindow(const QString& componentName, Side side, QWidget* parent)
    : platform::WindowBase(componentName, parent), side_(side) {
    const bool sell = side == Side::Sell;
    setClientSize(226, 267);
    setOpeningLog(sell ? QStringLiteral("Sell window opened") : QStringLiteral("Buy window opened"));
    body()->setStyleSheet(QStringLiteral("background:rgb(255,251,240);"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(3000);
    connect(Timer1, &QTimer::timeout, this, &OrderWindow::Timer1Timer);
    setClosePredicate([this] { return ClosePriznak; });

    auto* v = new QVBoxLayout(body());
    Label1 = new QLabel(sell ? QStringLiteral("SELL") : QStringLiteral("BUY"), body());
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("color:white;background:rgb(25,29,34);font:bold 16pt 'Tahoma';padding:8px;"));
    Label37 = new QLabel(body());
    Label37->setObjectName(QStringLiteral("Label37"));
    Label37->setAlignment(Qt::AlignCenter);
    Label37->setStyleSheet(QStringLiteral("color:rgb(25,29,34);font:bold 14pt 'Tahoma';"));
    v->addWidget(Label1);
    v->addStretch(1);
    v->addWidget(Label37);
    QuantityLine = new QLabel(body());
    QuantityLine->setObjectName(QStringLiteral("QuantityLine"));
    QuantityLine->setAlignment(Qt::AlignCenter);
    QuantityLine->setWordWrap(true);
    QuantityLine->setStyleSheet(QStringLiteral("color:rgb(25,29,34);"));
    v->addWidget(QuantityLine);
    v->addStretch(1);
    auto* counter = new QHBoxLayout;
    const QStringList names = sell ? QStringList{QStringLiteral("Label28"), QStringLiteral("Label29"),
                                                 QStringLiteral("Label30"), QStringLiteral("Label31")}
                                   : QStringList{QStringLiteral("Label21"), QStringLiteral("Label24"),
                                                 QStringLiteral("Label25"), QStringLiteral("Label26")};
    QLabel** parts[] = {&RepeatCaption, &RepeatCount, &RepeatSlash, &RepeatTotal};
    const QStringList texts{QStringLiteral("Repeat : "), QStringLiteral("0"), QStringLiteral("/"), QStringLiteral("1")};
    for (int i = 0; i < 4; ++i) {
        *parts[i] = new QLabel(texts[i], body());
        (*parts[i])->setObjectName(names[i]);
        (*parts[i])->hide();
        counter->addWidget(*parts[i]);
    }
    counter->addStretch(1);
    v->addLayout(counter);
    setDraggable(Label1);
}

void OrderWindow::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous() || showing_) return;  // shown again while its showing runs (a modal run of it)
    // A new showing knows nothing of the order of the one before, also when
    // it ends before its order goes out.
    showing_ = true;
    forgetOrder();
    // The window paints first; the order goes out right after.
    const quint64 showing = ++showings_;
    QTimer::singleShot(0, this, [this, showing] {
        // TRADE's last step, deferred so that the window paints first: it
        // decides by what the exchange and the tables say now (the balance,
        // the ask, the gates), and sends.
        const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
        if (showing == showings_ && showing_) FormShow();
    });
}

void OrderWindow::done(int result) {
    // A showing ended before its closing tick (its modal run ended from
    // outside) sends nothing more and leaves no tick behind for the next one.
    Timer1->stop();
    showing_ = false;
    ++showings_;
    ClosePriznak = true;
    platform::WindowBase::done(result);
}

void OrderWindow::forgetOrder() {
    sent_ = false;
    taken_ = false;
    outcome_ = exchange::OrderOutcome::NotSent;
    exchangeCode_.clear();
    sentOrder_ = exchange::SentOrder();
    placed_ = TPlacedOrder();
    gateRefusal_.clear();
    planRefusal_.clear();
    sized_.reset();
}

void OrderWindow::refusePlan(const QString& reason) {
    planRefusal_ = reason;
    count_ = total_;  // nothing left to send, whatever tick comes
    Timer1->stop();
    ClosePriznak = true;
    done(QDialog::Rejected);
}

void OrderWindow::FormShow() {
    const quint64 showing = showings_;
    ClosePriznak = false;
    forgetOrder();
    platform::RunEvents();
    if (showing != showings_) return;  // the showing ended meanwhile: no order goes out
    Timer1->setInterval(3000);
    count_ = 0;
    total_ = 1;
    RepeatCount->setText(QString::number(count_));
    RepeatTotal->setText(QString::number(total_));
    Coin = Coin.toUpper();
    Label37->setText(Coin);
    QuantityLine->clear();
    const QString quote = marketQuoteCurrency.toUpper();
    const bool sell = side_ == Side::Sell;
    const bool byTotal = !sell && Terms.basis == PlanBasis::BuyTotal;
    // A LIMIT BUY fills at its limit price at most: it is sized there, and
    // needs no ask.
    const bool atLimit = byTotal && Order_Type == QLatin1String("LIMIT");
    if (sell || byTotal) {
        // The SELL's coin balance, or a BUY by total's ask and quote balance,
        // are read on a thread of their own while the window thread runs its
        // events other than input (the windows paint; under the time limit of
        // a caller's purchase, if any): the order's gate is asked after them,
        // in the tick below.
        const QString key = GetKey2(Prefix_Glob, AK_Glob), secret = GetKey2(Prefix_Glob, SC_Glob);
        const QString currency = sell ? Coin : quote, symbol = market();
        TBalance balance;
        bool read = false;
        exchange::Figure ask;
        exchange::CallDeadline::runElsewhere([](const std::function<void()>& step) { runWhileBusy(nullptr, step); },
                                             [&] {
                                                 try {
                                                     TQuillmontApi api;
                                                     balance = api.GetBalance_fast(key, secret, currency);
                                                     read = api.lastStatus() == exchange::CallStatus::Ok;
                                                     if (!byTotal || atLimit) return;
                                                     const TTicker ticker = api.GetTicker_fast(symbol);
                                                     if (api.lastStatus() == exchange::CallStatus::Ok &&
                                                         !ticker.Symbol.isEmpty())
                                                         ask = ticker.AskRate;
                                                 } catch (...) {  // what was not read stays unread
                                                 }
                                             });
        if (showing != showings_) return;  // the showing ended meanwhile: no order goes out
        using namespace trading::ticket;
        if (sell && read) {
            // A balance the exchange did not give is no balance of 0 to cut
            // the order to: the quantity goes as planned, and the exchange
            // judges it. One shown is never cut: above the balance it is refused.
            if (Terms.basis == PlanBasis::AsShown) {
                if (const auto refusal = sellAboveBalance(Plan, Coin, balance.Available)) return refusePlan(*refusal);
            } else if (const auto capped = sellCap(Plan, balance.Available)) {
                Plan = *capped;
            }
        }
        if (byTotal) {
            // Sized at the ask read now and a price step (a LIMIT BUY at its
            // limit price), within the total and the balance read now (the
            // total alone when it could not be read).
            const Decimal fee = numberOr0(Decipher(ProgramState::current().Options.snapshot()->BTFee));
            const std::optional<Decimal> free = read ? std::optional<Decimal>(balance.Available) : std::nullopt;
            std::optional<BuySize> size;
            std::optional<Decimal> limit;
            if (atLimit) {
                limit = numberOr0(limitPrice());
                size = sizeBuyByTotal(Terms.total, free, *limit, Decimal(), fee);
            } else {
                if (!ask || *ask <= Decimal()) return refusePlan(buyTotalAskUnreadText());
                size = sizeBuyByTotal(Terms.total, free, *ask, Terms.priceStep, fee);
            }
            if (!size || size->quantity < numberOr0(Terms.minimumText))
                return refusePlan(buyTotalTooSmallText(Terms.total, quote, size, Terms.minimumText, Coin, limit));
            sized_ = size;
            Plan = size->quantity.toString();
        }
    }
    QuantityLine->setText(trading::ticket::sentQuantityLine(Plan, Coin, sized_, Terms.total, quote));
    Timer1->start();
    Timer1Timer();
}

void OrderWindow::sendOrder() {
    TQuillmontApi api;
    const QString key = GetKey2(Prefix_Glob, AK_Glob);
    const QString secret = GetKey2(Prefix_Glob, SC_Glob);
    sentOrder_ = {market(), side_ == Side::Sell ? QStringLiteral("SELL") : QStringLiteral("BUY"), Plan,
                  platform::ReadClocks()};
    sent_ = true;
    // From here on the order may have left: whatever stops this call, the
    // outcome is unknown unless the exchange client says otherwise.
    outcome_ = exchange::OrderOutcome::Unknown;
    taken_ = side_ == Side::Sell ? api.Sell(key, secret, market(), Order_Type, Plan, TimeInForce, limitPrice())
                                 : api.Buy(key, secret, market(), Order_Type, Plan, TimeInForce, limitPrice());
    sentOrder_.endedAt = platform::ReadClocks();
    outcome_ = api.lastOrderOutcome();
    if (outcome_ == exchange::OrderOutcome::Placed) placed_ = api.lastOrder();
    else exchangeCode_ = api.lastErrorCode().isEmpty() ? api.lastError() : api.lastErrorCode();
    if (outcome_ == exchange::OrderOutcome::NotSent) sent_ = false;
}

void OrderWindow::Timer1Timer() {
    if (count_ < total_) {
        ++count_;
        RepeatCount->setText(QString::number(count_));
        // The last step before the order leaves: the market as the desk
        // lists it now (with the quantity sent), then its gate, as the tables
        // hold it after every read the window made. A refusal sends nothing
        // and ends the showing now; the opener says why.
        if (const QString refusal = orderRefusalNow(marketGate, Plan, gate); !refusal.isEmpty()) {
            gateRefusal_ = refusal;
            Timer1->stop();
            ClosePriznak = true;
            done(QDialog::Rejected);
            return;
        }
        try {
            sendOrder();
        } catch (...) {  // a failing tick never keeps the window open
            // Failed before the order left (its key), or after: unknown then.
            if (!sent_) outcome_ = exchange::OrderOutcome::NotSent;
        }
        return;
    }
    Timer1->stop();
    try {
        if (refreshFreeTradingOrders) refreshFreeTradingOrders();
    } catch (...) {
    }
    platform::RunEvents();
    ClosePriznak = true;
    done(QDialog::Accepted);
}

TForm78::TForm78(QWidget* parent) : OrderWindow(QStringLiteral("Form78"), Side::Sell, parent) {}

TForm79::TForm79(QWidget* parent) : OrderWindow(QStringLiteral("Form79"), Side::Buy, parent) {}
