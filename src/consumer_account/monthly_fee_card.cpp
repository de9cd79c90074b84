/*
 * Checks whether the investor's balance of the fee coin covers the monthly fee and, when it falls
 * short, shows a warning with the address to deposit to. MonthlyFee launches a numbered worker
 * that reads settings, balance and address and hands each stage to the card through onCard.
 * Between checks a timer runs followReads, which works the fee out again and re-reads the balance,
 * and falls back to a whole check when an earlier read failed or the shortfall comes or goes. The
 * card's fields, such as required_, shownBalance_ and warned_, are touched on the window thread.
 */
#include "consumer_account/monthly_fee_card.h"

#include "consumer_account/consumer_account_window.h"
#include "consumer_account/deposit_rules.h"
#include "exchange/coin_helpers.h"
#include "core/cipher.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "core/window_read.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"
#include "platform/read_state.h"
#include "platform/window_thread.h"
#include "shell/fees_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

namespace consumer_account {

namespace {
QLabel* feeLabel(const char* name, const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setWordWrap(true);
    return l;
}
// Starts hidden; a click on the copy picture beside it shows it.
platform::IconLabel* feeCopiedMark(const char* name, QWidget* parent) {
    auto* m = new platform::IconLabel(QString::fromLatin1(name), {}, parent);
    m->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 20);
    m->hide();
    return m;
}
} // namespace

CardFee workOutCardFee(const ROptions& options, const QString& bank, const QString& cur, const Decimal& fee,
                       exchange::ExchangeCaches& caches) {
    // Prices whose last read failed are not current: no fee is worked out of
    // them. The state first: a pass replaces its list before its state.
    const bool pricesFailing = caches.TickersState.get().failing();
    CardFee out;
    // Handed back even when no fee is worked out, so that the card can tell later whether the
    // prices have been replaced since.
    out.tickers = caches.TickerList.snapshot();
    if (!pricesFailing) out.required = MF_CALCULATE_Ammount(options, bank, *out.tickers, cur, fee);
    return out;
}

// ---- Worker 52 -------------------------------------------------------------------------------

workers::WorkerId TMonthlyFeeThread::Id() {
    return workers::WorkerId(52, QStringLiteral("Form94.TMonthlyFeeThread.Execute"));
}

// The counter of the newest check is held by shared_ptr, so it outlives a card that is deleted
// while the check still runs.
TMonthlyFeeThread::TMonthlyFeeThread(int number, QPointer<MonthlyFeeCard> card,
                                     std::shared_ptr<std::atomic<int>> newest, workers::WorkerEnv env,
                                     workers::WorkerId id)
    : workers::Worker(std::move(id), env), number_(number), card_(std::move(card)), newest_(std::move(newest)) {}

// The card is tested on the window thread, in the same call that uses it, so it cannot be deleted
// in between. Callers capture the worker's locals by reference, which relies on RunOnWindowThread
// returning only after the function has run.
void TMonthlyFeeThread::onCard(const std::function<void(MonthlyFeeCard&)>& f) {
    workers::RunOnWindowThread([&] {
        if (card_ && current()) f(*card_);
    });
}

void TMonthlyFeeThread::Execute() {
    ProgramState& state = env_.S();
    if (auto& reload = MonthlyFeeCard::settingsReload()) reload(state, env_.Db());  // not awaited
    // The snapshots are taken without waiting for the reload above, so a fee it changes may show
    // only at followFee or the next check. The whole check works from these two, even if the state
    // is replaced meanwhile.
    const auto options = state.Options.snapshot();
    const auto investor = state.Investor.snapshot();
    const QString feeText = Decipher(options->CA_FeeQuantity);
    const QString bank = Decipher(investor->BankCurrency);
    // The trimmed upper-case form is the key for the balance, price and address lookups; the
    // caption below gets the coin as the settings spell it.
    const QString cur = Decipher(options->FeeCurrency).trimmed().toUpper();
    onCard([&](MonthlyFeeCard& c) { c.clear(feeText + QLatin1Char(' ') + bank, Decipher(options->FeeCurrency)); });
    // Read as every number of the settings is: "." or the user's decimal
    // separator; a fee that is no number fails the check.
    const Decimal fee = MyStrToFloat(feeText);

    ApiKeyPair pair = UnwrapKeyPair(investor->prefix, investor->AK_CA_ReadTrade, investor->SC_CA_ReadTrade);
    TQuillmontApi api;
    // lastStatus() belongs to the latest call on `api`, so it has to be asked before the next
    // exchange call.
    const TBalance balance = api.GetBalance_fast(pair.key, pair.secret, cur);
    // A balance the exchange did not give is no balance of 0: none is shown,
    // and no shortfall is judged by it.
    const std::optional<Decimal> available =
        api.lastStatus() == exchange::CallStatus::Ok ? std::optional<Decimal>(balance.Available) : std::nullopt;
    const CardFee worked = workOutCardFee(*options, bank, cur, fee, exchange::ExchangeCaches::current());
    const std::optional<Decimal>& required = worked.required;
    onCard([&](MonthlyFeeCard& c) {
        // The list the fee was really worked out of, not the one current by now; otherwise prices
        // that arrived in between would look already used.
        c.checkedWith_ = worked.tickers;
        c.showFigures(available, required, cur);
    });

    // Without a fee coin in the settings there is no address to show or generate.
    if (!cur.isEmpty() && available && feeShortfall(required, *available) && current()) {
        // Shown before the address is read, as that can take several exchange calls and pauses;
        // the address fields stay empty until then.
        onCard([](MonthlyFeeCard& c) { c.showWarning(true); });
        TAddress address = api.GetAddresses(pair.key, pair.secret).GetAddress(cur);
        // An address list the exchange did not give is no account without an
        // address, and an address of a coin whose type was not read, or
        // without the tag its coin needs, is no identity: nothing is
        // generated, and the card says why.
        const auto sc = state.sc.snapshot();
        const std::optional<bool> tagNeeded =
            TagNeeded(exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(cur).CoinType,
                      {sc->Memo, sc->PingPong, sc->Pooled});
        const QString notRead =
            api.lastStatus() != exchange::CallStatus::Ok ? kAddressNotRead : IdentityNotRead(address, tagNeeded);
        if (!notRead.isEmpty()) {
            onCard([notRead](MonthlyFeeCard& c) {
                // Makes followReads start a whole check at its next tick, so the address is asked
                // for again without the investor doing anything. The copy pictures go because
                // there is nothing to copy.
                c.addressRead_ = false;
                c.Image66->hide();
                c.Image68->hide();
                c.addressNotice->setText(notRead);
                c.addressNotice->show();
            });
        } else {
            bool known = !address.cryptoAddress.isEmpty();
            bool generated = false;
            if (!known) {
                // Generating gives no address back here; it is picked up by listing the addresses
                // again below.
                api.GenerateAddress(pair.key, pair.secret, cur, true);
                generated = true;
                const fees::PollLimits limits = fees::pollLimits();
                // Ends early when a newer check has taken over or the program may not start work
                // any more. With 3 attempts the list is read up to three times with two pauses,
                // none after the last.
                for (int i = 0; i < limits.attempts && current() && state.CanStart(); ++i) {
                    address = api.GetAddresses(pair.key, pair.secret).GetAddress(cur);
                    if (!address.cryptoAddress.isEmpty()) break;
                    if (i + 1 < limits.attempts) QThread::msleep(static_cast<unsigned long>(limits.pauseMs));
                }
                known = !address.cryptoAddress.isEmpty();
            }
            onCard([&](MonthlyFeeCard& c) {
                c.Edit17->setText(address.cryptoAddress);
                c.Edit18->setText(address.cryptoAddressTag);
                c.Image67->hide();
                c.Image69->hide();
                // addressRead_ stays true here, so the timer does not start another check for this
                // alone, which would ask for a new address again.
                if (!known) {
                    c.addressNotice->setText(kAddressNotYet);
                    c.addressNotice->show();
                }
                // A generated address without a tag closes the tag row; a known one keeps it.
                if (generated && known && address.cryptoAddressTag.isEmpty()) {
                    c.Label208->hide();
                    c.Edit18->hide();
                    c.Image68->hide();
                }
            });
        }
    }
    // Overwrites the unwrapped keys once the last call that needs them is done; a further exchange
    // call belongs above this line.
    pair.key.fill(QChar(u'0'));
    pair.secret.fill(QChar(u'0'));
    // Has to come last: followReads leaves the card alone until the finished number equals the
    // started one. An outdated check never records its number, because onCard drops it.
    onCard([this](MonthlyFeeCard& c) { c.finished_ = number_; });
}

// Gives out a reference to one function shared by every card, so assigning to it replaces the
// reload for all of them; an empty one makes Execute skip the reload.
std::function<void(ProgramState&, db::Database&)>& MonthlyFeeCard::settingsReload() {
    static std::function<void(ProgramState&, db::Database&)> reload = [](ProgramState& s, db::Database& d) {
        settings::Load_Options(s, d);
    };
    return reload;
}

// ---- The card --------------------------------------------------------------------------------

MonthlyFeeCard::MonthlyFeeCard(TForm94* window, QWidget* card)
    : MonthlyFeeCard(window, card,
                     MonthlyFeeHost{TMonthlyFeeThread::Id(), QStringLiteral("Consumer account - "),
                                    [window]() -> db::Database& { return window->databaseInUse(); }}) {}

// host_ has to be set before build, which takes the name of the balance read from it.
MonthlyFeeCard::MonthlyFeeCard(QObject* owner, QWidget* card, MonthlyFeeHost host)
    : QObject(owner), host_(std::move(host)) {
    build(card);
}

void MonthlyFeeCard::build(QWidget* card) {
    auto* l = new QVBoxLayout(card);
    l->setSpacing(4);
    Label193 = feeLabel("Label193", QStringLiteral("Monthly fee"), card);
    Label195 = feeLabel("Label195", QStringLiteral("xxx XRP"), card);
    l->addWidget(Label193);
    l->addWidget(Label195);
    l->addWidget(feeLabel("Label196", QStringLiteral("Paid at"), card));
    l->addWidget(feeLabel("Label197",
                       QStringLiteral("the first start of Free Trading / Consumer account  / Safe box application in a month"),
                       card));
    l->addWidget(feeLabel("Label206", QStringLiteral("or on the first execution of a payment order"), card));
    Label198 = feeLabel("Label198", QStringLiteral("transfered as "), card);
    l->addWidget(Label198);
    auto* grid = new QGridLayout;
    grid->addWidget(feeLabel("Label199", QStringLiteral("Current balance"), card), 0, 0);
    Label200 = feeLabel("Label200", {}, card);
    grid->addWidget(Label200, 0, 1);
    balanceNote = new platform::ReadNote(QStringLiteral("MonthlyFeeBalanceNote"), QStringLiteral("The balance"), card);
    balanceNote->setWordWrap(true);
    grid->addWidget(balanceNote, 0, 2);
    grid->addWidget(feeLabel("Label201", QStringLiteral("Recommended balance"), card), 1, 0);
    Label202 = feeLabel("Label202", {}, card);
    grid->addWidget(Label202, 1, 1);
    grid->setColumnStretch(1, 1);
    l->addLayout(grid);

    auto* warn = new QHBoxLayout;
    Image65 = new platform::IconLabel(QStringLiteral("Image65"), {}, card);
    Image65->setIcon(QString::fromLatin1(platform::symbol::kWarning), 22);
    Label203 = feeLabel("Label203", QStringLiteral("There is not enough balance to pay monthly fee."), card);
    warn->addWidget(Image65);
    warn->addWidget(Label203, 1);
    l->addLayout(warn);
    Label207 = feeLabel("Label207", QStringLiteral("Functions of the application are limited without paying a fee."), card);
    Label205 = feeLabel("Label205", QStringLiteral("You can sell another cryptocurrencies and buy "), card);
    Label204 = feeLabel("Label204", QStringLiteral("or deposit recommended balance to Your"), card);
    l->addWidget(Label207);
    l->addWidget(Label205);
    l->addWidget(Label204);

    auto* addr = new QGridLayout;
    Label194 = feeLabel("Label194", QStringLiteral("Address"), card);
    Edit17 = new QLineEdit(card);
    Edit17->setObjectName(QStringLiteral("Edit17"));
    Edit17->setReadOnly(true);
    Image66 = platform::makePicture(QStringLiteral("Image66"), QString::fromLatin1(platform::symbol::kCopy), card,
                                    QStringLiteral("Copy to clipboard"));
    Image67 = feeCopiedMark("Image67", card);
    Label208 = feeLabel("Label208", QStringLiteral("Address Tag"), card);
    Edit18 = new QLineEdit(card);
    Edit18->setObjectName(QStringLiteral("Edit18"));
    Edit18->setReadOnly(true);
    Image68 = platform::makePicture(QStringLiteral("Image68"), QString::fromLatin1(platform::symbol::kCopy), card,
                                    QStringLiteral("Copy to clipboard"));
    Image69 = feeCopiedMark("Image69", card);
    addr->addWidget(Label194, 0, 0);
    addr->addWidget(Edit17, 0, 1);
    addr->addWidget(Image66, 0, 2);
    addr->addWidget(Image67, 0, 3);
    addr->addWidget(Label208, 1, 0);
    addr->addWidget(Edit18, 1, 1);
    addr->addWidget(Image68, 1, 2);
    addr->addWidget(Image69, 1, 3);
    addr->setColumnStretch(1, 1);
    l->addLayout(addr);
    addressNotice = feeLabel("MonthlyFeeAddressNotice", {}, card);
    addressNotice->hide();
    l->addWidget(addressNotice);
    l->addStretch(1);
    // Only possible once all the widgets it goes through exist. The copied marks and the address
    // notice are not among them and were hidden one by one above.
    showWarning(false);

    connect(Image66, &platform::ClickLabel::clicked, this, &MonthlyFeeCard::Image66Click);
    connect(Image68, &platform::ClickLabel::clicked, this, &MonthlyFeeCard::Image68Click);
    // Takes the part before the first dot: "Form94.TMonthlyFeeThread.Execute" gives "Form94", so
    // the read is named "Form94.TMonthlyFeeBalanceRead.Execute". A host with another worker name
    // gets its own prefix.
    balanceReads_ = new workers::WindowRead(
        card, {124, host_.worker.slotText.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".TMonthlyFeeBalanceRead.Execute")});
    followTimer = platform::followWhileShown(card, 5000, QStringLiteral("MonthlyFeeFollowTimer"), [this] { followReads(); });
}

void MonthlyFeeCard::MonthlyFee() {
    ProgramState& state = ProgramState::current();
    if (!state.CanStart()) return;
    // Raising the number is what outdates an earlier check: its worker may still be running, but
    // what it hands over no longer reaches the card.
    const int number = ++*newest_;
    workers::Worker::Launch(new TMonthlyFeeThread(number, QPointer<MonthlyFeeCard>(this), newest_,
                                                  workers::WorkerEnv{&state, &host_.database()}, host_.worker));
}

// One tick, going from the cheapest answer to the dearest: leave a running check alone, repeat a
// failed one, judge the fee anew from cached prices, and only then ask the exchange for the
// balance.
void MonthlyFeeCard::followReads() {
    if (checksStarted() != checksFinished()) return;  // the check under way decides
    // A fee that could not be worked out earns a whole check only when the ticker list has been
    // replaced. With the same list followFee below still tries it.
    const bool pricesAgain =
        !feeComputed_ && exchange::ExchangeCaches::current().TickerList.snapshot() != checkedWith_;
    if (!balanceRead_ || !addressRead_ || pricesAgain) {
        MonthlyFee();
        return;
    }
    // No check shown yet, or none of a fee coin: nothing to follow.
    if (checksFinished() == 0 || checkedCoin_.isEmpty()) return;
    // The fee of the prices as they stand now: a shortfall it brings or takes
    // away is checked again.
    if (!followFee()) {
        MonthlyFee();
        return;
    }
    // The balance of the fee coin, read again at every tick: another client
    // may have spent it, or money arrived.
    const auto investor = ProgramState::current().Investor.snapshot();
    balanceReads_->setDatabase(&host_.database());
    // The read gets copies of the keys and the coin, so it touches neither the card nor the
    // program state off the window thread. The check number goes along to the answer, which is
    // dropped if a check began meanwhile.
    balanceReads_->start<std::optional<Decimal>>(
        [prefix = investor->prefix, ak = investor->AK_CA_ReadTrade, sc = investor->SC_CA_ReadTrade, cur = checkedCoin_] {
            return fees::readFeeCoinBalance(prefix, ak, sc, cur);
        },
        [this, cur = checkedCoin_, check = checksStarted()](std::optional<Decimal>& available) {
            // A check started since decides.
            if (checksStarted() != check || checksFinished() != check) return;
            followBalance(cur, available);
        },
        workers::WindowRead::Start::IfIdle);
}

// Works the fee out again without any exchange call and tells whether the warning still fits it.
// False asks the caller for a whole check: for instance, no warning is shown, prices move, and
// feeShortfall now holds for the balance shown.
bool MonthlyFeeCard::followFee() {
    ProgramState& state = ProgramState::current();
    const auto options = state.Options.snapshot();
    std::optional<Decimal> fee;
    try {
        fee = MyStrToFloat(Decipher(options->CA_FeeQuantity));
    } catch (const ConversionError&) {
        return true;  // the check decides what a fee that is no number shows
    }
    const CardFee worked = workOutCardFee(*options, Decipher(state.Investor.snapshot()->BankCurrency), checkedCoin_,
                                          *fee, exchange::ExchangeCaches::current());
    // Noted on every tick, so that followReads compares with the prices last tried and not with
    // those of the last whole check.
    checkedWith_ = worked.tickers;
    if (worked.required != required_) showRequired(worked.required, checkedCoin_);
    // Without a shown balance there is nothing to judge the fee by, so the warning is left as it
    // is.
    return !shownBalance_ || feeShortfall(required_, *shownBalance_) == warned_;
}

void MonthlyFeeCard::showRequired(const std::optional<Decimal>& required, const QString& cur) {
    feeComputed_ = required.has_value();
    required_ = required;
    // The recommended balance is twice the fee: 12.5 required shows as 25. The shortfall is judged
    // on required_ itself, not on this doubled figure.
    Label202->setText(required ? MyFloatToStr(*required * Decimal(2)) + QLatin1Char(' ') + cur : kCannotCompute);
}

void MonthlyFeeCard::followBalance(const QString& cur, const std::optional<Decimal>& available) {
    // The answer is for a coin the card no longer shows.
    if (cur != checkedCoin_) return;
    // Emptied by a failed read, which keeps followFee from judging a shortfall. balanceRead_ is
    // left alone, so the next tick repeats just this read and not the whole check.
    shownBalance_ = available;
    if (!available) {
        // The balance read before stays, marked as not current, and no
        // shortfall is judged on it until a pass reads it again.
        platform::showFigure(Label200, cur, std::nullopt);
        balanceNote->readEnded(false);
        // Sets warned_ back to false too, so a shortfall found by the next good read differs from
        // it and starts a check that brings the warning and the address back.
        if (warned_) {
            showWarning(false);
            addressNotice->hide();
        }
        return;
    }
    // The shortfall comes or goes (by the balance, or by the fee the pass
    // worked out again): checked again, the warning and the address to pay
    // it to with it.
    if (feeShortfall(required_, *available) != warned_) {
        // The new balance is not drawn here, as the check clears the card and shows its own
        // figures.
        MonthlyFee();
        return;
    }
    platform::showFigure(Label200, cur, MyFloatToStr(*available) + QLatin1Char(' ') + cur);
    balanceNote->readEnded(true);
}

void MonthlyFeeCard::clear(const QString& fee, const QString& feeCoin) {
    // Taken as good until a later stage of the check reports otherwise, so a failure of the check
    // before does not trigger another one.
    balanceRead_ = feeComputed_ = addressRead_ = true;
    Edit17->clear();
    Edit18->clear();
    Image67->hide();
    Image69->hide();
    addressNotice->hide();
    showWarning(false);
    // Each check is a new showing: nothing of an earlier one is kept.
    shownBalance_.reset();
    platform::clearFigure(Label200);
    balanceNote->reset();
    Label195->setText(fee);
    Label198->setText(QStringLiteral("transfered as ") + feeCoin);
}

void MonthlyFeeCard::showFigures(const std::optional<Decimal>& available, const std::optional<Decimal>& required,
                                 const QString& cur) {
    platform::showFigure(Label200, cur,
                         available ? std::optional<QString>(MyFloatToStr(*available) + QLatin1Char(' ') + cur)
                                   : std::nullopt);
    balanceNote->readEnded(available.has_value());
    // False sends followReads into a whole check at its next tick, unlike a failed read in
    // followBalance.
    balanceRead_ = available.has_value();
    shownBalance_ = available;
    // From here on followReads has a coin to follow; an empty one, when the settings name none,
    // keeps it from reading balances.
    checkedCoin_ = cur;
    showRequired(required, cur);
    Label205->setText(QStringLiteral("You can sell another cryptocurrencies and buy ") + cur.toUpper());
}

void MonthlyFeeCard::showWarning(bool on) {
    // Compared with feeShortfall to find out whether the shortfall came or went, so the warning
    // has to be switched through this method and not by the widgets alone.
    warned_ = on;
    for (QWidget* x : std::initializer_list<QWidget*>{Image65, Label203, Label207, Label205, Label204, Label194,
                                                      Edit17, Image66, Label208, Edit18, Image68})
        x->setVisible(on);
}

// Without this a mark stays until the other text is copied or a check clears the card.
void MonthlyFeeCard::hideCopyMarks() {
    Image67->hide();
    Image69->hide();
}

// Copies the address as shown, and logs it only for a host that gave a log prefix. The clipboard
// holds one text, so the tag's mark goes when the address's appears.
void MonthlyFeeCard::Image66Click() {
    if (!host_.logPrefix.isEmpty())
        platform::logActivity(host_.logPrefix + QStringLiteral("Monthly fee - Address to clipboard command"));
    QApplication::clipboard()->setText(Edit17->text());
    Image67->show();
    Image69->hide();
}

// The counterpart for the tag: its mark replaces the address's, as the tag has replaced the
// address on the clipboard.
void MonthlyFeeCard::Image68Click() {
    if (!host_.logPrefix.isEmpty())
        platform::logActivity(host_.logPrefix + QStringLiteral("Monthly fee - Address Tag to clipboard command"));
    QApplication::clipboard()->setText(Edit18->text());
    Image67->hide();
    Image69->show();
}

} // namespace consumer_account
