// Every window of the program as the demo investor meets it, at the size it
// is built for: the program built as main builds it, on a demo-shaped
// database and the sandbox exchange holding the demo accounts; each window
// opened beside the hub once the demo investor has logged in, its data
// loaded, then each of its tabs and cards brought forward by the investor's
// click. Whatever shows is checked (window_layout_check.h): no grid column
// narrower than its header, no caption, tab or header cut, no control
// outside its window, no window grown past its size, no chart axis labels
// over each other.
#include "app/all_windows.h"
#include "app/login_wiring.h"
#include "app/onboarding_wiring.h"
#include "app/program_run.h"
#include "app/worker_wiring.h"
#include "core/database.h"
#include "core/mail.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "onboarding/policy_window.h"
#include "platform/config.h"
#include "platform/registry.h"
#include "platform/window_base.h"
#include "shell/login_code_window.h"
#include "shell/login_flow.h"
#include "shell/login_window.h"
#include "shell/login_window_cards.h"
#include "shell/product_hub_window.h"
#include "shell/splash_window.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "trading/chart_layers.h"
#include "trading/free_trading_chart.h"
#include "trading/free_trading_window.h"
#include "window_layout_check.h"

#include <QApplication>
#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <map>

#include <gtest/gtest.h>

namespace everywindow {

using testing_support::fakes;
using testing_support::waitUntil;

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
    {QStringLiteral("Form126"), {"Trader", "Balance", "Open orders", "Deposits", "Minimal deposit ", "EUR",
                                 "Withdrawals"}},
    {QStringLiteral("Form136"), {"Trader", "Balance", "Deposits", "Crypto", "EUR", "Withdrawals", "Monthly fee"}},
    {QStringLiteral("Form145"), {"Chart", "Portfolio", "ASK-BID table", "Meta data", "Recommended currencies"}},
    {QStringLiteral("Form158"), {"Automated trading", "Free trading", "Consumer account", "Regular saving",
                                 "Swap balance", "Deposit distribution", "Address book"}},
    {QStringLiteral("Form161"), {"All activity", "Login activity"}},
};

void typeOn(TForm71* keyboard, const QString& text) {
    for (const QChar ch : text) {
        const QString c(ch);
        QString lower;
        bool shift = false;
        for (const VirtualKeyboard::Key& k : VirtualKeyboard::keys()) {
            if (k.lower == c) lower = k.lower;
            else if (k.shifted == c || (k.lower.size() == 1 && k.lower.at(0).isLetter() && k.lower.toUpper() == c)) {
                lower = k.lower;
                shift = true;
            }
            if (!lower.isEmpty()) break;
        }
        ASSERT_FALSE(lower.isEmpty()) << "no key for " << c.toStdString();
        if (shift) keyboard->ShiftLeft->click();
        platform::ClickLabel* key = keyboard->key(lower);
        ASSERT_NE(key, nullptr) << lower.toStdString();
        key->click();
    }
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

class EveryWindow : public ::testing::Test {
protected:
    void SetUp() override {
        prepareApplication(*qApp);
        ASSERT_TRUE(platform::applyGlowStyle(*qApp));
        ASSERT_TRUE(outbox.isValid());
        ex.start();
        QMap<QString, QString> values;
        for (const QString& k : fixture.config().keys()) values.insert(k, fixture.config().text(k));
        const QMap<QString, QString> exchange = ex.configValues();
        for (auto it = exchange.begin(); it != exchange.end(); ++it) values.insert(it.key(), it.value());
        values.insert(QStringLiteral("geolocation/url"), QStringLiteral("https://127.0.0.1:9/json"));
        values.insert(QStringLiteral("mail/smtp_host"), QString());
        values.insert(QStringLiteral("mail/outbox"), outbox.path());
        platform::Config::setCurrent(platform::Config::fromValues(values, fixture.config().baseDir()));
        testing_support::openDemoSandboxAccounts(ex);
        for (const char* v : {"p1", "p2", "p3", "p6", "l1", "l2"})
            platform::Registry(QStringLiteral("Form1")).remove(QString::fromLatin1(v));

        ProgramState::setCurrent(&state);
        fixture.configure(database());
        database().setRunFlag([this] { return state.CanStart(); });
        registerWorkerWiring(state, database());
        main = platform::forms().create<TForm1>(state, database());
        ASSERT_EQ(main->FormCreate(), StartStatus::Ready);
        registerAllWindows(platform::forms(), database());
        registerLoginWiring(platform::forms());
        registerOnboardingWiring(platform::forms());
        setProductAccessProvider([this] { return productAccessOf(*state.Investor.snapshot()); });
        MailTransport transport;
        transport.outboxDir = outbox.path();
        mailer.setTransport(transport);
        mailer.setHooks(login::ProgramMailHooks(state, database()));
        login::SetMailSender(&mailer);
        fakes().dialogs.setModalHandler([this](QDialog* d) { return asInvestor(d); });
        main->show();
        settle();
    }

    void TearDown() override {
        state.setCanStart(false);
        waitUntil([&] { return state.PocetVlaken.load() == 0; }, 30000);
        fakes().dialogs.clear();
        login::SetMailSender(nullptr);
        login::SetLoginHooks({});
        hubLinks() = HubLinks{};
        setProductAccessProvider(nullptr);
        database().clearWindows();
        platform::forms().clear();
        platform::setActivityLogger(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        database().releaseConnections();
        database().CON_4.reset();
        database().CON_6.reset();
        ProgramState::setCurrent(nullptr);
        qApp->setStyleSheet(QString());
        qApp->setQuitOnLastWindowClosed(true);
    }

    static db::Database& database() { return db::Database::instance(); }

    // Lets the window thread run what is posted and the workers end their
    // loads (looping workers are left to their next period).
    void settle() {
        for (int round = 0; round < 3; ++round) {
            bool ran = false;
            QTimer::singleShot(0, [&ran] { ran = true; });
            waitUntil([&ran] { return ran; }, 5000);
        }
        waitUntil([this] { return state.PocetVlaken.load() == 0; }, 5000);
        waitUntil([] { return false; }, 20);
    }

    // Checks every window that shows now; a fault is listed once.
    void checkShowing() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (kExceptions.count(w->objectName())) continue;
            for (const QString& f : layoutcheck::faultsOf(w))
                if (!faults.contains(f)) faults << f;
        }
    }

    // A modal window as the investor meets it: the keyboard types, the
    // policy is accepted, any other window is looked at once its data has
    // loaded and then closed.
    int asInvestor(QDialog* d) {
        d->show();
        if (auto* keyboard = dynamic_cast<TForm71*>(d)) {
            const QString text = typed.empty() ? QStringLiteral("demo") : typed.front();
            if (!typed.empty()) typed.pop_front();
            typeOn(keyboard, text);
            keyboard->Enter->click();
            return QDialog::Accepted;
        }
        if (auto* policy = dynamic_cast<TForm164*>(d)) {
            policy->acceptCommand->click();
            return QDialog::Accepted;
        }
        settle();
        visitTabs(d);
        d->done(QDialog::Rejected);
        return QDialog::Rejected;
    }

    // Each tab of every tab control showing in `window`, clicked in turn.
    void visitTabs(QWidget* window) {
        checkShowing();
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            if (!tabs->isVisible() || tabs->window() != window) continue;
            QTabBar* bar = tabs->tabBar();
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i) || !bar->isTabEnabled(i)) continue;
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                settle();
                checkShowing();
            }
        }
    }

    // Clicks the tab reading `text` in `window`; false when there is none.
    bool clickTab(QWidget* window, const QString& text) {
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->isVisible() && bar->tabText(i) == text) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    settle();
                    return true;
                }
        return false;
    }

    // The window alone beside the hub, shown as its opener shows it, then
    // each of its tabs and cards.
    void visit(QWidget* window) {
        onlyHub();
        window->show();
        settle();
        visitTabs(window);
        const auto cards = kCards.find(window->objectName());
        if (cards == kCards.end()) return;
        for (const QString& caption : cards->second) {
            const QList<platform::ClickLabel*> labels = labelsReading(window, caption);
            EXPECT_FALSE(labels.isEmpty()) << window->objectName().toStdString() << " has no \"" << caption.toStdString()
                                           << "\" to click";
            for (platform::ClickLabel* label : labels) {
                QTest::mouseClick(label, Qt::LeftButton);
                settle();
                visitTabs(window);
            }
        }
    }

    void onlyHub() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != hub) w->hide();
    }

    void logIn() {
        TLoginCards& cards = *main->Login;
        cards.StartLoginWindow();
        typed = {QStringLiteral("demo"), QStringLiteral("Demo-2026!")};
        cards.Image3->click();
        cards.Image5->click();
        cards.Label15->click();
        ASSERT_TRUE(waitUntil([&] { return cards.Form9->isVisible() && !state.Code2.get().isEmpty(); }, 20000))
            << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
        for (const QChar c : state.Code2.get()) cards.Form9->DigitButtons.at(c.digitValue())->click();
        hub = platform::forms().get<TForm73>();
        ASSERT_TRUE(waitUntil([&] { return hub->isVisible(); }, 20000));
        settle();
    }

    QTemporaryDir outbox;
    testing_support::TestDatabase fixture;
    testing_support::SandboxExchange ex;
    ProgramState state;
    TForm3 mailer;
    TForm1* main = nullptr;
    TForm73* hub = nullptr;
    std::deque<QString> typed;
    QStringList faults;
};

TEST_F(EveryWindow, ColumnsAndCaptionsFit) {
    // The login window at its first start: the captcha, then the login card.
    TLoginCards& cards = *main->Login;
    checkShowing();
    for (const QChar c : cards.Captcha.value()) QTest::mouseClick(cards.DigitButtons.at(c.digitValue()), Qt::LeftButton);
    ASSERT_EQ(cards.CardPanel->currentWidget(), cards.Card2);
    settle();
    checkShowing();

    ASSERT_NO_FATAL_FAILURE(logIn());
    checkShowing();  // the hub with what its first checks show

    // Every window the program holds, and the windows they own.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<platform::WindowBase*>(w) && w != main && w != hub && !qobject_cast<TForm154*>(w))
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        if (w) visit(w);

    // The chart of the free-trading window with every layer ticked.
    auto* ft = platform::forms().get<TForm77>();
    onlyHub();
    ft->show();
    settle();
    ASSERT_TRUE(clickTab(ft, QStringLiteral("Chart configuration")));
    for (int n = 1; n <= layers::kCount; ++n) {
        QCheckBox* box = ft->Chart->layerBox(n);
        ASSERT_TRUE(box && box->isVisible()) << n;
        if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton);
        settle();
    }
    settle();
    checkShowing();
    onlyHub();

    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace everywindow
