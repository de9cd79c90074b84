// A withdrawal moves the balances of its account (its fee orders sell the
// coin for the fee): the window it was opened from shows them as the exchange
// holds them at once, not a pass later. Each row withdraws 25 % of 20 LTC to an
// external address as the demo investor does (the window's Withdraw, the
// mailed code, the withdrawal window, Send, Yes), the windows' periodic passes
// held, and compares the balances the window lists with the exchange's:
//
// - Holdings, opened from free trading;
// - the deposit-distribution account's Balance card.
#include "journeys_fixture.h"

#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/withdrawal_window.h"
#include "platform/read_state.h"

#include <QRadioButton>
#include <QTableWidget>

namespace apptest {
namespace {

const QString kDestination = QStringLiteral("LdemoExternalLitecoinAddress0001");

class FiguresAfterCommands : public Journeys {
protected:
    // The row of `coin` in a balances grid (currency, balance, available): its
    // available cell, nullptr when the grid lists none.
    static QTableWidgetItem* availableOf(QTableWidget* grid, const QString& coin) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == coin) return grid->item(r, 2);
        return nullptr;
    }
    // 25 % of the coin to the external address, sent (the question answered Yes).
    void sendQuarter(WithdrawalWindow* w) {
        EXPECT_TRUE(click(w->external.caption));
        EXPECT_TRUE(retype(w->Edit1, kDestination));
        EXPECT_TRUE(click(w->shareButtons[0]));
        EXPECT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        const qsizetype said0 = fakes().dialogs.texts().size();
        EXPECT_TRUE(click(w->send.caption));
        EXPECT_TRUE(saysSince(said0, QStringLiteral("Withdrawal request sent"))) << said();
    }
    // The grid lists `coin` as the exchange holds it on `key` now, current.
    void listsAsTheExchange(QTableWidget* grid, const QString& key, const QString& coin) {
        const QTableWidgetItem* available = availableOf(grid, coin);
        ASSERT_TRUE(available) << coin.toStdString();
        EXPECT_EQ(available->text(), MyFloatToStr(ex.exchange().available(key, coin))) << coin.toStdString();
        EXPECT_NE(platform::cellState(available), platform::FigureState::NotCurrent) << coin.toStdString();
    }
};

TEST_F(FiguresAfterCommands, AWithdrawalsFeeOrdersShowInTheWindowItWasSentFromAtOnce) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const auto plain = [this](const QString& stored) { return GetKey(running->Investor.snapshot()->prefix, stored); };
    const QString ltc = QStringLiteral("LTC");
    struct Row {
        const char* name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"Holdings",
         [&] {
             const QString key = plain(running->Investor.snapshot()->AK_FT_ReadTrade);
             ex.exchange().setBalance(key, ltc, Decimal(20), Decimal(20));
             std::optional<PeriodicReadsHeld> held;
             ASSERT_NO_FATAL_FAILURE(withdrawFromFreeTrading(
                 ltc, [&](WithdrawalWindow* w) { sendQuarter(w); },
                 [&] {
                     // The grid lists the 20 LTC; no pass of any window reads them again.
                     listsAsTheExchange(platform::forms().get<TForm80>()->BalanceGrid, key, ltc);
                     held.emplace();
                 },
                 {},
                 [&](TForm80* holdings) {
                     ASSERT_LT(ex.exchange().available(key, ltc), Decimal(20)) << "no fee order sold LTC";
                     listsAsTheExchange(holdings->BalanceGrid, key, ltc);
                     listsAsTheExchange(holdings->BalanceGrid, key, QStringLiteral("BTC"));
                     EXPECT_TRUE(holdings->withdrawEntry.caption->isEnabled())
                         << "the coin chosen still judged on the balance from before";
                 }));
         }},
        {"the deposit-distribution account's Balance card",
         [&] {
             const QString key = plain(running->Investor.snapshot()->AK_DD_ReadTrade);
             ex.exchange().setBalance(key, ltc, Decimal(20), Decimal(20));
             bool sent = false;
             onModal[QStringLiteral("Form127")] = [&](QDialog* d) {
                 sent = true;
                 settle();
                 sendQuarter(static_cast<WithdrawalWindow*>(d));
                 return int(QDialog::Rejected);
             };
             inDistributionAccount([&](TForm126* account) {
                 account::AccountCards* cards = account->cards;
                 ASSERT_TRUE(click(account->entry(account::Entry::Balance).caption));
                 ASSERT_NO_FATAL_FAILURE(chooseBalanceRow(cards, ltc));
                 listsAsTheExchange(cards->StringGrid2, key, ltc);
                 const PeriodicReadsHeld held;
                 ASSERT_TRUE(click(cards->withdrawCommand)) << said();
                 enterCode(platform::forms().get<TForm52>(), devdb::Demo().secondaryPassword);
                 ASSERT_TRUE(waitUntil([&] { return sent && !platform::forms().get<TForm127>()->isVisible(); }, 20000))
                     << said();
                 settle();
                 ASSERT_LT(ex.exchange().available(key, ltc), Decimal(20)) << "no fee order sold LTC";
                 listsAsTheExchange(cards->StringGrid2, key, ltc);
                 listsAsTheExchange(cards->StringGrid2, key, QStringLiteral("BTC"));
             });
             onModal.erase(QStringLiteral("Form127"));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fakes().clock.advance(300);
        row.run();
        onlyHub();
    }
}

} // namespace
} // namespace apptest
