// Investor journeys through the program as main builds it, on the demo-shaped
// seed and the sandbox exchange: each investor signs in to a program built
// for his own client (state, caches, connections) on the one database, opens
// his windows from the hub and uses them with mouse clicks and typed keys only.
// Each journey ends with the rows it wrote (value and typeof()) and the
// requests the exchange received.
#include "program_fixture.h"

#include "core/cipher.h"
#include "core/numeric.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "funds/withdrawal_window.h"
#include "products/account_cards.h"
#include "products/account_crypto_card.h"
#include "products/balance_statement_windows.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/request_confirmation_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/safe_box_window.h"
#include "trading/order_window.h"
#include "exchange/exchange_caches.h"
#include "shell/product_menu_windows.h"
#include "support/client_context.h"
#include "trading/free_trading_window.h"
#include "trading/order_ticket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <list>

namespace apptest {
namespace {

using testing_support::Stored;
using testing_support::StoredRow;

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// Replaces a box's text as the investor does: a click into it, everything
// selected, the new text typed, no Enter.
void retype(QWidget* box, const QString& text) {
    click(box);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// A row of a list or grid, clicked.
void clickRow(QListWidget* list, int row) {
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}
void clickRow(QTableWidget* grid, int row, int column = 0) {
    grid->scrollToItem(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, column)).center());
}
void clickTab(QTabWidget* tabs, int index) {
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

const QString kWithdrawalColumns = QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12");

QJsonObject bodyOf(const testing_support::SandboxRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

class Journeys : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        fakes().internet.setOnline(true);
        // The sandbox accounts of the demo investor's pairs, with their deposit addresses.
        // Every account of the configuration's sandbox: the demo's and his partners'.
        const platform::Config& config = platform::Config::current();
        for (int n = 1; n <= 30; ++n) {
            const QString key = config.text(QStringLiteral("sandbox/account%1_key").arg(n), {});
            if (key.isEmpty()) continue;
            QMap<QString, QString> balances;
            for (const QString& pair : config.text(QStringLiteral("sandbox/account%1_balances").arg(n), {}).split(' ', Qt::SkipEmptyParts))
                balances.insert(pair.section('=', 0, 0), pair.section('=', 1));
            ex.addAccount(key, config.text(QStringLiteral("sandbox/account%1_secret").arg(n), {}), balances);
            keys.insert(n, key);
        }
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            const QString list = platform::Config::current().text(QStringLiteral("sandbox/account%1_addresses").arg(it.key()), {});
            for (const QString& item : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QStringList f = item.split(QLatin1Char(':'));
                ex.exchange().addAddress(it.value(), f.value(0), f.value(1), f.value(2));
            }
        }
    }

    void TearDown() override {
        ProgramTest::TearDown();
        fakes().clock.reset();
    }

    // The investor signs in and waits until the exchange caches are filled.
    void signIn(const QString& login, const QString& password) {
        logIn(login, password);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitUntil([] {
            const exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
            return !caches.CurrencyList.snapshot()->isEmpty() && !caches.TickerList.snapshot()->isEmpty();
        }, 20000));
    }
    // The investor `login` signs in to a program built for a client of his own.
    void signInAs(const QString& login, const QString& password) {
        stopProgram();
        clients.emplace_back();
        startProgram(clients.back());
        if (HasFatalFailure()) return;
        signIn(login, password);
    }

    // Opens a product of a hub menu: the menu's command, then the product's.
    void openFromMenu(platform::MenuEntry TForm73::*menuCommand, QWidget* menu, const platform::MenuEntry& product) {
        click((hub->*menuCommand).caption);
        ASSERT_TRUE(menu->isVisible());
        click(product.caption);
    }

    QList<testing_support::SandboxRequest> requestsTo(const QString& method, const QString& relative) const {
        QList<testing_support::SandboxRequest> out;
        for (const auto& r : ex.requests())
            if (r.method == method.toLatin1() && r.path.startsWith(ex.path(relative))) out << r;
        return out;
    }

    // What the program said and which modal windows it closed unused, for failure output.
    std::string said() const {
        return (fakes().dialogs.texts().join(QLatin1Char('|')) + QStringLiteral(" / modals: ") + modals.join(QLatin1Char(' ')))
            .toStdString();
    }

    qint64 maxId(const QString& table) {
        QSqlQuery q(fixture.open());
        EXPECT_TRUE(q.exec(QStringLiteral("select coalesce(max(id), 0) from %1").arg(table)));
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    QMap<int, QString> keys;
    std::list<ProgramState> clients;
};

// Free trading: a market chosen in the list, an amount typed without Enter,
// LIMIT BUY with a typed limit, TRADE: one signed order with what was typed;
// the order cancelled from the open orders.
TEST_F(Journeys, FreeTradingLimitBuyAsTypedThenCancelled) {
    logIn();
    auto* daily = platform::forms().get<TForm133>();
    auto* ft = platform::forms().get<TForm77>();
    OrderTicket* ticket = ft->Ticket;
    // The BUY window sends when it shows and closes itself three seconds later.
    onModal[QStringLiteral("Form79")] = [](QDialog* d) {
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
        return int(QDialog::Accepted);
    };
    openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading);
    ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->ControlList1->count() > 0; }, 20000))
        << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
    settle();

    int row = -1;
    for (int i = 0; i < ft->ControlList1->count() && row < 0; ++i)
        if (ft->ControlList1->item(i)->text().startsWith(QLatin1String("ETH"))) row = i;
    ASSERT_GE(row, 0);
    clickRow(ft->ControlList1, row);
    ASSERT_EQ(ft->Label1->text(), QStringLiteral("ETH-BTC"));
    // A first amount committed with Enter, then the amount and limit typed without it.
    click(ticket->buy.caption);
    retype(ticket->NumberBox2, QStringLiteral("0.05"));
    QTest::keyClick(ticket->NumberBox2, Qt::Key_Return);
    clickTab(ticket->Pages, 1);
    click(ticket->limit.caption);
    retype(ticket->NumberBox1, QStringLiteral("0.0000012"));
    clickTab(ticket->Pages, 0);
    retype(ticket->NumberBox2, QStringLiteral("0.02"));
    fakes().clock.advance(6);  // past the trade time lock of the opening
    const qsizetype before = requestsTo(QStringLiteral("POST"), QStringLiteral("orders")).size();
    click(ticket->trade.caption);

    const auto orders = requestsTo(QStringLiteral("POST"), QStringLiteral("orders")).mid(before);
    ASSERT_EQ(orders.size(), 1) << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(orders.first().signatureValid);
    EXPECT_EQ(orders.first().status, 201) << orders.first().body.constData();
    const QJsonObject order = bodyOf(orders.first());
    EXPECT_EQ(order.value(QStringLiteral("marketSymbol")).toString(), QStringLiteral("ETH-BTC"));
    EXPECT_EQ(order.value(QStringLiteral("direction")).toString(), QStringLiteral("BUY"));
    EXPECT_EQ(order.value(QStringLiteral("type")).toString(), QStringLiteral("LIMIT"));
    EXPECT_EQ(order.value(QStringLiteral("quantity")).toString(), QStringLiteral("0.02"));
    EXPECT_EQ(order.value(QStringLiteral("limit")).toString(), QStringLiteral("0.0000012"));
    EXPECT_EQ(order.value(QStringLiteral("timeInForce")).toString(), QStringLiteral("GOOD_TIL_CANCELLED"));
    const QJsonArray placed = ex.exchange().openOrders(keys[1]);
    ASSERT_EQ(placed.size(), 1);
    const QString id = placed.first().toObject().value(QStringLiteral("id")).toString();

    // The open orders list the new order; it is selected and cancelled.
    QTableWidget* open = ft->StringGrid1;
    ASSERT_TRUE(waitUntil([&] { return open->rowCount() > 0; }, 10000));
    clickRow(open, 0);
    ASSERT_TRUE(ft->cancelOrder.caption->isEnabled());
    click(ft->cancelOrder.caption);
    const auto cancels = requestsTo(QStringLiteral("DELETE"), QStringLiteral("orders/"));
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_TRUE(cancels.first().signatureValid);
    EXPECT_EQ(cancels.first().path, ex.path(QStringLiteral("orders/")) + id);
    EXPECT_EQ(cancels.first().status, 200);
    EXPECT_TRUE(ex.exchange().openOrders(keys[1]).isEmpty());
    EXPECT_EQ(open->rowCount(), 0);
}

// The safe box: EUR to the investor's bank account. The EUR row of the
// balances, Withdraw, the mailed code and the secondary password, the amount
// typed into the withdrawal window, "Send withdrawal request": the fee is
// bought on the safe-box account (BTC with EUR on BTC-EUR, then the fee coin)
// and the request and fee rows are stored.
TEST_F(Journeys, SafeBoxEurWithdrawalToTheBankAccount) {
    // The password with the safe-box extension opens the safe box.
    signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7"));
    auto* daily = platform::forms().get<TForm133>();
    auto* box = platform::forms().get<TForm136>();
    auto* code = platform::forms().get<TForm52>();
    account::AccountCards* cards = box->cards;
    const QString table = db::Schema::physicalName(QStringLiteral("SFWithdrawal"));
    const qint64 seededUpTo = maxId(table);
    // Enough EUR beside the 1,500 to buy the fee with.
    ex.exchange().setBalance(keys[5], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
    QString sendState;
    onModal[QStringLiteral("Form137")] = [&](QDialog* d) {
        auto* w = static_cast<WithdrawalWindow*>(d);
        settle();
        retype(w->NumberBox1, QStringLiteral("1500"));
        sendState = w->send.caption->isEnabled() ? QStringLiteral("enabled") : w->Label24->text();
        click(w->send.caption);
        return int(QDialog::Accepted);
    };
    // The order windows buying the fee send at once; their closing is not waited for.
    QStringList feeOrders;
    for (const char* name : {"Form78", "Form79"})
        onModal[QString::fromLatin1(name)] = [&](QDialog* d) {
            EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
            feeOrders << d->windowTitle() + QLatin1Char(' ') + static_cast<OrderWindow*>(d)->market();
            return int(QDialog::Accepted);
        };
    openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox);
    ASSERT_TRUE(waitUntil([&] { return box->isVisible() && cards->loadsRunning() == 0 && cards->StringGrid2->rowCount() > 0; }, 20000))
        << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString() << " modals " << modals.join(' ').toStdString()
        << " visible " << box->isVisible() << " loads " << cards->loadsRunning();
    int eur = -1;
    for (int r = 0; r < cards->StringGrid2->rowCount(); ++r)
        if (cards->StringGrid2->item(r, 0) && cards->StringGrid2->item(r, 0)->text() == QLatin1String("EUR")) eur = r;
    ASSERT_GE(eur, 0);
    clickRow(cards->StringGrid2, eur);
    ASSERT_EQ(cards->Label11->text(), QStringLiteral("EUR"));
    const auto options = running->Options.snapshot();
    const QString feeCoin = Decipher(options->FeeCurrency);
    const Decimal feeBefore = ex.exchange().available(keys[5], feeCoin);
    typed = {devdb::Demo().secondaryPassword};
    click(cards->withdrawCommand);
    ASSERT_TRUE(code->isVisible()) << said();
    for (const QChar digit : running->Code2.get()) click(code->digitKeys[digit.digitValue()]);
    click(code->Image3);
    settle();

    EXPECT_EQ(sendState, QStringLiteral("enabled"));
    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent")))
        << fakes().dialogs.texts().join(QLatin1Char('|')).toStdString();
    QStringList bought{QStringLiteral("BUY BTC BTC-EUR")};
    if (feeCoin != QLatin1String("BTC")) bought << QStringLiteral("BUY ") + feeCoin + QLatin1Char(' ') + feeCoin + QStringLiteral("-BTC");
    EXPECT_EQ(feeOrders, bought);

    // The request to the bank account and the fee row, column by column.
    const Decimal fee = RoundTo(ex.exchange().available(keys[5], feeCoin) - feeBefore, -12) - *Decimal::parse(QStringLiteral("0.00000001"));
    ASSERT_GT(fee, Decimal());
    const auto investor = running->Investor.snapshot();
    const QList<StoredRow> rows = testing_support::storedRows(fixture.open(), table, kWithdrawalColumns, QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(rows.size(), 2);
    // Date, time and request key as the request stored them.
    const QString date = Decipher(rows[0].value(7).value), time = Decipher(rows[0].value(8).value);
    EXPECT_TRUE(QDate::fromString(date, QStringLiteral("dd.MM.yyyy")).isValid()) << date.toStdString();
    EXPECT_TRUE(QTime::fromString(time, QStringLiteral("hh:mm:ss")).isValid()) << time.toStdString();
    const QString when = QStringLiteral("demo_") + date + QLatin1Char('_') + time + QLatin1Char('_');
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };
    const QList<StoredRow> expected{
        {Stored::text(investor->login), text(QStringLiteral("EUR")), text(QStringLiteral("1500")), text(options->EUR_IBAN),
         Stored::text(QString()), Stored::text(QString()),
         text(QStringLiteral("WITHDRAW SF demo send to IBAN ") + Decipher(investor->BankIBAN) + QStringLiteral(" SWIFT ") +
              Decipher(investor->BankSWIFTCODE)),
         text(date), text(time), text(QStringLiteral("pending")), text(when + QStringLiteral("1500")), text(QStringLiteral("---"))},
        {Stored::text(investor->login), text(feeCoin), text(MyFloatToStr(fee)), Stored::text(options->Default_Address),
         Stored::text(QString()), Stored::text(QString()), Stored::text(QString()), text(date), text(time),
         text(QStringLiteral("pending")), text(when + MyFloatToStr(fee)), text(QStringLiteral("---"))}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 12; ++c) EXPECT_EQ(rows[r].value(c), expected[r].value(c)) << (r ? "fee" : "request") << " row, c" << c + 1 << ": "
                                                                       << Decipher(rows[r].value(c).value).toStdString();
}

// Swap balance between the demo investor and Paula, whose request waits for
// the confirmations (Paula confirmed her own balance): the demo confirms his
// own balance and Paula's, then Paula confirms his; her panel's refresh makes
// the request "ready", with c9 and c12 set together.
TEST_F(Journeys, SwapBalanceOfTwoInvestorsBecomesReady) {
    const QString table = db::Schema::physicalName(QStringLiteral("SBRequests"));
    const QString active = QStringLiteral("c6 = ?");
    const QVariantList forConfirm{Encipher(QStringLiteral("for_confirm"))};
    const StoredRow seeded = testing_support::storedRow(fixture.open(), table, QStringLiteral("id"), active, forConfirm);
    ASSERT_EQ(seeded.size(), 1);
    const QString id = seeded.first().value;
    const QString flags = QStringLiteral("c6,c7,c8,c9,c10,c11,c12");
    const auto row = [&] { return testing_support::storedRow(fixture.open(), table, flags, QStringLiteral("id = ?"), {id.toLongLong()}); };
    const Stored yes = Stored::text(Encipher(QStringLiteral("true"))), empty = Stored::text(QString());

    // In the panel: the statement of the own balance (both declarations
    // ticked), then the partner's (one declaration).
    const auto confirmOnPanel = [&](QStringList commands) {
        onModal[QStringLiteral("Form115")] = [](QDialog* d) {
            auto* w = static_cast<TForm115*>(d);
            EXPECT_TRUE(waitUntil([w] { return w->ConfirmEntry.caption->isEnabled(); }, 20000));
            click(w->CheckBox1);
            click(w->CheckBox2);
            click(w->ConfirmEntry.caption);
            return int(QDialog::Accepted);
        };
        onModal[QStringLiteral("Form116")] = [](QDialog* d) {
            auto* w = static_cast<TForm116*>(d);
            click(w->CheckBox1);
            click(w->ConfirmEntry.caption);
            return int(QDialog::Accepted);
        };
        onModal[QStringLiteral("Form109")] = [&](QDialog* d) {
            auto* panel = static_cast<TForm109*>(d);
            for (const QString& command : commands) {
                SCOPED_TRACE(command.toStdString());
                const qsizetype shown = modals.size();
                const int confirmed = int(fakes().dialogs.texts().count(QStringLiteral("Account balance confirmed")));
                click(panel->commands.find(command).caption);
                EXPECT_EQ(fakes().dialogs.texts().count(QStringLiteral("Account balance confirmed")), confirmed + 1) << said();
                EXPECT_EQ(modals.size(), shown) << said();
            }
            return int(QDialog::Rejected);
        };
        auto* business = platform::forms().get<TForm134>();
        openFromMenu(&TForm73::businessSolutions, business, business->swapBalance);
    };

    signIn(QStringLiteral("demo"), devdb::Demo().password);
    confirmOnPanel({QStringLiteral("Confirm my balance"), QStringLiteral("Confirm partner's balance")});
    EXPECT_EQ(row(), (StoredRow{Stored::text(forConfirm.first().toString()), yes, empty, empty, yes, yes, empty}));

    signInAs(QStringLiteral("paula"), QStringLiteral("Paula-2026!"));
    confirmOnPanel({QStringLiteral("Confirm partner's balance")});
    const Stored marker = Stored::text(running->sc.snapshot()->TR);
    EXPECT_EQ(row(), (StoredRow{Stored::text(Encipher(QStringLiteral("ready"))), yes, yes, marker, yes, yes, marker}));
    // "Confirm my balance" counted the open deposits and withdrawals of the demo's
    // swap-balance account, with its own signed key.
    for (const char* list : {"deposits/open", "withdrawals/open"}) {
        int signedByTheAccount = 0;
        for (const auto& r : requestsTo(QStringLiteral("GET"), QString::fromLatin1(list)))
            if (r.signatureValid && r.header("Api-Key") == keys[3].toLatin1()) ++signedByTheAccount;
        EXPECT_GE(signedByTheAccount, 1) << list;
    }
}

// Deposit distribution of Paula's request to the demo investor and Oskar:
// Oskar has confirmed, the demo's "Confirm request" is the last confirmation,
// which makes the request "ready"; his account window's Crypto card, opened
// from its menu, shows the deposit address of the chosen coin.
TEST_F(Journeys, DepositDistributionLastConfirmationAndTheCryptoCard) {
    const QString requests = db::Schema::physicalName(QStringLiteral("DDRequests"));
    const QString participants = db::Schema::physicalName(QStringLiteral("DDPartners"));
    const StoredRow pending = testing_support::storedRow(fixture.open(), requests, QStringLiteral("id"), QStringLiteral("c5 = ?"),
                                                         {Encipher(QStringLiteral("pending"))});
    ASSERT_EQ(pending.size(), 1);
    const QString id = pending.first().value;
    const auto states = [&] {
        return testing_support::storedRows(fixture.open(), participants, QStringLiteral("c2,c4"), QStringLiteral("c1 = ?"),
                                           {Encipher(id)});
    };
    const auto login = [](const char* name) { return Stored::text(Encipher(QString::fromLatin1(name))); };
    const auto state = [](const char* word) { return Stored::text(Encipher(QString::fromLatin1(word))); };
    EXPECT_EQ(states(), (QList<StoredRow>{{login("paula"), state("ready")}, {login("oskar"), state("ready")},
                                          {login("demo"), state("pending")}}));

    auto* toolbar = platform::forms().get<TForm121>();
    auto* account = platform::forms().get<TForm126>();
    QString address, front;
    onModal[QStringLiteral("Form125")] = [](QDialog* d) {
        auto* w = static_cast<TForm125*>(d);
        click(w->CheckBox1);
        click(w->ContinueEntry.caption);
        return int(QDialog::Accepted);
    };
    onModal[QStringLiteral("Form126")] = [&](QDialog*) {
        settle();
        platform::ClickLabel* crypto = account->entry(account::Entry::Crypto).caption;
        if (!crypto) {
            ADD_FAILURE() << "the menu has no Crypto entry";
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(crypto->text(), QStringLiteral("Crypto"));
        click(crypto);
        EXPECT_TRUE(waitUntil([&] { return !account->crypto->Memo2->toPlainText().isEmpty(); }, 20000)) << said();
        front = account->crypto->card->isVisible() ? account->crypto->card->objectName() : QString();
        address = account->crypto->Label37->text() + QLatin1Char(' ') + account->crypto->Memo2->toPlainText();
        return int(QDialog::Rejected);
    };
    onModal[QStringLiteral("Form121")] = [&](QDialog*) {
        // The toolbar's refresh pass loads the request.
        EXPECT_TRUE(waitUntil([&] { return toolbar->ConfirmEntry.caption->isEnabled(); }, 20000)) << said();
        click(toolbar->ConfirmEntry.caption);
        click(toolbar->BalanceEntry.caption);
        return int(QDialog::Rejected);
    };
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    auto* business = platform::forms().get<TForm134>();
    openFromMenu(&TForm73::businessSolutions, business, business->depositDistribution);

    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Request accepted"))) << said();
    EXPECT_EQ(states(), (QList<StoredRow>{{login("paula"), state("ready")}, {login("oskar"), state("ready")},
                                          {login("demo"), state("ready")}}));
    EXPECT_EQ(testing_support::storedRow(fixture.open(), requests, QStringLiteral("c5"), QStringLiteral("id = ?"), {id.toLongLong()}),
              StoredRow{state("ready")});
    // The first coin of the list with its address at the demo's deposit-distribution account.
    EXPECT_EQ(front, QStringLiteral("CardCrypto"));
    EXPECT_EQ(address, QStringLiteral("BTC bc1qdemo0ddsandbox0000000000000000000"));
}

} // namespace
} // namespace apptest
