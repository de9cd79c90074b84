// The hub over the windows of every subsystem as the program creates them:
// the product-state display reaches the markers and entries of the menus,
// the accounts overview, the address book and the legislative toolbar by
// name, and the log-out runs the windows' own close commands.
#include "app/all_windows.h"
#include "shell/product_hub_window.h"
#include "core/cipher.h"
#include "core/investor.h"
#include "shell/individual_options.h"
#include "shell/messages_window.h"
#include "analytics/automated_trading_options_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "trading/free_trading_window.h"
#include "shell/product_states.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace hubwiring {

// Each test gets its own window registry and database object. The hub's links live outside the
// fixture, so they are the one piece of state here that TearDown has to reset by hand.
class HubWiring : public ::testing::Test {
protected:
    void SetUp() override { registerAllWindows(forms, database); }
    void TearDown() override {
        // A test may store a lambda that refers to its own locals, as the log-out test does with
        // returnToLogin. The links are emptied before the windows are cleared, so nothing can
        // reach those locals during clean-up.
        hubLinks() = HubLinks{};
        database.clearWindows();
        forms.clear();
    }
    platform::Forms forms;
    db::Database database;
};

TEST_F(HubWiring, HeartbeatAndMessagesAreWiredAtStartUp) {
    // The hub's start timer reaches the heartbeat, and its "Messages" command finds its window.
    EXPECT_TRUE(static_cast<bool>(hubLinks().startHeartbeat));
    EXPECT_NE(forms.get<TForm34>(), nullptr);
}

TEST_F(HubWiring, EveryMarkerAndEntryOfTheDisplayExists) {
    for (products::Product p : products::kAllProducts) {
        const products::ProductControls c = products::controlsOf(p);
        // Markers and entries go through the same check, so a control renamed in either list is
        // reported with its window and name.
        for (const auto& refs : {c.markers, c.entries})
            for (const products::ControlRef& r : refs) {
                QWidget* w = forms.byName(r.window);
                // This must stop the test, because the next line dereferences w. The check on the
                // control itself lets the loop go on and report further missing names.
                ASSERT_NE(w, nullptr) << r.window.toStdString();
                EXPECT_NE(w->findChild<QWidget*>(r.name), nullptr) << r.window.toStdString() << "." << r.name.toStdString();
            }
    }
    for (products::MenuProduct p : products::kMenuProducts) {
        const products::ControlRef r = products::stateLabelOf(p);
        EXPECT_NE(forms.byName(r.window)->findChild<QLabel*>(r.name), nullptr) << r.name.toStdString();
    }

    // A verified investor who never requested anything: all 22 markers shown.
    RInvestor investor;
    investor.IsVerified = QStringLiteral("T");
    investor.Is_SF_Open = QStringLiteral("T");
    investor.CA_IsFeePaid = QStringLiteral("true");
    // productDisplay works out the state from the investor and applyProductDisplay writes it to
    // the windows. The second argument, "T", matches the value given to IsVerified above.
    products::applyProductDisplay(products::productDisplay(investor, QStringLiteral("T"), {}), forms);
    int shown = 0;
    for (products::Product p : products::kAllProducts)
        for (const products::ControlRef& r : products::controlsOf(p).markers)
            shown += !forms.byName(r.window)->findChild<QWidget*>(r.name)->isHidden();
    EXPECT_EQ(shown, 22);
    products::hideMarkers(products::Product::CA, forms);
    EXPECT_TRUE(forms.byName(QStringLiteral("Form158"))->findChild<QWidget*>(QStringLiteral("Image33"))->isHidden());
}

// Everything the log-out must undo is switched on first: the window is shown, both timers run and
// both boxes are checked. Each later expectation therefore proves a change and not a starting
// value.
TEST_F(HubWiring, LogOutRunsTheWindowsOwnCloseCommandsAndLocksWithdrawals) {
    auto* ft = forms.get<TForm77>();
    ft->show();
    ft->Timer1->start();
    ft->Timer2->start();
    ft->CheckBox16->setChecked(true);
    auto* options = forms.get<TForm102>();
    options->CheckBox1->setChecked(true);
    auto* hub = forms.get<TForm73>();
    bool returned = false;
    // Stands in for the real way back to the login, so the test sees that the link was called
    // without opening anything.
    hubLinks().returnToLogin = [&] { returned = true; };
    testing_support::handled([&] { return hub->Image4Click(); });
    EXPECT_FALSE(ft->isVisible());
    EXPECT_FALSE(ft->Timer1->isActive());
    EXPECT_FALSE(ft->Timer2->isActive());
    EXPECT_FALSE(ft->CheckBox16->isChecked());
    EXPECT_FALSE(options->CheckBox1->isChecked());
    EXPECT_TRUE(returned);
}

TEST_F(HubWiring, TaxAdvisorMarkerStartsTheHubsActivation) {
    auto* legislative = forms.byName(QStringLiteral("Form120"));
    auto* marker = legislative->findChild<platform::ClickLabel*>(QStringLiteral("Image4"));
    ASSERT_NE(marker, nullptr);
    ProgramState state;
    // The current state is a plain pointer to a local, so it has to be set back to null before the
    // test ends.
    ProgramState::setCurrent(&state);
    RInvestor exempt;
    exempt.login = investor::loginKey(QStringLiteral("qmfees"));
    state.Investor.replace(exempt);
    // The answer is queued before the click, because the question is asked while the click is
    // being handled.
    testing_support::fakes().dialogs.answerNext(false);
    marker->click();  // the activation asks; No ends it
    EXPECT_EQ(testing_support::fakes().dialogs.questions(),
              QStringList{QStringLiteral("Are You sure You want to activate this financial product ?")});
    ProgramState::setCurrent(nullptr);
}

// Investor, options and connections are all in place before RefreshApp, and the open commands run
// after it.
TEST_F(HubWiring, OpenCommandsShowTheProductWindowsTheirWay) {
    testing_support::TestDatabase fixture;
    fixture.configure(database);
    database.OpenWorkingConnections();
    ProgramState state;
    ProgramState::setCurrent(&state);
    formNamesAndMarkers(state);
    RInvestor r;
    // Takes the mark from the state's own snapshot, where the display test passes a literal "T"
    // for both sides.
    r.IsVerified = state.sc.snapshot()->TR;
    r.CA_IsFeePaid = QStringLiteral("true");
    r.AK_SB_ReadTrade = r.AK_FT_ReadTrade = QStringLiteral("wrapped");
    state.Investor.replace(r);
    state.Options.update([](ROptions& o) { o.SwapBalance = o.FreeTrading = QStringLiteral("true"); });
    auto* hub = forms.get<TForm73>();
    hub->RefreshApp();
    QStringList modal;
    // The handler records the dialog's name and returns 0, the value of QDialog::Rejected, so a
    // modal window does not block the test.
    testing_support::fakes().dialogs.setModalHandler([&](QDialog* d) {
        modal << d->objectName();
        return 0;
    });
    QWidget* menu = forms.byName(QStringLiteral("Form134"));
    // Shown first, so that finding the menu hidden after Open_SB is an effect of that command.
    menu->show();
    hub->Open_SB();  // modal, over the Business solutions menu, which hides
    EXPECT_EQ(modal, QStringList{QStringLiteral("Form109")});
    EXPECT_TRUE(menu->isHidden());
    hub->Open_FT();  // not modal
    EXPECT_TRUE(forms.get<TForm77>()->isVisible());
    // No message was raised, so neither command ended in a notice to the user.
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());
    testing_support::handled([&] { return forms.get<TForm77>()->CloseWindow(); });
    // The database member outlives the local fixture, so its connections are released before the
    // fixture goes.
    database.releaseConnections();
    ProgramState::setCurrent(nullptr);
}

TEST_F(HubWiring, EveryLoginStartsTheOptionControlsFromTheDefaultsAndAppliesTheRowsWithoutWriting) {
    testing_support::TestDatabase fixture;
    ASSERT_TRUE(fixture.connect(database));
    ProgramState state;
    ProgramState::setCurrent(&state);
    formNamesAndMarkers(state);
    // Repeats the steps of a login: read the record, make it the current investor, load the
    // options. The ASSERT leaves just this lambda, not the test.
    auto login = [&](const char* name) {
        auto record = investor::loadInvestor(database.CON_4, investor::loginKey(QString::fromLatin1(name)));
        ASSERT_TRUE(record);
        state.Investor.replace(*record);
        forms.get<TForm73>()->Load_Individual_Options();
    };
    // Gives the stored rows as sorted "key=value" strings, so two readings compare equal whatever
    // order the database returns. The name must exist, as the record is dereferenced unchecked.
    auto rowsOf = [&](const char* name) {
        auto record = investor::loadInvestor(database.CON_4, investor::loginKey(QString::fromLatin1(name)));
        QStringList out;
        for (const options::OptionRow& r : options::readOptions(database.CON_4, investor::investorKey(*record)))
            out << r.key + QLatin1Char('=') + r.value;
        out.sort();
        return out;
    };
    TFrame47* frame = forms.get<TForm102>()->Frame471;
    TForm77* ft = forms.get<TForm77>();
    {
        auto demo = investor::loadInvestor(database.CON_4, investor::loginKey(QStringLiteral("demo")));
        const QString key = investor::investorKey(*demo);
        // All three values differ from the defaults checked for paula: the second radio button
        // instead of the first, 120 instead of 60, and the switch off instead of on.
        options::writeOption(database.CON_4, key, QStringLiteral("OB"), QStringLiteral("by_date"));
        options::writeOption(database.CON_4, key, QStringLiteral("NB1"), QStringLiteral("120"));
        options::writeOption(database.CON_4, key, QStringLiteral("TS2"), QStringLiteral("tssOFF"));
    }
    // Taken after the three writes, so the later comparison covers them too.
    const QStringList demoRows = rowsOf("demo");
    frame->UpdateDB = 1;   // the Options page was opened in an earlier session of the run
    login("demo");
    EXPECT_TRUE(frame->RadioButton2->isChecked());
    EXPECT_EQ(frame->NumberBox1->value(), 120);
    EXPECT_FALSE(frame->ToggleSwitch2->isChecked());
    EXPECT_EQ(frame->UpdateDB, 0);
    // The number row reaches past the options frame: the same 120 becomes the page size of the
    // chart in TForm77.
    EXPECT_EQ(ft->DBChart1.maxPointsPerPage, 120);
    // Moves the choice away from the stored by_date. With UpdateDB at 0 the click changes the
    // control but leaves the row alone.
    frame->RadioButton1->click();   // before the Options page: nothing is written
    EXPECT_EQ(rowsOf("demo"), demoRows);

    // The next investor of the run has no rows: the defaults, nothing written.
    frame->UpdateDB = 1;
    // NumberBox1 still holds demo's 120 and the switch is still off, so the 60 and the checked
    // switch below show that this login restored the defaults.
    login("paula");
    EXPECT_TRUE(frame->RadioButton1->isChecked());
    EXPECT_EQ(frame->NumberBox1->value(), 60);
    EXPECT_TRUE(frame->ToggleSwitch2->isChecked());
    EXPECT_EQ(frame->UpdateDB, 0);
    EXPECT_EQ(ft->DBChart1.maxPointsPerPage, 60);
    // The anchor and the "=" match these three keys exactly, so a longer key such as NB10 would
    // not count.
    EXPECT_TRUE(rowsOf("paula").filter(QRegularExpression(QStringLiteral("^(OB|NB1|TS2)="))).isEmpty());
    database.releaseConnections();
    ProgramState::setCurrent(nullptr);
}

} // namespace hubwiring
