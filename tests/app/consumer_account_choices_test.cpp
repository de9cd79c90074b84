// The consumer account's choices never wait for the exchange or the
// database: a coin, a partner, a destination, an encasher, the History
// card's filters and its date picker are looks at what the cards hold, or
// start a read off the window thread whose answer shows when it comes. Each
// row makes the choice on the shown window as the investor makes it (an
// arrow key, a click, a keystroke) while the read it may start is held at
// the exchange (or at its statement): the choice shows at once, the figures
// it reads once the read answers, and a choice that reads nothing asks
// nothing. (The test main fails any test whose choice read on the window
// thread.)
#include "journeys_fixture.h"

#include "consumer_account/consumer_account_window.h"
#include "consumer_account/deposit_cards.h"
#include "consumer_account/encashment_card.h"
#include "consumer_account/history_card.h"
#include "consumer_account/payment_card.h"
#include "core/cipher.h"
#include "core/investor.h"
#include "core/schema.h"
#include "core/window_read.h"
#include "support/held_statement.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>

#include <memory>

namespace apptest {
namespace {

using consumer_account::Entry;
using testing_support::key;
using testing_support::SandboxTrap;

// One choice as the row leaves its card, ready for it.
struct Choice {
    std::function<void()> make;      // the investor's key or click
    std::function<void()> shown;     // what shows at once, the read still held
    std::function<void()> answered;  // once the read answered
};

class ConsumerAccountChoices : public Journeys {
protected:
    bool asked(const QString& relative, qsizetype from) const {
        const QList<testing_support::SandboxRequest> all = ex.requests();
        for (qsizetype i = from; i < all.size(); ++i)
            if (all[i].method == "GET" && all[i].path == ex.path(relative)) return true;
        return false;
    }
    // The card of `entry` chosen through its caption, its reads answered.
    void openCard(TForm94* ca, Entry entry) {
        ASSERT_TRUE(click(ca->entry(entry).caption)) << said();
        settle();
        // Its reads answered, and its workers ended (the crypto deposit card's coin list is a worker's pass).
        ASSERT_TRUE(waitUntil([&] { return workers::WindowReadsInFlight() == 0 && running->PocetVlaken.load() == 0; },
                              20000))
            << said();
        settle();
    }
    // The focus taken to `control` by Tab, as the investor reaches it before his keys.
    static void focusOn(QWidget* control) {
        EXPECT_TRUE(testing_support::bringToFront(control));
        EXPECT_TRUE(testing_support::tabInto(control));
    }
    // The next entry of a box chosen by keys: its list opened by a click,
    // the arrow key down, Return.
    static void nextByKeys(QComboBox* box) {
        EXPECT_TRUE(click(box));
        EXPECT_TRUE(box->view()->isVisible()) << "the list of the box did not open";
        EXPECT_TRUE(key(box->view(), Qt::Key_Down));
        EXPECT_TRUE(key(box->view(), Qt::Key_Return));
    }
    static QStringList items(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    // New encashment with 0.5 of a coin after the first typed, then an
    // encasher chosen: the next one by its arrow key (0.5 LTC), or the one
    // chosen again (0.5 ETH to the second of the investor's two ETH
    // addresses). The coins are the investor's own addresses, whoever
    // encashes: the coin, its address and the amount stay.
    Choice encasherChosen(TForm94* ca, bool again) {
        openCard(ca, Entry::NewEncashment);
        consumer_account::EncashmentCard* card = ca->encashment;
        EXPECT_TRUE(waitUntil([card] { return card->ComboBox5->count() == 2 && card->ComboBox7->count() > 0; }, 20000))
            << said();
        const QStringList coins = items(card->ComboBox7);
        const int coin = again ? int(coins.lastIndexOf(QStringLiteral("ETH"))) : int(coins.indexOf(QStringLiteral("LTC")));
        EXPECT_GT(coin, 0) << coins.join(QLatin1Char('|')).toStdString();
        if (again) EXPECT_LT(coins.indexOf(QStringLiteral("ETH")), coin) << "the demo has two ETH addresses";
        EXPECT_TRUE(testing_support::choose(card->ComboBox7, coin));
        EXPECT_TRUE(retype(card->NumberBox2, QStringLiteral("0.5")));
        settle();
        const QString address = card->Label101->text();
        EXPECT_EQ(address, again ? QStringLiteral("0xca00demo000000000000000000000000000000a2")
                                 : QStringLiteral("ltc1qdemo0consumer0account0000000000"));
        const QString chosen =
            again ? card->ComboBox5->currentText() : card->ComboBox5->itemText(card->ComboBox5->currentIndex() + 1);
        const auto kept = [card, chosen, coins, coin, address] {
            EXPECT_EQ(card->ComboBox5->currentText(), chosen);
            EXPECT_EQ(items(card->ComboBox7), coins);
            EXPECT_EQ(card->ComboBox7->currentIndex(), coin) << "the coin changed under the amount";
            EXPECT_EQ(card->amount(), *Decimal::parse(u"0.5"));
            // The investor's own address of the coin chosen to encash to.
            EXPECT_EQ(card->Label101->text(), address);
        };
        return Choice{[card, again, chosen] {
                          if (again) EXPECT_TRUE(testing_support::choose(card->ComboBox5, chosen));
                          else nextByKeys(card->ComboBox5);
                      },
                      [card, kept] {
                          kept();
                          EXPECT_FALSE(card->addressesReading());
                      },
                      kept};
    }
};

TEST_F(ConsumerAccountChoices, EachChoiceShowsAtOnceAndWhatItReadsWhenItAnswers) {
    // Oskar lets the demo encash as Paula does: New encashment lists two encashers.
    run(QStringLiteral("update %1 set c4=? where c3=? and c2=?").arg(db::Schema::physicalName(QStringLiteral("Partners"))),
        {Encipher(QStringLiteral("true")), investor::loginKey(QStringLiteral("oskar")), QStringLiteral("DEMO0001")});
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    ASSERT_NE(ca, nullptr);

    const struct Row {
        const char* name;
        // The exchange's path held while the choice is made; `reads`: the
        // choice reads it (off the window thread), or reads nothing.
        const char* read;
        bool reads;
        std::function<Choice()> open;
        // A text of the database statement the choice reads instead, held there.
        QString statement = {};
    } rows[] = {
        {"crypto deposit: the next coin by its arrow key", "addresses", false,
         [&] {
             openCard(ca, Entry::CryptoDeposit);
             consumer_account::CryptoDepositCard* card = ca->cryptoDeposit;
             EXPECT_GE(card->ComboBox10->count(), 2);
             const QString next = card->ComboBox10->itemText(card->ComboBox10->currentIndex() + 1);
             return Choice{[card] { nextByKeys(card->ComboBox10); },
                           [card, next] {
                               // The account's addresses and the minimums were read with the card.
                               EXPECT_EQ(card->Label236->text(), next);
                               EXPECT_FALSE(card->addressReading());
                               EXPECT_NE(card->Label242->text(), QStringLiteral("Minimal deposit = "));
                           },
                           [card, next] { EXPECT_EQ(card->Label236->text(), next); }};
         }},
        {"new payment: the next partner by its arrow key", "addresses", true,
         [&] {
             openCard(ca, Entry::NewPayment);
             consumer_account::PaymentCard* pay = ca->payment;
             EXPECT_GE(pay->ComboBox1->count(), 2);
             EXPECT_EQ(pay->ComboBox1->currentIndex(), 0);
             const QString next = pay->ComboBox1->itemText(1);
             return Choice{[pay] { nextByKeys(pay->ComboBox1); },
                           [pay, next] {
                               EXPECT_EQ(pay->ComboBox1->currentText(), next);
                               // The partner's coins are on their way: none listed, nothing to pay.
                               EXPECT_TRUE(pay->addressesReading());
                               EXPECT_EQ(pay->ComboBox2->count(), 0);
                               EXPECT_FALSE(pay->addForSignature.caption->isEnabled());
                           },
                           [pay, next] {
                               EXPECT_EQ(pay->ComboBox1->currentText(), next);
                               EXPECT_FALSE(pay->addressesReading());
                               EXPECT_GT(pay->ComboBox2->count(), 0);
                               EXPECT_FALSE(pay->Edit15->text().isEmpty());
                           }};
         }},
        {"new payment: a destination by its caption", "addresses", true,
         [&] {
             openCard(ca, Entry::NewPayment);
             consumer_account::PaymentCard* pay = ca->payment;
             // From an external payment (its coins listed at once) back to the partner.
             EXPECT_TRUE(click(pay->kinds[consumer_account::External].caption));
             EXPECT_EQ(ca->PaymentIndex, consumer_account::External);
             return Choice{[pay] { EXPECT_TRUE(click(pay->kinds[consumer_account::Partner].caption)); },
                           [ca, pay] {
                               EXPECT_EQ(ca->PaymentIndex, consumer_account::Partner);
                               EXPECT_TRUE(pay->addressesReading());
                               EXPECT_EQ(pay->ComboBox2->count(), 0);
                               EXPECT_FALSE(pay->addForSignature.caption->isEnabled());
                           },
                           [ca, pay] {
                               EXPECT_EQ(ca->PaymentIndex, consumer_account::Partner);
                               EXPECT_FALSE(pay->addressesReading());
                               EXPECT_GT(pay->ComboBox2->count(), 0);
                               EXPECT_FALSE(pay->Edit15->text().isEmpty());
                           }};
         }},
        {"new payment: the next coin by its arrow key", "balances", true,
         [&] {
             openCard(ca, Entry::NewPayment);
             consumer_account::PaymentCard* pay = ca->payment;
             EXPECT_GE(pay->ComboBox2->count(), 2);
             const QString next = pay->ComboBox2->itemText(pay->ComboBox2->currentIndex() + 1);
             return Choice{[pay] { nextByKeys(pay->ComboBox2); },
                           [pay, next] {
                               EXPECT_EQ(pay->coin(), next);
                               // Its balance and reserved balance are on their way: not shown as read.
                               EXPECT_EQ(pay->balanceState(), consumer_account::BalanceState::Reading);
                               EXPECT_TRUE(pay->Label66->text().isEmpty());
                               EXPECT_TRUE(pay->Label67->text().isEmpty());
                           },
                           [pay, next] {
                               EXPECT_EQ(pay->coin(), next);
                               EXPECT_EQ(pay->balanceState(), consumer_account::BalanceState::Known);
                               EXPECT_FALSE(pay->Label66->text().isEmpty());
                               EXPECT_FALSE(pay->Label67->text().isEmpty());
                           }};
         }},
        {"new encashment: the next encasher by its arrow key", "addresses", false,
         [&] { return encasherChosen(ca, false); }},
        {"new encashment: the same encasher chosen again", "addresses", false,
         [&] { return encasherChosen(ca, true); }},
        {"history: the date picker, a keystroke", "", false,
         [&] {
             openCard(ca, Entry::History);
             consumer_account::HistoryCard* history = ca->history;
             if (history->filterRow->isHidden()) EXPECT_TRUE(click(history->filterEntry.caption));
             const QDate before = history->DatePicker1->date();
             const int listings = history->listings();
             focusOn(history->DatePicker1);  // its first section: the month
             return Choice{[history] { EXPECT_TRUE(key(history->DatePicker1, Qt::Key_Down)); },
                           [history, before, listings] {
                               EXPECT_NE(history->DatePicker1->date(), before);
                               EXPECT_EQ(history->listings(), listings);  // its listing is on its way
                           },
                           [history, listings] { EXPECT_EQ(history->listings(), listings + 1); }};
         },
         QStringLiteral("c41,c42,c43,c44,c45,c46 from")},
        {"history: the direction by its arrow key", "", false,
         [&] {
             openCard(ca, Entry::History);
             consumer_account::HistoryCard* history = ca->history;
             if (history->filterRow->isHidden()) EXPECT_TRUE(click(history->filterEntry.caption));
             const int listings = history->listings();
             return Choice{[history] { nextByKeys(history->ComboBox6); },
                           [history, listings] {
                               EXPECT_EQ(history->ComboBox6->currentIndex(), 1);
                               EXPECT_EQ(history->listings(), listings);
                           },
                           [history, listings] { EXPECT_EQ(history->listings(), listings + 1); }};
         },
         QStringLiteral("c41,c42,c43,c44,c45,c46 from")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ex.clearTraps();
        const Choice choice = row.open();
        ASSERT_FALSE(HasFatalFailure());
        settle();
        const qsizetype from = ex.requests().size();
        std::unique_ptr<testing_support::HeldStatement> statement;
        if (!row.statement.isEmpty()) {
            statement = std::make_unique<testing_support::HeldStatement>(database(), row.statement);
        } else {
            SandboxTrap hold = SandboxTrap::hold();
            hold.method = "GET";
            ex.setTrap(ex.path(QString::fromLatin1(row.read)), hold);
        }
        ASSERT_NO_FATAL_FAILURE(choice.make());
        // Shown at once: the window thread did not wait for the read held.
        ASSERT_NO_FATAL_FAILURE(choice.shown());
        if (statement) {
            EXPECT_TRUE(waitUntil([&] { return statement->held(); }, 10000))
                << "the choice did not read off the window thread"
                << (statement->madeOnWindowThread() ? " (it read on it)" : "");
            statement->release();
        }
        ex.clearTraps();
        ex.exchange().releaseHeld();
        settle();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        settle();
        ASSERT_NO_FATAL_FAILURE(choice.answered());
        if (*row.read)
            EXPECT_EQ(asked(QString::fromLatin1(row.read), from), row.reads)
                << (row.reads ? "the choice did not read " : "the choice read ") << row.read;
    }
    ex.clearTraps();
}

} // namespace
} // namespace apptest
