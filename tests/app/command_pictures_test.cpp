// Commands whose caption and picture differ in their activity-log line. The
// demo investor signs in to the program as main builds it; for each such
// command a mouse click on its picture, and one on its caption, runs the
// command, and only the control that logs writes the command's line. (The
// consumer account's card commands are clicked the same way in
// tests/consumer_account, on a payment and an encashment filled in.)
#include "program_fixture.h"

#include "core/cipher.h"
#include "funds/withdrawal_window.h"
#include "support/client_context.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QLineEdit>

namespace apptest {
namespace {

using platform::ClickLabel;
using platform::PictureLabel;

// Names the one control of a caption and picture pair whose click writes the activity-log line; a
// click on the other must run the command without writing it.
enum class LoggedBy { Caption, Picture };

// One row of the command table. Rows use designated initializers, which must follow the order of
// declaration, so a new field has to fit between the ones that rows already set. The first four
// pointers have no useful default and are needed in each row; the rest may be left out.
struct Command {
    const char* name;
    const char* window;   // component name of the window
    const char* caption;  // component name of the caption in the window (or in `scope`)
    const char* line;     // the command's activity-log line
    // Caption is the default, so a row states this only when its picture is the control that logs.
    LoggedBy loggedBy = LoggedBy::Caption;
    // Tested by its first character: an empty string makes check() search the whole window.
    const char* scope = "";    // the card that holds the caption, where names repeat
    // When empty, check() finds the picture through the PictureLabel whose caption() is the row's
    // caption.
    const char* picture = "";  // a picture of its own (a clickable label beside the caption)
    // Brings the command within reach after the window shows (a card to the
    // front, a value typed); true when it is.
    std::function<bool(QWidget*)> prepare = {};
    // What the command did, seen after each click.
    std::function<bool(QWidget*)> ran = {};
};

// Holds the log lines caught and the marks taken before each click, which the table's lambdas read
// to tell what that click alone brought about.
class CommandPictures : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // look the set-up would go on with a half-built program.
        if (HasFatalFailure()) return;
        testing_support::addDemoSandboxAccounts(ex);
        ASSERT_NO_FATAL_FAILURE(requestEveryProduct());
        logIn();
        if (HasFatalFailure()) return;
        // No command is tried before both the currency and the ticker snapshot hold entries; if
        // either stays empty through the wait, the set-up fails here.
        ASSERT_TRUE(waitUntil([] {
            const exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
            return !caches.CurrencyList.snapshot()->isEmpty() && !caches.TickerList.snapshot()->isEmpty();
        }));
        // Installed after the sign-in, so the lines written while signing in never reach the list.
        platform::setActivityLogger([this](const QString& s) { logged << s; });
    }

    // A window of the program by its component name: one the program keeps,
    // or a dialog another window owns.
    static QWidget* windowNamed(const QString& name) {
        if (QWidget* w = platform::forms().byName(name)) return w;
        // The isWindow() test keeps an inner widget that has the same object name from being taken
        // for the dialog.
        for (QWidget* w : QApplication::allWidgets())
            if (w->isWindow() && w->objectName() == name) return w;
        return nullptr;
    }
    // Compares totals, not contents: with 3 texts and 1 question the mark is 4, and one more of
    // either kind makes 5, which counts as something said.
    bool said(qsizetype before) const { return fakes().dialogs.texts().size() + fakes().dialogs.questions().size() > before; }
    qsizetype saidSoFar() const { return fakes().dialogs.texts().size() + fakes().dialogs.questions().size(); }
    // Whether `name` shows, or was shown modally, since `modalsBefore`.
    bool opened(const QString& name, qsizetype modalsBefore) const {
        // A modal window may already have closed when this is asked, so its name recorded after
        // the mark is enough; any other window has to be visible now.
        if (modals.mid(modalsBefore).contains(name)) return true;
        QWidget* w = windowNamed(name);
        return w && w->isVisible();
    }
    // A window left open by one click would make opened() true for the next click even if that one
    // did nothing, so it is hidden in between. Names with no window are skipped.
    static void hideWindows(std::initializer_list<const char*> names) {
        for (const char* name : names)
            if (QWidget* w = windowNamed(QString::fromLatin1(name))) w->hide();
    }

    // Runs one row twice, through the picture and then the caption. A fatal assertion leaves only
    // this function, so the window may stay shown.
    void check(const Command& c) {
        SCOPED_TRACE(c.name);
        QWidget* window = windowNamed(QString::fromLatin1(c.window));
        ASSERT_NE(window, nullptr) << c.window;
        const QString line = QString::fromLatin1(c.line);
        for (const bool throughPicture : {true, false}) {
            SCOPED_TRACE(throughPicture ? "picture" : "caption");
            // Shown again for each pass, because a cancel or close command has hidden the window
            // in the pass before.
            window->show();
            settle();
            // Runs in both passes, since the first click may undo what was prepared, as the clear
            // command does with the typed path.
            if (c.prepare) {
                ASSERT_TRUE(c.prepare(window));
            }
            QWidget* scope = *c.scope ? window->findChild<QWidget*>(QString::fromLatin1(c.scope)) : window;
            ASSERT_NE(scope, nullptr) << c.scope;
            // The search goes through all nested children, so a name used on several cards gives
            // more than one match and fails the next assertion; a scope narrows it to one card.
            const QList<ClickLabel*> captions = scope->findChildren<ClickLabel*>(QString::fromLatin1(c.caption));
            ASSERT_EQ(captions.size(), 1) << c.caption;
            ClickLabel* caption = captions.front();
            QWidget* picture = nullptr;
            if (*c.picture) {
                picture = scope->findChild<ClickLabel*>(QString::fromLatin1(c.picture));
            } else {
                // Matched by pointer to the very caption found above, so the picture needs no name
                // in the row.
                for (PictureLabel* p : scope->findChildren<PictureLabel*>())
                    if (p->caption() == caption) picture = p;
            }
            ASSERT_NE(picture, nullptr) << "no picture beside " << c.caption;
            QWidget* target = throughPicture ? picture : caption;
            // Checked before the click so that a control out of reach fails with its state, not as
            // a missing log line.
            ASSERT_TRUE(target->isVisible() && target->isEnabled())
                << "visible " << target->isVisible() << ", enabled " << target->isEnabled();
            // The list and both marks are reset after prepare, whose own clicks may log lines or
            // open windows that must not count for this command.
            logged.clear();
            lastModals = modals.size();
            lastSaid = saidSoFar();
            ASSERT_TRUE(testing_support::click(target));
            settle();
            // True when the control clicked is the one that logs. For a caption-logged row the
            // picture pass gives true == false, so 0 lines are expected, and the caption pass
            // gives false == false, so 1. For a picture-logged row the two are swapped.
            const bool logs = throughPicture == (c.loggedBy == LoggedBy::Picture);
            // Counts whole, equal strings: a line written twice fails, while other lines logged by
            // the same click are allowed.
            EXPECT_EQ(logged.count(line), logs ? 1 : 0) << logged.join(QLatin1Char('|')).toStdString();
            // Asked in both passes, so the control that does not log must still have run the
            // command. A row without it checks the log line only.
            if (c.ran) {
                EXPECT_TRUE(c.ran(window)) << "said: " << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
            }
        }
        // Several rows share a window, so each row leaves it hidden and the next begins with a
        // fresh show.
        window->hide();
        settle();
    }

    QStringList logged;
    // Sizes of the modal list and of the dialog texts just before the click; the lambdas read them
    // through this when called, not when the table is built.
    qsizetype lastModals = 0, lastSaid = 0;
};

// All rows run in one test, so one sign-in serves the whole table.
TEST_F(CommandPictures, OnlyTheControlThatLogsWritesTheCommandsLine) {
    const auto closed = [](QWidget* w) { return !w->isVisible(); };
    const auto saidSomething = [this](QWidget*) { return said(lastSaid); };
    const auto opens = [this](const char* name) {
        return [this, name](QWidget*) {
            // Taken before the window is hidden, since hiding it first would turn the answer
            // false.
            const bool shown = opened(QString::fromLatin1(name), lastModals);
            hideWindows({name});
            return shown;
        };
    };
    // A withdrawal window of BTC with the whole balance, sending allowed.
    const auto withdrawingBtc = [](QWidget* w) {
        // The cast is unchecked, so this may be used only in rows whose window is a
        // WithdrawalWindow.
        auto* window = static_cast<WithdrawalWindow*>(w);
        // The coin is changed while the window is hidden, so that it is shown with BTC already
        // set; a window already on BTC is left as it is.
        if (window->Coin != QLatin1String("BTC")) {
            window->hide();
            window->Coin = QStringLiteral("BTC");
            window->show();
        }
        // Sending becomes possible only some time after the show; if it never does, the false
        // result fails the row before any click.
        return waitUntil([window] { return window->send.caption->isEnabled(); }, 20000);
    };
    const auto card = [](const char* menuCaption) {
        return [menuCaption](QWidget* w) {
            // Finds the menu entry by its visible text, not its component name, and skips pictures
            // without a caption.
            for (PictureLabel* p : w->findChildren<PictureLabel*>())
                if (p->caption() && p->caption()->text() == QLatin1String(menuCaption)) {
                    const bool clicked = testing_support::click(p->caption());
                    settle();
                    return clicked;
                }
            return false;
        };
    };

    // Each line is compared whole with what the program logs, so its spelling here must be exactly
    // the program's.
    const QList<Command> commands = {
        {.name = "utilities calculator", .window = "Form141", .caption = "Label12",
         .line = "Utilities toolbar - Calculator command", .loggedBy = LoggedBy::Picture, .ran = opens("Form108")},

        {.name = "free-trading withdrawal send", .window = "Form86", .caption = "Label29",
         .line = "Withdrawal for Free trading - Send withdrawal request command", .prepare = withdrawingBtc,
         .ran = saidSomething},
        {.name = "free-trading withdrawal cancel", .window = "Form86", .caption = "Label30",
         .line = "Withdrawal for Free trading - Cancel command", .ran = closed},
        {.name = "swap-balance withdrawal send", .window = "Form114", .caption = "Label29",
         .line = "Withdrawal window #F114 - Send withdrawal command", .prepare = withdrawingBtc, .ran = saidSomething},
        {.name = "swap-balance withdrawal cancel", .window = "Form114", .caption = "Label30",
         .line = "Withdrawal window #F114 - Cancel command", .ran = closed},
        {.name = "distribution withdrawal send", .window = "Form127", .caption = "Label29",
         .line = "Withdrawal window #F127 - Send withdrawal request command", .prepare = withdrawingBtc,
         .ran = saidSomething},
        {.name = "distribution withdrawal cancel", .window = "Form127", .caption = "Label30",
         .line = "Withdrawal window #F127 - Cancel command", .ran = closed},

        {.name = "free trading refresh open orders", .window = "Form77", .caption = "Label54",
         .line = "Free trading - Refresh open orders command", .picture = "Image13"},

        {.name = "fiat deposit FAQ", .window = "Form83", .caption = "Label3", .line = "Fiat deposit #F83 - FAQ command",
         .ran = opens("Form85")},
        {.name = "FAQ banned countries", .window = "Form85", .caption = "Label2", .line = "FAQ - Banned countries command",
         .ran = opens("Form84")},

        {.name = "request confirmation continue", .window = "Form125", .caption = "Label28",
         .line = "Request confirmation window #F125 - Continue command", .ran = saidSomething},
        {.name = "request confirmation cancel", .window = "Form125", .caption = "Label29",
         .line = "Request confirmation window #F125 - Cancel command", .ran = closed},
        {.name = "swap confirmation continue", .window = "Form111", .caption = "Label28",
         .line = "Swap balance confirmation window #F111 - Continue command",
         .prepare = [](QWidget* w) {
             auto* agreed = w->findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
             // Ticked only when not yet ticked, so that the second pass does not click a box
             // already ticked.
             if (agreed && !agreed->isChecked()) testing_support::tick(agreed);
             return agreed && agreed->isChecked();
         },
         .ran = opens("Form52")},
        {.name = "swap confirmation cancel", .window = "Form111", .caption = "Label29",
         .line = "Swap balance confirmation window #F111 - Cancel command", .ran = closed},
        {.name = "own statement confirm", .window = "Form115", .caption = "Label1",
         .line = "Statement #F115 - Confirm command", .ran = saidSomething},
        {.name = "own statement cancel", .window = "Form115", .caption = "Label2",
         .line = "Statement #F115 - Cancel command", .ran = closed},
        {.name = "partner statement confirm", .window = "Form116", .caption = "Label1",
         .line = "Statement #F116 - Confirm command", .ran = saidSomething},
        {.name = "partner statement cancel", .window = "Form116", .caption = "Label2",
         .line = "Statement #F116 - Cancel command", .ran = closed},
        {.name = "partner requests close", .window = "Form138", .caption = "CloseLabel",
         .line = "My Quillmont partners requests - Close command", .ran = closed},
        {.name = "new partner send request", .window = "Form92", .caption = "Label28",
         .line = "New Quillmont partner - Send request command", .ran = saidSomething},
        {.name = "message editor cancel", .window = "Form57", .caption = "Label7", .line = "Messages #F57 - Cancel command",
         .ran = closed},
        {.name = "message editor clear", .window = "Form57", .caption = "Label6", .line = "Messages #F57 - Clear command",
         .prepare = [](QWidget* w) {
             auto* path = w->findChild<QLineEdit*>(QStringLiteral("Edit2"));
             // Gives the command something to clear: with an empty field the row would pass even
             // if the click did nothing.
             if (path) path->setText(QStringLiteral("picture.png"));
             // A missing field stops the row here, so the lambda that looks at the result can use
             // the pointer without testing it.
             return path != nullptr;
         },
         .ran = [](QWidget* w) { return w->findChild<QLineEdit*>(QStringLiteral("Edit2"))->text().isEmpty(); }},

        {.name = "swap-balance open deposits refresh", .window = "Form112", .caption = "DepositsRefresh",
         .line = "Swap balance - Open deposits - Refresh command", .prepare = card("Open deposits")},
        {.name = "swap-balance open withdrawals refresh", .window = "Form112", .caption = "WithdrawalsRefresh",
         .line = "Swap balance - Open withdrawals - Refresh command", .prepare = card("Open withdrawals")},

        {.name = "regular savings withdraw", .window = "Form74", .caption = "Label3",
         .line = "Regular savings - Withdraw card active", .ran = opens("Form52")},
        {.name = "regular savings withdrawal preview", .window = "Form74", .caption = "Label5",
         .line = "Regular savings - Withdraw preview card active"},
        {.name = "regular savings settings", .window = "Form74", .caption = "Label8",
         .line = "Regular savings - Settings card active"},

        {.name = "automated trading strategy", .window = "Form102", .caption = "Label1",
         .line = "Automated trading option - Investment strategy card active"},
        {.name = "automated trading initial investment", .window = "Form102", .caption = "Label3",
         .line = "Automated trading option - initial investment card active"},
        {.name = "automated trading options", .window = "Form102", .caption = "Label4",
         .line = "Automated trading option - Options card active"},
        {.name = "automated trading cryptocurrencies", .window = "Form102", .caption = "Label5",
         .line = "Automated trading option - Cryptocurrencies card active"},
        {.name = "automated trading deposit", .window = "Form102", .caption = "Label6",
         .line = "Automated trading option - Deposit card active"},
        {.name = "automated trading deposit preview", .window = "Form102", .caption = "Label7",
         .line = "Automated trading option - Deposit preview card active"},
        {.name = "automated trading withdraw", .window = "Form102", .caption = "Label8",
         .line = "Automated trading option - Withdraw card active", .ran = opens("Form52")},
        {.name = "automated trading withdrawal preview", .window = "Form102", .caption = "Label2",
         .line = "Automated trading option - Wothdraw preview card active"},
        {.name = "automated trading referral program", .window = "Form102", .caption = "Label9",
         .line = "Automated trading option - Referal program active", .ran = opens("Form69")},
    };
    // A row that fails does not stop the loop; the rows after it are still tried.
    for (const Command& c : commands) check(c);
}

} // namespace
} // namespace apptest
