// Two clients of the demo on one database: an edit acts on the record its
// form showed, and a credential is checked against what is stored.
//
// The demo's program (client 1) shows a record in a form; his other client
// (client 2, its own program state and connections) changes that record
// through the functions its windows run; then client 1 changes one field of
// the stale form and gives the command. Nothing is written over client 2's
// change (the row, value and typeof(), is the one client 2 left), client 1
// is told that the record changed meanwhile, and the form shows the record
// as stored now. "Change password" also writes nothing once the inheritance
// password it compared the new ones with is no longer the stored one.
//
// Password recovery, run by client 1 while logged out, is such a form too:
// its new primary password is stored only over the secondary password,
// question and answer the chain compared.
//
// Client 2 replaces the secondary password (the primary kept, so the
// heartbeat does not end client 1's session): client 1's checks, the check
// page of "Change password" and the code window of "Sign now", refuse the
// secondary password the session began with and accept the stored one.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/investor.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "funds/address_book_store.h"
#include "funds/address_book_window.h"
#include "products/regular_saving_panels.h"
#include "products/regular_saving_rules.h"
#include "products/regular_saving_window.h"
#include "shell/account_settings.h"
#include "shell/account_settings_window.h"
#include "shell/product_hub_window.h"
#include "shell/product_menu_windows.h"
#include "shell/password_recovery_windows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTableWidget>

#include <algorithm>

namespace apptest {
namespace stale_forms {
namespace {

QString demoKey() { return investor::loginKey(QStringLiteral("demo")); }
QString investors() { return db::Schema::physicalName(QStringLiteral("Investors")); }
QString addressBook() { return db::Schema::physicalName(QStringLiteral("AddressBook")); }

const QString kMovedAddress = QStringLiteral("bc1qjananovak0moved0000000000000000000000");
// What client 2 stores as the demo's credentials: the primary password kept.
const account_settings::NewPasswords kReplaced{devdb::Demo().password, devdb::Demo().password, QStringLiteral("Second-N2"),
                                               QStringLiteral("Second-N2"), QStringLiteral("First pet?"),
                                               QStringLiteral("Rex")};

// The stores a stale form writes through.
enum class Form { AddressBookUpdate, AddressBookDelete, SavingsPlan, Passwords, Recovery };

// What changed meanwhile: the record, by client 2; or, for the passwords,
// the inheritance password's digest, by the service (the client never
// writes it after the registration).
enum class Meanwhile { OtherClient, Inheritance };

struct Case {
    const char* name;
    Form form;
    QString says;     // what client 1 is told
    QString notSays;  // the success message it must not read
    Meanwhile meanwhile = Meanwhile::OtherClient;
};

const Case kCases[] = {
    {"address book: Update changes only the notice", Form::AddressBookUpdate,
     QStringLiteral("The record was changed meanwhile. Nothing was changed; the record is shown as it is stored now."),
     QStringLiteral("Record updated")},
    {"address book: Delete", Form::AddressBookDelete,
     QStringLiteral("The record was changed meanwhile. Nothing was changed; the record is shown as it is stored now."),
     QStringLiteral("Record deleted")},
    {"regular-saving plan: Update changes only the amount", Form::SavingsPlan, kPlanChanged, QStringLiteral("Updated")},
    {"Change password with the primary kept", Form::Passwords, account_settings::kPasswordsChangedMeanwhile,
     QStringLiteral("Passwords, security question and answer updated")},
    // The new secondary password is the inheritance password stored since
    // the check page read it.
    {"Change password after the inheritance password changed", Form::Passwords,
     account_settings::kPasswordsChangedMeanwhile, QStringLiteral("Passwords, security question and answer updated"),
     Meanwhile::Inheritance},
    {"password recovery, logged out: the new primary password", Form::Recovery, recovery::kCredentialsChangedMeanwhile,
     QStringLiteral("Primary password updated")},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class StaleForms : public Journeys {
protected:
    // Logged out, the chain given the demo's login, address, secondary
    // password and answer: the new-password window.
    TForm17* recoverUpToTheNewPassword() {
        return recoverUpToNewPassword(QStringLiteral("demo"), devdb::Demo().mail, devdb::Demo().secondaryPassword,
                                      QStringLiteral("Vienna"));
    }
    // The check page given the primary password, `secondary` and `answer`.
    void typeCurrent(TForm7* settings, const QString& secondary, const QString& answer) {
        ASSERT_NO_FATAL_FAILURE(typeInto(settings->Frame121->Edit1, devdb::Demo().password));
        ASSERT_NO_FATAL_FAILURE(typeInto(settings->Frame121->Edit2, secondary));
        ASSERT_NO_FATAL_FAILURE(typeInto(settings->Frame121->Edit3, answer));
        ASSERT_TRUE(testing_support::waitForWindowReads()) << said();  // the comparison's read answered
    }
    // The address book's book card with Jana Novak's entry chosen; her id.
    qint64 chooseJana(TForm158* book) {
        EXPECT_TRUE(click(book->otherAddresses.caption)) << said();
        EXPECT_TRUE(waitUntil([&] { return book->StringGrid2->rowCount() > 0; }, 20000)) << said();
        settle();
        for (const auto& [id, text] : book->bookRows())
            if (text == QStringLiteral("Novak BTC")) {
                // Its text (the id column is hidden).
                EXPECT_TRUE(clickRow(book->StringGrid2, rowOf(book->StringGrid2, QString::number(id)), 1));
                settle();
                EXPECT_EQ(book->selectedId(), id);
                return id;
            }
        ADD_FAILURE() << "no entry of Jana Novak in the book";
        return 0;
    }
    // Client 2 moves Jana's address, through the store the address book runs.
    void moveJana(qint64 id) {
        const auto other = clientOf(QStringLiteral("demo"));
        addressbook::Store store(other->connection(), other->login());
        const std::optional<addressbook::Entry> shown = store.entry(id);
        ASSERT_TRUE(shown);
        addressbook::Entry moved = *shown;
        moved.address = kMovedAddress;
        ASSERT_EQ(store.update(*shown, moved), addressbook::WriteStatus::Stored);
    }
    // Client 2 stores a plan with XLM for SOL and 850, as the plan panel stores it.
    void replaceSol() {
        const auto other = clientOf(QStringLiteral("demo"));
        const std::optional<rs::Plan> shown = rs::LoadPlan(other->connection(), investors(), other->login());
        ASSERT_TRUE(shown);
        rs::Slots coins = shown->coins;
        ASSERT_TRUE(std::find(coins.begin(), coins.end(), QStringLiteral("SOL")) != coins.end());
        std::replace(coins.begin(), coins.end(), QStringLiteral("SOL"), QStringLiteral("XLM"));
        ASSERT_EQ(rs::StorePlan(other->database, investors(), other->login(), *shown, coins, shown->currency, Decimal(850)),
                  rs::StoreStatus::Stored);
    }
    // Client 2 stores new secondary password, question and answer, as
    // "Change password" stores them after its check.
    void replaceCredentials() {
        const auto other = clientOf(QStringLiteral("demo"));
        RInvestor record = *other->state.Investor.snapshot();
        investor::Credentials checked;
        ASSERT_EQ(account_settings::ReadCredentials(other->database, record.login, checked), account_settings::WriteStatus::Stored);
        ASSERT_TRUE(account_settings::CurrentPasswordsMatch(checked, record.login, devdb::Demo().password,
                                                            devdb::Demo().secondaryPassword, QStringLiteral("Vienna")));
        ASSERT_EQ(account_settings::UpdatePasswords(other->database, investors(), record, checked, kReplaced),
                  account_settings::WriteStatus::Stored);
    }
};

class StaleForm : public StaleForms, public ::testing::WithParamInterface<Case> {};

// The stale form's command writes nothing over client 2's change: the
// record stays as client 2 left it, client 1 reads why, and the form shows
// the record as stored now.
TEST_P(StaleForm, WritesNothingOverAnotherClientsChangeAndShowsTheStoredRecord) {
    const Case& c = GetParam();
    if (c.form != Form::Recovery) signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());

    // What the case's rows are, and the three steps: client 1's form shows
    // the record, client 2 changes it, client 1 changes one field and gives
    // the command; then what the form shows.
    QString table, columns, where;
    QVariantList values;
    std::function<void()> otherChanges, staleCommand, shownAgain;
    auto* book = platform::forms().get<TForm158>();
    auto* rs = platform::forms().get<TForm74>();
    TForm7* settings = nullptr;
    switch (c.form) {
    case Form::AddressBookUpdate:
    case Form::AddressBookDelete: {
        ASSERT_NO_FATAL_FAILURE(openAddressBook());
        const qint64 jana = chooseJana(book);
        ASSERT_GT(jana, 0);
        ASSERT_EQ(book->edits[11]->text(), QStringLiteral("bc1qjananovak0sandbox000000000000000000"));
        table = addressBook();
        columns = QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8");
        where = QStringLiteral("id=?");
        values = {jana};
        otherChanges = [this, jana] { moveJana(jana); };
        if (c.form == Form::AddressBookUpdate) {
            ASSERT_TRUE(click(book->updateSwitch.caption));
            staleCommand = [book] {
                ASSERT_TRUE(retype(book->edits[14], QStringLiteral("Rent")));
                ASSERT_TRUE(click(book->updateCommand.caption)) << "Update";
            };
            shownAgain = [book] {
                EXPECT_EQ(book->bookForms->currentWidget(), book->updateForm);
                EXPECT_EQ(book->edits[11]->text(), kMovedAddress);
                EXPECT_EQ(book->edits[14]->text(), QStringLiteral("Savings wallet"));
            };
        } else {
            staleCommand = [book] { ASSERT_TRUE(click(book->deleteCommand.caption)) << "Delete"; };
            shownAgain = [book] {
                EXPECT_TRUE(book->Memo2->toPlainText().contains(kMovedAddress)) << book->Memo2->toPlainText().toStdString();
            };
        }
        break;
    }
    case Form::SavingsPlan: {
        auto* investment = platform::forms().get<TForm132>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::investmentSolutions, investment, investment->regularSaving));
        ASSERT_TRUE(waitUntil([&] { return rs->isVisible(); }, 20000)) << said();
        ASSERT_TRUE(click(rs->settingsEntry.caption));
        RegularSavingPlanPanel* plan = rs->plan;
        const auto slotTexts = [plan] {
            QStringList out;
            for (QLabel* s : plan->slotLabels) out << s->text();
            return out;
        };
        ASSERT_TRUE(waitUntil([&] { return slotTexts().contains(QStringLiteral("SOL")) && plan->minimum(); }, 20000))
            << slotTexts().join(QLatin1Char(' ')).toStdString() << " / " << said();
        ASSERT_EQ(plan->amountEdit->text(), QStringLiteral("800"));
        table = investors();
        columns = QStringLiteral("c105,c106,c107,c108,c109,c110,c111");
        where = QStringLiteral("c1=?");
        values = {demoKey()};
        otherChanges = [this] { replaceSol(); };
        staleCommand = [rs, plan] {
            ASSERT_TRUE(retype(plan->amountEdit, QStringLiteral("900")));
            ASSERT_TRUE(click(rs->updateEntry.caption)) << "Update";
        };
        shownAgain = [plan, slotTexts] {
            EXPECT_TRUE(slotTexts().contains(QStringLiteral("XLM"))) << slotTexts().join(QLatin1Char(' ')).toStdString();
            EXPECT_FALSE(slotTexts().contains(QStringLiteral("SOL")));
            EXPECT_EQ(plan->amountEdit->text(), QStringLiteral("850"));
        };
        break;
    }
    case Form::Passwords: {
        settings = openChangePassword();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_NO_FATAL_FAILURE(typeCurrent(settings, devdb::Demo().secondaryPassword, QStringLiteral("Vienna")));
        ASSERT_EQ(settings->currentFrame(), QStringLiteral("frame131")) << said();
        table = investors();
        columns = QStringLiteral("c2,c30,c31,c32,c162,c163,c68");
        where = QStringLiteral("c1=?");
        values = {demoKey()};
        otherChanges = [this] { replaceCredentials(); };
        if (c.meanwhile == Meanwhile::Inheritance)
            otherChanges = [this] {
                ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c68"),
                                                      PasswordDigest(QStringLiteral("demo"), QStringLiteral("Mine-N3"))));
            };
        staleCommand = [this, settings] {
            TFrame13* page = settings->Frame131;
            const QString primary = devdb::Demo().password, mine = QStringLiteral("Mine-N3");
            const std::pair<QLineEdit*, QString> fields[] = {{page->Edit1, primary}, {page->Edit2, primary},
                                                             {page->Edit3, mine},    {page->Edit4, mine},
                                                             {page->Edit5, QStringLiteral("Colour?")},
                                                             {page->Edit6, QStringLiteral("Teal")}};
            for (const auto& [field, text] : fields) ASSERT_NO_FATAL_FAILURE(typeInto(field, text));
            ASSERT_TRUE(click(page->ChangePassword.caption)) << "Change password";
        };
        shownAgain = [settings, &c] {
            EXPECT_EQ(settings->currentFrame(), QStringLiteral("frame121"));
            EXPECT_EQ(settings->Frame121->Memo1->toPlainText(),
                      c.meanwhile == Meanwhile::Inheritance ? QStringLiteral("Name of the demo city?")
                                                            : QStringLiteral("First pet?"));
            for (QLineEdit* e : settings->Frame131->fields()) EXPECT_TRUE(e->text().isEmpty());
        };
        break;
    }
    case Form::Recovery: {
        TForm17* chain = recoverUpToTheNewPassword();
        ASSERT_NE(chain, nullptr) << said();
        table = investors();
        columns = QStringLiteral("c2,c30,c31,c32,c162,c163");
        where = QStringLiteral("c1=?");
        values = {demoKey()};
        otherChanges = [this] { replaceCredentials(); };
        staleCommand = [this, chain] {
            const QString mine = QStringLiteral("Mine-N3");
            ASSERT_NO_FATAL_FAILURE(typeThrough(chain, "Image3", mine));
            ASSERT_NO_FATAL_FAILURE(typeThrough(chain, "Image1", mine));
            ASSERT_TRUE(click(chain->Label3)) << "Continue";
        };
        // The chain ended at the login window: it starts again.
        shownAgain = [this] {
            EXPECT_EQ(recovery::CurrentChainWindow(), nullptr);
            EXPECT_TRUE(main->isVisible());
            EXPECT_TRUE(main->Login->Timer1->isActive());
        };
        break;
    }
    }
    const auto rows = [&] { return testing_support::storedRows(fixture.open(), table, columns, where, values); };
    const QList<StoredRow> before = rows();
    ASSERT_EQ(before.size(), 1);

    ASSERT_NO_FATAL_FAILURE(otherChanges());
    const QList<StoredRow> changed = rows();
    ASSERT_NE(changed, before) << "client 2 changed nothing";

    const qsizetype from = fakes().dialogs.texts().size();
    ASSERT_NO_FATAL_FAILURE(staleCommand());
    settle();
    EXPECT_TRUE(saysSince(from, c.says)) << said();
    EXPECT_FALSE(fakes().dialogs.texts().mid(from).contains(c.notSays)) << said();
    EXPECT_EQ(rows(), changed) << "the stale form wrote over client 2's change";
    shownAgain();
}

INSTANTIATE_TEST_SUITE_P(EveryStaleForm, StaleForm, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             switch (info.param.form) {
                             case Form::AddressBookUpdate: return std::string("AddressBookUpdate");
                             case Form::AddressBookDelete: return std::string("AddressBookDelete");
                             case Form::SavingsPlan: return std::string("SavingsPlan");
                             case Form::Passwords:
                                 return std::string(info.param.meanwhile == Meanwhile::Inheritance ? "PasswordsAfterInheritance"
                                                                                                   : "Passwords");
                             case Form::Recovery: return std::string("Recovery");
                             }
                             return std::string("Unknown");
                         });

// A session that began before client 2 replaced the secondary password
// checks against the stored one: the check page of "Change password" and
// the code window of "Sign now" refuse the secondary password (and answer)
// the session began with, and accept the stored ones; the payment is signed
// once, with the stored password.
TEST_F(StaleForms, ACredentialReplacedElsewhereIsCheckedAgainstTheStoredOne) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(replaceCredentials());
    const QString replaced = kReplaced.secondary;

    // The check page: the session's secondary password and answer are no longer the stored ones.
    TForm7* settings = openChangePassword();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(settings->Frame121->Memo1->toPlainText(), kReplaced.question);
    ASSERT_NO_FATAL_FAILURE(typeCurrent(settings, devdb::Demo().secondaryPassword, QStringLiteral("Vienna")));
    EXPECT_EQ(settings->currentFrame(), QStringLiteral("frame121")) << "the replaced secondary password passed the check";
    ASSERT_NO_FATAL_FAILURE(typeCurrent(settings, replaced, kReplaced.answer));
    EXPECT_EQ(settings->currentFrame(), QStringLiteral("frame131")) << "the stored secondary password was refused";
    ASSERT_TRUE(click(settings->CloseEntry.caption));
    settle();

    // The consumer account, from the Daily solutions menu.
    auto* daily = platform::forms().get<TForm133>();
    ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, platform::forms().get<TForm94>()));
    // "Sign now": the code with the replaced secondary password signs nothing; with the stored one, once.
    auto* ca = platform::forms().get<TForm94>();
    auto* code = platform::forms().get<TForm52>();
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const qint64 seededUpTo = maxId(table);
    consumer_account::PaymentCard* pay = paymentCard(ca);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(pay->signNow.caption->isEnabled()) << said();
    ASSERT_TRUE(click(pay->signNow.caption));
    ASSERT_NO_FATAL_FAILURE(enterCode(code, devdb::Demo().secondaryPassword));
    settle();
    EXPECT_TRUE(code->isVisible()) << "the replaced secondary password matched / " << said();
    EXPECT_EQ(maxId(table), seededUpTo);
    typed = {replaced};
    ASSERT_TRUE(click(code->Image3));
    ASSERT_TRUE(waitUntil([&] { return maxId(table) > seededUpTo; }, 20000)) << said();
    EXPECT_TRUE(saysSince(0, QStringLiteral("Payment signed"))) << said();
    EXPECT_FALSE(code->isVisible());
    EXPECT_EQ(testing_support::storedRows(fixture.open(), table, QStringLiteral("id"), QStringLiteral("id > ?"), {seededUpTo}).size(), 1);
}

} // namespace
} // namespace stale_forms
} // namespace apptest
