// What the windows above the core register with the confirmation code window
// and the unlock dialog at start-up: after the mailed code and the secondary
// password match, the named withdrawal window opens, the options page shows,
// and the unlock boxes are set; a cancel or a wrong input leaves them alone.
#include "app/all_windows.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/at_withdrawal_request_page.h"
#include "analytics/trading_chart_options_frame.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "core/unlock_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "platform/read_state.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "trading/free_trading_window.h"

#include <QCheckBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <gtest/gtest.h>

using testing_support::fakes;

class CodeWindowOperations : public ::testing::Test {
protected:
    // Bob's row: the code windows read his secondary password there.
    testing_support::TestDatabase fixture;
    platform::Forms forms;
    db::Database database;
    QStringList modals;
    // As the keyboard types it: its shifted "7" gives "&&".
    QString password = QStringLiteral("Second&&Pass");

    void SetUp() override {
        ASSERT_TRUE(fixture.connect(database));
        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c32"),
                                              PasswordDigest(QStringLiteral("bob"), password)));
        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c1"), Encipher(QStringLiteral("bob"))));
        RInvestor investor;
        investor.login = Encipher(QStringLiteral("bob"));
        investor.secondary_password = PasswordDigest(QStringLiteral("bob"), password);
        investor.Mail = Encipher(QStringLiteral("bob@example.com"));
        ProgramState::current().Investor.replace(investor);
        ProgramState::current().Code2.replace(QStringLiteral("8080"));
        registerAllWindows(forms, database);
        for (auto* w : {static_cast<CodeEntryWindow*>(forms.get<TForm52>()), static_cast<CodeEntryWindow*>(forms.get<TForm45>())})
            w->setKeyboard(forms.get<TForm71>());
        fakes().dialogs.setModalHandler([this](QDialog* d) {
            if (auto* kb = qobject_cast<TForm71*>(d)) {
                // The password typed key by key; "&&" is Shift + "7".
                for (qsizetype i = 0; i < password.size(); ++i) {
                    const QString c(password[i]);
                    if (c == QLatin1String("&")) {
                        kb->ShiftLeft->click();
                        kb->key(QStringLiteral("7"))->click();
                        ++i;
                    } else if (c != c.toLower()) {
                        kb->ShiftLeft->click();
                        kb->key(c.toLower())->click();
                    } else {
                        kb->key(c)->click();
                    }
                }
                kb->Enter->click();
            } else {
                modals << d->objectName();
            }
            return int(QDialog::Accepted);
        });
    }
    void TearDown() override {
        confirmation::ClearOperations();
        unlock::Clear();
        database.clearWindows();
        forms.clear();
        database.releaseConnections();
        ProgramState::current().Investor.replace(RInvestor{});
        ProgramState::current().Code2.replace(QString());
    }

    void typeCode(CodeEntryWindow* w, const QString& code) {
        for (const QChar d : code) w->digitKeys[d.digitValue()]->click();
    }
};

TEST_F(CodeWindowOperations, MatchOpensTheNamedWithdrawalWindow) {
    const QList<QPair<QString, QString>> cases{{"form86", "Form86"},   {"form114", "Form114"}, {"form127", "Form127"},
                                              {"form137", "Form137"}, {"form75", "Form75"},   {"form49", "Form49"}};
    TForm52* w = forms.get<TForm52>();
    ASSERT_NE(w, nullptr);
    forms.get<TForm6>()->CoinGen = QStringLiteral("ETH");
    for (const auto& [toOpen, window] : cases) {
        modals.clear();
        OpenCodeWindow(w, toOpen, {});
        EXPECT_EQ(w->Label2->text(), QStringLiteral("b*b@example.com"));
        typeCode(w, QStringLiteral("8080"));
        EXPECT_TRUE(modals.isEmpty()) << toOpen.toStdString() << ": the password is still missing";
        w->Image3->click();
        EXPECT_EQ(modals, QStringList{window}) << toOpen.toStdString();
        EXPECT_FALSE(w->isVisible());
    }
    EXPECT_EQ(forms.get<TForm49>()->Coin, QStringLiteral("ETH"));
}

TEST_F(CodeWindowOperations, FreeTradingTimersRestartWhenTheCodeWindowCloses) {
    TForm52* w = forms.get<TForm52>();
    TForm77* ft = forms.get<TForm77>();
    ft->stopTimers();  // as its Withdraw command holds them
    OpenCodeWindow(w, QStringLiteral("form86"), {});
    w->Label29->click();   // cancelled: the withdrawal window stays closed
    EXPECT_TRUE(modals.isEmpty());
    // Released: they run again while the desk shows (it does not show here).
    EXPECT_FALSE(platform::followingHeld(ft->Timer1));
    EXPECT_FALSE(platform::followingHeld(ft->Timer2));
}

TEST_F(CodeWindowOperations, CancelledProfitWithdrawalRestoresTheSwitch) {
    TForm52* w = forms.get<TForm52>();
    TForm6* at = forms.get<TForm6>();
    for (const QString& afterClose : {QStringLiteral("tssOn"), QStringLiteral("tssOff")}) {
        forms.get<TForm49>()->AfterClose = afterClose;
        at->ToggleSwitch1->setChecked(afterClose != QLatin1String("tssOn"));
        OpenCodeWindow(w, QStringLiteral("form49"), {});
        w->Image17->click();
        EXPECT_EQ(at->ToggleSwitch1->isChecked(), afterClose == QLatin1String("tssOn"));
    }
    // Cancelling another operation leaves the switch alone.
    at->ToggleSwitch1->setChecked(true);
    OpenCodeWindow(w, QStringLiteral("form114"), {});
    w->Label29->click();
    EXPECT_TRUE(at->ToggleSwitch1->isChecked());
    EXPECT_TRUE(modals.isEmpty());
}

TEST_F(CodeWindowOperations, OptionsWithdrawalPageNamesThePreferredCoin) {
    ROptions options = ProgramState::current().Options.get();
    options.FeeCurrency = Encipher(QStringLiteral("USDT"));
    ProgramState::current().Options.replace(options);
    TForm52* w = forms.get<TForm52>();
    TForm102* opts = forms.get<TForm102>();
    OpenCodeWindow(w, QStringLiteral("frame461"), {});
    w->Image3->click();
    typeCode(w, QStringLiteral("8080"));
    EXPECT_EQ(opts->pages->currentWidget(), opts->Frame461);
    EXPECT_EQ(opts->Frame461->Label6->text(), QStringLiteral("We use USDT as preferred withdrawal cryptocurrency"));
}

TEST_F(CodeWindowOperations, LockedOptionsWithdrawalMailsACodeAndOpensThePageAfterIt) {
    TForm52* w = forms.get<TForm52>();
    TForm102* opts = forms.get<TForm102>();
    ASSERT_TRUE(static_cast<bool>(opts->openWithdrawalCode));
    opts->openWithdrawalCode();   // what "Withdraw" runs while withdrawals are locked
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->toOpen, QStringLiteral("frame461"));
    const QString code = ProgramState::current().Code2.get();
    EXPECT_NE(code, QStringLiteral("8080"));   // a fresh code went out with the mail
    EXPECT_NE(opts->currentPage(), opts->Frame461);
    w->Image3->click();
    typeCode(w, code);
    EXPECT_EQ(opts->currentPage(), opts->Frame461);
    EXPECT_TRUE(opts->Frame461->Label6->text().endsWith(QStringLiteral(" as preferred withdrawal cryptocurrency")));
}

TEST_F(CodeWindowOperations, OptionsUnlockBoxTicksOnlyAfterTheMailedCode) {
    TForm45* d = forms.get<TForm45>();
    TForm102* opts = forms.get<TForm102>();
    opts->CheckBox1->setChecked(true);   // the investor's click; the box's command opens the dialog
    opts->openUnlockDialog();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->Priznak, QStringLiteral("102"));
    EXPECT_FALSE(opts->CheckBox1->isChecked());
    const QString code = ProgramState::current().Code2.get();
    EXPECT_NE(code, QStringLiteral("8080"));
    d->Image3->click();
    typeCode(d, code);
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(opts->CheckBox1->isChecked());
}

TEST_F(CodeWindowOperations, UnlockSetsTheOpenersBoxOnlyAfterAMatch) {
    TForm45* d = forms.get<TForm45>();
    TForm77* ft = forms.get<TForm77>();
    TForm102* opts = forms.get<TForm102>();
    int boxCommands = 0;
    QObject::connect(ft->CheckBox16, &QCheckBox::toggled, [&] { ++boxCommands; });

    ft->CheckBox16->setChecked(true);   // the investor ticks the box; its command opens the dialog
    boxCommands = 0;
    ft->stopTimers();  // as the box's command holds them
    OpenUnlockDialog(d, QStringLiteral("77"), [] { ProgramState::current().Code2.replace(QStringLiteral("1357")); });
    EXPECT_FALSE(ft->CheckBox16->isChecked());
    typeCode(d, QStringLiteral("8080"));   // the older code no longer counts
    d->Image3->click();
    EXPECT_FALSE(ft->CheckBox16->isChecked());
    EXPECT_TRUE(d->isVisible());
    d->Image1->click();
    typeCode(d, QStringLiteral("1357"));
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(ft->CheckBox16->isChecked());
    EXPECT_TRUE(!platform::followingHeld(ft->Timer1) && !platform::followingHeld(ft->Timer2));
    EXPECT_EQ(boxCommands, 0);   // the dialog never runs the box's own command

    // The options window's box, cancelled: stays unchecked.
    opts->CheckBox1->setChecked(true);
    OpenUnlockDialog(d, QStringLiteral("102"), {});
    EXPECT_FALSE(opts->CheckBox1->isChecked());
    d->Label29->click();
    EXPECT_FALSE(opts->CheckBox1->isChecked());
    EXPECT_TRUE(ft->CheckBox16->isChecked());   // the other opener's box is untouched
}
