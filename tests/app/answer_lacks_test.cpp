// What an exchange answer lacks is not read. With the sandbox answering 200
// but leaving a figure out (a ticker's askRate, a currency's txFee, a deposit
// address's tag, an empty "available", whole markets of the tickers list),
// the windows as the investor runs them show no figure of 0 and compute
// nothing from it: the desks' TRADE sends nothing and says why, and no
// quantity of an earlier total stays; New payment stores nothing; the
// crypto deposit window shows and copies no address without its tag; the
// calculator, the accounts overview and automated trading show no value
// made of the prices they got; no address view shows, copies, generates or
// stores an address of a coin whose type the answer lacks (one table over
// every view).
#include "journeys_fixture.h"

#include "analytics/at_deposit_page.h"
#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/rate_table_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "consumer_account/deposit_cards.h"
#include "consumer_account/deposit_rules.h"
#include "consumer_account/monthly_fee_card.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/payment_card_rules.h"
#include "core/schema.h"
#include "exchange/coin_helpers.h"
#include "exchange/quillmont_api.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "platform/config.h"
#include "platform/read_state.h"
#include "products/account_crypto_card.h"
#include "products/swap_balance_window.h"
#include "shell/accounts_overview_window.h"
#include "shell/calculator_window.h"
#include "shell/fees_window.h"
#include "shell/monthly_fee.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPieSeries>
#include <QPlainTextEdit>
#include <QPushButton>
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
        settle();  // the side's prices, read off the window thread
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

// The screen layout's ask-bid table with three markets, while the tickers
// answer lacks the ask, then the bid: the other figure follows the exchange,
// the missing one keeps the text read before for its own market, marked,
// and the table's note says so. A market added meanwhile shows nothing for
// the figure the answer lacks, and after a market above it is deleted no
// row shows a cell another row left. Answered whole again, every figure is
// current and the note goes.
TEST_F(AnswerLacks, TheAskBidTableMarksWhatTheAnswerLacksAndNoRowKeepsAnothersCells) {
    const QuickPasses quick;
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());

    // The exchange's prices of `market` move up by a hundredth.
    const auto move = [&](const QString& market) {
        for (const QJsonValue& t : ex.exchange().tickers()) {
            const QJsonObject o = t.toObject();
            if (o.value(QStringLiteral("symbol")).toString() != market) continue;
            const auto moved = [&](const char* key) { return *Decimal::parse(o.value(QLatin1String(key)).toString()) * *Decimal::parse(u"1.01"); };
            ex.exchange().setTicker(market, moved("lastTradeRate"), moved("bidRate"), moved("askRate"));
        }
    };
    inScreenLayout([&](TForm145* layout) {
        // A table of its own beside those of the saved layout.
        TForm147* table = nullptr;
        ASSERT_NO_FATAL_FAILURE(newAskBidTable(layout, table));
        ASSERT_EQ(table->StringGrid1->rowCount(), 0);
        QTableWidget* grid = table->StringGrid1;
        const auto markets = [grid] {
            QStringList out;
            for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
            return out;
        };
        const auto cell = [&](const QString& market, int column) { return grid->item(int(markets().indexOf(market)), column); };
        const auto allCurrent = [&] {
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c : {1, 2})
                    if (platform::cellState(grid->item(r, c)) != FigureState::Current) return false;
            return true;
        };
        for (const char* m : {"BTC-EUR", "ETH-BTC", "ADA-BTC"}) ASSERT_NO_FATAL_FAILURE(addMarket(table, QString::fromLatin1(m)));
        ASSERT_TRUE(clickTab(table->PageControl1, 0));

        const struct Case {
            const char* key;        // the member the answer lacks
            int lacking, following; // its column, the other figure's
            const char* added;      // the market added under the trap
            const char* what;       // what the note names
        } cases[] = {{"askRate", 1, 2, "XRP-BTC", "The asks"}, {"bidRate", 2, 1, "ETH-BTC", "The bids"}};
        const char* keyOf[] = {nullptr, "askRate", "bidRate"};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            ASSERT_TRUE(waitUntil(allCurrent, 20000)) << markets().join(QLatin1Char(' ')).toStdString();
            EXPECT_TRUE(table->pricesNote->isHidden());
            QMap<QString, QString> before;
            for (const QString& m : markets()) before[m] = cell(m, c.lacking)->text();

            onGet("markets/tickers", SandboxTrap::missingKey(QString::fromLatin1(c.key)));
            for (const QString& m : markets()) move(m);
            const auto passedAfterTheMove = [&] {
                for (const QString& m : markets())
                    if (cell(m, c.following)->text() != sandboxFigure(m, keyOf[c.following]) ||
                        platform::cellState(cell(m, c.lacking)) != FigureState::NotCurrent)
                        return false;
                return true;
            };
            EXPECT_TRUE(waitUntil(passedAfterTheMove, 20000)) << "no pass showed the moved prices with the missing ones marked";
            for (const QString& m : markets()) {
                QTableWidgetItem* lacking = cell(m, c.lacking);
                EXPECT_EQ(lacking->text(), before[m]) << m.toStdString();   // read before, never another figure
                EXPECT_NE(lacking->text(), sandboxFigure(m, c.key)) << m.toStdString();
                EXPECT_TRUE(lacking->font().italic()) << m.toStdString();
                EXPECT_EQ(lacking->toolTip(), platform::kNotCurrentTip) << m.toStdString();
                EXPECT_EQ(platform::cellState(cell(m, c.following)), FigureState::Current) << m.toStdString();
            }
            // The note names what was missing, not every price.
            const QString missing = QString::fromLatin1(c.what) + QStringLiteral(" could not be read; shown as read at ");
            EXPECT_FALSE(table->pricesNote->isHidden());
            EXPECT_TRUE(table->pricesNote->text().startsWith(missing)) << table->pricesNote->text().toStdString();

            // Under the same answer: a market added, then the second one deleted.
            const QString added = QString::fromLatin1(c.added);
            ASSERT_NO_FATAL_FAILURE(addMarket(table, added));
            QStringList kept = markets();
            const QString deleted = kept.takeAt(1);
            ASSERT_TRUE(testing_support::choose(table->ComboBox2, 1));
            ASSERT_EQ(table->ComboBox2->currentText(), deleted);
            ASSERT_TRUE(click(table->DeleteSelected.caption));
            ASSERT_TRUE(clickTab(table->PageControl1, 0));
            settle();
            ASSERT_EQ(markets(), kept);
            EXPECT_EQ(cell(added, c.lacking)->text(), QString()) << "the added market shows a figure it never read";
            EXPECT_EQ(platform::cellState(cell(added, c.lacking)), FigureState::NotRead);
            EXPECT_EQ(cell(added, c.following)->text(), sandboxFigure(added, keyOf[c.following]));
            for (const QString& m : kept)
                if (m != added) {
                    EXPECT_EQ(cell(m, c.lacking)->text(), before[m]) << m.toStdString();
                    EXPECT_EQ(platform::cellState(cell(m, c.lacking)), FigureState::NotCurrent) << m.toStdString();
                }
            EXPECT_TRUE(table->pricesNote->text().startsWith(missing)) << table->pricesNote->text().toStdString();

            // Answered whole again: every figure current, the note gone.
            ex.clearTraps();
            EXPECT_TRUE(waitUntil(allCurrent, 20000));
            for (const QString& m : markets())
                EXPECT_EQ(cell(m, c.lacking)->text(), sandboxFigure(m, c.key)) << m.toStdString();
            EXPECT_TRUE(table->pricesNote->isHidden()) << table->pricesNote->text().toStdString();
        }
    });
}

// The balances answer with "available":"" is no balance of 0: the desk's
// "Available BTC" (BUY) and "Available ADA" (SELL) keep what they read
// before, marked, and a click on one while it is not current fills nothing
// (no amount, no mode, no percentage); current again, it fills the amount.
TEST_F(AnswerLacks, AnEmptyAvailableIsNoBalanceAndItsCaptionFillsNothing) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* ft = platform::forms().get<TForm77>();
    ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ADA")));
    OrderTicket* t = ft->Ticket;
    ASSERT_TRUE(clickTab(t->Pages, 0));
    const struct Side {
        const char* name;
        platform::MenuEntry OrderTicket::*side;
        platform::ClickLabel* OrderTicket::*available;  // its caption
        AmountMode fills;                               // the mode its click takes
        QTimer* TForm77::*reads;                        // the desk's timer whose read brings its balance
    } sides[] = {{"BUY", &OrderTicket::buy, &OrderTicket::Label44, AmountMode::Total, &TForm77::Timer1},
                 {"SELL", &OrderTicket::sell, &OrderTicket::Label45, AmountMode::Quantity, &TForm77::Timer2}};
    for (const Side& side : sides) {
        SCOPED_TRACE(side.name);
        QLabel* available = t->*side.available;
        QTimer* reads = ft->*side.reads;
        ASSERT_TRUE(click((t->*side.side).caption));
        timerFires(reads);
        ASSERT_EQ(platform::figureState(available), FigureState::Current) << said();
        const QString shown = available->text();
        ASSERT_FALSE(trading::ticket::numberOr0(shown).isZero()) << "nothing to keep";

        onGet("balances", SandboxTrap::rewrite(QJsonObject{{QStringLiteral("available"), QString()}}));
        timerFires(reads);
        EXPECT_EQ(platform::figureState(available), FigureState::NotCurrent) << available->text().toStdString();
        EXPECT_EQ(available->text(), shown);
        EXPECT_EQ(platform::figureState(ft->Label23), FigureState::NotCurrent) << ft->Label23->text().toStdString();
        EXPECT_NE(ft->Label23->text(), FormatFixed(Decimal(), 8));

        // The caption of a balance that is not current is no amount: the
        // ticket stays in the other mode with the amount typed.
        if (t->mode() == side.fills) {
            ASSERT_TRUE(click(t->Image17));
        }
        ASSERT_NE(t->mode(), side.fills);
        ASSERT_TRUE(retype(t->NumberBox2, QStringLiteral("5")));
        const int percent = t->percentChoice();
        ASSERT_TRUE(click(available));
        settle();
        EXPECT_EQ(t->amount(), Decimal(5));
        EXPECT_NE(t->mode(), side.fills);
        EXPECT_EQ(t->percentChoice(), percent);

        // Current again, the caption fills the amount with it.
        ex.clearTraps();
        timerFires(reads);
        ASSERT_EQ(platform::figureState(available), FigureState::Current);
        ASSERT_TRUE(click(available));
        settle();
        EXPECT_EQ(t->mode(), side.fills);
        EXPECT_EQ(t->amount(), trading::ticket::numberOr0(available->text()));
    }
}

// The currencies answer with an empty txFee for ETH: New payment of ETH to
// Paula shows no fee figure built on it, refuses, and stores nothing.
TEST_F(AnswerLacks, APaymentWithoutItsBlockchainFeeStoresNothing) {
    answersFromTheStart([&] {
        for (QJsonValue c : ex.exchange().currencies()) {
            QJsonObject o = c.toObject();
            if (o.value(QStringLiteral("symbol")).toString() != QLatin1String("ETH")) continue;
            o.insert(QStringLiteral("txFee"), QString());
            ex.exchange().putCurrency(o);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const qint64 seededUpTo = maxId(table);
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    consumer_account::PaymentCard* pay =
        paymentCard(platform::forms().get<TForm94>(), QStringLiteral("ETH"), QStringLiteral("0.1"));
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(pay->CheckBox2->isChecked());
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
    onGet("addresses", SandboxTrap::missingKey(QStringLiteral("cryptoAddressTag")));
    const QString tagBox = QStringLiteral("I understand that deposits without both the TAG and ADDRESS will be lost. Continue");
    inFreeTradingDeposit(QStringLiteral("ADA"), [&](TForm81* w) {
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
    });
}

// The currencies answer without XRP's coin type (and the addresses answer
// without tags): whether XRP needs a tag, and whether it may be sent, is not
// known. On the consumer account's Crypto deposit card XRP shows no address,
// no tag and no copy command, asks no tag question and says why; "Generate
// new" makes no address of it; "Show all addresses" lists no XRP row; New
// payment to the partner does not offer XRP. BTC, whose type was read, shows
// its address and is offered.
TEST_F(AnswerLacks, ACoinWhoseTypeTheAnswerLacksIsNotRead) {
    answersFromTheStart([&] {
        for (QJsonValue c : ex.exchange().currencies()) {
            QJsonObject o = c.toObject();
            if (o.value(QStringLiteral("symbol")).toString() != QLatin1String("XRP")) continue;
            o.remove(QStringLiteral("coinType"));
            ex.exchange().putCurrency(o);
        }
    });
    ASSERT_FALSE(HasFatalFailure());
    onGet("addresses", SandboxTrap::missingKey(QStringLiteral("cryptoAddressTag")));
    consumer_account::CryptoDepositCard* card = openConsumerCryptoDeposit();
    ASSERT_TRUE(card && !HasFailure());
    ASSERT_TRUE(waitUntil([&] { return card->ComboBox10->count() > 1; }, 20000)) << said();
    auto* ca = platform::forms().get<TForm94>();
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
// shows no "Buy quantity 0", the accounts overview no partial total and no
// share of one, and automated trading no "USD 0 EUR 0"; each says its
// prices or values could not be read.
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
        // The calculator's pass reads the prices the answer lacks; the
        // typing then computes with the prices it holds.
        timerFires(calculator->followTimer);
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
        auto* overview = platform::forms().get<TForm143>();
        // Without the fiat markets no account holding more than its bank
        // currency has a value; without ADA-BTC only those holding ADA.
        const struct {
            const char* name;
            QStringList lacking;
            bool othersValued;  // accounts beside those not valued have a value
        } cases[] = {{"without the fiat markets", {QStringLiteral("BTC-EUR"), QStringLiteral("BTC-USD")}, false},
                     {"without ADA-BTC", {QStringLiteral("ADA-BTC")}, true}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            onlyHub();
            tickersWithout(c.lacking);
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::utilities, utilities, utilities->AllAccounts, overview));
            EXPECT_EQ(overview->Products[overview::FreeTrading - 1].value->text(), QStringLiteral("n/a"));
            if (c.othersValued) {
                const auto valued = [](const TForm143::ProductRow& p) {
                    const QString v = p.value->text();
                    return !v.isEmpty() && v != QStringLiteral("n/a") && v != QStringLiteral("0.00");
                };
                EXPECT_TRUE(std::any_of(overview->Products.begin(), overview->Products.end(), valued));
            }
            // No total of the others is shown as the total, and no share of it is drawn.
            EXPECT_EQ(overview->Label18->text(), QStringLiteral("n/a")) << overview->Label18->text().toStdString();
            EXPECT_EQ(overview->Series1->count(), 0) << "shares of a partial total";
            EXPECT_EQ(overview->Legend1->text(), QString());
            EXPECT_FALSE(overview->SharesNote->isHidden());
            EXPECT_TRUE(overview->SharesNote->text().startsWith(QStringLiteral("No shares while the value")))
                << overview->SharesNote->text().toStdString();
            for (const TForm143::ProductRow& p : overview->Products)
                if (p.value->text() == QStringLiteral("n/a"))
                    EXPECT_TRUE(overview->SharesNote->text().contains(p.entry.caption->text()))
                        << p.entry.caption->text().toStdString() << " not named in: " << overview->SharesNote->text().toStdString();

            // Answered whole: the total and its shares, no note.
            ex.clearTraps();
            timerFires(overview->Timer1);
            EXPECT_NE(overview->Label18->text(), QStringLiteral("n/a"));
            EXPECT_GT(overview->Series1->count(), 0);
            EXPECT_TRUE(overview->SharesNote->isHidden()) << overview->SharesNote->text().toStdString();
            ASSERT_TRUE(click(overview->CloseEntry.caption));
        }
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

// ---- Every address view over a coin whose type was not read ----------------------------

// The views that show, copy, generate or store a deposit address of one coin.
enum class AddressView {
    ConsumerCryptoDepositCard,     // the consumer account's Crypto deposit card
    FreeTradingDepositWindow,      // free trading's Deposit (the crypto deposit window)
    AccountCryptoCard,             // an account window's Crypto card (swap balance)
    AddressBook,                   // the address book's own addresses and New address
    FeesWindow,                    // the Fees window's address for a fee shortfall
    MonthlyFeeCard,                // the consumer account's Monthly fee card
    MonthlyFeeRequest,             // the monthly fee request the heartbeat makes
    AutomatedTradingDepositPage,   // automated trading's Deposit page
    PartnersWindow,                // the addresses the partners window offers
    PickAddress,                   // the one look-up of an address by its coin
};

std::string addressViewName(const ::testing::TestParamInfo<AddressView>& info) {
    switch (info.param) {
    case AddressView::ConsumerCryptoDepositCard: return "ConsumerCryptoDepositCard";
    case AddressView::FreeTradingDepositWindow: return "FreeTradingDepositWindow";
    case AddressView::AccountCryptoCard: return "AccountCryptoCard";
    case AddressView::AddressBook: return "AddressBook";
    case AddressView::FeesWindow: return "FeesWindow";
    case AddressView::MonthlyFeeCard: return "MonthlyFeeCard";
    case AddressView::MonthlyFeeRequest: return "MonthlyFeeRequest";
    case AddressView::AutomatedTradingDepositPage: return "AutomatedTradingDepositPage";
    case AddressView::PartnersWindow: return "PartnersWindow";
    case AddressView::PickAddress: return "PickAddress";
    }
    return "Unknown";
}

// The currencies answer lacks the coin type of the coin a view is about (XRP,
// whose address every account holding it has, with its tag; BTC, the fee
// coin, for the monthly fee and automated trading's deposit): whether its
// deposits need a tag is not known. No view shows its address or tag, offers
// to copy one, generates one (no address is asked of the exchange) or stores
// one, and each view that shows the coin says why.
class CoinTypeNotRead : public AnswerLacks, public ::testing::WithParamInterface<AddressView> {
protected:
    void withoutCoinType(const QString& coin) {
        for (QJsonValue c : ex.exchange().currencies()) {
            QJsonObject o = c.toObject();
            if (o.value(QStringLiteral("symbol")).toString() != coin) continue;
            o.remove(QStringLiteral("coinType"));
            ex.exchange().putCurrency(o);
        }
    }
    QString account(int n, const char* what) const {
        return platform::Config::current().text(QStringLiteral("sandbox/account%1_%2").arg(n).arg(QLatin1String(what)));
    }
    // What the program said since `from`.
    QStringList saidSince(qsizetype from) const { return fakes().dialogs.texts().mid(from); }
    // "Generate new" (or its like) clicked: the reason said, nothing asked of the exchange.
    void generatesNothing(QWidget* command) {
        const qsizetype told = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command)) << said();
        settle();
        EXPECT_TRUE(saidSince(told).contains(exchange::kCoinTypeNotRead)) << said();
    }
};

TEST_P(CoinTypeNotRead, NoViewShowsCopiesGeneratesOrStoresAnAddressOfTheCoin) {
    const bool feeCoin = GetParam() == AddressView::FeesWindow || GetParam() == AddressView::MonthlyFeeCard ||
                         GetParam() == AddressView::MonthlyFeeRequest ||
                         GetParam() == AddressView::AutomatedTradingDepositPage;
    const QString coin = feeCoin ? QStringLiteral("BTC") : QStringLiteral("XRP");
    answersFromTheStart([&] { withoutCoinType(coin); });
    ASSERT_FALSE(HasFatalFailure());
    // A fee shortfall: the Fees window and the Monthly fee card show the address to pay it to.
    if (GetParam() == AddressView::FeesWindow || GetParam() == AddressView::MonthlyFeeCard)
        ex.exchange().setBalance(account(2, "key"), QStringLiteral("BTC"), Decimal(), Decimal());
    const QString orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const qint64 storedBefore = maxId(orders);
    const qsizetype from = ex.requests().size();
    switch (GetParam()) {
    case AddressView::ConsumerCryptoDepositCard: {
        consumer_account::CryptoDepositCard* card = openConsumerCryptoDeposit();
        ASSERT_TRUE(card && !HasFailure());
        ASSERT_TRUE(waitUntil([&] { return card->ComboBox10->count() > 1; }, 20000)) << said();
        ASSERT_TRUE(testing_support::choose(card->ComboBox10, coin));
        ASSERT_TRUE(waitUntil([&] { return card->addressNotice->isVisible() || !card->Memo2->toPlainText().isEmpty(); },
                              20000))
            << said();
        settle();
        EXPECT_EQ(card->Memo2->toPlainText(), QString());
        EXPECT_EQ(card->Memo3->toPlainText(), QString());
        EXPECT_FALSE(card->Image82->isVisible());
        EXPECT_FALSE(card->Image84->isVisible());
        EXPECT_EQ(card->addressNotice->text(), exchange::kCoinTypeNotRead);
        generatesNothing(card->generate.caption);
        break;
    }
    case AddressView::FreeTradingDepositWindow: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inFreeTradingDeposit(QStringLiteral("ADA"), [&](TForm81* w) {
            EXPECT_TRUE(testing_support::choose(w->ComboBox1, coin));
            settle();
            EXPECT_EQ(w->Label1->text(), coin);
            EXPECT_EQ(w->Edit1->text(), QString());
            EXPECT_EQ(w->Edit2->text(), QString());
            EXPECT_EQ(w->Edit1->placeholderText(), exchange::kCoinTypeNotRead);
            EXPECT_FALSE(w->CopyAddress->isVisible());
            EXPECT_FALSE(w->CopyTag->isVisible());
            generatesNothing(w->Button1);
            EXPECT_EQ(w->Edit1->text(), QString());
        });
        break;
    }
    case AddressView::AccountCryptoCard: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inSwapBalanceAccount([&](TForm112* w) {
            account::CryptoCard* crypto = w->crypto;
            ASSERT_TRUE(click(w->entry(account::Entry::Crypto).caption)) << said();
            ASSERT_TRUE(waitUntil([&] { return crypto->ComboBox1->count() > 1; }, 20000)) << said();
            settle();
            ASSERT_TRUE(testing_support::choose(crypto->ComboBox1, coin));
            settle();
            EXPECT_EQ(crypto->Label37->text(), coin);
            EXPECT_EQ(crypto->Memo2->toPlainText(), QString());
            EXPECT_EQ(crypto->Memo3->toPlainText(), QString());
            EXPECT_EQ(crypto->Memo2->placeholderText(), exchange::kCoinTypeNotRead);
            EXPECT_FALSE(crypto->copyAddress->isVisible());
            EXPECT_FALSE(crypto->tagRow->isVisible());
            generatesNothing(crypto->generateNew);
            EXPECT_EQ(crypto->Memo2->toPlainText(), QString());
        });
        break;
    }
    case AddressView::AddressBook: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        auto* book = platform::forms().get<TForm158>();
        ASSERT_NO_FATAL_FAILURE(openAddressBook());
        for (const platform::MenuEntry* entry : {&book->consumerAccount, &book->freeTrading}) {
            SCOPED_TRACE(entry->caption->text().toStdString());
            ASSERT_TRUE(click(entry->caption)) << said();
            ASSERT_TRUE(waitUntil([&] { return book->ownCurrencies().contains(QStringLiteral("LTC")); }, 20000))
                << book->ownCurrencies().join(QLatin1Char(' ')).toStdString() << " / " << said();
            settle();
            EXPECT_FALSE(book->ownCurrencies().contains(coin)) << book->ownCurrencies().join(QLatin1Char(' ')).toStdString();
        }
        ASSERT_TRUE(click(book->newAddress.caption)) << said();
        settle();
        ASSERT_TRUE(testing_support::choose(book->ComboBox10, coin));
        settle();
        EXPECT_EQ(book->Label236->text(), coin);
        EXPECT_EQ(book->Memo3->toPlainText(), QString());
        EXPECT_EQ(book->Memo4->toPlainText(), QString());
        generatesNothing(book->generateNew.caption);
        EXPECT_EQ(book->Memo3->toPlainText(), QString());
        break;
    }
    case AddressView::FeesWindow: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        auto* ft = platform::forms().get<TForm77>();
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        bool ran = false;
        onModal[QStringLiteral("Form88")] = [&](QDialog* d) {
            ran = true;
            auto* w = static_cast<TForm88*>(d);
            settle();
            EXPECT_TRUE(w->Label10->isVisible()) << "no shortfall shown";
            EXPECT_EQ(w->Label18->text(), QString());
            EXPECT_EQ(w->Label17->text(), QString());
            EXPECT_FALSE(w->Image16->isVisible());
            EXPECT_FALSE(w->Image3->isVisible());
            EXPECT_FALSE(w->addressNote->isHidden());
            EXPECT_TRUE(w->addressNote->text().contains(QStringLiteral("could not be read"))) << w->addressNote->text().toStdString();
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(ft->monthlyFee.caption)) << said();
        onModal.erase(QStringLiteral("Form88"));
        EXPECT_TRUE(ran) << said();
        break;
    }
    case AddressView::MonthlyFeeCard: {
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        consumer_account::MonthlyFeeCard* card = ca->monthlyFee;
        const int started = card->checksStarted();
        ASSERT_TRUE(click(ca->entry(consumer_account::Entry::MonthlyFee).caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return card->checksStarted() > started && card->checksFinished() == card->checksStarted(); },
                              20000))
            << said();
        settle();
        EXPECT_TRUE(card->Label203->isVisible()) << "no shortfall shown";
        EXPECT_EQ(card->Edit17->text(), QString());
        EXPECT_EQ(card->Edit18->text(), QString());
        EXPECT_FALSE(card->Image66->isVisible());
        EXPECT_FALSE(card->Image68->isVisible());
        EXPECT_EQ(card->addressNotice->text(), exchange::kCoinTypeNotRead);
        break;
    }
    case AddressView::MonthlyFeeRequest: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        // The heartbeat found the month's fee not asked for yet.
        ProgramState::current().Investor.update([](RInvestor& r) { r.CA_IsFeeRequest = QStringLiteral("false"); });
        monthlyfee::RequestEnv env;
        env.state = &ProgramState::current();
        env.database = &database();
        env.caches = &exchange::ExchangeCaches::current();
        EXPECT_EQ(monthlyfee::requestFee(env, database().CON_4).status, monthlyfee::RequestStatus::AddressNotRead);
        break;
    }
    case AddressView::AutomatedTradingDepositPage: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inAutomatedTradingOptions([&](TForm102* options) {
            ASSERT_TRUE(click(options->deposit.caption)) << said();
            settle();
            TFrame38* page = options->Frame381;
            ASSERT_EQ(options->currentPage(), page) << said();
            EXPECT_EQ(page->Edit3->text(), QString());
            EXPECT_EQ(page->Edit4->text(), QString());
            EXPECT_EQ(page->Edit3->placeholderText(), exchange::kCoinTypeNotRead);
        });
        break;
    }
    case AddressView::PartnersWindow: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        TForm93* partners = openPartners();
        ASSERT_FALSE(HasFailure());
        QStringList offeredAtAll;
        for (int r = 0; r < partners->StringGrid1->rowCount(); ++r) {
            ASSERT_TRUE(clickRow(partners->StringGrid1, r, 1));
            ASSERT_TRUE(waitUntil([&] { return partners->runningWorkers() == 0; }, 20000)) << said();
            settle();
            for (int i = 0; i < partners->ComboBox1->count(); ++i) offeredAtAll << partners->ComboBox1->itemText(i);
        }
        EXPECT_TRUE(offeredAtAll.contains(QStringLiteral("BTC"))) << offeredAtAll.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(offeredAtAll.contains(coin)) << offeredAtAll.join(QLatin1Char(' ')).toStdString();
        break;
    }
    case AddressView::PickAddress: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        TQuillmontApi api;
        const TAddresses addresses = api.GetAddresses(account(2, "key"), account(2, "secret"));
        ASSERT_EQ(api.lastStatus(), exchange::CallStatus::Ok);
        ASSERT_FALSE(addresses.GetAddress(coin).cryptoAddress.isEmpty()) << "the exchange gives an address of it";
        EXPECT_EQ(IdentityNotRead(addresses.GetAddress(coin), coin), exchange::kCoinTypeNotRead);
        const RAddress picked = ::PickAddress(addresses, coin);
        EXPECT_EQ(picked.Address, QString());
        EXPECT_EQ(picked.Tag, QString());
        EXPECT_FALSE(::PickAddress(addresses, QStringLiteral("BTC")).Address.isEmpty());
        break;
    }
    }
    settle();
    for (const testing_support::SandboxRequest& r : ex.requests().mid(from))
        EXPECT_FALSE(r.method == "POST" && r.path.endsWith(QLatin1String("/addresses"))) << "an address was generated";
    EXPECT_EQ(maxId(orders), storedBefore) << "an order was stored to an address";
}

INSTANTIATE_TEST_SUITE_P(EveryAddressView, CoinTypeNotRead,
                         ::testing::Values(AddressView::ConsumerCryptoDepositCard, AddressView::FreeTradingDepositWindow,
                                           AddressView::AccountCryptoCard, AddressView::AddressBook,
                                           AddressView::FeesWindow, AddressView::MonthlyFeeCard,
                                           AddressView::MonthlyFeeRequest, AddressView::AutomatedTradingDepositPage,
                                           AddressView::PartnersWindow, AddressView::PickAddress),
                         addressViewName);

} // namespace
} // namespace apptest
