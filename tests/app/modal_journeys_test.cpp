// Journeys through the windows the program runs modally, each from the
// flow's first command: the product toolbars (swap balance, deposit
// distribution), the account windows run inside them, the automated-trading
// options, the schedule dialogs and a forced log-out while a toolbar runs.
// Every window shown from inside a modal run (the partners window, the code
// window, the unlock dialog) is used with clicks and keys it takes as a
// person's; the codes come from the mails in the outbox.
#include "journeys_fixture.h"

#include "analytics/at_withdrawal_request_page.h"
#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/encashment_card.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/schedule_dialog.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/schema.h"
#include "core/unlock_window.h"
#include "core/worker.h"
#include "devdb/seed.h"
#include "funds/withdrawal_window.h"
#include "products/account_cards.h"
#include "products/account_crypto_card.h"
#include "products/balance_statement_windows.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/distribution_schema_window.h"
#include "products/expected_deposit_window.h"
#include "products/partners_window.h"
#include "products/provision_window.h"
#include "products/request_confirmation_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "products/swap_request_confirmation_window.h"
#include "shell/account_control.h"
#include "shell/account_settings_window.h"
#include "shell/product_menu_windows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTableWidget>

namespace apptest {
namespace {

const QString kSecondary = QStringLiteral("Second-2026!");

class ModalJourneys : public Journeys {
protected:
    // The command of a swap-balance toolbar with this caption.
    static platform::ClickLabel* command(TForm109* toolbar, const QString& caption) {
        platform::ClickLabel* c = toolbar->commands.find(caption).caption;
        EXPECT_NE(c, nullptr) << caption.toStdString();
        return c;
    }
    // The row of a grid whose column `column` reads `text` (-1 when none).
    static int rowReading(QTableWidget* grid, int column, const QString& text) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, column) && grid->item(r, column)->text() == text) return r;
        return -1;
    }
    // Inside an account window run modally: the coin's row of the Balance
    // card, Withdraw, the code window; then the withdrawal window (see
    // onWithdrawalWindow) sends the request. Its rows are checked by the caller.
    void withdrawFromAccount(PartnerAccountWindow* window, const QString& coin) {
        account::AccountCards* cards = window->cards;
        ASSERT_TRUE(click(window->entry(account::Entry::Balance).caption));
        ASSERT_TRUE(waitUntil([&] { return cards->loadsRunning() == 0 && cards->StringGrid2->rowCount() > 0; }, 20000)) << said();
        const int row = rowReading(cards->StringGrid2, 0, coin);
        ASSERT_GE(row, 0) << coin.toStdString();
        ASSERT_TRUE(clickRow(cards->StringGrid2, row));
        ASSERT_EQ(cards->Label11->text(), coin);
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(cards->withdrawCommand)) << said();
        ASSERT_NO_FATAL_FAILURE(enterCode(platform::forms().get<TForm52>(), kSecondary));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Withdrawal request sent"), 20000)) << said();
    }
    // The withdrawal window `name`, when it runs: the amount typed, "Send
    // withdrawal request"; the order windows that buy the fee send at once.
    void onWithdrawalWindow(const QString& name, const QString& amount) {
        onModal[name] = [this, amount](QDialog* d) {
            auto* w = static_cast<WithdrawalWindow*>(d);
            settle();
            if (retype(w->NumberBox1, amount)) {
                EXPECT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
                click(w->send.caption);
            }
            return int(QDialog::Accepted);
        };
        for (const char* order : {"Form78", "Form79"})
            onModal[QString::fromLatin1(order)] = [](QDialog* d) {
                EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
                return int(QDialog::Accepted);
            };
    }
    // A statement of the swap-balance toolbar confirmed: its declarations ticked, "Confirm".
    void confirmStatements() {
        onModal[QStringLiteral("Form115")] = [](QDialog* d) {
            auto* w = static_cast<TForm115*>(d);
            EXPECT_TRUE(waitUntil([w] { return w->ConfirmEntry.caption->isEnabled(); }, 20000));
            tick(w->CheckBox1);
            tick(w->CheckBox2);
            click(w->ConfirmEntry.caption);
            return int(QDialog::Accepted);
        };
        onModal[QStringLiteral("Form116")] = [](QDialog* d) {
            auto* w = static_cast<TForm116*>(d);
            tick(w->CheckBox1);
            click(w->ConfirmEntry.caption);
            return int(QDialog::Accepted);
        };
    }
};

// a. Swap balance of the demo investor and Paula from the toolbar's first
// command. The demo cancels the request the seed left waiting, then "New
// request": Paula picked in the partners window, "Send swap balance request",
// the mailed code and the secondary password. Paula confirms the request
// through the agreement and the code window, and her own balance; the demo
// confirms his balance and hers; Paula confirms his, which makes it "ready".
TEST_F(ModalJourneys, SwapBalanceFromNewRequestToReady) {
    const QString table = db::Schema::physicalName(QStringLiteral("SBRequests"));
    const qint64 seededUpTo = maxId(table);
    const QString columns = QStringLiteral("c1,c2,c5,c6,c7,c8,c9,c10,c11,c12,c13,c16,c17");
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };
    const Stored yes = text(QStringLiteral("true")), none = Stored::text(QString());
    confirmStatements();

    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* code = platform::forms().get<TForm52>();
    auto* partners = platform::forms().get<TForm93>();
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Cancel request"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Request deleted"))) << said();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("New request"))));
        ASSERT_TRUE(waitUntil([&] { return partners->isVisible() && partners->StringGrid1->rowCount() > 0; }, 10000)) << said();
        const int paula = rowReading(partners->StringGrid1, 1, QStringLiteral("Paula Partner"));
        ASSERT_GE(paula, 0);
        ASSERT_TRUE(clickRow(partners->StringGrid1, paula, 1));
        ASSERT_EQ(partners->action().caption->text(), QStringLiteral("Send swap balance request"));
        ASSERT_TRUE(click(partners->action().caption));
        ASSERT_NO_FATAL_FAILURE(enterCode(code, kSecondary));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Swap balance request sended"))) << said();
        EXPECT_FALSE(partners->isVisible());
    });
    ASSERT_FALSE(HasFatalFailure());
    const QList<StoredRow> created = testing_support::storedRows(fixture.open(), table, columns, QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(created.size(), 1);
    const qint64 id = maxId(table);
    const StoredRow dayIndex = testing_support::storedRow(fixture.open(), table, QStringLiteral("c5"), QStringLiteral("id = ?"), {id});
    ASSERT_EQ(dayIndex.value(0).type, QStringLiteral("integer"));
    const QString demo = Encipher(QStringLiteral("demo")), paula = Encipher(QStringLiteral("paula"));
    const Stored pendingState = text(QStringLiteral("pending"));
    EXPECT_EQ(created[0], (StoredRow{Stored::text(demo), Stored::text(paula), dayIndex.value(0), pendingState, none, none, none,
                                     none, none, none,
                                     text(demo + paula + dayIndex.value(0).value + pendingState.value),
                                     text(QStringLiteral("Demo Investor")), text(QStringLiteral("Paula Partner"))}));
    const auto flags = [&] {
        return testing_support::storedRow(fixture.open(), table, QStringLiteral("c6,c7,c8,c9,c10,c11,c12"), QStringLiteral("id = ?"), {id});
    };

    // Paula accepts through the agreement and the code window, and confirms her balance.
    signInAs(QStringLiteral("paula"), QStringLiteral("Paula-2026!"));
    ASSERT_FALSE(HasFatalFailure());
    code = platform::forms().get<TForm52>();
    onModal[QStringLiteral("Form111")] = [&](QDialog* d) {
        auto* agreement = static_cast<TForm111*>(d);
        tick(agreement->CheckBox1);
        if (click(agreement->ContinueEntry.caption)) enterCode(code, kSecondary);
        return int(QDialog::Rejected);
    };
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm request"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Request accepted"))) << said();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm my balance"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Account balance confirmed"))) << said();
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(flags(), (StoredRow{text(QStringLiteral("for_confirm")), none, none, none, none, yes, none}));

    // The demo confirms his balance and Paula's.
    signInAs(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm my balance"))));
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm partner's balance"))));
        EXPECT_EQ(fakes().dialogs.texts().mid(from).count(QStringLiteral("Account balance confirmed")), 2) << said();
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(flags(), (StoredRow{text(QStringLiteral("for_confirm")), yes, none, none, yes, yes, none}));

    // Paula confirms his: the request is ready.
    signInAs(QStringLiteral("paula"), QStringLiteral("Paula-2026!"));
    ASSERT_FALSE(HasFatalFailure());
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Confirm partner's balance"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Account balance confirmed"))) << said();
    });
    const Stored marker = Stored::text(running->sc.snapshot()->TR);
    EXPECT_EQ(flags(), (StoredRow{text(QStringLiteral("ready")), yes, yes, marker, yes, yes, marker}));
}

// The swap-balance partner picker acts only on a partner it shows selected.
// With no partner whose swap-balance account is active, "Send swap balance
// request" mails no code; then, with Paula picked and the list sorted
// "Descending", the code and the request are Paula's.
TEST_F(ModalJourneys, SwapBalancePickerSendsOnlyForThePickedPartner) {
    const QString table = db::Schema::physicalName(QStringLiteral("SBRequests"));
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const qint64 seededUpTo = maxId(table);
    const auto swapAccounts = [&](bool active) {
        run(QStringLiteral("update %1 set c138 = ? where c1 in (?, ?)").arg(investors),
            {Encipher(active ? QStringLiteral("true") : QStringLiteral("false")), Encipher(QStringLiteral("paula")),
             Encipher(QStringLiteral("oskar"))});
    };
    ASSERT_NO_FATAL_FAILURE(swapAccounts(false));
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* code = platform::forms().get<TForm52>();
    auto* partners = platform::forms().get<TForm93>();
    const auto mails = [&] { return QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size(); };
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("Cancel request"))));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Request deleted"))) << said();

        // Nobody to pick: the command takes the click and mails nothing.
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("New request"))));
        ASSERT_TRUE(waitUntil([&] { return partners->isVisible() && partners->action().caption->isVisible(); }, 10000)) << said();
        ASSERT_FALSE(partners->StringGrid1->isVisible());
        const qsizetype mailed = mails();
        ASSERT_TRUE(click(partners->action().caption));
        settle();
        EXPECT_FALSE(code->isVisible());
        EXPECT_EQ(mails(), mailed);
        ASSERT_TRUE(click(partners->findChild<platform::ClickLabel*>(QStringLiteral("CloseLabel"))));

        // Paula picked, the list sorted the other way: the request is hers.
        swapAccounts(true);
        ASSERT_TRUE(click(command(toolbar, QStringLiteral("New request"))));
        ASSERT_TRUE(waitUntil([&] { return partners->isVisible() && partners->StringGrid1->rowCount() > 1; }, 10000)) << said();
        const int paula = rowReading(partners->StringGrid1, 1, QStringLiteral("Paula Partner"));
        ASSERT_GE(paula, 0);
        ASSERT_TRUE(clickRow(partners->StringGrid1, paula, 1));
        ASSERT_TRUE(click(partners->Descending));
        ASSERT_EQ(rowReading(partners->StringGrid1, 1, QStringLiteral("Paula Partner")), 0);
        ASSERT_TRUE(click(partners->action().caption));
        ASSERT_NO_FATAL_FAILURE(enterCode(code, kSecondary));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Swap balance request sended"))) << said();
    });
    ASSERT_FALSE(HasFatalFailure());
    const QList<StoredRow> created =
        testing_support::storedRows(fixture.open(), table, QStringLiteral("c1,c2"), QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0], (StoredRow{Stored::text(Encipher(QStringLiteral("demo"))), Stored::text(Encipher(QStringLiteral("paula")))}));
}

// b. Deposit distribution of three investors from the toolbar's first
// command: Paula's "New request" through the code window and the expected
// deposit; the schema with the demo and Oskar picked in the partners window,
// each with his share, finished; a second "New request" of hers refused. The
// demo and Oskar confirm; the last confirmation makes it "ready".
TEST_F(ModalJourneys, DepositDistributionFromNewRequestToReady) {
    const QString requests = db::Schema::physicalName(QStringLiteral("DDRequests"));
    const QString participants = db::Schema::physicalName(QStringLiteral("DDPartners"));
    // Paula's request of the seed, waiting for the demo, is gone: she starts anew.
    const QVariantList pending{Encipher(QStringLiteral("pending"))};
    const StoredRow seeded = testing_support::storedRow(fixture.open(), requests, QStringLiteral("id"), QStringLiteral("c5 = ?"), pending);
    ASSERT_EQ(seeded.size(), 1);
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("delete from %1 where c1 = ?").arg(participants), {Encipher(seeded[0].value)}));
    ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("delete from %1 where id = ?").arg(requests), {seeded[0].value.toLongLong()}));
    const qint64 seededUpTo = maxId(requests);
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };

    signIn(QStringLiteral("paula"), QStringLiteral("Paula-2026!"));
    ASSERT_FALSE(HasFatalFailure());
    auto* code = platform::forms().get<TForm52>();
    auto* partners = platform::forms().get<TForm93>();
    QStringList offered;
    onModal[QStringLiteral("Form129")] = [&](QDialog* d) {
        auto* expected = static_cast<TForm129*>(d);
        for (int i = 0; i < expected->ComboBox1->count(); ++i) offered << expected->ComboBox1->itemText(i);
        if (testing_support::choose(expected->ComboBox1, QStringLiteral("ETH")) &&
            retype(expected->NumberBox1, QStringLiteral("0.8")))
            click(expected->ContinueEntry.caption);
        return int(QDialog::Rejected);
    };
    QString share;
    onModal[QStringLiteral("Form123")] = [&](QDialog* d) {
        auto* provision = static_cast<TForm123*>(d);
        if (retype(provision->NumberBox1, share)) click(provision->ContinueEntry.caption);
        return int(QDialog::Rejected);
    };
    onModal[QStringLiteral("Form93")] = [&](QDialog*) {
        for (const auto& [name, percent] : {std::pair{QStringLiteral("Demo Investor"), QStringLiteral("40")},
                                            {QStringLiteral("Oskar Second"), QStringLiteral("58.5")}}) {
            const int row = rowReading(partners->StringGrid1, 1, name);
            EXPECT_GE(row, 0) << name.toStdString();
            if (row < 0) break;
            share = percent;
            if (!clickRow(partners->StringGrid1, row, 1)) break;
            EXPECT_EQ(partners->action().caption->text(), QStringLiteral("Add Quillmont partner to list"));
            if (!click(partners->action().caption)) break;
        }
        click(partners->findChild<platform::ClickLabel*>(QStringLiteral("CloseLabel")));
        return int(QDialog::Rejected);
    };
    onModal[QStringLiteral("Form122")] = [&](QDialog* d) {
        auto* schema = static_cast<TForm122*>(d);
        const qsizetype from = fakes().dialogs.texts().size();
        if (click(schema->PartnersEntry.caption) && click(schema->FinishEntry.caption)) {
            EXPECT_TRUE(saysSince(from, QStringLiteral("Deposit distribution request is ready for partners confirmation"))) << said();
        }
        click(schema->CloseEntry.caption);
        return int(QDialog::Rejected);
    };
    onDistributionToolbar([&](TForm121* toolbar) {
        const qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(toolbar->NewRequestEntry.isEnabled()) << said();
        ASSERT_TRUE(click(toolbar->NewRequestEntry.caption));
        ASSERT_NO_FATAL_FAILURE(enterCode(code, kSecondary));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Deposit distribution request sended. Click Distribution settings icon. ")))
            << said();
        ASSERT_TRUE(waitUntil([&] { return toolbar->SettingsEntry.isEnabled(); }, 10000)) << said();
        ASSERT_TRUE(click(toolbar->SettingsEntry.caption));
        // A second request of the same owner: the command takes the click and does nothing.
        ASSERT_TRUE(waitUntil([&] { return toolbar->InfoEntry.isEnabled(); }, 10000)) << said();
        const qsizetype asked = fakes().dialogs.questions().size();
        ASSERT_TRUE(click(toolbar->NewRequestEntry.caption));
        EXPECT_EQ(fakes().dialogs.questions().size(), asked);
        EXPECT_FALSE(code->isVisible());
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(offered, (QStringList{QStringLiteral("ETH")}));
    const QList<StoredRow> created = testing_support::storedRows(
        fixture.open(), requests, QStringLiteral("c1,c4,c5,c6,c7,c8,c9,c10,c11,c12,c13"), QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(created.size(), 1) << "one request of Paula's";
    const qint64 id = maxId(requests);
    const StoredRow day = testing_support::storedRow(fixture.open(), requests, QStringLiteral("c4"), QStringLiteral("id = ?"), {id});
    ASSERT_EQ(day.value(0).type, QStringLiteral("integer"));
    const Stored none = Stored::text(QString()), noDeposit = text(QStringLiteral("-1"));
    EXPECT_EQ(created[0], (StoredRow{text(QStringLiteral("paula")), day.value(0), text(QStringLiteral("pending")),
                                     text(QStringLiteral("Paula Partner")), text(QStringLiteral("0.8")), text(QStringLiteral("ETH")),
                                     noDeposit, noDeposit, none, none, noDeposit}));
    const auto rows = [&] {
        return testing_support::storedRows(fixture.open(), participants, QStringLiteral("c1,c2,c3,c4,c5,c6,c9"), QStringLiteral("c1 = ?"),
                                           {Encipher(QString::number(id))});
    };
    const auto row = [&](const char* login, const char* name, const char* code, const char* percent, const char* state) {
        return StoredRow{text(QString::number(id)), text(QString::fromLatin1(login)), text(QString::fromLatin1(percent)),
                         text(QString::fromLatin1(state)), text(QString::fromLatin1(name)), Stored::text(QString::fromLatin1(code)),
                         text(QStringLiteral("Paula Partner"))};
    };
    EXPECT_EQ(rows(), (QList<StoredRow>{row("paula", "Paula Partner", "PAULA001", "0", "ready"),
                                        row("demo", "Demo Investor", "DEMO0001", "40", "pending"),
                                        row("oskar", "Oskar Second", "OSKAR001", "58.5", "pending")}));

    // The demo and Oskar confirm the request.
    onModal[QStringLiteral("Form125")] = [](QDialog* d) {
        auto* confirmation = static_cast<TForm125*>(d);
        tick(confirmation->CheckBox1);
        click(confirmation->ContinueEntry.caption);
        return int(QDialog::Rejected);
    };
    for (const auto& [login, password] : {std::pair{QStringLiteral("demo"), devdb::Demo().password},
                                          {QStringLiteral("oskar"), QStringLiteral("Oskar-2026!")}}) {
        SCOPED_TRACE(login.toStdString());
        signInAs(login, password);
        ASSERT_FALSE(HasFatalFailure());
        onDistributionToolbar([&](TForm121* toolbar) {
            const qsizetype from = fakes().dialogs.texts().size();
            ASSERT_TRUE(waitUntil([&] { return toolbar->ConfirmEntry.isEnabled(); }, 10000)) << said();
            ASSERT_TRUE(click(toolbar->ConfirmEntry.caption));
            ASSERT_TRUE(saysSince(from, QStringLiteral("Request accepted"))) << said();
        });
        ASSERT_FALSE(HasFatalFailure());
    }
    EXPECT_EQ(rows(), (QList<StoredRow>{row("paula", "Paula Partner", "PAULA001", "0", "ready"),
                                        row("demo", "Demo Investor", "DEMO0001", "40", "ready"),
                                        row("oskar", "Oskar Second", "OSKAR001", "58.5", "ready")}));
    EXPECT_EQ(testing_support::storedRow(fixture.open(), requests, QStringLiteral("c5"), QStringLiteral("id = ?"), {id}),
              StoredRow{text(QStringLiteral("ready"))});
}

// c. and the options window's unlock: the automated-trading window's
// "Options" runs the options window; its Withdraw shows the code window, and
// the mailed code with the secondary password bring the withdrawal page.
// "Unlock withdrawals" shows the unlock dialog; the code and the password tick
// the box, and Withdraw then goes to the withdrawal page at once.
TEST_F(ModalJourneys, AutomatedTradingOptionsWithdrawAndUnlockThroughTheirCodeWindows) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* code = platform::forms().get<TForm52>();
    auto* unlock = platform::forms().get<TForm45>();
    inAutomatedTradingOptions([&](TForm102* options) {
        // Withdraw: the code window, then the withdrawal page.
        ASSERT_TRUE(click(options->withdraw.caption));
        ASSERT_NO_FATAL_FAILURE(enterCode(code, kSecondary));
        ASSERT_TRUE(waitUntil([&] { return options->currentPage() == options->Frame461; }, 10000))
            << "front page: " << (options->currentPage() ? options->currentPage()->objectName().toStdString() : "none")
            << " / " << said();
        EXPECT_FALSE(code->isVisible());
        // Unlock withdrawals: the unlock dialog ticks the box.
        ASSERT_TRUE(click(options->strategy.caption));
        ASSERT_FALSE(options->CheckBox1->isChecked());
        ASSERT_TRUE(tick(options->CheckBox1));
        ASSERT_NO_FATAL_FAILURE(enterCode(unlock, kSecondary));
        ASSERT_TRUE(waitUntil([&] { return !unlock->isVisible(); }, 10000)) << said();
        EXPECT_TRUE(options->CheckBox1->isChecked());
        const qsizetype mails = QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size();
        ASSERT_TRUE(click(options->withdraw.caption));
        EXPECT_EQ(options->currentPage(), options->Frame461);
        EXPECT_FALSE(code->isVisible());
        EXPECT_EQ(QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size(), mails) << "no code mail once unlocked";
    });
}

// d. A withdrawal from each account window a product toolbar runs modally:
// "My balance" of the swap-balance toolbar, then of the deposit-distribution
// toolbar (whose Crypto card first shows the deposit address of the first
// coin); the EUR row, Withdraw, the code window, the withdrawal window. Each
// stores its request to the bank account and the fee's row.
TEST_F(ModalJourneys, ProductWithdrawalsFromAccountWindowsInsideTheirToolbars) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const auto investor = running->Investor.snapshot();
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };
    // Enough EUR beside the amount to buy the fee with.
    ex.exchange().setBalance(keys[3], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
    ex.exchange().setBalance(keys[4], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
    const auto requestRow = [&](const QString& table, qint64 after) {
        return testing_support::storedRows(fixture.open(), table, QStringLiteral("c1,c2,c3,c10"), QStringLiteral("id > ?"), {after});
    };

    // Swap balance.
    const QString sbTable = db::Schema::physicalName(QStringLiteral("SBWithdrawal"));
    const qint64 sbBefore = maxId(sbTable);
    onWithdrawalWindow(QStringLiteral("Form114"), QStringLiteral("1500"));
    onModal[QStringLiteral("Form112")] = [&](QDialog* d) {
        withdrawFromAccount(static_cast<PartnerAccountWindow*>(d), QStringLiteral("EUR"));
        return int(QDialog::Rejected);
    };
    onSwapBalanceToolbar([&](TForm109* toolbar) { ASSERT_TRUE(click(command(toolbar, QStringLiteral("My balance")))); });
    ASSERT_FALSE(HasFatalFailure());
    const QList<StoredRow> sb = requestRow(sbTable, sbBefore);
    ASSERT_EQ(sb.size(), 2) << "the request and the fee";
    EXPECT_EQ(sb[0], (StoredRow{Stored::text(investor->login), text(QStringLiteral("EUR")), text(QStringLiteral("1500")),
                                text(QStringLiteral("pending"))}));

    // Deposit distribution.
    const QString ddTable = db::Schema::physicalName(QStringLiteral("DDWithdrawal"));
    const qint64 ddBefore = maxId(ddTable);
    QString address;
    onWithdrawalWindow(QStringLiteral("Form127"), QStringLiteral("1500"));
    onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
        auto* window = static_cast<TForm126*>(d);
        [&] {
            ASSERT_TRUE(click(window->entry(account::Entry::Crypto).caption));
            ASSERT_TRUE(waitUntil([&] { return !window->crypto->Memo2->toPlainText().isEmpty(); }, 20000)) << said();
            address = window->crypto->Label37->text() + QLatin1Char(' ') + window->crypto->Memo2->toPlainText();
            withdrawFromAccount(window, QStringLiteral("EUR"));
        }();
        return int(QDialog::Rejected);
    };
    onDistributionToolbar([&](TForm121* toolbar) { ASSERT_TRUE(click(toolbar->BalanceEntry.caption)); });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(address, QStringLiteral("BTC bc1qdemo0ddsandbox0000000000000000000"));
    const QList<StoredRow> dd = requestRow(ddTable, ddBefore);
    ASSERT_EQ(dd.size(), 2) << "the request and the fee";
    EXPECT_EQ(dd[0], (StoredRow{Stored::text(investor->login), text(QStringLiteral("EUR")), text(QStringLiteral("1500")),
                                text(QStringLiteral("pending"))}));
}

// e. Standing payments and encashments scheduled in the schedule dialogs
// (TForm95, TForm97), each in both orders a person may click: the
// periodicity first, then the validity; or the validity first, then the
// periodicity; the count typed last. The dialog opens with "Monthly" and
// "Until cancellation"; what it shows at Continue is what the row stores,
// column by column, whatever the order.
TEST_F(ModalJourneys, SchedulesStoreWhatTheDialogShowsInEitherClickOrder) {
    using consumer_account::Entry;
    using consumer_account::TScheduleDialog;
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const qint64 seededUpTo = maxId(table);
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();

    // The dialog as it opens, then Weekly, "Until maximum of iteration of" and 5 in the given order.
    bool periodicityFirst = true;
    QStringList seen;
    const auto schedule = [&](QDialog* d) {
        auto* dialog = static_cast<TScheduleDialog*>(d);
        const auto shows = [dialog] {
            QStringList on;
            for (QRadioButton* b : dialog->periodicity)
                if (b->isChecked()) on << b->objectName();
            for (QRadioButton* b : {dialog->RadioButtonCancel, dialog->RadioButtonDate, dialog->RadioButtonIteration,
                                    dialog->RadioButtonAmount})
                if (b->isChecked()) on << b->objectName();
            return on.join(QLatin1Char(' ')) + QLatin1Char(' ') + QString::number(dialog->SpinEdit1->value());
        };
        seen << d->objectName() + QStringLiteral(" opens: ") + shows();
        const auto weekly = [&] { return tick(dialog->periodicity[1]); };
        const auto iteration = [&] { return tick(dialog->RadioButtonIteration); };
        if (periodicityFirst ? weekly() && iteration() : iteration() && weekly())
            if (retype(dialog->SpinEdit1, QStringLiteral("5"))) {
                seen << d->objectName() + QStringLiteral(" shows: ") + shows();
                click(dialog->continueEntry.caption);
            }
        return int(QDialog::Accepted);
    };
    onModal[QStringLiteral("Form95")] = schedule;
    onModal[QStringLiteral("Form97")] = schedule;

    consumer_account::PaymentCard* pay = ca->payment;
    consumer_account::EncashmentCard* en = ca->encashment;
    QStringList expectedSeen;
    for (const bool order : {true, false}) {
        periodicityFirst = order;
        SCOPED_TRACE(order ? "periodicity first" : "validity first");
        // A standing payment of 0.004 BTC to the first partner, added for signature.
        qsizetype from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(ca->entry(Entry::NewPayment).caption));
        ASSERT_TRUE(waitUntil([&] { return pay->ComboBox3->count() == 3 && pay->ComboBox2->count() > 0; }, 20000)) << said();
        ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("BTC")));
        settle();  // the coin's balance read off the window thread
        ASSERT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.004")));
        ASSERT_TRUE(tick(pay->RadioButton2));
        ASSERT_TRUE(tick(pay->CheckBox2));
        ASSERT_TRUE(pay->addForSignature.caption->isVisible() && pay->addForSignature.caption->isEnabled()) << said();
        ASSERT_TRUE(click(pay->addForSignature.caption));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Payment sent for signature"), 20000)) << said();
        // A standing encashment of EUR 100 in BTC from Paula, added for signature.
        from = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(ca->entry(Entry::NewEncashment).caption));
        ASSERT_TRUE(waitUntil([&] { return en->ComboBox5->count() > 0 && en->ComboBox7->count() > 0 && en->controlsEnabled(); }, 20000))
            << said();
        ASSERT_TRUE(testing_support::choose(en->ComboBox7, QStringLiteral("BTC")));
        ASSERT_TRUE(click(en->CheckBox5));
        ASSERT_TRUE(click(en->LabelChange));
        ASSERT_TRUE(click(en->RadioButton10));
        ASSERT_TRUE(retype(en->NumberBox4, QStringLiteral("100")));
        ASSERT_TRUE(click(en->RadioButton4));
        ASSERT_TRUE(click(en->CheckBox3));
        ASSERT_TRUE(en->addForSignature.caption->isVisible() && en->addForSignature.caption->isEnabled())
            << en->checkMessages.join(QLatin1Char('|')).toStdString() << " / " << said();
        ASSERT_TRUE(click(en->addForSignature.caption));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Encashment sent for signature"), 20000)) << said();
        for (const char* dialog : {"Form95", "Form97"})
            expectedSeen << QString::fromLatin1(dialog) + QStringLiteral(" opens: RadioButtonPeriod3 RadioButton7 2")
                         << QString::fromLatin1(dialog) + QStringLiteral(" shows: RadioButtonPeriod2 RadioButton9 5");
    }
    EXPECT_EQ(seen, expectedSeen);

    // Four rows, each with the schedule the dialog showed.
    const QString columns = QStringLiteral("c20,c21,c22,c23,c24,c25,c26,c27,c28");
    const QList<StoredRow> rows = testing_support::storedRows(fixture.open(), table, columns, QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(rows.size(), 4);
    const QStringList names = columns.split(QLatin1Char(','));
    const char* kinds[] = {"payment, periodicity first", "encashment, periodicity first", "payment, validity first",
                           "encashment, validity first"};
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };
    for (int r = 0; r < 4; ++r) {
        const QString firstDay = Decipher(rows[r].value(1).value);
        EXPECT_TRUE(QDate::fromString(firstDay, QStringLiteral("yyyyMMdd")).isValid()) << kinds[r] << ": " << firstDay.toStdString();
        const StoredRow expected{text(QStringLiteral("repeat")), text(firstDay), text(QStringLiteral("weekly")),
                                 text(QStringLiteral("iteration")), text(QStringLiteral("5")), text(QStringLiteral("false")),
                                 Stored::text(QString()), Stored::text(QString()), Stored::integer(firstDay.toLongLong())};
        for (int c = 0; c < names.size(); ++c)
            EXPECT_EQ(rows[r].value(c), expected.value(c)) << kinds[r] << ", " << names[c].toStdString() << ": "
                                                           << Decipher(rows[r].value(c).value).toStdString();
    }
}

// f. A forced log-out while a product toolbar runs: the demo's primary
// password is changed elsewhere while his swap-balance toolbar runs; the
// heartbeat logs him out, which closes the toolbar, and the login window
// takes his new password.
TEST_F(ModalJourneys, ForcedLogOutWhileAToolbarRunsThenANewLogin) {
    QuickHeartbeat quick;
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString fresh = QStringLiteral("Fresh-2026!");
    const qsizetype from = fakes().dialogs.texts().size();
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("update %1 set c2 = ? where c1 = ?").arg(db::Schema::physicalName(QStringLiteral("Investors"))),
                                    {devdb::PasswordDigest(QStringLiteral("demo"), fresh), Encipher(QStringLiteral("demo"))}));
        ASSERT_TRUE(saysSince(from, accountcontrol::passwordChangedText(), 20000)) << said();
        ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, 10000)) << "no login window after the forced log-out";
        EXPECT_TRUE(waitUntil([&] { return !toolbar->isVisible(); }, 5000)) << "the forced log-out left Form109 running";
    });
    ASSERT_FALSE(HasFatalFailure());
    // The login window alone: no window of the investor's stays or comes back.
    QStringList showing;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) showing << w->objectName();
    EXPECT_EQ(showing, QStringList{main->objectName()});
    quick.end();
    logIn(QStringLiteral("demo"), fresh);
}

// g. A forced log-out while a code window is open over the
// deposit-distribution account window over its toolbar: the demo asks to
// withdraw EUR, and before he types the mailed code the service changes his
// primary password. The heartbeat logs him out: only the login window shows
// and takes a click on its captcha keypad, the code window is gone (a person
// finishing a code window left open would get the withdrawal window) and no
// withdrawal is stored. After a new login the same withdrawal goes through
// the code window to the withdrawal window and is stored.
TEST_F(ModalJourneys, ForcedLogOutWithACodeWindowOpenThenTheSameWithdrawal) {
    QuickHeartbeat quick;
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const auto investor = running->Investor.snapshot();
    ex.exchange().setBalance(keys[4], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
    const QString table = db::Schema::physicalName(QStringLiteral("DDWithdrawal"));
    const qint64 before = maxId(table);
    auto* code = platform::forms().get<TForm52>();
    onWithdrawalWindow(QStringLiteral("Form127"), QStringLiteral("1500"));
    const QString fresh = QStringLiteral("Fresh-2026!");
    onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
        auto* window = static_cast<TForm126*>(d);
        [&] {
            // The EUR row of the Balance card, Withdraw: the code window shows.
            account::AccountCards* cards = window->cards;
            ASSERT_TRUE(click(window->entry(account::Entry::Balance).caption));
            ASSERT_TRUE(waitUntil([&] { return cards->loadsRunning() == 0 && cards->StringGrid2->rowCount() > 0; }, 20000))
                << said();
            const int row = rowReading(cards->StringGrid2, 0, QStringLiteral("EUR"));
            ASSERT_GE(row, 0);
            ASSERT_TRUE(clickRow(cards->StringGrid2, row));
            ASSERT_TRUE(click(cards->withdrawCommand)) << said();
            ASSERT_TRUE(waitUntil([&] { return code->isVisible(); }, 10000)) << said();
            // The service changes his password; the heartbeat logs him out.
            const qsizetype from = fakes().dialogs.texts().size();
            ASSERT_NO_FATAL_FAILURE(run(QStringLiteral("update %1 set c2 = ? where c1 = ?")
                                            .arg(db::Schema::physicalName(QStringLiteral("Investors"))),
                                        {devdb::PasswordDigest(QStringLiteral("demo"), fresh), Encipher(QStringLiteral("demo"))}));
            ASSERT_TRUE(saysSince(from, accountcontrol::passwordChangedText(), 20000)) << said();
            ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, 10000)) << "no login window after the forced log-out";
        }();
        return int(QDialog::Rejected);
    };
    onDistributionToolbar([&](TForm121* toolbar) { ASSERT_TRUE(click(toolbar->BalanceEntry.caption)); });
    ASSERT_FALSE(HasFatalFailure());
    onModal.erase(QStringLiteral("Form126"));

    // The login window alone, once the log-out has finished (a control the
    // heartbeat started before it may log out once more), and it takes input.
    const auto showing = [] {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) names << w->objectName();
        return names;
    };
    EXPECT_TRUE(waitUntil([&] { return showing() == QStringList{main->objectName()}; }, 10000))
        << "showing: " << showing().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QGuiApplication::modalWindow(), nullptr);
    TLoginCards& cards = *main->Login;
    ASSERT_EQ(cards.CardPanel->currentWidget(), cards.Card1);
    const QString captcha = cards.Captcha.value();
    ASSERT_FALSE(captcha.isEmpty());
    EXPECT_TRUE(click(cards.DigitButtons.at(captcha[0].digitValue()))) << "the captcha keypad takes no click";
    // A code window left open could still be finished, which opened the withdrawal window.
    EXPECT_FALSE(code->isVisible()) << "the code window outlived the log-out";
    if (code->isVisible()) enterCode(code, kSecondary);
    settle();
    EXPECT_EQ(maxId(table), before) << "a withdrawal was stored after the log-out";

    // A new login: the same withdrawal through the code window and the withdrawal window.
    quick.end();
    signIn(QStringLiteral("demo"), fresh);
    ASSERT_FALSE(HasFatalFailure());
    onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
        withdrawFromAccount(static_cast<PartnerAccountWindow*>(d), QStringLiteral("EUR"));
        return int(QDialog::Rejected);
    };
    onDistributionToolbar([&](TForm121* toolbar) { ASSERT_TRUE(click(toolbar->BalanceEntry.caption)); });
    ASSERT_FALSE(HasFatalFailure());
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };
    const QList<StoredRow> rows =
        testing_support::storedRows(fixture.open(), table, QStringLiteral("c1,c2,c3,c10"), QStringLiteral("id > ?"), {before});
    ASSERT_EQ(rows.size(), 2) << "the request and the fee";
    EXPECT_EQ(rows[0], (StoredRow{Stored::text(investor->login), text(QStringLiteral("EUR")), text(QStringLiteral("1500")),
                                  text(QStringLiteral("pending"))}));
}

// e. Hide to tray and back. The program's icon shows on every window and in
// the tray. "Hide to tray icon" minimises every window; the tray icon's click
// brings back those it minimised, as they were: the free-trading desk the
// investor had minimised himself stays minimised. The hub brought back by
// the window manager's task list without the program learning of it (its
// state still minimised), then replaced by a menu, shows when the menu
// closes, as it does after each menu and toolbar. Each hide notes what shows
// then: the program brought back through the window manager, the desk too,
// and hidden again, the tray brings back the desk. The desk minimised by its
// title bar comes back by its menu command. While "My balance" runs
// modally, the tray icon's click brings it back un-minimised and in front,
// taking input: minimised by its title bar while the other windows show,
// minimised before a hide, and with every window minimised, when the tray's
// window takes the click. The code window the holdings' Withdraw opened
// comes back in front of the holdings, and forward again at the next
// Withdraw. The desk closed minimised at a log-out opens normal at the next
// log-in.
TEST_F(ModalJourneys, HideToTrayAndBackFromTheTrayIcon) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    QSystemTrayIcon* tray = main->TrayIcon1;
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->icon().isNull()) << "the tray icon has no picture";
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Demo Investor"));
    const auto shown = [] {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible()) out << w;
        return out;
    };
    const auto trayClick = [tray] {
        emit tray->activated(QSystemTrayIcon::Trigger);
        settle();
    };
    auto* daily = platform::forms().get<TForm133>();
    auto* ft = platform::forms().get<TForm77>();
    auto* options = platform::forms().get<TForm7>();

    // The desk, minimised by the investor; the hub and Options shown.
    ASSERT_NO_FATAL_FAILURE(openFreeTrading());
    ASSERT_TRUE(click(daily->closeCommand.caption)) << said();
    ASSERT_TRUE(hub->isVisible() && !hub->isMinimized());
    ft->setWindowState(ft->windowState() | Qt::WindowMinimized);  // its title bar's button
    settle();
    ASSERT_TRUE(click(hub->optionsCommand.caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return options->isVisible(); }, 10000));
    for (QWidget* w : shown()) EXPECT_FALSE(w->windowIcon().isNull()) << w->objectName().toStdString() << " shows no icon";

    for (const bool throughTaskList : {false, true}) {
        SCOPED_TRACE(throughTaskList ? "the hub reached through the task list first" : "hidden and back");
        ASSERT_TRUE(click(hub->hideToTray.caption)) << said();
        settle();
        for (QWidget* w : shown()) EXPECT_TRUE(w->isMinimized()) << w->objectName().toStdString() << " was not hidden";
        if (throughTaskList) {
            ASSERT_TRUE(click(hub->dailySolutions.caption)) << said();
            ASSERT_TRUE(click(daily->closeCommand.caption)) << said();
            settle();
            EXPECT_TRUE(hub->isVisible() && !hub->isMinimized()) << "the hub minimised itself when the menu closed";
        }
        trayClick();
        EXPECT_TRUE(hub->isVisible() && !hub->isMinimized());
        EXPECT_TRUE(options->isVisible() && !options->isMinimized()) << "Options did not come back";
        EXPECT_TRUE(ft->isVisible() && ft->isMinimized()) << "the desk minimised before came back";

        // Nothing minimises afterwards when a menu or a toolbar closes.
        ASSERT_TRUE(click(hub->dailySolutions.caption)) << said();
        ASSERT_TRUE(click(daily->closeCommand.caption)) << said();
        auto* utilities = platform::forms().get<TForm141>();
        ASSERT_TRUE(click(hub->utilities.caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return utilities->isVisible(); }, 10000));
        ASSERT_TRUE(click(utilities->CloseEntry.caption)) << said();
        settle();
        EXPECT_TRUE(hub->isVisible() && !hub->isMinimized()) << "the hub minimised itself";
        EXPECT_TRUE(options->isVisible() && !options->isMinimized());
    }

    // Hidden, then brought back through the window manager (its task list:
    // every window, the desk the investor had minimised too), hidden again:
    // the tray brings back what showed at the second hide.
    ASSERT_TRUE(click(hub->hideToTray.caption)) << said();
    settle();
    for (QWidget* w : shown()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    settle();
    ASSERT_TRUE(click(hub->hideToTray.caption)) << said();
    settle();
    for (QWidget* w : shown()) EXPECT_TRUE(w->isMinimized()) << w->objectName().toStdString() << " was not hidden";
    trayClick();
    for (QWidget* w : {static_cast<QWidget*>(hub), static_cast<QWidget*>(options), static_cast<QWidget*>(ft)})
        EXPECT_TRUE(w->isVisible() && !w->isMinimized()) << w->objectName().toStdString() << " stays minimised";

    // The desk minimised by its title bar: its menu command brings it back.
    ft->setWindowState(ft->windowState() | Qt::WindowMinimized);
    settle();
    ASSERT_NO_FATAL_FAILURE(openFreeTrading());
    EXPECT_FALSE(ft->isMinimized()) << "the menu command left the desk minimised";
    EXPECT_EQ(QApplication::activeWindow(), ft);
    ASSERT_TRUE(click(daily->closeCommand.caption)) << said();

    // "My balance" up.
    inSwapBalanceAccount([&](TForm112* account) {
        // Minimised by its title bar while the other windows show: every
        // click on the program would go nowhere.
        for (const bool hidden : {false, true}) {
            SCOPED_TRACE(hidden ? "minimised, then the program hidden to the tray" : "minimised alone");
            account->setWindowState(account->windowState() | Qt::WindowMinimized);
            settle();
            if (hidden) {
                hubLinks().minimise();
                settle();
            }
            trayClick();
            EXPECT_TRUE(account->isVisible() && !account->isMinimized()) << "My balance did not come back";
            EXPECT_EQ(QApplication::activeWindow(), account) << "My balance is not in front";
        }
        // The window system minimises every window, the tray's window (Qt's
        // own, where a desktop without a notification service draws the
        // icon) takes the click, which brings the program back.
        for (QWidget* w : shown()) w->setWindowState((w->windowState() & ~Qt::WindowActive) | Qt::WindowMinimized);
        settle();
        QWidget trayWindow(nullptr, Qt::Window | Qt::FramelessWindowHint);
        trayWindow.setObjectName(QStringLiteral("QSystemTrayIconSys"));
        trayWindow.resize(22, 22);
        trayWindow.show();
        settle();
        EXPECT_NE(testing_support::blockerOf(hub), nullptr) << "My balance does not run modally";
        EXPECT_TRUE(click(&trayWindow)) << "the tray's window dropped the click";
        trayClick();
        for (QWidget* w : shown())
            if (w != &trayWindow) EXPECT_FALSE(w->isMinimized()) << w->objectName().toStdString() << " did not come back";
        EXPECT_EQ(QApplication::activeWindow(), account) << "My balance is not in front";
        EXPECT_TRUE(click(account->entry(account::Entry::Balance).caption)) << said();
    });

    auto* business = platform::forms().get<TForm134>();
    if (business->isVisible()) ASSERT_TRUE(click(business->closeCommand.caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return hub->isVisible(); }, 10000)) << said();

    // The holdings' Withdraw: the code window it opened takes the input
    // while the holdings run modally. The program hidden to the tray and
    // back, the code window is in front of the holdings, active; the
    // holdings brought to the front and Withdraw clicked again (a new code
    // mailed), it comes forward again; the code typed on it opens the
    // withdrawal window.
    {
        SCOPED_TRACE("the holdings' code window");
        bool withdrawing = false;
        ASSERT_NO_FATAL_FAILURE(withdrawFromFreeTrading(
            QStringLiteral("LTC"), [&](WithdrawalWindow*) { withdrawing = true; }, {},
            [&](TForm80* holdings, TForm52* code) {
                ASSERT_NO_FATAL_FAILURE(toTrayAndBack(true));
                EXPECT_FALSE(code->isMinimized());
                EXPECT_EQ(QApplication::activeWindow(), code) << "the code window is behind the holdings";
                ASSERT_TRUE(testing_support::bringToFront(holdings));
                ASSERT_TRUE(click(holdings->withdrawEntry.caption)) << said();
                settle();
                EXPECT_TRUE(code->isVisible());
                EXPECT_EQ(QApplication::activeWindow(), code) << "Withdraw again left the code window behind the holdings";
            }));
        EXPECT_TRUE(withdrawing) << said();
        if (daily->isVisible()) ASSERT_TRUE(click(daily->closeCommand.caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return hub->isVisible() && ft->isVisible(); }, 10000)) << said();
    }

    // The desk minimised by its title bar when the investor logs out opens
    // normal at his next log-in.
    ft->setWindowState(ft->windowState() | Qt::WindowMinimized);
    settle();
    ASSERT_TRUE(click(hub->logout.caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return main->isVisible() && !ft->isVisible(); }, 20000)) << said();
    settle();
    ASSERT_NO_FATAL_FAILURE(signIn(QStringLiteral("demo"), devdb::Demo().password));
    ASSERT_NO_FATAL_FAILURE(openFreeTrading());
    EXPECT_FALSE(ft->isMinimized()) << "the desk opened minimised";
}

} // namespace
} // namespace apptest
