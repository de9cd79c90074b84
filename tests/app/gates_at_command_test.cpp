// A gate a window checks when it opens, or when it enables a command, is read
// again from the tables when the command acts. Each command below is reached
// as the demo investor reaches it, and then, while its window stays open,
// each of its gates turns in the database as another client of the investor
// (or the service) writes it: the deposit-distribution request goes on to
// "ready", the investor's own swap-balance statement is confirmed, the
// verification is withdrawn, the account blocked, its country banned, the
// administrator switch turned off, the monthly fee falls due. The command
// then sends nothing to the exchange, stores nothing, mails nothing and says
// the gate's own text; turned back, the command acts. The service switching
// the command's product off (the hub's "Application disabled") is a gate of
// every one of them.
//
// The pairs, gate -> command:
// - Trader cards (quick-trade frames) of the deposit-distribution, swap-balance,
//   safe-box and consumer accounts, TRADE: the verification and a blocked
//   account; the host's own gate (the distribution request, the own
//   statement, a banned country on the three accounts whose windows close
//   their Trader card for it), and the request behind the lock not read; the
//   monthly fee on the safe box's and the consumer account's, which close
//   their card for it at their tick. On the distribution and swap-balance
//   cards the lock also arrives while the SELL window reads the coin's
//   balance (the exchange holds that read until it has): the gate is asked
//   again after that read, right before the order leaves.
// - Free trading, TRADE: the verification, a blocked account, the monthly fee
//   (BUY of a coin other than the fee coin), and the gates not read (below).
// - "Send withdrawal request" of the free-trading, swap-balance,
//   deposit-distribution and safe-box withdrawal windows: the account's lock
//   (swap balance, deposit distribution), the verification, a blocked
//   account, for a withdrawal to the bank the fiat-withdrawal permission, the
//   administrator switch, a banned country, the monthly fee (free trading,
//   safe box).
// - "Send" of the regular-savings withdrawal window: the fiat-withdrawal
//   permission, the verification, a blocked account, the administrator
//   switch, a banned country, the minimum period since the identity
//   verification.
// - "Continue" of the automated-trading profit withdrawal and "Send withdrawal
//   request" of the options window's withdrawal page: the verification, a
//   blocked account, the administrator switch, the service's banned-country
//   mark, the minimum period (since the start of automated trading, since
//   the identity verification); the page shown without a code while
//   withdrawals were unlocked: "Unlock withdrawals" unticked again.
// - The deposit commands, each against the verification, a blocked account
//   and its product switched off (and the gates not read, below): "Generate new", "Show all addresses" and
//   the address copied in the crypto deposit window (opened by free
//   trading's Deposit, the swap-balance Balance card's Deposit, with its own
//   statement and a banned country, and the consumer account's), the IBAN
//   and the message copied in the fiat deposit window (free trading's EUR,
//   also the fiat-deposit permission), "Generate new" and the copies of the
//   swap-balance and safe-box Crypto and EUR cards (the own statement, a
//   banned country but on the safe box's Crypto card, the fiat-deposit
//   permission on the EUR cards) and of the consumer account's Crypto and
//   fiat deposit cards.
// - The consumer account's "Sign now" and "Add for signature" of the New
//   payment card and "Sign all" of the For signature list: the monthly fee,
//   the verification, a blocked account, a banned country; for a signature
//   also the administrator switch.
// - The partners window's "Send request" (New), Reject and Accept (Requests
//   for me) and "Send invitation mail" (Invite friend): the verification and
//   a blocked account.
// - The copies of the regular-savings deposit instructions (the IBAN, the
//   message) and of the options window's Deposit page (the address; the
//   IBAN and the message of its Fiat tab): the fiat-deposit permission (bank
//   details), the verification, a blocked account, the product switched off;
//   on the Deposit page also automated trading running (deposits not
//   enabled).
//
// A gate that cannot be read is no open gate: the investors' table renamed
// (every read of it fails), the blocked flag garbled (no enciphered text) or
// enciphered but neither "true" nor "false", and the request behind an
// account's lock not read (its table renamed) refuse with "The state of your
// account could not be read..." on the Trader cards, free trading's TRADE, the deposit commands,
// the swap-balance account's cards and deposit window, free trading's
// withdrawal (in its claim) and the consumer account's "Sign now" (in its
// storing transaction).
#include "journeys_fixture.h"

#include "analytics/at_deposit_page.h"
#include "analytics/at_withdrawal_request_page.h"
#include "analytics/automated_trading_options.h"
#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/deposit_cards.h"
#include "consumer_account/for_signature_card.h"
#include "consumer_account/payment_card.h"
#include "consumer_account/payment_orders.h"
#include "core/cipher.h"
#include "core/numeric.h"
#include "core/schema.h"
#include "core/unlock_window.h"
#include "core/worker.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/fiat_deposit_window.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "funds/withdrawal_window.h"
#include "products/account_cards.h"
#include "products/account_crypto_card.h"
#include "products/account_eur_card.h"
#include "products/account_rules.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_request_store.h"
#include "products/partners_window.h"
#include "products/regular_saving_panels.h"
#include "products/regular_saving_rules.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "products/swap_statements.h"
#include "shell/command_gates.h"
#include "shell/product_menu_windows.h"
#include "shell/product_states.h"
#include "trading/free_trading_window.h"
#include "trading/order_ticket.h"
#include "trading/quick_trade_frame.h"
#include "trading/ticket_rules.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>

#include <memory>

namespace apptest {
namespace {

QString E(const QString& plain) { return Encipher(plain); }

// One gate: how another client (or the service) turns it in the database,
// how it turns back, and what the command says while it holds.
struct Gate {
    QString name;
    std::function<void()> turn, back;
    QString says;
};

enum class GatedCommand {
    DistributionTrader,
    SwapTrader,
    SafeBoxTrader,
    ConsumerTrader,
    FreeTradingTrade,
    FreeTradingWithdrawal,
    SwapWithdrawal,
    DistributionWithdrawal,
    SafeBoxWithdrawal,
    RegularSavingWithdrawal,
    ConsumerPaymentSignature,
    ConsumerPaymentForSignature,
    AutomatedTradingProfitWithdrawal,
    AutomatedTradingAccountWithdrawal,
    SwapCryptoDepositAddress,
    FreeTradingCryptoDeposit,
    FreeTradingFiatDeposit,
    SwapBalanceDeposit,
    ConsumerBalanceDeposit,
    SwapEurCard,
    SafeBoxDepositCards,
    ConsumerCryptoDepositCard,
    ConsumerFiatDepositCard,
    AutomatedTradingUnlockedWithdrawal,
    PartnersNewRequest,
    PartnersRequestDecisions,
    PartnersInvitation,
    RegularSavingDepositCopies,
    AutomatedTradingDepositCopies,
};

class GatesAtCommand : public Journeys, public ::testing::WithParamInterface<GatedCommand> {
protected:
    // No pass of the heartbeat or of the refresh workers after the first:
    // what the test turns is what the command meets, and the heartbeat's
    // account control does not log the blocked investor out meanwhile.
    GatesAtCommand() { workers::SetTiming({saved_.firstWaitMs, 3600000, saved_.shortPeriodMs}); }
    ~GatesAtCommand() override { workers::SetTiming(saved_); }

    // ---- The gates ---------------------------------------------------------------

    QString investors() const { return db::Schema::physicalName(QStringLiteral("Investors")); }
    QString demoKey() const { return investor::loginKey(QStringLiteral("demo")); }
    QString demoColumn(const QString& column) {
        return testing_support::storedRow(fixture.open(), investors(), column, QStringLiteral("c1=?"), {demoKey()})
            .value(0)
            .value;
    }
    // A column of the investor's row that the service writes.
    Gate investorColumn(const QString& name, const QStringList& columns, const QStringList& values, const QString& says) {
        auto saved = std::make_shared<QStringList>();
        return {name,
                [=, this] {
                    saved->clear();
                    for (int i = 0; i < columns.size(); ++i) {
                        *saved << demoColumn(columns[i]);
                        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), columns[i], values[i]));
                    }
                },
                [=, this] {
                    for (int i = 0; i < columns.size(); ++i)
                        ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), columns[i], saved->value(i)));
                },
                says};
    }
    Gate unverified(const QString& says = gates::kNotVerified) {
        return investorColumn(QStringLiteral("the verification withdrawn"), {QStringLiteral("c33")}, {E(QStringLiteral("false"))},
                              says);
    }
    Gate blocked() {
        return investorColumn(QStringLiteral("the account blocked"), {QStringLiteral("c52")}, {E(QStringLiteral("true"))},
                              gates::kBlocked);
    }
    // The fee month marks a month long past: this month's fee is due.
    Gate feeDue(const QString& says) {
        return investorColumn(QStringLiteral("the monthly fee due"), {QStringLiteral("c115"), QStringLiteral("c116")},
                              {E(QStringLiteral("1")), E(QStringLiteral("2001"))}, says);
    }
    // The service adds the investor's country to the banned countries.
    Gate bannedCountry(const QString& says) {
        const QString table = db::Schema::physicalName(QStringLiteral("BannedCountries"));
        auto country = std::make_shared<QString>();
        return {QStringLiteral("the country banned"),
                [=, this] {
                    *country = Decipher(demoColumn(QStringLiteral("c7")));
                    run(QStringLiteral("insert into %1 (c1) values(?)").arg(table), {*country});
                },
                [=, this] { run(QStringLiteral("delete from %1 where c1=?").arg(table), {*country}); }, says};
    }
    // The service stores `value` (plain) under the settings key `key`.
    Gate setting(const QString& name, const QString& key, const QString& value, const QString& says) {
        const QString table = db::SettingsTableName();
        auto saved = std::make_shared<QString>();
        return {name,
                [=, this] {
                    *saved = testing_support::storedRow(fixture.open(), table, QStringLiteral("c2"), QStringLiteral("c1=?"), {key})
                                 .value(0)
                                 .value;
                    run(QStringLiteral("update %1 set c2=? where c1=?").arg(table), {E(value), key});
                },
                [=, this] { run(QStringLiteral("update %1 set c2=? where c1=?").arg(table), {*saved, key}); }, says};
    }
    // The service stores several settings at once (key, plain value).
    Gate settings(const QString& name, const QList<QPair<QString, QString>>& values, const QString& says) {
        QList<Gate> each;
        for (const auto& [key, value] : values) each << setting(name, key, value, says);
        return {name, [each] { for (const Gate& g : each) g.turn(); },
                [each] {
                    for (qsizetype i = each.size(); i-- > 0;) each[i].back();
                },
                says};
    }
    // The service switches fiat withdrawals of the demo's bank currency (EUR) off.
    Gate fiatWithdrawalsOff() {
        return setting(QStringLiteral("fiat withdrawals switched off"), QStringLiteral("M_TS25"), QStringLiteral("tssOff"),
                       gates::kFiatWithdrawalOff);
    }
    // The service enforces the regular savings' minimum period (3 months)
    // since the demo's identity verification (today).
    Gate savingsPeriodEnforced() {
        const QString verified = Decipher(demoColumn(QStringLiteral("c49")));
        const std::optional<QDate> day = rs::ParseDayMonthYear(verified);
        EXPECT_TRUE(day) << verified.toStdString();
        const QDate possible = rs::PossibleWithdrawalDate(day.value_or(QDate()), 3);
        return setting(QStringLiteral("the minimum period enforced"), QStringLiteral("M_TS14"), QStringLiteral("tssOn"),
                       QStringLiteral("Too early for withdraw. Minimum 3 months from date of identity verification ") +
                           verified + QStringLiteral(". Possible ") + QLocale().toString(possible, QLocale::ShortFormat));
    }
    // The service enforces automated trading's minimum period (3 months)
    // since the demo's identity verification (today).
    Gate accountPeriodEnforced() {
        const QString verified = Decipher(demoColumn(QStringLiteral("c49")));
        const std::optional<QDate> possible = atopt::EarliestWithdrawalDate(verified, 3);
        EXPECT_TRUE(possible) << verified.toStdString();
        return setting(QStringLiteral("the minimum period enforced"), QStringLiteral("M_TS4"), QStringLiteral("tssOn"),
                       QStringLiteral("Too early for withdraw. Minimum 3 months from date of identity verification ") +
                           verified + QStringLiteral(". Possible ") +
                           QLocale().toString(possible.value_or(QDate()), QLocale::ShortFormat));
    }
    // The service enforces a minimum period of 12 months since the start of
    // automated trading (five months ago).
    Gate profitPeriodEnforced() {
        return settings(QStringLiteral("the minimum period enforced"),
                        {{QStringLiteral("M_TS4"), QStringLiteral("tssOn")}, {QStringLiteral("NB2"), QStringLiteral("12")}},
                        QStringLiteral("Too early for withdraw. Minimum 12 months from date of automated trading start."));
    }
    // The administrator switches withdrawals and payments off.
    Gate switchedOff(const QString& says = gates::kWithdrawalsOff) {
        return setting(QStringLiteral("withdrawals switched off"), QStringLiteral("M_TS9"), QStringLiteral("tssOff"), says);
    }
    // The service switches fiat deposits of the demo's bank currency (EUR) off.
    Gate fiatDepositsOff() {
        return setting(QStringLiteral("fiat deposits switched off"), QStringLiteral("M_TS23"), QStringLiteral("tssOff"),
                       gates::kFiatDepositOff);
    }
    // The service switches the product off (the hub's menus show it
    // disabled: "Application disabled").
    Gate productOff(products::MenuProduct product) {
        const QString table = db::SettingsTableName();
        const QString key = products::availabilitySource(product).switchKey;
        auto saved = std::make_shared<QString>();
        return {QStringLiteral("the product switched off"),
                [=, this] {
                    ASSERT_FALSE(key.isEmpty());
                    *saved = testing_support::storedRow(fixture.open(), table, QStringLiteral("c2"), QStringLiteral("c1=?"), {key})
                                 .value(0)
                                 .value;
                    run(QStringLiteral("update %1 set c2=? where c1=?").arg(table), {E(QStringLiteral("tssOff")), key});
                },
                [=, this] { run(QStringLiteral("update %1 set c2=? where c1=?").arg(table), {*saved, key}); },
                gates::kProductDisabled};
    }
    // Another client of the demo confirms his own balance of his swap-balance
    // request (he is its requester).
    Gate ownStatement(const QString& says) {
        auto lock = std::make_shared<std::function<void(bool)>>();
        return {QStringLiteral("the own statement confirmed"),
                [=, this] {
                    // Made once: turned again, the lock's way back is still the statement as it stood.
                    if (!*lock) *lock = swapLockByAnotherClient();
                    (*lock)(true);
                },
                [=] { (*lock)(false); }, says};
    }
    // The demo's part in Paula's distribution is done, and another client of
    // the demo sends a request of his own, which goes on to "ready" (what the
    // last partner's confirmation writes). Back: the request is "null".
    Gate distributionReady() {
        auto lock = std::make_shared<std::function<void(bool)>>();
        return {QStringLiteral("the distribution request ready"),
                [=, this] {
                    if (!*lock) *lock = distributionLockByAnotherClient();
                    (*lock)(true);
                },
                [=] { (*lock)(false); }, account::kDdActive};
    }

    // ---- Gates not read ---------------------------------------------------------

    // The service renames the table `logical` (every read of it fails); back:
    // its name again.
    Gate tableRenamed(const QString& logical, const QString& name) {
        const QString table = db::Schema::physicalName(logical);
        const QString gone = table + QStringLiteral("_gone");
        return {name, [=, this] { run(QStringLiteral("alter table %1 rename to %2").arg(table, gone)); },
                [=, this] { run(QStringLiteral("alter table %1 rename to %2").arg(gone, table)); }, gates::kNotRead};
    }
    // No gate of the investor's row can be read, nor his blocked flag: one
    // holding no enciphered text, one enciphered but neither "true" nor "false".
    QList<Gate> notRead() {
        return {tableRenamed(QStringLiteral("Investors"), QStringLiteral("the investors table renamed")), blockedGarbled(),
                investorColumn(QStringLiteral("the blocked flag neither true nor false"), {QStringLiteral("c52")},
                               {E(QStringLiteral("yes"))}, gates::kNotRead)};
    }
    Gate blockedGarbled() {
        return investorColumn(QStringLiteral("the blocked flag garbled"), {QStringLiteral("c52")},
                              {QStringLiteral("not enciphered")}, gates::kNotRead);
    }

    // ---- Each gate against the command -------------------------------------------

    int mails() const { return int(mailNames().size()); }
    QStringList mailNames() const { return QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files); }
    // `command` clicked, its code window shown and its code mail written: a
    // mail is written on a thread of its own and may land after the window
    // shows; counted before the gate turns, it is never taken for one the
    // gated command sent.
    void codeMailedBy(platform::ClickLabel* command, QWidget* code) {
        const int before = mails();
        ASSERT_TRUE(click(command)) << said();
        ASSERT_TRUE(waitUntil([&] { return code->isVisible() && mails() == before + 1; }, 10000))
            << mails() - before << " code mails / " << said();
    }
    // The mails not among `before`, each by its subject and recipient, for a failure's output.
    std::string mailsBeside(const QStringList& before) const {
        QStringList out;
        for (const QString& name : mailNames()) {
            if (before.contains(name)) continue;
            QFile file(QDir(outbox.path()).filePath(name));
            const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            const auto header = [&](const QString& key) {
                const auto m = QRegularExpression(QStringLiteral("\r\n") + key + QStringLiteral(": ([^\r\n]*)")).match(text);
                return m.hasMatch() ? m.captured(1) : QString();
            };
            out << name + QStringLiteral(" '") + header(QStringLiteral("Subject")) + QStringLiteral("' to ") +
                       header(QStringLiteral("To"));
        }
        return out.join(QStringLiteral("; ")).toStdString();
    }

    // While the window stays open, each gate in turn: `ready` makes the
    // command ready (an amount typed, the clock past the trade time lock, a
    // code mailed), the gate turns, `act` runs the command (its click, or the
    // code typed). It sends nothing to the exchange, changes nothing `stored`
    // counts (when given), mails nothing and says the gate's text alone. The
    // gate turns back. Last, every gate open, the command acts (`acted`
    // checks what it did, given the request number, the count and the mails
    // before).
    using Count = std::function<qint64()>;
    void eachGateHolds(const QList<Gate>& gates, const std::function<void()>& ready, const std::function<void()>& act,
                       const Count& stored,
                       const std::function<void(qsizetype requests, qint64 storedBefore, int mailsBefore)>& acted) {
        for (const Gate& gate : gates) {
            SCOPED_TRACE(gate.name.toStdString());
            if (ready) ASSERT_NO_FATAL_FAILURE(ready());
            ASSERT_NO_FATAL_FAILURE(gate.turn());
            const qsizetype requests = ex.requests().size();
            const qsizetype told = fakes().dialogs.texts().size();
            const QStringList mailedNames = mailNames();
            const int mailed = int(mailedNames.size());
            const qint64 before = stored ? stored() : 0;
            act();
            EXPECT_TRUE(saysSince(told, gate.says)) << said();
            settle();
            EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{gate.says}) << said();
            EXPECT_EQ(writesSince(requests), QStringList()) << "the exchange was asked to act";
            if (stored) EXPECT_EQ(stored(), before) << "rows were stored";
            EXPECT_EQ(mails(), mailed) << "a mail went out: " << mailsBeside(mailedNames);
            ASSERT_NO_FATAL_FAILURE(gate.back());
        }
        SCOPED_TRACE("every gate open");
        if (ready) ASSERT_NO_FATAL_FAILURE(ready());
        const qsizetype requests = ex.requests().size();
        const qint64 before = stored ? stored() : 0;
        const int mailed = mails();
        act();
        acted(requests, before, mailed);
    }
    // The requests of the exchange since number `from` that ask it to act
    // (anything but a read): method and path.
    QStringList writesSince(qsizetype from) const { return ex.writesSince(from); }
    // How many rows the table holds (a decision deletes the request it takes).
    Count rowsOf(const QString& logical) {
        return [this, table = db::Schema::physicalName(logical)] {
            QSqlQuery q(fixture.open());
            EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from %1").arg(table)));
            return q.next() ? q.value(0).toLongLong() : -1;
        };
    }
    Count newestOf(const QString& logical) {
        return [this, table = db::Schema::physicalName(logical)] { return maxId(table); };
    }

    // The order windows send when they show and close themselves.
    void orderWindowsCloseThemselves() {
        for (const char* name : {"Form78", "Form79"})
            onModal[QString::fromLatin1(name)] = [](QDialog* d) {
                EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000));
                return int(QDialog::Accepted);
            };
    }

    // A market BUY of 100 ADA on `ticket` (the market clicked already),
    // against each gate: TRADE sends nothing; every gate open, one order.
    void tradeAgainst(OrderTicket* ticket, const QList<Gate>& gates) {
        ASSERT_TRUE(click(ticket->buy.caption));
        settle();  // the side's prices and balance, read off the window thread
        orderWindowsCloseThemselves();
        const auto ready = [&] {
            ASSERT_TRUE(retype(ticket->NumberBox2, QStringLiteral("100")));
            fakes().clock.advance(6);  // past the trade time lock
            ASSERT_TRUE(ticket->trade.isEnabled());
        };
        eachGateHolds(gates, ready, [&] { EXPECT_TRUE(click(ticket->trade.caption)) << said(); }, Count(),
                      [&](qsizetype requests, qint64, int) {
                          EXPECT_TRUE(waitUntil([&] { return ordersSince(requests).size() == 1; }, 20000)) << said();
                          settle();
                          EXPECT_EQ(ordersSince(requests).size(), 1) << said();
                      });
    }
    // A market SELL of 100 ADA on `ticket` (the market clicked
    // already), each gate turning while the SELL window reads the coin's
    // balance, which the exchange holds on its way until the gate has turned:
    // nothing is sent, the gate's text is said. Every gate open, one SELL.
    void sellWhileTheBalanceIsRead(OrderTicket* ticket, const QList<Gate>& gates) {
        ASSERT_TRUE(click(ticket->sell.caption));
        settle();  // the side's prices and balance, read off the window thread
        orderWindowsCloseThemselves();
        const auto ready = [&] {
            ASSERT_TRUE(retype(ticket->NumberBox2, QStringLiteral("100"))) << said();
            fakes().clock.advance(6);  // past the trade time lock
            ASSERT_TRUE(ticket->trade.isEnabled()) << said();
        };
        const QString balances = ex.path(QStringLiteral("balances"));
        for (const Gate& gate : gates) {
            SCOPED_TRACE(gate.name.toStdString() + " while the SELL window reads the balance");
            ASSERT_NO_FATAL_FAILURE(ready());
            const qsizetype requests = ex.requests().size();
            const qsizetype told = fakes().dialogs.texts().size();
            bool turned = false;
            testing_support::HeldRead read(ex, balances, [&] {
                gate.turn();
                turned = true;
            });
            read.arm();
            EXPECT_TRUE(click(ticket->trade.caption)) << said();
            EXPECT_TRUE(saysSince(told, gate.says)) << said();
            read.stop();
            ex.clearTraps();
            ex.exchange().releaseHeld();
            EXPECT_TRUE(turned) << "no balance read was held / " << said();
            settle();
            EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{gate.says}) << said();
            EXPECT_EQ(writesSince(requests), QStringList()) << "the exchange was asked to act";
            if (turned) ASSERT_NO_FATAL_FAILURE(gate.back());
        }
        SCOPED_TRACE("every gate open, a SELL");
        ASSERT_NO_FATAL_FAILURE(ready());
        const qsizetype requests = ex.requests().size();
        EXPECT_TRUE(click(ticket->trade.caption)) << said();
        EXPECT_TRUE(waitUntil([&] { return ordersSince(requests).size() == 1; }, 20000)) << said();
        settle();
        const auto sent = ordersSince(requests);
        ASSERT_EQ(sent.size(), 1) << said();
        EXPECT_TRUE(sent.first().body.contains("SELL")) << sent.first().body.toStdString();
    }
    // The Trader card of a host: its menu entry, then the ADA market of its
    // frame; a BUY against each gate, then a SELL against each gate of
    // `duringSellRead` turning while the SELL window reads the balance.
    void traderCard(platform::ClickLabel* entry, TFrame162* frame, const QList<Gate>& gates,
                    const QList<Gate>& duringSellRead = {}) {
        ASSERT_NO_FATAL_FAILURE(openTraderCard(entry, frame, QStringLiteral("ADA")));
        ASSERT_EQ(frame->MarketName, QStringLiteral("ADA-BTC"));
        ASSERT_NO_FATAL_FAILURE(tradeAgainst(frame->Ticket, gates));
        if (!duringSellRead.isEmpty()) sellWhileTheBalanceIsRead(frame->Ticket, duringSellRead);
    }

    // "Send withdrawal request" of the window shown (its destination and
    // amount set), against each gate: nothing sold, nothing stored, nothing
    // mailed; every gate open, the request and its fee are stored and mailed.
    void sendAgainst(WithdrawalWindow* w, const QString& table, const QList<Gate>& gates) {
        ASSERT_TRUE(w->send.caption->isEnabled()) << w->Label24->text().toStdString();
        orderWindowsCloseThemselves();
        eachGateHolds(gates, {}, [&] { EXPECT_TRUE(click(w->send.caption)) << said(); }, [&] { return maxId(table); },
                      [&](qsizetype requests, qint64 rows, int mailed) {
                          EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();
                          EXPECT_GE(ordersSince(requests).size(), 1) << "no fee order";
                          EXPECT_EQ(maxId(table), rows + 2) << "the request and its fee";
                          EXPECT_TRUE(waitUntil([&] { return mails() == mailed + 1; }, 20000)) << "no confirmation mail";
                      });
        sent = true;
    }
    // Inside an account window: the coin's row of the Balance card, Withdraw,
    // the mailed code; its withdrawal window then runs `inWindow`'s script.
    void withdrawFromAccount(account::AccountCards* cards, platform::ClickLabel* balanceEntry, const QString& coin) {
        if (balanceEntry) ASSERT_TRUE(click(balanceEntry));
        ASSERT_NO_FATAL_FAILURE(chooseBalanceRow(cards, coin));
        ASSERT_TRUE(click(cards->withdrawCommand)) << said();
        ASSERT_NO_FATAL_FAILURE(enterCode(platform::forms().get<TForm52>(), devdb::Demo().secondaryPassword));
        EXPECT_TRUE(waitUntil([&] { return sent; }, 20000)) << said();
    }
    // The withdrawal window `name`: 1500 EUR to the investor's bank account,
    // then each gate.
    void onEurWithdrawal(const QString& name, const QString& product, const QList<Gate>& gates) {
        onModal[name] = [=, this](QDialog* d) {
            auto* w = static_cast<WithdrawalWindow*>(d);
            settle();
            if (retype(w->NumberBox1, QStringLiteral("1500")))
                sendAgainst(w, db::Schema::physicalName(product + QStringLiteral("Withdrawal")), gates);
            return int(QDialog::Accepted);
        };
    }

    // ---- Deposit commands ----------------------------------------------------------

    // The gates every deposit command reads again (`product` switched off).
    QList<Gate> depositGates(products::MenuProduct product) {
        QList<Gate> each{unverified(gates::kDepositNotVerified), blocked(), productOff(product)};
        return each << notRead();
    }
    static QClipboard* clipboard() { return QGuiApplication::clipboard(); }
    // A copy command (an address, bank details, a transfer message) against
    // each gate: the clipboard keeps what it held; every gate open, it holds
    // what the window shows (`shown`).
    void copyAgainst(const QList<Gate>& gates, QWidget* copy, const std::function<QString()>& shown) {
        const QString held = QStringLiteral("what the investor copied before");
        eachGateHolds(gates, [&] { clipboard()->setText(held); }, [&] { EXPECT_TRUE(click(copy)) << said(); },
                      [&] { return qint64(clipboard()->text() == held ? 0 : 1); },
                      [&](qsizetype, qint64, int) {
                          EXPECT_FALSE(shown().isEmpty()) << "nothing to copy";
                          EXPECT_EQ(clipboard()->text(), shown());
                      });
    }
    // "Generate new" against each gate: the exchange makes no address; every
    // gate open, it is asked for one.
    void generateAgainst(const QList<Gate>& gates, QWidget* generate) {
        eachGateHolds(gates, {}, [&] { EXPECT_TRUE(click(generate)) << said(); }, Count(),
                      [&](qsizetype requests, qint64, int) {
                          settle();
                          EXPECT_FALSE(writesSince(requests).isEmpty()) << "no address was asked for";
                      });
    }
    // "Show all addresses" against each gate: the address list does not
    // open; every gate open, it does.
    void addressListAgainst(const QList<Gate>& gates, QWidget* show) {
        int lists = 0;
        onModal[QStringLiteral("Form82")] = [&](QDialog*) {
            ++lists;
            return int(QDialog::Rejected);
        };
        eachGateHolds(gates, {}, [&] { EXPECT_TRUE(click(show)) << said(); }, [&] { return qint64(lists); },
                      [&](qsizetype, qint64 before, int) { EXPECT_EQ(lists, before + 1) << "the address list did not open"; });
        onModal.erase(QStringLiteral("Form82"));
    }
    // The crypto deposit window, once it shows the address of its coin:
    // "Generate new" and the address copied against each gate.
    void cryptoDepositWindowAgainst(TForm81* w, const QList<Gate>& gates) {
        EXPECT_TRUE(waitUntil([w] { return !w->Edit1->text().isEmpty() && w->CopyAddress->isVisible(); }, 20000))
            << w->Label1->text().toStdString() << " / " << said();
        settle();
        copyAgainst(gates, w->CopyAddress, [w] { return w->Edit1->text(); });
        generateAgainst(gates, w->Button1);
    }
    // The fiat deposit window: the IBAN and the message copied against each gate.
    void fiatDepositWindowAgainst(TForm83* w, const QList<Gate>& gates) {
        settle();
        copyAgainst(gates, w->CopyIban, [w] { return w->IbanValue->text(); });
        copyAgainst(gates, w->CopyMessage, [w] { return w->RichEdit1->toPlainText(); });
    }
    // An account window's Crypto card, its coin's address shown: "Generate
    // new" and the address copied against each gate.
    void cryptoCardAgainst(platform::ClickLabel* entry, account::CryptoCard* crypto, const QList<Gate>& gates) {
        ASSERT_TRUE(click(entry)) << said();
        ASSERT_TRUE(waitUntil([&] { return !crypto->Memo2->toPlainText().isEmpty() && crypto->copyAddress->isVisible(); }, 20000))
            << said();
        settle();
        copyAgainst(gates, crypto->copyAddress, [crypto] { return crypto->Memo2->toPlainText(); });
        generateAgainst(gates, crypto->generateNew);
    }
    // An account window's EUR card: the IBAN and the message copied against each gate.
    void eurCardAgainst(platform::ClickLabel* entry, account::EurCard* eur, const QList<Gate>& gates) {
        ASSERT_TRUE(click(entry)) << said();
        ASSERT_TRUE(waitUntil([&] { return eur->card->isVisible() && !eur->Memo1->toPlainText().isEmpty(); }, 20000)) << said();
        settle();
        copyAgainst(gates, eur->Image22, [eur] { return eur->Label25->text(); });
        copyAgainst(gates, eur->Image28, [eur] { return eur->Memo1->toPlainText(); });
    }

    // The demo's orders of the consumer account as the For signature list
    // and the service see them: how many wait for a signature.
    qint64 unsignedOrders() {
        QSqlQuery q(fixture.open());
        q.prepare(QStringLiteral("select count(*) from %1 where c1=? and c10=?")
                      .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal"))));
        q.addBindValue(demoKey());
        q.addBindValue(E(QStringLiteral("unsigned")));
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }

    bool sent = false;

private:
    const workers::WorkerTiming saved_ = workers::CurrentTiming();
};

const QString kSafeBoxPassword = devdb::Demo().password + QStringLiteral("Box7");

TEST_P(GatesAtCommand, EachGateIsReadAgainWhenTheCommandActs) {
    using products::MenuProduct;
    auto* daily = platform::forms().get<TForm133>();
    switch (GetParam()) {
    case GatedCommand::DistributionTrader: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inDistributionAccount([&](TForm126* account) {
            QList<Gate> each{unverified(), blocked(), productOff(MenuProduct::DD), distributionReady(),
                             bannedCountry(account::kBannedReason),
                             tableRenamed(QStringLiteral("DDPartners"), QStringLiteral("the distribution request not read"))};
            traderCard(account->entry(account::Entry::Trader).caption, account->Frame1601, each << notRead(),
                       {distributionReady()});
        });
        break;
    }
    case GatedCommand::SwapTrader: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inSwapBalanceAccount([&](TForm112* account) {
            const QString confirmed = QStringLiteral("You confirmed request. Can not trade funds");
            QList<Gate> each{unverified(), blocked(), productOff(MenuProduct::SB), ownStatement(confirmed),
                             bannedCountry(account::kBannedReason),
                             tableRenamed(QStringLiteral("SBRequests"), QStringLiteral("the swap-balance request not read"))};
            traderCard(account->entry(account::Entry::Trader).caption, account->Frame1591, each << notRead(),
                       {ownStatement(confirmed)});
        });
        break;
    }
    case GatedCommand::SafeBoxTrader: {
        signIn(QStringLiteral("demo"), kSafeBoxPassword);
        ASSERT_FALSE(HasFatalFailure());
        auto* box = platform::forms().get<TForm136>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox));
        ASSERT_TRUE(waitUntil([box] { return box->isVisible() && box->cards->loadsRunning() == 0; }, 20000)) << said();
        QList<Gate> each{unverified(), blocked(), productOff(MenuProduct::SF), bannedCountry(account::kBannedReason),
                         feeDue(kFeeNotPaid)};
        traderCard(box->menu.find(QStringLiteral("Trader")).caption, box->Frame1571, each << notRead());
        break;
    }
    case GatedCommand::ConsumerTrader: {
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        auto* frame = ca->Card14->findChild<TFrame162*>();
        ASSERT_TRUE(frame);
        QList<Gate> each{unverified(), blocked(), productOff(MenuProduct::CA), feeDue(kFeeNotPaid)};
        traderCard(ca->entry(consumer_account::Entry::Trader).caption, frame, each << notRead());
        break;
    }
    case GatedCommand::FreeTradingTrade: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        auto* ft = platform::forms().get<TForm77>();
        ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("ADA")));
        ASSERT_EQ(ft->Label1->text(), QStringLiteral("ADA-BTC"));
        OrderTicket* ticket = ft->Ticket;
        ASSERT_TRUE(clickTab(ticket->Pages, 1));
        ASSERT_TRUE(click(ticket->market.caption));
        ASSERT_TRUE(clickTab(ticket->Pages, 0));
        const QString feeCoin = Decipher(running->Options.snapshot()->FeeCurrency);
        ASSERT_NE(feeCoin.toUpper(), QStringLiteral("ADA"));
        QList<Gate> each{unverified(), blocked(), productOff(MenuProduct::FT), feeDue(trading::ticket::feeLimitMessage(feeCoin))};
        tradeAgainst(ticket, each << notRead());
        break;
    }
    case GatedCommand::FreeTradingWithdrawal: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        const QString table = db::Schema::physicalName(QStringLiteral("FTWithdrawal"));
        withdrawFromFreeTrading(QStringLiteral("LTC"), [&](WithdrawalWindow* w) {
            ASSERT_TRUE(click(w->external.caption));
            ASSERT_TRUE(retype(w->Edit1, QStringLiteral("LdemoExternalLitecoinAddress0001")));
            ASSERT_TRUE(click(w->shareButtons[0]));
            sendAgainst(w, table,
                        {unverified(), blocked(), productOff(MenuProduct::FT), switchedOff(), bannedCountry(gates::kBanned),
                         feeDue(gates::kFeeUnpaid), blockedGarbled()});
        });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::SwapWithdrawal: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        // Enough EUR beside the amount to buy the fee with.
        ex.exchange().setBalance(keys[3], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
        onEurWithdrawal(QStringLiteral("Form114"), QStringLiteral("SB"),
                        {ownStatement(account::kOwnStatementWithdraw), unverified(), blocked(), productOff(MenuProduct::SB),
                         fiatWithdrawalsOff(), switchedOff(), bannedCountry(gates::kBanned)});
        inSwapBalanceAccount([&](TForm112* account) {
            withdrawFromAccount(account->cards, account->entry(account::Entry::Balance).caption, QStringLiteral("EUR"));
        });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::DistributionWithdrawal: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        ex.exchange().setBalance(keys[4], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
        onEurWithdrawal(QStringLiteral("Form127"), QStringLiteral("DD"),
                        {distributionReady(), unverified(), blocked(), productOff(MenuProduct::DD), fiatWithdrawalsOff(),
                         switchedOff(), bannedCountry(gates::kBanned)});
        inDistributionAccount([&](TForm126* account) {
            withdrawFromAccount(account->cards, account->entry(account::Entry::Balance).caption, QStringLiteral("EUR"));
        });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::SafeBoxWithdrawal: {
        signIn(QStringLiteral("demo"), kSafeBoxPassword);
        ASSERT_FALSE(HasFatalFailure());
        ex.exchange().setBalance(keys[5], QStringLiteral("EUR"), Decimal(2000), Decimal(2000));
        onEurWithdrawal(QStringLiteral("Form137"), QStringLiteral("SF"),
                        {unverified(), blocked(), productOff(MenuProduct::SF), fiatWithdrawalsOff(), switchedOff(),
                         bannedCountry(gates::kBanned), feeDue(gates::kFeeUnpaid)});
        auto* box = platform::forms().get<TForm136>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox));
        ASSERT_TRUE(waitUntil([box] { return box->isVisible() && box->cards->loadsRunning() == 0; }, 20000)) << said();
        withdrawFromAccount(box->cards, nullptr, QStringLiteral("EUR"));
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::RegularSavingWithdrawal: {
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        withdrawFromRegularSavings([&](TForm75* w) {
            eachGateHolds({fiatWithdrawalsOff(), unverified(), blocked(), productOff(MenuProduct::RS),
                           switchedOff(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later")),
                           bannedCountry(QStringLiteral("You are from banned country. Can not continue")),
                           savingsPeriodEnforced()},
                          {}, [&] { EXPECT_TRUE(click(w->send.caption)) << said(); }, newestOf(QStringLiteral("RSWithdrawal")),
                          [&](qsizetype, qint64 rows, int) {
                              EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Witdrawal request done"))) << said();
                              EXPECT_EQ(newestOf(QStringLiteral("RSWithdrawal"))(), rows + 1);
                          });
            sent = true;
        });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::ConsumerPaymentSignature: {
        // "Sign now": the code is mailed, the gate turns, the code typed; the
        // payment is stored by a worker after "Are You sure".
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        auto* code = platform::forms().get<TForm52>();
        consumer_account::PaymentCard* pay = paymentCard(ca);
        ASSERT_FALSE(HasFatalFailure());
        eachGateHolds({feeDue(consumer_account::kFeeUnpaid), unverified(), blocked(), productOff(MenuProduct::CA),
                       bannedCountry(gates::kBanned), switchedOff(consumer_account::kPaymentsDisabled), blockedGarbled()},
                      [&] {
                          ASSERT_TRUE(pay->signNow.caption->isEnabled()) << said();
                          ASSERT_NO_FATAL_FAILURE(codeMailedBy(pay->signNow.caption, code));
                      },
                      [&] { enterCode(code, devdb::Demo().secondaryPassword); }, newestOf(QStringLiteral("CAWithdrawal")),
                      [&](qsizetype, qint64 rows, int) {
                          EXPECT_TRUE(waitUntil([] { return fakes().dialogs.texts().contains(QStringLiteral("Payment signed")); }, 20000))
                              << said();
                          EXPECT_EQ(newestOf(QStringLiteral("CAWithdrawal"))(), rows + 1);
                      });
        break;
    }
    case GatedCommand::ConsumerPaymentForSignature: {
        // "Add for signature", then "Sign all" of the For signature list.
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        auto* code = platform::forms().get<TForm52>();
        consumer_account::PaymentCard* pay = paymentCard(ca);
        ASSERT_FALSE(HasFatalFailure());
        eachGateHolds({feeDue(consumer_account::kFeeUnpaid), unverified(), blocked(), productOff(MenuProduct::CA),
                       bannedCountry(gates::kBanned)},
                      {},
                      [&] { EXPECT_TRUE(click(pay->addForSignature.caption)) << said(); },
                      newestOf(QStringLiteral("CAWithdrawal")), [&](qsizetype, qint64 rows, int) {
                          EXPECT_TRUE(waitUntil([&] { return newestOf(QStringLiteral("CAWithdrawal"))() == rows + 1; }, 20000))
                              << said();
                      });
        ASSERT_FALSE(HasFatalFailure());
        settle();
        consumer_account::ForSignatureCard* list = ca->forSignature;
        ASSERT_TRUE(click(ca->entry(consumer_account::Entry::ForSignature).caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return list->signAll.caption->isVisible(); }, 20000)) << said();
        settle();
        ASSERT_GT(unsignedOrders(), 0);
        eachGateHolds({feeDue(consumer_account::kFeeUnpaid), unverified(), blocked(), productOff(MenuProduct::CA),
                       bannedCountry(gates::kBanned), switchedOff(consumer_account::kPaymentsDisabled)},
                      [&] { ASSERT_NO_FATAL_FAILURE(codeMailedBy(list->signAll.caption, code)); },
                      [&] { enterCode(code, devdb::Demo().secondaryPassword); }, [&] { return -unsignedOrders(); },
                      [&](qsizetype, qint64, int) {
                          EXPECT_TRUE(saysSince(0, consumer_account::kAllSigned)) << said();
                          EXPECT_EQ(unsignedOrders(), 0);
                      });
        break;
    }
    case GatedCommand::AutomatedTradingProfitWithdrawal: {
        // "Withdraw selected" of a position with profit, the code, then
        // "Continue" of the withdrawal window, which closes after it: the
        // window is opened again for each gate.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        TForm6* at = chooseProfitPosition();
        ASSERT_FALSE(HasFailure());
        const QString table = db::Schema::physicalName(QStringLiteral("Withdrawals"));
        QList<Gate> each{unverified(), blocked(), productOff(MenuProduct::AT),
                         switchedOff(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later"))};
        QList<Gate> marked{investorColumn(QStringLiteral("the banned-country mark"), {QStringLiteral("c136")},
                                          {E(QStringLiteral("BannedCountry"))}, gates::kBanned)};
        each << marked << profitPeriodEnforced();
        each << Gate{QStringLiteral("every gate open"), [] {}, [] {}, QStringLiteral("Withdrawal request sent")};
        for (const Gate& gate : each) {
            SCOPED_TRACE(gate.name.toStdString());
            bool ran = false;
            qsizetype requests = 0, told = 0;
            qint64 rows = 0;
            int mailed = 0;
            onModal[QStringLiteral("Form49")] = [&](QDialog* d) {
                ran = true;
                auto* w = static_cast<TForm49*>(d);
                settle();
                if (!w->RadioButton2->isChecked()) EXPECT_TRUE(retype(w->Edit1, QStringLiteral("0xdemo0profit0address")));
                else EXPECT_TRUE(retype(w->Edit4, QStringLiteral("demo0fee0coin0address")));
                EXPECT_TRUE(w->continueEnabled()) << w->Label24->text().toStdString();
                gate.turn();
                requests = ex.requests().size();
                told = fakes().dialogs.texts().size();
                rows = maxId(table);
                mailed = mails();
                EXPECT_TRUE(click(w->continueEntry.caption)) << said();
                return int(QDialog::Accepted);
            };
            ASSERT_TRUE(click(at->Label39)) << said();
            ASSERT_NO_FATAL_FAILURE(enterCode(platform::forms().get<TForm52>(), devdb::Demo().secondaryPassword));
            ASSERT_TRUE(waitUntil([&] { return ran; }, 20000)) << said();
            EXPECT_TRUE(saysSince(told, gate.says)) << said();
            settle();
            EXPECT_EQ(fakes().dialogs.texts().mid(told), QStringList{gate.says}) << said();
            EXPECT_EQ(ordersSince(requests).size(), 0);
            if (gate.name == QLatin1String("every gate open")) {
                EXPECT_EQ(maxId(table), rows + 1);
                EXPECT_TRUE(waitUntil([&] { return mails() == mailed + 1; }, 20000)) << "no confirmation mail";
            } else {
                EXPECT_EQ(maxId(table), rows) << "rows were stored";
                EXPECT_EQ(mails(), mailed) << "a mail went out";
            }
            gate.back();
            onModal.erase(QStringLiteral("Form49"));
            settle();
        }
        break;
    }
    case GatedCommand::AutomatedTradingAccountWithdrawal: {
        // The options window's withdrawal page (after the code): "Send
        // withdrawal request", the page staying open.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inAutomatedTradingOptions([&](TForm102* options) {
            EXPECT_TRUE(click(options->withdraw.caption)) << said();
            enterCode(platform::forms().get<TForm52>(), devdb::Demo().secondaryPassword);
            TFrame46* page = options->Frame461;
            EXPECT_TRUE(waitUntil([&] { return page->isVisible(); }, 20000)) << said();
            settle();
            EXPECT_TRUE(retype(page->Edit4, QStringLiteral("demo0account0address")));
            eachGateHolds({unverified(), blocked(), productOff(MenuProduct::AT),
                           switchedOff(QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later")),
                           investorColumn(QStringLiteral("the banned-country mark"), {QStringLiteral("c136")},
                                          {E(QStringLiteral("BannedCountry"))}, gates::kBanned),
                           accountPeriodEnforced()},
                          {}, [&] { EXPECT_TRUE(click(page->send.caption)) << said(); }, newestOf(QStringLiteral("Withdrawals")),
                          [&](qsizetype, qint64 rows, int mailed) {
                              EXPECT_TRUE(fakes().dialogs.texts().contains(QStringLiteral("Withdrawal request sent"))) << said();
                              EXPECT_EQ(newestOf(QStringLiteral("Withdrawals"))(), rows + 1);
                              EXPECT_TRUE(waitUntil([&] { return mails() == mailed + 1; }, 20000)) << "no confirmation mail";
                          });
            sent = true;
        });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::AutomatedTradingUnlockedWithdrawal: {
        // The options window's withdrawal page shown at once while withdrawals
        // are unlocked: "Send withdrawal request" once the investor unticked
        // "Unlock withdrawals" again.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        auto* unlock = platform::forms().get<TForm45>();
        inAutomatedTradingOptions([&](TForm102* options) {
            const auto unlocked = [&] {
                ASSERT_TRUE(tick(options->CheckBox1));
                ASSERT_NO_FATAL_FAILURE(enterCode(unlock, devdb::Demo().secondaryPassword));
                ASSERT_TRUE(waitUntil([&] { return !unlock->isVisible(); }, 10000)) << said();
                ASSERT_TRUE(options->CheckBox1->isChecked());
            };
            ASSERT_NO_FATAL_FAILURE(unlocked());
            const int mailed = mails();
            ASSERT_TRUE(click(options->withdraw.caption)) << said();
            TFrame46* page = options->Frame461;
            ASSERT_EQ(options->currentPage(), page) << said();
            ASSERT_EQ(mails(), mailed) << "a code was mailed while unlocked";
            ASSERT_TRUE(retype(page->Edit4, QStringLiteral("demo0account0address")));
            const Gate locked{QStringLiteral("withdrawals locked again"),
                              [&] {
                                  ASSERT_TRUE(click(options->CheckBox1));
                                  ASSERT_FALSE(options->CheckBox1->isChecked());
                              },
                              unlocked, kWithdrawalsLockedAgain};
            eachGateHolds({locked}, {}, [&] { EXPECT_TRUE(click(page->send.caption)) << said(); },
                          newestOf(QStringLiteral("Withdrawals")), [&](qsizetype, qint64 rows, int) {
                              EXPECT_TRUE(saysSince(0, QStringLiteral("Withdrawal request sent"))) << said();
                              EXPECT_EQ(newestOf(QStringLiteral("Withdrawals"))(), rows + 1);
                          });
            sent = true;
        });
        EXPECT_TRUE(sent) << said();
        break;
    }
    case GatedCommand::SwapCryptoDepositAddress: {
        // The swap-balance account's Crypto card: "Generate new" and the
        // address copied.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inSwapBalanceAccount([&](TForm112* account) {
            QList<Gate> each = depositGates(MenuProduct::SB);
            each << bannedCountry(gates::kBannedCountry) << ownStatement(account::kOwnStatementCards)
                 << tableRenamed(QStringLiteral("SBRequests"), QStringLiteral("the swap-balance request not read"));
            cryptoCardAgainst(account->entry(account::Entry::Crypto).caption, account->crypto, each);
        });
        break;
    }
    case GatedCommand::SwapEurCard: {
        // The swap-balance account's EUR card: the IBAN and the message copied.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inSwapBalanceAccount([&](TForm112* account) {
            QList<Gate> each{fiatDepositsOff()};
            each << depositGates(MenuProduct::SB) << bannedCountry(gates::kBannedCountry)
                 << ownStatement(account::kOwnStatementCards)
                 << tableRenamed(QStringLiteral("SBRequests"), QStringLiteral("the swap-balance request not read"));
            eurCardAgainst(account->entry(account::Entry::EUR).caption, account->eur, each);
        });
        break;
    }
    case GatedCommand::SafeBoxDepositCards: {
        // The safe box's Crypto card (which a banned country leaves open) and
        // its EUR card (which it closes).
        signIn(QStringLiteral("demo"), kSafeBoxPassword);
        ASSERT_FALSE(HasFatalFailure());
        auto* box = platform::forms().get<TForm136>();
        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->safeBox));
        ASSERT_TRUE(waitUntil([box] { return box->isVisible() && box->cards->loadsRunning() == 0; }, 20000)) << said();
        ASSERT_NO_FATAL_FAILURE(
            cryptoCardAgainst(box->menu.find(QStringLiteral("Crypto")).caption, box->crypto, depositGates(MenuProduct::SF)));
        QList<Gate> each{fiatDepositsOff()};
        each << depositGates(MenuProduct::SF) << bannedCountry(gates::kBannedCountry);
        eurCardAgainst(box->menu.find(QStringLiteral("EUR")).caption, box->eur, each);
        break;
    }
    case GatedCommand::FreeTradingCryptoDeposit: {
        // Free trading's Deposit of ADA: the crypto deposit window's "Generate
        // new", the address copied and "Show all addresses".
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inFreeTradingDeposit(QStringLiteral("ADA"), [&](TForm81* w) {
            const QList<Gate> each = depositGates(MenuProduct::FT);
            cryptoDepositWindowAgainst(w, each);
            addressListAgainst(each, w->Button4);
        });
        break;
    }
    case GatedCommand::FreeTradingFiatDeposit: {
        // Free trading's EUR: the fiat deposit window's copy commands.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        auto* ft = platform::forms().get<TForm77>();
        ASSERT_NO_FATAL_FAILURE(openFreeTrading());
        ASSERT_TRUE(clickTab(ft->PageControl1, 1));
        bool ran = false;
        onModal[QStringLiteral("Form83")] = [&](QDialog* d) {
            ran = true;
            QList<Gate> each{fiatDepositsOff()};
            each << depositGates(MenuProduct::FT);
            fiatDepositWindowAgainst(static_cast<TForm83*>(d), each);
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(ft->fiatCard.caption)) << said();
        EXPECT_TRUE(ran) << said();
        break;
    }
    case GatedCommand::SwapBalanceDeposit: {
        // The swap-balance Balance card's Deposit of BTC: the crypto deposit
        // window, with the account's own statement and a banned country.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        bool ran = false;
        onModal[QStringLiteral("Form81")] = [&](QDialog* d) {
            ran = true;
            QList<Gate> each = depositGates(MenuProduct::SB);
            each << bannedCountry(gates::kBannedCountry) << ownStatement(account::kOwnStatementDeposit)
                 << tableRenamed(QStringLiteral("SBRequests"), QStringLiteral("the swap-balance request not read"));
            cryptoDepositWindowAgainst(static_cast<TForm81*>(d), each);
            return int(QDialog::Rejected);
        };
        inSwapBalanceAccount([&](TForm112* account) {
            if (click(account->entry(account::Entry::Balance).caption)) {
                chooseBalanceRow(account->cards, QStringLiteral("BTC"));
                EXPECT_TRUE(click(account->cards->depositCommand)) << said();
            }
        });
        EXPECT_TRUE(ran) << said();
        break;
    }
    case GatedCommand::ConsumerBalanceDeposit: {
        // The consumer account's Balance card, Deposit of BTC.
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Balance).caption)) << said();
        int row = -1;
        ASSERT_TRUE(waitUntil([&] {
            for (int r = 0; r < ca->StringGrid6->rowCount() && row < 0; ++r)
                if (ca->StringGrid6->item(r, 0) && ca->StringGrid6->item(r, 0)->text() == QLatin1String("BTC")) row = r;
            return row >= 0;
        }, 20000)) << said();
        ASSERT_TRUE(clickRow(ca->StringGrid6, row));
        bool ran = false;
        onModal[QStringLiteral("Form81")] = [&](QDialog* d) {
            ran = true;
            cryptoDepositWindowAgainst(static_cast<TForm81*>(d), depositGates(MenuProduct::CA));
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(click(ca->depositEntry.caption)) << said();
        EXPECT_TRUE(ran) << said();
        break;
    }
    case GatedCommand::ConsumerCryptoDepositCard: {
        // The consumer account's Crypto deposit card.
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        consumer_account::CryptoDepositCard* card = ca->cryptoDeposit;
        ASSERT_TRUE(click(ca->entry(consumer_account::Entry::CryptoDeposit).caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return !card->Memo2->toPlainText().isEmpty() && card->Image82->isVisible(); }, 20000))
            << said();
        settle();
        const QList<Gate> each = depositGates(MenuProduct::CA);
        copyAgainst(each, card->Image82, [card] { return card->Memo2->toPlainText(); });
        generateAgainst(each, card->generate.caption);
        break;
    }
    case GatedCommand::ConsumerFiatDepositCard: {
        // The consumer account's fiat deposit card (EUR deposit).
        ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
        auto* ca = platform::forms().get<TForm94>();
        consumer_account::FiatDepositCard* card = ca->fiatDeposit;
        ASSERT_TRUE(click(ca->entry(consumer_account::Entry::FiatDeposit).caption)) << said();
        ASSERT_TRUE(waitUntil([&] { return !card->Memo1->toPlainText().isEmpty() && card->Image80->isVisible(); }, 20000))
            << said();
        settle();
        QList<Gate> each{fiatDepositsOff()};
        each << depositGates(MenuProduct::CA);
        copyAgainst(each, card->Image77, [card] { return card->Label225->text(); });
        copyAgainst(each, card->Image80, [card] { return card->Memo1->toPlainText(); });
        break;
    }
    case GatedCommand::PartnersNewRequest: {
        // The partners window's New card: "Send request" for the third investor's code.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        TForm93* partners = openPartners();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(click(partners->menu.entries[1].caption)) << said();
        const QString requests = QStringLiteral("PartnersRequests");
        eachGateHolds({unverified(kNewPartnerNotVerified), blocked()},
                      [&] {
                          ASSERT_TRUE(retype(partners->Edit1, QStringLiteral("Tomas Third")));
                          ASSERT_TRUE(retype(partners->Edit2, QStringLiteral("TOMAS001")));
                      },
                      [&] { EXPECT_TRUE(click(partners->SendRequestCommand)) << said(); }, rowsOf(requests),
                      [&](qsizetype, qint64 rows, int) {
                          EXPECT_TRUE(saysSince(0, QStringLiteral("New Quillmont partner request sended. Wait for confirmation.")))
                              << said();
                          EXPECT_EQ(rowsOf(requests)(), rows + 1);
                      });
        break;
    }
    case GatedCommand::PartnersRequestDecisions: {
        // The partners window's Requests for me card: Reject, then Accept of
        // the request left (the third investor asks too).
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values(?,?,?,?,?,?)")
                .arg(db::Schema::physicalName(QStringLiteral("PartnersRequests"))),
            {E(QStringLiteral("Demo Investor")), devdb::Demo().referralCode, E(QStringLiteral("tomas")), E(QStringLiteral("false")),
             QStringLiteral("TOMAS001"), QString()});
        TForm93* partners = openPartners();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(click(partners->menu.entries[2].caption)) << said();
        const auto listed = [&](int n) {
            return waitUntil([&] { return partners->StringGrid2->isVisible() && partners->StringGrid2->rowCount() >= n; }, 10000);
        };
        ASSERT_TRUE(listed(2)) << said();
        settle();
        const QString requests = QStringLiteral("PartnersRequests");
        for (platform::ClickLabel* decision : {partners->RejectCommand, partners->AcceptCommand}) {
            SCOPED_TRACE(decision->objectName().toStdString());
            eachGateHolds({unverified(kNewPartnerNotVerified), blocked()},
                          [&] {
                              if (!partners->StringGrid2->isVisible()) ASSERT_TRUE(click(partners->menu.entries[2].caption));
                              ASSERT_TRUE(listed(1)) << said();
                              settle();
                              ASSERT_TRUE(decision->isEnabled()) << said();
                          },
                          [&] { EXPECT_TRUE(click(decision)) << said(); }, rowsOf(requests),
                          [&](qsizetype, qint64 rows, int) { EXPECT_EQ(rowsOf(requests)(), rows - 1) << said(); });
            ASSERT_FALSE(HasFatalFailure());
            settle();
        }
        break;
    }
    case GatedCommand::PartnersInvitation: {
        // The partners window's Invite friend card: "Send invitation mail".
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        TForm93* partners = openPartners();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(click(partners->menu.entries[4].caption)) << said();
        eachGateHolds({unverified(kInviteNotVerified), blocked()},
                      [&] { ASSERT_TRUE(retype(partners->Edit6, QStringLiteral("friend@localhost"))); },
                      [&] { EXPECT_TRUE(click(partners->SendInvitationCommand)) << said(); }, Count(),
                      [&](qsizetype, qint64, int mailed) {
                          EXPECT_TRUE(saysSince(0, QStringLiteral("Invitation mail sended. Thank you"))) << said();
                          EXPECT_TRUE(waitUntil([&] { return mails() == mailed + 1; }, 20000)) << "no invitation mail";
                      });
        break;
    }
    case GatedCommand::RegularSavingDepositCopies: {
        // The regular-savings window's deposit instructions: the IBAN and the
        // message copied.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        auto* investment = platform::forms().get<TForm132>();
        auto* rs = platform::forms().get<TForm74>();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->regularSaving, rs));
        RegularSavingDepositPanel* panel = rs->depositPanel;
        ASSERT_TRUE(panel->details->isVisible()) << said();
        QList<Gate> each{fiatDepositsOff()};
        each << depositGates(MenuProduct::RS);
        copyAgainst(each, panel->copyIcons[0], [panel] { return panel->ibanEdit->text(); });
        copyAgainst(each, panel->copyIcons[2], [panel] { return panel->messageEdit->text(); });
        break;
    }
    case GatedCommand::AutomatedTradingDepositCopies: {
        // The options window's Deposit page: the address copied, then the
        // IBAN and the message of its Fiat tab.
        signIn(QStringLiteral("demo"), devdb::Demo().password);
        ASSERT_FALSE(HasFatalFailure());
        inAutomatedTradingOptions([&](TForm102* options) {
            ASSERT_TRUE(click(options->deposit.caption)) << said();
            TFrame38* page = options->Frame381;
            ASSERT_EQ(options->currentPage(), page) << said();
            // The page's address comes with its read.
            ASSERT_TRUE(waitUntil([page] { return !page->Edit3->text().isEmpty(); }, 10000)) << said();
            const Gate running = investorColumn(QStringLiteral("automated trading running"), {QStringLiteral("c56")},
                                                {E(QStringLiteral("false"))}, kDepositWhileRunning);
            QList<Gate> each{running};
            each << depositGates(MenuProduct::AT);
            copyAgainst(each, page->copyPictures[0], [page] { return page->Edit3->text(); });
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(clickTab(page->PageControl1, 1));
            ASSERT_TRUE(page->RichEdit2->isVisible()) << said();
            // The tab's reference and bank account are read off the window thread.
            ASSERT_TRUE(waitUntil([page] { return !page->RichEdit1->text().isEmpty() && !page->RichEdit2->text().isEmpty(); }))
                << said();
            QList<Gate> fiat{running, fiatDepositsOff()};
            fiat << depositGates(MenuProduct::AT);
            copyAgainst(fiat, page->copyPictures[2], [page] { return page->RichEdit2->text(); });
            copyAgainst(fiat, page->copyPictures[4], [page] { return page->RichEdit1->text(); });
        });
        break;
    }
    }
}

std::string commandName(const ::testing::TestParamInfo<GatedCommand>& info) {
    switch (info.param) {
    case GatedCommand::DistributionTrader: return "DistributionTraderCard";
    case GatedCommand::SwapTrader: return "SwapBalanceTraderCard";
    case GatedCommand::SafeBoxTrader: return "SafeBoxTraderCard";
    case GatedCommand::ConsumerTrader: return "ConsumerAccountTraderCard";
    case GatedCommand::FreeTradingTrade: return "FreeTradingTrade";
    case GatedCommand::FreeTradingWithdrawal: return "FreeTradingWithdrawal";
    case GatedCommand::SwapWithdrawal: return "SwapBalanceWithdrawal";
    case GatedCommand::DistributionWithdrawal: return "DistributionWithdrawal";
    case GatedCommand::SafeBoxWithdrawal: return "SafeBoxWithdrawal";
    case GatedCommand::RegularSavingWithdrawal: return "RegularSavingWithdrawal";
    case GatedCommand::ConsumerPaymentSignature: return "ConsumerPaymentSignature";
    case GatedCommand::ConsumerPaymentForSignature: return "ConsumerPaymentForSignatureAndSignAll";
    case GatedCommand::AutomatedTradingProfitWithdrawal: return "AutomatedTradingProfitWithdrawal";
    case GatedCommand::AutomatedTradingAccountWithdrawal: return "AutomatedTradingAccountWithdrawal";
    case GatedCommand::SwapCryptoDepositAddress: return "SwapBalanceCryptoCard";
    case GatedCommand::FreeTradingCryptoDeposit: return "FreeTradingCryptoDepositWindow";
    case GatedCommand::FreeTradingFiatDeposit: return "FreeTradingFiatDepositWindow";
    case GatedCommand::SwapBalanceDeposit: return "SwapBalanceDepositWindow";
    case GatedCommand::ConsumerBalanceDeposit: return "ConsumerAccountDepositWindow";
    case GatedCommand::SwapEurCard: return "SwapBalanceEurCard";
    case GatedCommand::SafeBoxDepositCards: return "SafeBoxCryptoAndEurCards";
    case GatedCommand::ConsumerCryptoDepositCard: return "ConsumerAccountCryptoDepositCard";
    case GatedCommand::ConsumerFiatDepositCard: return "ConsumerAccountFiatDepositCard";
    case GatedCommand::AutomatedTradingUnlockedWithdrawal: return "AutomatedTradingAccountWithdrawalUnlocked";
    case GatedCommand::PartnersNewRequest: return "PartnersNewRequest";
    case GatedCommand::PartnersRequestDecisions: return "PartnersRejectAndAccept";
    case GatedCommand::PartnersInvitation: return "PartnersInvitation";
    case GatedCommand::RegularSavingDepositCopies: return "RegularSavingDepositCard";
    case GatedCommand::AutomatedTradingDepositCopies: return "AutomatedTradingDepositPage";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, GatesAtCommand,
                         ::testing::Values(GatedCommand::DistributionTrader, GatedCommand::SwapTrader, GatedCommand::SafeBoxTrader,
                                           GatedCommand::ConsumerTrader, GatedCommand::FreeTradingTrade,
                                           GatedCommand::FreeTradingWithdrawal, GatedCommand::SwapWithdrawal,
                                           GatedCommand::DistributionWithdrawal, GatedCommand::SafeBoxWithdrawal,
                                           GatedCommand::RegularSavingWithdrawal, GatedCommand::ConsumerPaymentSignature,
                                           GatedCommand::ConsumerPaymentForSignature,
                                           GatedCommand::AutomatedTradingProfitWithdrawal,
                                           GatedCommand::AutomatedTradingAccountWithdrawal,
                                           GatedCommand::SwapCryptoDepositAddress, GatedCommand::FreeTradingCryptoDeposit,
                                           GatedCommand::FreeTradingFiatDeposit, GatedCommand::SwapBalanceDeposit,
                                           GatedCommand::ConsumerBalanceDeposit, GatedCommand::SwapEurCard,
                                           GatedCommand::SafeBoxDepositCards, GatedCommand::ConsumerCryptoDepositCard,
                                           GatedCommand::ConsumerFiatDepositCard,
                                           GatedCommand::AutomatedTradingUnlockedWithdrawal,
                                           GatedCommand::PartnersNewRequest, GatedCommand::PartnersRequestDecisions,
                                           GatedCommand::PartnersInvitation, GatedCommand::RegularSavingDepositCopies,
                                           GatedCommand::AutomatedTradingDepositCopies),
                         commandName);

} // namespace
} // namespace apptest
