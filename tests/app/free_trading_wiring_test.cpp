// What the composition root gives the free-trading window of the layers
// above it: the crypto and fiat deposit windows with their fields set, the
// withdrawal window with its coin, the points per page of the automated-
// trading chart settings, and the timers the opened windows restart.
#include "app/all_windows.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "core/cipher.h"
#include "funds/crypto_deposit_window.h"
#include "funds/fiat_deposit_window.h"
#include "funds/free_trading_withdrawal_window.h"
#include "platform/read_state.h"
#include "support/fake_seams.h"
#include "trading/free_trading_window.h"
#include "trading/holdings_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::fakes;

class FreeTradingWiring : public ::testing::Test {
protected:
    void SetUp() override {
        registerAllWindows(forms, database);
        ft = forms.get<TForm77>();
        fakes().dialogs.setModalHandler([this](QDialog* d) {
            shown << d->objectName();
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override {
        fakes().dialogs.setModalHandler(nullptr);
        database.clearWindows();
        forms.clear();
    }
    // The desk's refreshes released (they run again while the desk shows; it does not show here).
    bool timersRunning() const { return !platform::followingHeld(ft->Timer1) && !platform::followingHeld(ft->Timer2); }
    void stopTimers() { ft->stopTimers(); }
    platform::Forms forms;
    db::Database database;
    TForm77* ft = nullptr;
    QStringList shown;
};

TEST_F(FreeTradingWiring, DepositWindowsGetTheirFieldsAndRestartTheTimers) {
    ASSERT_TRUE(ft->links.openCryptoDeposit && ft->links.openFiatDeposit);
    stopTimers();
    ft->links.openCryptoDeposit(QStringLiteral("LTC"));
    auto* crypto = forms.get<TForm81>();
    EXPECT_EQ(shown, QStringList{"Form81"});
    EXPECT_EQ(crypto->priznak, QStringLiteral("FT"));
    EXPECT_EQ(crypto->Label1->text(), QStringLiteral("LTC"));
    EXPECT_FALSE(crypto->Button4->isHidden());
    crypto->close();
    EXPECT_TRUE(timersRunning());

    stopTimers();
    const QString message = Encipher(QStringLiteral("FT_demo_EUR_ADDR"));
    ft->links.openFiatDeposit(QStringLiteral("EUR"), message);
    auto* fiat = forms.get<TForm83>();
    EXPECT_EQ(fiat->Label1->text(), QStringLiteral("EUR"));
    EXPECT_EQ(fiat->RichEdit1->toPlainText(), message);
    EXPECT_EQ(Decipher(fiat->RichEdit1->toPlainText()), QStringLiteral("FT_demo_EUR_ADDR"));
    EXPECT_EQ(fiat->priznak, QStringLiteral("FT"));
    fiat->close();
    EXPECT_TRUE(timersRunning());

    // Opened for another account, they leave the free-trading timers alone.
    stopTimers();
    crypto->priznak = QStringLiteral("CA");
    crypto->close();
    EXPECT_TRUE(platform::followingHeld(ft->Timer1));
}

TEST_F(FreeTradingWiring, WithdrawalWindowHoldingsAndPointsPerPage) {
    ft->links.setWithdrawalCoin(QStringLiteral("ETH"));
    EXPECT_EQ(forms.get<TForm86>()->Coin, QStringLiteral("ETH"));
    stopTimers();
    ft->links.openWithdrawal();
    EXPECT_EQ(shown, QStringList{"Form86"});
    EXPECT_TRUE(timersRunning());

    stopTimers();
    forms.get<TForm80>()->close();
    EXPECT_TRUE(timersRunning());

    forms.get<TForm102>()->Frame471->NumberBox1->setValue(120);
    EXPECT_EQ(ft->links.pointsPerPage(), 120);
}
