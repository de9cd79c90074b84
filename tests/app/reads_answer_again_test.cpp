// A window that refuses a command or marks what it shows because a read
// failed follows that read while it shows: once the read answers again, the
// window is current, its command offered, within one pass of the read and
// one tick of the window's follower, with no click and no reopening. One row
// per such window, each opened as the demo investor opens it while its read
// fails (the sandbox answering 500, or an answer lacking what the window
// needs, or not holding yet what it shows: a deposit address); minimised and restored while it still fails, the window stays
// marked (the restore's tick meets the failure again); hidden to the tray,
// the read answering meanwhile (its pass run, a shared read's), and restored
// from the tray icon, the restore's tick reads at once (a read of the
// follower's own held there: the window stays marked until its late answer)
// and the window is current, with no tick brought forward; nothing said by a
// box meanwhile. Every follower of a failed read of the program's windows
// (FollowTable::ReadsAnswerAgain: made by readAgainWhileShown, or named
// "...FollowTimer") is walked, once for each kind of view; one the table
// does not walk fails the table's own check.
#include "journeys_fixture.h"

#include "analytics/at_deposit_page.h"
#include "analytics/monthly_report_window.h"
#include "consumer_account/monthly_fee_card.h"
#include "core/window_read.h"
#include "core/withdrawal_alert_window.h"
#include "consumer_account/encashment_card.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/payment_card_rules.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/crypto_deposit_window.h"
#include "products/account_crypto_card.h"
#include "products/account_eur_card.h"
#include "products/regular_saving_panels.h"
#include "shell/product_menu_windows.h"
#include "products/deposit_distribution_window.h"
#include "products/safe_box_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/deposit_addresses_window.h"
#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/safe_box_withdrawal_window.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "funds/withdrawal_fee.h"
#include "platform/read_state.h"
#include "shell/calculator_window.h"
#include "shell/fees_window.h"

#include <QLineEdit>
#include <QRadioButton>
#include <qcustomplot.h>

#include <gtest/gtest-spi.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace apptest {
namespace {

using platform::FigureState;
using testing_support::SandboxTrap;

// A window as the row leaves it open while its read fails.
struct Shown {
    // Must be a child of a QWidget: the loop below casts the timer's parent to one for minimising
    // and restoring, and followerOf names the timer by walking up from that parent.
    QTimer* follow = nullptr;        // the window's follower
    // Run twice for each row, once after opening and once after the minimise and restore, so
    // whatever it does besides checking must give the same result the second time.
    std::function<void()> marked;    // what it shows and refuses while the read fails
    // For a row with reads set this runs twice, first with its failures caught while the read is
    // held, then for real. A check that changes traps or balances therefore belongs to a row
    // without reads.
    std::function<void()> current;   // current again, its command offered
    // Left empty where the window starts no check of its own; the loop tests it before calling it.
    std::function<bool()> settled;   // after the tick: the window's own check ended (the follower's reads wait by themselves)
    // These timers are not exercised. Their names are added to the walked list, so that the check
    // at the end of the test accepts them on the strength of the window that was.
    QList<QTimer*> same;             // the followers of the same view in other windows, which follow as this one
};

// A follower by the kind of view it follows a read for, the nearest of its
// owners that is a view of the program, and the part of it that the timer
// follows when that is one of Qt's own widgets
// ("account::CryptoCard.CryptoFollowTimer", "TForm94/Card6.FollowTimer").
QString followerOf(const QTimer* timer) {
    // The name of an object's most derived class, since typeid looks through the reference to the
    // real object. It does not depend on the class having a Q_OBJECT macro, as
    // metaObject()->className() would.
    const auto kind = [](const QObject* o) {
        int status = 0;
        // __cxa_demangle allocates its result with malloc, so the pointer must be released with
        // free and not delete. When demangling fails the status is not zero and the mangled name
        // is used instead, which still tells one class from another.
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*o).name(), nullptr, nullptr, &status),
                                                    std::free);
        return QString::fromLatin1(status == 0 ? name.get() : typeid(*o).name());
    };
    QString owner;
    const QObject* view = nullptr;
    // The climb ends at the first owner whose class is not Qt's. If it runs out of parents, owner
    // and view keep the topmost object; a timer without a parent leaves owner empty and view null.
    for (const QObject* o = timer->parent(); o; o = o->parent()) {
        owner = kind(o);
        view = o;
        // A class counts as Qt's when its name starts with Q and has no namespace: QFrame is
        // passed over, while TForm94 and account::CryptoCard end the climb. A program class named
        // with a leading Q outside a namespace would be passed over too.
        const bool qtsOwn = owner.startsWith(QLatin1Char('Q')) && !owner.contains(QLatin1String("::"));
        if (!qtsOwn) break;
    }
    // The part is added just when the climb went past the direct parent. Without it, two timers of
    // the same object name on two plain Qt widgets of one form would share a key, and walking one
    // would hide that the other was not. A timer without a parent gives an empty part, as view is
    // then null as well.
    const QString part = view != timer->parent() && timer->parent() ? QLatin1Char('/') + timer->parent()->objectName() : QString();
    return owner + part + QLatin1Char('.') + timer->objectName();
}

// Whether `check` passes; its failures are caught, not reported.
bool passes(const std::function<void()>& check) {
    ::testing::TestPartResultArray failures;
    {
        // While this object lives, failures raised on this thread go into the array and not to the
        // running test. The inner braces end its life before the array is read, so that later
        // failures are reported as usual again.
        const ::testing::ScopedFakeTestPartResultReporter quiet(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        // A failed ASSERT in the check returns from the check alone, so control comes back here
        // either way.
        check();
    }
    // A passing EXPECT or ASSERT adds nothing to the array, so an empty array means that every
    // check that ran held.
    return failures.size() == 0;
}

// The table's helpers: onGet sets how the sandbox answers a path, the passes refresh the shared
// caches on demand, and hidden and says judge the note a window shows beside its figures. A shared
// read needs both halves, the trap and then its pass, as the windows judge what the pass left in
// the caches.
class ReadsAnswerAgain : public Journeys {
protected:
    // The trap is taken by value, so setting its method changes this copy and not the one a row
    // keeps. Restricting it to GET leaves requests of other methods to the same path answered as
    // usual.
    void onGet(const QString& relative, SandboxTrap trap) {
        trap.method = "GET";
        ex.setTrap(ex.path(relative), trap);
    }
    // Runs the shared read now instead of waiting for the program's own schedule, so a row decides
    // when the caches learn of a failure or of an answer.
    static void currenciesPass() { exchange::RefreshCurrencies(exchange::ExchangeCaches::current()); }
    static void tickersPass() { exchange::RefreshTickers(exchange::ExchangeCaches::current()); }
    static void marketsPass() { exchange::RefreshMarkets(exchange::ExchangeCaches::current()); }
    // Run at the start of each row once the traps are gone, so that the caches hold good
    // currencies, tickers and markets before the row makes one of them fail. That is also why some
    // rows expect figures marked as read earlier and not missing ones.
    static void everyPass() {
        currenciesPass();
        tickersPass();
        marketsPass();
    }
    // isHidden tells whether the note itself was hidden, whatever its ancestors do. With
    // isVisible, a note left showing on a card that is itself out of sight would pass as hidden.
    static void hidden(const QWidget* note) { EXPECT_TRUE(note->isHidden()) << note->objectName().toStdString(); }
    // Compares the beginning only, because some notes end in a time of reading that a test cannot
    // know, such as "shown as read at " followed by the time.
    static void says(const QLabel* note, const QString& start) {
        EXPECT_FALSE(note->isHidden()) << note->objectName().toStdString();
        EXPECT_TRUE(note->text().startsWith(start)) << note->text().toStdString();
    }
};

// The test is one table and one loop. The lambdas before the table are steps that rows share; they
// capture the test's locals by reference, which holds because the loop runs in the same function.
// Nothing in a row runs while the table is built: fail, answer and open are called by the loop,
// and open hands its window back to the loop through inside, so the common checks run while that
// window is still open.
TEST_F(ReadsAnswerAgain, ARefusalOrMarkForAFailedReadEndsWithinOnePassOfItsAnswer) {
    // The password with the safe-box extension opens the safe box too.
    signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7"));
    // An ASSERT that fails within signIn leaves just that function, so the test has to look for it
    // here; without a signed-in user the rows below would fail for the wrong reason.
    ASSERT_FALSE(HasFatalFailure());
    // The row on the unread balance relies on this number: with 20 LTC and the whole balance
    // chosen, it expects MaxQuantity "20" and an amount of 20 once the read answers.
    ex.exchange().setBalance(testing_support::demoSandboxAccount(1).key, QStringLiteral("LTC"), Decimal(20), Decimal(20));
    auto* utilities = platform::forms().get<TForm141>();
    // Opens a window from the Utilities menu, which it first opens from the hub if it is not
    // showing, as each row starts with the hub alone. The command is a pointer to member, so one
    // helper serves each entry. Its ASSERTs leave the lambda only; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    const auto fromUtilities = [&](platform::MenuEntry TForm141::*command, QWidget* window) {
        if (!utilities->isVisible()) {
            ASSERT_TRUE(click(hub->utilities.caption)) << said();
            ASSERT_TRUE(waitUntil([&] { return utilities->isVisible(); }, 10000));
        }
        ASSERT_TRUE(click((utilities->*command).caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }, 10000)) << said();
        settle();
    };
    // Returns a function that sets the trap later, when the loop calls it; setting it here would
    // break the sandbox for rows that come earlier. The path is kept as a bare pointer, which is
    // sound for string literals as they last as long as the program.
    const auto failing = [&](const char* relative, SandboxTrap trap = SandboxTrap::answer(500)) {
        return [this, relative, trap] { onGet(QString::fromLatin1(relative), trap); };
    };
    // Joins two steps in a fixed order. For a shared read the trap must be set or cleared first
    // and the pass run second, or the pass would still meet the previous answer and leave the
    // caches as they were.
    const auto then = [](std::function<void()> first, std::function<void()> second) {
        return [first, second] {
            first();
            second();
        };
    };
    // Clears each trap that is set, not just the row's own, so it also serves rows whose trap was
    // set by a helper and not by fail.
    const auto answering = [this] { ex.clearTraps(); };
    auto* daily = platform::forms().get<TForm133>();
    // The consumer account's Monthly fee card as the investor reaches it, and
    // the same card on the safe box, which follows as it does.
    const auto monthlyFeeCard = [&]() -> consumer_account::MonthlyFeeCard* {
        // This lambda returns a pointer, and gtest's ASSERT macros need a void return, so the
        // steps here use EXPECT. A failed step is reported and the row goes on with the card it
        // has.
        auto* ca = platform::forms().get<TForm94>();
        openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca);
        consumer_account::MonthlyFeeCard* card = ca->monthlyFee;
        EXPECT_TRUE(click(ca->entry(consumer_account::Entry::MonthlyFee).caption)) << said();
        // The card counts the checks it starts and those it ends; equal counts mean none is under
        // way. Looking at the card earlier could find the state from before its balance or fee was
        // judged.
        EXPECT_TRUE(waitUntil([card] { return card->checksFinished() == card->checksStarted(); }, 20000)) << said();
        settle();
        return card;
    };
    // Called as the row is opened, so the card is looked up at that moment. If the form has no
    // such card the list is empty and nothing is added to the walked names.
    const auto safeBoxFeeCard = [] {
        QList<QTimer*> same;
        if (auto* card = platform::forms().get<TForm136>()->findChild<consumer_account::MonthlyFeeCard*>())
            same << card->followTimer;
        return same;
    };
    // Asked again at each use and not kept, so that a check compares a window's reasons with the
    // refusal the caches give at that moment.
    const auto currenciesRefusal = [] { return exchange::CurrenciesRefusal(exchange::ExchangeCaches::current()); };
    const auto withdrawalAlert = [] { return platform::forms().get<TForm98>()->Reasons(); };
    // ETH on the free-trading and safe-box accounts, to be withdrawn.
    for (const int account : {1, 5}) ex.exchange().setBalance(keys[account], QStringLiteral("ETH"), Decimal(20), Decimal(20));
    // The regular-savings window opened from Investment solutions, unless it shows.
    const auto openRegularSavings = [&] {
        // Three rows use this form, for the Balance card, the withdrawal preview and the deposit
        // instructions, and each then clicks its own menu entry.
        auto* investment = platform::forms().get<TForm132>();
        auto* rs = platform::forms().get<TForm74>();
        if (!rs->isVisible())
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->regularSaving, rs));
    };
    // An account window's Crypto card chosen by its menu entry, on ETH.
    const auto cryptoCard = [&](account::CryptoCard* crypto, const platform::MenuEntry& entry,
                                const std::function<void(const Shown&)>& inside) {
        // Shared by the safe box, swap-balance and deposit-distribution windows, which hold the
        // same card. The address read fails throughout, but the list of coins still has to fill,
        // so waiting for it tells that the card is ready for a choice.
        ASSERT_TRUE(click(entry.caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return crypto->ComboBox1->count() > 1; }, 20000)) << said();
        ASSERT_TRUE(testing_support::choose(crypto->ComboBox1, QStringLiteral("ETH")));
        settle();
        // The row's checks run inside this call, while the window that owns the card is still
        // open; the timer and the card must not be used once it has been closed.
        inside({crypto->followTimer,
                [crypto] {
                    // An empty address alone could also mean that the account has none for this
                    // coin. The placeholder is what tells a read that failed from an address that
                    // does not exist.
                    EXPECT_EQ(crypto->Memo2->toPlainText(), QString());
                    EXPECT_EQ(crypto->Memo2->placeholderText(), account::kAddressNotRead);
                },
                [crypto] {
                    // The Copy command has to come back together with the address, as showing the
                    // one without the other would leave the card half current.
                    EXPECT_NE(crypto->Memo2->toPlainText(), QString());
                    EXPECT_TRUE(crypto->copyAddress->isVisible());
                }});
    };
    // An account window's EUR card chosen by its menu entry: its message to
    // recipient is formed from the account's deposit address.
    const auto eurCard = [&](account::EurCard* eur, QWidget* entry, const std::function<void(const Shown&)>& inside) {
        // Takes the widget to click and not a menu entry, so callers pass the entry's caption. No
        // coin is chosen here, unlike on the Crypto card; it is enough that the card shows.
        ASSERT_TRUE(click(entry)) << said();
        ASSERT_TRUE(waitUntil([eur] { return eur->card->isVisible(); }, 20000)) << said();
        settle();
        inside({eur->followTimer,
                [eur] {
                    // Three signs go together while the address is missing: no message to
                    // recipient, a placeholder that says why, and Image28 out of sight. The check
                    // for the answered read turns each of them round.
                    EXPECT_EQ(eur->Memo1->toPlainText(), QString());
                    EXPECT_EQ(eur->Memo1->placeholderText(), account::kAddressNotRead);
                    EXPECT_FALSE(eur->Image28->isVisible());
                },
                [eur] {
                    EXPECT_NE(eur->Memo1->toPlainText(), QString());
                    EXPECT_EQ(eur->Memo1->placeholderText(), QString());
                    EXPECT_TRUE(eur->Image28->isVisible());
                }});
    };
    // Rows are filled by position, with reads last and null by default, so a row on a shared read
    // simply leaves it out. Giving reads to such a row would make the loop wait for a request that
    // its follower does not make, and fail after ten seconds.
    const struct Row {
        const char* name;
        std::function<void()> fail;    // the read fails (and its pass runs, a shared read's)
        // Called once for a row, after the window has shown its mark twice and just before it is
        // hidden to the tray.
        std::function<void()> answer;  // it answers again (and its pass runs)
        // Has to call the function it is given while the window is open and its read still fails.
        // If it gives up before that, the loop's ran flag stays false and the row fails instead of
        // passing without a check.
        std::function<void(const std::function<void(const Shown&)>&)> open;  // opened while it fails
        // The follower's own read (a path as ex.path takes it), held at the
        // restore; none: the window follows a shared read that its pass makes.
        const char* reads = nullptr;
    } rows[] = {
        {"the regular-savings withdrawal, its balance's prices not read", failing("markets/tickers*"), answering,
         [&](const auto& inside) {
             withdrawFromRegularSavings([&](TForm75* w) {
                 inside({w->followTimer,
                         [w] {
                             // Asks just that the figure is not Current, so either a figure kept
                             // and marked or one never read will do; the note and the disabled
                             // Send are checked exactly.
                             EXPECT_NE(platform::figureState(w->Label16), FigureState::Current);
                             says(w->balanceNote, QStringLiteral("The account balance could not be read"));
                             EXPECT_FALSE(w->send.caption->isEnabled());
                             // A share chosen meanwhile stays chosen.
                             EXPECT_TRUE(click(w->shareLabels[1]));
                         },
                         [w] {
                             EXPECT_EQ(platform::figureState(w->Label16), FigureState::Current);
                             EXPECT_EQ(platform::figureState(w->Label2), FigureState::Current);
                             hidden(w->balanceNote);
                             // The second share was clicked while the balance was unread. If the
                             // tick that makes the window current rebuilt the choice from a
                             // default, this would no longer be 50.
                             EXPECT_EQ(w->Share, QStringLiteral("50"));
                             EXPECT_TRUE(w->send.caption->isEnabled());
                         }});
             });
         }},
        {"the free-trading withdrawal, the prices of its fee missing",
         failing("markets/tickers", SandboxTrap::missingKey(QStringLiteral("bidRate"))), answering,
         [&](const auto& inside) {
             withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
                 inside({w->followTimer,
                         [w] {
                             // The reason stands in Label24 and the fee itself in Label26: while
                             // the fee cannot be worked out, the first has text and the second is
                             // empty, and once it can, they change places.
                             EXPECT_EQ(w->Label24->text(), withdrawal::kFeeNotComputed);
                             EXPECT_EQ(w->Label26->text(), QString());
                             EXPECT_FALSE(w->send.caption->isEnabled());
                         },
                         [w] {
                             EXPECT_EQ(w->Label24->text(), QString());
                             EXPECT_TRUE(w->serviceFee().has_value());
                             // The check above does not end the test if the fee is missing, so
                             // reading the optional directly would be undefined then. The fallback
                             // of -1 gives a text to compare with instead.
                             EXPECT_EQ(w->Label26->text(), MyFloatToStr(w->serviceFee().value_or(Decimal(-1))));
                             EXPECT_EQ(platform::figureState(w->Label26), FigureState::Current);
                             EXPECT_TRUE(w->shareButtons[3]->isChecked());
                             EXPECT_TRUE(w->send.caption->isEnabled());
                         }});
             });
         }},
        {"the free-trading withdrawal, its balance not read", [] {}, answering,
         [&](const auto& inside) {
             // This row's fail does nothing: the trap on balances is handed to the helper as its
             // last argument, and the helper sets it on the way to the window. Set before the row
             // opens anything, it would also fail the balance reads made by the windows passed
             // through on the way.
             withdrawFromFreeTrading(
                 QStringLiteral("LTC"),
                 [&](WithdrawalWindow* w) {
                     inside({w->followTimer,
                             [w] {
                                 EXPECT_EQ(w->Label24->text(), withdrawal::kBalanceNotRead);
                                 EXPECT_EQ(w->amount(), Decimal());
                                 EXPECT_FALSE(w->send.caption->isEnabled());
                             },
                             [w] {
                                 EXPECT_EQ(w->Label24->text(), QString());
                                 // The 20 comes from the LTC balance set at the start of the test.
                                 // The share was chosen while there was no balance to apply it to,
                                 // so the amount must be worked out anew: 100 % of 20 is 20.
                                 EXPECT_EQ(w->MaxQuantity, QStringLiteral("20"));
                                 EXPECT_EQ(w->amount(), Decimal(20));  // the 100 % chosen, of the balance read now
                                 EXPECT_TRUE(w->send.caption->isEnabled());
                             },
                             {},
                             // The withdrawal windows of the other accounts follow as this one.
                             {platform::forms().get<TForm114>()->followTimer, platform::forms().get<TForm127>()->followTimer,
                              platform::forms().get<TForm137>()->followTimer}});
                 },
                 [&] { onGet(QStringLiteral("balances"), SandboxTrap::answer(500)); });
         }, "balances"},
        {"automated trading's profit withdrawal, its prices not read", [] {}, answering,
         [&](const auto& inside) {
             // As with the unread balance, the trap is an argument to the helper and not the row's
             // fail, here on the tickers.
             withdrawProfit(
                 [&](TForm49* w) {
                     inside({w->followTimer,
                             [w] {
                                 // The choice behind RadioButton2 depends on prices, so it is
                                 // refused with the reason in Label25 while they are unread, and
                                 // no worked-out figure may stand in Label29.
                                 EXPECT_FALSE(w->RadioButton2->isEnabled());
                                 EXPECT_EQ(w->Label25->text(), atwithdrawal::kPricesUnread);
                                 EXPECT_EQ(w->Label29->text(), QString());
                             },
                             [w] {
                                 EXPECT_TRUE(w->RadioButton2->isEnabled()) << w->Label25->text().toStdString();
                                 EXPECT_EQ(w->Label25->text(), QString());
                                 EXPECT_NE(w->Label29->text(), QString());
                                 EXPECT_NE(w->Label23->text(), QString());
                             }});
                 },
                 failing("markets/tickers"));
         }},
        {"the address book's own addresses, the currencies not read",
         then(failing("currencies"), currenciesPass), then(answering, currenciesPass),
         [&](const auto& inside) {
             ASSERT_NO_FATAL_FAILURE(openAddressBook());
             auto* book = platform::forms().get<TForm158>();
             // The currencies were read well at the start of the row, so the book still has them
             // from then. Hence the note with a time, and no demand that the list be empty, unlike
             // in the next row, where the addresses themselves were not read.
             inside({book->followTimer,
                     [book] { says(book->ownNote, QStringLiteral("The currencies could not be read; shown as read at ")); },
                     [book] {
                         hidden(book->ownNote);
                         EXPECT_FALSE(book->ownCurrencies().isEmpty());
                     }});
             EXPECT_TRUE(click(book->closeEntry.caption));
         }},
        {"the address book's own addresses, their read failed", failing("addresses"), answering,
         [&](const auto& inside) {
             ASSERT_NO_FATAL_FAILURE(openAddressBook());
             auto* book = platform::forms().get<TForm158>();
             inside({book->followTimer,
                     [book] {
                         // Nothing was read earlier that could be shown instead, so the note
                         // carries no time and the list must be empty. An empty list without the
                         // note would tell the investor that there are no addresses.
                         says(book->ownNote, QStringLiteral("The addresses could not be read."));
                         EXPECT_TRUE(book->ownCurrencies().isEmpty());
                     },
                     [book] {
                         hidden(book->ownNote);
                         EXPECT_FALSE(book->ownCurrencies().isEmpty());
                     }});
             EXPECT_TRUE(click(book->closeEntry.caption));
         }, "addresses"},
        {"the blockchain fees, the prices not read", failing("markets/tickers"), answering,
         [&](const auto& inside) {
             auto* fees = platform::forms().get<TForm51>();
             ASSERT_NO_FATAL_FAILURE(fromUtilities(&TForm141::Fees, fees));
             inside({fees->followTimer,
                     [fees] {
                         // The chart must hold no points at all: bars drawn without prices would
                         // look like real fees. After the answer, both the note must go and the
                         // points must be there.
                         says(fees->pricesNote, QStringLiteral("The prices could not be read."));
                         EXPECT_EQ(fees->Series1->dataCount(), 0);
                     },
                     [fees] {
                         hidden(fees->pricesNote);
                         EXPECT_GT(fees->Series1->dataCount(), 0);
                     }});
             EXPECT_TRUE(click(fees->closeEntry.caption));
         }},
        {"the blockchain fees, the currencies not read", then(failing("currencies"), currenciesPass),
         then(answering, currenciesPass),
         [&](const auto& inside) {
             auto* fees = platform::forms().get<TForm51>();
             ASSERT_NO_FATAL_FAILURE(fromUtilities(&TForm141::Fees, fees));
             // Here the chart is not examined. The currencies from the row's first pass are still
             // held, so the note alone tells whether they are current.
             inside({fees->followTimer,
                     [fees] { says(fees->pricesNote, QStringLiteral("The currencies could not be read; shown as read at ")); },
                     [fees] { hidden(fees->pricesNote); }});
             EXPECT_TRUE(click(fees->closeEntry.caption));
         }},
        {"the calculator, the prices not read", failing("markets/tickers"), answering,
         [&](const auto& inside) {
             auto* calculator = platform::forms().get<TForm108>();
             ASSERT_NO_FATAL_FAILURE(fromUtilities(&TForm141::Calculator, calculator));
             // Gives the calculator a quantity to work with. Without it an empty Label9 could mean
             // that nothing was typed, and the check would pass whether or not the prices were
             // missing.
             ASSERT_TRUE(retype(calculator->NumberBox1, QStringLiteral("2")));
             inside({calculator->followTimer,
                     [calculator] {
                         EXPECT_EQ(calculator->Label9->text(), QString());
                         says(calculator->pricesNote, QStringLiteral("The prices could not be read."));
                     },
                     [calculator] {
                         EXPECT_NE(calculator->Label9->text(), QString());
                         EXPECT_EQ(platform::figureState(calculator->Label9), FigureState::Current);
                         hidden(calculator->pricesNote);
                     }});
             EXPECT_TRUE(click(calculator->CloseEntry.caption));
         }},
        {"the monthly report, the prices of the value not read", failing("markets/tickers"), answering,
         [&](const auto& inside) {
             auto* investment = platform::forms().get<TForm132>();
             auto* at = platform::forms().get<TForm6>();
             if (!at->isVisible())
                 ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at));
             // The report is a modal window, so the click does not return until it closes. The
             // helper therefore takes two functions, one that opens the window and one that runs
             // while it is open.
             inModal<TForm33>(
                 QStringLiteral("Form33"), [&] { EXPECT_TRUE(click(at->LabelReport)) << said(); },
                 [&](TForm33* report) {
                     inside({report->followTimer,
                             [report] {
                                 EXPECT_EQ(report->UsdNow->text(), QString());
                                 says(report->valueNote, QStringLiteral("The account's value could not be read."));
                             },
                             [report] {
                                 EXPECT_EQ(platform::figureState(report->UsdNow), FigureState::Current);
                                 hidden(report->valueNote);
                             }});
                 });
         }},
        {"the monthly fee window, the prices of the fee not current, the balance short of it", then(failing("markets/tickers"), tickersPass),
         then(answering, tickersPass),
         [&](const auto& inside) {
             auto* ft = platform::forms().get<TForm77>();
             // The consumer account holds none of the fee coin: once the fee
             // is current, the shortfall shows with its address rows.
             const QString caKey = testing_support::demoSandboxAccount(2).key;
             const QString feeCoin = Decipher(running->Options.snapshot()->FeeCurrency).toUpper();
             // Kept before the balance is emptied, so that later rows on the consumer account find
             // the fee coin they had.
             const Decimal had = ex.exchange().available(caKey, feeCoin);
             ex.exchange().setBalance(caKey, feeCoin, Decimal(), Decimal());
             // Puts the balance back from its destructor, and so on each way out of the row,
             // including the ASSERTs below that return early. It refers to caKey, feeCoin and had,
             // which are declared before it and so outlive it.
             struct Back {
                 std::function<void()> f;
                 ~Back() { f(); }
             } back{[&] { ex.exchange().setBalance(caKey, feeCoin, had, had); }};
             ASSERT_NO_FATAL_FAILURE(openFreeTrading());
             inModal<TForm88>(
                 QStringLiteral("Form88"), [&] { EXPECT_TRUE(click(ft->monthlyFee.caption)) << said(); },
                 [&](TForm88* w) {
                     inside({w->followTimer,
                             [w] {
                                 // The tickers were read well at the start of the row and failed
                                 // in the pass after that, so the fee can still be shown from the
                                 // earlier prices, but marked and with their time.
                                 EXPECT_EQ(platform::figureState(w->Label9), FigureState::NotCurrent);
                                 says(w->feeNote, QStringLiteral("The prices of the fee could not be read; shown as read at "));
                                 // No shortfall judged on a fee not current.
                                 EXPECT_TRUE(w->Label10->isHidden());
                             },
                             [this, w] {
                                 // This check goes on to set traps and run passes. That is
                                 // possible because the row names no read of its own, so the loop
                                 // calls it once, as its last step on the window, and never in the
                                 // trial run with failures caught.
                                 EXPECT_EQ(platform::figureState(w->Label9), FigureState::Current);
                                 hidden(w->feeNote);
                                 // The shortfall the tick found, with the address to pay it to.
                                 EXPECT_FALSE(w->Label10->isHidden());
                                 EXPECT_FALSE(w->Label18->isHidden());
                                 EXPECT_NE(w->Label18->text(), QString());
                                 // A fee shown as current is marked at the next tick once the read fails again.
                                 onGet(QStringLiteral("markets/tickers"), SandboxTrap::answer(500));
                                 // The trap alone changes nothing for this window: the pass has to
                                 // record the failure in the caches, and the follower's tick then
                                 // has to find it there. Firing the timer directly saves waiting
                                 // for its interval.
                                 tickersPass();
                                 ASSERT_NO_FATAL_FAILURE(runningTimerFires(w->followTimer));
                                 EXPECT_EQ(platform::figureState(w->Label9), FigureState::NotCurrent);
                                 says(w->feeNote, QStringLiteral("The prices of the fee could not be read; shown as read at "));
                                 ex.clearTraps();
                                 tickersPass();
                                 // Goes once more from marked to current, which shows that the
                                 // follower keeps running after it has made the window current and
                                 // does not stop at its first success.
                                 ASSERT_NO_FATAL_FAILURE(runningTimerFires(w->followTimer));
                                 EXPECT_EQ(platform::figureState(w->Label9), FigureState::Current);
                             }});
                 });
         }},
        {"the consumer account's Monthly fee card, its balance not read", failing("balances"), answering,
         [&](const auto& inside) {
             consumer_account::MonthlyFeeCard* card = monthlyFeeCard();
             // Handed over as settled below: the tick at the restore may start a check on the
             // card, whose result arrives after the tick itself has ended.
             const auto checked = [card] { return card->checksFinished() == card->checksStarted(); };
             inside({card->followTimer,
                     [card] {
                         EXPECT_EQ(card->Label200->text(), QString());
                         says(card->balanceNote, QStringLiteral("The balance could not be read."));
                     },
                     [card] {
                         EXPECT_EQ(platform::figureState(card->Label200), FigureState::Current);
                         hidden(card->balanceNote);
                     },
                     [checked] { return waitUntil(checked, 20000); }, safeBoxFeeCard()});
         }, "balances"},
        {"the consumer account's Monthly fee card, the prices of the fee not current", then(failing("markets/tickers"), tickersPass),
         then(answering, tickersPass),
         [&](const auto& inside) {
             consumer_account::MonthlyFeeCard* card = monthlyFeeCard();
             const auto checked = [card] { return card->checksFinished() == card->checksStarted(); };
             inside({card->followTimer,
                     // No fee worked out of the prices as last read: their read failed.
                     [card] { EXPECT_EQ(card->Label202->text(), consumer_account::kCannotCompute); },
                     [card] {
                         // Two steps are needed, as a text that differs from the refusal could
                         // still be an empty label. The fee must be there, and the balance in
                         // Label200 must be current too.
                         EXPECT_NE(card->Label202->text(), consumer_account::kCannotCompute);
                         EXPECT_NE(card->Label202->text(), QString());
                         EXPECT_EQ(platform::figureState(card->Label200), FigureState::Current);
                     },
                     [checked] { return waitUntil(checked, 20000); }, safeBoxFeeCard()});
         }},
        {"the regular-savings Balance card, its read failed", failing("balances"), answering,
         [&](const auto& inside) {
             auto* rs = platform::forms().get<TForm74>();
             ASSERT_NO_FATAL_FAILURE(openRegularSavings());
             ASSERT_TRUE(click(rs->balanceEntry.caption)) << said();
             settle();
             // TForm74 has a follower for each part that reads by itself, here the Balance card
             // and in the next row the withdrawal preview, so each needs its own row.
             inside({rs->balanceFollowTimer,
                     [rs] { says(rs->balanceNote, QStringLiteral("The balances could not be read.")); },
                     [rs] {
                         hidden(rs->balanceNote);
                         EXPECT_EQ(platform::figureState(rs->balanceLabel), FigureState::Current);
                     }});
         }, "balances"},
        {"the regular-savings withdrawal preview, its list not read", failing("withdrawals/closed"), answering,
         [&](const auto& inside) {
             auto* rs = platform::forms().get<TForm74>();
             ASSERT_NO_FATAL_FAILURE(openRegularSavings());
             ASSERT_TRUE(click(rs->withdrawalPreviewEntry.caption)) << said();
             settle();
             // The note is the whole check here. The list itself is not counted, as an account
             // with no closed withdrawals would rightly show none.
             inside({rs->previewFollowTimer,
                     [rs] { says(rs->withdrawalsNote, QStringLiteral("The withdrawals could not be read")); },
                     [rs] { hidden(rs->withdrawalsNote); }});
         }, "withdrawals/closed"},
        {"the deposit addresses, their read failed", failing("addresses"), answering,
         [&](const auto& inside) {
             auto* daily = platform::forms().get<TForm133>();
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             consumer_account::CryptoDepositCard* card = ca->cryptoDeposit;
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::CryptoDeposit).caption)) << said();
             // The command that opens the address window appears once the card is ready. It must
             // be clicked with the read still failing, so that the window opens with nothing to
             // show.
             ASSERT_TRUE(waitUntil([&] { return card->showAll.caption->isVisible(); }, 20000)) << said();
             settle();
             inModal<TForm82>(
                 QStringLiteral("Form82"), [&] { EXPECT_TRUE(click(card->showAll.caption)) << said(); },
                 [&](TForm82* w) {
                     inside({w->followTimer,
                             [w] {
                                 // The empty table and the note are checked together, so that a
                                 // table without rows is not taken for an account without
                                 // addresses.
                                 EXPECT_EQ(w->StringGrid1->rowCount(), 0);
                                 says(w->addressesNote, QStringLiteral("The deposit addresses could not be read."));
                             },
                             [w] {
                                 EXPECT_GT(w->StringGrid1->rowCount(), 0);
                                 hidden(w->addressesNote);
                             }});
                 });
         }, "addresses"},
        {"the partners' offered addresses, their read failed", failing("addresses"), answering,
         [&](const auto& inside) {
             TForm93* partners = openPartners();
             // openPartners returns the window whether or not it came up, so its visibility has to
             // be checked before the follower is used.
             ASSERT_TRUE(partners->isVisible()) << said();
             inside({partners->addressesFollowTimer,
                     [partners] {
                         says(partners->addressesNote, QStringLiteral("The partner's deposit addresses could not be read."));
                         EXPECT_EQ(partners->ComboBox1->count(), 0);
                     },
                     [partners] {
                         hidden(partners->addressesNote);
                         EXPECT_GT(partners->ComboBox1->count(), 0);
                     },
                     [partners] { return waitUntil([partners] { return partners->runningWorkers() == 0; }, 20000); }});
         }, "addresses"},
        {"free trading's crypto deposit window, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inFreeTradingDeposit(QStringLiteral("ADA"), [&](TForm81* w) {
                 settle();
                 inside({w->followTimer,
                         [w] {
                             EXPECT_EQ(w->Edit1->text(), QString());
                             // The placeholder is the mark in this window, since it has no
                             // separate note. The next row opens the same window with an address
                             // that was read but does not exist, where the same placeholder must
                             // be absent.
                             EXPECT_EQ(w->Edit1->placeholderText(), funds::kAddressNotRead);
                         },
                         [w] {
                             EXPECT_NE(w->Edit1->text(), QString());
                             EXPECT_TRUE(w->CopyAddress->isVisible());
                         }});
             });
         }, "addresses"},
        {"free trading's crypto deposit window, the account without an address of the coin yet", [] {},
         [this] {
             // Made meanwhile (another client's "Generate new", or the
             // exchange done making the one asked for).
             ex.exchange().addAddress(testing_support::demoSandboxAccount(1).key, QStringLiteral("ETH"),
                                      QStringLiteral("0xf700demo0000000000000000000000000000e7"));
         },
         [&](const auto& inside) {
             // In this row the read answers from the start, but without an ETH address, and fail
             // does nothing. Its answer function adds the address to the sandbox instead of
             // clearing a trap, so the follower has to go on reading after a success that lacked
             // what the window shows.
             inFreeTradingDeposit(QStringLiteral("ETH"), [&](TForm81* w) {
                 settle();
                 inside({w->followTimer,
                         [w] {
                             // No address of the coin, and none said not read.
                             EXPECT_EQ(w->Label1->text(), QStringLiteral("ETH"));
                             EXPECT_EQ(w->Edit1->text(), QString());
                             EXPECT_EQ(w->Edit1->placeholderText(), QString());
                             EXPECT_FALSE(w->CopyAddress->isVisible());
                         },
                         [w] {
                             // Compared with the exact address added by this row's answer, so an
                             // address of another coin or account would not pass.
                             EXPECT_EQ(w->Edit1->text(), QStringLiteral("0xf700demo0000000000000000000000000000e7"));
                             EXPECT_TRUE(w->CopyAddress->isVisible());
                         }});
             });
         }, "addresses"},
        {"the safe box's Crypto card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             auto* daily = platform::forms().get<TForm133>();
             auto* box = platform::forms().get<TForm136>();
             // The safe box's account holds an ETH address, to be shown once read.
             ex.exchange().addAddress(testing_support::demoSandboxAccount(5).key, QStringLiteral("ETH"),
                                      QStringLiteral("0x5afeb0c5afeb0c5afeb0c5afeb0c5afeb0c5afe0"));
             // The extra condition waits until the account's cards have finished loading, so that
             // a load still under way cannot change the card after it has been checked. The
             // address above went straight into the sandbox's own accounts, which the trap on
             // reading them does not prevent.
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                               [box] { return box->cards->loadsRunning() == 0; }));
             cryptoCard(box->crypto, box->menu.find(QStringLiteral("Crypto")), inside);
             EXPECT_TRUE(click(box->Label53));
         }, "addresses"},
        {"the swap-balance account's Crypto card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inSwapBalanceAccount([&](TForm112* w) { cryptoCard(w->crypto, w->entry(account::Entry::Crypto), inside); });
         }, "addresses"},
        {"the deposit-distribution account's Crypto card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inDistributionAccount([&](TForm126* w) { cryptoCard(w->crypto, w->entry(account::Entry::Crypto), inside); });
         }, "addresses"},
        {"the safe box's EUR card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             auto* daily = platform::forms().get<TForm133>();
             auto* box = platform::forms().get<TForm136>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                               [box] { return box->cards->loadsRunning() == 0; }));
             // Opens the same form as the safe box's Crypto row but a different card, with its own
             // follower on the same read.
             eurCard(box->eur, box->menu.find(QStringLiteral("EUR")).caption, inside);
             EXPECT_TRUE(click(box->Label53));
         }, "addresses"},
        {"the swap-balance account's EUR card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inSwapBalanceAccount([&](TForm112* w) { eurCard(w->eur, w->entry(account::Entry::EUR).caption, inside); });
         }, "addresses"},
        {"the deposit-distribution account's EUR card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inDistributionAccount([&](TForm126* w) { eurCard(w->eur, w->entry(account::Entry::EUR).caption, inside); });
         }, "addresses"},
        {"the consumer account's Crypto deposit card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             auto* daily = platform::forms().get<TForm133>();
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             consumer_account::CryptoDepositCard* card = ca->cryptoDeposit;
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::CryptoDeposit).caption)) << said();
             ASSERT_TRUE(waitUntil([&] { return card->showAll.caption->isVisible() && !card->addressReading(); }, 20000))
                 << said();
             ASSERT_TRUE(testing_support::choose(card->ComboBox10, QStringLiteral("ETH")));
             // Choosing ETH may start another read of the address, so the wait is repeated;
             // checked at once, the card might still be in the middle of reading and show neither
             // the address nor the notice.
             ASSERT_TRUE(waitUntil([&] { return !card->addressReading(); }, 20000)) << said();
             settle();
             inside({card->followTimer,
                     [card] {
                         EXPECT_EQ(card->Memo2->toPlainText(), QString());
                         says(card->addressNotice, consumer_account::kAddressNotRead);
                     },
                     [card] {
                         EXPECT_NE(card->Memo2->toPlainText(), QString());
                         hidden(card->addressNotice);
                     }});
         }, "addresses"},
        {"automated trading's Deposit page, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inAutomatedTradingOptions([&](TForm102* options) {
                 ASSERT_TRUE(click(options->deposit.caption)) << said();
                 settle();
                 // The page has two followers of the same path, one for the crypto address and one
                 // for the payment reference on the second tab. This row takes the first and the
                 // next row the other, after changing tabs.
                 TFrame38* page = options->Frame381;
                 inside({page->cryptoFollowTimer,
                         [page] {
                             EXPECT_EQ(page->Edit3->text(), QString());
                             EXPECT_EQ(page->Edit3->placeholderText(), atopt::kAddressNotRead);
                         },
                         [page] { EXPECT_NE(page->Edit3->text(), QString()); }});
             });
         }, "addresses"},
        {"automated trading's Deposit page, the payment reference not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inAutomatedTradingOptions([&](TForm102* options) {
                 ASSERT_TRUE(click(options->deposit.caption)) << said();
                 settle();
                 TFrame38* page = options->Frame381;
                 ASSERT_TRUE(clickTab(page->PageControl1, 1));
                 settle();
                 // The tab is changed first, so that the reference is the part in view when the
                 // window is minimised, hidden and restored.
                 inside({page->referenceFollowTimer,
                         [page] {
                             EXPECT_EQ(page->RichEdit1->text(), QString());
                             EXPECT_EQ(page->RichEdit1->placeholderText(), atopt::kAddressNotRead);
                         },
                         [page] { EXPECT_NE(page->RichEdit1->text(), QString()); }});
             });
         }, "addresses"},
        {"the regular-savings deposit instructions, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             auto* rs = platform::forms().get<TForm74>();
             ASSERT_NO_FATAL_FAILURE(openRegularSavings());
             ASSERT_TRUE(click(rs->depositEntry.caption)) << said();
             settle();
             RegularSavingDepositPanel* panel = rs->depositPanel;
             inside({panel->followTimer,
                     [panel] {
                         // The message to the recipient stays empty without the deposit address,
                         // and the panel says why in a label of its own rather than in a
                         // placeholder.
                         EXPECT_EQ(panel->messageEdit->text(), QString());
                         says(panel->addressMissing, ::kAddressNotRead);
                     },
                     [panel] {
                         EXPECT_NE(panel->messageEdit->text(), QString());
                         hidden(panel->addressMissing);
                     }});
         }, "addresses"},
        {"the swap-balance statement, the currencies not read", then(failing("currencies"), currenciesPass),
         then(answering, currenciesPass),
         [&](const auto& inside) {
             onSwapBalanceToolbar([&](TForm109* toolbar) {
                 // The statement is opened from the toolbar, which first has to find the request
                 // it belongs to; opening it earlier would give a statement without one.
                 ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
                 ownStatement(toolbar, [&](TForm115* statement) {
                     inside({statement->followTimer,
                             [statement] {
                                 // The blockchain fees come with the currencies, so a failed read
                                 // of the currencies must refuse Confirm and give this reason in
                                 // full.
                                 EXPECT_EQ(statement->Label5->text(), QStringLiteral("The blockchain fees could not be read."));
                                 EXPECT_FALSE(statement->ConfirmEntry.caption->isEnabled());
                             },
                             [statement] {
                                 EXPECT_TRUE(statement->ConfirmEntry.caption->isEnabled()) << statement->Label5->text().toStdString();
                             }});
                 });
             });
         }},
        {"the free-trading desk's Withdraw, the currencies not read", then(failing("currencies"), currenciesPass),
         then(answering, currenciesPass),
         [&](const auto& inside) {
             auto* ft = platform::forms().get<TForm77>();
             ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ETH")));
             ASSERT_TRUE(clickTab(ft->PageControl1, 1));  // "Deposit - Withdraw"
             inside({ft->followTimer,
                     [&, ft] {
                         // A disabled command alone proves little, as other reasons can disable it
                         // too. Looking for the currencies' refusal among the alert's reasons ties
                         // it to the read that this row makes fail.
                         EXPECT_FALSE(ft->Label68->isEnabled());
                         EXPECT_TRUE(withdrawalAlert().contains(currenciesRefusal())) << withdrawalAlert().join(QLatin1Char('|')).toStdString();
                     },
                     [&, ft] {
                         // Enabled means that no other reason is left either, which is why the
                         // account was given 20 ETH before the table. The reasons are printed on
                         // failure to show which one remains.
                         EXPECT_TRUE(ft->Label68->isEnabled()) << withdrawalAlert().join(QLatin1Char('|')).toStdString();
                     }});
             EXPECT_TRUE(click(ft->closeEntry.caption));
         }},
        {"the holdings' Withdraw, the currencies not read", then(failing("currencies"), currenciesPass),
         then(answering, currenciesPass),
         [&](const auto& inside) {
             bool ran = false;
             // The holdings window is modal, and the fixture looks up what to do with it by its
             // name. The function runs within openHoldingsFromFreeTrading below and returns the
             // dialog's result; Rejected closes it without a choice being taken further.
             onModal[QStringLiteral("Form80")] = [&](QDialog* d) {
                 auto* holdings = static_cast<TForm80*>(d);
                 // Without an ETH row there is nothing to check. The early return leaves ran
                 // false, which the row reports after the dialog has closed.
                 if (!chooseHoldingsRow(holdings, QStringLiteral("ETH"))) return int(QDialog::Rejected);
                 ran = true;
                 settle();
                 inside({holdings->followTimer,
                         [&, holdings] {
                             EXPECT_FALSE(holdings->withdrawEntry.caption->isEnabled());
                             EXPECT_TRUE(holdings->restrictions.withdrawalReasons.contains(currenciesRefusal()))
                                 << holdings->restrictions.withdrawalReasons.join(QLatin1Char('|')).toStdString();
                         },
                         [holdings] {
                             EXPECT_TRUE(holdings->withdrawEntry.caption->isEnabled())
                                 << holdings->restrictions.withdrawalReasons.join(QLatin1Char('|')).toStdString();
                         }});
                 return int(QDialog::Rejected);
             };
             ASSERT_NO_FATAL_FAILURE(openHoldingsFromFreeTrading());
             // The handler refers to ran and inside, which end with this row. It has to be removed
             // before then, or a later opening of the same window would call it with references to
             // objects that are gone.
             onModal.erase(QStringLiteral("Form80"));
             EXPECT_TRUE(ran) << said();
         }},
        {"an account's Balance card, its coin's Withdraw, the currencies not read", then(failing("currencies"), currenciesPass),
         then(answering, currenciesPass),
         [&](const auto& inside) {
             auto* box = platform::forms().get<TForm136>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                               [box] { return box->cards->loadsRunning() == 0; }));
             account::AccountCards* cards = box->cards;
             // The Withdraw command applies to the chosen coin, so the row must be chosen first.
             // ETH is used because this account was given 20 of it before the table, so the unread
             // currencies are what stands in the way.
             ASSERT_NO_FATAL_FAILURE(chooseBalanceRow(cards, QStringLiteral("ETH")));
             settle();
             // The swap-balance and deposit-distribution accounts show the same card.
             inside({cards->followTimer,
                     [&, cards] {
                         EXPECT_FALSE(cards->withdrawCommand->isEnabled());
                         EXPECT_TRUE(cards->lastCheck.withdrawReasons.contains(currenciesRefusal()))
                             << cards->lastCheck.withdrawReasons.join(QLatin1Char('|')).toStdString();
                     },
                     [cards] {
                         EXPECT_TRUE(cards->withdrawCommand->isEnabled())
                             << cards->lastCheck.withdrawReasons.join(QLatin1Char('|')).toStdString();
                     },
                     {},
                     {platform::forms().get<TForm112>()->cards->followTimer,
                      platform::forms().get<TForm126>()->cards->followTimer}});
             EXPECT_TRUE(click(box->Label53));
         }},
        {"the consumer account's New payment, the blockchain fees missing",
         then(failing("currencies", SandboxTrap::missingKey(QStringLiteral("txFee"))), currenciesPass),
         then(answering, currenciesPass),
         [&](const auto& inside) {
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             // The trap here is not an error but a good answer without txFee, so the currencies
             // count as read and only the blockchain fee is missing. The card is filled in with a
             // coin and an amount so that it has a payment to work a fee out for.
             consumer_account::PaymentCard* pay = paymentCard(ca, QStringLiteral("BTC"), QStringLiteral("0.03"));
             settle();
             inside({pay->followTimer,
                     [pay] {
                         EXPECT_TRUE(pay->messages().contains(consumer_account::kBlockchainFeeNotRead))
                             << pay->messages().join(QLatin1Char('|')).toStdString();
                         EXPECT_EQ(pay->Label68->text(), QString());
                         EXPECT_FALSE(pay->addForSignature.caption->isEnabled());
                     },
                     [pay] {
                         // Asks just that the message on the fee is gone and a fee is shown. The
                         // card may have other messages about this payment, so neither an empty
                         // list nor an enabled command is demanded.
                         EXPECT_FALSE(pay->messages().contains(consumer_account::kBlockchainFeeNotRead))
                             << pay->messages().join(QLatin1Char('|')).toStdString();
                         EXPECT_NE(pay->Label68->text(), QString());
                     }});
         }},
        {"the consumer account's New encashment, the blockchain fees missing",
         then(failing("currencies", SandboxTrap::missingKey(QStringLiteral("txFee"))), currenciesPass),
         then(answering, currenciesPass),
         [&](const auto& inside) {
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             consumer_account::EncashmentCard* en = ca->encashment;
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::NewEncashment).caption)) << said();
             // Both lists must be filled and the controls enabled before a coin is chosen and an
             // amount typed; input given while the card is still loading could be refused or
             // overwritten.
             ASSERT_TRUE(waitUntil(
                 [en] { return en->ComboBox5->count() > 0 && en->ComboBox7->count() > 0 && en->controlsEnabled(); }, 20000))
                 << said();
             ASSERT_TRUE(testing_support::choose(en->ComboBox7, QStringLiteral("BTC")));
             ASSERT_TRUE(retype(en->NumberBox2, QStringLiteral("0.03")));
             settle();
             inside({en->followTimer,
                     [en] {
                         EXPECT_TRUE(en->checkMessages.contains(consumer_account::kBlockchainFeeNotRead))
                             << en->checkMessages.join(QLatin1Char('|')).toStdString();
                         // The fee label must be empty and not zero, as a zero would read as a
                         // payment that costs nothing.
                         EXPECT_EQ(en->LabelFee->text(), QString());
                     },
                     [en] {
                         EXPECT_FALSE(en->checkMessages.contains(consumer_account::kBlockchainFeeNotRead))
                             << en->checkMessages.join(QLatin1Char('|')).toStdString();
                         EXPECT_NE(en->LabelFee->text(), QString());
                     }});
         }},
    };
    // Gathers the names over the whole table, to be compared after the loop with the followers the
    // program really has.
    QStringList walked;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The order matters: traps go first so that the passes succeed, the passes put good data
        // into the caches, and onlyHub clears away the windows of the previous row. The failure is
        // set last, so that the new window is the one that meets it.
        ex.clearTraps();
        everyPass();
        onlyHub();
        row.fail();
        bool ran = false;
        row.open([&](const Shown& w) {
            ran = true;
            // Noted before any check, so a row that fails below is not reported a second time at
            // the end as a follower nobody walked.
            walked << followerOf(w.follow);
            for (const QTimer* same : w.same) walked << followerOf(same);
            ASSERT_NO_FATAL_FAILURE(w.marked());
            // Counts the boxes shown so far, those met while opening the window included. With 3
            // texts here, mid(3) at the end of the row gives just the ones that came later, and an
            // empty list if there were none.
            const qsizetype told = fakes().dialogs.texts().size();
            // The parent may be a card or a panel and not the window itself, so the widget is
            // passed on as it is. An ASSERT here leaves this lambda only, and the loop goes on to
            // the next row.
            auto* shown = qobject_cast<QWidget*>(w.follow->parent());
            ASSERT_TRUE(shown);
            // Asked while the window is still showing, as a modal window has to be hidden and
            // brought back in another way than an ordinary one.
            const bool modal = QApplication::activeModalWidget() != nullptr;
            const auto restored = [&] {
                settle();
                // A stopped timer could leave the window looking right just now, yet it would
                // never notice the next change of its read.
                EXPECT_TRUE(w.follow->isActive()) << "the follower stopped at the restore";
                if (w.settled) EXPECT_TRUE(w.settled()) << said();
                // Settles a second time because the end of the window's own check can itself queue
                // work, such as filling in labels, that the checks after this depend on.
                settle();
            };
            {
                SCOPED_TRACE("minimised and restored while the read fails");
                ASSERT_TRUE(testing_support::minimiseAndRestore(shown));
                restored();
                // The restore's tick has read again and failed again. The mark has to survive
                // that, and a tick that cleared it before knowing the answer would be caught here.
                ASSERT_NO_FATAL_FAILURE(w.marked());
            }
            {
                SCOPED_TRACE("hidden to the tray, the read answering meanwhile, and restored from its icon");
                // The answer is put in place, and a shared read's pass run, before the window goes
                // to the tray. The window itself has not looked again yet; that is left to the
                // tick at the restore.
                row.answer();
                // Declared before turn, so it is destroyed after it. That order matters for the
                // delayed stop below, which uses this pointer.
                std::unique_ptr<testing_support::HeldRead> late;
                bool held = false;
                // The context of the delayed stop. Qt drops a pending single shot when its context
                // object is destroyed, so the stop cannot run after this block has ended and late
                // is gone.
                QObject turn;
                if (row.reads) {
                    late = std::make_unique<testing_support::HeldRead>(ex, ex.path(QString::fromLatin1(row.reads)), [&] {
                        // Later reads of the same path may arrive before the hold has been lifted;
                        // the flag makes sure that the check and the stop are done for the first
                        // one alone.
                        if (held) return;
                        held = true;
                        // The row's whole check for a current window must fail at this moment. If
                        // it passed, the window would have dropped its mark at the restore without
                        // waiting for the read, or the check would be too weak to tell the two
                        // states apart.
                        EXPECT_FALSE(passes(w.current)) << "current before its read answered";
                        // Only the restore's read is held: the window's reads after its answer go through.
                        QTimer::singleShot(0, &turn, [&] { late->stop(); });
                    });
                    // Armed before the window is hidden, so that the first read after the restore
                    // is already caught.
                    late->arm();
                }
                ASSERT_NO_FATAL_FAILURE(toTrayAndBack(modal));
                if (late) {
                    // Shows that the restore really led to a read. Without this, a window that
                    // became current in some other way would pass, and a follower that waited for
                    // its next regular tick would go unnoticed.
                    EXPECT_TRUE(waitUntil([&] { return held; }, 10000)) << "no read of " << row.reads << " at the restore";
                    // Lifts the hold whether or not the delayed stop has run yet, and also when no
                    // read came, so that the wait in restored is not spent on an answer that is
                    // still held back.
                    late->stop();
                }
                restored();
                ASSERT_NO_FATAL_FAILURE(w.current());
            }
            EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList()) << "a box meanwhile";
        });
        // Catches a row whose window never opened or whose helper returned early, which would
        // otherwise pass with no check made.
        EXPECT_TRUE(ran) << said();
    }
    ex.clearTraps();

    // Every follower of a failed read of the program's windows is walked
    // here, once for each kind of view that has one (the same card or panel
    // in another window follows its read as the walked one does); a view
    // built later with a follower of its own is found too.
    QStringList notWalked;
    // Compares by kind and not by timer, so a single walked Crypto card stands for that card in
    // each window that holds it. A follower with another object name, or under another view, gives
    // a new key and needs a row or an entry in same.
    for (QTimer* timer : followTimersOf(FollowTable::ReadsAnswerAgain))
        if (!walked.contains(followerOf(timer)))
            notWalked << testing_support::followerKey(timer) + QStringLiteral(" (") + followerOf(timer) + QLatin1Char(')');
    // The message gives both the timer's own key and the kind used for the comparison, so that one
    // can find the window and see which name the table lacks.
    EXPECT_TRUE(notWalked.isEmpty()) << "followers of a failed read the table does not walk: "
                                     << notWalked.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace apptest
