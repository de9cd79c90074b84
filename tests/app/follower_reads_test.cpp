// A follower's pass never keeps the investor waiting: it reads off the window
// thread and applies what its read answered. One row per window with a
// follower that reads the exchange, each brought to the state in which its
// follower reads (a fee changed by a pass, a read that failed answering
// again, a shortfall to pay): the follower's read is held at the exchange,
// the pass runs, and the investor's click is handled while that read is
// still on its way; once it answers the window shows it. (The test main
// fails any test in which a follower's pass called the exchange or the
// database on the window thread.) A follower that reads the service's
// database is held the same way at its statement, made off the window thread.
#include "journeys_fixture.h"

#include "analytics/at_deposit_page.h"
#include "core/cipher.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/withdrawal_fee.h"
#include "platform/fill_reads.h"
#include "products/account_crypto_card.h"
#include "products/balance_statement_windows.h"
#include "products/partners_window.h"
#include "products/regular_saving_panels.h"
#include "products/swap_balance_toolbar_window.h"
#include "shell/fees_window.h"
#include "shell/messages_window.h"
#include "support/guard.h"
#include "support/held_statement.h"

#include <QCheckBox>
#include <QJsonObject>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace apptest {
namespace {

using testing_support::SandboxTrap;

// A window as the row leaves it, its follower about to read.
struct Following {
    // Handed to timerStarts only once the trap or the held statement is in place, so that the pass
    // it starts runs into the hold. A row therefore gives the timer over without firing it first.
    QTimer* follow = nullptr;
    // Runs on the test's own thread between the follower's read being seen as held and its
    // release. It must not wait for that read, since nothing releases it until click and clicked
    // have returned.
    std::function<void()> click;    // the investor's click while the read is held
    // Runs right after click, before the release, so it may judge only what the click itself
    // brought about. What depends on the held answer belongs in read.
    std::function<void()> clicked;  // the click was handled
    // The loop calls this one without testing it, so a row with nothing left to check gives a
    // lambda that does nothing. An empty std::function would throw when called.
    std::function<void()> read;     // once the read answered: the window shows what it answered
    // Empty by default, and tested before the call. It starts with the traps cleared, so a row
    // that needs further failing reads sets and clears its own.
    std::function<void()> then = {};  // what the row checks afterwards
};


class FollowerReads : public Journeys {
protected:
    // The trap is taken by value, so narrowing it to GET leaves the caller's copy as it was.
    // Without the method set, a request of another kind to the same path could meet the trap too.
    void onGet(const QString& relative, SandboxTrap trap) {
        trap.method = "GET";
        ex.setTrap(ex.path(relative), trap);
    }
    static void currenciesPass() { exchange::RefreshCurrencies(exchange::ExchangeCaches::current()); }
    // The blockchain fee of `coin` set to `fee` at the exchange, and a pass of
    // the currencies read taking it.
    void feeChanges(const QString& coin, const QString& fee) {
        // The whole currency object goes back with only txFee replaced, so its other fields stay
        // as the exchange had them. A coin that is not in the list changes nothing, and the pass
        // below still runs.
        for (const QJsonValue& c : ex.exchange().currencies()) {
            QJsonObject currency = c.toObject();
            if (currency.value(QStringLiteral("symbol")).toString() != coin) continue;
            currency.insert(QStringLiteral("txFee"), fee);
            ex.exchange().putCurrency(currency);
        }
        // Run after the loop, so that the pass finds the new fee already at the exchange.
        currenciesPass();
    }
    // Looks for a GET of the path among the requests logged at index `from` or later. With 12
    // requests logged before the follower starts, `from` is 12 and the scan begins at the 13th, so
    // a read of the same path made while the window opened does not count. When nothing was added
    // the loop has no turn and the answer is false.
    bool asked(const QString& relative, qsizetype from) const {
        // Taken afresh at each call: waitUntil repeats the call until the follower's request has
        // joined the log.
        const QList<testing_support::SandboxRequest> all = ex.requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].method == "GET" && all[i].path == ex.path(relative)) return true;
        return false;
    }
};

// Control is turned inside out here. A row's `open` brings its window to the right state and then
// calls `inside` with a Following, because some windows are reachable only within a helper's
// callback. The loop at the end supplies `inside`, which holds the read, clicks, releases and
// checks while the window is still there.
TEST_F(FollowerReads, AHeldFollowerReadNeverHoldsTheInvestorsClick) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    // A fatal failure inside a helper returns from that helper only. It has to be asked for here,
    // or the rows would run without a signed-in investor.
    ASSERT_FALSE(HasFatalFailure());
    // The path answers 500 until the traps are cleared. Rows set this before the window makes its
    // first read and lift it before calling `inside`.
    const auto failing = [this](const char* relative) { onGet(QString::fromLatin1(relative), SandboxTrap::answer(500)); };
    // Builds a check to be run later. The text is captured by value because the check outlives the
    // call that made it.
    const auto told = [](const QString& text) {
        return [text] { EXPECT_TRUE(fakes().dialogs.texts().contains(text)) << text.toStdString(); };
    };
    const QString requestsTable = db::Schema::physicalName(QStringLiteral("PartnersRequests"));
    // A new partner asks the demo.
    const auto asksTheDemo = [this, requestsTable](const QString& who) {
        // The fifth value is the first four letters of the name in capitals, so "alma" gives
        // "ALMA" and "cleo" gives "CLEO". The names and the "false" flag are enciphered, while
        // "DEMO0001" goes in as it is.
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(requestsTable),
            {Encipher(QStringLiteral("Demo Investor")), QStringLiteral("DEMO0001"), Encipher(who),
             Encipher(QStringLiteral("false")), who.left(4).toUpper(), QString()});
    };
    const struct Row {
        const char* name;
        const char* read;  // the path the follower reads (held), or
        // The rows take `inside` as const auto&, which becomes the std::function named here. That
        // is why they can pass it a braced list: its parameter type is known to be Following. The
        // list fills the fields in order, so timer, click, clicked, read and then must keep their
        // places.
        std::function<void(const std::function<void(const Following&)>&)> open;
        // A follower that reads the database instead (`read` empty): a text of
        // the statement it makes, held there.
        QString statement = {};
    } rows[] = {
        {"the free-trading withdrawal, a fee changed by the currencies' pass", "markets/tickers",
         [&](const auto& inside) {
             // Set before the window opens, so that the share clicked while the prices are held
             // has a known result.
             ex.exchange().setBalance(testing_support::demoSandboxAccount(1).key, QStringLiteral("LTC"), Decimal(20),
                                      Decimal(20));
             withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
                 // Changed while the window is already showing, so that it is the follower, not
                 // the opening, that has to take the new fee in.
                 feeChanges(QStringLiteral("LTC"), QStringLiteral("0.05"));
                 inside({w->followTimer, [w] { EXPECT_TRUE(click(w->shareLabels[0])); },
                         [w] {
                             EXPECT_TRUE(w->shareButtons[0]->isChecked());
                             EXPECT_EQ(w->amount(), Decimal(5));  // 25 % of 20
                         },
                         [w] {
                             // The new fee must have reached both the value the window reckons
                             // with and the text it shows. The share chosen during the hold must
                             // also outlast the refresh.
                             EXPECT_EQ(w->shownFees().coinFee, std::optional<Decimal>(*Decimal::parse(QStringLiteral("0.05"))));
                             EXPECT_EQ(w->Label13->text(), QStringLiteral("0.05"));
                             EXPECT_TRUE(w->serviceFee().has_value());
                             EXPECT_TRUE(w->shareButtons[0]->isChecked());
                         }});
             });
         }},
        {"the free-trading withdrawal, money arriving while it shows", "balances",
         [&](const auto& inside) {
             const QString key = testing_support::demoSandboxAccount(1).key;
             ex.exchange().setBalance(key, QStringLiteral("LTC"), *Decimal::parse(QStringLiteral("4.2")),
                                      *Decimal::parse(QStringLiteral("4.2")));
             withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
                 // 4.9 typed is cut to the 4.2 available.
                 EXPECT_TRUE(retype(w->NumberBox1, QStringLiteral("4.9")));
                 EXPECT_EQ(w->amount(), *Decimal::parse(QStringLiteral("4.2")));
                 // Raised at the exchange before the pass, while the window still knows 4.2. The
                 // held read is the one that brings 5.2.
                 ex.exchange().setBalance(key, QStringLiteral("LTC"), *Decimal::parse(QStringLiteral("5.2")),
                                          *Decimal::parse(QStringLiteral("5.2")));
                 // Only the button is checked while the read is held; the amount is judged after
                 // it. Half of the old 4.2 would be 2.1, so the 2.6 expected below shows that the
                 // share was worked out again from 5.2.
                 inside({w->followTimer, [w] { EXPECT_TRUE(click(w->shareLabels[1])); },
                         [w] { EXPECT_TRUE(w->shareButtons[1]->isChecked()); },
                         [w] {
                             // The balance read now: 50 % of it, and 4.9 typed stays.
                             EXPECT_EQ(w->MaxQuantity, QStringLiteral("5.2"));
                             EXPECT_EQ(w->amount(), *Decimal::parse(QStringLiteral("2.6")));
                             // The same 4.9 that was cut to 4.2 above is typed again. It is under
                             // 5.2 now, so it has to stay whole and leave the message line empty.
                             EXPECT_TRUE(retype(w->NumberBox1, QStringLiteral("4.9")));
                             EXPECT_EQ(w->amount(), *Decimal::parse(QStringLiteral("4.9")));
                             EXPECT_EQ(w->Label24->text(), QString());
                         },
                         [this, key, w] {
                             // A pass whose balance read fails refuses Send and
                             // keeps the amount typed; the next one answers.
                             onGet(QStringLiteral("balances"), SandboxTrap::answer(500));
                             // The timer is fired directly here, with the failing answer already
                             // set, so the pass meets the 500. The trap is cleared before the
                             // second firing, which must take the message away without touching
                             // the amount.
                             ASSERT_NO_FATAL_FAILURE(runningTimerFires(w->followTimer));
                             EXPECT_EQ(w->Label24->text(), withdrawal::kBalanceNotRead);
                             EXPECT_FALSE(w->send.caption->isEnabled());
                             ex.clearTraps();
                             ASSERT_NO_FATAL_FAILURE(runningTimerFires(w->followTimer));
                             EXPECT_EQ(w->Label24->text(), QString());
                             EXPECT_EQ(w->amount(), *Decimal::parse(QStringLiteral("4.9")));
                             // The balance falls below it: 4.9 stays as typed,
                             // refused; it grows again: 4.9 is sent.
                             for (const char* balance : {"3.736", "5.2"}) {
                                 // Both balances are judged against the same 4.9: 3.736 does not
                                 // cover it and 5.2 does. Going down first and then up shows that
                                 // the refusal is lifted again without the investor typing
                                 // anything.
                                 ex.exchange().setBalance(key, QStringLiteral("LTC"), *Decimal::parse(QString::fromLatin1(balance)),
                                                          *Decimal::parse(QString::fromLatin1(balance)));
                                 ASSERT_NO_FATAL_FAILURE(runningTimerFires(w->followTimer));
                                 const bool covered = QLatin1String(balance) == QLatin1String("5.2");
                                 EXPECT_EQ(w->MaxQuantity, QLatin1String(balance));
                                 EXPECT_EQ(w->amount(), *Decimal::parse(QStringLiteral("4.9")));
                                 // The text in the line is compared as well as the amount. A
                                 // balance falling under a typed amount must refuse it, not
                                 // rewrite it, unlike the cut made when 4.9 was typed against 4.2.
                                 EXPECT_EQ(withdrawal::lineValue(w->NumberBox1->text()), *Decimal::parse(QStringLiteral("4.9")));
                                 EXPECT_EQ(w->Label24->text(), covered ? QString() : withdrawal::kAboveBalance);
                                 EXPECT_EQ(w->send.caption->isEnabled(), covered);
                             }
                         }});
             });
         }},
        {"automated trading's profit withdrawal, its prices failed and answering", "markets/tickers",
         [&](const auto& inside) {
             withdrawProfit(
                 [&](TForm49* w) {
                     // The failure is lifted before `inside` is called, so that the follower's
                     // next price read can succeed once the loop lets it go.
                     ex.clearTraps();
                     inside({w->followTimer, [w] { EXPECT_TRUE(click(w->shareButtons[1])); },
                             [w] { EXPECT_TRUE(w->shareButtons[1]->isChecked()); },
                             [w] {
                                 // The choice of currency and the converted amount appear once
                                 // prices are known. The share clicked while they were still
                                 // missing must be kept.
                                 EXPECT_TRUE(w->RadioButton2->isEnabled());
                                 EXPECT_NE(w->Label29->text(), QString());
                                 EXPECT_TRUE(w->shareButtons[1]->isChecked());
                             }});
                 },
                 [&] { failing("markets/tickers"); });
         }},
        {"automated trading's profit withdrawal in the default currency, its prices moving", "markets/tickers",
         [&](const auto& inside) {
             withdrawProfit([&](TForm49* w) {
                 // The opposite start from the row before: prices were read when the window
                 // opened, so the option must be usable already. Otherwise the row would test a
                 // first read instead of a change of price.
                 ASSERT_TRUE(w->RadioButton2->isEnabled()) << w->Label25->text().toStdString();
                 if (!w->RadioButton2->isChecked()) EXPECT_TRUE(tick(w->RadioButton2));
                 ASSERT_TRUE(w->RadioButton2->isChecked());
                 const QString before = w->Label29->text();
                 // Were this empty, the later check that the text differs from `before` would
                 // prove only that a text appeared, not that the price moved it.
                 ASSERT_NE(before, QString());
                 // The coin's price moves (the fee coin's, for a withdrawal of BTC).
                 const QString coin = w->Coin.toUpper();
                 // The market's name is the coin followed by "-BTC", so LTC gives "LTC-BTC".
                 // Bitcoin has no market against itself, hence the fee coin's price is the one
                 // moved for it.
                 const QString moved = coin == QLatin1String("BTC")
                                           ? Decipher(ProgramState::current().Options.snapshot()->FeeCurrency).toUpper()
                                           : coin;
                 ex.exchange().setTicker(moved + QStringLiteral("-BTC"), *Decimal::parse(QStringLiteral("0.0123")),
                                         *Decimal::parse(QStringLiteral("0.0123")),
                                         *Decimal::parse(QStringLiteral("0.01231")));
                 const QString address = QStringLiteral("demo0fee0coin0address");
                 // Typing takes the place of a click here. The address must be in the line while
                 // the prices are held and still be there after the pass has redrawn the amounts.
                 inside({w->followTimer, [w, address] { EXPECT_TRUE(retype(w->Edit4, address)); },
                         [w, address] { EXPECT_EQ(w->Edit4->text(), address); },
                         [w, before, address] {
                             // The minimum judged, and the amounts converted, at the prices just read.
                             EXPECT_TRUE(w->RadioButton2->isChecked());
                             EXPECT_NE(w->Label29->text(), before);
                             EXPECT_NE(w->Label29->text(), QString());
                             EXPECT_EQ(w->Edit4->text(), address);
                         }});
             });
         }},
        {"free trading's crypto deposit window, its address failed and answering", "addresses",
         [&](const auto& inside) {
             // The order matters in this row and the address rows after it: the failure is set
             // before the window asks, settle lets that failed read finish, and only then is the
             // trap cleared. Clearing it sooner could let the first read succeed and leave the
             // follower nothing to repeat.
             failing("addresses");
             inFreeTradingDeposit(QStringLiteral("ADA"), [&](TForm81* w) {
                 settle();
                 ex.clearTraps();
                 inside({w->followTimer, [w] { EXPECT_TRUE(click(w->MinDepositInfo)); },
                         told(QStringLiteral("If the minimum amount is not met, the deposit will remain in your blockchain "
                                             "address until another deposit is made to meet the minimum amount required.")),
                         [w] { EXPECT_NE(w->Edit1->text(), QString()); }});
             });
         }},
        {"the swap-balance account's Crypto card, its address failed and answering", "addresses",
         [&](const auto& inside) {
             failing("addresses");
             inSwapBalanceAccount([&](TForm112* window) {
                 account::CryptoCard* crypto = window->crypto;
                 ASSERT_TRUE(click(window->entry(account::Entry::Crypto).caption)) << said();
                 // The coins fill the list after the card is opened, so ETH can be chosen only
                 // when more than one entry is there. Choosing it is what asks for an address and
                 // meets the failure.
                 ASSERT_TRUE(waitUntil([&] { return crypto->ComboBox1->count() > 1; }, 20000)) << said();
                 ASSERT_TRUE(testing_support::choose(crypto->ComboBox1, QStringLiteral("ETH")));
                 settle();
                 ex.clearTraps();
                 inside({crypto->followTimer, [crypto] { EXPECT_TRUE(click(crypto->Image35)); },
                         told(crypto->Image35->toolTip()), [crypto] { EXPECT_NE(crypto->Memo2->toPlainText(), QString()); }});
             });
         }},
        {"automated trading's Deposit page, its address failed and answering", "addresses",
         [&](const auto& inside) {
             failing("addresses");
             inAutomatedTradingOptions([&](TForm102* options) {
                 ASSERT_TRUE(click(options->deposit.caption)) << said();
                 settle();
                 ex.clearTraps();
                 TFrame38* page = options->Frame381;
                 // Either outcome of the copy click is accepted, the tick or a dialog's text,
                 // since the point is that the click was handled while the address was still on
                 // its way.
                 inside({page->cryptoFollowTimer, [page] { EXPECT_TRUE(click(page->copyPictures[0])); },
                         [page] { EXPECT_TRUE(page->ticks[0]->isVisible() || !fakes().dialogs.texts().isEmpty()); },
                         [page] { EXPECT_NE(page->Edit3->text(), QString()); }});
             });
         }},
        {"the regular-savings deposit instructions, the address failed and answering", "addresses",
         [&](const auto& inside) {
             auto* investment = platform::forms().get<TForm132>();
             auto* rs = platform::forms().get<TForm74>();
             // Opened only if it is not showing already. Its deposit entry is clicked after the
             // trap is set, so the panel's own address read is the one that fails.
             if (!rs->isVisible())
                 ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->regularSaving, rs));
             failing("addresses");
             ASSERT_TRUE(click(rs->depositEntry.caption)) << said();
             settle();
             ex.clearTraps();
             RegularSavingDepositPanel* panel = rs->depositPanel;
             inside({panel->followTimer, [panel] { EXPECT_TRUE(click(panel->helpIcon)); },
                     told(QStringLiteral("Without a message, it is not possible to credit your account")),
                     [panel] { EXPECT_NE(panel->messageEdit->text(), QString()); }});
             // Closed only after `inside` has returned, because the checks read the panel that
             // belongs to this window.
             rs->close();
         }},
        {"the swap-balance statement, its balances failed and answering", "balances",
         [&](const auto& inside) {
             onSwapBalanceToolbar([&](TForm109* toolbar) {
                 // The request must have been found before balances start to fail, so that the
                 // failure falls on the statement's read and not on the toolbar's preparation.
                 ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
                 failing("balances");
                 ownStatement(toolbar, [&](TForm115* statement) {
                     ex.clearTraps();
                     // The traps are cleared by now and the message is still there: only a further
                     // read can replace it, and that is the one the loop holds.
                     EXPECT_EQ(statement->Label5->text(), QStringLiteral("The balances could not be read."));
                     inside({statement->followTimer, [statement] { EXPECT_TRUE(click(statement->CheckBox1)); },
                             [statement] { EXPECT_TRUE(statement->CheckBox1->isChecked()); },
                             [statement] {
                                 EXPECT_NE(statement->Label5->text(), QStringLiteral("The balances could not be read."));
                                 EXPECT_TRUE(statement->CheckBox1->isChecked());
                             }});
                 });
             });
         }},
        {"the monthly fee window, a shortfall whose address failed and answering", "addresses",
         [&](const auto& inside) {
             auto* ft = platform::forms().get<TForm77>();
             const QString coin = Decipher(ProgramState::current().Options.snapshot()->FeeCurrency).toUpper();
             // The balance is emptied before free trading opens, so that the monthly fee cannot be
             // paid and the window has a shortfall to show.
             ex.exchange().setBalance(testing_support::demoSandboxAccount(2).key, coin, Decimal(), Decimal());
             ASSERT_NO_FATAL_FAILURE(openFreeTrading());
             failing("addresses");
             inModal<TForm88>(
                 QStringLiteral("Form88"), [&] { EXPECT_TRUE(click(ft->monthlyFee.caption)) << said(); },
                 [&](TForm88* w) {
                     settle();
                     // Without a shortfall the window would have no address to ask for, and the
                     // loop would wait in vain for the follower's read.
                     ASSERT_TRUE(w->view().shortfall);
                     ex.clearTraps();
                     // Close answered at once; the read's answer, dropped, shows nothing.
                     inside({w->followTimer, [w] { EXPECT_TRUE(click(w->closeCommand.caption)); },
                             [w] { EXPECT_FALSE(w->isVisible()); }, [] {}});
                 });
         }},
        {"the swap-balance toolbar, another request sent meanwhile", "",
         [&](const auto& inside) {
             onSwapBalanceToolbar([&](TForm109* toolbar) {
                 ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
                 // The id is kept before the other client acts. The window goes on showing this
                 // request although it is gone from the table, which is the state the follower and
                 // the Cancel click both meet.
                 const QString shown = toolbar->request.id;
                 // Paula takes the request shown back and sends the demo a new one.
                 const QString sent = QString::number(swapTakenBackAndSent(shown, QStringLiteral("paula")));
                 ASSERT_FALSE(HasFatalFailure());
                 const QString changed = QStringLiteral("The request has changed meanwhile. Nothing was deleted");
                 inside({toolbar->Timer1,
                         // Cancel reads the request shown again at once: gone, the panel shows the new one.
                         [toolbar] { EXPECT_TRUE(click(toolbar->commands.find(QStringLiteral("Cancel request")).caption)); },
                         [toolbar, sent, changed] {
                             EXPECT_TRUE(fakes().dialogs.texts().contains(changed)) << changed.toStdString();
                             // The new request is on the panel while the follower's statement is
                             // still held, so it can only have come from the read made by the
                             // click.
                             EXPECT_EQ(toolbar->request.id, sent);
                         },
                         [toolbar, sent] {
                             // Checked again after the release: the follower's answer arrives
                             // behind the click's and must leave the new request in place.
                             EXPECT_EQ(toolbar->request.id, sent);
                             EXPECT_EQ(toolbar->Title->text(), QStringLiteral("Swap balance [new request]"));
                             EXPECT_FALSE(toolbar->Image14->isVisible());
                         }});
             });
         },
         QStringLiteral("from %1 where (c1=? or c2=?)").arg(db::Schema::physicalName(QStringLiteral("SBRequests")))},
        {"the messages, a message arriving while the list is read", "",
         [&](const auto& inside) {
             auto* messages = platform::forms().get<TForm34>();
             const std::shared_ptr<OtherClient> paula = clientOf(QStringLiteral("paula"));
             for (const char* subject : {"Invoice", "Tickets"})
                 sends(*paula, QStringLiteral("demo"), QString::fromLatin1(subject), QStringLiteral("See the dates"));
             ASSERT_TRUE(click(hub->messages.caption)) << said();
             ASSERT_TRUE(waitUntil([&] { return messages->isVisible(); }, 20000)) << said();
             settle();
             // Two messages are needed because the click goes to the second row.
             ASSERT_GE(messages->listRows().size(), 2);
             const int before = messages->ListBox1->count();
             // Kept by id and not by row. The list is read in descending id, so an arriving
             // message can push the chosen conversation to another row.
             const qint64 chosen = messages->listRows()[1].id;
             sends(*paula, QStringLiteral("demo"), QStringLiteral("Lunch"), QStringLiteral("At noon?"));
             // The investor opens another conversation than the one the pass
             // reads: it comes with a read of its own, which the pass held
             // never holds.
             const auto opened = [messages, chosen] {
                 // Polled because the click starts a read of its own. If that read had to queue
                 // behind the held one, the conversation would not open within the ten seconds and
                 // the check would fail.
                 EXPECT_TRUE(waitUntil([&] { return messages->OpenMessageID == std::optional<qint64>(chosen); }, 10000))
                     << "the investor's click waited for the follower's read";
                 EXPECT_EQ(messages->listFollower->currentKey(), QString::number(chosen));
                 EXPECT_EQ(messages->OpenMessageID, std::optional<qint64>(chosen));
                 EXPECT_FALSE(messages->threadRows().isEmpty());
             };
             // The list still shows its old rows during the hold, so row 1 is the conversation
             // whose id was kept. The same `opened` check runs again after the pass, when the list
             // has grown by one.
             inside({messages->Timer1, [messages] { EXPECT_TRUE(clickRow(messages->ListBox1, 1)); }, opened,
                     [messages, before, opened] {
                         EXPECT_EQ(messages->ListBox1->count(), before + 1);
                         opened();
                     }});
             messages->close();
         },
         QStringLiteral("(c18 is null or c18<>?) order by id desc")},
        {"the partners' requests, a request arriving while they are read", "",
         [&](const auto& inside) {
             TForm93* partners = openPartners();
             for (const char* who : {"alma", "bert"}) asksTheDemo(QString::fromLatin1(who));
             ASSERT_TRUE(click(partners->menu.entries[2].caption)) << said();  // "Requests for me"
             settle();
             QTableWidget* grid = partners->StringGrid2;
             // Row 1 is the one clicked, so the two requests entered above must be in the grid
             // before the third is added.
             ASSERT_GE(grid->rowCount(), 2);
             const int before = grid->rowCount();
             // The text in column 0 serves as the row's key. After the pass the selection must
             // still carry this key, wherever the row now stands.
             const QString chosen = grid->item(1, 0)->text();
             // Entered after the grid has been filled, so that only the follower's read can bring
             // it in.
             asksTheDemo(QStringLiteral("cleo"));
             const auto chose = [partners, chosen] { EXPECT_EQ(partners->requestsForMeRows->currentKey(), chosen); };
             inside({partners->Timer1, [grid] { EXPECT_TRUE(clickRow(grid, 1, 7)); }, chose, [grid, before, chose] {
                         EXPECT_EQ(grid->rowCount(), before + 1);
                         chose();
                     }});
             partners->close();
         },
         QStringLiteral("select id,c1,c2,c3,c4,c5,c6 from")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A failed assertion inside a row leaves that row's lambda early and may skip its own
        // clearing, so the next row starts by removing what is left over.
        ex.clearTraps();
        onlyHub();
        // An ASSERT within `open` ends only the lambda it stands in, and the loop goes on. This
        // flag, checked after the row, catches a row that never got as far as its window's
        // follower.
        bool ran = false;
        row.open([&](const Following& w) {
            ran = true;
            // Lets the reads begun by opening the window finish first, so that they do not run
            // into the hold meant for the follower.
            settle();
            // The follower's read held at the exchange, or at its statement.
            std::unique_ptr<testing_support::HeldStatement> statement;
            if (!row.statement.isEmpty()) {
                // Made before the timer starts, or the statement could pass before there was
                // anything to hold it.
                statement = std::make_unique<testing_support::HeldStatement>(database(), row.statement);
                ASSERT_NO_FATAL_FAILURE(timerStarts(w.follow));
                EXPECT_TRUE(waitUntil([&] { return statement->held(); }, 10000))
                    << "the follower did not read off the window thread"
                    << (statement->madeOnWindowThread() ? " (it read on it)" : "");
            } else {
                SandboxTrap hold = SandboxTrap::hold();
                hold.method = "GET";
                // The length of the log is noted before the timer starts, so that `asked` counts
                // only requests made from here on.
                const qsizetype from = ex.requests().size();
                ex.setTrap(ex.path(QString::fromLatin1(row.read)), hold);
                ASSERT_NO_FATAL_FAILURE(timerStarts(w.follow));
                // The click may come only after the request has reached the exchange. A click made
                // sooner would prove nothing about a read in progress.
                EXPECT_TRUE(waitUntil([&] { return asked(QString::fromLatin1(row.read), from); }, 10000))
                    << "the follower did not read " << row.read;
            }
            // The click, handled while the read is still held: it was
            // started off the window thread and is on its way.
            ASSERT_NO_FATAL_FAILURE(w.click());
            ASSERT_NO_FATAL_FAILURE(w.clicked());
            // Checked after the click and before the release. A count of zero would mean that the
            // read had ended or was not made off the window thread, and the click would not have
            // been tested against it.
            EXPECT_GT(workers::WindowReadsInFlight(), 0) << "the follower's read is not on its way off the window thread";
            if (statement) statement->release();
            // The trap goes first and the held request after it. In the other order, a read made
            // in between would be held anew with nothing left to release it.
            ex.clearTraps();
            ex.exchange().releaseHeld();
            settle();
            // The first settle lets work already queued go on, this call waits for the reads off
            // the window thread, and the settle after it gives the window a turn to show their
            // answers before `read` judges it.
            testing_support::waitForWindowReads();
            settle();
            ASSERT_NO_FATAL_FAILURE(w.read());
            if (w.then) ASSERT_NO_FATAL_FAILURE(w.then());
        });
        EXPECT_TRUE(ran) << said();
    }
    ex.clearTraps();
}

} // namespace
} // namespace apptest
