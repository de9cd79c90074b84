// Windows judge the figures of the shared reads by those reads as the last
// pass left them, whatever held when they were opened or the coin chosen.
// With the sandbox's currencies answer lacking txFee at one pass and whole
// at the next, the consumer account's New payment and New encashment cards
// refuse while the blockchain fee is not read and are current again at the
// next tick of the follow timer each card runs while it shows (the tick
// brought forward, never a timer the card did not start), with nothing
// chosen again, and store the fee they show; the free-trading withdrawal
// window computes its fee at the next amount with the fee coin's minimum of
// the read current then.
// With the markets answer lacking minTradeSize, a card opened, its coin
// chosen and an amount typed says so once, in its note, never by a box, and
// keeps every digit typed.
// With the currencies or the prices read failing (answering 500) while a
// card shows confirmed figures, neither card stores an order on them: an
// order given before the card's tick is refused after "Yes" with the read's
// reason, the tick marks the fees and says it in the note, and one pass and
// one tick after the read answers again the order is stored with the fees of
// that read.
// With the currencies read failing (answering 500), no coin is withdrawn on
// the currencies it held: free trading's Withdraw on the selection, the
// holdings' Withdraw and the Withdraw of the swap-balance, deposit-
// distribution and safe-box balances, clicked before the window's tick, say
// why and open nothing; the tick greys them, their alert saying why; one pass
// and one tick after the read answers again, Withdraw opens the withdrawal
// window of the coin after the mailed code. The swap-balance statement passes
// no coin meanwhile; it runs its control when it opens, and opened again
// after the read answers it confirms.
// The figures an amount is judged by follow their source while the window
// shows: money arriving, another client's payment reserving part of it, or a
// coin's blockchain fee changing (or no longer given) shows as current within
// one pass, and the amount is judged by the new figure; a read failing at a
// tick marks what was read before and refuses on it, and a restore reads at
// once. So does the balance of the monthly fee's coin in the monthly fee
// window and the Monthly fee cards of the consumer account and the safe box:
// money arriving takes the shortfall's warning and deposit address away
// within one pass, another client spending it brings them.
#include "journeys_fixture.h"

#include "consumer_account/deposit_rules.h"
#include "consumer_account/encashment_card.h"
#include "consumer_account/monthly_fee_card.h"
#include "core/investor.h"
#include "core/withdrawal_alert_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/regular_saving_balance.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "products/account_cards.h"
#include "products/balance_statement_windows.h"
#include "products/safe_box_window.h"
#include "shell/fees_window.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/payment_card_rules.h"
#include "consumer_account/service_fee.h"
#include "consumer_account/templates.h"
#include "funds/fee_calculation_window.h"
#include "funds/withdrawal_fee.h"
#include "platform/read_state.h"
#include "support/guard.h"
#include "support/held_statement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace apptest {
namespace {

using consumer_account::kBlockchainFeeNotRead;
using consumer_account::kFeeNotComputedMessage;
using consumer_account::kMinTradeSizeUnreadable;
using testing_support::SandboxTrap;

// A Withdraw command as the test drives it, its coin chosen.
struct Withdraw {
    QWidget* command = nullptr;
    QTimer* follow = nullptr;                // the window's comparison with the currencies read
    std::function<QStringList()> reasons;   // what its withdrawal alert lists
    QString window;                          // the withdrawal window it opens after the code
};

// One card as the test drives it.
struct Card {
    QLabel* fee = nullptr;    // "Fee >="
    QLabel* note = nullptr;   // what the shared reads did not give
    QTimer* follow = nullptr; // the card's comparison with the shared reads
    QCheckBox* confirm = nullptr;
    const platform::MenuEntry* add = nullptr;  // "Add for signature"
    std::function<QStringList()> checks;
    QString coin;
    QString stored;  // the message after "Add for signature"
};

class FiguresFollow : public Journeys {
protected:
    static QString table() { return db::Schema::physicalName(QStringLiteral("CAWithdrawal")); }
    void onGet(const char* relative, SandboxTrap trap) {
        trap.method = "GET";
        ex.setTrap(ex.path(QString::fromLatin1(relative)), trap);
    }
    // A pass of the currencies refresh, as its worker runs it.
    static void currenciesPass() { exchange::RefreshCurrencies(exchange::ExchangeCaches::current()); }
    static void marketsPass() { exchange::RefreshMarkets(exchange::ExchangeCaches::current()); }
    static void tickersPass() { exchange::RefreshTickers(exchange::ExchangeCaches::current()); }

    consumer_account::PaymentCard* openPayment() {
        auto* ca = platform::forms().get<TForm94>();
        consumer_account::PaymentCard* pay = ca->payment;
        EXPECT_TRUE(click(ca->entry(consumer_account::Entry::NewPayment).caption));
        EXPECT_TRUE(waitUntil([&] { return pay->ComboBox3->count() == 3 && pay->ComboBox2->count() > 0; }, 20000))
            << said();
        return pay;
    }
    consumer_account::EncashmentCard* openEncashment() {
        auto* ca = platform::forms().get<TForm94>();
        consumer_account::EncashmentCard* en = ca->encashment;
        EXPECT_TRUE(click(ca->entry(consumer_account::Entry::NewEncashment).caption));
        EXPECT_TRUE(waitUntil(
            [&] { return en->ComboBox5->count() > 0 && en->ComboBox7->count() > 0 && en->controlsEnabled(); }, 20000))
            << said();
        return en;
    }
    Card cardOf(consumer_account::PaymentCard* pay) {
        return {pay->Label68, pay->feeNote, pay->followTimer, pay->CheckBox2, &pay->addForSignature,
                [pay] { return pay->messages(); }, QStringLiteral("BTC"), QStringLiteral("Payment sent for signature")};
    }
    Card cardOf(consumer_account::EncashmentCard* en) {
        return {en->LabelFee, en->feeNote, en->followTimer, en->CheckBox3, &en->addForSignature,
                [en] { return en->checkMessages; }, QStringLiteral("BTC"), QStringLiteral("Encashment sent for signature")};
    }

    // Every line of a note can be read: it is as tall as its text needs at
    // its width, and no other widget shown in its window covers it.
    static void expectReadable(QLabel* note) {
        settle();
        ASSERT_TRUE(note->isVisible());
        EXPECT_GE(note->height(), note->heightForWidth(note->width())) << note->text().toStdString();
        QWidget* window = note->window();
        const QRect at(note->mapTo(window, QPoint()), note->size());
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (w == note || !w->isVisible() || w->isAncestorOf(note) || note->isAncestorOf(w)) continue;
            EXPECT_FALSE(QRect(w->mapTo(window, QPoint()), w->size()).intersects(at))
                << w->objectName().toStdString() << " covers the note";
        }
    }

    // The card refuses for the blockchain fee not read: no fee shown, the
    // note says why, the confirmation is off and stays without effect.
    void refusesForTheFee(const Card& c) {
        EXPECT_TRUE(c.checks().contains(kBlockchainFeeNotRead)) << c.checks().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(c.fee->text(), QString());
        EXPECT_FALSE(c.note->isHidden());
        EXPECT_TRUE(c.note->text().contains(kBlockchainFeeNotRead)) << c.note->text().toStdString();
        EXPECT_FALSE(c.confirm->isChecked()) << "confirmed fees that are no longer shown";
        ASSERT_TRUE(tick(c.confirm));
        EXPECT_FALSE(c.add->caption->isEnabled());
    }
    // The card is current: the fee shown, nothing said, and confirmed it
    // can be added for signature.
    void current(const Card& c) {
        EXPECT_FALSE(c.checks().contains(kBlockchainFeeNotRead)) << c.checks().join(QLatin1Char('|')).toStdString();
        EXPECT_NE(c.fee->text(), QString());
        EXPECT_TRUE(c.note->isHidden()) << c.note->text().toStdString();
        if (!c.confirm->isChecked()) {
            ASSERT_TRUE(tick(c.confirm));
        }
        EXPECT_TRUE(c.add->caption->isVisible() && c.add->caption->isEnabled())
            << c.checks().join(QLatin1Char('|')).toStdString() << " / " << said();
    }

    // With the card open on its coin (chosen while the last pass's answer
    // lacked txFee) and an amount typed: the answers whole again, a pass and
    // one tick make it current; lacking again, it refuses again; whole,
    // "Add for signature" stores the amount with the fee read.
    void followsTheCurrencies(const Card& c, const Decimal& amount) {
        ASSERT_NO_FATAL_FAILURE(refusesForTheFee(c));
        ex.clearTraps();
        currenciesPass();
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(c.follow));
        ASSERT_NO_FATAL_FAILURE(current(c));

        onGet("currencies", SandboxTrap::missingKey(QStringLiteral("txFee")));
        currenciesPass();
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(c.follow));
        ASSERT_NO_FATAL_FAILURE(refusesForTheFee(c));

        ex.clearTraps();
        currenciesPass();
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(c.follow));
        ASSERT_NO_FATAL_FAILURE(current(c));
        const qint64 before = maxId(table());
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(c.add->caption));
        ASSERT_TRUE(saysSince(from, c.stored, 20000)) << said();
        ASSERT_GT(maxId(table()), before);
        const exchange::Figure fee = exchange::ExchangeCaches::current().CurrencyList.snapshot()->GetCurrency(c.coin).TxFee;
        ASSERT_TRUE(fee.has_value());
        // c3: the amount with the blockchain fee read.
        EXPECT_EQ(testing_support::storedRows(fixture.open(), table(), QStringLiteral("c2,c3"), QStringLiteral("id = ?"),
                                              {maxId(table())}),
                  (QList<StoredRow>{{Stored::text(Encipher(c.coin)),
                                     Stored::text(Encipher(consumer_account::AmountText(amount + *fee)))}}));
    }

    // Withdraw, its coin chosen while the currencies read answered: the read
    // fails, and Withdraw clicked before the window's tick says why and opens
    // nothing (no code window, no withdrawal window); the tick greys it, its
    // alert giving the reason. The read answering again, a pass and one tick
    // give it back, and it opens the withdrawal window of `coin` after the
    // mailed code.
    void withdrawFollowsTheCurrencies(const Withdraw& w, const QString& coin) {
        ASSERT_TRUE(w.command->isEnabled()) << w.reasons().join(QLatin1Char('|')).toStdString();
        onGet("currencies", SandboxTrap::answer(500));
        currenciesPass();
        const QString refusal = exchange::CurrenciesRefusal(exchange::ExchangeCaches::current());
        ASSERT_TRUE(
            refusal.startsWith(exchange::kCurrenciesWhat + QStringLiteral(" could not be read from the exchange; shown as read at ")))
            << refusal.toStdString();
        auto* code = platform::forms().get<TForm52>();
        const qsizetype from = fakes().dialogs.texts().size(), runs = ranModally.size();
        ASSERT_TRUE(click(w.command)) << said();
        ASSERT_TRUE(saysSince(from, refusal)) << said();
        settle();
        EXPECT_FALSE(code->isVisible()) << "a code was asked for";
        EXPECT_FALSE(ranModally.mid(runs).contains(w.window)) << said();

        ASSERT_NO_FATAL_FAILURE(runningTimerFires(w.follow));
        EXPECT_FALSE(w.command->isEnabled());
        EXPECT_TRUE(w.reasons().contains(refusal)) << w.reasons().join(QLatin1Char('|')).toStdString();

        ex.clearTraps();
        currenciesPass();
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(w.follow));
        ASSERT_TRUE(w.command->isEnabled()) << w.reasons().join(QLatin1Char('|')).toStdString();
        QString opened;
        onModal[w.window] = [&](QDialog* d) {
            opened = static_cast<WithdrawalWindow*>(d)->Coin;
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(w.command)) << said();
        ASSERT_NO_FATAL_FAILURE(enterCode(code, devdb::Demo().secondaryPassword));
        EXPECT_TRUE(waitUntil([&] { return !opened.isEmpty(); }, 20000)) << said();
        onModal.erase(w.window);
        EXPECT_EQ(opened, coin);
    }
    // The Withdraw of a product account's balances.
    static Withdraw accountWithdraw(account::AccountCards* cards, const char* window) {
        return {cards->withdrawCommand, cards->followTimer, [cards] { return cards->lastCheck.withdrawReasons; },
                QString::fromLatin1(window)};
    }
    static QStringList withdrawalAlert() { return platform::forms().get<TForm98>()->Reasons(); }

};

TEST_F(FiguresFollow, ABlockchainFeeReadAgainIsCurrentWithinOnePassWithNothingChosenAgain) {
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    // The coins are chosen after a pass whose answer lacked every txFee.
    onGet("currencies", SandboxTrap::missingKey(QStringLiteral("txFee")));
    currenciesPass();
    {
        SCOPED_TRACE("New payment");
        consumer_account::PaymentCard* pay = openPayment();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("BTC")));
        settle();  // the coin's balance read off the window thread
        ASSERT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.03")));
        settle();
        ASSERT_NO_FATAL_FAILURE(followsTheCurrencies(cardOf(pay), Decimal::parse(u"0.03").value()));
    }
    onGet("currencies", SandboxTrap::missingKey(QStringLiteral("txFee")));
    currenciesPass();
    {
        SCOPED_TRACE("New encashment");
        consumer_account::EncashmentCard* en = openEncashment();
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(testing_support::choose(en->ComboBox7, QStringLiteral("BTC")));
        ASSERT_TRUE(retype(en->NumberBox2, QStringLiteral("0.03")));
        settle();
        ASSERT_NO_FATAL_FAILURE(followsTheCurrencies(cardOf(en), Decimal::parse(u"0.03").value()));
    }
}

// Each card, its coin chosen, an amount typed and its fees confirmed, with a
// shared read its figures come from failing: the currencies (every coin's
// blockchain fee) and the prices (a coin whose service fee is converted into
// the fee coin, BTC).
TEST_F(FiguresFollow, NoOrderIsStoredOnFiguresOfASharedReadThatFails) {
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    currenciesPass();
    tickersPass();
    marketsPass();
    const struct {
        const char* name;
        bool encashment;
        const char* coin;
        const char* amount;
        const char* path;  // the read that answers 500
        void (*pass)();
        QString what;
        Shared<exchange::SharedReadState>& state;
    } rows[] = {
        {"New payment, the currencies fail", false, "BTC", "0.03", "currencies", currenciesPass, exchange::kCurrenciesWhat,
         caches.CurrenciesState},
        {"New payment, the prices fail", false, "ETH", "0.1", "markets/tickers*", tickersPass, exchange::kTickersWhat,
         caches.TickersState},
        {"New encashment, the currencies fail", true, "BTC", "0.03", "currencies", currenciesPass,
         exchange::kCurrenciesWhat, caches.CurrenciesState},
        {"New encashment, the prices fail", true, "LTC", "3", "markets/tickers*", tickersPass, exchange::kTickersWhat,
         caches.TickersState},
    };
    // Each row runs from whole reads, whatever an earlier row left.
    const auto orderOn = [&](const auto& row) {
        ex.clearTraps();
        currenciesPass();
        tickersPass();
        const QString coin = QLatin1String(row.coin);
        Card c;
        if (row.encashment) {
            consumer_account::EncashmentCard* en = openEncashment();
            ASSERT_TRUE(en->ComboBox7->count() > 0 && en->controlsEnabled());
            ASSERT_TRUE(testing_support::choose(en->ComboBox7, coin));
            ASSERT_TRUE(retype(en->NumberBox2, QLatin1String(row.amount)));
            c = cardOf(en);
        } else {
            consumer_account::PaymentCard* pay = openPayment();
            ASSERT_TRUE(pay->ComboBox2->count() > 0);
            ASSERT_TRUE(testing_support::choose(pay->ComboBox2, coin));
            settle();  // the coin's balance read off the window thread
            ASSERT_TRUE(retype(pay->NumberBox1, QLatin1String(row.amount)));
            c = cardOf(pay);
        }
        c.coin = coin;
        settle();
        ASSERT_NO_FATAL_FAILURE(current(c));
        EXPECT_EQ(platform::figureState(c.fee), platform::FigureState::Current);

        // The read fails; the order given before the card's tick: "Yes",
        // then its reason, and nothing stored.
        onGet(row.path, SandboxTrap::answer(500));
        row.pass();
        const QString refusal = exchange::SharedReadRefusal(row.what, row.state.get());
        ASSERT_TRUE(refusal.startsWith(row.what + QStringLiteral(" could not be read from the exchange; shown as read at ")))
            << refusal.toStdString();
        const qint64 before = maxId(table());
        qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(c.add->caption));
        ASSERT_TRUE(saysSince(from, refusal, 20000)) << said();
        settle();
        EXPECT_EQ(maxId(table()), before);

        // The tick: the fees marked, the note and the checks say why, and
        // confirmed again nothing can be added.
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(c.follow));
        EXPECT_EQ(platform::figureState(c.fee), platform::FigureState::NotCurrent);
        EXPECT_NE(c.fee->text(), QString());
        EXPECT_FALSE(c.note->isHidden());
        EXPECT_EQ(c.note->text(), refusal);
        ASSERT_NO_FATAL_FAILURE(expectReadable(c.note));
        EXPECT_TRUE(c.checks().contains(refusal)) << c.checks().join(QLatin1Char('|')).toStdString();
        if (!c.confirm->isChecked()) ASSERT_TRUE(tick(c.confirm));
        EXPECT_FALSE(c.add->caption->isVisible() && c.add->caption->isEnabled());
        from = fakes().dialogs.texts().size();
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(c.follow));
        EXPECT_EQ(fakes().dialogs.texts().mid(from), QStringList()) << "a box per tick";

        // Answering again: one pass and one tick, and the order is stored
        // with the blockchain fee of that read.
        ex.clearTraps();
        row.pass();
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(c.follow));
        ASSERT_NO_FATAL_FAILURE(current(c));
        EXPECT_EQ(platform::figureState(c.fee), platform::FigureState::Current);
        from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(c.add->caption));
        ASSERT_TRUE(saysSince(from, c.stored, 20000)) << said();
        ASSERT_GT(maxId(table()), before);
        const exchange::Figure fee = caches.CurrencyList.snapshot()->GetCurrency(coin).TxFee;
        ASSERT_TRUE(fee.has_value());
        EXPECT_EQ(testing_support::storedRows(fixture.open(), table(), QStringLiteral("c2,c3"), QStringLiteral("id = ?"),
                                              {maxId(table())}),
                  (QList<StoredRow>{{Stored::text(Encipher(coin)),
                                     Stored::text(Encipher(consumer_account::AmountText(
                                         *Decimal::parse(QString::fromLatin1(row.amount)) + *fee)))}}));
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        orderOn(row);
    }
}

// The markets answer without minTradeSize: opening each card, choosing a
// coin whose service fee is converted into the fee coin (its minimum trade
// size needed) and typing an amount show no box; the card's note says it once, the
// fee is not worked out (nothing can be stored), and the amount is what was
// typed. The markets whole again, the next tick after their pass clears it
// and the amount stays.
TEST_F(FiguresFollow, AMinimumTradeSizeNotReadIsSaidInTheNoteAndTypingIsKept) {
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    const auto lacking = [&](const Card& c, const std::function<void()>& typeAmount,
                             const std::function<bool()>& amountKept) {
        onGet("markets", SandboxTrap::missingKey(QStringLiteral("minTradeSize")));
        marketsPass();
        const qsizetype from = fakes().dialogs.texts().size();
        typeAmount();
        settle();
        EXPECT_FALSE(fakes().dialogs.texts().mid(from).contains(kMinTradeSizeUnreadable)) << said();
        EXPECT_TRUE(amountKept());
        EXPECT_FALSE(c.note->isHidden());
        EXPECT_EQ(c.note->text(), kMinTradeSizeUnreadable);
        EXPECT_TRUE(c.checks().contains(kFeeNotComputedMessage)) << c.checks().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(tick(c.confirm));
        EXPECT_FALSE(c.add->caption->isEnabled());

        ex.clearTraps();
        marketsPass();
        ASSERT_NO_FATAL_FAILURE(runningTimerFires(c.follow));
        EXPECT_TRUE(c.note->isHidden()) << c.note->text().toStdString();
        EXPECT_FALSE(c.checks().contains(kFeeNotComputedMessage)) << c.checks().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(amountKept());
        EXPECT_FALSE(fakes().dialogs.texts().mid(from).contains(kMinTradeSizeUnreadable)) << said();
    };
    {
        SCOPED_TRACE("New payment");
        consumer_account::PaymentCard* pay = nullptr;
        ASSERT_NO_FATAL_FAILURE(lacking(
            cardOf(platform::forms().get<TForm94>()->payment),
            [&] {
                pay = openPayment();
                EXPECT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("ETH")));
                settle();
                EXPECT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.0125")));
            },
            [&] { return pay && pay->NumberBox1->text() == QStringLiteral("0.0125"); }));
    }
    {
        SCOPED_TRACE("New encashment");
        consumer_account::EncashmentCard* en = nullptr;
        ASSERT_NO_FATAL_FAILURE(lacking(
            cardOf(platform::forms().get<TForm94>()->encashment),
            [&] {
                en = openEncashment();
                EXPECT_TRUE(testing_support::choose(en->ComboBox7, QStringLiteral("LTC")));
                EXPECT_TRUE(retype(en->NumberBox2, QStringLiteral("0.0375")));
            },
            [&] { return en && en->NumberBox2->value() == 0.0375; }));
    }
}

// A window whose figures follow their source, as the table walks it.
struct Follower {
    QTimer* follow = nullptr;                    // the window's follower
    std::function<void(int round)> change;       // the source changes for round n
    std::function<void()> pass;                  // the shared read's pass it comes through (none: the window's own read)
    std::function<void(int round)> current;      // round n's figures shown as current, the amount judged by them
    QString failing;                             // the read failing at a tick (with its pass, a shared read's)
    std::function<void(int round)> marked;       // what it shows and refuses while that read fails
};

TEST_F(FiguresFollow, MoneyArrivingOrAFeeChangingIsCurrentWithinOnePassAndJudgesTheAmount) {
    // The safe-box password opens the safe box beside the other products.
    signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7"));
    ASSERT_FALSE(HasFatalFailure());
    const QString consumerKey = testing_support::demoSandboxAccount(2).key;
    const QString savingsKey = testing_support::demoSandboxAccount(6).key;
    const QString eth = QStringLiteral("ETH"), ltc = QStringLiteral("LTC");
    // The sandbox's LTC answered with the blockchain fee `fee` (none: without it).
    const auto answerLtcFee = [this](const std::optional<QString>& fee) {
        for (const QJsonValue& c : ex.exchange().currencies()) {
            QJsonObject currency = c.toObject();
            if (currency.value(QStringLiteral("symbol")).toString() != QLatin1String("LTC")) continue;
            if (fee) currency.insert(QStringLiteral("txFee"), *fee);
            else currency.remove(QStringLiteral("txFee"));
            ex.exchange().putCurrency(currency);
        }
    };
    // The LTC row of the blockchain fees' list: fee and minimal withdrawal.
    const auto ltcRow = [](TForm51* fees) -> std::pair<QString, QString> {
        for (int r = 0; r < fees->StringGrid1->rowCount(); ++r)
            if (fees->StringGrid1->item(r, 0) && fees->StringGrid1->item(r, 0)->text() == QLatin1String("LTC"))
                return {fees->StringGrid1->item(r, 1)->text(), fees->StringGrid1->item(r, 2)->text()};
        return {QStringLiteral("no row"), QStringLiteral("no row")};
    };
    // The blockchain fees opened from the Utilities toolbar on their list, LTC chosen.
    const auto openFees = [&](const std::function<void(TForm51*)>& inside) {
        auto* utilities = platform::forms().get<TForm141>();
        auto* fees = platform::forms().get<TForm51>();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::utilities, utilities, utilities->Fees, fees));
        ASSERT_TRUE(click(fees->menu.entries[0].caption)) << said();
        settle();
        ASSERT_TRUE(testing_support::choose(fees->ComboBox1, ltc));
        settle();
        inside(fees);
        EXPECT_TRUE(click(fees->closeEntry.caption));
    };
    // LTC's fee in round n: 0.05, 0.06, 0.07 (its minimal withdrawal four times it).
    const auto ltcFee = [](int round) { return QStringLiteral("0.0%1").arg(4 + round); };
    const auto ltcMinimum = [ltcFee](int round) { return FloatToStr(*Decimal::parse(ltcFee(round)) * Decimal(4)); };
    const auto pricesNotRead = [](TForm51* fees) {
        EXPECT_FALSE(fees->pricesNote->isHidden());
        EXPECT_TRUE(fees->pricesNote->text().startsWith(QStringLiteral("The prices could not be read; shown as read at ")))
            << fees->pricesNote->text().toStdString();
    };

    const auto openConsumerAccount = [&] {
        auto* daily = platform::forms().get<TForm133>();
        ASSERT_NO_FATAL_FAILURE(
            openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, platform::forms().get<TForm94>()));
    };
    // The sandbox's BTC answered with the blockchain fee of round n: 0.01 (its
    // minimal amount 0.04, above the 0.03 typed), then 0.001 (0.004).
    const auto btcFee = [](int round) { return round == 1 ? QStringLiteral("0.01") : QStringLiteral("0.001"); };
    const auto answerBtcFee = [this](const QString& fee) {
        for (const QJsonValue& c : ex.exchange().currencies()) {
            QJsonObject currency = c.toObject();
            if (currency.value(QStringLiteral("symbol")).toString() != QLatin1String("BTC")) continue;
            currency.insert(QStringLiteral("txFee"), fee);
            ex.exchange().putCurrency(currency);
        }
    };
    const auto btcMinAmount = [btcFee](int round) { return FloatToStr(*Decimal::parse(btcFee(round)) * Decimal(4)); };
    // An order card on BTC, 0.03 typed and confirmed on the fee the card
    // showed: the fee changes; within one pass and one tick the card shows
    // the new fee, the confirmation given on the old one is cleared, and the
    // amount is judged by it (under the new minimum in round 1, within it in
    // round 3); the currencies read failing, the fees shown before are
    // marked and nothing is paid on them.
    const auto cardFollowsTheFee = [&](const Card& c, QLabel* minAmount, const QString& belowMinimum) {
        return Follower{
            c.follow, [answerBtcFee, btcFee](int round) { answerBtcFee(btcFee(round)); }, currenciesPass,
            [&, c, minAmount, belowMinimum](int round) {
                EXPECT_EQ(minAmount->text(), btcMinAmount(round));
                EXPECT_EQ(platform::figureState(c.fee), platform::FigureState::Current);
                EXPECT_FALSE(c.confirm->isChecked()) << "confirmed fees that are no longer shown";
                if (round == 1) {
                    EXPECT_TRUE(c.checks().contains(belowMinimum)) << c.checks().join('|').toStdString();
                    ASSERT_TRUE(tick(c.confirm));
                    EXPECT_FALSE(c.add->caption->isEnabled());
                    return;
                }
                EXPECT_FALSE(c.checks().contains(belowMinimum)) << c.checks().join('|').toStdString();
                ASSERT_TRUE(tick(c.confirm));
                EXPECT_TRUE(c.add->caption->isVisible() && c.add->caption->isEnabled())
                    << c.checks().join('|').toStdString();
            },
            QStringLiteral("currencies"),
            [&, c, minAmount](int) {
                EXPECT_EQ(minAmount->text(), btcMinAmount(1));
                EXPECT_EQ(platform::figureState(c.fee), platform::FigureState::NotCurrent);
                if (!c.confirm->isChecked()) ASSERT_TRUE(tick(c.confirm));
                EXPECT_FALSE(c.add->caption->isVisible() && c.add->caption->isEnabled());
            }};
    };

    // The monthly fee is paid from the consumer account in the fee coin.
    const QString feeCoin = Decipher(running->Options.snapshot()->FeeCurrency).toUpper();
    const auto feeCoinBalance = [this, consumerKey, feeCoin](const Decimal& balance) {
        ex.exchange().setBalance(consumerKey, feeCoin, balance, balance);
    };
    // The fee coin's balance in round n of a view of the monthly fee opened
    // short of `fee` (`shortFirst`): money arriving (three fees), then spent
    // by another client down to one unit of the eighth decimal short of the
    // fee; opened with enough, the other way round.
    struct FeeRounds {
        Decimal fee;
        bool shortFirst;
        bool isShort(int round) const { return (round == 1) != shortFirst; }
        Decimal at(int round) const { return isShort(round) ? fee - *Decimal::parse(u"0.00000001") : fee * Decimal(3); }
    };
    // The monthly fee window over the free-trading desk.
    const auto feeWindowFollows = [&](const std::function<void(const Follower&)>& inside, bool shortFirst) {
        auto* ft = platform::forms().get<TForm77>();
        feeCoinBalance(shortFirst ? Decimal() : Decimal(100));
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        inModal<TForm88>(
            QStringLiteral("Form88"), [&] { EXPECT_TRUE(click(ft->monthlyFee.caption)) << said(); },
            [&](TForm88* w) {
                ASSERT_TRUE(w->view().fee.has_value());
                ASSERT_TRUE(w->view().available.has_value());
                ASSERT_EQ(w->view().shortfall, shortFirst);
                const FeeRounds rounds{*w->view().fee, shortFirst};
                // The balance of round n shown (current or marked).
                const auto balanceOf = [w, rounds](int round) {
                    EXPECT_EQ(w->Label7->text(), MyFloatToStr(rounds.at(round)) + QLatin1Char(' ') + w->view().coin);
                };
                inside({w->followTimer, [&, rounds](int round) { feeCoinBalance(rounds.at(round)); },
                        {},
                        [w, rounds, balanceOf](int round) {
                            balanceOf(round);
                            EXPECT_EQ(platform::figureState(w->Label7), platform::FigureState::Current);
                            EXPECT_TRUE(w->balanceNote->isHidden()) << w->balanceNote->text().toStdString();
                            // "There is not enough balance to pay monthly fee." and the address to pay it to.
                            const bool shortfall = rounds.isShort(round);
                            EXPECT_EQ(w->view().shortfall, shortfall);
                            EXPECT_EQ(w->Label10->isHidden(), !shortfall);
                            EXPECT_EQ(w->Label18->isHidden(), !shortfall);
                            if (shortfall) EXPECT_NE(w->Label18->text(), QString());
                        },
                        QStringLiteral("balances"),
                        [w, balanceOf](int) {
                            // The balance read before, marked, and no shortfall judged on it.
                            balanceOf(1);
                            EXPECT_EQ(platform::figureState(w->Label7), platform::FigureState::NotCurrent);
                            EXPECT_TRUE(w->balanceNote->text().startsWith(
                                QStringLiteral("The balance could not be read; shown as read at ")))
                                << w->balanceNote->text().toStdString();
                            EXPECT_TRUE(w->Label10->isHidden());
                        }});
            });
    };
    // The Monthly fee card of the consumer account or of the safe box, opened
    // once its check has finished.
    const auto openFeeCard = [&](bool safeBox, consumer_account::MonthlyFeeCard*& card) {
        auto* daily = platform::forms().get<TForm133>();
        if (safeBox) {
            auto* box = platform::forms().get<TForm136>();
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                              [box] { return box->cards->loadsRunning() == 0; }));
            ASSERT_TRUE(click(box->menu.find(QStringLiteral("Monthly fee")).caption)) << said();
            card = box->findChild<consumer_account::MonthlyFeeCard*>();
        } else {
            ASSERT_NO_FATAL_FAILURE(openConsumerAccount());
            auto* ca = platform::forms().get<TForm94>();
            ASSERT_TRUE(click(ca->entry(consumer_account::Entry::MonthlyFee).caption)) << said();
            card = ca->monthlyFee;
        }
        ASSERT_TRUE(card);
        ASSERT_TRUE(waitUntil([card] { return card->checksStarted() > 0 && card->checksFinished() == card->checksStarted(); },
                              20000))
            << said();
        settle();
    };
    const auto feeCardFollows = [&](const std::function<void(const Follower&)>& inside, bool shortFirst, bool safeBox) {
        feeCoinBalance(shortFirst ? Decimal() : Decimal(100));
        consumer_account::MonthlyFeeCard* card = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFeeCard(safeBox, card));
        const auto checked = [card] { return card->checksStarted() > 0 && card->checksFinished() == card->checksStarted(); };
        // The fee the check worked out: half the recommended balance.
        const QString recommended = card->Label202->text();
        ASSERT_NE(recommended, consumer_account::kCannotCompute);
        const QString coin = recommended.section(QLatin1Char(' '), 1);
        ASSERT_EQ(coin, feeCoin);
        const FeeRounds rounds{MyStrToFloat(recommended.section(QLatin1Char(' '), 0, 0)) / Decimal(2), shortFirst};
        ASSERT_EQ(card->Label203->isHidden(), !shortFirst);
        const auto balanceOf = [card, rounds, coin](int round) {
            EXPECT_EQ(card->Label200->text(), MyFloatToStr(rounds.at(round)) + QLatin1Char(' ') + coin);
        };
        inside({card->followTimer, [&, rounds](int round) { feeCoinBalance(rounds.at(round)); },
                {},
                [card, rounds, balanceOf, checked](int round) {
                    // A shortfall that came or went is checked again.
                    ASSERT_TRUE(waitUntil(checked, 20000));
                    settle();
                    balanceOf(round);
                    EXPECT_EQ(platform::figureState(card->Label200), platform::FigureState::Current);
                    EXPECT_TRUE(card->balanceNote->isHidden()) << card->balanceNote->text().toStdString();
                    // "There is not enough balance to pay monthly fee." and the address to pay it to.
                    const bool shortfall = rounds.isShort(round);
                    EXPECT_EQ(card->Label203->isHidden(), !shortfall);
                    EXPECT_EQ(card->Edit17->isHidden(), !shortfall);
                    if (shortfall) EXPECT_NE(card->Edit17->text(), QString());
                },
                QStringLiteral("balances"),
                [card, balanceOf, checked](int) {
                    ASSERT_TRUE(waitUntil(checked, 20000));
                    // The balance read before, marked, and no shortfall judged on it.
                    balanceOf(1);
                    EXPECT_EQ(platform::figureState(card->Label200), platform::FigureState::NotCurrent);
                    EXPECT_TRUE(card->balanceNote->text().startsWith(
                        QStringLiteral("The balance could not be read; shown as read at ")))
                        << card->balanceNote->text().toStdString();
                    EXPECT_TRUE(card->Label203->isHidden());
                }});
    };

    // The card's fee of the prices as the last pass of the tickers left them
    // (the fee of 10 EUR in BTC), as the monthly fee window works it out.
    const auto feeOfThePrices = [this, feeCoin]() -> std::optional<Decimal> {
        const auto tickers = exchange::ExchangeCaches::current().TickerList.snapshot();
        return consumer_account::MF_CALCULATE_Ammount(*running->Options.snapshot(),
                                                      Decipher(running->Investor.snapshot()->BankCurrency), *tickers, feeCoin,
                                                      MyStrToFloat(Decipher(running->Options.snapshot()->CA_FeeQuantity)));
    };
    // BTC-EUR as the sandbox answers it when the row begins, and moved: its
    // prices times `factor`.
    const QString btcEur = QStringLiteral("BTC-EUR");
    struct Ticker {
        Decimal last, bid, ask;
    };
    const auto btcEurNow = [this, btcEur] {
        Ticker t;
        for (const QJsonValue& v : ex.exchange().tickers()) {
            const QJsonObject o = v.toObject();
            if (o.value(QStringLiteral("symbol")).toString() != btcEur) continue;
            t.last = Decimal::parse(o.value(QStringLiteral("lastTradeRate")).toString()).value_or(Decimal());
            t.bid = Decimal::parse(o.value(QStringLiteral("bidRate")).toString()).value_or(Decimal());
            t.ask = Decimal::parse(o.value(QStringLiteral("askRate")).toString()).value_or(Decimal());
        }
        return t;
    };
    // The Monthly fee card whose fee coin's balance stays while BTC-EUR
    // moves: halved, the fee doubles past the balance (half again the fee
    // at the opening) and the card asks for a deposit; doubled, the fee is
    // half of it and covered. Each pass works the fee out again of the
    // prices, as the monthly fee window does; the prices failing, the fee
    // cannot be computed.
    const auto feeCardFollowsThePrices = [&](const std::function<void(const Follower&)>& inside, bool safeBox) {
        ASSERT_EQ(feeCoin, QStringLiteral("BTC"));
        const Ticker start = btcEurNow();
        ASSERT_FALSE(start.ask.isZero());
        const std::optional<Decimal> opening = feeOfThePrices();
        ASSERT_TRUE(opening.has_value());
        feeCoinBalance(*opening * *Decimal::parse(u"1.5"));
        consumer_account::MonthlyFeeCard* card = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFeeCard(safeBox, card));
        ASSERT_TRUE(card->Label203->isHidden()) << "a shortfall at the opening";
        const auto checked = [card] { return card->checksStarted() > 0 && card->checksFinished() == card->checksStarted(); };
        const auto factor = [](int round) { return round == 1 ? *Decimal::parse(u"0.5") : Decimal(round == 2 ? 3 : 2); };
        inside({card->followTimer,
                [this, btcEur, start, factor](int round) {
                    const Decimal f = factor(round);
                    ex.exchange().setTicker(btcEur, start.last * f, start.bid * f, start.ask * f);
                },
                tickersPass,
                [card, checked, feeOfThePrices, feeCoin](int round) {
                    // A shortfall that came or went is checked again.
                    ASSERT_TRUE(waitUntil(checked, 20000));
                    settle();
                    const std::optional<Decimal> fee = feeOfThePrices();
                    ASSERT_TRUE(fee.has_value());
                    EXPECT_EQ(card->Label202->text(), MyFloatToStr(*fee * Decimal(2)) + QLatin1Char(' ') + feeCoin)
                        << "the recommended balance of the prices before";
                    // "There is not enough balance to pay monthly fee." and the address to pay it to.
                    const bool shortfall = round == 1;
                    EXPECT_EQ(card->Label203->isHidden(), !shortfall);
                    EXPECT_EQ(card->Edit17->isHidden(), !shortfall);
                    if (shortfall) EXPECT_NE(card->Edit17->text(), QString());
                    EXPECT_EQ(platform::figureState(card->Label200), platform::FigureState::Current);
                },
                QStringLiteral("markets/tickers"),
                [card, checked](int) {
                    ASSERT_TRUE(waitUntil(checked, 20000));
                    // No fee is worked out of prices not current.
                    EXPECT_EQ(card->Label202->text(), consumer_account::kCannotCompute);
                }});
        ex.exchange().setTicker(btcEur, start.last, start.bid, start.ask);
        tickersPass();
    };

    const struct Row {
        const char* name;
        std::function<void(const std::function<void(const Follower&)>&)> open;
    } rows[] = {
        {"New payment: BTC's fee changes",
         [&](const auto& inside) {
             ASSERT_NO_FATAL_FAILURE(openConsumerAccount());
             consumer_account::PaymentCard* pay = openPayment();
             ASSERT_GT(pay->ComboBox2->count(), 0);
             ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("BTC")));
             settle();
             ASSERT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.03")));
             ASSERT_TRUE(tick(pay->CheckBox2));
             ASSERT_TRUE(pay->addForSignature.caption->isEnabled()) << pay->messages().join('|').toStdString();
             inside(cardFollowsTheFee(cardOf(pay), pay->Label69, QStringLiteral("Withdrawal amount < Min amount")));
             EXPECT_EQ(pay->NumberBox1->text(), QStringLiteral("0.03"));
             answerBtcFee(QStringLiteral("0.00030000"));
             currenciesPass();
         }},
        {"New encashment: BTC's fee changes",
         [&](const auto& inside) {
             ASSERT_NO_FATAL_FAILURE(openConsumerAccount());
             consumer_account::EncashmentCard* en = openEncashment();
             ASSERT_GT(en->ComboBox7->count(), 0);
             ASSERT_TRUE(testing_support::choose(en->ComboBox7, QStringLiteral("BTC")));
             ASSERT_TRUE(retype(en->NumberBox2, QStringLiteral("0.03")));
             settle();
             ASSERT_TRUE(tick(en->CheckBox3));
             ASSERT_TRUE(en->addForSignature.caption->isEnabled()) << en->checkMessages.join('|').toStdString();
             inside(cardFollowsTheFee(
                 cardOf(en), en->LabelMinAmount,
                 QStringLiteral("Withdrawal amount from external account is lower then minimum required amount")));
             EXPECT_EQ(en->NumberBox2->value(), 0.03);
             answerBtcFee(QStringLiteral("0.00030000"));
             currenciesPass();
         }},
        {"New payment: ETH arrives, another client's payment reserves part of it",
         [&](const auto& inside) {
             ASSERT_NO_FATAL_FAILURE(openConsumerAccount());
             consumer_account::PaymentCard* pay = openPayment();
             ASSERT_GT(pay->ComboBox2->count(), 0);
             ASSERT_TRUE(testing_support::choose(pay->ComboBox2, eth));
             settle();
             EXPECT_EQ(pay->Label66->text(), QStringLiteral("0.50000000"));
             ASSERT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.6")));
             ASSERT_TRUE(tick(pay->CheckBox2));
             // Over the balance shown: "Can not continue".
             EXPECT_TRUE(pay->messages().contains(consumer_account::kOverBalance)) << pay->messages().join('|').toStdString();
             EXPECT_FALSE(pay->addForSignature.caption->isEnabled());
             const QString orders = table();
             const auto balanceShown = [pay](const char* balance, const char* reserved, const char* maximum) {
                 for (const auto& [label, text] : {std::pair{pay->Label66, balance}, std::pair{pay->Label67, reserved},
                                                   std::pair{pay->Label71, maximum}}) {
                     EXPECT_EQ(label->text(), QLatin1String(text)) << label->objectName().toStdString();
                     EXPECT_EQ(platform::figureState(label), platform::FigureState::Current) << label->objectName().toStdString();
                 }
                 // What was typed stays, the confirmation too.
                 EXPECT_EQ(pay->NumberBox1->text(), QStringLiteral("0.6"));
                 EXPECT_TRUE(pay->CheckBox2->isChecked());
             };
             inside({pay->followTimer,
                     [this, consumerKey, eth, orders](int round) {
                         const Decimal balance = round == 1 ? *Decimal::parse(u"0.7") : *Decimal::parse(u"0.9");
                         ex.exchange().setBalance(consumerKey, eth, balance, balance);
                         if (round != 3) return;
                         // Another client of the investor adds a payment of 0.4 ETH for signature.
                         QSqlQuery q(fixture.open());
                         q.prepare(QStringLiteral("select min(id) from %1 where c1=? and c31=?").arg(orders));
                         q.addBindValue(investor::loginKey(QStringLiteral("demo")));
                         q.addBindValue(Encipher(QStringLiteral("false")));
                         ASSERT_TRUE(q.exec() && q.next());
                         copyRow(orders, q.value(0).toLongLong(),
                                 {{QStringLiteral("c2"), Encipher(eth)}, {QStringLiteral("c3"), Encipher(QStringLiteral("0.4"))},
                                  {QStringLiteral("c10"), Encipher(QStringLiteral("unsigned"))}, {QStringLiteral("c39"), QString()}});
                     },
                     {},
                     [pay, balanceShown](int round) {
                         if (round == 1) {
                             balanceShown("0.70000000", "0", "0.7");
                             // 0.6 is paid on the 0.7 shown.
                             EXPECT_TRUE(pay->messages().isEmpty()) << pay->messages().join('|').toStdString();
                             EXPECT_TRUE(pay->addForSignature.caption->isVisible() && pay->addForSignature.caption->isEnabled());
                             const auto values = pay->takeValues(consumer_account::OrderMode::ForSignature);
                             ASSERT_TRUE(values.has_value());
                             EXPECT_EQ(values->amount, *Decimal::parse(u"0.6"));
                             EXPECT_EQ(values->balance, *Decimal::parse(u"0.7"));
                         } else {
                             balanceShown("0.90000000", "0.4", "0.5");
                             // 0.6 no longer fits beside the 0.4 reserved.
                             EXPECT_TRUE(pay->messages().contains(consumer_account::kOverBalance))
                                 << pay->messages().join('|').toStdString();
                             EXPECT_FALSE(pay->addForSignature.caption->isEnabled());
                         }
                     },
                     QStringLiteral("balances"),
                     [pay](int) {
                         // The balance read before, marked; nothing is paid on it.
                         EXPECT_EQ(pay->Label66->text(), QStringLiteral("0.70000000"));
                         EXPECT_EQ(platform::figureState(pay->Label66), platform::FigureState::NotCurrent);
                         EXPECT_EQ(platform::figureState(pay->Label71), platform::FigureState::NotCurrent);
                         EXPECT_TRUE(pay->messages().contains(consumer_account::kBalanceUnavailable))
                             << pay->messages().join('|').toStdString();
                         EXPECT_FALSE(pay->addForSignature.caption->isEnabled());
                         EXPECT_FALSE(pay->takeValues(consumer_account::OrderMode::ForSignature).has_value());
                         EXPECT_EQ(pay->NumberBox1->text(), QStringLiteral("0.6"));
                     }});
         }},
        {"the regular-savings withdrawal: ETH arrives",
         [&](const auto& inside) {
             withdrawFromRegularSavings([&](TForm75* w) {
                 EXPECT_EQ(platform::figureState(w->Label16), platform::FigureState::Current);
                 ASSERT_TRUE(click(w->shareLabels[1]));  // 50 %
                 // The account's value as the exchange gives it now, its share, as the window shows them.
                 const auto shows = [w](bool current) {
                     const std::optional<Decimal> value = funds::regularSavingBalanceRead()();
                     ASSERT_TRUE(value.has_value());
                     EXPECT_EQ(w->Label16->text(), QStringLiteral("Account balance : %1 EUR").arg(FloatToStr(*value)));
                     EXPECT_EQ(w->Label2->text(),
                               QStringLiteral("Withdrawal amount : %1 EUR").arg(FloatToStr(rswithdrawal::shareAmount(*value, 50))));
                     const platform::FigureState state = current ? platform::FigureState::Current : platform::FigureState::NotCurrent;
                     EXPECT_EQ(platform::figureState(w->Label16), state);
                     EXPECT_EQ(platform::figureState(w->Label2), state);
                     EXPECT_EQ(w->Share, QStringLiteral("50"));
                 };
                 const QString before = w->Label16->text();
                 inside({w->followTimer,
                         [this, savingsKey](int round) {
                             const Decimal eth = Decimal(1 + round);
                             ex.exchange().setBalance(savingsKey, QStringLiteral("ETH"), eth, eth);
                         },
                         {},
                         [w, shows, before](int) {
                             EXPECT_NE(w->Label16->text(), before);
                             shows(true);
                             EXPECT_TRUE(w->balanceNote->isHidden());
                             EXPECT_TRUE(w->send.caption->isEnabled());
                         },
                         QStringLiteral("balances"),
                         [w](int) {
                             EXPECT_EQ(platform::figureState(w->Label16), platform::FigureState::NotCurrent);
                             EXPECT_EQ(platform::figureState(w->Label2), platform::FigureState::NotCurrent);
                             EXPECT_FALSE(w->balanceNote->isHidden());
                             EXPECT_FALSE(w->send.caption->isEnabled());
                         }});
             });
         }},
        {"the regular-savings withdrawal: EUR, the plan's own currency, arrives",
         [&](const auto& inside) {
             ex.exchange().setBalance(savingsKey, QStringLiteral("EUR"), Decimal(), Decimal());
             withdrawFromRegularSavings([&](TForm75* w) {
                 ASSERT_TRUE(click(w->shareLabels[1]));  // 50 %
                 const std::optional<Decimal> opened = funds::regularSavingBalanceRead()();
                 ASSERT_TRUE(opened.has_value());
                 inside({w->followTimer,
                         [this, savingsKey](int round) {
                             const Decimal eur = Decimal(100 * round);
                             ex.exchange().setBalance(savingsKey, QStringLiteral("EUR"), eur, eur);
                         },
                         {},
                         [w, opened](int round) {
                             // Counted at its amount (no market prices EUR in EUR): the
                             // value and the share offered grow by it.
                             const Decimal value = *opened + Decimal(100 * round);
                             EXPECT_EQ(w->Label16->text(), QStringLiteral("Account balance : %1 EUR").arg(FloatToStr(value)));
                             EXPECT_EQ(w->Label2->text(), QStringLiteral("Withdrawal amount : %1 EUR")
                                                              .arg(FloatToStr(rswithdrawal::shareAmount(value, 50))));
                             EXPECT_EQ(platform::figureState(w->Label16), platform::FigureState::Current);
                         },
                         QStringLiteral("balances"),
                         [w](int) {
                             EXPECT_EQ(platform::figureState(w->Label16), platform::FigureState::NotCurrent);
                             EXPECT_FALSE(w->send.caption->isEnabled());
                         }});
             });
         }},
        {"the blockchain fees: LTC's fee changes",
         [&](const auto& inside) {
             openFees([&](TForm51* fees) {
                 EXPECT_EQ(ltcRow(fees), std::pair(QStringLiteral("0.01"), QStringLiteral("0.04")));
                 const QString selected = fees->Label3->text();
                 inside({fees->followTimer, [&](int round) { answerLtcFee(ltcFee(round)); }, currenciesPass,
                         [&, fees, selected](int round) {
                             EXPECT_EQ(ltcRow(fees), std::pair(ltcFee(round), ltcMinimum(round)));
                             EXPECT_TRUE(fees->pricesNote->isHidden()) << fees->pricesNote->text().toStdString();
                             // The coin chosen stays, its values those of the new fee.
                             EXPECT_EQ(fees->ComboBox1->currentText(), QStringLiteral("LTC"));
                             EXPECT_NE(fees->Label3->text(), selected);
                         },
                         QStringLiteral("markets/tickers"),
                         [&, fees](int round) {
                             // Nothing converted is shown current; the fee is the currencies'.
                             pricesNotRead(fees);
                             EXPECT_EQ(ltcRow(fees), std::pair(ltcFee(round), ltcMinimum(round)));
                         }});
                 answerLtcFee(QStringLiteral("0.01"));
                 currenciesPass();
             });
         }},
        {"the blockchain fees: LTC's fee no longer given",
         [&](const auto& inside) {
             openFees([&](TForm51* fees) {
                 EXPECT_EQ(ltcRow(fees), std::pair(QStringLiteral("0.01"), QStringLiteral("0.04")));
                 inside({fees->followTimer,
                         [&](int round) { answerLtcFee(round == 2 ? std::optional<QString>(ltcFee(round)) : std::nullopt); },
                         currenciesPass,
                         [&, fees](int) {
                             EXPECT_EQ(ltcRow(fees), std::pair(QString(), QString()));
                             EXPECT_TRUE(fees->pricesNote->text().contains(QStringLiteral("The blockchain fee of LTC could not be read.")))
                                 << fees->pricesNote->text().toStdString();
                             EXPECT_EQ(fees->Label3->text(), QString());
                         },
                         QStringLiteral("markets/tickers"),
                         [&, fees](int round) {
                             pricesNotRead(fees);
                             EXPECT_EQ(ltcRow(fees), std::pair(ltcFee(round), ltcMinimum(round)));
                         }});
                 answerLtcFee(QStringLiteral("0.01"));
                 currenciesPass();
             });
         }},
        {"the monthly fee window: money arriving, then spent by another client",
         [&](const auto& inside) { feeWindowFollows(inside, true); }},
        {"the monthly fee window: spent by another client, then money arriving",
         [&](const auto& inside) { feeWindowFollows(inside, false); }},
        {"the consumer account's Monthly fee card: money arriving, then spent by another client",
         [&](const auto& inside) { feeCardFollows(inside, true, false); }},
        {"the consumer account's Monthly fee card: spent by another client, then money arriving",
         [&](const auto& inside) { feeCardFollows(inside, false, false); }},
        {"the safe box's Monthly fee card: spent by another client, then money arriving",
         [&](const auto& inside) { feeCardFollows(inside, false, true); }},
        {"the consumer account's Monthly fee card: BTC-EUR falls, then rises",
         [&](const auto& inside) { feeCardFollowsThePrices(inside, false); }},
        {"the safe box's Monthly fee card: BTC-EUR falls, then rises",
         [&](const auto& inside) { feeCardFollowsThePrices(inside, true); }},
    };
    // Each row from the fee coin's balance the account holds.
    const Decimal feeCoinTotal = ex.exchange().total(consumerKey, feeCoin);
    const Decimal feeCoinAvailable = ex.exchange().available(consumerKey, feeCoin);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ex.clearTraps();
        onlyHub();
        ex.exchange().setBalance(consumerKey, feeCoin, feeCoinTotal, feeCoinAvailable);
        bool ran = false;
        row.open([&](const Follower& f) {
            ran = true;
            const qsizetype told = fakes().dialogs.texts().size();
            {
                SCOPED_TRACE("the source changes: one pass and one tick");
                f.change(1);
                if (f.pass) f.pass();
                ASSERT_NO_FATAL_FAILURE(runningTimerFires(f.follow));
                settle();
                ASSERT_NO_FATAL_FAILURE(f.current(1));
            }
            {
                SCOPED_TRACE("the read failing at a tick");
                onGet(f.failing.toLatin1().constData(), SandboxTrap::answer(500));
                f.change(2);
                if (f.pass) f.pass();
                ASSERT_NO_FATAL_FAILURE(runningTimerFires(f.follow));
                settle();
                ASSERT_NO_FATAL_FAILURE(f.marked(2));
            }
            {
                SCOPED_TRACE("answering again, restored: it reads at once");
                ex.clearTraps();
                f.change(3);
                if (f.pass) f.pass();
                ASSERT_TRUE(testing_support::minimiseAndRestore(qobject_cast<QWidget*>(f.follow->parent())));
                settle();
                ASSERT_NO_FATAL_FAILURE(f.current(3));
            }
            EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList()) << "a box meanwhile";
        });
        EXPECT_TRUE(ran) << said();
    }
}



// An answer of the order cards held until after the investor chose: what he
// chose and typed stays (the template list's answer fills the template box
// only, the partners list's keeps his partner), and a store's reservation is
// not replaced by a follower's read started before it; his own choice of a
// template still fills the card.
TEST_F(FiguresFollow, AnAnswerHeldUntilAfterTheInvestorChoseKeepsHisChoice) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* daily = platform::forms().get<TForm133>();
    auto* ca = platform::forms().get<TForm94>();
    ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
    consumer_account::PaymentCard* pay = ca->payment;
    consumer_account::EncashmentCard* en = ca->encashment;
    const QString partners = db::Schema::physicalName(QStringLiteral("Partners"));
    const QString oskar = QStringLiteral("Oskar Second");
    // The second partner lets the demo investor encash too (as the first does).
    const auto allowOskar = [&](bool allowed) {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("update %1 set c4=? where c3=? and c2=?").arg(partners));
        q.addBindValue(Encipher(allowed ? QStringLiteral("true") : QStringLiteral("false")));
        q.addBindValue(investor::loginKey(QStringLiteral("oskar")));
        q.addBindValue(fixture.investorColumns(QStringLiteral("demo"), QStringLiteral("c89")).value(0));
        ASSERT_TRUE(q.exec());
        ASSERT_EQ(q.numRowsAffected(), 1);
    };

    const struct Row {
        const char* name;
        std::function<void()> run;
    } rows[] = {
        {"the template list's answer after a partner, a coin and an amount were chosen",
         [&] {
             // The second partner's consumer account offers ETH beside his BTC.
             ex.exchange().addAddress(testing_support::demoSandboxAccount(12).key, QStringLiteral("ETH"),
                                      QStringLiteral("0x05ca0000000000000000000000000000000000e7"));
             const int loads = ca->templateBoxLoads();
             {
                 testing_support::HeldStatement held(database(), consumer_account::TemplateTableOf(consumer_account::TemplateKind::Payment));
                 ASSERT_TRUE(click(ca->entry(consumer_account::Entry::NewPayment).caption));
                 ASSERT_TRUE(waitUntil([&] { return held.held() && pay->ComboBox2->count() > 1; }, 20000)) << said();
                 ASSERT_GE(pay->ComboBox1->count(), 2);
                 ASSERT_TRUE(testing_support::choose(pay->ComboBox1, 1));
                 settle();
                 ASSERT_GE(pay->ComboBox2->count(), 2);
                 ASSERT_TRUE(testing_support::choose(pay->ComboBox2, pay->ComboBox2->count() - 1));
                 settle();
                 ASSERT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.002")));
                 ASSERT_TRUE(retype(pay->texts[3], QStringLiteral("Rent")));
                 EXPECT_EQ(ca->templateBoxLoads(), loads) << "the template list was not held";
                 held.release();
                 ASSERT_TRUE(waitUntil([&] { return ca->templateBoxLoads() > loads; }, 20000)) << said();
             }
             const QString partner = pay->ComboBox1->itemText(1), coin = pay->ComboBox2->itemText(pay->ComboBox2->count() - 1);
             settle();
             EXPECT_EQ(pay->ComboBox3->count(), ca->TemplateTable.size() + 1);
             EXPECT_EQ(pay->ComboBox3->currentIndex(), 0);
             EXPECT_EQ(pay->ComboBox1->currentText(), partner);
             EXPECT_EQ(pay->coin(), coin);
             EXPECT_EQ(pay->NumberBox1->text(), QStringLiteral("0.002"));
             EXPECT_EQ(pay->texts[3]->text(), QStringLiteral("Rent"));
             EXPECT_TRUE(pay->RadioButton1->isChecked());

             // His choice of a template (one paid once) fills the card from it.
             int once = -1;
             for (int i = 1; i < pay->ComboBox3->count() && once < 0; ++i)
                 if (const auto t = consumer_account::TemplateAtBoxIndex(ca->TemplateTable, i); t && t->Periodicity != QLatin1String("repeat"))
                     once = i;
             ASSERT_GT(once, 0);
             const consumer_account::PaymentTemplateFill fill =
                 consumer_account::PaymentFillOf(*consumer_account::TemplateAtBoxIndex(ca->TemplateTable, once), QStringLiteral("EUR"));
             ASSERT_TRUE(testing_support::choose(pay->ComboBox3, once));
             settle();
             EXPECT_EQ(pay->coin(), fill.coin);
             EXPECT_EQ(pay->amount(), fill.amount);
             EXPECT_EQ(pay->Edit6->text(), fill.templateName);
         }},
        {"the follower's answer after a payment was stored",
         [&] {
             consumer_account::PaymentCard* card = paymentCard(ca);
             settle();
             ASSERT_TRUE(card->addForSignature.caption->isEnabled()) << card->messages().join('|').toStdString();
             const QString before = card->Label67->text();
             // The follower's tick reads the reserved balance, then waits for the balance.
             SandboxTrap hold = SandboxTrap::hold();
             hold.method = "GET";
             ex.setTrap(ex.path(QStringLiteral("balances")), hold);
             const qsizetype from = ex.requests().size();
             timerStarts(card->followTimer);
             ASSERT_TRUE(waitUntil([&] { return ex.cameSince(QStringLiteral("balances"), from); }, 20000)) << said();
             const qsizetype told = fakes().dialogs.texts().size();
             ASSERT_TRUE(click(card->addForSignature.caption));
             ASSERT_TRUE(saysSince(told, QStringLiteral("Payment sent for signature"), 20000)) << said();
             const QString stored = card->Label67->text();
             EXPECT_NE(stored, before) << "the store reserved nothing";
             ex.clearTraps();
             ex.exchange().releaseHeld();
             settle();
             EXPECT_EQ(card->Label67->text(), stored);
             EXPECT_EQ(platform::figureState(card->Label67), platform::FigureState::Current);
         }},
        {"the encashment partners' answer after a partner was picked",
         [&] {
             ASSERT_NO_FATAL_FAILURE(allowOskar(true));
             // Opened once: both partners listed.
             const int shown = en->partnersLoadsShown();
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::NewEncashment).caption));
             ASSERT_TRUE(waitUntil([&] { return en->partnersLoadsShown() > shown && en->ComboBox5->count() == 2; }, 20000))
                 << said();
             ASSERT_TRUE(en->ComboBox5->itemText(0).startsWith(QStringLiteral("Paula"))) << en->ComboBox5->itemText(0).toStdString();
             ASSERT_TRUE(en->ComboBox5->itemText(1).startsWith(oskar)) << en->ComboBox5->itemText(1).toStdString();
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::NewPayment).caption));
             settle();
             const int loads = en->partnersLoadsShown();
             {
                 testing_support::HeldStatement held(database(), QStringLiteral("from %1 where c2=? and c4=?").arg(partners));
                 ASSERT_TRUE(click(ca->entry(consumer_account::Entry::NewEncashment).caption));
                 ASSERT_TRUE(waitUntil([&] { return held.held(); }, 20000)) << said();
                 ASSERT_TRUE(testing_support::choose(en->ComboBox5, 1));
                 settle();
                 EXPECT_EQ(en->partnersLoadsShown(), loads) << "the partners list was not held";
                 held.release();
                 ASSERT_TRUE(waitUntil([&] { return en->partnersLoadsShown() > loads; }, 20000)) << said();
             }
             settle();
             EXPECT_TRUE(en->ComboBox5->currentText().startsWith(oskar)) << en->ComboBox5->currentText().toStdString();
             EXPECT_FALSE(en->checkMessages.contains(QStringLiteral("Select Quillmont partner")));
             ASSERT_NO_FATAL_FAILURE(allowOskar(false));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.run();
        ex.clearTraps();
        ex.exchange().releaseHeld();
        settle();
    }
}

// The withdrawal window opened while the last pass's currencies answer
// lacked the fee coin's txFee: no fee is computed and Send is refused, the
// window saying why. The answers whole again with the fee coin's fee doubled,
// an amount typed before the window's follower ticks computes its service fee
// with that read: stepped up to the fee coin's new minimal withdrawal (4 x
// its fee); halved again, the next amount is stepped up to the new one.
TEST_F(FiguresFollow, AWithdrawalComputesItsFeeWithTheFeeCoinsMinimumOfTheCurrentRead) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    // The service's fee coin, BTC, answered without its txFee (LTC's, which
    // the holdings window checks before it opens the withdrawal, is there).
    QJsonObject btc;
    for (const QJsonValue& c : ex.exchange().currencies())
        if (c.toObject().value(QStringLiteral("symbol")).toString() == QLatin1String("BTC")) btc = c.toObject();
    ASSERT_FALSE(btc.isEmpty());
    QJsonObject lacking = btc;
    lacking.remove(QStringLiteral("txFee"));
    ex.exchange().putCurrency(lacking);
    currenciesPass();
    ex.exchange().setBalance(testing_support::demoSandboxAccount(1).key, QStringLiteral("LTC"), Decimal(20), Decimal(20));
    bool ran = false;
    withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
        ran = true;
        EXPECT_EQ(w->Label24->text(), QStringLiteral("The blockchain fee could not be read from the exchange. Try again later."));
        EXPECT_FALSE(w->send.caption->isEnabled());
        const struct {
            const char* fee;      // BTC's txFee answered
            const char* typed;    // the amount typed
            const char* minimal;  // the fee coin's minimal withdrawal the fee is stepped up to
        } steps[] = {{"0.0006", "5", "0.0024"}, {"0.0003", "4.5", "0.0012"}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.fee);
            btc.insert(QStringLiteral("txFee"), QLatin1String(step.fee));
            ex.exchange().putCurrency(btc);
            currenciesPass();
            ASSERT_TRUE(retype(w->NumberBox1, QLatin1String(step.typed)));
            settle();
            const Decimal minimal = *Decimal::parse(QString::fromLatin1(step.minimal));
            EXPECT_EQ(w->feeSteps->line(10), QStringLiteral("Minimal withdrawal : ") + QLatin1String(step.minimal) +
                                                 QStringLiteral(" BTC"));
            // The fee in BTC reaches that minimum and goes no step beyond it
            // (a step, a tenth of LTC's minimum trade, is worth far less than
            // 0.0002 BTC).
            EXPECT_GE(w->Mnozstvo, minimal);
            EXPECT_LT(w->Mnozstvo, minimal + *Decimal::parse(u"0.0002"));
            ASSERT_TRUE(w->serviceFee().has_value());
            EXPECT_EQ(w->Label26->text(), MyFloatToStr(*w->serviceFee()));
            EXPECT_EQ(w->Label24->text(), QString());
            EXPECT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        }
    });
    EXPECT_TRUE(ran) << said();
}

TEST_F(FiguresFollow, NoCoinIsWithdrawnOnCurrenciesOfAReadThatFails) {
    // The safe-box password opens the safe box beside the other products.
    signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7"));
    ASSERT_FALSE(HasFatalFailure());
    const QString coin = QStringLiteral("ETH");
    // ETH in the free-trading, swap-balance, deposit-distribution and safe-box accounts.
    for (const int account : {1, 3, 4, 5}) ex.exchange().setBalance(keys[account], coin, Decimal(20), Decimal(20));
    auto* daily = platform::forms().get<TForm133>();
    const struct {
        const char* name;
        std::function<void(const std::function<void(const Withdraw&)>&)> withCoinChosen;
    } rows[] = {
        {"free trading's selection",
         [&](const auto& inside) {
             auto* ft = platform::forms().get<TForm77>();
             ASSERT_NO_FATAL_FAILURE(openFreeTrading(coin));
             ASSERT_TRUE(clickTab(ft->PageControl1, 1));  // "Deposit - Withdraw"
             inside({ft->Label68, ft->followTimer, withdrawalAlert, QStringLiteral("Form86")});
         }},
        {"the holdings",
         [&](const auto& inside) {
             onModal[QStringLiteral("Form80")] = [&](QDialog* d) {
                 auto* holdings = static_cast<TForm80*>(d);
                 if (chooseHoldingsRow(holdings, coin))
                     inside({holdings->withdrawEntry.caption, holdings->followTimer, withdrawalAlert,
                             QStringLiteral("Form86")});
                 return int(QDialog::Rejected);
             };
             ASSERT_NO_FATAL_FAILURE(openHoldingsFromFreeTrading());
             onModal.erase(QStringLiteral("Form80"));
         }},
        {"the swap-balance account",
         [&](const auto& inside) {
             inSwapBalanceAccount([&](TForm112* account) {
                 ASSERT_TRUE(click(account->entry(account::Entry::Balance).caption));
                 ASSERT_NO_FATAL_FAILURE(chooseBalanceRow(account->cards, coin));
                 inside(accountWithdraw(account->cards, "Form114"));
             });
         }},
        {"the deposit-distribution account",
         [&](const auto& inside) {
             inDistributionAccount([&](TForm126* account) {
                 ASSERT_TRUE(click(account->entry(account::Entry::Balance).caption));
                 ASSERT_NO_FATAL_FAILURE(chooseBalanceRow(account->cards, coin));
                 inside(accountWithdraw(account->cards, "Form127"));
             });
         }},
        {"the safe box",
         [&](const auto& inside) {
             auto* box = platform::forms().get<TForm136>();
             ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox));
             ASSERT_TRUE(waitUntil([box] { return box->isVisible() && box->cards->loadsRunning() == 0; }, 20000)) << said();
             ASSERT_NO_FATAL_FAILURE(chooseBalanceRow(box->cards, coin));
             inside(accountWithdraw(box->cards, "Form137"));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row from whole reads, its window opened from the hub.
        ex.clearTraps();
        currenciesPass();
        onlyHub();
        bool ran = false;
        row.withCoinChosen([&](const Withdraw& w) {
            ran = true;
            withdrawFollowsTheCurrencies(w, coin);
        });
        EXPECT_TRUE(ran) << said();
    }

    // The swap-balance statement (the demo's own balance of the request
    // awaiting it): while the read fails, its control passes no coin and
    // Confirm stays greyed with the declarations ticked; nothing is stored.
    // The read answering again, the statement opened again confirms.
    SCOPED_TRACE("the swap-balance statement");
    ex.clearTraps();
    currenciesPass();
    onlyHub();
    const QString swaps = db::Schema::physicalName(QStringLiteral("SBRequests"));
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
        const QString id = toolbar->request.id;
        const auto own = [&] {
            return testing_support::storedRow(fixture.open(), swaps, QStringLiteral("c7"), QStringLiteral("id = ?"), {id});
        };
        ASSERT_EQ(own(), StoredRow{Stored::text(QString())});
        onGet("currencies", SandboxTrap::answer(500));
        currenciesPass();
        ASSERT_NO_FATAL_FAILURE(ownStatement(toolbar, [&](TForm115* statement) {
            EXPECT_EQ(statement->Label5->text(), QStringLiteral("The blockchain fees could not be read."));
            EXPECT_TRUE(tick(statement->CheckBox1));
            EXPECT_TRUE(tick(statement->CheckBox2));
            EXPECT_FALSE(statement->ConfirmEntry.caption->isEnabled());
        }));
        EXPECT_EQ(own(), StoredRow{Stored::text(QString())});

        ex.clearTraps();
        currenciesPass();
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_NO_FATAL_FAILURE(ownStatement(toolbar, [&](TForm115* statement) {
            EXPECT_TRUE(statement->ConfirmEntry.caption->isEnabled()) << statement->Label5->text().toStdString();
            EXPECT_TRUE(tick(statement->CheckBox1));
            EXPECT_TRUE(tick(statement->CheckBox2));
            EXPECT_TRUE(click(statement->ConfirmEntry.caption));
        }));
        EXPECT_TRUE(saysSince(from, QStringLiteral("Account balance confirmed"))) << said();
        EXPECT_EQ(own(), StoredRow{Stored::text(Encipher(QStringLiteral("true")))});
    });
}

} // namespace
} // namespace apptest
