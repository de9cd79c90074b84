// The windows of the subsystems above the core: created cheaply at start-up,
// registered with the connection guard in the order it needs, controls that
// follow the connection and the investor's access, and the members the
// foundation relies on.
#include "app/all_windows.h"

#include "analytics/at_withdrawal_request_page.h"
#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/program_choice_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "consumer_account/consumer_account_window.h"
#include "core/database.h"
#include "core/program_state.h"
#include "funds/address_book_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/blockchain_fees_window.h"
#include "onboarding/bank_account_page.h"
#include "onboarding/date_field.h"
#include "onboarding/id_document_page.h"
#include "onboarding/legislative_toolbar_window.h"
#include "onboarding/policy_window.h"
#include "platform/window_base.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_requests_window.h"
#include "products/partners_window.h"
#include "products/product_toolbar.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "shell/product_hub_window.h"
#include "support/fake_seams.h"
#include "support/window_input.h"
#include "trading/free_trading_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

using testing_support::fakes;

// A program's worth of windows in a private holder and connection guard.
class AllWindows : public ::testing::Test {
protected:
    // Each test gets its own set of windows and its own guard, so an icon shown or a timer started
    // by one test is not met by the next.
    void SetUp() override { registerAllWindows(forms, database); }
    // The access provider and the activity logger are set through free functions and would outlive
    // the test, with lambdas that refer to its local variables, so both are taken away first. The
    // guard then lets go of its windows before the holder destroys them.
    void TearDown() override {
        setProductAccessProvider(nullptr);
        platform::setActivityLogger(nullptr);
        database.clearWindows();
        forms.clear();
    }
    // Declared before the database and therefore destroyed after it, which is the order TearDown
    // keeps as well.
    platform::Forms forms;
    db::Database database;
};

namespace {

// Records, in order, which window's icon changed visibility and which
// window's controls changed their enabled state.
class Spy : public QObject {
public:
    // One entry for each run of events from the same watched name, oldest first. Tests clear it
    // between two transitions.
    QStringList events;
    // The address of the widget is the key, so several widgets may share one label, and their
    // events then merge when they follow each other directly.
    void watch(QWidget* w, const QString& what) {
        names_.insert(w, what);
        w->installEventFilter(this);
    }
    // ShowToParent and HideToParent arrive when a child is explicitly shown or hidden, even while
    // its window stays hidden as it does here; a plain Show event would not come. Qt sends none of
    // the three when the state does not change, so each entry stands for a real change.
    bool eventFilter(QObject* o, QEvent* e) override {
        const auto t = e->type();
        if (t == QEvent::ShowToParent || t == QEvent::HideToParent || t == QEvent::EnabledChange) {
            const QString what = names_.value(o);
            // Merges neighbouring repeats: "CA icon", "CA icon" is recorded once, while "CA icon",
            // "hub icon", "CA icon" stays three entries and makes a comparison with the expected
            // order fail.
            if (!what.isEmpty() && (events.isEmpty() || events.last() != what)) events << what;
        }
        // False passes the event on, so the watched widget still handles it as usual.
        return false;
    }
private:
    QHash<QObject*, QString> names_;
};

} // namespace

TEST_F(AllWindows, StartUpCreatesEveryWindowOnceWithoutDatabaseDialogsOrShowing) {
    // SetUp has already registered one set of windows, so the comparison covers what the second
    // registration adds. A connection opened while a window is constructed would appear as a new
    // name.
    const QStringList connectionsBefore = QSqlDatabase::connectionNames();
    platform::Forms second;
    db::Database other;
    registerAllWindows(second, other);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connectionsBefore);
    EXPECT_TRUE(fakes().dialogs.messages().isEmpty());

    // The order is part of the check. Windows outside this list are filtered out below, so they
    // may be created anywhere without failing the test, but these must keep their relative order.
    const QStringList expected = {"Form73", "Form77", "Form49", "Form51", "Form75", "Form86", "Form114",
                                  "Form127", "Form137", "Form158", "Form6", "Form64", "Form102", "Form145",
                                  "Form151", "Form94", "Form72", "Form74", "Form93", "Form109", "Form111",
                                  "Form112", "Form121", "Form126", "Form136", "Form138", "Form19", "Form20",
                                  "Form28", "Form39", "Form59", "Form66", "Form67", "Form84", "Form101",
                                  "Form120", "Form163", "Form164"};
    QStringList names, ours;
    for (QWidget* w : second.all()) {
        names << w->objectName();
        if (expected.contains(w->objectName())) ours << w->objectName();
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        // The cast gives null for a window that does not derive from WindowBase, so this covers
        // the core windows in the holder too.
        EXPECT_NE(qobject_cast<platform::WindowBase*>(w), nullptr) << w->objectName().toStdString();
    }
    // the windows of these folders, in their creation order (core windows come first)
    EXPECT_EQ(ours, expected);
    // A set drops duplicates, so equal sizes mean that no name occurs twice; with a repeated name,
    // a lookup by name could not tell the two windows apart.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    // reached by type and by name
    EXPECT_EQ(second.byName(QStringLiteral("Form77")), second.get<TForm77>());
    // Registration also links windows to each other: the legislative toolbar's hub has to be the
    // hub window of the same holder.
    EXPECT_EQ(forms.get<TForm120>()->hub, forms.get<TForm73>());
    other.clearWindows();
    second.clear();
}

TEST_F(AllWindows, ConnectionStateReachesIconsAndControlsInTheGuardsOrder) {
    // Not banned and the fee paid, so no investor rule keeps a control closed and the changes
    // recorded below come from the connection alone.
    setProductAccessProvider([] { return ProductAccess{false, true}; });
    Spy spy;
    spy.watch(forms.get<TForm73>()->Image13, "hub icon");
    spy.watch(forms.get<TForm6>()->Image6, "AT icon");
    spy.watch(forms.get<TForm74>()->Image13, "RS icon");
    spy.watch(forms.get<TForm74>()->menu.entries[0].caption, "RS controls");
    spy.watch(forms.get<TForm94>()->Image92, "CA icon");
    spy.watch(forms.get<TForm94>()->alwaysOpen.entries[0].caption, "CA controls");
    spy.watch(forms.get<TForm51>()->Image38, "fees icon");
    spy.watch(forms.get<TForm51>()->menu.entries[0].caption, "fees controls");
    spy.watch(forms.get<TForm112>()->Image38, "SB icon");
    spy.watch(forms.get<TForm112>()->CardPanel1, "SB controls");
    spy.watch(forms.get<TForm126>()->Image38, "DD icon");
    spy.watch(forms.get<TForm126>()->CardPanel1, "DD controls");
    spy.watch(forms.get<TForm136>()->Image38, "SF icon");
    spy.watch(forms.get<TForm136>()->menu.entries[0].caption, "SF controls");
    spy.watch(forms.get<TForm93>()->Image38, "partners icon");
    spy.watch(forms.get<TForm93>()->menu.entries[0].caption, "partners controls");
    spy.watch(forms.get<TForm77>()->Image6, "FT icon");
    // The icon of a window comes before its controls, and a window is finished before the next one
    // starts. The hub, AT and FT are watched by their icons alone.
    const QStringList order = {"hub icon", "AT icon", "RS icon", "RS controls", "CA icon", "CA controls",
                               "fees icon", "fees controls", "SB icon", "SB controls", "DD icon", "DD controls",
                               "SF icon", "SF controls", "partners icon", "partners controls", "FT icon"};

    // Offline: the guard answers 0 without a database and shows every icon.
    fakes().internet.setOnline(false);
    // One call both returns the state and applies it to the registered windows, which is why the
    // spy has a full list right after it.
    EXPECT_EQ(database.CheckConnection(), 0);
    EXPECT_EQ(spy.events, order);
    // The windows themselves are never shown in this test, so isVisible() would be false for every
    // child. isHidden() tells whether the icon itself was hidden.
    EXPECT_FALSE(forms.get<TForm77>()->Image6->isHidden());
    EXPECT_FALSE(forms.get<TForm73>()->Image13->isHidden());
    EXPECT_TRUE(forms.get<TForm94>()->alwaysOpen.noneEnabled());
    EXPECT_TRUE(forms.get<TForm94>()->moneyCommands.noneEnabled());
    EXPECT_FALSE(forms.get<TForm94>()->CardPanel1->isEnabled());
    EXPECT_TRUE(forms.get<TForm74>()->menu.noneEnabled());
    EXPECT_FALSE(forms.get<TForm74>()->withdraw.isEnabled());
    EXPECT_TRUE(forms.get<TForm136>()->menu.noneEnabled());
    EXPECT_FALSE(forms.get<TForm136>()->cards->withdrawCommand->isEnabled());

    // Back online: the same windows in the same order, icons hidden, controls open.
    spy.events.clear();
    // Applies the state directly, without the check that CheckConnection makes. Each watched
    // widget has to change back here, or its name would be absent from the list and the order
    // would differ.
    database.applyConnectionState(true);
    EXPECT_EQ(spy.events, order);
    // The casts give the braced list a single element type, which the loop needs because the
    // members belong to different windows.
    for (auto* icon : {static_cast<QWidget*>(forms.get<TForm6>()->Image6),
                       static_cast<QWidget*>(forms.get<TForm93>()->Image38),
                       static_cast<QWidget*>(forms.get<TForm73>()->Image13)})
        EXPECT_TRUE(icon->isHidden());
    EXPECT_TRUE(forms.get<TForm51>()->menu.allEnabled());
    EXPECT_TRUE(forms.get<TForm93>()->CardPanel1->isEnabled());
    // Being online is not enough for these commands: they also need an investor who is not banned
    // and has paid the fee, as the provider above says.
    EXPECT_TRUE(forms.get<TForm94>()->moneyCommands.allEnabled());
}

// No provider is installed here, so currentProductAccess() falls back to the investor in the
// program state. The fee flag is held as text there: "true" becomes true and "false" becomes
// false.
TEST_F(AllWindows, AccessComesFromTheLoggedInInvestorByDefault) {
    RInvestor investor;
    investor.Banned = true;
    investor.CA_IsFeePaid = QStringLiteral("true");
    ProgramState::current().Investor.replace(investor);
    EXPECT_TRUE(currentProductAccess().banned);
    EXPECT_TRUE(currentProductAccess().monthlyFeePaid);
    investor.Banned = false;
    investor.CA_IsFeePaid = QStringLiteral("false");
    // The second replacement has to show in the next call, so the default may not remember the
    // access it worked out before.
    ProgramState::current().Investor.replace(investor);
    EXPECT_FALSE(currentProductAccess().banned);
    EXPECT_FALSE(currentProductAccess().monthlyFeePaid);
    // The program state is shared by the tests of this process, so a default investor is put back
    // for those that follow.
    ProgramState::current().Investor.replace(RInvestor{});
}

TEST_F(AllWindows, WindowsGoneBeforeTheGuardAreSkipped) {
    // The reverse of the order in TearDown: the windows go first while the guard still has its
    // entries for them. There is nothing to compare afterwards; the test passes if both
    // transitions run to the end.
    forms.clear();
    database.applyConnectionState(false);  // must not touch destroyed windows
    database.applyConnectionState(true);
}

// Each case goes through a full offline and online transition, because the access rules are
// applied when the connection state is.
TEST_F(AllWindows, EnableControlsFollowsBanAndMonthlyFee) {
    struct Case {
        bool banned, feePaid;
        bool caMoney, sfMoney, rsWithdraw, sbMenu;
        bool caWarning, sfWarning, rsWarning, sbWarning;
    };
    // The first two columns are the input. An unpaid fee alone closes the money commands of the
    // consumer account and the safe box but leaves regular-savings Withdraw and the swap-balance
    // menu open. A ban closes all four, whether the fee is paid or not, so the last two rows
    // expect the same.
    const Case cases[] = {
        {false, true, true, true, true, true, false, false, false, false},
        {false, false, false, false, true, true, true, false, false, false},
        {true, true, false, false, false, false, true, true, true, true},
        {true, false, false, false, false, false, true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "banned " << c.banned << " fee paid " << c.feePaid);
        // The lambda refers to the current row of the table. The next round replaces it, and
        // TearDown removes the last one before the windows are taken down.
        setProductAccessProvider([&] { return ProductAccess{c.banned, c.feePaid}; });
        // Going offline first closes the controls, so one found open afterwards was opened under
        // this case and not left open by the one before.
        database.applyConnectionState(false);
        database.applyConnectionState(true);
        auto* ca = forms.get<TForm94>();
        auto* sf = forms.get<TForm136>();
        auto* rs = forms.get<TForm74>();
        auto* sb = forms.get<TForm112>();
        auto* dd = forms.get<TForm126>();
        EXPECT_EQ(ca->moneyCommands.allEnabled(), c.caMoney);
        // Checked together with allEnabled() because a group with some commands open and some
        // closed would answer false to both.
        EXPECT_EQ(ca->moneyCommands.noneEnabled(), !c.caMoney);
        EXPECT_TRUE(ca->alwaysOpen.allEnabled());
        // The two icons are independent: Image10 follows the fee and Image90 the ban, so a banned
        // investor with an unpaid fee sees both.
        EXPECT_EQ(!ca->Image10->isHidden(), !c.feePaid);
        EXPECT_EQ(!ca->Image90->isHidden(), c.banned);
        // The safe box closes Trader for a banned investor; Withdraw follows the command states.
        EXPECT_EQ(sf->menu.find(QStringLiteral("Trader")).isEnabled(), !c.banned);
        EXPECT_EQ(sf->menu.allEnabled(), !c.banned);
        EXPECT_EQ(!sf->warningIcon->isHidden(), c.sfWarning);
        // This icon stands for the unpaid fee alone. Not banned and unpaid gives true && true, so
        // it shows; for a banned investor the second part is false and warningIcon appears
        // instead.
        EXPECT_EQ(!sf->Image39->isHidden(), !c.sfMoney && !c.banned);
        EXPECT_EQ(rs->withdraw.isEnabled(), c.rsWithdraw);
        // A ban closes Withdraw but not the menu of the regular-savings window, unlike the
        // swap-balance and deposit-distribution menus below, which close as a whole.
        EXPECT_TRUE(rs->menu.allEnabled());
        EXPECT_EQ(!rs->warningIcon->isHidden(), c.rsWarning);
        EXPECT_EQ(sb->menu.allEnabled(), c.sbMenu);
        EXPECT_EQ(dd->menu.allEnabled(), c.sbMenu);
        EXPECT_EQ(!sb->warningIcon->isHidden(), c.sbWarning);
        EXPECT_EQ(!dd->warningIcon->isHidden(), c.sbWarning);
        // windows without investor rules are not affected
        EXPECT_TRUE(forms.get<TForm51>()->menu.allEnabled());
        // the partners window is disabled for a banned investor only
        EXPECT_EQ(forms.get<TForm93>()->menu.allEnabled(), !c.banned);
    }
}

TEST_F(AllWindows, FreeTradingMembersUsedByTheFoundation) {
    auto* ft = forms.get<TForm77>();
    // Intervals are in milliseconds: half a minute and one minute.
    EXPECT_EQ(ft->Timer1->interval(), 30000);
    EXPECT_EQ(ft->Timer2->interval(), 60000);
    EXPECT_EQ(ft->Image6->toolTip(), QStringLiteral("Internet connection problem"));
    ft->show();
    // Both timers are started by hand, so the checks after CloseWindow prove that it stops them,
    // whether or not showing the window had started them.
    ft->Timer1->start();
    ft->Timer2->start();
    testing_support::handled([&] { return ft->CloseWindow(); });
    EXPECT_FALSE(ft->Timer1->isActive());
    EXPECT_FALSE(ft->Timer2->isActive());
    EXPECT_FALSE(ft->isVisible());

    QStringList log;
    platform::setActivityLogger([&](const QString& s) { log << s; });
    int modal = 0;
    // Answers each modal window at once instead of waiting for a user. The running count serves as
    // the dialog result too, and ends as the number of windows opened.
    fakes().dialogs.setModalHandler([&](QDialog*) { return ++modal; });
    testing_support::handled([&] { return ft->Label56Click(); });  // the hub's fees window, shown modally each time
    // The image has to lead to the same command as the label: each way writes one log line and
    // opens one modal window, which gives two of both.
    ft->monthlyFee.image->click();
    EXPECT_EQ(log, QStringList({"Free trading - Monthly fee command", "Free trading - Monthly fee command"}));
    EXPECT_EQ(modal, 2);
}

TEST(ChartPlacement, StoredOptionValuesOrDefaults) {
    struct Case { int start, stop, points; int eStart, eStop, ePoints; };
    // The two axis limits are judged as a pair and the points on their own. With 0 and 150 the
    // axis falls back to 0 to 100 while the 30 points are kept; with 60 and 40 each limit is in
    // range, but the order is wrong, so both are replaced. Zero points become 60.
    const Case cases[] = {
        {10, 90, 120, 10, 90, 120},
        {0, 100, 60, 0, 100, 60},
        {60, 40, 60, 0, 100, 60},   // crossed
        {-5, 100, 0, 0, 100, 60},   // out of range, no points
        {0, 150, 30, 0, 100, 30},
    };
    for (const Case& c : cases) {
        const ChartPlacement p = chartPlacementFrom(c.start, c.stop, c.points);
        EXPECT_EQ(p.leftAxisStartPercent, c.eStart);
        EXPECT_EQ(p.leftAxisEndPercent, c.eStop);
        EXPECT_EQ(p.maxPointsPerPage, c.ePoints);
    }
}

TEST_F(AllWindows, AutomatedTradingWindowLogOutAndCaptions) {
    auto* at = forms.get<TForm6>();
    // UpdateDB is 0 until the window is shown and 1 from then on.
    EXPECT_EQ(at->UpdateDB, 0);
    at->show();
    EXPECT_EQ(at->UpdateDB, 1);
    at->ToggleSwitch1->setChecked(true);
    EXPECT_TRUE(at->Timer4->isActive());
    at->Timer1->start();
    // Logging out stops the timers and empties the figures within the click itself, while the
    // closing waits in the event queue. The window is therefore still visible until
    // processEvents() runs.
    at->Image14->click();
    EXPECT_FALSE(at->Timer1->isActive());
    EXPECT_FALSE(at->Timer4->isActive());
    EXPECT_EQ(at->initialBalance->text(), QStringLiteral("No data to show"));
    EXPECT_TRUE(at->isVisible());  // the close is posted
    QCoreApplication::processEvents();
    EXPECT_FALSE(at->isVisible());

    EXPECT_EQ(TForm6::specialAttentionCaption(0), QStringLiteral("Special Attention"));
    EXPECT_EQ(TForm6::specialAttentionCaption(3), QStringLiteral("Special Attention [ 3 ]"));
    // Ten is the last number written out; from 11 on the caption says ">10", so its length stays
    // bounded.
    EXPECT_EQ(TForm6::specialAttentionCaption(10), QStringLiteral("Special Attention [ 10 ]"));
    EXPECT_EQ(TForm6::specialAttentionCaption(11), QStringLiteral("Special Attention [ >10 ]"));
}

TEST_F(AllWindows, OptionsWindowPagesAndFrameDefaults) {
    auto* opt = forms.get<TForm102>();
    // The box accepts 1 to 1000, which is wider than what clampPointsPerPage lets through at the
    // end of this test.
    EXPECT_EQ(opt->Frame471->NumberBox1->value(), 60);
    EXPECT_EQ(opt->Frame471->NumberBox1->minimum(), 1);
    EXPECT_EQ(opt->Frame471->NumberBox1->maximum(), 1000);
    EXPECT_EQ(opt->Frame471->UpdateDB, 0);
    EXPECT_TRUE(opt->Select_Frame(QStringLiteral("Frame461")));
    EXPECT_EQ(opt->pages->currentWidget(), opt->Frame461);
    // An unknown name is refused, and the page shown before does not stay in front: currentPage()
    // is null until a known name is selected.
    EXPECT_FALSE(opt->Select_Frame(QStringLiteral("frame999")));
    EXPECT_EQ(opt->currentPage(), nullptr);   // every page at the back
    EXPECT_TRUE(opt->Select_Frame(QStringLiteral("frame471")));
    // Selecting the page must not be enough to turn writing on, or merely looking at the options
    // could store the defaults.
    EXPECT_EQ(opt->Frame471->UpdateDB, 0);    // only the "Options" command turns writing on
    // 5 is a value the box allows, yet it comes back as 60; 999 comes back as 180, and 100 lies
    // between the limits and is unchanged.
    EXPECT_EQ(TFrame47::clampPointsPerPage(5), 60);
    EXPECT_EQ(TFrame47::clampPointsPerPage(100), 100);
    EXPECT_EQ(TFrame47::clampPointsPerPage(999), 180);
}

TEST_F(AllWindows, ScreenLayoutClosesAndFreesItsFloatingWindows) {
    auto* layout = forms.get<TForm145>();
    // A QPointer turns null when its object is deleted, so it can be asked after the window is
    // gone. Two windows of the same kind may be open together.
    QPointer<FloatingWindow> a = layout->NewWindow(layout::Kind::RateTable);
    QPointer<FloatingWindow> b = layout->NewWindow(layout::Kind::RateTable);
    // Without this a failed creation would leave null pointers, and the checks after Close_Layout
    // would pass for no reason.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(layout->floatingWindowCount(), 2);
    // No events are processed before the checks, so the windows have to be deleted within this
    // call and not by a deletion queued for later.
    layout->Close_Layout();
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(layout->floatingWindowCount(), 0);
}

// The left edge is the menu's left plus half its width minus half the toolbar's, and never below
// 0. The top is the menu's top unless 50 pixels or fewer would remain under the toolbar.
TEST(ProductToolbarPlacement, OverTheMenuOrRaisedNearTheScreenBottom) {
    const QSize toolbar(742, 127);
    // plenty of room below: the menu's top, centred
    EXPECT_EQ(placeOverMenu(toolbar, QRect(300, 500, 330, 121), 1080), QPoint(94, 500));
    // 1080 - 900 - 127 = 53 > 50: stays at the menu's top
    EXPECT_EQ(placeOverMenu(toolbar, QRect(600, 900, 330, 121), 1080), QPoint(394, 900));
    // exactly 50 left: raised so the bottoms match
    EXPECT_EQ(placeOverMenu(toolbar, QRect(600, 903, 330, 121), 1080), QPoint(394, 903 + 121 - 127));
    // centring would go past the left edge: 0
    EXPECT_EQ(placeOverMenu(toolbar, QRect(10, 100, 330, 121), 1080), QPoint(0, 100));
    // a toolbar taller than the room above the menu's bottom stays on the screen
    EXPECT_EQ(placeOverMenu(QSize(300, 400), QRect(600, 0, 330, 121), 300), QPoint(615, 0));
}

TEST_F(AllWindows, ToolbarsCloseOnlyThroughTheirCommandAndBringTheMenuBack) {
    // The hub's Business solutions menu.
    auto* menu = qobject_cast<platform::WindowBase*>(forms.byName(QStringLiteral("Form134")));
    ASSERT_NE(menu, nullptr);
    // A fixed size and position make the toolbar's place computable below; the hidden menu still
    // has to provide its geometry.
    menu->setClientSize(330, 121);
    platform::moveVisibleTo(menu, QPoint(250, 300));
    auto* sb = forms.get<TForm109>();
    menu->show();
    menu->hide();  // the menu hides itself before opening the toolbar
    QStringList log;
    platform::setActivityLogger([&](const QString& s) { log << s; });
    sb->show();
    EXPECT_EQ(log, QStringList{"Swap balance toolbar opened"});
    // The left edge is 44. The top equals the menu's top as long as the screen leaves more than 50
    // pixels under the toolbar, that is, when it is higher than 300 + 127 + 50 = 477.
    EXPECT_EQ(platform::visibleGeometry(sb).topLeft(), QPoint(250 + 165 - 371, 300));
    EXPECT_TRUE(sb->Timer1->isActive());
    // A plain close is refused while ClosePriznak is 0, so the toolbar cannot vanish without
    // bringing the menu back.
    sb->close();
    EXPECT_TRUE(sb->isVisible());
    ASSERT_NE(sb->findChild<platform::ClickLabel*>(QStringLiteral("CloseLabel")), nullptr);
    // The command has three effects that belong together: the toolbar closes, its timer stops and
    // the menu reappears.
    sb->findChild<platform::ClickLabel*>(QStringLiteral("CloseLabel"))->click();
    EXPECT_FALSE(sb->isVisible());
    EXPECT_FALSE(sb->Timer1->isActive());
    EXPECT_TRUE(menu->isVisible());
    // the flag is reset on the next showing
    sb->show();
    // If the flag kept its value from the first closing, the plain close below would go through.
    EXPECT_EQ(sb->ClosePriznak, 0);
    sb->close();
    EXPECT_TRUE(sb->isVisible());
}

TEST_F(AllWindows, LegislativeToolbarBannedIconAndHubReturn) {
    auto* legal = forms.get<TForm120>();
    auto* hub = forms.get<TForm73>();
    EXPECT_TRUE(legal->Image12->isHidden());
    // The icon is hidden, but click() is called directly and so reaches the handler anyway.
    legal->Image12->click();
    // Has to stop the test on failure, because the next lines read the first message.
    ASSERT_EQ(fakes().dialogs.messages().size(), 1);
    EXPECT_EQ(fakes().dialogs.messages()[0].kind, platform::MessageKind::Information);
    EXPECT_EQ(fakes().dialogs.texts()[0], QStringLiteral("You are from banned country. Withdrawals are disabled."));

    // Set before the toolbar opens; the last check expects it to be 0 again once the hub has come
    // back.
    hub->ShowProcedure = 1;
    legal->show();
    legal->close();
    EXPECT_TRUE(legal->isVisible());
    // A refused close must not bring the hub back while the toolbar is still open.
    EXPECT_FALSE(hub->isVisible());
    legal->ClosePriznak = 1;
    legal->close();
    EXPECT_FALSE(legal->isVisible());
    EXPECT_TRUE(hub->isVisible());
    EXPECT_EQ(hub->ShowProcedure, 0);
}

TEST_F(AllWindows, PolicyWindowClosesOnlyByAcceptingAndOpensRegistrationForF89) {
    auto* policy = forms.get<TForm164>();
    int opened = 0;
    // Replaces the step that opens the registration type with a counter, so the test sees how
    // often the policy window asks for it.
    policy->openRegistrationType = [&] { ++opened; };
    policy->show();
    policy->close();
    EXPECT_TRUE(policy->isVisible());
    // priznak is not "F89" yet, so accepting just closes the window and the counter stays at 0.
    policy->acceptCommand->click();
    EXPECT_FALSE(policy->isVisible());
    EXPECT_EQ(opened, 0);
    policy->priznak = QStringLiteral("F89");
    policy->show();
    // The same window is used again: the value of priznak is looked at on accepting, not when the
    // window is created.
    testing_support::handled([&] { return policy->Accept(); });
    EXPECT_FALSE(policy->isVisible());
    EXPECT_EQ(opened, 1);
}

TEST_F(AllWindows, ProgramChoiceStaysOpenWhenNothingWasStored) {
    auto* choice = forms.get<TForm64>();
    // Stands for a choice that could not be stored. Neither the plain close nor the command may
    // close the window then; both are tried before the one check.
    choice->storeChoice = [](const atopt::ProgramChoice&) { return false; };
    choice->show();
    choice->close();
    testing_support::handled([&] { return choice->Label44Click(); });
    EXPECT_TRUE(choice->isVisible());
    // With the store succeeding, the same command closes the window, so the earlier refusal came
    // from the result of storeChoice.
    choice->storeChoice = [](const atopt::ProgramChoice&) { return true; };
    testing_support::handled([&] { return choice->Label44Click(); });
    EXPECT_FALSE(choice->isVisible());
}

TEST_F(AllWindows, PartnerRequestsForMe) {
    auto* requests = forms.get<TForm138>();
    // Sets the window up for requests addressed to the investor: he may accept or reject them but
    // not remove them. Captions and images are separate widgets, so both parts of a command have
    // to be switched.
    requests->PrepareRequestsForMe();
    EXPECT_TRUE(requests->remove.caption->isHidden());
    EXPECT_TRUE(requests->remove.image->isHidden());
    EXPECT_FALSE(requests->accept.caption->isHidden());
    EXPECT_FALSE(requests->reject.image->isHidden());
    EXPECT_EQ(requests->accept.caption->objectName(), QStringLiteral("Label5"));
    EXPECT_EQ(requests->Label1->text(), QStringLiteral("Request from"));
    EXPECT_TRUE(requests->RadioButton1->isChecked());
}

// Joining marker, image and caption into one text checks that the three belong to the same tile,
// and the list also fixes the order of the tiles.
TEST_F(AllWindows, AddressBookTilesCarryTheirNames) {
    const auto tiles = forms.get<TForm158>()->tiles();
    const QStringList expected = {"Image5/Image14/Label1", "Image11/Image1/Label12", "Image33/Image34/Label37",
                                  "Image6/Image17/Label22", "Image9/Image2/Label21",  "Image10/Image4/Label3",
                                  "Image8/Image3/Label2"};
    QStringList names;
    for (const auto& t : tiles)
        names << t.marker->objectName() + "/" + t.entry.image->objectName() + "/" + t.entry.caption->objectName();
    EXPECT_EQ(names, expected);
}

TEST(VerificationPages, BankAccountCurrenciesFollowTheSwitches) {
    struct Case { const char* usd; const char* eur; QStringList items; };
    const Case cases[] = {
        {"tssOn", "tssOn", {"USD", "EUR"}},
        {"tssOff", "tssOn", {"EUR"}},
        {"tssOn", "tssOff", {"USD"}},
        {"tssOff", "tssOff", {}},
    };
    // One page serves all cases, so FillComboBox1 has to replace the items: if it appended them,
    // the second case would hold three.
    TFrame65 page;
    for (const Case& c : cases) {
        page.FillComboBox1(QString::fromLatin1(c.usd), QString::fromLatin1(c.eur));
        QStringList items;
        for (int i = 0; i < page.ComboBox1->count(); ++i) items << page.ComboBox1->itemText(i);
        EXPECT_EQ(items, c.items);
        // A QComboBox without items reports -1; otherwise the first currency is selected, which is
        // EUR when USD is switched off.
        EXPECT_EQ(page.ComboBox1->currentIndex(), c.items.isEmpty() ? -1 : 0);
    }
    // Typed before Reset so that the empty text afterwards is the work of Reset and not the
    // initial state.
    page.Edit1->setText("x");
    page.Reset(QStringLiteral("tssOn"), QStringLiteral("tssOff"));
    EXPECT_TRUE(page.Edit1->text().isEmpty());
    EXPECT_EQ(page.Edit6->text(), QStringLiteral("... file"));
    // The page is never shown, so isHidden() is the check that reflects what Reset did to the
    // icon.
    EXPECT_TRUE(page.Image7->isHidden());
    EXPECT_FALSE(page.OpenStatement.caption->isHidden());
}

TEST(VerificationPages, PagesMoveOnOnlyWhenTheirChecksPass) {
    TFrame23 page;
    QStringList selected;
    page.selectFrame = [&](const QString& f) { selected << f; };
    // A missing check counts as one that fails, so a page that was not wired up cannot be passed.
    EXPECT_FALSE(page.NextStep());  // no checks yet: stays
    page.validate = [] { return false; };
    EXPECT_FALSE(page.NextStep());
    page.validate = [] { return true; };
    EXPECT_TRUE(page.NextStep());
    // Exactly one entry: the two refused steps selected no frame.
    EXPECT_EQ(selected, QStringList{"frame651"});

    const QDateTime now(QDate(2026, 12, 12), QTime(18, 0));
    // The second choice and a number are set first, so that Reset has something to undo.
    page.RadioButton2->setChecked(true);
    page.Edit3->setText("123");
    // The time is handed in, so the expected date does not depend on the day the test runs.
    page.Reset(now);
    EXPECT_TRUE(page.RadioButton1->isChecked());
    EXPECT_EQ(page.Edit1->text(), QStringLiteral("... file"));
    EXPECT_TRUE(page.Edit3->text().isEmpty());
    EXPECT_EQ(page.DatePicker2->date(), now.date());
    // Reset has chosen the first radio button, and the caption expected here is the one for the
    // passport.
    testing_support::handled([&] { return page.Label5Click(); });
    EXPECT_EQ(page.sideCaption->text(), QStringLiteral("Passport side with national symbol"));
}
