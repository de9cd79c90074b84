// What an exchange answer lacks is not read. With the sandbox answering 200
// but leaving a figure out (a ticker's askRate, a currency's txFee, a deposit
// address's tag, an empty "available", whole markets of the tickers list),
// the windows as the investor runs them show no figure of 0 and compute
// nothing from it: the desks' TRADE sends nothing and says why, and no
// quantity of an earlier total stays; New payment stores nothing; the
// crypto deposit window shows and copies no address without its tag; the
// calculator, the accounts overview and automated trading show no value
// made of the prices they got.
#include "journeys_fixture.h"

#include "analytics/automated_trading_window.h"
#include "consumer_account/deposit_cards.h"
#include "consumer_account/deposit_rules.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/payment_card_rules.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "platform/read_state.h"
#include "shell/accounts_overview_window.h"
#include "shell/calculator_window.h"
#include "shell/utilities_toolbar_window.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace apptest {
namespace {

using platform::FigureState;
using testing_support::SandboxTrap;
using AmountMode = OrderTicket::AmountMode;

const QString kAskNotRead = QStringLiteral(
    "The order was not sent: the market's ask price could not be read from the exchange. Try again when it shows.");
const QString kAskZero = QStringLiteral(
    "The order was not sent: the exchange gives the market's ask price as 0, so no order is worked out at it. Try "
    "again when it shows a price.");

class AnswerLacks : public Journeys {
protected:
    // Every GET of `relative` is caught by `trap` until the traps are cleared.
    void onGet(const char* relative, SandboxTrap trap) {
        trap.method = "GET";
        ex.setTrap(ex.path(QString::fromLatin1(relative)), trap);
    }
    // The tickers answer, 200, without the tickers of `markets`.
    void tickersWithout(const QStringList& markets) {
        QJsonArray kept;
        for (const QJsonValue& t : ex.exchange().tickers())
            if (!markets.contains(t.toObject().value(QStringLiteral("symbol")).toString())) kept.append(t);
        onGet("markets/tickers", SandboxTrap::answer(200, QJsonDocument(kept).toJson(QJsonDocument::Compact)));
    }
    qsizetype ordersFrom(qsizetype from) const { return ordersSince(from).size(); }

    // A BUY of ADA-BTC on `t` (its ask shown in `ask`, its prices read by
    // `prices`) while the tickers answer comes without the ask: the total
    // typed after it gives no quantity (none of the total before), TRADE
    // sends nothing and says why, in "Total plus fee" and in "Quantity"; an
    // ask answered as 0 works out nothing either; the ask answered again
    // makes TRADE work out the order.
    void buyWithoutTheAsk(OrderTicket* t, QLabel* ask, QTimer* prices) {
        fakes().clock.advance(6);  // past the trade time lock of the opening
        ASSERT_TRUE(click(t->buy.caption));
        if (t->mode() != AmountMode::Total) {
            ASSERT_TRUE(click(t->Image17));
        }
        ASSERT_EQ(t->mode(), AmountMode::Total);
        ASSERT_EQ(platform::figureState(ask), FigureState::Current) << said();
        const QString askShown = ask->text();
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("0.01")));
        ASSERT_TRUE(t->quantity().has_value()) << "no quantity at a current ask";
        ASSERT_FALSE(t->Label37->text().isEmpty());
        ASSERT_TRUE(t->trade.caption->isEnabled());

        // The tickers answer without askRate: the ask is not read.
        onGet("markets/tickers", SandboxTrap::missingKey(QStringLiteral("askRate")));
        timerFires(prices);
        EXPECT_EQ(platform::figureState(ask), FigureState::NotCurrent) << ask->text().toStdString();
        EXPECT_EQ(ask->text(), askShown);  // the price read before, marked; never 0
        EXPECT_FALSE(t->ReadNote->isHidden());
        EXPECT_TRUE(t->ReadNote->text().contains(QStringLiteral("The market's ask price could not be read from the exchange.")))
            << t->ReadNote->text().toStdString();
        // A new total gives no quantity, and none of the total before.
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("0.001")));
        EXPECT_FALSE(t->quantity().has_value()) << MyFloatToStr(t->quantity().value_or(Decimal())).toStdString();
        EXPECT_TRUE(t->Label37->text().isEmpty()) << t->Label37->text().toStdString();
        // TRADE, still enabled or not since the amount was typed anew, has
        // nothing to send: clicked it says why (the note under the ticket says it anyway).
        qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype from = ex.requests().size();
        if (t->trade.caption->isEnabled()) {
            ASSERT_TRUE(click(t->trade.caption));
            settle();
            EXPECT_TRUE(saysSince(said0, kAskNotRead, 2000)) << said();
        }
        EXPECT_EQ(t->tradeRefusal(), kAskNotRead);
        EXPECT_EQ(ordersFrom(from), 0) << "an order went out at a price the client never read";
        // Nor in "Quantity": the order would be made at a price nobody read.
        ASSERT_TRUE(click(t->Image17));
        ASSERT_EQ(t->mode(), AmountMode::Quantity);
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("1000")));
        ASSERT_TRUE(t->quantity().has_value());
        said0 = fakes().dialogs.texts().size();
        ASSERT_TRUE(t->trade.caption->isEnabled());
        ASSERT_TRUE(click(t->trade.caption));
        settle();
        EXPECT_TRUE(saysSince(said0, kAskNotRead, 2000)) << said();
        EXPECT_EQ(ordersFrom(from), 0);

        // An ask answered as "0": a total gives no quantity, and TRADE works out nothing.
        ex.clearTraps();
        onGet("markets/tickers", SandboxTrap::rewrite(QJsonObject{{QStringLiteral("askRate"), QStringLiteral("0")}}));
        timerFires(prices);
        ASSERT_TRUE(click(t->Image17));
        ASSERT_EQ(t->mode(), AmountMode::Total);
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("0.002")));
        EXPECT_FALSE(t->quantity().has_value());
        EXPECT_TRUE(t->Label37->text().isEmpty()) << t->Label37->text().toStdString();
        said0 = fakes().dialogs.texts().size();
        if (t->trade.caption->isEnabled()) {
            ASSERT_TRUE(click(t->trade.caption));
            settle();
            EXPECT_TRUE(saysSince(said0, kAskZero, 2000)) << said();
        }
        EXPECT_EQ(t->tradeRefusal(), kAskZero);
        EXPECT_EQ(ordersFrom(from), 0);

        // The ask answered again: the total is a quantity at it once more.
        ex.clearTraps();
        timerFires(prices);
        EXPECT_EQ(platform::figureState(ask), FigureState::Current);
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("0.001")));
        EXPECT_TRUE(t->quantity().has_value());
        EXPECT_TRUE(t->ReadNote->isHidden()) << t->ReadNote->text().toStdString();
    }
};

// The free-trading desk and the consumer account's Trader card, BUY ADA-BTC
// with the tickers answer lacking the ask.
TEST_F(AnswerLacks, APriceTheAnswerLacksIsNeitherShownNorTraded) {
    {
        SCOPED_TRACE("the consumer account's Trader card");
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        auto* frame = ca->Card14->findChild<TFrame162*>();
        ASSERT_TRUE(frame);
        ASSERT_NO_FATAL_FAILURE(openTraderCard(ca->entry(consumer_account::Entry::Trader).caption, frame, QStringLiteral("ADA")));
        ASSERT_EQ(frame->MarketName, QStringLiteral("ADA-BTC"));
        ASSERT_NO_FATAL_FAILURE(buyWithoutTheAsk(frame->Ticket, frame->Label20, frame->Timer1));
    }
    {
        SCOPED_TRACE("free trading");
        onlyHub();
        auto* ft = platform::forms().get<TForm77>();
        ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ADA")));
        ASSERT_EQ(ft->Label1->text(), QStringLiteral("ADA-BTC"));
        ASSERT_TRUE(clickTab(ft->Ticket->Pages, 0));
        ASSERT_NO_FATAL_FAILURE(buyWithoutTheAsk(ft->Ticket, ft->Label20, ft->Timer1));
    }
}

// The balances answer with "available":"" is no balance of 0: the desk's
// "Available BTC" keeps what it read before, marked, and a click on it while
// it is not current fills nothing (no amount, no mode, no percentage).
TEST_F(AnswerLacks, AnEmptyAvailableIsNoBalanceAndItsCaptionFillsNothing) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* ft = platform::forms().get<TForm77>();
    ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ADA")));
    OrderTicket* t = ft->Ticket;
    ASSERT_TRUE(clickTab(t->Pages, 0));
    ASSERT_TRUE(click(t->buy.caption));
    ASSERT_EQ(platform::figureState(t->Label44), FigureState::Current) << said();
    const QString shown = t->Label44->text();
    ASSERT_FALSE(trading::ticket::numberOr0(shown).isZero()) << "no BTC to keep";

    onGet("balances", SandboxTrap::rewrite(QJsonObject{{QStringLiteral("available"), QString()}}));
    timerFires(ft->Timer1);
    EXPECT_EQ(platform::figureState(t->Label44), FigureState::NotCurrent) << t->Label44->text().toStdString();
    EXPECT_EQ(t->Label44->text(), shown);
    EXPECT_EQ(platform::figureState(ft->Label23), FigureState::NotCurrent) << ft->Label23->text().toStdString();
    EXPECT_NE(ft->Label23->text(), FormatFixed(Decimal(), 8));

    // The caption of a balance that is not current is no amount.
    ASSERT_EQ(t->mode(), AmountMode::Quantity);
    ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("5")));
    const int percent = t->percentChoice();
    ASSERT_TRUE(click(t->Label44));
    settle();
    EXPECT_EQ(t->amount(), Decimal(5));
    EXPECT_EQ(t->mode(), AmountMode::Quantity);
    EXPECT_EQ(t->percentChoice(), percent);

    // Current again, the caption fills the total with it.
    ex.clearTraps();
    timerFires(ft->Timer1);
    ASSERT_EQ(platform::figureState(t->Label44), FigureState::Current);
    ASSERT_TRUE(click(t->Label44));
    settle();
    EXPECT_EQ(t->mode(), AmountMode::Total);
    EXPECT_EQ(t->amount(), trading::ticket::numberOr0(t->Label44->text()));
}

// The currencies answer with an empty txFee for ETH: New payment of ETH to
// Paula shows no fee figure built on it, refuses, and stores nothing.
TEST_F(AnswerLacks, APaymentWithoutItsBlockchainFeeStoresNothing) {
    for (QJsonValue c : ex.exchange().currencies()) {
        QJsonObject o = c.toObject();
        if (o.value(QStringLiteral("symbol")).toString() != QLatin1String("ETH")) continue;
        o.insert(QStringLiteral("txFee"), QString());
        ex.exchange().putCurrency(o);
    }
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const qint64 seededUpTo = maxId(table);
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    consumer_account::PaymentCard* pay = ca->payment;
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::NewPayment).caption));
    ASSERT_TRUE(waitUntil([&] { return pay->ComboBox3->count() == 3 && pay->ComboBox2->count() > 0; }, 20000)) << said();
    ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("ETH")));
    settle();
    ASSERT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.1")));
    ASSERT_TRUE(tick(pay->CheckBox2));
    settle();
    EXPECT_TRUE(pay->messages().contains(consumer_account::kBlockchainFeeNotRead))
        << pay->messages().join(QLatin1Char('|')).toStdString();
    for (QLabel* figure : {pay->Label68, pay->Label69, pay->Label70, pay->Label71})
        EXPECT_EQ(figure->text(), QString()) << figure->objectName().toStdString();
    for (const platform::MenuEntry* command : {&pay->signNow, &pay->addForSignature})
        EXPECT_FALSE(command->caption->isEnabled()) << command->caption->text().toStdString();
    const qsizetype asked = fakes().dialogs.questions().size();
    if (pay->addForSignature.caption->isVisible()) {
        ASSERT_TRUE(click(pay->addForSignature.caption));
    }
    settle();
    EXPECT_EQ(fakes().dialogs.questions().size(), asked) << said();
    EXPECT_EQ(maxId(table), seededUpTo) << "a payment was stored with a blockchain fee nobody read";
}

// The free-trading account's addresses answered without their tags: XRP,
// whose deposits need one, shows no address in the crypto deposit window,
// offers no copy, and asks no tag question; ADA, which needs none, shows its
// address.
TEST_F(AnswerLacks, ADepositAddressWithoutTheTagItsCoinNeedsIsNotShown) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* ft = platform::forms().get<TForm77>();
    ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ADA")));
    ASSERT_TRUE(clickTab(ft->PageControl1, 1));
    onGet("addresses", SandboxTrap::missingKey(QStringLiteral("cryptoAddressTag")));
    const QString tagBox = QStringLiteral("I understand that deposits without both the TAG and ADDRESS will be lost. Continue");
    bool ran = false;
    onModal[QStringLiteral("Form81")] = [&](QDialog* d) {
        ran = true;
        auto* w = static_cast<TForm81*>(d);
        EXPECT_EQ(w->Label1->text(), QStringLiteral("ADA"));
        EXPECT_FALSE(w->Edit1->text().isEmpty()) << "ADA needs no tag";
        EXPECT_TRUE(w->CopyAddress->isVisible());
        const qsizetype said0 = fakes().dialogs.texts().size();
        EXPECT_TRUE(testing_support::choose(w->ComboBox1, QStringLiteral("XRP")));
        EXPECT_EQ(w->Label1->text(), QStringLiteral("XRP"));
        EXPECT_EQ(w->Edit1->text(), QString()) << "an XRP address without its tag";
        EXPECT_EQ(w->Edit1->placeholderText(), funds::kTagNotRead);
        EXPECT_FALSE(w->CopyAddress->isVisible());
        EXPECT_FALSE(w->CopyTag->isVisible());
        EXPECT_FALSE(fakes().dialogs.texts().mid(said0).contains(tagBox)) << said();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(click(ft->deposit.caption)) << said();
    onModal.erase(QStringLiteral("Form81"));
    EXPECT_TRUE(ran) << said();
}

// The currencies answer without XRP's coin type (and the addresses answer
// without tags): whether XRP needs a tag, and whether it may be sent, is not
// known. On the consumer account's Crypto deposit card XRP shows no address,
// no tag and no copy command, asks no tag question and says why; "Generate
// new" makes no address of it; "Show all addresses" lists no XRP row; New
// payment to the partner does not offer XRP. BTC, whose type was read, shows
// its address and is offered.
TEST_F(AnswerLacks, ACoinWhoseTypeTheAnswerLacksIsNotRead) {
    for (QJsonValue c : ex.exchange().currencies()) {
        QJsonObject o = c.toObject();
        if (o.value(QStringLiteral("symbol")).toString() != QLatin1String("XRP")) continue;
        o.remove(QStringLiteral("coinType"));
        ex.exchange().putCurrency(o);
    }
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    onGet("addresses", SandboxTrap::missingKey(QStringLiteral("cryptoAddressTag")));
    auto* ca = platform::forms().get<TForm94>();
    consumer_account::CryptoDepositCard* card = ca->cryptoDeposit;
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::CryptoDeposit).caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return card->showAll.caption->isVisible() && card->ComboBox10->count() > 1; }, 20000))
        << said();
    settle();
    const qsizetype said0 = fakes().dialogs.texts().size();
    const auto chooseCoin = [&](const QString& coin) {
        EXPECT_TRUE(testing_support::choose(card->ComboBox10, coin));
        EXPECT_TRUE(waitUntil([&] { return !card->Memo2->toPlainText().isEmpty() || card->addressNotice->isVisible(); },
                              20000))
            << coin.toStdString() << " / " << said();
        settle();
    };
    chooseCoin(QStringLiteral("BTC"));
    EXPECT_EQ(card->Memo2->toPlainText(), QStringLiteral("bc1qdemo0consumer0account00000000000000"));
    EXPECT_TRUE(card->Image82->isVisible());
    chooseCoin(QStringLiteral("XRP"));
    EXPECT_EQ(card->Memo2->toPlainText(), QString()) << "an XRP address whose tag rule nobody read";
    EXPECT_EQ(card->Memo3->toPlainText(), QString());
    EXPECT_FALSE(card->Image82->isVisible());
    EXPECT_FALSE(card->Image84->isVisible());
    EXPECT_EQ(card->addressNotice->text(), exchange::kCoinTypeNotRead);
    EXPECT_FALSE(fakes().dialogs.texts().mid(said0).contains(consumer_account::kTagQuestion)) << said();
    {
        SCOPED_TRACE("Generate new");
        const qsizetype from = ex.requests().size(), told = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(card->generate.caption)) << said();
        settle();
        EXPECT_TRUE(fakes().dialogs.texts().mid(told).contains(exchange::kCoinTypeNotRead)) << said();
        for (const auto& r : ex.requests().mid(from)) EXPECT_NE(r.method, QByteArray("POST")) << r.path.toStdString();
        EXPECT_EQ(card->Memo2->toPlainText(), QString());
    }
    {
        SCOPED_TRACE("Show all addresses");
        QStringList listed;
        bool ran = false;
        onModal[QStringLiteral("Form82")] = [&](QDialog* d) {
            ran = true;
            QTableWidget* grid = static_cast<TForm82*>(d)->StringGrid1;
            EXPECT_TRUE(waitUntil([&] { return grid->rowCount() > 0; }, 20000)) << said();
            settle();
            for (int r = 0; r < grid->rowCount(); ++r) listed << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(card->showAll.caption)) << said();
        onModal.erase(QStringLiteral("Form82"));
        EXPECT_TRUE(ran) << said();
        EXPECT_TRUE(listed.contains(QStringLiteral("BTC"))) << listed.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(listed.contains(QStringLiteral("XRP"))) << listed.join(QLatin1Char(' ')).toStdString();
    }
    {
        SCOPED_TRACE("New payment");
        ex.clearTraps();
        consumer_account::PaymentCard* pay = ca->payment;
        ASSERT_TRUE(click(ca->entry(consumer_account::Entry::NewPayment).caption));
        ASSERT_TRUE(waitUntil([&] { return pay->ComboBox3->count() == 3 && pay->ComboBox2->count() > 0; }, 20000))
            << said();
        settle();
        QStringList offered;
        for (int i = 0; i < pay->ComboBox2->count(); ++i) offered << pay->ComboBox2->itemText(i);
        EXPECT_TRUE(offered.contains(QStringLiteral("BTC"))) << offered.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(offered.contains(QStringLiteral("XRP"))) << offered.join(QLatin1Char(' ')).toStdString();
    }
}

// The tickers answer 200 without the markets a value needs: the calculator
// shows no "Buy quantity 0", the accounts overview no partial total, and
// automated trading no "USD 0 EUR 0"; each says its prices or values could
// not be read.
TEST_F(AnswerLacks, ValuesWhosePricesTheAnswerLacksAreNotComputed) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* utilities = platform::forms().get<TForm141>();
    {
        SCOPED_TRACE("the calculator");
        onlyHub();
        auto* calculator = platform::forms().get<TForm108>();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::utilities, utilities, utilities->Calculator, calculator));
        ASSERT_TRUE(testing_support::choose(calculator->ComboBox1, QStringLiteral("ADA")));
        ASSERT_TRUE(testing_support::choose(calculator->ComboBox2, QStringLiteral("ETH")));
        ASSERT_TRUE(retype(calculator->NumberBox1, QStringLiteral("100")));
        ASSERT_EQ(platform::figureState(calculator->Label9), FigureState::Current) << said();
        ASSERT_NE(calculator->Label9->text(), QStringLiteral("0"));
        tickersWithout({QStringLiteral("ADA-BTC")});
        ASSERT_TRUE(retype(calculator->NumberBox1, QStringLiteral("200")));
        EXPECT_EQ(calculator->Label9->text(), QString());
        EXPECT_FALSE(calculator->pricesNote->isHidden());
        EXPECT_TRUE(calculator->pricesNote->text().startsWith(QStringLiteral("The prices could not be read")))
            << calculator->pricesNote->text().toStdString();
        ex.clearTraps();
        EXPECT_TRUE(click(calculator->CloseEntry.caption));
    }
    {
        SCOPED_TRACE("the accounts overview");
        onlyHub();
        auto* overview = platform::forms().get<TForm143>();
        tickersWithout({QStringLiteral("BTC-EUR"), QStringLiteral("BTC-USD")});
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::utilities, utilities, utilities->AllAccounts, overview));
        // No account holding more than its bank currency has a value, and
        // no total of the others is shown as the total.
        EXPECT_EQ(overview->Products[overview::FreeTrading - 1].value->text(), QStringLiteral("n/a"));
        EXPECT_EQ(overview->Label18->text(), QStringLiteral("n/a")) << overview->Label18->text().toStdString();
        ex.clearTraps();
        ASSERT_TRUE(click(overview->CloseEntry.caption));
    }
    {
        SCOPED_TRACE("automated trading");
        onlyHub();
        auto* investment = platform::forms().get<TForm132>();
        auto* at = platform::forms().get<TForm6>();
        tickersWithout({QStringLiteral("BTC-EUR"), QStringLiteral("BTC-USD")});
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at,
                                          [at] { return at->ControlList4->rowCount() > 0; }));
        for (QLabel* value : {at->Label34, at->Label36}) {
            EXPECT_NE(platform::figureState(value), FigureState::Current) << value->objectName().toStdString();
            EXPECT_EQ(value->text(), QString()) << value->objectName().toStdString();
        }
        EXPECT_FALSE(at->valueNote->isHidden());
        EXPECT_EQ(at->valueNote->text(), QStringLiteral("The account's value could not be read."));
        ex.clearTraps();
    }
}

} // namespace
} // namespace apptest
