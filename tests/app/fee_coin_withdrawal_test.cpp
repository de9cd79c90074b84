// The service's fee coin (BTC in the demo's settings) withdrawn from the
// free-trading window as the demo investor does it: Free trading, the BTC
// market (against EUR), "Deposit - Withdraw", Withdraw, the mailed code. The
// fee of a withdrawal in the fee coin is charged in the coin itself, so the
// window's minimum check needs no market of BTC with itself: Withdraw is
// enabled with the 0.75 BTC he holds, and the withdrawal window opens for BTC
// with a fee it can send.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "funds/withdrawal_window.h"
#include "shell/product_menu_windows.h"
#include "trading/free_trading_window.h"
#include "core/withdrawal_alert_window.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>

namespace apptest {
namespace {

class FeeCoinWithdrawal : public Journeys {
protected:
    // The free-trading list shows `coin`'s market after the investor steps
    // through the quote and list-mode rings; its row, or -1.
    int stepToMarketOf(TForm77* ft, const QString& coin) {
        const auto row = [&] {
            for (int r = 0; r < ft->ControlList1->count(); ++r)
                if (ft->ControlList1->item(r)->text() == coin) return r;
            return -1;
        };
        for (int mode = 0; mode < 3; ++mode) {
            for (int quote = 0; quote < 4; ++quote) {
                settle();
                if (row() >= 0) return row();
                if (!click(ft->Image27)) return -1;  // the next quote
            }
            if (!click(ft->Image48)) return -1;  // the next list mode
        }
        return -1;
    }
};

TEST_F(FeeCoinWithdrawal, FreeTradingWithdrawsTheFeeCoin) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(Decipher(running->Options.snapshot()->FeeCurrency).toUpper(), QStringLiteral("BTC"));
    auto* ft = platform::forms().get<TForm77>();
    ASSERT_NO_FATAL_FAILURE(openFreeTrading());

    const int btc = stepToMarketOf(ft, QStringLiteral("BTC"));
    ASSERT_GE(btc, 0) << "no BTC market in any list";
    ASSERT_TRUE(clickRow(ft->ControlList1, btc));
    ASSERT_TRUE(waitUntil([&] { return ft->marketBaseCurrency == QLatin1String("BTC") && ft->ControlList1->isEnabled(); },
                          20000));
    settle();
    ASSERT_TRUE(clickTab(ft->PageControl1, 1));  // "Deposit - Withdraw"
    EXPECT_EQ(ft->Label45->text(), QStringLiteral("0.75"));
    EXPECT_TRUE(ft->Label68->isEnabled()) << platform::forms().get<TForm98>()->Reasons().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(ft->Image12->isHidden());

    bool opened = false;
    onModal[QStringLiteral("Form86")] = [&](QDialog* d) {
        opened = true;
        auto* w = static_cast<WithdrawalWindow*>(d);
        settle();
        EXPECT_EQ(w->Coin, QStringLiteral("BTC"));
        EXPECT_TRUE(click(w->shareButtons[0]));  // 25 %
        EXPECT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        return int(QDialog::Rejected);
    };
    ASSERT_TRUE(click(ft->Label68)) << said();
    enterCode(platform::forms().get<TForm52>(), devdb::Demo().secondaryPassword);
    EXPECT_TRUE(waitUntil([&] { return opened; }, 20000)) << said();
}

} // namespace
} // namespace apptest
