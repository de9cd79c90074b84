// A window that refuses a command or marks what it shows because a read
// failed follows that read while it shows: once the read answers again, the
// window is current, its command offered, within one pass of the read and
// one tick of the window's follower, with no click and no reopening. One row
// per such window, each opened as the demo investor opens it while its read
// fails (the sandbox answering 500, or an answer lacking what the window
// needs); the read then answers, its pass runs (a shared read's), the
// follower ticks, and nothing said by a box meanwhile. A follower that reads
// again by itself what failed, in a window the table does not walk, fails
// the table's own check.
#include "journeys_fixture.h"

#include "analytics/at_deposit_page.h"
#include "analytics/monthly_report_window.h"
#include "consumer_account/monthly_fee_card.h"
#include "core/window_read.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/crypto_deposit_window.h"
#include "products/account_crypto_card.h"
#include "products/regular_saving_panels.h"
#include "shell/product_menu_windows.h"
#include "products/deposit_distribution_window.h"
#include "products/safe_box_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/deposit_addresses_window.h"
#include "funds/withdrawal_fee.h"
#include "platform/read_state.h"
#include "shell/calculator_window.h"
#include "shell/fees_window.h"

#include <QLineEdit>
#include <QRadioButton>
#include <qcustomplot.h>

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
    QTimer* follow = nullptr;        // the window's follower
    std::function<void()> marked;    // what it shows and refuses while the read fails
    std::function<void()> current;   // current again, its command offered
    std::function<bool()> settled;   // after the tick: the window's own check ended (the follower's reads wait by themselves)
};

// A follower by the kind of view it follows a read for, the nearest of its
// owners that is a view of the program ("account::CryptoCard.CryptoFollowTimer").
QString followerOf(const QTimer* timer) {
    const auto kind = [](const QObject* o) {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(*o).name(), nullptr, nullptr, &status),
                                                    std::free);
        return QString::fromLatin1(status == 0 ? name.get() : typeid(*o).name());
    };
    QString owner;
    for (const QObject* o = timer->parent(); o; o = o->parent()) {
        owner = kind(o);
        const bool qtsOwn = owner.startsWith(QLatin1Char('Q')) && !owner.contains(QLatin1String("::"));
        if (!qtsOwn) break;
    }
    return owner + QLatin1Char('.') + timer->objectName();
}

class ReadsAnswerAgain : public Journeys {
protected:
    void onGet(const QString& relative, SandboxTrap trap) {
        trap.method = "GET";
        ex.setTrap(ex.path(relative), trap);
    }
    static void currenciesPass() { exchange::RefreshCurrencies(exchange::ExchangeCaches::current()); }
    static void tickersPass() { exchange::RefreshTickers(exchange::ExchangeCaches::current()); }
    static void marketsPass() { exchange::RefreshMarkets(exchange::ExchangeCaches::current()); }
    static void everyPass() {
        currenciesPass();
        tickersPass();
        marketsPass();
    }
    static void hidden(const QWidget* note) { EXPECT_TRUE(note->isHidden()) << note->objectName().toStdString(); }
    static void says(const QLabel* note, const QString& start) {
        EXPECT_FALSE(note->isHidden()) << note->objectName().toStdString();
        EXPECT_TRUE(note->text().startsWith(start)) << note->text().toStdString();
    }
};

TEST_F(ReadsAnswerAgain, ARefusalOrMarkForAFailedReadEndsWithinOnePassOfItsAnswer) {
    // The password with the safe-box extension opens the safe box too.
    signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7"));
    ASSERT_FALSE(HasFatalFailure());
    ex.exchange().setBalance(testing_support::demoSandboxAccount(1).key, QStringLiteral("LTC"), Decimal(20), Decimal(20));
    auto* utilities = platform::forms().get<TForm141>();
    const auto fromUtilities = [&](platform::MenuEntry TForm141::*command, QWidget* window) {
        if (!utilities->isVisible()) {
            ASSERT_TRUE(click(hub->utilities.caption)) << said();
            ASSERT_TRUE(waitUntil([&] { return utilities->isVisible(); }, 10000));
        }
        ASSERT_TRUE(click((utilities->*command).caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }, 10000)) << said();
        settle();
    };
    const auto failing = [&](const char* relative, SandboxTrap trap = SandboxTrap::answer(500)) {
        return [this, relative, trap] { onGet(QString::fromLatin1(relative), trap); };
    };
    const auto then = [](std::function<void()> first, std::function<void()> second) {
        return [first, second] {
            first();
            second();
        };
    };
    const auto answering = [this] { ex.clearTraps(); };
    // The regular-savings window opened from Investment solutions, unless it shows.
    const auto openRegularSavings = [&] {
        auto* investment = platform::forms().get<TForm132>();
        auto* rs = platform::forms().get<TForm74>();
        if (!rs->isVisible())
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->regularSaving, rs));
    };
    // An account window's Crypto card chosen by its menu entry, on ETH.
    const auto cryptoCard = [&](account::CryptoCard* crypto, const platform::MenuEntry& entry,
                                const std::function<void(const Shown&)>& inside) {
        ASSERT_TRUE(click(entry.caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return crypto->ComboBox1->count() > 1; }, 20000)) << said();
        ASSERT_TRUE(testing_support::choose(crypto->ComboBox1, QStringLiteral("ETH")));
        settle();
        inside({crypto->followTimer,
                [crypto] {
                    EXPECT_EQ(crypto->Memo2->toPlainText(), QString());
                    EXPECT_EQ(crypto->Memo2->placeholderText(), account::kAddressNotRead);
                },
                [crypto] {
                    EXPECT_NE(crypto->Memo2->toPlainText(), QString());
                    EXPECT_TRUE(crypto->copyAddress->isVisible());
                }});
    };
    const struct Row {
        const char* name;
        std::function<void()> fail;    // the read fails (and its pass runs, a shared read's)
        std::function<void()> answer;  // it answers again (and its pass runs)
        std::function<void(const std::function<void(const Shown&)>&)> open;  // opened while it fails
    } rows[] = {
        {"the regular-savings withdrawal, its balance's prices not read", failing("markets/tickers*"), answering,
         [&](const auto& inside) {
             withdrawFromRegularSavings([&](TForm75* w) {
                 inside({w->followTimer,
                         [w] {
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
                             EXPECT_EQ(w->Label24->text(), withdrawal::kFeeNotComputed);
                             EXPECT_EQ(w->Label26->text(), QString());
                             EXPECT_FALSE(w->send.caption->isEnabled());
                         },
                         [w] {
                             EXPECT_EQ(w->Label24->text(), QString());
                             EXPECT_TRUE(w->serviceFee().has_value());
                             EXPECT_EQ(w->Label26->text(), MyFloatToStr(w->serviceFee().value_or(Decimal(-1))));
                             EXPECT_EQ(platform::figureState(w->Label26), FigureState::Current);
                             EXPECT_TRUE(w->shareButtons[3]->isChecked());
                             EXPECT_TRUE(w->send.caption->isEnabled());
                         }});
             });
         }},
        {"the free-trading withdrawal, its balance not read", [] {}, answering,
         [&](const auto& inside) {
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
                                 EXPECT_EQ(w->MaxQuantity, QStringLiteral("20"));
                                 EXPECT_EQ(w->amount(), Decimal(20));  // the 100 % chosen, of the balance read now
                                 EXPECT_TRUE(w->send.caption->isEnabled());
                             }});
                 },
                 [&] { onGet(QStringLiteral("balances"), SandboxTrap::answer(500)); });
         }},
        {"automated trading's profit withdrawal, its prices not read", [] {}, answering,
         [&](const auto& inside) {
             withdrawProfit(
                 [&](TForm49* w) {
                     inside({w->followTimer,
                             [w] {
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
                         says(book->ownNote, QStringLiteral("The addresses could not be read."));
                         EXPECT_TRUE(book->ownCurrencies().isEmpty());
                     },
                     [book] {
                         hidden(book->ownNote);
                         EXPECT_FALSE(book->ownCurrencies().isEmpty());
                     }});
             EXPECT_TRUE(click(book->closeEntry.caption));
         }},
        {"the blockchain fees, the prices not read", failing("markets/tickers"), answering,
         [&](const auto& inside) {
             auto* fees = platform::forms().get<TForm51>();
             ASSERT_NO_FATAL_FAILURE(fromUtilities(&TForm141::Fees, fees));
             inside({fees->followTimer,
                     [fees] {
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
             inside({fees->followTimer,
                     [fees] { says(fees->pricesNote, QStringLiteral("The currencies could not be read; shown as read at ")); },
                     [fees] { hidden(fees->pricesNote); }});
             EXPECT_TRUE(click(fees->closeEntry.caption));
         }},
        {"the calculator, the prices not read", failing("markets/tickers"), answering,
         [&](const auto& inside) {
             auto* calculator = platform::forms().get<TForm108>();
             ASSERT_NO_FATAL_FAILURE(fromUtilities(&TForm141::Calculator, calculator));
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
        {"the monthly fee window, the prices of the fee not current", then(failing("markets/tickers"), tickersPass),
         then(answering, tickersPass),
         [&](const auto& inside) {
             auto* ft = platform::forms().get<TForm77>();
             ASSERT_NO_FATAL_FAILURE(openFreeTrading());
             inModal<TForm88>(
                 QStringLiteral("Form88"), [&] { EXPECT_TRUE(click(ft->monthlyFee.caption)) << said(); },
                 [&](TForm88* w) {
                     inside({w->followTimer,
                             [w] {
                                 EXPECT_EQ(platform::figureState(w->Label9), FigureState::NotCurrent);
                                 says(w->feeNote, QStringLiteral("The prices of the fee could not be read; shown as read at "));
                             },
                             [this, w] {
                                 EXPECT_EQ(platform::figureState(w->Label9), FigureState::Current);
                                 hidden(w->feeNote);
                                 // A fee shown as current is marked at the next tick once the read fails again.
                                 onGet(QStringLiteral("markets/tickers"), SandboxTrap::answer(500));
                                 tickersPass();
                                 ASSERT_NO_FATAL_FAILURE(runningTimerFires(w->followTimer));
                                 EXPECT_EQ(platform::figureState(w->Label9), FigureState::NotCurrent);
                                 says(w->feeNote, QStringLiteral("The prices of the fee could not be read; shown as read at "));
                                 ex.clearTraps();
                                 tickersPass();
                                 ASSERT_NO_FATAL_FAILURE(runningTimerFires(w->followTimer));
                                 EXPECT_EQ(platform::figureState(w->Label9), FigureState::Current);
                             }});
                 });
         }},
        {"the consumer account's Monthly fee card, its balance not read", failing("balances"), answering,
         [&](const auto& inside) {
             auto* daily = platform::forms().get<TForm133>();
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             consumer_account::MonthlyFeeCard* card = ca->monthlyFee;
             const auto checked = [card] { return card->checksFinished() == card->checksStarted(); };
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::MonthlyFee).caption)) << said();
             ASSERT_TRUE(waitUntil(checked, 20000)) << said();
             settle();
             inside({card->followTimer,
                     [card] {
                         EXPECT_EQ(card->Label200->text(), QString());
                         says(card->balanceNote, QStringLiteral("The balance could not be read."));
                     },
                     [card] {
                         EXPECT_EQ(platform::figureState(card->Label200), FigureState::Current);
                         hidden(card->balanceNote);
                     },
                     [checked] { return waitUntil(checked, 20000); }});
         }},
        {"the regular-savings Balance card, its read failed", failing("balances"), answering,
         [&](const auto& inside) {
             auto* rs = platform::forms().get<TForm74>();
             ASSERT_NO_FATAL_FAILURE(openRegularSavings());
             ASSERT_TRUE(click(rs->balanceEntry.caption)) << said();
             settle();
             inside({rs->balanceFollowTimer,
                     [rs] { says(rs->balanceNote, QStringLiteral("The balances could not be read.")); },
                     [rs] {
                         hidden(rs->balanceNote);
                         EXPECT_EQ(platform::figureState(rs->balanceLabel), FigureState::Current);
                     }});
         }},
        {"the regular-savings withdrawal preview, its list not read", failing("withdrawals/closed"), answering,
         [&](const auto& inside) {
             auto* rs = platform::forms().get<TForm74>();
             ASSERT_NO_FATAL_FAILURE(openRegularSavings());
             ASSERT_TRUE(click(rs->withdrawalPreviewEntry.caption)) << said();
             settle();
             inside({rs->previewFollowTimer,
                     [rs] { says(rs->withdrawalsNote, QStringLiteral("The withdrawals could not be read")); },
                     [rs] { hidden(rs->withdrawalsNote); }});
         }},
        {"the deposit addresses, their read failed", failing("addresses"), answering,
         [&](const auto& inside) {
             auto* daily = platform::forms().get<TForm133>();
             auto* ca = platform::forms().get<TForm94>();
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
             consumer_account::CryptoDepositCard* card = ca->cryptoDeposit;
             ASSERT_TRUE(click(ca->entry(consumer_account::Entry::CryptoDeposit).caption)) << said();
             ASSERT_TRUE(waitUntil([&] { return card->showAll.caption->isVisible(); }, 20000)) << said();
             settle();
             inModal<TForm82>(
                 QStringLiteral("Form82"), [&] { EXPECT_TRUE(click(card->showAll.caption)) << said(); },
                 [&](TForm82* w) {
                     inside({w->followTimer,
                             [w] {
                                 EXPECT_EQ(w->StringGrid1->rowCount(), 0);
                                 says(w->addressesNote, QStringLiteral("The deposit addresses could not be read."));
                             },
                             [w] {
                                 EXPECT_GT(w->StringGrid1->rowCount(), 0);
                                 hidden(w->addressesNote);
                             }});
                 });
         }},
        {"the partners' offered addresses, their read failed", failing("addresses"), answering,
         [&](const auto& inside) {
             TForm93* partners = openPartners();
             ASSERT_FALSE(HasFailure());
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
         }},
        {"free trading's crypto deposit window, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inFreeTradingDeposit(QStringLiteral("ADA"), [&](TForm81* w) {
                 settle();
                 inside({w->followTimer,
                         [w] {
                             EXPECT_EQ(w->Edit1->text(), QString());
                             EXPECT_EQ(w->Edit1->placeholderText(), funds::kAddressNotRead);
                         },
                         [w] {
                             EXPECT_NE(w->Edit1->text(), QString());
                             EXPECT_TRUE(w->CopyAddress->isVisible());
                         }});
             });
         }},
        {"the safe box's Crypto card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             auto* daily = platform::forms().get<TForm133>();
             auto* box = platform::forms().get<TForm136>();
             // The safe box's account holds an ETH address, to be shown once read.
             ex.exchange().addAddress(testing_support::demoSandboxAccount(5).key, QStringLiteral("ETH"),
                                      QStringLiteral("0x5afeb0c5afeb0c5afeb0c5afeb0c5afeb0c5afe0"));
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->safeBox, box,
                                               [box] { return box->cards->loadsRunning() == 0; }));
             cryptoCard(box->crypto, box->menu.find(QStringLiteral("Crypto")), inside);
             EXPECT_TRUE(click(box->Label53));
         }},
        {"the swap-balance account's Crypto card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inSwapBalanceAccount([&](TForm112* w) { cryptoCard(w->crypto, w->entry(account::Entry::Crypto), inside); });
         }},
        {"the deposit-distribution account's Crypto card, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inDistributionAccount([&](TForm126* w) { cryptoCard(w->crypto, w->entry(account::Entry::Crypto), inside); });
         }},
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
         }},
        {"automated trading's Deposit page, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inAutomatedTradingOptions([&](TForm102* options) {
                 ASSERT_TRUE(click(options->deposit.caption)) << said();
                 settle();
                 TFrame38* page = options->Frame381;
                 inside({page->cryptoFollowTimer,
                         [page] {
                             EXPECT_EQ(page->Edit3->text(), QString());
                             EXPECT_EQ(page->Edit3->placeholderText(), atopt::kAddressNotRead);
                         },
                         [page] { EXPECT_NE(page->Edit3->text(), QString()); }});
             });
         }},
        {"automated trading's Deposit page, the payment reference not read", failing("addresses"), answering,
         [&](const auto& inside) {
             inAutomatedTradingOptions([&](TForm102* options) {
                 ASSERT_TRUE(click(options->deposit.caption)) << said();
                 settle();
                 TFrame38* page = options->Frame381;
                 ASSERT_TRUE(clickTab(page->PageControl1, 1));
                 settle();
                 inside({page->referenceFollowTimer,
                         [page] {
                             EXPECT_EQ(page->RichEdit1->text(), QString());
                             EXPECT_EQ(page->RichEdit1->placeholderText(), atopt::kAddressNotRead);
                         },
                         [page] { EXPECT_NE(page->RichEdit1->text(), QString()); }});
             });
         }},
        {"the regular-savings deposit instructions, the address not read", failing("addresses"), answering,
         [&](const auto& inside) {
             auto* rs = platform::forms().get<TForm74>();
             ASSERT_NO_FATAL_FAILURE(openRegularSavings());
             ASSERT_TRUE(click(rs->depositEntry.caption)) << said();
             settle();
             RegularSavingDepositPanel* panel = rs->depositPanel;
             inside({panel->followTimer,
                     [panel] {
                         EXPECT_EQ(panel->messageEdit->text(), QString());
                         says(panel->addressMissing, ::kAddressNotRead);
                     },
                     [panel] {
                         EXPECT_NE(panel->messageEdit->text(), QString());
                         hidden(panel->addressMissing);
                     }});
         }},
        {"the swap-balance statement, the currencies not read", then(failing("currencies"), currenciesPass),
         then(answering, currenciesPass),
         [&](const auto& inside) {
             onSwapBalanceToolbar([&](TForm109* toolbar) {
                 ASSERT_TRUE(waitUntil([&] { return toolbar->request.found; }, 20000)) << said();
                 ownStatement(toolbar, [&](TForm115* statement) {
                     inside({statement->followTimer,
                             [statement] {
                                 EXPECT_EQ(statement->Label5->text(), QStringLiteral("The blockchain fees could not be read."));
                                 EXPECT_FALSE(statement->ConfirmEntry.caption->isEnabled());
                             },
                             [statement] {
                                 EXPECT_TRUE(statement->ConfirmEntry.caption->isEnabled()) << statement->Label5->text().toStdString();
                             }});
                 });
             });
         }},
    };
    QStringList walked;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ex.clearTraps();
        everyPass();
        onlyHub();
        row.fail();
        bool ran = false;
        row.open([&](const Shown& w) {
            ran = true;
            walked << followerOf(w.follow);
            ASSERT_NO_FATAL_FAILURE(w.marked());
            const qsizetype told = fakes().dialogs.texts().size();
            row.answer();
            ASSERT_NO_FATAL_FAILURE(runningTimerFires(w.follow));
            if (w.settled) EXPECT_TRUE(w.settled()) << said();
            settle();
            ASSERT_NO_FATAL_FAILURE(w.current());
            EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList()) << "a box meanwhile";
        });
        EXPECT_TRUE(ran) << said();
    }
    ex.clearTraps();

    // Every follower of the program's windows that reads again by itself what
    // failed is walked here, once for each kind of view that has one (the
    // same card or panel in another window follows its read as the walked
    // one does); a view built later with a follower of its own is found too.
    QStringList notWalked;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (QTimer* timer : window->findChildren<QTimer*>())
            if (workers::readsAgainWhileShown(timer) && !walked.contains(followerOf(timer)))
                notWalked << testing_support::followerKey(timer) + QStringLiteral(" (") + followerOf(timer) + QLatin1Char(')');
    EXPECT_TRUE(notWalked.isEmpty()) << "followers of a failed read the table does not walk: "
                                     << notWalked.join(QLatin1Char(' ')).toStdString();
}

} // namespace
} // namespace apptest
