// Investor journeys through the program as main builds it, on the demo-shaped
// seed and the sandbox exchange: each investor signs in to a program built
// for his own client (state, caches, connections) on the one database, opens
// his windows from the hub and uses them with mouse clicks and typed keys only.
// Each journey ends with the rows it wrote (value and typeof()) and the
// requests the exchange received.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/settings.h"
#include "core/numeric.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "funds/crypto_deposit_window.h"
#include "funds/withdrawal_window.h"
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/encashment_card.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/payment_notice_windows.h"
#include "consumer_account/schedule_dialog.h"
#include "onboarding/consent_window.h"
#include "onboarding/inheritance_password_window.h"
#include "onboarding/personal_registration_window.h"
#include "onboarding/registration_code_window.h"
#include "onboarding/registration_type_window.h"
#include "onboarding/secondary_password_window.h"
#include "onboarding/security_question_window.h"
#include "products/account_cards.h"
#include "products/account_crypto_card.h"
#include "products/balance_statement_windows.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/partners_window.h"
#include "products/request_confirmation_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "shell/activation.h"
#include "shell/product_states.h"
#include "products/safe_box_window.h"
#include "trading/order_window.h"
#include "exchange/exchange_caches.h"
#include "shell/product_menu_windows.h"
#include "support/client_context.h"
#include "trading/free_trading_window.h"
#include "trading/order_ticket.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCheckBox>
#include <QDir>
#include <QRegularExpression>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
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

const QString kWithdrawalColumns = QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12");

QJsonObject bodyOf(const testing_support::SandboxRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

// Free trading: a market chosen in the list, an amount typed without Enter,
// LIMIT BUY with a typed limit, TRADE: one signed order with what was typed;
// the order cancelled from the open orders.
TEST_F(Journeys, FreeTradingLimitBuyAsTypedThenCancelled) {
    logIn();
    auto* ft = platform::forms().get<TForm77>();
    OrderTicket* ticket = ft->Ticket;
    // The BUY window sends when it shows and closes itself three seconds later.
    onModal[QStringLiteral("Form79")] = [](QDialog* d) {
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 10000));
        return int(QDialog::Accepted);
    };
    ASSERT_NO_FATAL_FAILURE(openFreeTrading());

    int row = -1;
    for (int i = 0; i < ft->ControlList1->count() && row < 0; ++i)
        if (ft->ControlList1->item(i)->text().startsWith(QLatin1String("ETH"))) row = i;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(clickRow(ft->ControlList1, row));
    ASSERT_EQ(ft->Label1->text(), QStringLiteral("ETH-BTC"));
    // A first amount committed with Enter; LIMIT on the order-type page; back
    // on the quantity page the limit and the amount typed without it.
    ASSERT_TRUE(click(ticket->buy.caption));
    ASSERT_TRUE(retype(ticket->NumberBox2, QStringLiteral("0.05")));
    ASSERT_TRUE(testing_support::key(ticket->NumberBox2, Qt::Key_Return));
    ASSERT_TRUE(clickTab(ticket->Pages, 1));
    ASSERT_TRUE(click(ticket->limit.caption));
    ASSERT_TRUE(clickTab(ticket->Pages, 0));
    ASSERT_TRUE(retype(ticket->NumberBox1, QStringLiteral("0.0000012")));
    ASSERT_TRUE(retype(ticket->NumberBox2, QStringLiteral("0.02")));
    fakes().clock.advance(6);  // past the trade time lock of the opening
    const qsizetype before = requestsTo(QStringLiteral("POST"), QStringLiteral("orders")).size();
    // The demo account's own open orders, there before the new one.
    QStringList openBefore;
    for (const QJsonValue& o : ex.exchange().openOrders(keys[1])) openBefore << o.toObject().value(QStringLiteral("id")).toString();
    ASSERT_TRUE(click(ticket->trade.caption));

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
    ASSERT_EQ(placed.size(), openBefore.size() + 1);
    QString id;
    int newRow = -1;
    for (int i = 0; i < placed.size(); ++i)
        if (const QString o = placed[i].toObject().value(QStringLiteral("id")).toString(); !openBefore.contains(o)) id = o, newRow = i;
    ASSERT_GE(newRow, 0);

    // The open orders list the new order in the exchange's order; it is selected and cancelled.
    QTableWidget* open = ft->StringGrid1;
    ASSERT_TRUE(waitUntil([&] { return open->rowCount() == placed.size(); }, 10000));
    clickRow(open, newRow);
    ASSERT_TRUE(ft->cancelOrder.caption->isEnabled());
    click(ft->cancelOrder.caption);
    settle();  // the lists' refresh after the cancel
    const auto cancels = requestsTo(QStringLiteral("DELETE"), QStringLiteral("orders/"));
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_TRUE(cancels.first().signatureValid);
    EXPECT_EQ(cancels.first().path, ex.path(QStringLiteral("orders/")) + id);
    EXPECT_EQ(cancels.first().status, 200);
    QStringList openAfter;
    for (const QJsonValue& o : ex.exchange().openOrders(keys[1])) openAfter << o.toObject().value(QStringLiteral("id")).toString();
    EXPECT_EQ(openAfter, openBefore);
    EXPECT_EQ(open->rowCount(), openBefore.size());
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
    ASSERT_TRUE(click(cards->withdrawCommand));
    ASSERT_NO_FATAL_FAILURE(enterCode(code, devdb::Demo().secondaryPassword));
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

// The safe box's Deposit on an empty balance grid opens the crypto deposit
// window with no coin, which offers its first coin: a search that matches
// nothing shows BTC with the safe box's BTC address; a fresh safe box (no
// balance, no address yet) shows BTC with an empty address box and "Generate
// new" to ask for one.
TEST_F(Journeys, SafeBoxDepositOnAnEmptyBalanceGrid) {
    signIn(QStringLiteral("demo"), devdb::Demo().password + QStringLiteral("Box7"));
    ASSERT_FALSE(HasFatalFailure());
    auto* daily = platform::forms().get<TForm133>();
    auto* box = platform::forms().get<TForm136>();
    account::AccountCards* cards = box->cards;
    QStringList opened;
    onModal[QStringLiteral("Form81")] = [&](QDialog* d) {
        auto* w = static_cast<TForm81*>(d);
        opened << QStringList{w->priznak, w->Label1->text(), w->ComboBox1->currentText(), w->Edit1->text(),
                              w->Button1->isEnabled() ? QStringLiteral("generate") : QStringLiteral("no generate")}
                      .join(QLatin1Char(' '));
        click(w->findChild<platform::ClickLabel*>(QStringLiteral("Label2")));
        return int(QDialog::Rejected);
    };
    ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox));
    const auto listed = [&](int rows) {
        return waitUntil([&] { return box->isVisible() && cards->loadsRunning() == 0 && cards->StringGrid2->rowCount() == rows; },
                         20000);
    };
    ASSERT_TRUE(waitUntil([&] { return box->isVisible() && cards->loadsRunning() == 0 && cards->StringGrid2->rowCount() > 0; }, 20000))
        << said();
    const auto depositOnEmptyGrid = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(cards->Label11->text().isEmpty());
        EXPECT_FALSE(cards->withdrawCommand->isVisible());
        ASSERT_TRUE(cards->depositCommand->isVisible());
        ASSERT_TRUE(cards->depositCommand->isEnabled());
        const qsizetype shown = opened.size();
        ASSERT_TRUE(click(cards->depositCommand));
        ASSERT_EQ(opened.size(), shown + 1) << said();
        EXPECT_TRUE(box->isVisible());
    };

    // A search that matches nothing.
    ASSERT_TRUE(click(cards->filterToggle));
    ASSERT_TRUE(retype(cards->Edit1, QStringLiteral("zzz")));
    ASSERT_TRUE(listed(0)) << said();
    ASSERT_NO_FATAL_FAILURE(depositOnEmptyGrid("a search that matches nothing"));

    // A fresh safe box: the search cleared, no balance listed.
    const platform::Config& config = platform::Config::current();
    ex.exchange().addAccount(keys[5], config.text(QStringLiteral("sandbox/account5_secret"), {}));
    ASSERT_TRUE(retype(cards->Edit1, QString()) && testing_support::key(cards->Edit1, Qt::Key_Backspace));
    ASSERT_TRUE(cards->Edit1->text().isEmpty());
    ASSERT_TRUE(listed(0)) << said();
    ASSERT_NO_FATAL_FAILURE(depositOnEmptyGrid("a fresh safe box"));

    EXPECT_EQ(opened, (QStringList{QStringLiteral("SF BTC BTC bc1qdemo0safebox0000000000000000000000000 generate"),
                                   QStringLiteral("SF BTC BTC  generate")}));
    EXPECT_FALSE(fakes().dialogs.texts().contains(
        QStringLiteral("Deposits of selected cryptocurrency are temporarly offline. Try again later or select another cryptocurrency")))
        << said();
}

// The consumer account: a payment to the partner Paula typed on the New
// payment card and signed with the mailed code; then a standing encashment
// from her, in the fiat format with "Calc", scheduled weekly for five times
// in the schedule dialog and added for signature. Both rows column by column.
TEST_F(Journeys, ConsumerAccountSignedPaymentAndStandingEncashment) {
    using consumer_account::Entry;
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const qint64 seededUpTo = maxId(table);
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    auto* code = platform::forms().get<TForm52>();

    // New payment: the first partner, BTC, an amount typed without Enter, confirmed, "Sign now", the code.
    consumer_account::PaymentCard* pay = ca->payment;
    click(ca->entry(Entry::NewPayment).caption);
    // The card is ready when the template worker has filled the "Template" box (the blank entry and the demo's two
    // templates).
    ASSERT_TRUE(waitUntil([&] { return pay->ComboBox3->count() == 3 && pay->ComboBox2->count() > 0; }, 20000)) << said();
    ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("BTC")));
    settle();  // the coin's balance read off the window thread
    ASSERT_EQ(pay->ComboBox2->currentText(), QStringLiteral("BTC"));
    retype(pay->NumberBox1, QStringLiteral("0.004"));
    click(pay->CheckBox2);
    ASSERT_TRUE(pay->signNow.caption->isVisible() && pay->signNow.caption->isEnabled())
        << pay->Label68->text().toStdString() << " min " << pay->Label70->text().toStdString() << " max "
        << pay->Label71->text().toStdString() << " / " << said();
    const QString partner = pay->ComboBox1->currentText(), toAddress = pay->Edit15->text();
    ASSERT_TRUE(click(pay->signNow.caption));
    ASSERT_NO_FATAL_FAILURE(enterCode(code, devdb::Demo().secondaryPassword));
    ASSERT_TRUE(waitUntil([&] { return maxId(table) > seededUpTo; }, 20000)) << said();
    const qint64 paymentId = maxId(table);
    EXPECT_TRUE(fakes().dialogs.questions().contains(QStringLiteral("Are You sure You want to sign payment ???")));
    EXPECT_TRUE(waitUntil([] { return fakes().dialogs.texts().contains(QStringLiteral("Payment signed")); }, 10000)) << said();

    // New encashment: Paula, BTC, the fiat format with "Calc" and EUR 100 typed,
    // "Schedule" with weekly and five times chosen in the dialog, confirmed, "Add for signature".
    consumer_account::EncashmentCard* en = ca->encashment;
    onModal[QStringLiteral("Form97")] = [](QDialog* d) {
        auto* dialog = static_cast<consumer_account::TForm97*>(d);
        click(dialog->periodicity[1]);
        click(dialog->RadioButtonIteration);
        retype(dialog->SpinEdit1, QStringLiteral("5"));
        click(dialog->continueEntry.caption);
        return int(QDialog::Accepted);
    };
    click(ca->entry(Entry::NewEncashment).caption);
    ASSERT_TRUE(waitUntil([&] { return en->ComboBox5->count() > 0 && en->ComboBox7->count() > 0 && en->controlsEnabled(); }, 20000))
        << said();
    ASSERT_TRUE(testing_support::choose(en->ComboBox7, QStringLiteral("BTC")));
    ASSERT_EQ(en->ComboBox7->currentText(), QStringLiteral("BTC"));
    click(en->CheckBox5);
    click(en->LabelChange);
    click(en->RadioButton10);
    retype(en->NumberBox4, QStringLiteral("100"));
    const QString coinAmount = en->NumberBox2->text();
    ASSERT_GT(*Decimal::parse(coinAmount), Decimal()) << said();
    click(en->RadioButton4);
    click(en->CheckBox3);
    ASSERT_TRUE(en->addForSignature.caption->isVisible() && en->addForSignature.caption->isEnabled())
        << en->checkMessages.join(QLatin1Char('|')).toStdString() << " / " << said();
    const QString encasher = en->ComboBox5->currentText();
    click(en->addForSignature.caption);
    ASSERT_TRUE(waitUntil([&] { return maxId(table) > paymentId; }, 20000)) << said();
    const qint64 encashmentId = maxId(table);
    EXPECT_TRUE(waitUntil([] { return fakes().dialogs.texts().contains(QStringLiteral("Encashment sent for signature")); }, 10000))
        << said();

    // The two rows.
    const QString columns = QStringLiteral("c1,c2,c4,c5,c6,c7,c10,c12,c13,c17,c18,c19,c20,c21,c22,c23,c24,c25,c26,c27,c28,"
                                           "c30,c31,c36,c38,c41,c43,c44,c45,c46");
    const QList<StoredRow> rows = testing_support::storedRows(fixture.open(), table, columns, QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(rows.size(), 2);
    const auto dateOf = [&](qint64 id) {
        return Decipher(testing_support::storedRow(fixture.open(), table, QStringLiteral("c8"), QStringLiteral("id = ?"), {id})
                            .value(0)
                            .value);
    };
    const QString firstDay = QDate::fromString(dateOf(encashmentId), QStringLiteral("dd.MM.yyyy")).toString(QStringLiteral("yyyyMMdd"));
    ASSERT_EQ(firstDay.size(), 8);
    const auto sc = running->sc.snapshot();
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };
    const Stored none = Stored::text(QString());
    const auto paula = [&](const QString& column) {
        return testing_support::storedRow(fixture.open(), db::Schema::physicalName(QStringLiteral("Investors")), column,
                                          QStringLiteral("c89 = ?"), {QStringLiteral("PAULA001")})
            .value(0);
    };
    const StoredRow payment{Stored::text(running->Investor.snapshot()->login), text(QStringLiteral("BTC")), text(toAddress), none,
                            none, none, text(QStringLiteral("pending")), text(QStringLiteral("---")), none, none, text(partner),
                            Stored::text(QStringLiteral("PAULA001")), text(QStringLiteral("once")), none, none, none, none,
                            text(QStringLiteral("false")), none, none, Stored::integer(-1), none, text(QStringLiteral("false")),
                            Stored::integer(paymentId), text(QStringLiteral("BTC")), text(QStringLiteral("0.004")),
                            Stored::text(sc->FL), text(QStringLiteral("0")), text(QStringLiteral("calc")),
                            text(QStringLiteral("EUR"))};
    const StoredRow encashment{paula(QStringLiteral("c1")), text(QStringLiteral("BTC")), rows[1].value(2), none, none, none,
                               text(QStringLiteral("unsigned")), text(QStringLiteral("---")), none, none, rows[1].value(10),
                               Stored::text(devdb::Demo().referralCode), text(QStringLiteral("repeat")), text(firstDay),
                               text(QStringLiteral("weekly")), text(QStringLiteral("iteration")), text(QStringLiteral("5")),
                               text(QStringLiteral("false")), none, none, Stored::integer(firstDay.toLongLong()), none,
                               Stored::text(sc->TR), Stored::integer(encashmentId), text(QStringLiteral("BTC")),
                               text(MyFloatToStr(*Decimal::parse(coinAmount))), Stored::text(sc->TR), text(QStringLiteral("100")),
                               text(QStringLiteral("calc")), text(QStringLiteral("EUR"))};
    const QStringList names = columns.split(QLatin1Char(','));
    for (int c = 0; c < names.size(); ++c) {
        EXPECT_EQ(rows[0].value(c), payment.value(c)) << "payment " << names[c].toStdString() << ": "
                                                       << Decipher(rows[0].value(c).value).toStdString();
        EXPECT_EQ(rows[1].value(c), encashment.value(c)) << "encashment " << names[c].toStdString() << ": "
                                                          << Decipher(rows[1].value(c).value).toStdString();
    }
    // The encashment goes to the demo's own consumer-account address, under his own name.
    EXPECT_FALSE(Decipher(rows[1].value(2).value).isEmpty());
    EXPECT_EQ(Decipher(rows[1].value(10).value), QStringLiteral("Demo Investor  "));
    EXPECT_FALSE(encasher.isEmpty());
}


// A stored order leaves its card at amount 0 with the checks run: a payment
// of 0.03 BTC to the first partner added for signature, then on the reset
// card "I confirm amount and fees" ticked again offers both commands disabled
// with the zero-amount warning (read through the warning picture), and "Add
// for signature" clicked anyway asks nothing and stores nothing. The same
// for an encashment of 0.03 BTC from Paula. One row each, with its amount.
TEST_F(Journeys, ACardResetAfterAStoredOrderRefusesAmountZero) {
    using consumer_account::Entry;
    const QString table = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const qint64 seededUpTo = maxId(table);
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    QStringList warned;
    onModal[QStringLiteral("Form104")] = [&](QDialog* d) {
        auto* alert = static_cast<TForm104*>(d);
        warned = alert->Reasons();
        click(alert->Label29);
        return int(QDialog::Rejected);
    };
    const QString zeroPayment = QStringLiteral("You selected zero amount for withdrawal from Your account");
    const QString zeroEncashment = QStringLiteral("You selected zero amount for withdrawal from external account");

    // The payment, stored.
    consumer_account::PaymentCard* pay = ca->payment;
    ASSERT_TRUE(click(ca->entry(Entry::NewPayment).caption));
    ASSERT_TRUE(waitUntil([&] { return pay->ComboBox3->count() == 3 && pay->ComboBox2->count() > 0; }, 20000)) << said();
    ASSERT_TRUE(testing_support::choose(pay->ComboBox2, QStringLiteral("BTC")));
    settle();  // the coin's balance read off the window thread
    ASSERT_TRUE(retype(pay->NumberBox1, QStringLiteral("0.03")));
    ASSERT_TRUE(tick(pay->CheckBox2));
    ASSERT_TRUE(pay->addForSignature.caption->isVisible() && pay->addForSignature.caption->isEnabled())
        << pay->messages().join(QLatin1Char('|')).toStdString() << " / " << said();
    qsizetype from = fakes().dialogs.texts().size();
    ASSERT_TRUE(click(pay->addForSignature.caption));
    ASSERT_TRUE(saysSince(from, QStringLiteral("Payment sent for signature"), 20000)) << said();
    const qint64 paymentId = maxId(table);
    ASSERT_GT(paymentId, seededUpTo);

    // The reset card: amount 0, the warning, both commands disabled once confirmed again.
    EXPECT_EQ(pay->NumberBox1->text(), QStringLiteral("0"));
    ASSERT_TRUE(pay->warningIcon->isVisible()) << pay->messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(click(pay->warningIcon));
    EXPECT_TRUE(warned.contains(zeroPayment)) << warned.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(tick(pay->CheckBox2));
    for (const platform::MenuEntry* command : {&pay->signNow, &pay->addForSignature}) {
        EXPECT_TRUE(command->caption->isVisible()) << command->caption->text().toStdString();
        EXPECT_FALSE(command->caption->isEnabled()) << command->caption->text().toStdString();
    }
    qsizetype asked = fakes().dialogs.questions().size();
    ASSERT_TRUE(click(pay->addForSignature.caption));
    settle();
    EXPECT_EQ(fakes().dialogs.questions().size(), asked) << said();
    EXPECT_EQ(maxId(table), paymentId);

    // The encashment, stored.
    consumer_account::EncashmentCard* en = ca->encashment;
    ASSERT_TRUE(click(ca->entry(Entry::NewEncashment).caption));
    ASSERT_TRUE(waitUntil([&] { return en->ComboBox5->count() > 0 && en->ComboBox7->count() > 0 && en->controlsEnabled(); }, 20000))
        << said();
    ASSERT_TRUE(testing_support::choose(en->ComboBox7, QStringLiteral("BTC")));
    ASSERT_TRUE(retype(en->NumberBox2, QStringLiteral("0.03")));
    ASSERT_TRUE(tick(en->CheckBox3));
    ASSERT_TRUE(en->addForSignature.caption->isVisible() && en->addForSignature.caption->isEnabled())
        << en->checkMessages.join(QLatin1Char('|')).toStdString() << " / " << said();
    from = fakes().dialogs.texts().size();
    ASSERT_TRUE(click(en->addForSignature.caption));
    ASSERT_TRUE(saysSince(from, QStringLiteral("Encashment sent for signature"), 20000)) << said();
    const qint64 encashmentId = maxId(table);
    ASSERT_GT(encashmentId, paymentId);

    // Its reset card likewise.
    EXPECT_EQ(en->NumberBox2->value(), 0.0);
    ASSERT_TRUE(en->ImageWarning->isVisible()) << en->checkMessages.join(QLatin1Char('|')).toStdString();
    warned.clear();
    ASSERT_TRUE(click(en->ImageWarning));
    EXPECT_TRUE(warned.contains(zeroEncashment)) << warned.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(tick(en->CheckBox3));
    for (const platform::MenuEntry* command : {&en->signNow, &en->addForSignature}) {
        EXPECT_TRUE(command->caption->isVisible()) << command->caption->text().toStdString();
        EXPECT_FALSE(command->caption->isEnabled()) << command->caption->text().toStdString();
    }
    asked = fakes().dialogs.questions().size();
    ASSERT_TRUE(click(en->addForSignature.caption));
    settle();
    EXPECT_EQ(fakes().dialogs.questions().size(), asked) << said();

    // Two rows, each with the amount that was confirmed.
    const auto text = [](const QString& plain) { return Stored::text(Encipher(plain)); };
    const auto sc = running->sc.snapshot();
    const QList<StoredRow> rows =
        testing_support::storedRows(fixture.open(), table, QStringLiteral("c10,c31,c38,c41"), QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (StoredRow{text(QStringLiteral("unsigned")), text(QStringLiteral("false")), text(QStringLiteral("BTC")),
                                  text(QStringLiteral("0.03"))}));
    EXPECT_EQ(rows[1], (StoredRow{text(QStringLiteral("unsigned")), Stored::text(sc->TR), text(QStringLiteral("BTC")),
                                  text(QStringLiteral("0.03"))}));
}

// The partners window keeps the partner its panel shows selected through a
// sort: opened from the hub with Oskar selected ("Can encash" unticked),
// "Descending", then "Can encash" ticked stores his permission and "Delete"
// removes his link, not Paula's.
TEST_F(Journeys, PartnersCommandsActOnTheShownPartnerAfterASort) {
    const QString links = db::Schema::physicalName(QStringLiteral("Partners"));
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    TForm93* partners = openPartners();
    ASSERT_FALSE(HasFailure());
    QTableWidget* grid = partners->StringGrid1;
    const auto name = [grid](int row) { return row >= 0 && grid->item(row, 1) ? grid->item(row, 1)->text() : QString(); };
    const auto link = [&](const QString& code) {
        return testing_support::storedRows(fixture.open(), links, QStringLiteral("c4"), QStringLiteral("c3 = ? and c2 = ?"),
                                           {Encipher(QStringLiteral("demo")), code});
    };
    ASSERT_EQ(name(grid->currentRow()), QStringLiteral("Oskar Second"));
    ASSERT_FALSE(partners->CheckBox3->isChecked());
    const QString oskar = partners->Edit3->text();
    const QString paula = grid->item(1, 2)->text();
    ASSERT_EQ(name(1), QStringLiteral("Paula Partner"));
    ASSERT_EQ(link(oskar), QList<StoredRow>{{Stored::text(Encipher(QStringLiteral("false")))}});

    ASSERT_TRUE(click(partners->Descending));
    EXPECT_EQ(name(0), QStringLiteral("Paula Partner"));
    EXPECT_EQ(name(grid->currentRow()), QStringLiteral("Oskar Second"));
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(grid->currentRow(), {}));
    EXPECT_EQ(partners->Edit3->text(), oskar);

    ASSERT_TRUE(tick(partners->CheckBox3));
    EXPECT_TRUE(partners->CheckBox3->isChecked());
    EXPECT_EQ(link(oskar), QList<StoredRow>{{Stored::text(running->sc.snapshot()->TR)}});

    const qsizetype asked = fakes().dialogs.questions().size();
    ASSERT_TRUE(click(partners->DeleteLinkCommand));
    EXPECT_EQ(fakes().dialogs.questions().mid(asked),
              QStringList{QStringLiteral("Are You sure You want to delete selected partner ?")});
    EXPECT_TRUE(link(oskar).isEmpty());
    EXPECT_EQ(link(paula).size(), 1);
}

// A partner whose consumer account has two addresses of one coin: his
// details list the coin twice, and each entry, chosen from the list, shows
// and copies its own address (Paula's BTC addresses, in the exchange's order).
TEST_F(Journeys, PartnerDetailsShowAndCopyEachAddressOfOneCoin) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    TForm93* partners = openPartners();
    ASSERT_FALSE(HasFailure());
    QTableWidget* grid = partners->StringGrid1;
    int paula = -1;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1) && grid->item(r, 1)->text() == QLatin1String("Paula Partner")) paula = r;
    ASSERT_GE(paula, 0);
    ASSERT_TRUE(clickRow(grid, paula, 1));
    ASSERT_TRUE(waitUntil([&] { return partners->runningWorkers() == 0 && partners->ComboBox1->count() > 0; }, 20000)) << said();
    QList<int> btc;
    for (int i = 0; i < partners->ComboBox1->count(); ++i)
        if (partners->ComboBox1->itemText(i) == QLatin1String("BTC")) btc << i;
    ASSERT_EQ(btc.size(), 2);
    const QStringList addresses{QStringLiteral("bc1qpaula0consumer000000000000000000000"),
                                QStringLiteral("bc1qpaula0consumer0second00000000000000")};
    // The second entry first: the first one is current already after the details load.
    for (const int n : {1, 0}) {
        SCOPED_TRACE(addresses[n].toStdString());
        ASSERT_TRUE(testing_support::choose(partners->ComboBox1, btc[n]));
        EXPECT_EQ(partners->Edit4->text(), addresses[n]);
        ASSERT_TRUE(click(partners->CopyAddress));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), addresses[n]);
        EXPECT_TRUE(partners->AddressMark->isVisible());
    }
}

// A newcomer registers a personal account from the login window with the
// demo investor's referral code: the policy, the kind, the consent, the form
// (keyboard fields on the on-screen keyboard, the rest typed), the mailed
// code after a wrong one of full length was refused, the security question,
// the inheritance and secondary passwords. The new row carries the code in
// c90 and empty text where the form leaves a column empty; the newcomer then
// signs in through the login card.
TEST_F(Journeys, PersonalRegistrationWithAReferralCodeThenLogin) {
    // The mailed code, and a wrong one of the same length first.
    ASSERT_NO_FATAL_FAILURE(registerPersonal({.referral = QStringLiteral("DEMO0001")}, [this](TForm4* codeWindow, const QString& code) {
        QString wrong;
        for (const QChar c : code) wrong += QString::number((c.digitValue() + 1) % 10);
        for (const QChar c : wrong) click(codeWindow->digits[c.digitValue()]);
        EXPECT_EQ(codeWindow->LabelCode->text(), wrong);
        EXPECT_TRUE(codeWindow->isVisible());
        EXPECT_EQ(showing<TForm10>(), nullptr);
        click(codeWindow->ClearCode);
    }));

    // The new row: the referral code and the empty columns as empty text.
    QStringList columns{QStringLiteral("c1"), QStringLiteral("c90"), QStringLiteral("c117")};
    QList<int> empty{70, 71, 72};
    for (int n = 105; n <= 111; ++n) empty << n;
    for (int n = 118; n <= 129; ++n) empty << n;
    for (const int n : empty) columns << QStringLiteral("c%1").arg(n);
    const StoredRow row = testing_support::storedRow(fixture.open(), db::Schema::physicalName(QStringLiteral("Investors")),
                                                     columns.join(QLatin1Char(',')), QStringLiteral("c1 = ?"),
                                                     {Encipher(QStringLiteral("noran"))});
    ASSERT_EQ(row.size(), columns.size());
    StoredRow expected{Stored::text(Encipher(QStringLiteral("noran"))), Stored::text(QStringLiteral("DEMO0001")),
                       Stored::text(Encipher(QStringLiteral("personal")))};
    for (qsizetype i = 0; i < empty.size(); ++i) expected << Stored::text(QString());
    for (qsizetype i = 0; i < columns.size(); ++i) EXPECT_EQ(row[i], expected[i]) << columns[i].toStdString();

    // The newcomer signs in.
    ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, 10000)) << said();
    settle();  // the showing prepares the login window
    logIn(QStringLiteral("NoraN"), QStringLiteral("Primary-1!"));
    if (HasFatalFailure()) return;
    EXPECT_EQ(Decipher(running->Investor.snapshot()->login), QStringLiteral("noran"));
}

// Free trading requested by the investor's other client while this client's
// Daily solutions menu still offers its activation. The investor clicks the
// offer here: he reads that the request was sent already, pays nothing more,
// and the product no longer looks activatable in any window; the one fee
// row is the other client's.
TEST_F(Journeys, ActivationThatAnotherClientRequestedMeanwhile) {
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c171"), QString()));
    signIn(QStringLiteral("demo"), QStringLiteral("Demo-2026!"));
    if (HasFatalFailure()) return;
    const QString orders = db::Schema::physicalName(QStringLiteral("CAWithdrawal"));
    const qint64 seededUpTo = maxId(orders);
    auto* menu = platform::forms().get<TForm133>();
    ASSERT_TRUE(click(hub->dailySolutions.caption));
    ASSERT_TRUE(menu->isVisible());
    const products::ProductControls controls = products::controlsOf(products::Product::FT);
    const auto markersShown = [&controls] {
        QStringList shown;
        for (const products::ControlRef& m : controls.markers)
            if (QWidget* w = platform::forms().byName(m.window)->findChild<QWidget*>(m.name); w && !w->isHidden())
                shown << m.window + QLatin1Char('.') + m.name;
        return shown;
    };
    ASSERT_EQ(markersShown().size(), controls.markers.size()) << "free trading is not offered for activation";

    // The other client, on the same database, requests it with the fee.
    Decimal otherFee;
    {
        ProgramState other;
        db::Database otherDatabase;
        exchange::ExchangeCaches otherCaches;
        ASSERT_TRUE(fixture.connectClient(otherDatabase, other));
        ROptions options;
        ASSERT_EQ(settings::loadInto(otherDatabase.CON_4, options, settings::Pass::Startup).status,
                  settings::LoadStatus::Loaded);
        other.Options.replace(options);
        const auto investor = investor::loadInvestor(otherDatabase.CON_4, investor::loginKey(QStringLiteral("demo")));
        ASSERT_TRUE(investor);
        other.Investor.replace(*investor);
        exchange::RefreshTickers(otherCaches);
        exchange::RefreshCurrencies(otherCaches);
        const activation::Quote quote = activation::quoteActivation(other, otherCaches, products::Product::FT);
        const activation::RequestResult r =
            activation::requestWithFee(other, otherDatabase, otherCaches, products::Product::FT, quote.required);
        otherDatabase.releaseConnections();
        ASSERT_EQ(r.status, activation::RequestStatus::Requested) << r.error.toStdString();
        otherFee = r.amount;
    }

    // This client still offers it; the investor takes the offer.
    ASSERT_EQ(markersShown().size(), controls.markers.size());
    const qsizetype before = fakes().dialogs.texts().size();
    ASSERT_TRUE(click(menu->Image2));
    ASSERT_FALSE(fakes().dialogs.questions().isEmpty());
    EXPECT_TRUE(fakes().dialogs.questions().last().startsWith(
        QStringLiteral("Are You sure You want to activate this financial product ? Activation fee ")));
    EXPECT_EQ(fakes().dialogs.texts().mid(before), QStringList{activation::alreadyRequestedText()}) << said();
    EXPECT_EQ(markersShown(), QStringList{}) << "the product still looks activatable";

    // One fee row, the other client's, and the state it stored.
    const QList<StoredRow> rows = testing_support::storedRows(fixture.open(), orders, QStringLiteral("c1,c2,c3,c10,c28,c50"),
                                                              QStringLiteral("id > ?"), {seededUpTo});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (StoredRow{Stored::text(investor::loginKey(QStringLiteral("demo"))),
                                  Stored::text(Encipher(QStringLiteral("BTC"))), Stored::text(Encipher(MyFloatToStr(otherFee))),
                                  Stored::text(Encipher(QStringLiteral("pending"))), Stored::integer(-1),
                                  Stored::text(Encipher(QStringLiteral("c171")))}));
    EXPECT_EQ(testing_support::storedRow(fixture.open(), db::Schema::physicalName(QStringLiteral("Investors")),
                                         QStringLiteral("c171"), QStringLiteral("c1 = ?"),
                                         {investor::loginKey(QStringLiteral("demo"))}),
              StoredRow{Stored::text(Encipher(QStringLiteral("pending")))});
}

} // namespace
} // namespace apptest
