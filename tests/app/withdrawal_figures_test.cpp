// The free-trading withdrawal window as the demo investor runs it (Free
// trading, Balance, the LTC row, Withdraw, the mailed code), with the sandbox
// exchange's currencies answer going wrong while the window shows. The window
// follows the shared currencies read within one tick of its follower: a fee
// the answer lacked, or a read that failed, shows the fees read before marked
// as not current, the alert line says why and Send sends nothing. A fee that
// changed shows its new figures; a Send that comes before the window showed
// them, or a Yes to the question after they changed or their read failed
// while it was open, sends nothing and says so. Once the read answers again, Send sells the
// service fee computed from it, stores the amount with its blockchain fee and
// mails the fees of that read.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "funds/withdrawal_fee.h"
#include "funds/withdrawal_window.h"
#include "platform/read_state.h"
#include "support/window_input.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

namespace apptest {
namespace {

using testing_support::SandboxTrap;

const QString kExternalLtcAddress = QStringLiteral("LdemoExternalLitecoinAddress0001");

class WithdrawalFigures : public Journeys {
protected:
    static QString table() { return db::Schema::physicalName(QStringLiteral("FTWithdrawal")); }
    // A pass of the currencies refresh, as its worker runs it.
    static void currenciesPass() { exchange::RefreshCurrencies(exchange::ExchangeCaches::current()); }
    void onCurrencies(SandboxTrap trap) {
        trap.method = "GET";
        ex.setTrap(ex.path(QStringLiteral("currencies")), trap);
    }
    // The sandbox's currency `symbol` answered with the blockchain fee `fee`.
    void answerFee(const QString& symbol, const QString& fee) {
        for (const QJsonValue& c : ex.exchange().currencies()) {
            QJsonObject currency = c.toObject();
            if (currency.value(QStringLiteral("symbol")).toString() != symbol) continue;
            currency.insert(QStringLiteral("txFee"), fee);
            ex.exchange().putCurrency(currency);
            return;
        }
        ADD_FAILURE() << "no currency " << symbol.toStdString();
    }
    // What the investor sees of a fee line: its text and whether it is marked.
    static std::pair<QString, platform::FigureState> line(const QLabel* label) {
        return {label->text(), platform::figureState(label)};
    }
};

TEST_F(WithdrawalFigures, SendTakesTheFeesOfTheCurrentReadAndNothingWhileTheyAreNotCurrent) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    currenciesPass();
    const testing_support::DemoSandboxAccount ft = testing_support::demoSandboxAccount(1);
    ex.exchange().setBalance(ft.key, QStringLiteral("LTC"), Decimal(20), Decimal(20));
    const qint64 seeded = maxId(table());
    const qsizetype requests0 = ex.requests().size();
    const qsizetype mails0 = confirmationMails().size();
    // The SELL window sends as it shows and closes itself.
    onModal[QStringLiteral("Form78")] = [](QDialog* d) {
        EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
        return int(QDialog::Accepted);
    };
    using platform::FigureState;
    const auto nothingSent = [&] {
        EXPECT_TRUE(ordersSince(requests0).isEmpty()) << said();
        EXPECT_EQ(maxId(table()), seeded);
        EXPECT_EQ(confirmationMails().size(), mails0);
    };
    Decimal serviceFee;
    withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
        ASSERT_TRUE(click(w->external.caption));
        ASSERT_TRUE(retype(w->Edit1, kExternalLtcAddress));
        ASSERT_TRUE(retype(w->NumberBox1, QStringLiteral("2")));
        settle();
        ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        EXPECT_EQ(line(w->Label13), std::pair(QStringLiteral("0.01"), FigureState::Current));
        EXPECT_EQ(line(w->Label20), std::pair(QStringLiteral("0.04"), FigureState::Current));

        // The currencies read goes wrong twice in a row. One tick of the
        // window's follower later, or at once when Send comes first, the
        // window shows the fees read before, marked, and says why; Send
        // sends nothing. Whole again, the next tick offers Send.
        const struct {
            const char* name;
            SandboxTrap trap;
            QString reason;  // how the alert line starts
            bool sendFirst;  // Send clicked before the follower's tick
        } cases[] = {
            {"the answers lack txFee, the follower ticks", SandboxTrap::missingKey(QStringLiteral("txFee")),
             QStringLiteral("The blockchain fee could not be read from the exchange."), false},
            {"the reads fail, the follower ticks", SandboxTrap::answer(500),
             QStringLiteral("The blockchain fees could not be read from the exchange; shown as read at "), false},
            {"the answers lack txFee, Send first", SandboxTrap::missingKey(QStringLiteral("txFee")),
             QStringLiteral("The blockchain fee could not be read from the exchange."), true},
            {"the reads fail, Send first", SandboxTrap::answer(500),
             QStringLiteral("The blockchain fees could not be read from the exchange; shown as read at "), true},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            onCurrencies(c.trap);
            currenciesPass();
            currenciesPass();
            if (c.sendFirst) {
                const qsizetype told = fakes().dialogs.texts().size();
                ASSERT_TRUE(click(w->send.caption));
                EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{w->Label24->text()}) << said();
            } else {
                timerFires(w->followTimer);
            }
            EXPECT_EQ(line(w->Label13), std::pair(QStringLiteral("0.01"), FigureState::NotCurrent));
            EXPECT_EQ(line(w->Label20), std::pair(QStringLiteral("0.04"), FigureState::NotCurrent));
            EXPECT_NE(platform::figureState(w->Label26), FigureState::Current);
            EXPECT_NE(platform::figureState(w->Label6), FigureState::Current);
            EXPECT_TRUE(w->Label24->text().startsWith(c.reason)) << w->Label24->text().toStdString();
            EXPECT_FALSE(w->send.caption->isEnabled());
            settle();
            nothingSent();

            ex.clearTraps();
            currenciesPass();
            timerFires(w->followTimer);
            EXPECT_EQ(line(w->Label13), std::pair(QStringLiteral("0.01"), FigureState::Current));
            EXPECT_EQ(platform::figureState(w->Label26), FigureState::Current);
            EXPECT_EQ(w->Label24->text(), QString());
            ASSERT_TRUE(w->send.caption->isEnabled());
        }

        // While "Are You sure You want to withdraw ...?" is open, a pass
        // changes LTC's fee, or the read fails: the Yes sends nothing, the
        // window shows what the read gives and the investor reads why.
        const struct {
            const char* name;
            std::function<void()> duringQuestion;
            QString says;  // how the message starts
            std::pair<QString, FigureState> fee;  // LTC's fee as the window shows it then
            bool sendOffered;
        } atQuestion[] = {
            {"LTC's fee changed",
             [&] {
                 answerFee(QStringLiteral("LTC"), QStringLiteral("0.03"));
                 currenciesPass();
             },
             withdrawal::kFeeChanged, {QStringLiteral("0.03"), FigureState::Current}, true},
            {"the read failed",
             [&] {
                 onCurrencies(SandboxTrap::answer(500));
                 currenciesPass();
             },
             QStringLiteral("The blockchain fees could not be read from the exchange; shown as read at "),
             {QStringLiteral("0.01"), FigureState::NotCurrent}, false},
        };
        for (const auto& c : atQuestion) {
            SCOPED_TRACE(c.name);
            const qsizetype asked = fakes().dialogs.questions().size();
            const qsizetype told = fakes().dialogs.texts().size();
            fakes().dialogs.setQuestionObserver([&](const QString& question) {
                if (question.startsWith(QStringLiteral("Are You sure You want to withdraw"))) c.duringQuestion();
            });
            const bool clicked = click(w->send.caption);
            fakes().dialogs.setQuestionObserver(nullptr);
            ASSERT_TRUE(clicked);
            settle();
            EXPECT_EQ(fakes().dialogs.questions().size(), asked + 1) << said();
            const QStringList toldNow = fakes().dialogs.texts().mid(told);
            ASSERT_EQ(toldNow.size(), 1) << said();
            EXPECT_TRUE(toldNow.first().startsWith(c.says)) << toldNow.first().toStdString();
            EXPECT_EQ(line(w->Label13), c.fee);
            EXPECT_EQ(w->send.caption->isEnabled(), c.sendOffered) << w->Label24->text().toStdString();
            nothingSent();

            ex.clearTraps();
            answerFee(QStringLiteral("LTC"), QStringLiteral("0.01"));
            currenciesPass();
            timerFires(w->followTimer);
            EXPECT_EQ(line(w->Label13), std::pair(QStringLiteral("0.01"), FigureState::Current));
            ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        }

        // LTC's fee changed to 0.05 by a pass the follower has not seen yet:
        // Send shows the new fees and sends nothing; sent again, it goes.
        answerFee(QStringLiteral("LTC"), QStringLiteral("0.05"));
        currenciesPass();
        const qsizetype told = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(w->send.caption));
        EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{withdrawal::kFeeChanged});
        EXPECT_EQ(line(w->Label13), std::pair(QStringLiteral("0.05"), FigureState::Current));
        EXPECT_EQ(line(w->Label20), std::pair(QStringLiteral("0.2"), FigureState::Current));
        nothingSent();
        ASSERT_TRUE(w->serviceFee().has_value());
        serviceFee = *w->serviceFee();
        EXPECT_EQ(w->Label26->text(), MyFloatToStr(serviceFee));
        ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        ASSERT_TRUE(click(w->send.caption));
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();

    // The fee order sold the service fee worked out from the current read.
    const auto orders = ordersSince(requests0);
    ASSERT_EQ(orders.size(), 1) << said();
    const QJsonObject order = QJsonDocument::fromJson(orders[0].body).object();
    EXPECT_EQ(order.value(QStringLiteral("marketSymbol")).toString(), QStringLiteral("LTC-BTC"));
    EXPECT_EQ(order.value(QStringLiteral("direction")).toString(), QStringLiteral("SELL"));
    EXPECT_EQ(order.value(QStringLiteral("quantity")).toString(), MyFloatToStr(serviceFee));
    // The request: the amount with the blockchain fee of that read.
    const QList<StoredRow> rows = testing_support::storedRows(fixture.open(), table(), QStringLiteral("c2,c3,c4"),
                                                              QStringLiteral("id > ?"), {seeded});
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (StoredRow{Stored::text(Encipher(QStringLiteral("LTC"))), Stored::text(Encipher(QStringLiteral("2.05"))),
                                  Stored::text(Encipher(kExternalLtcAddress))}));
    // The mail names the fees of that read.
    ASSERT_TRUE(waitUntil([&] { return confirmationMails().size() == mails0 + 1; }, 20000));
    const QString mail = confirmationMails().constLast();
    EXPECT_TRUE(mail.contains(QStringLiteral("Blockchain fee : 0.05 LTC"))) << mail.toStdString();
    EXPECT_TRUE(mail.contains(QStringLiteral("Quillmont fee : ") + MyFloatToStr(serviceFee) + QStringLiteral(" LTC")))
        << mail.toStdString();
}

// The regular-savings withdrawal window shows the account's balance with the
// state of its read: read, it is current and Send is offered; the read
// failing (the tickers not answering), the value read before in the session
// shows marked, the note says since when and Send refuses; after a log-out
// and a new log-in with the reads still failing, nothing of the earlier
// session shows. Answering again, the balance is current again.
TEST_F(WithdrawalFigures, TheRegularSavingsBalanceShowsItsStateAndNothingOfAnEarlierSession) {
    using platform::FigureState;
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    const QString table = db::Schema::physicalName(QStringLiteral("RSWithdrawal"));
    const qint64 seeded = maxId(table);
    QString balance;
    withdrawFromRegularSavings([&](TForm75* w) {
        EXPECT_EQ(platform::figureState(w->Label16), FigureState::Current);
        EXPECT_TRUE(w->Label16->text().startsWith(QStringLiteral("Account balance : "))) << w->Label16->text().toStdString();
        EXPECT_TRUE(w->balanceNote->isHidden());
        EXPECT_TRUE(w->send.caption->isEnabled());
        balance = w->Label16->text();
    });
    ASSERT_FALSE(HasFatalFailure());

    SandboxTrap fails = SandboxTrap::answer(503);
    fails.method = "GET";
    ex.setTrap(ex.path(QStringLiteral("markets/tickers")) + QLatin1Char('*'), fails);
    // Reads refused: the balance shown marked, the note and the refusal say why.
    const auto refuses = [&](TForm75* w, const QString& note) {
        EXPECT_FALSE(w->balanceNote->isHidden());
        EXPECT_TRUE(w->balanceNote->text().startsWith(note)) << w->balanceNote->text().toStdString();
        EXPECT_FALSE(w->send.caption->isEnabled());
        const qsizetype told = fakes().dialogs.texts().size();
        EXPECT_EQ(testing_support::handled([&] { return w->Label28Click(); }), rswithdrawal::SendStatus::BalanceNotCurrent);
        EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{rswithdrawal::balanceRefusal(w->balance())});
        EXPECT_EQ(maxId(table), seeded);
    };
    withdrawFromRegularSavings([&](TForm75* w) {
        EXPECT_EQ(w->Label16->text(), balance);
        EXPECT_EQ(platform::figureState(w->Label16), FigureState::NotCurrent);
        EXPECT_EQ(platform::figureState(w->Label2), FigureState::NotCurrent);
        refuses(w, QStringLiteral("The account balance could not be read; shown as read at "));
    });
    ASSERT_FALSE(HasFatalFailure());

    // A new session, the reads still failing: nothing of the earlier one.
    auto* rs = platform::forms().get<TForm74>();
    ASSERT_TRUE(click(rs->closeEntry.caption));
    auto* investment = platform::forms().get<TForm132>();
    if (investment->isVisible()) ASSERT_TRUE(click(investment->closeCommand.caption)) << said();
    ASSERT_TRUE(waitUntil([&] { return hub->isVisible(); }, 20000)) << said();
    ASSERT_TRUE(click(hub->logout.caption));
    ASSERT_TRUE(waitUntil([&] { return !hub->isVisible(); }, 20000));
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    withdrawFromRegularSavings([&](TForm75* w) {
        EXPECT_EQ(w->Label16->text(), QString());
        EXPECT_EQ(w->Label2->text(), QString());
        EXPECT_EQ(platform::figureState(w->Label16), FigureState::NotRead);
        refuses(w, QStringLiteral("The account balance could not be read."));
    });
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(rs->AccountBalance.value.has_value());

    // Answering again: current, and Send offered.
    ex.clearTraps();
    withdrawFromRegularSavings([&](TForm75* w) {
        EXPECT_EQ(platform::figureState(w->Label16), FigureState::Current);
        EXPECT_TRUE(w->balanceNote->isHidden());
        EXPECT_TRUE(w->send.caption->isEnabled());
    });
}

} // namespace
} // namespace apptest
