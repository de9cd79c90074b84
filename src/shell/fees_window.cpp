#include "shell/fees_window.h"

#include "exchange/coin_helpers.h"
#include "core/cipher.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/config.h"
#include "platform/read_state.h"
#include "shell/activation.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QShowEvent>
#include <QThread>
#include <QTimer>

namespace fees {

std::optional<Decimal> readFeeCoinBalance(const QString& prefix, const QString& ak, const QString& sc, const QString& coin) {
    const ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    TQuillmontApi api;
    const Decimal available = api.GetBalance_fast(pair.key, pair.secret, coin).Available;
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return available;
}

FeesView computeFeesView(ProgramState& state, exchange::ExchangeCaches& caches) {
    const auto investor = state.Investor.snapshot();
    return computeFeesView(state, caches,
                           readFeeCoinBalance(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade,
                                              Decipher(state.Options.snapshot()->FeeCurrency)));
}

FeesView computeFeesView(ProgramState& state, exchange::ExchangeCaches& caches, const std::optional<Decimal>& available) {
    const auto options = state.Options.snapshot();
    const auto investor = state.Investor.snapshot();
    FeesView v;
    v.coin = Decipher(options->FeeCurrency);
    const QString quantity = Decipher(options->CA_FeeQuantity);
    v.feeText = quantity + QLatin1Char(' ') + Decipher(investor->BankCurrency);
    v.available = available;
    v.prices = caches.TickersState.get();
    v.fee = activation::CALCULATE_Ammount(*options, *investor, *caches.TickerList.snapshot(), v.coin,
                                          activation::numberOr0(quantity));
    v.pricesKept = v.fee && v.prices.failing();
    if (v.fee) v.recommended = *v.fee * Decimal(2);
    // Nor on a fee of prices not current: no address is asked for on it.
    v.shortfall = v.available && v.fee && !v.pricesKept && *v.fee > *v.available;
    return v;
}

FeesView followedView(ProgramState& state, exchange::ExchangeCaches& caches, const FeesView& shown,
                      const std::optional<Decimal>& answered) {
    if (answered || !shown.available) return computeFeesView(state, caches, answered);
    FeesView v = computeFeesView(state, caches, shown.available);
    // The balance read before is of the coin shown: none of another.
    if (v.coin != shown.coin) return computeFeesView(state, caches, std::nullopt);
    v.balanceKept = true;
    v.shortfall = false;
    return v;
}

ShortfallAddress readShortfallAddress(const QString& prefix, const QString& ak, const QString& sc,
                                      const QString& coinUpper, const PollLimits& limits,
                                      const std::function<bool()>& goOn) {
    ShortfallAddress out;
    const ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    TQuillmontApi api;
    out.addresses = api.GetAddresses(pair.key, pair.secret);
    out.read = api.lastStatus() == exchange::CallStatus::Ok;
    out.whole = out.read && IdentityNotRead(out.addresses.GetAddress(coinUpper), coinUpper).isEmpty();
    if (!out.whole || !out.addresses.GetAddress(coinUpper).cryptoAddress.isEmpty()) return out;
    // No address for the coin yet: ask for one and wait for it.
    api.GenerateAddress(pair.key, pair.secret, coinUpper, true);
    out.generated = true;
    for (int i = 0; i < limits.attempts && (!goOn || goOn()); ++i) {
        QThread::msleep(static_cast<unsigned long>(limits.pauseMs));
        TQuillmontApi poll;
        TAddresses polled = poll.GetAddresses(pair.key, pair.secret);
        if (poll.lastStatus() != exchange::CallStatus::Ok) continue;
        const TAddress a = polled.GetAddress(coinUpper);
        if (!IdentityNotRead(a, coinUpper).isEmpty()) continue;
        out.addresses = std::move(polled);
        if (!a.cryptoAddress.isEmpty()) break;
    }
    return out;
}

PollLimits pollLimits() {
    const platform::Config& c = platform::Config::current();
    PollLimits l;
    l.attempts = qBound(1, c.integer(QStringLiteral("fees_window/poll_attempts"), l.attempts), 120);
    l.pauseMs = qBound(0, c.integer(QStringLiteral("fees_window/poll_pause_ms"), l.pauseMs), 10000);
    return l;
}

} // namespace fees

TForm88::TForm88(QWidget* parent) : platform::WindowBase(QStringLiteral("Form88"), parent) {
    setClientSize(532, 608);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(16, 12, 16, 12);
    auto label = [this, column](const QString& name, const QString& text) {
        auto* l = new QLabel(text, body());
        l->setObjectName(name);
        l->setWordWrap(true);
        column->addWidget(l);
        return l;
    };
    label(QStringLiteral("Label1"), QStringLiteral("Monthly fee"));
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("xxx XRP"));
    Label5 = label(QStringLiteral("Label5"), QStringLiteral("transfered as XRP"));
    label(QStringLiteral("Label3"), QStringLiteral("Paid at"));
    label(QStringLiteral("Label4"),
          QStringLiteral("the first start of Free Trading / Consumer account  / Safe box application in a month"));
    label(QStringLiteral("Label15"), QStringLiteral("or on the first execution of a payment order"));
    label(QStringLiteral("Label6"), QStringLiteral("Current balance"));
    Label7 = label(QStringLiteral("Label7"), QStringLiteral("xxx XRP"));
    balanceNote = new platform::ReadNote(QStringLiteral("BalanceNote"), QStringLiteral("The balance"), body());
    balanceNote->setWordWrap(true);
    column->addWidget(balanceNote);
    label(QStringLiteral("Label8"), QStringLiteral("Recommended balance"));
    Label9 = label(QStringLiteral("Label9"), QStringLiteral("xxx XRP"));
    feeNote = new platform::ReadNote(QStringLiteral("FeeNote"), QStringLiteral("The prices of the fee"), body());
    feeNote->setWordWrap(true);
    column->addWidget(feeNote);
    Image1 = platform::makeWarningIcon(QStringLiteral("Image1"), body());
    column->addWidget(Image1);
    Label10 = label(QStringLiteral("Label10"), QStringLiteral("There is not enough balance to pay monthly fee."));
    Label16 = label(QStringLiteral("Label16"), QStringLiteral("Functions of the application are limited without paying a fee."));
    Label14 = label(QStringLiteral("Label14"), QStringLiteral("You can sell another cryptocurrencies and buy "));
    Label11 = label(QStringLiteral("Label11"), QStringLiteral("or deposit recommended balance to Your"));
    Label12 = label(QStringLiteral("Label12"), QStringLiteral("Address"));
    auto* addressRow = new QHBoxLayout;
    Label18 = new QLabel(body());
    Label18->setObjectName(QStringLiteral("Label18"));
    Label18->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Image16 = new platform::ClickLabel(QStringLiteral("Image16"), QStringLiteral("Copy"), body());
    Image5 = new QLabel(QStringLiteral("Copied"), body());
    Image5->setObjectName(QStringLiteral("Image5"));
    addressRow->addWidget(Label18, 1);
    addressRow->addWidget(Image16);
    addressRow->addWidget(Image5);
    column->addLayout(addressRow);
    Label13 = label(QStringLiteral("Label13"), QStringLiteral("Address Tag"));
    auto* tagRow = new QHBoxLayout;
    Label17 = new QLabel(body());
    Label17->setObjectName(QStringLiteral("Label17"));
    Label17->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Image3 = new platform::ClickLabel(QStringLiteral("Image3"), QStringLiteral("Copy"), body());
    Image2 = new QLabel(QStringLiteral("Copied"), body());
    Image2->setObjectName(QStringLiteral("Image2"));
    tagRow->addWidget(Label17, 1);
    tagRow->addWidget(Image3);
    tagRow->addWidget(Image2);
    column->addLayout(tagRow);
    addressNote = new platform::ReadNote(QStringLiteral("AddressNote"), QStringLiteral("The deposit address"), body());
    addressNote->setWordWrap(true);
    column->addWidget(addressNote);
    ActivityIndicator1 = new QLabel(QStringLiteral("Waiting for the deposit address..."), body());
    ActivityIndicator1->setObjectName(QStringLiteral("ActivityIndicator1"));
    ActivityIndicator1->hide();
    column->addWidget(ActivityIndicator1);
    column->addStretch(1);
    closeCommand = platform::makeMenuEntry(body(), QStringLiteral("Image17"), QStringLiteral("Label30"),
                                           QStringLiteral("Close"), column);
    connect(closeCommand.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
    connect(Image16, &platform::ClickLabel::clicked, this, &TForm88::Image16Click);
    connect(Image3, &platform::ClickLabel::clicked, this, &TForm88::Image3Click);
    Image5->hide();
    Image2->hide();
    balanceReads_ = new workers::WindowRead(this, {109, QStringLiteral("Form88.TBalanceRead.Execute")});
    addressReads_ = new workers::WindowRead(this, {109, QStringLiteral("Form88.TAddressRead.Execute")});
    followTimer = platform::followWhileShown(this, 5000, QStringLiteral("FollowTimer"), [this] { followReads(); });
}

void TForm88::setDatabase(db::Database* database) {
    balanceReads_->setDatabase(database);
    addressReads_->setDatabase(database);
}

void TForm88::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TForm88::setShortfallVisible(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(Image1), static_cast<QWidget*>(Label10), static_cast<QWidget*>(Label11),
                       static_cast<QWidget*>(Label12), static_cast<QWidget*>(Label18), static_cast<QWidget*>(Image16),
                       static_cast<QWidget*>(Label13), static_cast<QWidget*>(Label17), static_cast<QWidget*>(Image3),
                       static_cast<QWidget*>(Label14), static_cast<QWidget*>(Label16)})
        w->setVisible(on);
}

void TForm88::fillAddress(const TAddresses& addresses, bool read, const QString& coinUpper) {
    const TAddress a = addresses.GetAddress(coinUpper);
    // An address of a coin whose type was not read, or given without the tag
    // its coin needs, is an identity not read.
    if (read && !IdentityNotRead(a, coinUpper).isEmpty()) read = false;
    addressNote->readEnded(read);
    if (!read) return;
    Label18->setText(a.cryptoAddress);
    Label17->setText(a.cryptoAddressTag);
    Image5->hide();
    Image2->hide();
}

void TForm88::FormShow() {
    platform::logActivity(QStringLiteral("Monthly fee #F88 window opened"));
    if (reloadSettings) reloadSettings();
    body()->setAutoFillBackground(true);
    QPalette p = body()->palette();
    p.setColor(QPalette::Window, QColor(0x12, 0x30, 0x30));
    body()->setPalette(p);

    Label18->clear();
    Label17->clear();
    Image5->hide();
    Image2->hide();
    setShortfallVisible(false);
    // A new showing: nothing of an earlier one's balance.
    platform::clearFigure(Label7);
    balanceNote->reset();

    balanceReads_->drop();
    const fees::FeesView v = fees::computeFeesView(ProgramState::current(), exchange::ExchangeCaches::current());
    balanceNote->readEnded(v.available.has_value());
    showView(v);
}

void TForm88::followReads() {
    // The shortfall's address awaited: the view follows once it came.
    if (!isVisible() || addressReads_->busy()) return;
    ProgramState& state = ProgramState::current();
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    // The fee worked out again of the tickers as the last pass left them, at
    // once: a fee shown as current is marked once their read fails.
    follow(fees::followedView(state, caches, view_, view_.balanceKept ? std::nullopt : view_.available));
    if (addressReads_->busy()) return;  // a shortfall came: its address is read
    // The balance of the fee coin, read again at every tick (another client
    // may have spent it, or money arrived), and the address to pay a
    // shortfall to while it is not read whole.
    struct Pass {
        std::optional<Decimal> available;
        std::optional<TAddresses> addresses;
    };
    const auto investor = state.Investor.snapshot();
    const bool addresses = view_.shortfall && !addressRead_;
    balanceReads_->start<Pass>(
        [prefix = investor->prefix, ak = investor->AK_CA_ReadTrade, sc = investor->SC_CA_ReadTrade, coin = view_.coin,
         addresses] {
            Pass p;
            p.available = fees::readFeeCoinBalance(prefix, ak, sc, coin);
            if (!addresses) return p;
            const ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
            TQuillmontApi api;
            TAddresses list = api.GetAddresses(pair.key, pair.secret);
            if (api.lastStatus() == exchange::CallStatus::Ok) p.addresses = std::move(list);
            return p;
        },
        [this, coin = view_.coin](Pass& p) {
            // A showing since (or the address awaited) decides the view.
            if (addressReads_->busy() || coin != view_.coin) return;
            balanceNote->readEnded(p.available.has_value());
            follow(fees::followedView(ProgramState::current(), exchange::ExchangeCaches::current(), view_, p.available));
            const QString coinUpper = view_.coin.toUpper();
            if (!p.addresses || addressReads_->busy() || !view_.shortfall || addressRead_ ||
                !IdentityNotRead(p.addresses->GetAddress(coinUpper), coinUpper).isEmpty())
                return;
            // Read whole now: shown as the showing shows it, with this answer
            // (an account without an address yet has one generated off the
            // window thread, as the showing does).
            if (p.addresses->GetAddress(coinUpper).cryptoAddress.isEmpty()) {
                showView(view_);
                return;
            }
            for (QWidget* w : {static_cast<QWidget*>(Image16), static_cast<QWidget*>(Label13),
                               static_cast<QWidget*>(Label17), static_cast<QWidget*>(Image3)})
                w->show();
            showAddress({std::move(*p.addresses), true, true}, coinUpper);
        },
        workers::WindowRead::Start::IfIdle);
}

void TForm88::follow(const fees::FeesView& v) {
    if (v.shortfall != view_.shortfall) {
        showView(v);  // the shortfall's address rows come or go with it
        return;
    }
    if (v.fee != view_.fee || v.pricesKept != view_.pricesKept || v.prices.lastAnswer != view_.prices.lastAnswer ||
        v.available != view_.available || v.balanceKept != view_.balanceKept) {
        view_ = v;
        showFigures(v);
    }
}

void TForm88::showView(const fees::FeesView& v) {
    view_ = v;
    addressRead_ = true;
    Label18->clear();
    Label17->clear();
    Image5->hide();
    Image2->hide();
    ActivityIndicator1->hide();
    setShortfallVisible(false);
    showFigures(v);
    addressNote->reset();
    addressReads_->drop();
    if (!v.shortfall) return;
    setShortfallVisible(true);
    addressRead_ = false;  // until its read answers whole (the follower reads again otherwise)
    // The address to pay the shortfall to is read off the window thread
    // (generated and awaited there when the account has none yet); its
    // answer fills the rows. The follower waits for it meanwhile (a read
    // dropped, the window hidden or the read not run, waits for nothing).
    const QString coinUpper = v.coin.toUpper();
    const auto investor = ProgramState::current().Investor.snapshot();
    addressReads_->start<fees::ShortfallAddress>(
        [prefix = investor->prefix, ak = investor->AK_CA_ReadTrade, sc = investor->SC_CA_ReadTrade, coinUpper,
         state = &ProgramState::current(), limits = fees::pollLimits()] {
            return fees::readShortfallAddress(prefix, ak, sc, coinUpper, limits, [state] { return state->CanStart(); });
        },
        [this, coinUpper](fees::ShortfallAddress& answer) { showAddress(answer, coinUpper); });
    // Awaited while the read runs (an address generated takes a moment).
    ActivityIndicator1->show();
}

void TForm88::showAddress(const fees::ShortfallAddress& answer, const QString& coinUpper) {
    ActivityIndicator1->hide();
    fillAddress(answer.addresses, answer.read, coinUpper);
    addressRead_ = answer.whole;
    // An address list the exchange did not give is no account without an
    // address, nor is an address of a coin whose type was not read or one
    // without the tag its coin needs: nothing is generated, nothing to copy,
    // and the note says so.
    if (!answer.whole) {
        for (QWidget* w : {static_cast<QWidget*>(Image16), static_cast<QWidget*>(Label13),
                           static_cast<QWidget*>(Label17), static_cast<QWidget*>(Image3)})
            w->hide();
        return;
    }
    // An address generated now without a tag shows no tag row.
    if (answer.generated && Label17->text().isEmpty()) {
        Label13->hide();
        Label17->hide();
        Image3->hide();
    }
}

void TForm88::showFigures(const fees::FeesView& v) {
    const QString coinUpper = v.coin.toUpper();
    Label2->setText(v.feeText);
    Label5->setText(QStringLiteral("transfered as ") + v.coin);
    // A balance the exchange did not give is no balance of 0, and no shortfall
    // is judged on it: nothing shown, or the one read before for the coin,
    // marked as not current.
    platform::showFigure(Label7, coinUpper,
                         v.available && !v.balanceKept
                             ? std::optional<QString>(MyFloatToStr(*v.available) + QLatin1Char(' ') + v.coin)
                             : std::nullopt);
    // Nor is a fee worked out of prices the ticker list does not hold one of
    // 0: the recommendation shows nothing and the note says why.
    platform::clearFigure(Label9);
    feeNote->reset();
    feeNote->readEnded(v.fee.has_value());
    platform::showFigure(Label9, coinUpper,
                         v.recommended ? std::optional<QString>(MyFloatToStr(*v.recommended) + QLatin1Char(' ') + v.coin)
                                       : std::nullopt);
    // Worked out of prices the last pass did not answer: shown marked, and the note says since when.
    if (v.pricesKept) platform::showFigure(Label9, coinUpper, std::nullopt);
    feeNote->setAside(v.pricesKept ? exchange::SharedReadWord(QStringLiteral("The prices of the fee"), v.prices) : QString());
    Label14->setText(QStringLiteral("You can sell another cryptocurrencies and buy ") + coinUpper);
}

void TForm88::Image16Click() {
    platform::logActivity(QStringLiteral("Monthly fee #F88 - Address to clipboard command"));
    QApplication::clipboard()->setText(Label18->text());
    Image5->show();
    Image2->hide();
}

void TForm88::Image3Click() {
    platform::logActivity(QStringLiteral("Monthly fee #F88 - Address Tag to clipboard command"));
    QApplication::clipboard()->setText(Label17->text());
    Image5->hide();
    Image2->show();
}
