// A read that fails is never shown as a figure. With the exchange answering
// 500 to the balances and the tickers, the free-trading desk and a Trader card
// keep their last prices and balances, marked as not current, and say so
// under the ticket; opened during the failure they show none and say that.
// Neither TRADE nor a percentage button computes from what was not read:
// TRADE says why and sends nothing, a percentage is not applied. The lists
// the windows read (an account's Open orders and Balance cards, the
// regular-savings Balance card, the accounts overview's coins, the holdings,
// the desks' open orders) say when their read failed, whether they show
// nothing or the rows read before. Free trading's TRADE counts its
// open-order limit only on orders read now.
#include "journeys_fixture.h"

#include "analytics/meta_data_window.h"
#include "analytics/portfolio_window.h"
#include "analytics/recommended_currencies_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "consumer_account/deposit_cards.h"
#include "core/window_read.h"
#include "funds/blockchain_fees_window.h"
#include "funds/address_book_window.h"
#include "funds/deposit_addresses_window.h"
#include "platform/read_state.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/regular_saving_window.h"
#include "shell/accounts_overview_window.h"
#include "shell/calculator_window.h"
#include "shell/product_menu_windows.h"
#include "shell/utilities_toolbar_window.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"

#include <QApplication>
#include <QJsonValue>
#include <QJsonObject>
#include <QClipboard>
#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>
#include <QPieSeries>
#include <qcustomplot.h>

namespace apptest {
namespace {

using platform::FigureState;
using testing_support::click;
using trading::ticket::numberOr0;

class FailedReads : public Journeys {
protected:
    // The exchange answers 500 to every GET of these endpoints until the traps are cleared.
    void failing(std::initializer_list<const char*> relatives) {
        for (const char* relative : relatives) {
            testing_support::SandboxTrap trap = testing_support::SandboxTrap::answer(500);
            trap.method = "GET";
            ex.setTrap(ex.path(QString::fromLatin1(relative)), trap);
        }
    }
    static std::string stateOf(const QLabel* figure) {
        switch (platform::figureState(figure)) {
        case FigureState::NotRead: return "not read";
        case FigureState::Current: return "current";
        case FigureState::NotCurrent: return "not current";
        }
        return "?";
    }
    // A list's (or a group of figures') note after a failed read: nothing read
    // since it was opened, or the rows read before kept.
    static void saysNothingRead(platform::ReadNote* note, const QString& what) {
        EXPECT_FALSE(note->isHidden()) << what.toStdString();
        EXPECT_EQ(note->text(), what + QStringLiteral(" could not be read."));
    }
    static void saysKept(platform::ReadNote* note, const QString& what) {
        EXPECT_FALSE(note->isHidden()) << what.toStdString();
        EXPECT_TRUE(note->text().startsWith(what + QStringLiteral(" could not be read; shown as read at ")))
            << note->text().toStdString();
    }
    // The POST orders the exchange received from the request number `from` on.
    qsizetype ordersFrom(qsizetype from) const { return ordersSince(from).size(); }
};

// One trading desk as the investor meets it.
struct DeskShown {
    QLabel* ask;
    QLabel* bid;
    OrderTicket* ticket;
    QTimer* prices;   // the prices pass (Timer1)
    QTimer* refresh;  // the list pass (Timer2)
    platform::ReadNote* openOrders;
    // Shown anew (the window opened again, the Trader card chosen again).
    std::function<void()> reopen;
};

TEST_F(FailedReads, DesksKeepTheirLastFiguresMarkedAndTradeNothingFromThem) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    fakes().clock.advance(6);  // past the trade time lock of the opening
    auto* daily = platform::forms().get<TForm133>();
    auto* ft = platform::forms().get<TForm77>();

    const auto check = [&](const DeskShown& d) {
        OrderTicket* t = d.ticket;
        ASSERT_TRUE(waitUntil([&] {
            return platform::figureState(d.ask) == FigureState::Current &&
                   platform::figureState(t->Label44) == FigureState::Current &&
                   platform::figureState(t->Label45) == FigureState::Current;
        }, 20000)) << "prices " << stateOf(d.ask) << ", quote balance " << stateOf(t->Label44) << ", coin balance "
                   << stateOf(t->Label45) << " / " << said();
        settle();
        EXPECT_TRUE(t->ReadNote->isHidden()) << t->ReadNote->text().toStdString();
        const QString quote = platform::figureSubject(t->Label44), coin = platform::figureSubject(t->Label45);
        const QStringList shown{d.ask->text(), d.bid->text(), t->Label44->text(), t->Label45->text()};
        ASSERT_NE(numberOr0(shown[0]), Decimal()) << "no price to keep";
        ASSERT_NE(numberOr0(shown[2]), Decimal()) << "no " << quote.toStdString() << " to keep";

        // The prices pass and the list pass meet a failing exchange: the
        // figures stay, each marked, and the note under the ticket says why.
        failing({"balances", "markets/tickers"});
        timerFires(d.prices);
        timerFires(d.refresh);
        EXPECT_EQ((QStringList{d.ask->text(), d.bid->text(), t->Label44->text(), t->Label45->text()}), shown);
        for (QLabel* figure : {d.ask, d.bid, static_cast<QLabel*>(t->Label44), static_cast<QLabel*>(t->Label45)}) {
            EXPECT_EQ(platform::figureState(figure), FigureState::NotCurrent) << figure->objectName().toStdString();
            EXPECT_EQ(figure->toolTip(), platform::kNotCurrentTip) << figure->objectName().toStdString();
            EXPECT_TRUE(figure->font().italic()) << figure->objectName().toStdString();
        }
        EXPECT_FALSE(t->ReadNote->isHidden());
        EXPECT_EQ(t->ReadNote->text(), QStringLiteral("The exchange did not answer: prices not current, available %1 not "
                                                      "current, available %2 not current.")
                                           .arg(quote, coin));

        // TRADE, on BUY with a quantity typed: it says why and sends nothing.
        ASSERT_TRUE(click(t->buy.caption));
        ASSERT_EQ(t->mode(), OrderTicket::AmountMode::Quantity);
        ASSERT_TRUE(testing_support::retype(t->NumberBox2, QStringLiteral("100000")));
        ASSERT_TRUE(t->trade.caption->isEnabled()) << t->Label37->text().toStdString();
        qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype from = ex.requests().size();
        ASSERT_TRUE(click(t->trade.caption));
        settle();
        EXPECT_TRUE(saysSince(said0, QStringLiteral("The order was not sent: the market's prices are not current (the "
                                                    "exchange did not answer). Try again when they show."),
                              2000))
            << said();
        EXPECT_EQ(ordersFrom(from), 0) << "an order went out at prices nobody read";

        // A percentage of a balance the exchange does not give: not applied
        // (the choice waits for the balance; the amount typed next ends it).
        ASSERT_TRUE(click(t->sell.caption));
        ASSERT_FALSE(t->percentButtons[3]->isHidden());
        ASSERT_TRUE(click(t->percentButtons[3]));
        EXPECT_EQ(t->amount(), Decimal());
        EXPECT_TRUE(t->shareWaiting());
        EXPECT_TRUE(t->ReadNote->text().endsWith(QStringLiteral(" The percentage was not applied.")))
            << t->ReadNote->text().toStdString();
        said0 = fakes().dialogs.texts().size();
        ASSERT_TRUE(testing_support::retype(t->NumberBox2, QStringLiteral("1")));
        if (t->trade.caption->isEnabled()) {
            ASSERT_TRUE(click(t->trade.caption));
            settle();
            EXPECT_EQ(fakes().dialogs.texts().size(), said0 + 1) << said();
        }
        EXPECT_EQ(ordersFrom(from), 0);

        // The exchange answers again: the figures are current, the note goes,
        // and the percentage is the balance's.
        ex.clearTraps();
        timerFires(d.prices);
        timerFires(d.refresh);
        EXPECT_EQ(platform::figureState(d.ask), FigureState::Current);
        EXPECT_EQ(platform::figureState(t->Label45), FigureState::Current);
        EXPECT_FALSE(t->Label45->font().italic());
        EXPECT_TRUE(t->ReadNote->isHidden()) << t->ReadNote->text().toStdString();
        ASSERT_TRUE(click(t->percentButtons[3]));
        EXPECT_EQ(t->percentChoice(), 100);
        EXPECT_EQ(t->amount(), trading::ticket::percentAmount(100, numberOr0(t->Label45->text())));

        // Shown anew while the exchange fails: no figure at all, and the note
        // and the open orders say what could not be read.
        failing({"balances", "markets/tickers", "orders/open"});
        d.reopen();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
        for (QLabel* figure : {d.ask, d.bid, static_cast<QLabel*>(t->Label44), static_cast<QLabel*>(t->Label45)}) {
            EXPECT_EQ(figure->text(), QString()) << figure->objectName().toStdString();
            EXPECT_EQ(platform::figureState(figure), FigureState::NotRead) << figure->objectName().toStdString();
        }
        EXPECT_TRUE(t->ReadNote->text().startsWith(QStringLiteral("The exchange did not answer: no prices, no available ")))
            << t->ReadNote->text().toStdString();
        EXPECT_FALSE(d.openOrders->isHidden());
        EXPECT_EQ(d.openOrders->text(), QStringLiteral("The open orders could not be read."));
        ASSERT_TRUE(click(t->buy.caption));
        ASSERT_TRUE(testing_support::retype(t->NumberBox2, QStringLiteral("100000")));
        said0 = fakes().dialogs.texts().size();
        if (t->trade.caption->isEnabled()) {
            ASSERT_TRUE(click(t->trade.caption));
            EXPECT_TRUE(saysSince(said0, QStringLiteral("The order was not sent: the market's prices are not current (the "
                                                        "exchange did not answer). Try again when they show."),
                                  2000))
                << said();
        }
        EXPECT_EQ(ordersFrom(from), 0);
        ex.clearTraps();
    };

    // A Trader card: the deposit distribution's.
    {
        SCOPED_TRACE("the deposit distribution's Trader card");
        inDistributionAccount([&](TForm126* account) {
            TFrame162* frame = openTraderCard(account);
            check({frame->Label20, frame->Label22, frame->Ticket, frame->Timer1, frame->Timer2, frame->ordersNote, [&] {
                       EXPECT_TRUE(click(account->entry(account::Entry::Balance).caption));
                       EXPECT_TRUE(click(account->entry(account::Entry::Trader).caption));
                   }});
        });
    }

    // The free-trading desk.
    {
        SCOPED_TRACE("free trading");
        onlyHub();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
        ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->ControlList1->count() > 0; }, 20000)) << said();
        check({ft->Label20, ft->Label22, ft->Ticket, ft->Timer1, ft->Timer2, ft->openOrdersNote, [&] {
                   EXPECT_TRUE(click(ft->closeEntry.caption));
                   openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading);
                   EXPECT_TRUE(waitUntil([&] { return ft->isVisible(); }, 20000)) << said();
               }});
        // Nor does the Info card show a balance.
        EXPECT_EQ(ft->Label23->text(), QString());
        // The open-order limit of TRADE is counted on orders read now: a
        // list the exchange does not give is no count of 0.
        ex.clearTraps();
        timerFires(ft->Timer1);
        timerFires(ft->Timer2);
        ASSERT_EQ(platform::figureState(ft->Label20), FigureState::Current) << said();
        ASSERT_TRUE(click(ft->Ticket->buy.caption));
        ASSERT_TRUE(testing_support::retype(ft->Ticket->NumberBox2, QStringLiteral("100000")));
        ASSERT_TRUE(ft->Ticket->trade.caption->isEnabled());
        failing({"orders/open"});
        const qsizetype said0 = fakes().dialogs.texts().size();
        const qsizetype from = ex.requests().size();
        ASSERT_TRUE(click(ft->Ticket->trade.caption));
        EXPECT_TRUE(saysSince(said0, trading::ticket::kOpenOrdersUnreadText, 2000)) << said();
        EXPECT_EQ(ordersFrom(from), 0) << "an order went out past a limit nobody counted";
        ex.clearTraps();
    }
}

// Every list that a window reads says when its read failed: opened during the
// failure it shows nothing and says it could not be read; refreshed during
// the failure it keeps the rows read before and says since when.
TEST_F(FailedReads, ListsSayTheirReadFailed) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* investment = platform::forms().get<TForm132>();
    auto* rs = platform::forms().get<TForm74>();
    auto* ft = platform::forms().get<TForm77>();

    // The deposit distribution's Open orders and Balance cards opened during
    // the failure; the Open orders card refreshed during it.
    {
        SCOPED_TRACE("deposit distribution");
        bool ran = false;
        onModal[QStringLiteral("Form126")] = [&](QDialog* dialog) {
            ran = true;
            auto* account = static_cast<TForm126*>(dialog);
            account::AccountCards* cards = account->cards;
            settle();
            failing({"orders/open"});
            EXPECT_TRUE(click(account->entry(account::Entry::OpenOrders).caption));
            EXPECT_TRUE(testing_support::waitForWindowReads());
            EXPECT_EQ(cards->ordersGrid->rowCount(), 0);
            saysNothingRead(cards->ordersNote, QStringLiteral("The open orders"));
            ex.clearTraps();
            EXPECT_TRUE(click(account->entry(account::Entry::OpenOrders).caption));
            EXPECT_TRUE(testing_support::waitForWindowReads());
            EXPECT_TRUE(cards->ordersNote->isHidden());
            const int rows = cards->ordersGrid->rowCount();
            EXPECT_GT(rows, 0);
            if (!cards->ordersAuto->isChecked()) EXPECT_TRUE(testing_support::tick(cards->ordersAuto));
            failing({"orders/open"});
            timerFires(cards->Timer1);
            EXPECT_EQ(cards->ordersGrid->rowCount(), rows);
            saysKept(cards->ordersNote, QStringLiteral("The open orders"));

            failing({"balances"});
            EXPECT_TRUE(click(account->entry(account::Entry::Balance).caption));
            EXPECT_TRUE(testing_support::waitForWindowReads());
            EXPECT_EQ(cards->StringGrid2->rowCount(), 0);
            saysNothingRead(cards->balancesNote, QStringLiteral("The balances"));
            ex.clearTraps();
            return int(QDialog::Rejected);
        };
        onDistributionToolbar([&](TForm121* toolbar) { EXPECT_TRUE(click(toolbar->BalanceEntry.caption)); });
        onModal.erase(QStringLiteral("Form126"));
        EXPECT_TRUE(ran) << said();
    }

    // The regular-savings Balance card opened during the failure.
    {
        SCOPED_TRACE("regular savings");
        onlyHub();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->regularSaving, rs));
        failing({"balances"});
        ASSERT_TRUE(click(rs->balanceEntry.caption)) << said();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        EXPECT_EQ(rs->balanceGrid->rowCount(), 0);
        EXPECT_EQ(rs->balanceLabel->text(), QString());
        saysNothingRead(rs->balanceNote, QStringLiteral("The balances"));
        ex.clearTraps();
        ASSERT_TRUE(click(rs->balanceEntry.caption)) << said();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        EXPECT_TRUE(rs->balanceNote->isHidden());
        EXPECT_GT(rs->balanceGrid->rowCount(), 0);
        // Its withdrawal and deposit previews: a list that could not be read is no empty list.
        failing({"withdrawals/closed"});
        ASSERT_TRUE(click(rs->withdrawalPreviewEntry.caption)) << said();
        settle();
        EXPECT_EQ(rs->withdrawalsGrid->rowCount(), 0);
        saysNothingRead(rs->withdrawalsNote, QStringLiteral("The withdrawals"));
        ex.clearTraps();
        failing({"deposits/closed"});
        ASSERT_TRUE(click(rs->depositPreviewEntry.caption)) << said();
        settle();
        EXPECT_EQ(rs->TreeView1->topLevelItemCount(), 0);
        saysNothingRead(rs->depositsNote, QStringLiteral("The deposits"));
        ex.clearTraps();
        ASSERT_TRUE(click(rs->depositPreviewEntry.caption)) << said();
        settle();
        EXPECT_TRUE(rs->depositsNote->isHidden());
        const int deposits = rs->TreeView1->topLevelItemCount();
        EXPECT_GT(deposits, 0);
        failing({"deposits/closed"});
        ASSERT_TRUE(click(rs->depositPreviewEntry.caption)) << said();
        settle();
        EXPECT_EQ(rs->TreeView1->topLevelItemCount(), deposits);
        saysKept(rs->depositsNote, QStringLiteral("The deposits"));
        ex.clearTraps();
    }

    // The accounts overview's refresh during the failure keeps the coins and says so.
    {
        SCOPED_TRACE("accounts overview");
        onlyHub();
        auto* utilities = platform::forms().get<TForm141>();
        auto* overview = platform::forms().get<TForm143>();
        ASSERT_TRUE(overview && overview->detailsNote);
        ASSERT_TRUE(click(hub->utilities.caption));
        ASSERT_TRUE(click(utilities->AllAccounts.caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return overview->isVisible() && overview->StringGrid1->rowCount() > 0; }, 20000)) << said();
        settle();
        if (!overview->CheckBox2->isChecked()) ASSERT_TRUE(testing_support::tick(overview->CheckBox2));  // "Auto refresh"
        EXPECT_TRUE(overview->detailsNote->isHidden()) << overview->detailsNote->text().toStdString();
        const int rows = overview->StringGrid1->rowCount();
        failing({"balances"});
        timerFires(overview->Timer1);
        EXPECT_EQ(overview->StringGrid1->rowCount(), rows);
        saysKept(overview->detailsNote, QStringLiteral("The balances"));
        ex.clearTraps();
        ASSERT_TRUE(click(overview->CloseEntry.caption));
    }

    // The holdings opened during the failure.
    {
        SCOPED_TRACE("holdings");
        onlyHub();
        bool ran = false;
        onModal[QStringLiteral("Form80")] = [&](QDialog* dialog) {
            ran = true;
            auto* holdings = static_cast<TForm80*>(dialog);
            EXPECT_TRUE(testing_support::waitForWindowReads());
            settle();
            EXPECT_EQ(holdings->BalanceGrid->rowCount(), 0);
            saysNothingRead(holdings->balancesNote, QStringLiteral("The balances"));
            return int(QDialog::Rejected);
        };
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        failing({"balances"});
        ASSERT_TRUE(click(ft->balance.caption)) << said();
        onModal.erase(QStringLiteral("Form80"));
        EXPECT_TRUE(ran) << said();
        ex.clearTraps();
    }
}

// Every window that shows figures worked out of the exchange's prices, opened
// while the exchange does not give them: no figure of 0, no empty list or
// chart passed off as read; its note says what could not be read.
TEST_F(FailedReads, WindowsOpenedWhileThePricesCannotBeReadShowNoFigureAndSaySo) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* utilities = platform::forms().get<TForm141>();
    // The first floating window of a kind, once its passes have ended.
    const auto floating = [](TForm145* layout, layout::Kind kind) { return layout->windows(kind).value(0); };
    const struct Case {
        const char* name;
        std::function<void()> openAndCheck;
    } cases[] = {
        {"the calculator", [&] {
             auto* calculator = platform::forms().get<TForm108>();
             ASSERT_TRUE(click(utilities->Calculator.caption));
             ASSERT_TRUE(waitUntil([&] { return calculator->isVisible(); }, 10000)) << said();
             ASSERT_TRUE(retype(calculator->NumberBox1, QStringLiteral("2")));
             EXPECT_EQ(calculator->Label9->text(), QString());
             saysNothingRead(calculator->pricesNote, QStringLiteral("The prices"));
             EXPECT_TRUE(click(calculator->CloseEntry.caption));
         }},
        {"blockchain fees and minimal withdrawals", [&] {
             auto* fees = platform::forms().get<TForm51>();
             ASSERT_TRUE(click(utilities->Fees.caption));
             ASSERT_TRUE(waitUntil([&] { return fees->isVisible(); }, 10000)) << said();
             EXPECT_GT(fees->ComboBox1->count(), 0);
             EXPECT_EQ(fees->StringGrid3->rowCount(), 0);  // no recommended coins worked out
             EXPECT_EQ(fees->Series1->dataCount(), 0);     // no fee converted to 0
             saysNothingRead(fees->pricesNote, QStringLiteral("The prices"));
             EXPECT_TRUE(click(fees->closeEntry.caption));
         }},
        {"recommended currencies", [&] {
             inScreenLayout([&](TForm145* layout) {
                 ASSERT_TRUE(click(layout->RecommendedPicture));
                 auto* w = qobject_cast<TForm149*>(floating(layout, layout::Kind::Recommended));
                 ASSERT_TRUE(w);
                 ASSERT_TRUE(waitUntil([&] { return w->runningPasses() == 0 && !w->pricesNote->isHidden(); }, 10000));
                 EXPECT_EQ(w->StringGrid3->rowCount(), 0);
                 saysNothingRead(w->pricesNote, QStringLiteral("The prices"));
             });
         }},
        {"portfolio", [&] {
             inScreenLayout([&](TForm145* layout) {
                 ASSERT_TRUE(click(layout->Portfolio.caption));
                 auto* w = qobject_cast<TForm146*>(floating(layout, layout::Kind::Portfolio));
                 ASSERT_TRUE(w);
                 ASSERT_TRUE(waitUntil([&] { return w->runningPasses() == 0 && !w->valuesNote->isHidden(); }, 10000));
                 EXPECT_EQ(w->Series1->count(), 0);
                 EXPECT_EQ(w->title(), QStringLiteral("Portfolio chart"));
                 saysNothingRead(w->valuesNote, QStringLiteral("The accounts' values"));
             });
         }},
        {"meta data", [&] {
             inScreenLayout([&](TForm145* layout) {
                 ASSERT_TRUE(click(layout->MetaDataEntry.caption));
                 auto* w = qobject_cast<TForm148*>(floating(layout, layout::Kind::MetaData));
                 ASSERT_TRUE(w);
                 ASSERT_TRUE(clickTab(w->PageControl1, w->PageControl1->indexOf(w->TabSheet1)));
                 ASSERT_TRUE(waitUntil([&] { return w->runningPasses() == 0 && !w->positionNote->isHidden(); }, 10000));
                 EXPECT_TRUE(w->Series2->data()->isEmpty());
                 saysNothingRead(w->positionNote, QStringLiteral("The current position"));
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onlyHub();
        ASSERT_TRUE(click(hub->utilities.caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return utilities->isVisible(); }, 10000));
        failing({"markets/tickers"});
        c.openAndCheck();
        ex.clearTraps();
    }
}

// The deposit-address list's read is the addresses and the withdrawable
// currencies that decide which are listed: with the currencies answering 500
// the list keeps its rows and the address chosen, and says so; opened during
// the failure it lists nothing and says that, never an account without
// addresses. Its fill reads nothing (the test main fails a fill that does).
TEST_F(FailedReads, TheDepositAddressesKeepTheirRowsAndTheAddressChosenWhenTheCurrenciesCannotBeRead) {
    consumer_account::CryptoDepositCard* card = openConsumerCryptoDeposit();
    ASSERT_TRUE(card && !HasFailure());
    const QString secondEth = QStringLiteral("0xca00demo000000000000000000000000000000a2");
    const QString note = QStringLiteral("The deposit addresses");
    const auto addresses = [](const TForm82* w) {
        QStringList out;
        for (int r = 0; r < w->StringGrid1->rowCount(); ++r)
            out << (w->StringGrid1->item(r, 1) ? w->StringGrid1->item(r, 1)->text() : QString());
        return out;
    };
    const auto chosen = [](const TForm82* w) {
        const int r = platform::currentRowOf(w->StringGrid1);
        return r < 0 || !w->StringGrid1->item(r, 1) ? QString() : w->StringGrid1->item(r, 1)->text();
    };
    const auto inList = [&](const std::function<void(TForm82*)>& act) {
        bool ran = false;
        onModal[QStringLiteral("Form82")] = [&](QDialog* d) {
            ran = true;
            act(static_cast<TForm82*>(d));
            return int(QDialog::Rejected);
        };
        EXPECT_TRUE(click(card->showAll.caption)) << said();
        onModal.erase(QStringLiteral("Form82"));
        EXPECT_TRUE(ran) << "the deposit addresses did not open / " << said();
    };

    inList([&](TForm82* w) {
        ASSERT_TRUE(waitUntil([&] { return addresses(w).contains(secondEth); }, 20000)) << said();
        settle();
        const QStringList listed = addresses(w);
        ASSERT_TRUE(clickRow(w->StringGrid1, int(listed.indexOf(secondEth)), 1));
        settle();
        ASSERT_EQ(chosen(w), secondEth);
        EXPECT_TRUE(w->addressesNote->isHidden());

        // A search lists the rows read: it reads nothing, so a read failing
        // meanwhile takes nothing away and says nothing.
        failing({"currencies"});
        ASSERT_TRUE(retype(w->SearchBox1, QStringLiteral("eth")));
        settle();
        EXPECT_TRUE(addresses(w).contains(secondEth));
        EXPECT_EQ(chosen(w), secondEth) << "the address chosen went";
        EXPECT_TRUE(w->addressesNote->isHidden());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        EXPECT_TRUE(click(w->copyEntry.caption));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), secondEth);
        EXPECT_TRUE(click(w->ClearSearch));
        settle();
        EXPECT_EQ(addresses(w), listed);
        EXPECT_EQ(chosen(w), secondEth);
        EXPECT_TRUE(w->addressesNote->isHidden());
        ex.clearTraps();
    });

    // Opened while the currencies cannot be read.
    failing({"currencies"});
    inList([&](TForm82* w) {
        settle();
        EXPECT_EQ(w->StringGrid1->rowCount(), 0);
        saysNothingRead(w->addressesNote, note);
    });
    ex.clearTraps();
}

// The address book's list that cannot be read (its table renamed away) is
// no empty book: the search lists the rows read (it reads nothing) and keeps
// the entry chosen; the book's card opened then lists nothing and says that,
// and lists the book again once it can be read.
TEST_F(FailedReads, TheAddressBookKeepsItsRowsAndTheEntryChosenWhenItCannotBeRead) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    auto* book = platform::forms().get<TForm158>();
    ASSERT_TRUE(click(book->otherAddresses.caption)) << said();
    settle();
    ASSERT_GT(book->StringGrid2->rowCount(), 1);
    ASSERT_TRUE(clickRow(book->StringGrid2, 1, 1));
    settle();
    const auto rows = book->bookRows();
    const qint64 chosen = book->selectedId();
    ASSERT_EQ(chosen, rows.value(1).first);
    EXPECT_TRUE(book->bookNote->isHidden());
    const QString table = db::Schema::physicalName(QStringLiteral("AddressBook"));
    const QString gone = table + QStringLiteral("_gone");
    const QString what = QStringLiteral("The address book");

    run(QStringLiteral("alter table %1 rename to %2").arg(table, gone));
    ASSERT_TRUE(retype(book->SearchBox2, rows.value(1).second));
    ASSERT_TRUE(click(book->search2));
    settle();
    ASSERT_FALSE(book->bookRows().isEmpty());
    EXPECT_TRUE(book->bookRows().contains(rows.value(1)));
    EXPECT_EQ(book->selectedId(), chosen) << "the entry chosen went";
    EXPECT_TRUE(book->bookNote->isHidden());
    ASSERT_TRUE(click(book->clear2));
    settle();
    EXPECT_EQ(book->bookRows(), rows) << "the rows read before went";
    EXPECT_EQ(book->selectedId(), chosen) << "the entry chosen went";
    // The book's card opened again while it cannot be read.
    ASSERT_TRUE(click(book->otherAddresses.caption));
    settle();
    EXPECT_EQ(book->StringGrid2->rowCount(), 0);
    saysNothingRead(book->bookNote, what);

    run(QStringLiteral("alter table %1 rename to %2").arg(gone, table));
    ASSERT_TRUE(click(book->otherAddresses.caption));
    settle();
    EXPECT_EQ(book->bookRows(), rows);
    EXPECT_TRUE(book->bookNote->isHidden());
}

// With /v3/currencies answering 500 the address book's own addresses are
// judged by the currencies as last read: the free-trading and consumer
// accounts' rows stay (none is taken for a coin not read) and the note says
// since when; the next answer brings the note away. A coin whose type the
// answer lacks (XRP) is left out and named, and the New address card says
// why it shows no address of it.
TEST_F(FailedReads, TheAddressBookJudgesItsOwnAddressesByTheCurrenciesLastReadAndSaysSo) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
    // One pass of the currencies worker, as its timer runs it.
    const auto currenciesPass = [&caches] { return exchange::RefreshCurrencies(caches); };
    ASSERT_EQ(currenciesPass(), exchange::PassResult::Replaced);
    ASSERT_NO_FATAL_FAILURE(openAddressBook());
    auto* book = platform::forms().get<TForm158>();
    const auto account = [&](const platform::MenuEntry& entry) {
        EXPECT_TRUE(click(entry.caption)) << said();
        settle();
        return book->ownCurrencies();
    };
    const QStringList consumer = account(book->consumerAccount), free = account(book->freeTrading);
    ASSERT_TRUE(consumer.contains(QStringLiteral("XRP")) && consumer.size() > 2) << consumer.join(' ').toStdString();
    ASSERT_TRUE(free.contains(QStringLiteral("XRP")) && free.contains(QStringLiteral("ADA"))) << free.join(' ').toStdString();
    EXPECT_TRUE(book->ownNote->isHidden()) << book->ownNote->text().toStdString();

    failing({"currencies"});
    currenciesPass();
    EXPECT_EQ(account(book->consumerAccount), consumer);
    saysKept(book->ownNote, QStringLiteral("The currencies"));
    EXPECT_EQ(account(book->freeTrading), free);
    saysKept(book->ownNote, QStringLiteral("The currencies"));
    ex.clearTraps();
    ASSERT_EQ(currenciesPass(), exchange::PassResult::Replaced);
    EXPECT_EQ(account(book->freeTrading), free);
    EXPECT_TRUE(book->ownNote->isHidden()) << book->ownNote->text().toStdString();

    // The currencies answer without XRP's coin type.
    for (QJsonValue c : ex.exchange().currencies()) {
        QJsonObject o = c.toObject();
        if (o.value(QStringLiteral("symbol")).toString() != QLatin1String("XRP")) continue;
        o.remove(QStringLiteral("coinType"));
        ex.exchange().putCurrency(o);
    }
    ASSERT_EQ(currenciesPass(), exchange::PassResult::Replaced);
    QStringList withoutXrp = free;
    withoutXrp.removeAll(QStringLiteral("XRP"));
    EXPECT_EQ(account(book->freeTrading), withoutXrp);
    EXPECT_FALSE(book->ownNote->isHidden());
    EXPECT_EQ(book->ownNote->text(), QStringLiteral("Not listed: XRP (coin type not read)."));
    // A search that leaves XRP out names nothing.
    ASSERT_TRUE(retype(book->SearchBox1, QStringLiteral("ADA")));
    ASSERT_TRUE(click(book->search1));
    settle();
    EXPECT_EQ(book->ownCurrencies(), QStringList{QStringLiteral("ADA")});
    EXPECT_TRUE(book->ownNote->isHidden()) << book->ownNote->text().toStdString();
    ASSERT_TRUE(click(book->clear1));
    settle();
    EXPECT_EQ(book->ownNote->text(), QStringLiteral("Not listed: XRP (coin type not read)."));

    // The New address card: no address of XRP, and why.
    ASSERT_TRUE(click(book->newAddress.caption)) << said();
    settle();
    ASSERT_TRUE(testing_support::choose(book->ComboBox10, QStringLiteral("XRP"))) << said();
    settle();
    EXPECT_EQ(book->Memo3->toPlainText(), QString());
    EXPECT_FALSE(book->addressNote->isHidden());
    EXPECT_EQ(book->addressNote->text(), exchange::kCoinTypeNotRead);
    ASSERT_TRUE(testing_support::choose(book->ComboBox10, QStringLiteral("ADA"))) << said();
    settle();
    EXPECT_EQ(book->Memo3->toPlainText(), QStringLiteral("addr1SANDBOXdemo0free0trading000000000000"));
    EXPECT_TRUE(book->addressNote->isHidden()) << book->addressNote->text().toStdString();
}

// The recommended coins are judged by every coin's prices: with the asks
// missing from the tickers' answer the list is no shorter list, never an
// empty one passed off as read. The floating recommended-currencies window
// keeps the rows of its view (and the coin chosen) and says so, opened then
// lists none and says that, and reads again a minute after a read that
// failed (not only at the next hour or a view switch); the blockchain fees'
// Recommended card keeps its coins and says so.
TEST_F(FailedReads, RecommendedCoinsAreNoShorterListWhenTheAsksAreMissing) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* utilities = platform::forms().get<TForm141>();
    const auto asksMissing = [&] {
        testing_support::SandboxTrap lacks = testing_support::SandboxTrap::missingKey(QStringLiteral("askRate"));
        lacks.method = "GET";
        ex.setTrap(ex.path(QStringLiteral("markets/tickers")), lacks);
    };
    const QString prices = QStringLiteral("The prices");
    {
        SCOPED_TRACE("recommended currencies");
        onlyHub();
        ASSERT_TRUE(click(hub->utilities.caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return utilities->isVisible(); }, 10000));
        asksMissing();
        inScreenLayout([&](TForm145* layout) {
            const auto passesEnded = [](TForm149* w) {
                return waitUntil([w] { return w->runningPasses() == 0; }, 10000);
            };
            // Opened while the asks are missing: none listed, the note says so.
            EXPECT_TRUE(click(layout->RecommendedPicture));
            auto* w = qobject_cast<TForm149*>(layout->windows(layout::Kind::Recommended).value(0));
            if (!w) {
                ADD_FAILURE() << "no recommended-currencies window";
                return;
            }
            EXPECT_TRUE(passesEnded(w));
            settle();
            EXPECT_EQ(w->StringGrid3->rowCount(), 0);
            saysNothingRead(w->pricesNote, prices);
            // Whole again: the window reads again by itself a minute later.
            ex.clearTraps();
            EXPECT_TRUE(w->retryTimer->isActive()) << "no read follows the failed one before the next hour";
            timerFires(w->retryTimer);
            EXPECT_TRUE(passesEnded(w));
            settle();
            const int rows = w->StringGrid3->rowCount();
            EXPECT_GT(rows, 1);
            EXPECT_TRUE(w->pricesNote->isHidden());
            EXPECT_FALSE(w->retryTimer->isActive());
            if (rows > 1) {
                EXPECT_TRUE(clickRow(w->StringGrid3, 1));
                settle();
                const QString coin = w->StringGrid3->item(1, 0)->text();
                // The window's pass while the asks are missing: the rows and the coin chosen stay.
                asksMissing();
                w->Timer();
                EXPECT_TRUE(passesEnded(w));
                settle();
                EXPECT_EQ(w->StringGrid3->rowCount(), rows);
                EXPECT_EQ(platform::currentRowOf(w->StringGrid3), 1);
                EXPECT_EQ(w->StringGrid3->item(1, 0)->text(), coin);
                saysKept(w->pricesNote, prices);
                ex.clearTraps();
            }
        });
        ex.clearTraps();
    }
    {
        SCOPED_TRACE("blockchain fees");
        onlyHub();
        ASSERT_TRUE(click(hub->utilities.caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return utilities->isVisible(); }, 10000));
        auto* fees = platform::forms().get<TForm51>();
        ASSERT_TRUE(click(utilities->Fees.caption));
        ASSERT_TRUE(waitUntil([&] { return fees->isVisible(); }, 10000)) << said();
        settle();
        const int recommended = fees->StringGrid3->rowCount();
        ASSERT_GT(recommended, 0);
        EXPECT_TRUE(fees->pricesNote->isHidden());
        asksMissing();
        ASSERT_TRUE(click(fees->menu.entries[1].caption));  // "Recommended", read again
        settle();
        EXPECT_EQ(fees->StringGrid3->rowCount(), recommended);
        saysKept(fees->pricesNote, prices);
        ex.clearTraps();
        ASSERT_TRUE(click(fees->menu.entries[1].caption));
        settle();
        EXPECT_EQ(fees->StringGrid3->rowCount(), recommended);
        EXPECT_TRUE(fees->pricesNote->isHidden());
        EXPECT_TRUE(click(fees->closeEntry.caption));
    }
}

} // namespace
} // namespace apptest
