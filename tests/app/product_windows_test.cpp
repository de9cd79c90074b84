// The product windows as the program builds them (registerAllWindows), on
// the development database and the sandbox exchange, driven with clicks and
// key events: amounts typed without Enter (also while the plan is still
// being read) are the amounts stored, so are the coins chosen while it is
// read, the
// product windows' list columns take the width of their laid-out grids, and
// each withdrawal window pauses only its own product window's timer.
#include "app/all_windows.h"

#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/mail.h"
#include "core/onscreen_keyboard_window.h"
#include "core/program_state.h"
#include "core/refresh_workers.h"
#include "core/settings.h"
#include "devdb/seed.h"
#include "exchange/exchange_caches.h"
#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/safe_box_withdrawal_window.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/expected_deposit_window.h"
#include "products/partners_window.h"
#include "products/regular_saving_panels.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_window.h"
#include "shell/login_flow.h"
#include "support/client_context.h"
#include "support/fake_seams.h"
#include "support/held_statement.h"
#include "support/keyboard_typing.h"
#include "support/sandbox_exchange.h"
#include "support/test_database.h"
#include "support/wait.h"
#include "support/window_input.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using testing_support::fakes;
using testing_support::waitUntil;

using testing_support::typeOn;

// Replaces the text of a box as an investor does: everything selected, then typed, no Enter.
void retype(QWidget* box, const QString& text) {
    box->setFocus();
    // Selecting everything makes the first typed character replace the old text instead of being
    // inserted into it. No Enter follows, so the windows have to take the amount from the box as
    // it stands when a command is clicked.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// Runs the windows against the program-wide form holder and database manager, not private ones as
// a plain window test could. What SetUp installs there points into this fixture, so TearDown has
// to take it all out again.
class ProductWindowsOfTheProgram : public testing_support::SandboxSuite {
protected:
    void SetUp() override {
        // A fixed time, so that nothing computed from the clock changes from run to run.
        fakes().clock.set(QDateTime(QDate(2026, 12, 12), QTime(18, 5, 7)));
        fakes().internet.setOnline(true);
        fakes().dialogs.clear();
        sandbox->reset();
        ASSERT_TRUE(outbox.isValid());
        fixture = std::make_unique<testing_support::TestDatabase>();
        // The client is configured for the sandbox and the test's own database. The outbox is a
        // temporary folder, so mail written there goes away with the fixture.
        testing_support::configureSandboxClient(
            *sandbox, *fixture,
            {{QStringLiteral("mail/smtp_host"), QString()}, {QStringLiteral("mail/outbox"), outbox.path()}});
        accounts = testing_support::addDemoSandboxAccounts(*sandbox);
        // Makes this fixture's state and caches the current ones for code that looks them up
        // globally; clearClientCurrent() undoes it.
        testing_support::makeClientCurrent(state, caches);
        // A test before may have left the program's manager with connections of its own.
        database().releaseConnections();
        // The options, the investor and the markets below are all read over CON_4, so a failed
        // connection has to end the set-up here.
        ASSERT_TRUE(fixture->connect(database()));
        // The lambda holds a pointer to this fixture and is therefore removed in TearDown.
        database().setRunFlag([this] { return state.CanStart(); });
        ROptions options;
        ASSERT_EQ(settings::loadInto(database().CON_4, options, settings::Pass::Startup).status,
                  settings::LoadStatus::Loaded);
        // Overrides the offset read from the database, so the times do not depend on the stored
        // setting.
        options.TimeZoneDiff = TimeZoneHours(0);
        state.Options.replace(options);
        auto investor = investor::loadInvestor(database().CON_4, investor::loginKey(QStringLiteral("demo")));
        ASSERT_TRUE(investor);
        // Done before the investor is put into the state, where the windows and the market refresh
        // find him.
        testing_support::wrapDemoSandboxPairs(*investor);
        state.Investor.replace(*investor);
        refresh::RefreshDBMarkets(state, database().CON_4);
        mailer.setTransport(MailTransport{QString(), outbox.path(), QString(), {}});
        mailer.setHooks(login::ProgramMailHooks(state, database()));
        login::SetMailSender(&mailer);
        // Comes last of the wiring: state, database and mail are in place by the time the windows
        // are built.
        registerAllWindows(platform::forms(), database());
        // From here on a window opened modally is answered by asInvestor instead of waiting for
        // somebody to click.
        fakes().dialogs.setModalHandler([this](QDialog* d) { return asInvestor(d); });
    }

    void TearDown() override {
        // Gives work still counted in PocetVlaken up to 20 seconds to end, since everything after
        // this line takes away what it may be using.
        waitUntil([this] { return state.PocetVlaken.load() == 0; }, 20000);
        fakes().dialogs.setModalHandler(nullptr);
        fakes().dialogs.clear();
        login::SetMailSender(nullptr);
        database().clearWindows();
        platform::forms().clear();
        // Deletions requested with deleteLater() are carried out now, while the state and the
        // database are still there. An ordinary processEvents() would not be sure to deliver them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The connections are given back before fixture.reset() removes the database they point
        // to.
        database().releaseConnections();
        database().CON_4.reset();
        database().CON_6.reset();
        database().setRunFlag(nullptr);
        testing_support::clearClientCurrent();
        fixture.reset();
        fakes().clock.reset();
    }

    static db::Database& database() { return db::Database::instance(); }
    template <class W>
    static W* window() {
        return platform::forms().get<W>();
    }

    // A modal window as the investor meets it: what `modal` says for it,
    // the on-screen keyboard typed on with the secondary password.
    int asInvestor(QDialog* d) {
        // Kept for the failure message of the new-request test, which prints the modal windows met
        // so far.
        modals << d->objectName();
        // The keyboard is recognised by its type and needs no entry in `modal`. The secondary
        // password typed is that of the demo investor, who is also the one logged in.
        if (auto* keyboard = dynamic_cast<TForm71*>(d)) {
            typeOn(keyboard, devdb::Demo().secondaryPassword);
            keyboard->Enter->click();
            return QDialog::Accepted;
        }
        // A window without an entry is rejected, so an unexpected one cannot confirm anything by
        // accident.
        auto it = modal.find(d->objectName());
        return it == modal.end() ? int(QDialog::Rejected) : it->second(d);
    }

    // Asks the test database itself, not the windows, so a check sees what was really stored. Also
    // used for statements that return no rows, such as the deletes below.
    QList<QStringList> rows(const QString& sql, const QVariantList& values = {}) {
        return testing_support::rowsOf(fixture->open(), sql, values);
    }
    QString login() const { return state.Investor.snapshot()->login; }

    // Every visible column of a shown grid is as wide as its heading at least.
    static void expectReadableColumns(const QTableWidget* grid) {
        SCOPED_TRACE(grid->objectName().toStdString());
        // Widths follow the laid-out size, so a hidden grid would prove nothing. A failed ASSERT
        // leaves this helper only; the calling test goes on.
        ASSERT_TRUE(grid->isVisible());
        ASSERT_GT(grid->columnCount(), 0);
        const QFontMetrics metrics(grid->horizontalHeader()->font());
        for (int c = 0; c < grid->columnCount(); ++c) {
            // A hidden column has width 0 and would fail the comparison without being of any
            // interest to the reader of the list.
            if (grid->isColumnHidden(c)) continue;
            const QTableWidgetItem* heading = grid->horizontalHeaderItem(c);
            // A column without a heading item counts as an empty text of width 0 and passes.
            const QString text = heading ? heading->text() : QString();
            EXPECT_GE(grid->columnWidth(c), metrics.horizontalAdvance(text)) << text.toStdString();
        }
    }

    QTemporaryDir outbox;
    std::unique_ptr<testing_support::TestDatabase> fixture;
    ProgramState state;
    exchange::ExchangeCaches caches;
    QMap<int, QString> accounts;
    TForm3 mailer;
    // What the investor does in a modal window, by the window's object name. The function receives
    // the dialog and returns the result it closes with.
    std::map<QString, std::function<int(QDialog*)>> modal;
    QStringList modals;
};

TEST_F(ProductWindowsOfTheProgram, AmountsTypedWithoutEnterAreTheAmountsStored) {
    // The regular-savings plan: the monthly amount retyped while the tab's
    // plan is still being read, "Update" clicked once it answered.
    auto* rs = window<TForm74>();
    rs->show();
    {
        // Stops the read of the plan at the statement containing this text until the end of the
        // block, so the typing below surely happens before the answer arrives.
        testing_support::HeldStatement planRead(database(), QStringLiteral("c105, c106"));
        rs->settingsEntry.caption->click();
        // Without this the amount could be typed before the read had even begun, and the overlap
        // would not be tested.
        ASSERT_TRUE(waitUntil([&planRead] { return planRead.held(); }));
        retype(rs->plan->amountEdit, QStringLiteral("950.5"));
        EXPECT_EQ(rs->plan->amountEdit->text(), QStringLiteral("950.5"));
    }
    // The answer shows the stored coins and keeps the amount typed.
    ASSERT_TRUE(testing_support::waitForWindowReads());
    // The five stored coins prove that the answer has been shown; the amount is compared after
    // that, when the read has had its chance to overwrite it.
    ASSERT_EQ(rs->plan->counter->text(), QStringLiteral("5"));
    EXPECT_EQ(rs->plan->amountEdit->text(), QStringLiteral("950.5"));
    rs->updateEntry.caption->click();
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Updated")});
    // The amount is stored as enciphered text, so the expected value is enciphered the same way,
    // and typeof() confirms that the column holds text and not a number.
    EXPECT_EQ(rows(QStringLiteral("select c111, typeof(c111) from %1 where c1=?").arg(state.DB.Investors), {login()}),
              (QList<QStringList>{{Encipher(QStringLiteral("950.5")), QStringLiteral("text")}}));
    testing_support::handled([&] { return rs->Image4Click(); });

    // The expected deposit of a new deposit-distribution request, behind the code window.
    for (const QString& table : {state.DB.DDRequests, state.DB.DDPartners})
        rows(QStringLiteral("delete from %1").arg(table));
    sandbox->exchange().addAddress(accounts.value(4), QStringLiteral("ETH"), QStringLiteral("0xdd00typed"));
    TCurrencies withdrawable;
    // Both coins may be withdrawn, but the account was given an address for ETH alone, and the box
    // is expected to offer ETH alone.
    for (const char* symbol : {"BTC", "ETH"}) {
        TCurrency c;
        c.Symbol = QString::fromLatin1(symbol);
        withdrawable.Add(c);
    }
    caches.CurrencyListWithdrawable.replace(withdrawable);
    QStringList offered;
    // Plays the part of the investor in the expected-deposit window: notes the coins offered,
    // types the amount without Enter and goes on with Continue.
    modal[QStringLiteral("Form129")] = [&offered](QDialog* d) {
        auto* w = static_cast<TForm129*>(d);
        w->show();
        for (int i = 0; i < w->ComboBox1->count(); ++i) offered << w->ComboBox1->itemText(i);
        retype(w->NumberBox1, QStringLiteral("0.75"));
        w->ContinueEntry.caption->click();
        return int(QDialog::Accepted);
    };
    auto* toolbar = window<TForm121>();
    toolbar->show();
    // The toolbar reads in the background when shown, and the command for a new request is checked
    // once that work has ended.
    ASSERT_TRUE(waitUntil([toolbar] { return toolbar->runningWorkers() == 0; }));
    ASSERT_TRUE(toolbar->NewRequestEntry.isEnabled());
    toolbar->NewRequestEntry.caption->click();
    auto* code = window<TForm52>();
    ASSERT_TRUE(code->isVisible());
    for (const QChar digit : *state.Code2.snapshot()) code->digitKeys[digit.digitValue()]->click();
    code->Image3->click();  // the secondary password on the on-screen keyboard
    // The request is written after the last click has returned, so the table is polled. If no row
    // appears, the message lists the dialogs and modal windows met on the way.
    ASSERT_TRUE(waitUntil([this] { return !rows(QStringLiteral("select id from %1").arg(state.DB.DDRequests)).isEmpty(); }))
        << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString() << " / modals " << modals.join(QLatin1Char(' ')).toStdString();
    // Seeing the row does not mean the toolbar's workers are done, so they are waited for before
    // the toolbar closes.
    ASSERT_TRUE(waitUntil([toolbar] { return toolbar->runningWorkers() == 0; }));
    EXPECT_EQ(offered, QStringList{QStringLiteral("ETH")});
    EXPECT_EQ(rows(QStringLiteral("select c7, typeof(c7), c8, typeof(c8) from %1").arg(state.DB.DDRequests)),
              (QList<QStringList>{{Encipher(QStringLiteral("0.75")), QStringLiteral("text"), Encipher(QStringLiteral("ETH")),
                                   QStringLiteral("text")}}));
    toolbar->CloseEntry.caption->click();
}

// The regular-savings plan: coins chosen while the tab's plan is still being
// read stay over the read's answer, and "Update" stores them, not the plan
// stored before.
TEST_F(ProductWindowsOfTheProgram, CoinsChosenWhileThePlanIsReadAreThePlanStored) {
    const QString coinColumns = QStringLiteral("c105,c106,c107,c108,c109");
    // Read once before the choice and once after the update, each time from the database and in
    // the order of the columns.
    const auto storedCoins = [&] {
        return testing_support::storedRow(fixture->open(), state.DB.Investors, coinColumns, QStringLiteral("c1=?"), {login()});
    };
    QStringList before;
    // Deciphered so that the stored coins can be compared with the names in the list.
    for (const testing_support::Stored& coin : storedCoins()) before << Decipher(coin.value);
    ASSERT_EQ(before.size(), 5);
    auto* rs = window<TForm74>();
    rs->show();
    RegularSavingPlanPanel* plan = rs->plan;
    const auto slotTexts = [plan] {
        QStringList out;
        for (QLabel* s : plan->slotLabels) out << s->text();
        return out;
    };
    QStringList chosen;
    {
        // Held until the end of the block: all five coins are chosen before the window learns
        // which ones were stored.
        testing_support::HeldStatement planRead(database(), QStringLiteral("c105, c106"));
        ASSERT_TRUE(testing_support::click(rs->settingsEntry.caption));
        ASSERT_TRUE(waitUntil([&planRead] { return planRead.held(); }));
        ASSERT_TRUE(testing_support::click(plan->showAll));
        // Five coins of the list, none of the plan stored.
        for (int row = 0; chosen.size() < 5 && row < plan->coinList->rowCount(); ++row) {
            const QString coin = plan->coinList->item(row, 0)->text();
            // Leaving out the stored coins keeps the two plans fully apart, so a plan brought back
            // by the read cannot pass for the one chosen.
            if (before.contains(coin)) continue;
            ASSERT_TRUE(testing_support::clickRow(plan->coinList, row, 0));
            ASSERT_TRUE(testing_support::click(plan->addEntry.caption));
            chosen << coin;
        }
        // Fewer than five would make the comparisons below meaningless, for example when the list
        // is short or still empty.
        ASSERT_EQ(chosen.size(), 5) << "too few coins listed";
        // The slots fill in the order of choosing, which is also the order in which the columns
        // are compared at the end.
        ASSERT_EQ(slotTexts(), chosen);
    }
    // The answer keeps the coins chosen; the minimum is the one of these coins.
    ASSERT_TRUE(testing_support::waitForWindowReads());
    EXPECT_EQ(slotTexts(), chosen) << "the plan read replaced the coins chosen meanwhile";
    EXPECT_EQ(plan->counter->text(), QStringLiteral("5"));
    ASSERT_TRUE(plan->minimum());
    // An amount 100 above the minimum of the chosen coins, so the update is not turned down for
    // being too small.
    ASSERT_TRUE(testing_support::retype(plan->amountEdit, MyFloatToStr(*plan->minimum() + Decimal(100))));
    ASSERT_TRUE(testing_support::click(rs->updateEntry.caption));
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("Updated")});
    testing_support::StoredRow expected;
    for (const QString& coin : chosen) expected << testing_support::Stored::text(Encipher(coin));
    // Both the coins and their places count: the first coin chosen has to be in c105 and the fifth
    // in c109.
    EXPECT_EQ(storedCoins(), expected);
}

TEST_F(ProductWindowsOfTheProgram, ListColumnsTakeTheWidthOfTheirShownGrids) {
    // The swap-balance account: open orders and an open withdrawal.
    QFile state3(QStringLiteral(QM_SOURCE_DIR "/tools/sandbox_exchange/data/demo_swap_balance.json"));
    ASSERT_TRUE(state3.open(QIODevice::ReadOnly));
    ASSERT_EQ(sandbox->exchange().loadAccountState(accounts.value(3), QJsonDocument::fromJson(state3.readAll()).object()),
              QString());
    // Gives the list of open withdrawals a row; a grid without rows would fail the check below.
    sandbox->exchange().addWithdrawal(accounts.value(3), QStringLiteral("XRP"), Decimal(40),
                                      QStringLiteral("rDemoSbPayoutSandbox000000000000"), QStringLiteral("PENDING"),
                                      QStringLiteral("7781"));
    auto* sb = window<TForm112>();
    sb->show();
    // Lets the shown window lay itself out before an entry is clicked.
    QApplication::processEvents();
    for (const char* entry : {"Open orders", "Open withdrawals"}) {
        SCOPED_TRACE(entry);
        sb->menu.find(QString::fromLatin1(entry)).caption->click();
        QApplication::processEvents();
        // The rows arrive from a background read, and the widths are measured once it has
        // finished.
        ASSERT_TRUE(testing_support::waitForWindowReads());
        // The grid is chosen by the card now in front, so a click that opened the wrong card would
        // measure the other grid.
        QTableWidget* grid = sb->CardPanel1->currentWidget() == sb->cards->ordersCard ? sb->cards->ordersGrid
                                                                                        : sb->cards->openWithdrawalsGrid;
        ASSERT_GT(grid->rowCount(), 0);
        // Rules out a grid that still has the small size a widget has before its layout has run,
        // for which the column widths would say little.
        ASSERT_GT(grid->width(), 500);
        expectReadableColumns(grid);
    }
    sb->close();

    // The partners window: the requests for the investor and his own.
    auto* partners = window<TForm93>();
    partners->show();
    QApplication::processEvents();
    for (const char* entry : {"Requests for me", "My requests"}) {
        SCOPED_TRACE(entry);
        partners->menu.find(QString::fromLatin1(entry)).caption->click();
        QApplication::processEvents();
        ASSERT_TRUE(testing_support::waitForWindowReads());
        // The two entries fill different grids, so the one belonging to the clicked entry is
        // measured.
        QTableWidget* grid = QString::fromLatin1(entry) == QLatin1String("Requests for me") ? partners->StringGrid2
                                                                                             : partners->StringGrid3;
        ASSERT_GT(grid->rowCount(), 0);
        ASSERT_GT(grid->width(), 500);
        expectReadableColumns(grid);
    }
    partners->close();
}

TEST_F(ProductWindowsOfTheProgram, EachWithdrawalWindowPausesOnlyItsOwnProductsTimer) {
    auto* sb = window<TForm112>();
    auto* dd = window<TForm126>();
    auto* sf = window<TForm136>();
    struct Case {
        const char* name;
        WithdrawalWindow* withdrawal;
        QTimer* ownTimer;  // none: the window pauses no timer
    };
    // Pairs each withdrawal window with the timer it may stop. Null for the safe box means that
    // all three timers must go on running while its window is open.
    const Case cases[] = {
        {"swap balance", window<TForm114>(), sb->Timer1},
        {"deposit distribution", window<TForm127>(), dd->Timer1},
        {"safe box", window<TForm137>(), nullptr},
    };
    // The three account windows show: their timers run.
    for (QWidget* w : std::initializer_list<QWidget*>{sb, dd, sf}) w->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.withdrawal, nullptr);
        // Checked anew for every case: a timer left stopped by the case before would make the
        // result below worthless.
        for (QTimer* t : {sb->Timer1, dd->Timer1, sf->cards->Timer1}) ASSERT_TRUE(t->isActive());
        // The coin is set before the window is shown, as the window may need it on opening.
        c.withdrawal->Coin = QStringLiteral("BTC");
        c.withdrawal->show();
        // With the swap-balance window open, sb->Timer1 must stand still and the other two must
        // run. Compared with null, every timer differs, so all three are expected to run.
        for (QTimer* t : {sb->Timer1, dd->Timer1, sf->cards->Timer1}) EXPECT_EQ(t->isActive(), t != c.ownTimer);
        c.withdrawal->close();
        // Closing the withdrawal window starts its product's timer again, without the product
        // window being shown anew.
        for (QTimer* t : {sb->Timer1, dd->Timer1, sf->cards->Timer1}) EXPECT_TRUE(t->isActive());
    }
    for (QWidget* w : std::initializer_list<QWidget*>{sb, dd, sf}) w->hide();
    // The timers belong to the visible windows: hiding the three is enough to stop them.
    for (QTimer* t : {sb->Timer1, dd->Timer1, sf->cards->Timer1}) EXPECT_FALSE(t->isActive());
}

} // namespace
