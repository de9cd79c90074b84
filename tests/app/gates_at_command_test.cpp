// A gate a window checks when it opens, or when it enables a command, is read
// again from the tables when the command acts. Each command below is reached
// as the demo investor reaches it, and then, while its window stays open,
// each of its gates turns in the database as another client of the investor
// (or the service) writes it: the deposit-distribution request goes on to
// "ready", the investor's own swap-balance statement is confirmed, the
// verification is withdrawn, the account blocked, its country banned, the
// administrator switch turned off, the monthly fee falls due. The command
// then sends nothing to the exchange, stores nothing, mails nothing and says
// the gate's own text; turned back, the command acts.
//
// The pairs, gate -> command:
// - Trader cards (quick-trade frames) of the deposit-distribution, swap-balance,
//   safe-box and consumer accounts, TRADE: the verification and a blocked
//   account; the host's own gate (the distribution request, the own
//   statement, the banned country of the safe box).
// - Free trading, TRADE: the verification, a blocked account, the monthly fee
//   (BUY of a coin other than the fee coin).
// - "Send withdrawal request" of the free-trading, swap-balance,
//   deposit-distribution and safe-box withdrawal windows: the account's lock
//   (swap balance, deposit distribution), the verification, a blocked
//   account, the administrator switch, a banned country, the monthly fee
//   (free trading, safe box).
#include "journeys_fixture.h"

#include "consumer_account/consumer_account_window.h"
#include "core/cipher.h"
#include "core/numeric.h"
#include "core/schema.h"
#include "core/worker.h"
#include "funds/withdrawal_window.h"
#include "products/account_cards.h"
#include "products/account_rules.h"
#include "products/dd_requests.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_request_store.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "products/swap_statements.h"
#include "shell/command_gates.h"
#include "shell/product_menu_windows.h"
#include "trading/free_trading_window.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"
#include "trading/ticket_rules.h"

#include <QDir>
#include <QListWidget>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>

#include <memory>

namespace apptest {
namespace {

QString E(const QString& plain) { return Encipher(plain); }

// One gate: how another client (or the service) turns it in the database,
// how it turns back, and what the command says while it holds.
struct Gate {
    QString name;
    std::function<void()> turn, back;
    QString says;
};

enum class GatedCommand {
    DistributionTrader,
    SwapTrader,
    SafeBoxTrader,
    ConsumerTrader,
    FreeTradingTrade,
    FreeTradingWithdrawal,
    SwapWithdrawal,
    DistributionWithdrawal,
    SafeBoxWithdrawal,
};

class GatesAtCommand : public Journeys, public ::testing::WithParamInterface<GatedCommand> {
protected:
    // No pass of the heartbeat or of the refresh workers after the first:
    // what the test turns is what the command meets, and the heartbeat's
    // account control does not log the blocked investor out meanwhile.
    GatesAtCommand() { workers::SetTiming({saved_.firstWaitMs, 3600000, saved_.shortPeriodMs}); }
    ~GatesAtCommand() override { workers::SetTiming(saved_); }

    // ---- The gates ---------------------------------------------------------------

    QString investors() const { return db::Schema::physicalName(QStringLiteral("Investors")); }
    QString demoKey() const { return investor::loginKey(QStringLiteral("demo")); }
    QString demoColumn(const QString& column) {
        return testing_support::storedRow(fixture.open(), investors(), column, QStringLiteral("c1=?"), {demoKey()})
            .value(0)
            .value;
    }
    // A column of the investor's row that the service writes.
    Gate investorColumn(const QString& name, const QStringList& columns, const QStringList& values, const QString& says) {
        auto saved = std::make_shared<QStringList>();
        return {name,
                [=, this] {
                    saved->clear();
                    for (int i = 0; i < columns.size(); ++i) {
                        *saved << demoColumn(columns[i]);
                        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), columns[i], values[i]));
                    }
                },
                [=, this] {
                    for (int i = 0; i < columns.size(); ++i)
                        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), columns[i], saved->value(i)));
                },
                says};
    }
    Gate unverified() {
        return investorColumn(QStringLiteral("the verification withdrawn"), {QStringLiteral("c33")}, {E(QStringLiteral("false"))},
                              gates::kNotVerified);
    }
    Gate blocked() {
        return investorColumn(QStringLiteral("the account blocked"), {QStringLiteral("c52")}, {E(QStringLiteral("true"))},
                              gates::kBlocked);
    }
    // The fee month marks a month long past: this month's fee is due.
    Gate feeDue(const QString& says) {
        return investorColumn(QStringLiteral("the monthly fee due"), {QStringLiteral("c115"), QStringLiteral("c116")},
                              {E(QStringLiteral("1")), E(QStringLiteral("2001"))}, says);
    }
    // The service adds the investor's country to the banned countries.
    Gate bannedCountry(const QString& says) {
        const QString table = db::Schema::physicalName(QStringLiteral("BannedCountries"));
        auto country = std::make_shared<QString>();
        return {QStringLiteral("the country banned"),
                [=, this] {
                    *country = Decipher(demoColumn(QStringLiteral("c7")));
                    run(QStringLiteral("insert into %1 (c1) values(?)").arg(table), {*country});
                },
                [=, this] { run(QStringLiteral("delete from %1 where c1=?").arg(table), {*country}); }, says};
    }
    // The administrator switches withdrawals and payments off.
    Gate switchedOff() {
        const QString table = db::SettingsTableName();
        auto saved = std::make_shared<QString>();
        return {QStringLiteral("withdrawals switched off"),
                [=, this] {
                    *saved = testing_support::storedRow(fixture.open(), table, QStringLiteral("c2"), QStringLiteral("c1=?"),
                                                        {QStringLiteral("M_TS9")})
                                 .value(0)
                                 .value;
                    run(QStringLiteral("update %1 set c2=? where c1=?").arg(table), {E(QStringLiteral("tssOff")), QStringLiteral("M_TS9")});
                },
                [=, this] { run(QStringLiteral("update %1 set c2=? where c1=?").arg(table), {*saved, QStringLiteral("M_TS9")}); },
                gates::kWithdrawalsOff};
    }
    // Another client of the demo confirms his own balance of his swap-balance
    // request (he is its requester).
    Gate ownStatement(const QString& says) {
        const QString table = db::Schema::physicalName(QStringLiteral("SBRequests"));
        auto id = std::make_shared<QString>();
        auto saved = std::make_shared<QString>();
        return {QStringLiteral("the own statement confirmed"),
                [=, this] {
                    const auto demo = clientOf(QStringLiteral("demo"));
                    const sbreq::RRequest r = sbreq::Load_SBRequest(demo->connection(), table, demo->login());
                    ASSERT_TRUE(r.found);
                    ASSERT_EQ(r.from, demo->login()) << "the demo is not the request's requester";
                    *id = r.id;
                    *saved = testing_support::storedRow(fixture.open(), table, QStringLiteral("c7"), QStringLiteral("id=?"), {r.id.toLongLong()})
                                 .value(0)
                                 .value;
                    ASSERT_EQ(sbreq::ConfirmOwnBalance(demo->connection(), table, r.id, sbreq::Role::Requester, demo->login()),
                              sbreq::Status::Stored);
                },
                [=, this] { run(QStringLiteral("update %1 set c7=? where id=?").arg(table), {*saved, id->toLongLong()}); },
                says};
    }
    // The demo's part in Paula's distribution is done, and another client of
    // the demo sends a request of his own, which goes on to "ready" (what the
    // last partner's confirmation writes). Back: the request is "null".
    Gate distributionReady() {
        auto id = std::make_shared<qint64>(0);
        return {QStringLiteral("the distribution request ready"),
                [=, this] {
                    const auto demo = clientOf(QStringLiteral("demo"));
                    const ProgramState& state = demo->state;
                    const dd::Store store(state.DB.DDRequests, state.DB.DDPartners, state.DB.Investors, demo->login());
                    run(QStringLiteral("update %1 set c4=? where c2=?").arg(db::Schema::physicalName(QStringLiteral("DDPartners"))),
                        {E(QStringLiteral("done")), demo->login()});
                    const auto investor = state.Investor.snapshot();
                    dd::NewRequest values;
                    values.date = QStringLiteral("15.12.2026");
                    values.time = QStringLiteral("10:00:00");
                    values.dayIndex = DateToIndex2(QStringLiteral("2026"), QStringLiteral("12"), QStringLiteral("15"));
                    values.ownerFullName = Decipher(investor->name) + QLatin1Char(' ') + Decipher(investor->Surname);
                    values.ownerReferralCode = investor->MyReferalCode;
                    values.amount = E(QStringLiteral("0.5"));
                    values.currency = E(QStringLiteral("ETH"));
                    ASSERT_EQ(store.InsertRequest(demo->connection(), values, id.get()), dd::Status::Stored);
                    run(QStringLiteral("update %1 set c5=? where id=?").arg(db::Schema::physicalName(QStringLiteral("DDRequests"))),
                        {E(QStringLiteral("ready")), *id});
                },
                [=, this] {
                    run(QStringLiteral("update %1 set c5=? where id=?").arg(db::Schema::physicalName(QStringLiteral("DDRequests"))),
                        {E(QStringLiteral("null")), *id});
                },
                account::kDdActive};
    }

    // ---- Each gate against the command -------------------------------------------

    int mails() const { return int(QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size()); }

    // While the window stays open, each gate in turn: `ready` makes the
    // command ready (an amount typed, the clock past the trade time lock),
    // the gate turns, `act` clicks the command. It sends nothing to the
    // exchange, stores nothing into `table` (when named), mails nothing and
    // says the gate's text alone. The gate turns back. Last, every gate open,
    // the command acts (`acted` checks what it did, given the request
    // number, the row id and the mail count before).
    void eachGateHolds(const QList<Gate>& gates, const std::function<void()>& ready, const std::function<void()>& act,
                       const QString& table,
                       const std::function<void(qsizetype requests, qint64 rows, int mailsBefore)>& acted) {
        for (const Gate& gate : gates) {
            SCOPED_TRACE(gate.name.toStdString());
            if (ready) ASSERT_NO_FATAL_FAILURE(ready());
            ASSERT_NO_FATAL_FAILURE(gate.turn());
            const qsizetype requests = ex.requests().size();
            const qsizetype told = fakes().dialogs.texts().size();
            const int mailed = mails();
            const qint64 rows = table.isEmpty() ? 0 : maxId(table);
            act();
            EXPECT_TRUE(saysSince(told, gate.says)) << said();
            settle();
            EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{gate.says}) << said();
            EXPECT_EQ(ordersSince(requests).size(), 0) << "orders went to the exchange";
            if (!table.isEmpty()) EXPECT_EQ(maxId(table), rows) << "rows were stored";
            EXPECT_EQ(mails(), mailed) << "a mail went out";
            ASSERT_NO_FATAL_FAILURE(gate.back());
        }
        SCOPED_TRACE("every gate open");
        if (ready) ASSERT_NO_FATAL_FAILURE(ready());
        const qsizetype requests = ex.requests().size();
        const qint64 rows = table.isEmpty() ? 0 : maxId(table);
        const int mailed = mails();
        act();
        acted(requests, rows, mailed);
    }

    // The order windows send when they show and close themselves.
    void orderWindowsCloseThemselves() {
        for (const char* name : {"Form78", "Form79"})
            onModal[QString::fromLatin1(name)] = [](QDialog* d) {
                EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
                return int(QDialog::Accepted);
            };
    }
    // Clicks the market of `coin` against BTC in a desk's market list.
    static bool pickMarket(QListWidget* list, const QString& coin) {
        const QRegularExpression named(QLatin1Char('^') + coin + QStringLiteral("(?![A-Z0-9])"));
        for (int i = 0; i < list->count(); ++i)
            if (named.match(list->item(i)->text()).hasMatch()) return clickRow(list, i);
        ADD_FAILURE() << "no market of " << coin.toStdString() << " in the list";
        return false;
    }

    // A market BUY of 100 ADA on `ticket` (the market clicked already),
    // against each gate: TRADE sends nothing; every gate open, one order.
    void tradeAgainst(OrderTicket* ticket, const QList<Gate>& gates) {
        ASSERT_TRUE(click(ticket->buy.caption));
        orderWindowsCloseThemselves();
        const auto ready = [&] {
            ASSERT_TRUE(retype(ticket->NumberBox2, QStringLiteral("100")));
            fakes().clock.advance(6);  // past the trade time lock
            ASSERT_TRUE(ticket->trade.isEnabled());
        };
        eachGateHolds(gates, ready, [&] { EXPECT_TRUE(click(ticket->trade.caption)) << said(); }, {},
                      [&](qsizetype requests, qint64, int) {
                          EXPECT_TRUE(waitUntil([&] { return ordersSince(requests).size() == 1; }, 20000)) << said();
                          settle();
                          EXPECT_EQ(ordersSince(requests).size(), 1) << said();
                      });
    }
    // The Trader card of a host: its menu entry, then the ADA market of its frame.
    void traderCard(platform::ClickLabel* entry, TFrame162* frame, const QList<Gate>& gates) {
        ASSERT_TRUE(click(entry)) << said();
        ASSERT_TRUE(waitUntil([&] { return frame->isVisible() && frame->ControlList1->count() > 0; }, 20000)) << said();
        settle();
        ASSERT_TRUE(pickMarket(frame->ControlList1, QStringLiteral("ADA")));
        ASSERT_EQ(frame->MarketName, QStringLiteral("ADA-BTC"));
        settle();
        tradeAgainst(frame->Ticket, gates);
    }

    // "Send withdrawal request" of the window shown (its destination and
    // amount set), against each gate: nothing sold, nothing stored, nothing
    // mailed; every gate open, the request and its fee are stored and mailed.
    void sendAgainst(WithdrawalWindow* w, const QString& table, const QList<Gate>& gates) {
        ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        orderWindowsCloseThemselves();
        eachGateHolds(gates, {}, [&] { EXPECT_TRUE(click(w->send.caption)) << said(); }, table,
                      [&](qsizetype requests, qint64 rows, int mailed) {
                          EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();
                          EXPECT_GE(ordersSince(requests).size(), 1) << "no fee order";
                          EXPECT_EQ(maxId(table), rows + 2) << "the request and its fee";
                          EXPECT_TRUE(waitUntil([&] { return mails() == mailed + 1; }, 20000)) << "no confirmation mail";
                      });
        sent = true;
    }
    // Inside an account window: the coin's row of the Balance card, Withdraw,
    // the mailed code; its withdrawal window then runs `inWindow`'s script.
    void withdrawFromAccount(account::AccountCards* cards, platform::ClickLabel* balanceEntry, const QString& coin) {
        if (balanceEntry) ASSERT_TRUE(click(balanceEntry));
        ASSERT_TRUE(waitUntil([&] { return cards->loadsRunning() == 0 && cards->StringGrid2->rowCount() > 0; }, 20000)) << said();
        int row = -1;
        for (int r = 0; r < cards->StringGrid2->rowCount(); ++r)
            if (cards->StringGrid2->item(r, 0) && cards->StringGrid2->item(r, 0)->text() == coin) row = r;
        ASSERT_GE(row, 0) << coin.toStdString();
        ASSERT_TRUE(clickRow(cards->StringGrid2, row));
        ASSERT_EQ(cards->Label11->text(), coin);
        ASSERT_TRUE(click(cards->withdrawCommand)) << said();
        ASSERT_NO_FATAL_FAILURE(enterCode(platform::forms().get<TForm52>(), devdb::Demo().secondaryPassword));
        EXPECT_TRUE(waitUntil([&] { return sent; }, 20000)) << said();
    }
    // The withdrawal window `name`: 1500 EUR to the investor's bank account,
    // then each gate.
    void onEurWithdrawal(const QString& name, const QString& product, const QList<Gate>& gates) {
        onModal[name] = [=, this](QDialog* d) {
            auto* w = static_cast<WithdrawalWindow*>(d);
            settle();
            if (retype(w->NumberBox1, QStringLiteral("1500")))
                sendAgainst(w, db::Schema::physicalName(product + QStringLiteral("Withdrawal")), gates);
            return int(QDialog::Accepted);
        };
    }

    bool sent = false;

private:
    const workers::WorkerTiming saved_ = workers::CurrentTiming();
};

const QString kSafeBoxPassword = devdb::Demo().password + QStringLiteral("Box7");

TEST_P(GatesAtCommand, EachGateIsReadAgainWhenTheCommandActs) {
    auto* daily = platform::forms().get<TForm133>();
    switch (GetParam()) {
    case GatedCommand::DistributionTrader: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        bool ran = false;
        onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
            ran = true;
            auto* account = static_cast<TForm126*>(d);
            settle();
            traderCard(account->entry(account::Entry::Trader).caption, account->Frame1601,
                       {unverified(), blocked(), distributionReady()});
            return int(QDialog::Rejected);
        };
        onDistributionToolbar([&](TForm121* toolbar) { ASSERT_TRUE(click(toolbar->BalanceEntry.caption)); });
        EXPECT_TRUE(ran) << said();
        break;
    }
    case GatedCommand::SwapTrader: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        bool ran = false;
        onModal[QStringLiteral("Form112")] = [&](QDialog* d) {
            ran = true;
            auto* account = static_cast<TForm112*>(d);
            settle();
            traderCard(account->entry(account::Entry::Trader).caption, account->Frame1591,
                       {unverified(), blocked(), ownStatement(QStringLiteral("You confirmed request. Can not trade funds"))});
            return int(QDialog::Rejected);
        };
        onSwapBalanceToolbar([&](TForm109* toolbar) {
            ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
            ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("My balance")).caption));
        });
        EXPECT_TRUE(ran) << said();
        break;
    }
    case GatedCommand::SafeBoxTrader: {
        signIn(QStringLiteral("demo"), kSafeBoxPassword);
        ASSERT_FALSE(HasFatalFailure());
        auto* box = platform::forms().get<TForm136>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox));
        ASSERT_TRUE(waitUntil([box] { return box->isVisible() && box->cards->loadsRunning() == 0; }, 20000)) << said();
        traderCard(box->menu.find(QStringLiteral("Trader")).caption, box->Frame1571,
                   {unverified(), blocked(), bannedCountry(account::kBannedReason)});
        break;
    }
    case GatedCommand::ConsumerTrader: {
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        auto* frame = ca->Card14->findChild<TFrame162*>();
        ASSERT_TRUE(frame);
        traderCard(ca->entry(consumer_account::Entry::Trader).caption, frame, {unverified(), blocked()});
        break;
    }
    case GatedCommand::FreeTradingTrade: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        auto* ft = platform::forms().get<TForm77>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
        ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->ControlList1->count() > 0; }, 20000)) << said();
        settle();
        ASSERT_TRUE(pickMarket(ft->ControlList1, QStringLiteral("ADA")));
        ASSERT_EQ(ft->Label1->text(), QStringLiteral("ADA-BTC"));
        settle();
        OrderTicket* ticket = ft->Ticket;
        ASSERT_TRUE(clickTab(ticket->Pages, 1));
        ASSERT_TRUE(click(ticket->market.caption));
        ASSERT_TRUE(clickTab(ticket->Pages, 0));
        const QString feeCoin = Decipher(running->Options.snapshot()->FeeCurrency);
        ASSERT_NE(feeCoin.toUpper(), QStringLiteral("ADA"));
        tradeAgainst(ticket, {unverified(), blocked(), feeDue(trading::ticket::feeLimitMessage(feeCoin))});
        break;
    }
    case GatedCommand::FreeTradingWithdrawal: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        const QString table = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
        withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
            ASSERT_TRUE(click(w->external.caption));
            ASSERT_TRUE(retype(w->Edit1, QStringLiteral("LdemoExternalLitecoinAddress0001")));
            ASSERT_TRUE(click(w->shareButtons[0]));
            sendAgainst(w, table,
                        {unverified(), blocked(), switchedOff(), bannedCountry(gates::kBanned), feeDue(gates::kFeeUnpaid)});
        });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::SwapWithdrawal: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        // Enough EUR beside the amount to buy the fee with.
        ex.exchange().setBalance(keys[3], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
        onEurWithdrawal(QStringLiteral("Form114"), QStringLiteral("SB"),
                        {ownStatement(account::kOwnStatementWithdraw), unverified(), blocked(), switchedOff(),
                         bannedCountry(gates::kBanned)});
        onModal[QStringLiteral("Form112")] = [&](QDialog* d) {
            auto* account = static_cast<TForm112*>(d);
            withdrawFromAccount(account->cards, account->entry(account::Entry::Balance).caption, QStringLiteral("EUR"));
            return int(QDialog::Rejected);
        };
        onSwapBalanceToolbar([&](TForm109* toolbar) {
            ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
            ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("My balance")).caption));
        });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::DistributionWithdrawal: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        ex.exchange().setBalance(keys[4], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
        onEurWithdrawal(QStringLiteral("Form127"), QStringLiteral("DD"),
                        {distributionReady(), unverified(), blocked(), switchedOff(), bannedCountry(gates::kBanned)});
        onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
            auto* account = static_cast<TForm126*>(d);
            withdrawFromAccount(account->cards, account->entry(account::Entry::Balance).caption, QStringLiteral("EUR"));
            return int(QDialog::Rejected);
        };
        onDistributionToolbar([&](TForm121* toolbar) { ASSERT_TRUE(click(toolbar->BalanceEntry.caption)); });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::SafeBoxWithdrawal: {
        signIn(QStringLiteral("demo"), kSafeBoxPassword);
        ASSERT_FALSE(HasFatalFailure());
        ex.exchange().setBalance(keys[5], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
        onEurWithdrawal(QStringLiteral("Form137"), QStringLiteral("SF"),
                        {unverified(), blocked(), switchedOff(), bannedCountry(gates::kBanned), feeDue(gates::kFeeUnpaid)});
        auto* box = platform::forms().get<TForm136>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox));
        ASSERT_TRUE(waitUntil([box] { return box->isVisible() && box->cards->loadsRunning() == 0; }, 20000)) << said();
        withdrawFromAccount(box->cards, nullptr, QStringLiteral("EUR"));
        EXPECT_TRUE(sent) << said();
        break;
    }
    }
}

std::string commandName(const ::testing::TestParamInfo<GatedCommand>& info) {
    switch (info.param) {
    case GatedCommand::DistributionTrader: return "DistributionTraderCard";
    case GatedCommand::SwapTrader: return "SwapBalanceTraderCard";
    case GatedCommand::SafeBoxTrader: return "SafeBoxTraderCard";
    case GatedCommand::ConsumerTrader: return "ConsumerAccountTraderCard";
    case GatedCommand::FreeTradingTrade: return "FreeTradingTrade";
    case GatedCommand::FreeTradingWithdrawal: return "FreeTradingWithdrawal";
    case GatedCommand::SwapWithdrawal: return "SwapBalanceWithdrawal";
    case GatedCommand::DistributionWithdrawal: return "DistributionWithdrawal";
    case GatedCommand::SafeBoxWithdrawal: return "SafeBoxWithdrawal";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, GatesAtCommand,
                         ::testing::Values(GatedCommand::DistributionTrader, GatedCommand::SwapTrader, GatedCommand::SafeBoxTrader,
                                           GatedCommand::ConsumerTrader, GatedCommand::FreeTradingTrade,
                                           GatedCommand::FreeTradingWithdrawal, GatedCommand::SwapWithdrawal,
                                           GatedCommand::DistributionWithdrawal, GatedCommand::SafeBoxWithdrawal),
                         commandName);

} // namespace
} // namespace apptest
