// The New encashment card and the template cards of the consumer-account
// window on a development database with the sandbox exchange holding the
// demo's and the partner's consumer accounts: the partner list of worker 47,
// the coin list and figures, signing and adding for signature through
// workers 42 and 44 (with the partner's permission checked again), and the
// encashment templates saved, listed, filled and deleted.
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/consumer_account_windows.h"
#include "consumer_account/encashment_card.h"
#include "consumer_account/for_signature_card.h"
#include "consumer_account/payment_notice_windows.h"
#include "consumer_account/schedule_dialog.h"
#include "consumer_account/template_cards.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/deposit_alert_window.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "exchange/exchange_caches.h"
#include "platform/config.h"
#include "shell/product_hub_window.h"
#include "consumer_account_suite.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/sandbox_exchange.h"
#include "support/test_config.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using consumer_account::Entry;
using testing_support::fakes;
using testing_support::waitUntil;

namespace encash_card_test {

// Fixture for the encashment card. SetUp builds the exchange accounts and database rows first,
// then connects, fills the caches and opens the windows, because the card reads all of these when
// it is opened. The tests act through card and w, and check the outcome in the recorded dialogs
// and by reading the orders table directly. Workers run in the background, so every step that
// starts one is followed by a wait.
class EncashmentCardTest : public consumer_account_test::ConsumerAccountSuite {
protected:
    void SetUp() override {
        startSandboxAndDatabase();
        const QString caKey = addConfigAccount(2, QMap<QString, QString>{{"BTC", "0.05"}});
        ASSERT_FALSE(caKey.isEmpty());
        // The demo's own addresses are the possible destinations. BTC and ETH may be offered as
        // coins, while EUR is there to show that the card leaves the fiat address out.
        sandbox->exchange().addAddress(caKey, "BTC", "bc1qdemoOWN");
        sandbox->exchange().addAddress(caKey, "EUR", "QMEURDEMO");
        sandbox->exchange().addAddress(caKey, "ETH", "0xdemoOWN");
        // The partner's consumer account, with a BTC deposit address.
        sandbox->addAccount("paula-key", "paula-secret", {{"BTC", "1"}});
        // This address is the source of an encashment: the stored order is expected to carry it in
        // c32, with the demo's own address in c4.
        sandbox->exchange().addAddress("paula-key", "BTC", "bc1qpaulaFROM");
        useSandboxConfig();
        // The partner's two exchange keys are wrapped with the prefix from her own row, so the
        // prefix has to be read first. An empty one stops the setup here instead of failing later
        // in a worker.
        const QString prefix = fixture->investorColumns("paula", "c69").value(0);
        ASSERT_FALSE(prefix.isEmpty());
        fixture->setInvestorColumn("paula", "c168", WrapKey(prefix, "paula-key"));
        fixture->setInvestorColumn("paula", "c169", WrapKey(prefix, "paula-secret"));
        partners = db::Schema::physicalName("Partners");
        orders = db::Schema::physicalName("CAWithdrawal");
        // Orders and encashment templates start empty, because the tests compare absolute numbers,
        // such as one stored order or two entries in the template box.
        fixture->open().exec(QStringLiteral("delete from %1").arg(orders));
        fixture->open().exec(QStringLiteral("delete from %1").arg(consumer_account::TemplateTableOf(
            consumer_account::TemplateKind::Encashment)));
        // Must be read before setPermission is called, which uses it to find the partner's link to
        // the demo.
        demoCode = fixture->investorColumns("demo", "c89").value(0);
        // Encashing is forbidden by default. A test that needs the partner listed calls
        // setPermission(true) before open().
        setPermission(false);

        // An ASSERT inside a helper only leaves that helper. This wrapper makes SetUp stop as
        // well, so later lines never run on a missing connection.
        ASSERT_NO_FATAL_FAILURE(connectDemo());
        // The server's clock as its refresh reads it (the schedule's first day follows it).
        ASSERT_EQ(serverclock::RefreshServerClock(state, database.CON_4), serverclock::PassStatus::Updated);
        // The service's fee coin: without one no service fee is worked out
        // and nothing is encashed.
        state.Options.update([](ROptions& o) {
            o.FeeCurrency = Encipher("BTC");
            o.FT_Withdrawal_Fee = Encipher("0.5");
            o.BTFee = Encipher("0.25");
        });
        exchange::RefreshCurrencies(caches);
        exchange::RefreshMarkets(caches);
        exchange::RefreshTickers(caches);
        ASSERT_NO_FATAL_FAILURE(openWindows());
        card = w->encashment;
        database.applyConnectionState(true);
        // Dialogs recorded during setup are dropped, so that a test comparing the whole list of
        // texts sees only its own.
        fakes().dialogs.clear();
    }
    // The partner's link to the demo investor: encashing allowed or not.
    void setPermission(bool allowed) {
        // Writes straight to the database and leaves the card alone, so a test can withdraw the
        // permission while the card still lists the partner. The link row must already exist: an
        // update that matches no row also counts as executed.
        QSqlQuery q(fixture->open());
        q.prepare(QStringLiteral("update %1 set c4=? where c3=? and c2=?").arg(partners));
        q.addBindValue(Encipher(allowed ? "true" : "false"));
        q.addBindValue(investor::loginKey("paula"));
        q.addBindValue(demoCode);
        ASSERT_TRUE(q.exec());
    }
    // Opens the card and waits for worker 47 and for the card's reads (its
    // coins, its "Template" box).
    void open() {
        // The counter is taken before the card is chosen, so the wait ends on a new load and not
        // on an earlier one. This matters in tests that open the card twice.
        const int loads = card->partnersLoadsShown();
        w->show();
        w->choose(Entry::NewEncashment);
        ASSERT_TRUE(waitUntil([&] { return card->partnersLoadsShown() > loads; }, 10000));
        ASSERT_TRUE(workersDone());
    }
    int rows() {
        return int(testing_support::rowsOf(fixture->open(), QStringLiteral("select id from %1").arg(orders)).size());
    }
    // Matches a whole message, not a part of it, among all those recorded since the last clear().
    // Clear the dialogs first when an earlier step may have shown the same text.
    bool messageShown(const QString& text) { return fakes().dialogs.texts().contains(text); }

    // Borrowed from the window w, which SetUp opens. It is null until then and is not deleted
    // here.
    consumer_account::EncashmentCard* card = nullptr;
    QString partners, orders, demoCode;
};

} // namespace encash_card_test
using encash_card_test::EncashmentCardTest;

// Relies on the permission SetUp leaves switched off. With no partner to list, the partner box
// stays empty and the card's own checks ask for one.
TEST_F(EncashmentCardTest, WithoutAPermissionTheCardIsDisabledWithItsMessage) {
    open();
    EXPECT_TRUE(messageShown("Nobody allowed You to encash. Controls disabled"));
    EXPECT_FALSE(card->controlsEnabled());
    EXPECT_EQ(card->ComboBox5->count(), 0);
    EXPECT_TRUE(card->checkMessages.contains("Select Quillmont partner"));
}

// The address caption copies the address shown: before the coins are read
// (the exchange's coin list not in yet) there is none, and it does not show.
TEST_F(EncashmentCardTest, TheAddressCaptionShowsOnlyWithAnAddress) {
    setPermission(true);
    // The coin list is emptied before open(), since the card builds its coin box while it opens.
    // Refreshing the cache later is not relied on to update the card, so the test opens it again.
    caches.CurrencyList.replace(TCurrencies());
    open();
    EXPECT_EQ(card->ComboBox7->count(), 0);
    EXPECT_TRUE(card->Label101->isHidden()) << card->Label101->text().toStdString();
    EXPECT_TRUE(card->Label101->text().isEmpty());

    exchange::RefreshCurrencies(caches);
    open();
    ASSERT_GT(card->ComboBox7->count(), 0);
    const QString coin = card->ComboBox7->currentText();
    EXPECT_FALSE(card->Label101->isHidden()) << coin.toStdString();
    // Which coin comes first is not fixed here, so the expected address follows the coin selected.
    // Only BTC and ETH can occur, as the EUR address is not offered.
    EXPECT_EQ(card->Label101->text(), coin == "BTC" ? "bc1qdemoOWN" : "0xdemoOWN");
}

// Goes through three outcomes on one opened card: signed, declined with "No", and refused for lack
// of permission. Only the first stores an order, so the row count stays at 1 from then on.
TEST_F(EncashmentCardTest, ListsThePartnerSignsAndRefusesAfterThePermissionIsWithdrawn) {
    setPermission(true);
    open();
    ASSERT_TRUE(card->controlsEnabled());
    ASSERT_EQ(card->ComboBox5->count(), 1);
    EXPECT_TRUE(card->ComboBox5->itemText(0).startsWith("Paula Partner"));
    // The own addresses without the fiat one.
    QStringList coins;
    for (int i = 0; i < card->ComboBox7->count(); ++i) coins << card->ComboBox7->itemText(i);
    EXPECT_FALSE(coins.contains("EUR"));
    ASSERT_TRUE(coins.contains("BTC"));
    card->ComboBox7->setCurrentIndex(int(coins.indexOf("BTC")));
    EXPECT_EQ(card->Label101->text(), "bc1qdemoOWN");
    // Eight decimals make 0.00000001 the smallest amount the box can hold above zero, which is the
    // value entered next.
    EXPECT_EQ(card->NumberBox2->decimals(), 8);

    // A tiny amount fails rules 1 and 4; a scheduled one passes.
    card->NumberBox2->setValue(0.00000001);
    EXPECT_TRUE(card->checkMessages.contains(
        "Withdrawal amount from external account is lower then minimum required amount"));
    EXPECT_TRUE(card->checkMessages.contains("Withdrawal amount from external account < Fee + Min amount"));
    EXPECT_FALSE(card->signNow.isEnabled());
    card->NumberBox2->setValue(0.01);

    // Sign now after the code: worker 42 asks and stores a pending row.
    card->Edit8->setText("42");
    fakes().dialogs.clear();
    // The answer is queued before the command starts, because the worker's question may come at
    // any moment after that.
    fakes().dialogs.answerNext(true);
    ASSERT_TRUE(w->Make_EncasheSignature());
    // The wait also ends on any other message, so a refusal fails at once on the next line with
    // its text, rather than after the full 15 seconds.
    ASSERT_TRUE(waitUntil([&] { return messageShown("Encashment signed") || !fakes().dialogs.texts().isEmpty(); }, 15000));
    ASSERT_TRUE(messageShown("Encashment signed")) << fakes().dialogs.texts().join("|").toStdString();
    EXPECT_EQ(fakes().dialogs.questions(), QStringList{"Are You sure You want to sign encashment ???"});
    // The order of the columns fixes the indexes used below. c1 and c19 are compared as they
    // stand, while the status, addresses, code and amount are enciphered and are deciphered first.
    // The last two values, id and c36, must be equal: the order refers to its own row.
    const auto stored = testing_support::rowsOf(
        fixture->open(), QStringLiteral("select c1,c10,c19,c31,c32,c4,c13,c41,id,c36 from %1").arg(orders));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value(0), investor::loginKey("paula"));
    EXPECT_EQ(Decipher(stored[0].value(1)), "pending");
    EXPECT_EQ(stored[0].value(2), demoCode);
    // Comparing with a fresh Encipher result works because the same plain text gives the same
    // cipher text. The permission update's where clause and the store tests need no deciphering
    // for the same reason.
    EXPECT_EQ(stored[0].value(3), Encipher("true"));
    EXPECT_EQ(Decipher(stored[0].value(4)), "bc1qpaulaFROM");
    EXPECT_EQ(Decipher(stored[0].value(5)), "bc1qdemoOWN");
    EXPECT_EQ(Decipher(stored[0].value(6)), "42");
    EXPECT_EQ(Decipher(stored[0].value(7)), "0.01");
    EXPECT_EQ(stored[0].value(8), stored[0].value(9));
    // The card is reset.
    EXPECT_EQ(card->Edit8->text(), "");
    EXPECT_EQ(card->NumberBox2->value(), 0.0);

    // "No" stores nothing.
    card->NumberBox2->setValue(0.01);
    fakes().dialogs.clear();
    fakes().dialogs.answerNext(false);
    ASSERT_TRUE(w->Encash_Add_To_Signature());
    // After "No" the test does not wait for a message but for the PocetVlaken counter to fall back
    // to zero. Counting the rows earlier could miss one that is still being written.
    ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }, 10000));
    EXPECT_EQ(rows(), 1);
    EXPECT_DOUBLE_EQ(card->NumberBox2->value(), 0.01);

    // The partner withdraws the permission: nothing is stored, the card keeps its values.
    setPermission(false);
    fakes().dialogs.clear();
    fakes().dialogs.answerNext(true);
    ASSERT_TRUE(w->Encash_Add_To_Signature());
    ASSERT_TRUE(waitUntil([&] { return !fakes().dialogs.texts().isEmpty(); }, 15000));
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"This partner no longer allows encashment"});
    EXPECT_EQ(rows(), 1);
    EXPECT_DOUBLE_EQ(card->NumberBox2->value(), 0.01);
}

// The investor's own deposit addresses the exchange does not give are no
// account without addresses: no coin is listed, the note says so and nothing
// can be encashed; read again, the coins are back. The partner's address,
// read where the encashment is stored, not given: nothing is stored.
TEST_F(EncashmentCardTest, AddressesThatCannotBeReadListNoCoinAndStoreNothing) {
    setPermission(true);
    // The trap answers only GET requests for the addresses with status 500, so the partner list
    // still loads. That separates a failed read of addresses from a missing permission.
    testing_support::SandboxTrap fails = testing_support::SandboxTrap::answer(500);
    fails.method = "GET";
    sandbox->setTrap(sandbox->path("addresses"), fails);
    open();
    ASSERT_EQ(card->ComboBox5->count(), 1);
    EXPECT_EQ(card->ComboBox7->count(), 0);
    EXPECT_FALSE(card->addressesNote->isHidden());
    EXPECT_EQ(card->addressesNote->text(), "The deposit addresses could not be read.");
    EXPECT_TRUE(card->checkMessages.contains(consumer_account::kAddressesNotRead))
        << card->checkMessages.join('|').toStdString();
    EXPECT_FALSE(card->signNow.isEnabled());

    sandbox->clearTraps();
    // Removing the trap does not change the card by itself. The addresses are read again only when
    // the card is opened again.
    open();
    EXPECT_TRUE(card->addressesNote->isHidden());
    ASSERT_TRUE(testing_support::choose(card->ComboBox7, "BTC"));
    card->NumberBox2->setValue(0.01);
    // No check message may remain here. Otherwise the refusal below could come from the card
    // instead of from the read made at storing.
    ASSERT_TRUE(card->checkMessages.isEmpty()) << card->checkMessages.join('|').toStdString();

    // The trap is set again only after the card has read the demo's addresses, so the read that
    // fails now is the one made while the encashment is being stored.
    sandbox->setTrap(sandbox->path("addresses"), fails);
    fakes().dialogs.clear();
    fakes().dialogs.answerNext(true);
    ASSERT_TRUE(w->Make_EncasheSignature());
    ASSERT_TRUE(waitUntil([&] { return !fakes().dialogs.texts().isEmpty(); }, 15000));
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{consumer_account::kAddressesNotRead});
    EXPECT_EQ(rows(), 0);
    sandbox->clearTraps();
}

// The card commands' pictures run the commands without their log lines;
// their captions run them and log.
TEST_F(EncashmentCardTest, CommandPicturesRunTheCommandsWithoutTheirLogLines) {
    QStringList logs;
    platform::setActivityLogger([&logs](const QString& line) { logs << line; });
    // The logger holds a reference to the local list logs. This guard is declared after the list
    // and so is destroyed before it, which removes the logger in time even when an ASSERT leaves
    // the test early.
    struct LoggerReset {
        ~LoggerReset() { platform::setActivityLogger(nullptr); }
    } loggerReset;
    setPermission(true);
    open();
    const int btc = card->ComboBox7->findText("BTC");
    ASSERT_GE(btc, 0);
    card->ComboBox7->setCurrentIndex(btc);
    // An encashment of 0.01 BTC, confirmed.
    const auto encashment = [&] {
        card->NumberBox2->setValue(0.01);
        // The box is clicked only when it is not yet checked, as a second click would take the
        // confirmation back. The preparation runs before every click, and the card may or may not
        // have been reset in between.
        if (!card->CheckBox3->isChecked()) QTest::mouseClick(card->CheckBox3, Qt::LeftButton);
    };
    struct Command {
        const char* name;
        platform::MenuEntry entry;
        const char* line;
        std::function<void()> prepare;
    };
    const QList<Command> commands = {
        {"sign now", card->signNow, "Consumer account - New encashment - Sign now command", encashment},
        {"add for signature", card->addForSignature, "Consumer account - New encashment - Add for signature command",
         encashment},
        {"save as template", card->saveTemplate, "Consumer account - New encashment - Save as template command", [&] {
             encashment();
             // The number keeps the names apart. With only the blank entry in the box the count is
             // 1, giving "Allowance 1"; once that is saved the count is 2, and the second run
             // saves "Allowance 2".
             card->Edit13->setText("Allowance " + QString::number(card->ComboBox8->count()));
         }},
    };
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        // The casts give both pointers the common type QWidget*, which the braced list needs.
        for (QWidget* target : {static_cast<QWidget*>(c.entry.image), static_cast<QWidget*>(c.entry.caption)}) {
            const bool throughPicture = target == c.entry.image;
            SCOPED_TRACE(throughPicture ? "picture" : "caption");
            c.prepare();
            ASSERT_TRUE(target->isVisible() && target->isEnabled()) << card->checkMessages.join("|").toStdString();
            fakes().dialogs.clear();
            logs.clear();
            ASSERT_TRUE(testing_support::click(target));
            // The command ran: it asked or told the investor something.
            EXPECT_TRUE(waitUntil([] { return !fakes().dialogs.texts().isEmpty() || !fakes().dialogs.questions().isEmpty(); },
                                  10000));
            // The worker has to end before the log lines are counted and before the next round
            // fills the card again.
            ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }, 10000));
            EXPECT_EQ(logs.count(QString::fromLatin1(c.line)), throughPicture ? 0 : 1) << logs.join("|").toStdString();
        }
    }
}

TEST_F(EncashmentCardTest, TemplatesSaveListFillAndDelete) {
    setPermission(true);
    open();
    ASSERT_GT(card->ComboBox7->count(), 0);
    card->NumberBox2->setValue(0.02);
    card->Edit11->setText("Allowance");
    // An empty name refuses; a name saves, reloads the box and resets the card.
    card->Save_EncashTemplate();
    EXPECT_TRUE(messageShown("Template name can not be empty"));
    // 126 characters is one above the limit. The name is cleared as a whole and not cut to 125,
    // and this happens on the change of text, before any save.
    card->Edit13->setText(QString(126, 'x'));
    EXPECT_TRUE(messageShown("Max 125 chars"));
    EXPECT_EQ(card->Edit13->text(), "");
    card->Edit13->setText("Allowance from Paula");
    EXPECT_TRUE(card->saveTemplate.isEnabled());
    fakes().dialogs.clear();
    card->Save_EncashTemplate();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Template saved"});
    // Two entries are the blank first one, which stands for no template, and the template just
    // saved.
    ASSERT_EQ(card->ComboBox8->count(), 2);
    EXPECT_EQ(card->ComboBox8->itemText(1), "Allowance from Paula");
    EXPECT_EQ(card->Edit13->text(), "");
    EXPECT_EQ(card->Edit11->text(), "");
    EXPECT_EQ(card->NumberBox2->value(), 0.0);

    // Case A fills the card; case B resets it.
    card->ComboBox8->setCurrentIndex(1);
    card->Fill_EncashTemplate();
    EXPECT_DOUBLE_EQ(card->NumberBox2->value(), 0.02);
    EXPECT_EQ(card->Edit11->text(), "Allowance");
    EXPECT_EQ(card->Edit13->text(), "Allowance from Paula");
    EXPECT_TRUE(card->RadioButton3->isChecked());
    card->ComboBox8->setCurrentIndex(0);
    card->Fill_EncashTemplate();
    EXPECT_EQ(card->Edit11->text(), "");
    EXPECT_EQ(card->NumberBox2->value(), 0.0);

    // The list card, its details and the delete.
    consumer_account::TemplateListCard* list = w->encashTemplates;
    const int loads = list->loadsShown();
    w->choose(Entry::EncashmentTemplates);
    ASSERT_TRUE(waitUntil([&] { return list->loadsShown() > loads; }, 10000));
    ASSERT_EQ(list->listedIds().size(), 1);
    EXPECT_EQ(list->grid->item(0, 1)->text(), "Allowance from Paula");
    EXPECT_EQ(list->lines[3]->text(), "Message to recipient : Allowance");
    EXPECT_EQ(list->lines[5]->text(), "Periodicity : once");
    EXPECT_TRUE(list->lines[6]->isHidden());
    fakes().dialogs.clear();
    list->Delete();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{"Template deleted"});
    // The counter has to rise twice. If loads was 0, opening the list brings it to 1, so only a
    // value of 2 or more shows that the delete loaded the list again.
    ASSERT_TRUE(waitUntil([&] { return list->loadsShown() > loads + 1; }, 10000));
    EXPECT_TRUE(list->grid->isHidden());
    // The delete on the list card also reaches the encashment card: its box is back to the blank
    // entry alone.
    EXPECT_EQ(card->ComboBox8->count(), 1);
}

TEST_F(EncashmentCardTest, ARepeatingTemplateOpensTheScheduleDialogPreparedFromIt) {
    setPermission(true);
    open();
    ASSERT_GT(card->ComboBox7->count(), 0);
    // Starting from the card's current values leaves valid entries in the fields this test does
    // not set. Only the name, amount and schedule are replaced.
    consumer_account::TemplateValues v = card->templateValues();
    v.name = "Weekly";
    v.amount = Decimal(1) / Decimal(100);
    v.repeat = true;
    // The values are positional. The checks at the end show the first four: first day,
    // periodicity, kind of limit, and its value, here 5 repetitions.
    v.schedule = {"20301007", "weekly", "iteration", "5", "false", "", ""};
    ASSERT_EQ(consumer_account::SaveTemplate(database.CON_4,
                                             consumer_account::TemplateTableOf(consumer_account::TemplateKind::Encashment),
                                             consumer_account::TemplateKind::Encashment, v, Encipher("true"),
                                             Encipher("false")),
              consumer_account::TemplateSave::Saved);
    // The template was saved past the card, so the box has to be reloaded before index 1 exists.
    card->LoadEncashTemplates();
    int shown = 0;
    // The handler only counts the schedule dialog and enters nothing in it. The values found in
    // EncashScheduler afterwards therefore come from the template.
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        if (qobject_cast<consumer_account::TForm97*>(d)) ++shown;
        return 0;
    });
    card->ComboBox8->setCurrentIndex(1);
    card->Fill_EncashTemplate();
    fakes().dialogs.setModalHandler(nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(card->RadioButton4->isChecked());
    EXPECT_EQ(w->EncashScheduler.Periodicity, "weekly");
    EXPECT_EQ(w->EncashScheduler.Valid_value1, "iteration");
    EXPECT_EQ(w->EncashScheduler.Valid_value2, "5");
    EXPECT_EQ(w->EncashScheduler.InitilaDate, "20301007");
}

TEST_F(EncashmentCardTest, SignAllLeavesAnEncashmentWhosePartnerWithdrewThePermission) {
    setPermission(true);
    open();
    ASSERT_GT(card->ComboBox7->count(), 0);
    card->NumberBox2->setValue(0.01);
    fakes().dialogs.clear();
    fakes().dialogs.answerNext(true);
    ASSERT_TRUE(w->Encash_Add_To_Signature());
    ASSERT_TRUE(waitUntil([&] { return messageShown("Encashment sent for signature"); }, 15000));
    // The order is already stored as unsigned when the permission goes, so signing has to check
    // the permission for each listed order and cannot rely on the check made at adding.
    setPermission(false);

    consumer_account::ForSignatureCard* list = w->forSignature;
    const int loads = list->loadsShown();
    w->choose(Entry::ForSignature);
    ASSERT_TRUE(waitUntil([&] { return list->loadsShown() > loads; }, 10000));
    ASSERT_EQ(list->listedIds().size(), 1);
    fakes().dialogs.clear();
    list->takeListedForSigning();   // "Sign all" clicked; the code typed
    EXPECT_TRUE(w->Sign_All());
    ASSERT_EQ(fakes().dialogs.texts().size(), 1);
    // Only the end of the text is compared, because the message begins with words that identify
    // the encashment.
    EXPECT_TRUE(fakes().dialogs.texts()[0].endsWith("This partner no longer allows encashment"))
        << fakes().dialogs.texts()[0].toStdString();
    const auto status = testing_support::rowsOf(fixture->open(), QStringLiteral("select c10 from %1").arg(orders));
    ASSERT_EQ(status.size(), 1);
    // The order stays "unsigned" and is not removed, whereas a signed one would read "pending".
    EXPECT_EQ(Decipher(status[0].value(0)), "unsigned");
}

TEST_F(EncashmentCardTest, ChecksNoticesAndTheFeeTipUseTheSharedPopUps) {
    setPermission(true);
    open();
    ASSERT_GT(card->ComboBox7->count(), 0);
    card->NumberBox2->setValue(0);
    fakes().dialogs.clear();
    QStringList shown;
    // Names are collected in the order of the clicks, so the list compared below also ties each
    // picture to its own pop-up.
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        shown << d->objectName();
        return 0;
    });
    card->ImageWarning->click();
    card->ImageFiatNotice->click();
    card->noticeText = "Wallet maintenance";
    card->ImageNotice->click();
    fakes().dialogs.setModalHandler(nullptr);
    EXPECT_EQ(shown, (QStringList{"Form104", "Form156", "Form106"}));
    EXPECT_EQ(w->formsInUse().get<TForm106>()->Label2->text(), "Wallet maintenance");
    // The fee tip follows the mouse over the "Fee >=" value.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    // sendEvent delivers the event before it returns, so the tip can be checked on the next line
    // without a wait, and the events may live on the stack.
    QCoreApplication::sendEvent(card->LabelFee, &enter);
    EXPECT_TRUE(w->formsInUse().get<TForm105>()->isVisible());
    EXPECT_TRUE(w->formsInUse().get<TForm105>()->Label2->text().startsWith("Blockchain fee >= "));
    QCoreApplication::sendEvent(card->LabelFee, &leave);
    EXPECT_FALSE(w->formsInUse().get<TForm105>()->isVisible());
}

// A standing encashment in the fiat format, as the investor enters it: the
// menu entry, the fiat switch, the typed fiat amount and amount (no Enter),
// the schedule chosen in its dialog, the fiat mode, the confirmation and "Add
// for signature". The schedule and the fiat mode are two choices of their
// own: choosing one never clears the other.
TEST_F(EncashmentCardTest, AStandingFiatEncashmentIsStoredAsEnteredWhateverTheFiatModeChosen) {
    setPermission(true);
    w->show();
    const QStringList columns{"c20", "c21", "c22", "c23", "c24", "c25", "c26", "c27", "c28", "c41", "c43", "c44", "c45"};
    // A cell is compared by value and by database type. Text columns hold cipher text; c28 is the
    // exception and holds a plain integer.
    const auto cell = [](const QString& plain) { return Cell{Encipher(plain), "text"}; };
    const struct {
        const char* name;
        std::function<platform::ClickLabel*()> mode;  // the mode caption clicked after the schedule, if any
        const char* stored;
    } cases[] = {
        {"mode left as opened", [] { return nullptr; }, "calc"},
        {"Calc after the schedule", [this] { return card->LabelCalc; }, "calc"},
        {"Change after the schedule", [this] { return card->LabelChange; }, "change"},
    };
    // The three cases share one window, so each round also checks that the order before it left
    // the card on "Only once" and "Calc".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int loads = card->partnersLoadsShown();
        QTest::mouseClick(w->entry(Entry::NewEncashment).caption, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return card->partnersLoadsShown() > loads; }, 10000));
        ASSERT_TRUE(workersDone());
        ASSERT_EQ(card->ComboBox7->currentText(), "BTC");
        EXPECT_TRUE(card->RadioButton3->isChecked());   // "Only once"
        EXPECT_TRUE(card->RadioButton10->isChecked());  // "Calc"

        QTest::mouseClick(card->CheckBox5, Qt::LeftButton);
        ASSERT_TRUE(card->NumberBox4->isEnabled());
        for (QAbstractSpinBox* box : {static_cast<QAbstractSpinBox*>(card->NumberBox4),
                                      static_cast<QAbstractSpinBox*>(card->NumberBox2)}) {
            // Ctrl+A selects the old figure so that typing replaces it. No Enter follows, so the
            // card has to take over the text as it is typed: 50 must end in c44 and 0.02 in c41.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(box, box == card->NumberBox4 ? "50" : "0.02");
        }
        // The schedule dialog: weekly, at most 5 times, "Continue".
        fakes().dialogs.setModalHandler([](QDialog* d) {
            auto* dialog = qobject_cast<consumer_account::TForm97*>(d);
            if (!dialog) return 0;
            dialog->show();
            QTest::mouseClick(dialog->findChild<platform::ClickLabel*>("LabelPeriod2"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<platform::ClickLabel*>("RadioButton9Caption"), Qt::LeftButton);
            QTest::keyClick(dialog->SpinEdit1, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(dialog->SpinEdit1, "5");
            QTest::mouseClick(dialog->continueEntry.caption, Qt::LeftButton);
            return 0;
        });
        QTest::mouseClick(card->RadioButton4, Qt::LeftButton);
        fakes().dialogs.setModalHandler(nullptr);
        ASSERT_TRUE(card->RadioButton4->isChecked());
        // The first day follows the server's clock, so it is read from the schedule instead of
        // being written into the test. It is expected twice in the order: enciphered in c21 and as
        // an integer in c28.
        const QString firstDay = w->EncashScheduler.InitilaDate;
        ASSERT_EQ(firstDay.size(), 8);
        // Clicked after the schedule on purpose: if the two choices shared one radio group, this
        // click would clear "repeat" and the order would be stored as a single one.
        if (platform::ClickLabel* mode = c.mode()) QTest::mouseClick(mode, Qt::LeftButton);

        QTest::mouseClick(card->CheckBox3, Qt::LeftButton);
        ASSERT_TRUE(card->addForSignature.caption->isVisible());
        // Without this, the same message from the previous round would end the wait below at once.
        fakes().dialogs.clear();
        QTest::mouseClick(card->addForSignature.caption, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return messageShown("Encashment sent for signature"); }, 15000))
            << fakes().dialogs.texts().join("|").toStdString();
        ASSERT_TRUE(waitUntil([&] { return state.PocetVlaken.load() == 0; }, 10000));

        // Orders of earlier rounds stay in the table, so only the newest is compared. Of the
        // expected values, c45 is the one set by the case.
        const QMap<QString, Cell> row = newestOrder(columns);
        const QMap<QString, Cell> expected{
            {"c20", cell("repeat")},  {"c21", cell(firstDay)},       {"c22", cell("weekly")},
            {"c23", cell("iteration")}, {"c24", cell("5")},          {"c25", cell("false")},
            {"c26", cell("")},        {"c27", cell("")},
            {"c28", {firstDay, "integer"}}, {"c41", cell("0.02")},   {"c43", cell("true")},
            {"c44", cell("50")},      {"c45", cell(c.stored)},
        };
        for (const QString& column : columns) EXPECT_EQ(row.value(column), expected.value(column)) << column.toStdString();
    }
}
