// Another client holds the database's write lock while the investor acts:
// a choice the program keeps for him (a switch, a radio button) applies at
// once and is stored off the window thread, taken back and said when it
// could not be stored; a command that waits names its wait and says the
// database is busy; a window the window system restores reads nothing; the
// partner picker's Partners card reads its partners off the window thread.
#include "journeys_fixture.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/balance_details_window.h"
#include "analytics/referral_program_window.h"
#include "analytics/trading_chart_options_frame.h"
#include "consumer_account/autotrade_deposits.h"
#include "consumer_account/consumer_account_window.h"
#include "onboarding/banned_countries_window.h"
#include "onboarding/company_registration_window.h"
#include "onboarding/consent_window.h"
#include "onboarding/legislative_toolbar_window.h"
#include "onboarding/personal_registration_window.h"
#include "onboarding/registration_type_window.h"
#include "products/partners_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "shell/individual_options.h"
#include "shell/product_menu_windows.h"
#include "shell/public_chat_window.h"
#include "support/held_statement.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QThread>

namespace apptest {
namespace {

// Another client holding the database's write lock (SQLite's IMMEDIATE
// transaction) until release() or its end. Reads go on meanwhile.
struct WriteLockHeld {
    QSqlDatabase holder;
    QSqlQuery lock;
    bool held = false;
    explicit WriteLockHeld(testing_support::TestDatabase& database) : holder(database.open()), lock(holder) {
        held = lock.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    void release() {
        if (held) lock.exec(QStringLiteral("ROLLBACK"));
        held = false;
    }
    ~WriteLockHeld() { release(); }
};

// The statements the window thread makes while this lives.
struct WindowThreadStatements {
    QStringList made;
    WindowThreadStatements() {
        db::Database::instance().setStatementObserver([this](const QString& sql, int) {
            if (QThread::currentThread() == qApp->thread()) made << sql;
        });
    }
    ~WindowThreadStatements() { db::Database::instance().setStatementObserver(nullptr); }
};

class StoredChoices : public Journeys {
protected:
    QStringList told() const { return fakes().dialogs.texts(); }
    QString investorKey() const { return investor::investorKey(*running->Investor.snapshot()); }
    // The investor's option `key` as stored (c1, c2), empty when none.
    StoredRow option(const QString& key) {
        return testing_support::storedRow(fixture.open(), options::individualOptionsTable(), QStringLiteral("c1,c2"),
                                          QStringLiteral("c1=? and c4=?"), {key, investorKey()});
    }
    StoredRow optionAs(const QString& key, const QString& plain) {
        return StoredRow{Stored::text(key), Stored::text(Encipher(plain))};
    }
    // Columns of the investor's own row as stored.
    StoredRow investorRow(const QString& columns) {
        return testing_support::storedRow(fixture.open(), running->DB.Investors, columns, QStringLiteral("c1=?"),
                                          {running->Investor.snapshot()->login});
    }
};

// One choice the program keeps: where it shows (`in` opens its window as the
// investor does and runs the step there), the control that switches it to
// its other value, and the value it shows now, as stored ("tssON", "by_date").
struct Choice {
    QString name, key;
    std::function<void(const std::function<void()>&)> in;
    std::function<QAbstractButton*()> other;
    std::function<QString()> shows;
};

// Each choice with another client holding the write lock: the click applies
// it at once and says nothing, its row unchanged until the lock goes, then
// stored as shown. Held past the statement time-out, the store fails: the
// choice is taken back and the busy text said, the row as it was.
TEST_F(StoredChoices, AChoiceAppliesAtOnceIsStoredOffTheWindowThreadAndAFailedStoreIsTakenBackAndSaid) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* at = platform::forms().get<TForm6>();
    auto* options = platform::forms().get<TForm102>();
    TFrame47* frame = options->Frame471;
    const auto onOff = [](QAbstractButton* b) { return b->isChecked() ? QStringLiteral("tssON") : QStringLiteral("tssOFF"); };
    const auto inAutomatedTrading = [&](const std::function<void()>& step) {
        auto* investment = platform::forms().get<TForm132>();
        if (!at->isVisible()) {
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at));
        }
        ASSERT_TRUE(clickTab(at->PageControl1, 1));  // "My portfolio", where the switch is
        settle();
        step();
    };
    const auto inOptionsPage = [&](const std::function<void()>& step) {
        inAutomatedTradingOptions([&](TForm102* o) {
            ASSERT_TRUE(click(o->individualOptions.caption));
            ASSERT_EQ(frame->UpdateDB, 1);
            step();
        });
    };
    const Choice choices[] = {
        {QStringLiteral("\"Show labels\""), QStringLiteral("TS3"), inAutomatedTrading, [&] { return at->ToggleSwitch3; },
         [&] { return onOff(at->ToggleSwitch3); }},
        {QStringLiteral("\"Order my automated trading portfolio by\""), QStringLiteral("OB"), inOptionsPage,
         [&]() -> QAbstractButton* { return frame->RadioButton1->isChecked() ? frame->RadioButton2 : frame->RadioButton1; },
         [&] { return frame->RadioButton1->isChecked() ? QStringLiteral("by_profit") : QStringLiteral("by_date"); }},
        {QStringLiteral("\"charts in SATOSHI\""), QStringLiteral("TS2"), inOptionsPage, [&] { return frame->ToggleSwitch2; },
         [&] { return onOff(frame->ToggleSwitch2); }},
    };
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.name.toStdString());
        c.in([&] {
            const auto switchIt = [&] {
                QAbstractButton* control = c.other();
                return qobject_cast<QRadioButton*>(control) ? tick(control) : click(control);
            };
            // Stored once the other client lets go: a new row, then the row
            // stored updated.
            for (int round = 0; round < 2; ++round) {
                SCOPED_TRACE(round == 0 ? "first store" : "the stored row updated");
                const QString before = c.shows();
                const StoredRow storedBefore = option(c.key);
                WriteLockHeld lock(fixture);
                ASSERT_TRUE(lock.held);
                const qsizetype from = told().size();
                ASSERT_TRUE(switchIt());
                const QString chosen = c.shows();
                EXPECT_NE(chosen, before);
                EXPECT_EQ(told().mid(from), QStringList()) << "the click waited for the store";
                EXPECT_EQ(option(c.key), storedBefore);
                lock.release();
                settle();
                EXPECT_EQ(c.shows(), chosen);
                EXPECT_EQ(option(c.key), optionAs(c.key, chosen));
                EXPECT_EQ(told().mid(from), QStringList()) << said();
            }
            // Held past the statement time-out: taken back and said.
            const QString stored = c.shows();
            {
                database().setTimeoutMs(300);
                WriteLockHeld lock(fixture);
                ASSERT_TRUE(lock.held);
                const qsizetype from = told().size();
                ASSERT_TRUE(switchIt());
                EXPECT_NE(c.shows(), stored);
                EXPECT_TRUE(saysSince(from, db::BusyText())) << said();
                settle();
                lock.release();
                database().setTimeoutMs(0);
                EXPECT_EQ(c.shows(), stored) << "not taken back";
                EXPECT_EQ(told().mid(from), QStringList{db::BusyText()});
                EXPECT_EQ(option(c.key), optionAs(c.key, stored));
            }
        });
        ASSERT_FALSE(HasFatalFailure());
    }
}

// The commands that wait name their wait: clicked while another client
// holds the write lock past the statement time-out, each says the database
// is busy and stores nothing; the lock gone, each stores and says so.
TEST_F(StoredChoices, ACommandThatWaitsNamesItsWaitAndSaysTheDatabaseIsBusy) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    // `prepare` readies the command's window; `command` is clicked under the
    // lock, then without it; `done` is said (if any) and `stored` holds what
    // it stores, as before under the lock and as `after` once it ran.
    const auto command = [&](QWidget* command, const QString& done, const std::function<StoredRow()>& stored,
                             const StoredRow& after) {
        const StoredRow before = stored();
        const qsizetype keptBefore = platform::readsOutsideNamedWaits().size();
        {
            database().setTimeoutMs(300);
            WriteLockHeld lock(fixture);
            ASSERT_TRUE(lock.held);
            const qsizetype from = told().size();
            ASSERT_TRUE(click(command));
            EXPECT_TRUE(saysSince(from, db::BusyText())) << said();
            settle();
            lock.release();
            database().setTimeoutMs(0);
            EXPECT_EQ(told().mid(from), QStringList{db::BusyText()});
            EXPECT_EQ(stored(), before);
        }
        const qsizetype from = told().size();
        ASSERT_TRUE(click(command));
        settle();
        EXPECT_EQ(told().mid(from), done.isEmpty() ? QStringList() : QStringList{done});
        EXPECT_EQ(stored(), after);
        EXPECT_EQ(platform::readsOutsideNamedWaits().mid(keptBefore), QStringList());
    };

    {
        SCOPED_TRACE("Public chat's \"Update nickname\"");
        auto* chat = platform::forms().get<TForm140>();
        ASSERT_TRUE(click(hub->Image14));
        ASSERT_TRUE(waitUntil([&] { return chat->isVisible(); }, 10000)) << said();
        settle();
        ASSERT_TRUE(retype(chat->Edit1, QStringLiteral("Quiet Trader")));
        command(chat->UpdateEntry.caption, QStringLiteral("Your nick was updated"), [&] { return investorRow(QStringLiteral("c164")); },
                StoredRow{Stored::text(Encipher(QStringLiteral("Quiet Trader")))});
        onlyHub();
    }
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("the automated-trading options' \"Update\"");
        inAutomatedTradingOptions([&](TForm102* o) {
            ASSERT_TRUE(click(o->individualOptions.caption));
            TFrame47* f = o->Frame471;
            ASSERT_TRUE(retype(f->NumberBox1, QStringLiteral("90")));
            command(f->update.caption, QString(), [&] { return option(QStringLiteral("NB1")); },
                    optionAs(QStringLiteral("NB1"), QStringLiteral("90")));
        });
        onlyHub();
    }
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("the consumer account's Autotrade deposits \"Update\"");
        auto* daily = platform::forms().get<TForm133>();
        auto* ca = platform::forms().get<TForm94>();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
        consumer_account::AutotradeDepositsCard* card = ca->autotradeDeposits;
        ASSERT_TRUE(click(ca->entry(consumer_account::Entry::AutotradeDeposits).caption)) << said();
        settle();
        ASSERT_FALSE(card->ToggleSwitch1->isChecked());  // off: the command switches autotrading off
        command(card->update.caption, QStringLiteral("Autotrade deposits is disabled"),
                [&] { return investorRow(QStringLiteral("c130,c131")); }, StoredRow{Stored::text(QString()), Stored::text(QString())});
    }
}

// A window the window system restores (minimised and shown again: a
// spontaneous show) is no opening: it reads nothing on the window thread and
// shows what it showed.
TEST_F(StoredChoices, AWindowRestoredByTheWindowSystemReadsNothing) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const auto restoredReadsNothing = [&](QWidget* window, const std::function<QString()> shows) {
        settle();
        const QString before = shows();
        ASSERT_FALSE(before.isEmpty());
        WindowThreadStatements statements;
        ASSERT_TRUE(testing_support::minimiseAndRestore(window));
        settle();
        EXPECT_EQ(statements.made, QStringList());
        EXPECT_EQ(shows(), before);
    };
    const auto cells = [](QTableWidget* grid) {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c) out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        return out.join(QLatin1Char('|'));
    };
    auto* at = platform::forms().get<TForm6>();
    {
        SCOPED_TRACE("Balance details");
        auto* investment = platform::forms().get<TForm132>();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at));
        bool ran = false;
        onModal[QStringLiteral("Form68")] = [&](QDialog* d) {
            ran = true;
            auto* details = static_cast<TForm68*>(d);
            restoredReadsNothing(details, [&] { return cells(details->StringGrid1); });
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(at->LabelDetails));
        onModal.erase(QStringLiteral("Form68"));
        EXPECT_TRUE(ran) << said();
    }
    {
        SCOPED_TRACE("Referral program");
        bool ran = false;
        onModal[QStringLiteral("Form69")] = [&](QDialog* d) {
            ran = true;
            auto* referral = static_cast<TForm69*>(d);
            restoredReadsNothing(referral, [&] { return referral->fee->text() + QLatin1Char('|') + referral->myReferal->text(); });
            return int(QDialog::Rejected);
        };
        inAutomatedTradingOptions([&](TForm102* o) { ASSERT_TRUE(click(o->referral.caption)); });
        onModal.erase(QStringLiteral("Form69"));
        EXPECT_TRUE(ran) << said();
    }
    ASSERT_FALSE(HasFatalFailure());
    {
        SCOPED_TRACE("Banned countries");
        auto* legislative = platform::forms().get<TForm120>();
        auto* banned = platform::forms().get<TForm84>();
        onlyHub();
        ASSERT_TRUE(click(hub->legislative.caption));
        ASSERT_TRUE(waitUntil([&] { return legislative->isVisible(); }, 10000)) << said();
        ASSERT_TRUE(click(legislative->banned.caption));
        ASSERT_TRUE(waitUntil([&] { return banned->isVisible(); }, 10000)) << said();
        restoredReadsNothing(banned, [&] {
            QStringList names;
            for (int i = 0; i < banned->ListBox1->count(); ++i) names << banned->ListBox1->item(i)->text();
            return names.join(QLatin1Char('|'));
        });
        click(banned->closeEntry.caption);
    }
}

// A registration's consent and form restored by the window system (a
// spontaneous show) keep what the newcomer ticked and typed: the box stays
// ticked, the name stays in its field.
TEST_F(StoredChoices, ARegistrationRestoredByTheWindowSystemKeepsWhatWasEntered) {
    struct Kind {
        const char* name;
        platform::MenuEntry TForm89::*entry;
        std::function<QLineEdit*()> nameField;
        std::function<platform::MenuEntry*()> cancel;
    };
    const Kind kinds[] = {
        {"personal", &TForm89::personal, [] { return showing<TForm2>() ? showing<TForm2>()->EditName : nullptr; },
         [] { return showing<TForm2>() ? &showing<TForm2>()->cancel : nullptr; }},
        {"company", &TForm89::company, [] { return showing<TForm90>() ? showing<TForm90>()->EditName : nullptr; },
         [] { return showing<TForm90>() ? &showing<TForm90>()->cancel : nullptr; }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(toLoginCard());
        ASSERT_TRUE(click(main->Login->Label4));
        auto* kind = showing<TForm89>();
        ASSERT_NE(kind, nullptr) << said();
        bool consented = false;
        onModal[QStringLiteral("Form152")] = [&](QDialog* d) {
            auto* consent = static_cast<TForm152*>(d);
            tick(consent->CheckBox1);
            EXPECT_TRUE(testing_support::minimiseAndRestore(consent));
            EXPECT_TRUE(consent->CheckBox1->isChecked()) << "the consent box was unticked by a restore";
            consented = consent->continueEntry.caption->isEnabled();
            click(consent->continueEntry.caption);
            return int(QDialog::Accepted);
        };
        ASSERT_TRUE(click((kind->*k.entry).caption));
        onModal.erase(QStringLiteral("Form152"));
        EXPECT_TRUE(consented);
        QLineEdit* name = k.nameField();
        ASSERT_NE(name, nullptr) << said();
        ASSERT_TRUE(click(name));
        ASSERT_TRUE(testing_support::type(name, QStringLiteral("Nora")));
        ASSERT_EQ(name->text(), QStringLiteral("Nora")) << said();
        ASSERT_TRUE(testing_support::minimiseAndRestore(name));
        EXPECT_EQ(name->text(), QStringLiteral("Nora"));
        ASSERT_TRUE(click(k.cancel()->caption));
        settle();
    }
}

// The partner picker of a new swap-balance request: its Partners card chosen
// again (from its New card) shows at once and reads which partners have an
// active swap-balance account off the window thread, listing them when the
// read answers.
TEST_F(StoredChoices, ThePickersPartnersCardReadsItsPartnersOffTheWindowThread) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* partners = platform::forms().get<TForm93>();
    onSwapBalanceToolbar([&](TForm109* toolbar) {
        const qsizetype from = told().size();
        ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("Cancel request")).caption));
        ASSERT_TRUE(saysSince(from, QStringLiteral("Request deleted"))) << said();
        ASSERT_TRUE(click(toolbar->commands.find(QStringLiteral("New request")).caption));
        ASSERT_TRUE(waitUntil([&] { return partners->isVisible() && partners->StringGrid1->rowCount() > 0; }, 10000)) << said();
        settle();
        const QString listed = [&] {
            QStringList names;
            for (int r = 0; r < partners->StringGrid1->rowCount(); ++r) names << partners->StringGrid1->item(r, 1)->text();
            return names.join(QLatin1Char('|'));
        }();
        ASSERT_TRUE(click(partners->menu.entries[1].caption));  // New
        settle();
        ASSERT_EQ(partners->CardPanel1->currentWidget(), partners->NewPartner);
        {
            testing_support::HeldStatement picked(
                database(), QStringLiteral("select c89 from %1 where c89=? and c138=?").arg(running->DB.Investors));
            ASSERT_TRUE(click(partners->menu.entries[0].caption));  // Partners
            EXPECT_EQ(partners->CardPanel1->currentWidget(), partners->PartnersList);
            EXPECT_FALSE(picked.madeOnWindowThread());
            EXPECT_TRUE(waitUntil([&] { return picked.held(); }, 10000));
            picked.release();
        }
        settle();
        QStringList names;
        for (int r = 0; r < partners->StringGrid1->rowCount(); ++r) names << partners->StringGrid1->item(r, 1)->text();
        EXPECT_EQ(names.join(QLatin1Char('|')), listed);
        partners->close();
        settle();
    });
}

} // namespace
} // namespace apptest
