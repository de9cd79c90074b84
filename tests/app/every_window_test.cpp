// Every window of the program as the demo investor meets it, at the size it
// is built for: the program built as main builds it, on a demo-shaped
// database and the sandbox exchange holding the demo accounts; each window
// opened beside the hub once the demo investor has logged in, its data
// loaded, then each of its tabs and cards brought forward by the investor's
// click. A load that does not end within half the guard's step limit fails
// the test, naming the workers still running: no window is judged while it
// loads. Whatever shows is checked (window_layout_check.h): no grid column
// narrower than its header, no caption, tab or header cut, no control
// outside its window, no window grown past its size, no chart axis labels
// over each other.
#include "program_fixture.h"
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/history_card.h"
#include "consumer_account/payment_details_window.h"
#include "exchange/exchange_caches.h"
#include "onboarding/company_registration_window.h"
#include "onboarding/consent_window.h"
#include "onboarding/registration_type_window.h"
#include "shell/heartbeat.h"
#include "shell/inheritance_notice_window.h"
#include "shell/password_recovery_windows.h"
#include "shell/splash_window.h"
#include "support/client_context.h"
#include "trading/chart_layers.h"
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "window_layout_check.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <map>

namespace everywindow {

using apptest::fakes;
using apptest::waitUntil;

// Windows whose size, fixed where they are specified, cannot hold their
// texts: their faults are not counted. Window name -> the reason.
const std::map<QString, QString> kExceptions = {};

// The captions that bring a window's cards forward (or open what it shows
// beside itself), clicked in this order after the window is shown.
const std::map<QString, QStringList> kCards = {
    {QStringLiteral("Form7"), {"Profile", "Change PIN code", "Change password", "Identity verification", "Camera test",
                               "About Quillmont"}},
    {QStringLiteral("Form28"), {"Identity", "Registration", "Verification", "Selfie photo", "Front ID",
                                "Back ID", "Account", "Bank", "Referal code"}},
    {QStringLiteral("Form51"), {"Blockchain fees", "Recommended", "Quillmont fees"}},
    {QStringLiteral("Form66"), {"Who am I", "My skills"}},
    {QStringLiteral("Form74"), {"Balance", "Fiat chart", "Settings", "Fees", "Deposit", "Preview", "Withdraw"}},
    {QStringLiteral("Form86"), {"My accounts", "Quillmont partners", "Address book", "External"}},
    {QStringLiteral("Form93"), {"Partners", "New", "Requests for me", "My requests", "Invite friend"}},
    {QStringLiteral("Form94"), {"New payment", "Payment templates", "Standing orders", "New encashment",
                                "Encashment templates", "Standing encashments", "For signature", "History", "Trader",
                                "Autotrade deposits", "Balance", "Crypto deposit", "Show all addresses", "EUR deposit",
                                "Monthly fee"}},
    {QStringLiteral("Form102"), {"Investment strategy", "Initial investment", "Options", "Cryptocurrencies", "Deposit",
                                 "Preview", "Withdraw"}},
    {QStringLiteral("Form114"), {"My accounts", "Quillmont partners", "Address book", "External"}},
    {QStringLiteral("Form127"), {"My accounts", "Quillmont partners", "Address book", "External"}},
    {QStringLiteral("Form137"), {"My accounts", "Quillmont partners", "Address book", "External"}},
    {QStringLiteral("Form112"), {"Trader", "Balance", "Open orders", "Open deposits", "Crypto", "Show all addresses",
                                 "EUR", "Open withdrawals"}},
    {QStringLiteral("Form126"), {"Trader", "Balance", "Open orders", "Deposits", "Crypto", "EUR", "Withdrawals"}},
    {QStringLiteral("Form136"), {"Trader", "Balance", "Deposits", "Crypto", "EUR", "Withdrawals", "Monthly fee"}},
    {QStringLiteral("Form145"), {"Chart", "Portfolio", "ASK-BID table", "Meta data", "Recommended currencies"}},
    {QStringLiteral("Form158"), {"Automated trading", "Free trading", "Consumer account", "Regular saving",
                                 "Swap balance", "Deposit distribution", "Address book"}},
    {QStringLiteral("Form161"), {"All activity", "Login activity"}},
};

// A click on a check box's square.
void tick(QCheckBox* box) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    QTest::mouseClick(box, Qt::LeftButton, {},
                      box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center());
}

// The clickable labels of `window` that read `caption` (or, for a picture,
// carry it as their hint), visible and enabled.
QList<platform::ClickLabel*> labelsReading(QWidget* window, const QString& caption) {
    QList<platform::ClickLabel*> out;
    for (auto* l : window->findChildren<platform::ClickLabel*>())
        if (l->window() == window && l->isVisible() && l->isEnabled() &&
            (l->text() == caption || (l->text().isEmpty() && l->toolTip() == caption)))
            out << l;
    return out;
}

class EveryWindow : public apptest::ProgramTest {
protected:
    void SetUp() override {
        // A fixed clock: the sandbox's candles, and so the chart's time and
        // price labels, are those of one moment on every run.
        fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(19, 30)));
        cursorAtStart = QCursor::pos();
        // The look main gives the program before any window exists.
        ASSERT_TRUE(platform::applyGlowStyle(*qApp));
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        testing_support::openDemoSandboxAccounts(ex);
        // A modal window is looked at once its data has loaded, then used or
        // closed as the fixture does.
        fakes().dialogs.setModalHandler([this](QDialog* d) {
            if (!dynamic_cast<TForm71*>(d) && !dynamic_cast<TForm164*>(d)) {
                d->show();
                loaded();
                visitTabs(d);
            }
            return asInvestor(d);
        });
    }
    void TearDown() override {
        // The mouse goes back where it was, off the windows, before they go.
        testing_support::moveMouseAway(cursorAtStart);
        ProgramTest::TearDown();
        platform::removeGlowStyle();
    }

    // Lets the window thread run what is posted and the workers end their
    // loads (looping workers are left to their next period, once their first
    // pass has brought what the windows read); a load's result may start the
    // next load, so no worker runs once what was posted has run. A step of
    // the guard: loads still running after half the step limit fail the
    // test, naming them, and no window is judged after that. Nothing depends
    // on how fast the machine is: a window is judged once its data arrived.
    void loaded(const std::source_location& where = std::source_location::current()) {
        if (HasFatalFailure()) return;
        const testing_support::Step step(QStringLiteral("the loads"), where);
        const int limit = testing_support::stepLimitMs() / 2;
        QElapsedTimer t;
        t.start();
        const auto done = [this] { return running->PocetVlaken.load() == 0 && firstPassesMissing().isEmpty(); };
        for (;;) {
            settle();
            if (done()) break;
            const int left = limit - int(t.elapsed());
            if (left <= 0 || !waitUntil(done, left, where))
                FAIL() << "loads still running after " << limit << " ms: " << stillLoading().toStdString() << "\n"
                       << testing_support::whereTheTestStands().toStdString();
        }
        waitUntil([] { return false; }, 20, where);
    }

    // The loads the program starts without a window asking, whose first pass
    // has not ended yet: each refresh worker's (the exchange caches every
    // window reads: coins, markets, tickers) once they run, and after the
    // log-in the heartbeat's (the partners, the unread messages, the product
    // states). Before its first pass a looping worker sleeps uncounted.
    QStringList firstPassesMissing() const {
        QStringList missing;
        const exchange::RefreshWorkers& refresh = main->RefreshTimers;
        if (refresh.started()) {
            const std::pair<const char*, const workers::LoopingWorker*> loops[] = {
                {"DBMarketTimer", refresh.DBMarketTimer.get()},   {"TickerTimer", refresh.TickerTimer.get()},
                {"MarketTimer", refresh.MarketTimer.get()},       {"ServerDateTimeTimer", refresh.ServerDateTimeTimer.get()},
                {"CurrencyTimer", refresh.CurrencyTimer.get()},   {"BannedTimer", refresh.BannedTimer.get()}};
            for (const auto& [name, loop] : loops)
                if (loop && loop->passes() < 1) missing << QString::fromLatin1(name);
        }
        if (hub && hub->isVisible())
            if (const auto beat = heartbeat::current(); beat && beat->loop() && beat->loop()->passes() < 1)
                missing << QStringLiteral("heartbeat");
        return missing;
    }

    // The workers that run, by slot, the first passes still missing and the windows showing.
    QString stillLoading() const {
        QStringList workers;
        for (const auto& [number, name] : running->VlaknoList.occupied()) workers << QStringLiteral("#%1 %2").arg(number).arg(name);
        QStringList windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) windows << w->objectName();
        return QStringLiteral("%1 worker(s) counted (%2); first passes missing: %3; windows showing: %4")
            .arg(running->PocetVlaken.load())
            .arg(workers.join(QStringLiteral(", ")), firstPassesMissing().join(QStringLiteral(", ")),
                 windows.join(QLatin1Char(' ')));
    }

    // Checks every window that shows now; a fault is listed once. The mouse
    // passes over each clickable caption the first time it shows. Nothing is
    // judged once a load failed to end.
    void checkShowing() {
        if (HasFatalFailure()) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (kExceptions.count(w->objectName())) continue;
            QStringList found = layoutcheck::faultsOf(w);
            found << layoutcheck::markerFaultsOf(w) << layoutcheck::lookFaultsOf(w, hovered);
            for (const QString& f : found)
                if (!faults.contains(f)) faults << f;
        }
    }

    // Each tab of every tab control showing in `window`, clicked in turn.
    void visitTabs(QWidget* window) {
        checkShowing();
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible() || tabs->window() != window) continue;
            QTabBar* bar = tabs->tabBar();
            for (int i = 0; i < bar->count() && !HasFatalFailure(); ++i) {
                if (!bar->isTabVisible(i) || !bar->isTabEnabled(i)) continue;
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                loaded();
                checkShowing();
            }
        }
    }

    // Clicks the tab reading `text` in `window`; false when there is none or
    // its loads did not end.
    bool clickTab(QWidget* window, const QString& text) {
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isVisible() && bar->tabText(i) == text) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    loaded();
                    return !HasFatalFailure();
                }
        return false;
    }

    // The window alone beside the hub, shown as its opener shows it, then
    // each of its tabs and cards.
    void visit(QWidget* window) {
        onlyHub();
        window->show();
        loaded();
        visitTabs(window);
        const auto cards = kCards.find(window->objectName());
        if (cards == kCards.end()) return;
        for (const QString& caption : cards->second) {
            if (HasFatalFailure()) return;
            const QList<platform::ClickLabel*> labels = labelsReading(window, caption);
            EXPECT_FALSE(labels.isEmpty()) << window->objectName().toStdString() << " has no \"" << caption.toStdString()
                                           << "\" to click";
            for (platform::ClickLabel* label : labels) {
                QTest::mouseClick(label, Qt::LeftButton);
                loaded();
                visitTabs(window);
            }
        }
    }

    // A click on `w` as the investor's, and what it loads.
    void press(QWidget* w) {
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton);
        loaded();
        checkShowing();
    }
    static platform::ClickLabel* labelOf(QWidget* window, const QString& caption) {
        const QList<platform::ClickLabel*> labels = window ? labelsReading(window, caption) : QList<platform::ClickLabel*>{};
        return labels.isEmpty() ? nullptr : labels.first();
    }

    // What the login card opens before a login: the registration's account
    // type, consent and company form; the password recovery step by step;
    // the inheritance notice.
    void loginCardWindows() {
        TLoginCards& cards = *main->Login;
        onModal[QStringLiteral("Form152")] = [this](QDialog* d) {
            auto* consent = static_cast<TForm152*>(d);
            tick(consent->CheckBox1);
            consent->continueEntry.caption->click();
            return int(QDialog::Accepted);
        };
        ASSERT_NO_FATAL_FAILURE(press(cards.Label4));  // "New account": the policy, then the account type
        ASSERT_NO_FATAL_FAILURE(press(labelOf(testing_support::showing<TForm89>(), QStringLiteral("Company account"))));
        ASSERT_NO_FATAL_FAILURE(press(labelOf(testing_support::showing<TForm90>(), QStringLiteral("Cancel"))));
        onModal.erase(QStringLiteral("Form152"));

        toLoginCard();
        ASSERT_NO_FATAL_FAILURE(press(cards.Label26));  // "Forgot password"
        typed = {QStringLiteral("demo")};
        ASSERT_NE(testing_support::showing<TForm14>(), nullptr);
        ASSERT_NO_FATAL_FAILURE(press(testing_support::showing<TForm14>()->Image1));
        QLineEdit* address = testing_support::showing<TForm14>()->Edit2;  // "@" already there
        QTest::mouseClick(address, Qt::LeftButton);
        QTest::keyClick(address, Qt::Key_Home);
        QTest::keyClicks(address, QStringLiteral("demo"));
        QTest::keyClick(address, Qt::Key_End);
        QTest::keyClicks(address, QStringLiteral("localhost"));
        ASSERT_NO_FATAL_FAILURE(loaded());
        checkShowing();
        typed = {QStringLiteral("Second-2026!")};
        ASSERT_NE(testing_support::showing<TForm15>(), nullptr) << address->text().toStdString();
        ASSERT_NO_FATAL_FAILURE(press(testing_support::showing<TForm15>()->findChild<platform::ClickLabel*>(QStringLiteral("Image3"))));
        typed = {QStringLiteral("vienna")};
        ASSERT_NE(testing_support::showing<TForm16>(), nullptr);
        ASSERT_NO_FATAL_FAILURE(press(testing_support::showing<TForm16>()->findChild<platform::ClickLabel*>(QStringLiteral("Image3"))));
        ASSERT_NE(testing_support::showing<TForm17>(), nullptr);
        ASSERT_NO_FATAL_FAILURE(press(testing_support::showing<TForm17>()->Label29));  // "Cancel"

        toLoginCard();
        ASSERT_NO_FATAL_FAILURE(press(cards.Label27));  // "Inheritance"
        ASSERT_NE(testing_support::showing<TForm61>(), nullptr);
        ASSERT_NO_FATAL_FAILURE(press(testing_support::showing<TForm61>()->Label28));  // "Close"
        toLoginCard();
    }

    // The payment details the consumer account's history opens from a row.
    void paymentDetails() {
        auto* ca = platform::forms().get<TForm94>();
        onlyHub();
        ca->show();
        ASSERT_NO_FATAL_FAILURE(loaded());
        ASSERT_NO_FATAL_FAILURE(press(labelOf(ca, QStringLiteral("History"))));
        QListView* list = nullptr;
        for (auto* l : ca->findChildren<QListView*>(QStringLiteral("ControlList1")))
            if (l->isVisible()) list = l;
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->model()->rowCount(), 0) << "the demo history lists no row";
        const QRect item = list->visualRect(list->model()->index(0, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          consumer_account::HistoryItemDelegate::buttonRect(item).center());
        ASSERT_NO_FATAL_FAILURE(loaded());
        ASSERT_NE(testing_support::showing<TForm96>(), nullptr);
        checkShowing();
        onlyHub();
    }

    void onlyHub() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != hub) w->hide();
    }

    QStringList faults;
    QSet<const QWidget*> hovered;  // captions whose looks were checked
    QPoint cursorAtStart;
};

TEST_F(EveryWindow, ColumnsAndCaptionsFit) {
    // The login window at its first start: the captcha, then the login card.
    TLoginCards& cards = *main->Login;
    checkShowing();
    for (const QChar c : cards.Captcha.value()) QTest::mouseClick(cards.DigitButtons.at(c.digitValue()), Qt::LeftButton);
    ASSERT_EQ(cards.CardPanel->currentWidget(), cards.Card2);
    ASSERT_NO_FATAL_FAILURE(loaded());
    checkShowing();

    ASSERT_NO_FATAL_FAILURE(loginCardWindows());

    ASSERT_NO_FATAL_FAILURE(logIn());
    checkShowing();  // the hub with what its first checks show

    // Every window the program holds, and the windows they own.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<platform::WindowBase*>(w) && w != main && w != hub && !qobject_cast<TForm154*>(w))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        if (w) ASSERT_NO_FATAL_FAILURE(visit(w));

    ASSERT_NO_FATAL_FAILURE(paymentDetails());

    // The chart of the free-trading window with every layer ticked.
    auto* ft = platform::forms().get<TForm77>();
    onlyHub();
    ft->show();
    ASSERT_NO_FATAL_FAILURE(loaded());
    ASSERT_TRUE(clickTab(ft, QStringLiteral("Chart configuration")));
    for (int n = 1; n <= layers::kCount; ++n) {
        QCheckBox* box = ft->Chart->layerBox(n);
        ASSERT_TRUE(box && box->isVisible()) << n;
        if (!box->isChecked()) tick(box);
        EXPECT_TRUE(box->isChecked()) << n;
        ASSERT_NO_FATAL_FAILURE(loaded());
    }
    ASSERT_NO_FATAL_FAILURE(loaded());
    checkShowing();
    onlyHub();

    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace everywindow
