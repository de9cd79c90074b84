/*
 * Lets an investor ask for a share of the regular-savings balance to be paid to the bank account
 * on record, and stores that request as one table row. FormShow reads the balance and starts at
 * 100 %; a timer then repeats the read in the background, and showBalance redraws the amounts
 * after a read or a choice of share. Label28Click sends: it needs a current balance, a connection
 * and the server's time, then calls storeRequest. That function tests the gates, looks for a
 * pending request and inserts the row in one transaction, so the three belong together.
 */
#include "funds/regular_saving_withdrawal_window.h"

#include "platform/balance_moves.h"
#include "platform/named_waits.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "core/window_read.h"
#include "funds/regular_saving_balance.h"
#include "shell/command_gates.h"
#include "platform/read_state.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QRadioButton>
#include <QShowEvent>
#include <QTimer>

namespace rswithdrawal {

namespace {
// The position is the index of the radio button and its caption, so the order here must match the
// texts in the constructor.
const int kRsShares[4] = {25, 50, 75, 100};
}

// How often a showing window reads the balance again.
constexpr int kBalanceFollowMs = 5000;

// Multiplies before dividing and rounds to two decimals: 25 % of 100.01 is 25.0025, which becomes
// 25.00.
Decimal shareAmount(const Decimal& balance, int share) {
    return RoundTo(balance * Decimal(share) / Decimal(100), -2);
}

// Fills c1 to c9 in column order, r[0] being c1. With id 17 and login ann the key is "17_ann"; it
// is enciphered into c1 and, followed by date, time and share, into c8. hasPendingRequest searches
// c1 and c7, so their form here and there must stay the same.
std::array<QString, 9> requestRow(const RequestInput& in) {
    std::array<QString, 9> r;
    const QString key = in.id + QLatin1Char('_') + in.login;
    r[0] = Encipher(key);
    // The account follows the savings currency, not the currency of the investor's bank; anything
    // but EUR or USD leaves the column empty.
    if (in.savingsCurrency == QLatin1String("EUR")) r[1] = in.eurIban;
    else if (in.savingsCurrency == QLatin1String("USD")) r[1] = in.usdIban;
    else r[1] = QLatin1String("");
    r[2] = r[0] + QStringLiteral(" IBAN: ") + in.iban + QStringLiteral(" SWIFT ") + in.bic;
    r[3] = Encipher(in.serverDate);
    r[4] = Encipher(in.serverTime);
    r[5] = Encipher(in.share);
    r[6] = Encipher(QStringLiteral("pending"));
    r[7] = Encipher(key + QLatin1Char('_') + in.serverDate + QLatin1Char('_') + in.serverTime + QLatin1Char('_') +
                    in.share);
    r[8] = Encipher(QStringLiteral("---"));
    return r;
}

// The investor key is expected already enciphered, as requestRow puts it in c1. The status is
// enciphered here for the same reason: the query compares stored texts and deciphers nothing.
bool hasPendingRequest(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey) {
    db::Query q(connection, QStringLiteral("select c1, c7 from %1 where c1=? and c7=?").arg(table));
    q.bind(investorKey).bind(Encipher(QStringLiteral("pending")));
    q.exec();
    return q.next();
}

QString pendingText() { return QStringLiteral("There is another Your pending withdrawal request"); }

QString balanceNote(const funds::RegularSavingBalance& balance) {
    if (balance.current) return {};
    // When no value was read in this session an invalid time is passed, which stands for "never
    // read".
    return platform::ReadNote::sentence(QStringLiteral("The account balance"), balance.value ? balance.readAt : QDateTime());
}

// An empty result means that the balance is current and the request may go on.
QString balanceRefusal(const funds::RegularSavingBalance& balance) {
    if (balance.current) return {};
    return balanceNote(balance) + QStringLiteral(" No withdrawal request was sent. Try again later.");
}

// Returning false from the transaction body gives the insert up; returning true asks for the
// commit. The body may be run a second time, so it sets its results in variables outside and works
// them out afresh on each run. The refusal text is handed out for Gated alone.
StoreStatus storeRequest(const db::ConnectionPtr& connection, const QString& table, const std::array<QString, 9>& row,
                         const Gate& gate, QString* refusal) {
    if (!connection) return StoreStatus::Failed;
    bool pending = false;
    QString refused;
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(connection, [&] {
        // The gate gets the connection of this transaction, so its answer and the insert belong to
        // the same unit of work. An empty gate refuses nothing.
        refused = gate ? gates::refusalInTransaction([&] { return gate(connection); }) : QString();
        if (!refused.isEmpty()) return false;
        // The search runs inside the transaction, just before the insert, because another client
        // of the same investor may have stored a request in the meantime. row[0] is the enciphered
        // key.
        pending = hasPendingRequest(connection, db::dialect::GuardedTable(connection->driver(), table), row[0]);
        if (pending) return false;
        db::Query q(connection, QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8,c9) values(?,?,?,?,?,?,?,?,?)")
                                    .arg(table));
        // The values are bound in array order, which has to match the column list c1 to c9 above.
        for (const QString& v : row) q.bind(v);
        q.exec();
        return true;
    });
    // A gate's refusal is sorted out first, because StatusOf is given the pending flag but knows
    // nothing of the refusal text.
    if (outcome == db::RerunOutcome::RolledBack && !refused.isEmpty()) {
        if (refusal) *refusal = refused;
        return StoreStatus::Gated;
    }
    return db::StatusOf(outcome, pending,
                        StoreStatus::Stored, StoreStatus::Pending, StoreStatus::Busy, StoreStatus::Failed);
}

// Runs the checks one after another and returns the text of the first that refuses; empty means
// that all of them passed. Each check is told that it runs inside a transaction, so this belongs
// in the body of storeRequest and not in a plain click handler.
QString gateRefusal(const db::ConnectionPtr& connection, const QString& loginKey) {
    using gates::Guard;
    const QString tr = ProgramState::current().sc.snapshot()->TR;
    if (!gates::fiatWithdrawalAllowedNow(connection, loginKey, Guard::InTransaction)) return gates::kFiatWithdrawalOff;
    if (const QString refusal =
            gates::productRefusalNow(connection, loginKey, tr, products::MenuProduct::RS, Guard::InTransaction);
        !refusal.isEmpty())
        return refusal;
    if (!gates::withdrawalsOnNow(connection, Guard::InTransaction))
        return QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later");
    if (gates::bannedNow(connection, loginKey, Guard::InTransaction))
        return QStringLiteral("You are from banned country. Can not continue");
    return {};
}

} // namespace rswithdrawal

TForm75::TForm75(QWidget* parent) : platform::WindowBase(QStringLiteral("Form75"), parent) {
    setClientSize(520, 400);
    setWindowTitle(QStringLiteral("Withdraw"));
    setOpeningLog(QStringLiteral("Withdraw #F75 window opened"));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(22, 16, 22, 14);
    auto* title = new QLabel(QStringLiteral("Withdraw"), body());
    title->setObjectName(QStringLiteral("Title"));
    column->addWidget(title);
    // The helper adds the label to the column at once, so the order of the calls is the order on
    // the screen.
    auto label = [this, column](const QString& name, const QString& text = {}) {
        auto* l = new QLabel(text, body());
        l->setObjectName(name);
        l->setWordWrap(true);
        column->addWidget(l);
        return l;
    };
    Label16 = label(QStringLiteral("Label16"));
    balanceNote = label(QStringLiteral("BalanceNote"));
    balanceNote->setStyleSheet(QStringLiteral("color: rgb(195, 122, 38);"));
    // The note comes and goes with the state of the balance; keeping its place stops the rows
    // below from jumping.
    platform::keepPlaceWhenHidden(balanceNote);
    balanceNote->hide();
    Label2 = label(QStringLiteral("Label2"));
    auto* shareRow = new QHBoxLayout;
    const QString texts[4] = {QStringLiteral("25 %"), QStringLiteral("50 %"), QStringLiteral("75 %"),
                              QStringLiteral("100 %")};
    for (int i = 0; i < 4; ++i) {
        auto* r = new QRadioButton(body());
        // The object names do not start at 1: index 0 is RadioButton3 with Label9, and index 3 is
        // RadioButton6 with Label12.
        r->setObjectName(QStringLiteral("RadioButton%1").arg(3 + i));
        shareButtons[size_t(i)] = r;
        auto* l = new platform::ClickLabel(QStringLiteral("Label%1").arg(9 + i), texts[i], body());
        shareLabels[size_t(i)] = l;
        shareRow->addWidget(r);
        shareRow->addWidget(l);
        shareRow->addSpacing(14);
        // The clicked signal is not sent when code calls setChecked, so the preset 100 % does not
        // count as a choice of the investor. The caption leads to the same method as the button.
        connect(r, &QRadioButton::clicked, this, [this, i] { chooseShare(i); });
        connect(l, &platform::ClickLabel::clicked, this, [this, i] { chooseShare(i); });
    }
    shareButtons[3]->setChecked(true);
    shareRow->addStretch(1);
    column->addLayout(shareRow);
    Label34 = label(QStringLiteral("Label34"), QStringLiteral("TO MY BANK ACCOUNT"));
    Label36 = label(QStringLiteral("Label36"));
    Label3 = label(QStringLiteral("Label3"));
    Label37 = label(QStringLiteral("Label37"));
    column->addStretch(1);
    auto* commands = new QHBoxLayout;
    commands->addStretch(1);
    send = platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label28"),
                                   QStringLiteral("Send withdrawal request"), commands);
    commands->addSpacing(20);
    cancel = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label33"),
                                     QStringLiteral("Cancel"), commands);
    column->addLayout(commands);
    connect(send.caption, &platform::ClickLabel::clicked, this, [this] { Label28Click(); });
    // Must exist before setDatabase is called, which passes the database on to it without a null
    // test.
    balanceReads_ = new workers::WindowRead(this, {102, QStringLiteral("Form75.TBalanceRead.Execute")});
    // With kBalanceFollowMs at 5000, the balance is read again about every five seconds while the
    // window shows.
    followTimer = platform::followWhileShown(this, rswithdrawal::kBalanceFollowMs, QStringLiteral("FollowTimer"),
                                             [this] { followBalance(); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Withdraw #F75 - Cancel command"));
        close();
    });
}

void TForm75::setDatabase(db::Database* database) {
    database_ = database;
    balanceReads_->setDatabase(database);
}

// Upper-cased because requestRow compares it with "EUR" and "USD" exactly; the figures on the
// screen use the same text.
QString TForm75::currency() const {
    return Decipher(ProgramState::current().Investor.snapshot()->RS_Default_Deposit_Currency).toUpper();
}

void TForm75::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Skipping it keeps the share the investor has already chosen.
    if (!e->spontaneous()) FormShow();
}

void TForm75::FormShow() {
    const auto investor = ProgramState::current().Investor.snapshot();
    Label36->setText(QStringLiteral("My IBAN ") + Decipher(investor->BankIBAN));
    Label3->setText(QStringLiteral("SWIFT BIC code ") + Decipher(investor->BankSWIFTCODE));
    Label37->setText(QStringLiteral("Currency ") + Decipher(investor->BankCurrency));
    // A new showing: nothing of an earlier one is shown. The value read now,
    // or, when that read failed, the one read before in the session, marked.
    balanceReads_->drop();
    platform::clearFigure(Label16);
    platform::clearFigure(Label2);
    // This read runs on the window thread, so the first figures drawn already rest on its outcome.
    balance_ = funds::regularSavingBalance();
    shareButtons[3]->setChecked(true);
    Share = QStringLiteral("100");
    share_ = 100;
    // Cleared so that the opening amount is the unrounded balance. With 123.456 it shows 123.456,
    // while a click on 100 % shows 123.46.
    shareChosen_ = false;
    showBalance();
    platform::passRan(followTimer);
}

// Draws everything that depends on the balance or the share from balance_, share_ and
// shareChosen_, so a method that changes one of them calls this afterwards. Without a value both
// figures are passed as absent.
void TForm75::showBalance() {
    const QString cur = currency();
    platform::showFigure(Label16, cur,
                         balance_.value ? std::optional<QString>(QStringLiteral("Account balance : ") +
                                                                 FloatToStr(*balance_.value) + QLatin1Char(' ') + cur)
                                        : std::nullopt,
                         balance_.current);
    balanceNote->setText(rswithdrawal::balanceNote(balance_));
    balanceNote->setVisible(!balance_.current);
    // Sending is possible while the last read has answered; after a failed read the older value
    // stays visible but cannot be sent.
    send.setEnabled(balance_.current);
    // The showing's 100 % is the whole balance as read; a share chosen is rounded to cents.
    const std::optional<Decimal> amount =
        !balance_.value ? std::nullopt
        : shareChosen_  ? std::optional<Decimal>(rswithdrawal::shareAmount(*balance_.value, share_))
                        : balance_.value;
    platform::showFigure(Label2, cur + QLatin1Char(' ') + QString::number(share_),
                         amount ? std::optional<QString>(QStringLiteral("Withdrawal amount : ") + FloatToStr(*amount) +
                                                         QLatin1Char(' ') + cur)
                                : std::nullopt,
                         balance_.current);
}

void TForm75::followBalance() {
    // Every tick while the window shows: money arrives, and a read that
    // fails marks what was read before.
    if (!isVisible()) return;
    // The read is made here on the window thread and run by the worker, which holds its own copy.
    // The answer is noted and drawn back in this object.
    const funds::RegularSavingBalanceRead read = funds::regularSavingBalanceRead();
    if (!read) return;
    balanceReads_->start<std::optional<Decimal>>(
        [read] { return read(); },
        [this](std::optional<Decimal>& value) {
            balance_ = funds::noteRegularSavingBalance(value);
            showBalance();
        },
        workers::WindowRead::Start::IfIdle);
}

// Sets the button, the number and the text of the share together: index 1 gives 50 and "50". The
// button is checked by code because a click on the caption does not change it.
void TForm75::chooseShare(int index) {
    if (index < 0 || index > 3) return;
    shareButtons[size_t(index)]->setChecked(true);
    share_ = rswithdrawal::kRsShares[index];
    shareChosen_ = true;
    Share = QString::number(share_);
    showBalance();
}

// Goes from the cheap checks to the costly ones and returns a status for each outcome. A missing
// connection and a stored request close the window; the other outcomes leave it open, so the
// investor can try again.
rswithdrawal::SendStatus TForm75::Label28Click() {
    // A command: it decides by the gates as they stand now, and stores the request.
    const platform::NamedWait wait(platform::WaitFor::FreshAnswer);
    using rswithdrawal::SendStatus;
    ProgramState& state = ProgramState::current();
    const auto investor = state.Investor.snapshot();
    // Tests the permission held in memory first, before the log line and any query; gateRefusal
    // asks the database again inside the transaction.
    if (investor->CanFIATWithdraw != Encipher(QStringLiteral("true"))) {
        platform::ShowInfo(QStringLiteral("Fiat withdrawal is not allowed at this time"));
        return SendStatus::NotAllowed;
    }
    platform::logActivity(QStringLiteral("Withdraw #F75 - Send withdrawal request command"));
    // A share of a balance that is not current is no request the investor saw the amount of.
    if (const QString refused = rswithdrawal::balanceRefusal(balance_); !refused.isEmpty()) {
        platform::ShowError(refused);
        return SendStatus::BalanceNotCurrent;
    }
    db::Database& database = database_ ? *database_ : db::Database::instance();
    if (database.CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not send Regular Savings withdrawal request"));
        close();
        return SendStatus::NoConnection;
    }
    const auto options = state.Options.snapshot();
    rswithdrawal::RequestInput in;
    // The id and login are deciphered here because requestRow joins them into one key and
    // enciphers the result as a whole.
    in.id = Decipher(investor->id);
    in.login = Decipher(investor->login);
    in.iban = Decipher(investor->BankIBAN);
    in.bic = Decipher(investor->BankSWIFTCODE);
    in.savingsCurrency = currency();
    in.eurIban = options->EUR_IBAN_to_crypto;
    in.usdIban = options->USD_IBAN_to_crypto;
    in.share = Share;
    SendStatus status = SendStatus::Failed;
    // Date and time come from the server, so a wrong clock on the investor's computer does not
    // reach the row. If either comes back empty nothing is stored and the status stays Failed.
    in.serverDate = serverclock::ServerDate(database);
    in.serverTime = serverclock::ServerTime(database);
    if (!in.serverDate.isEmpty() && !in.serverTime.isEmpty()) {
        // Checked again where the row is stored: another client of the
        // investor may have sent a request since the window opened.
        // So are the opener's gates (the fiat-withdrawal permission, the
        // verification, a blocked account, the switch, a banned country, the
        // minimum period): they may have turned since it checked them.
        QString refusal;
        switch (rswithdrawal::storeRequest(database.CON_4, db::Schema::physicalName(QStringLiteral("RSWithdrawal")),
                                           rswithdrawal::requestRow(in),
                                           [this, login = investor->login, date = in.serverDate](const db::ConnectionPtr& c) {
                                               const QString refused = rswithdrawal::gateRefusal(c, login);
                                               // A refusal is returned as it is; with none, and no
                                               // period check set, the empty text returned here
                                               // lets the request pass. Otherwise the minimum
                                               // period has the last word.
                                               if (!refused.isEmpty() || !periodRefusal) return refused;
                                               return periodRefusal(c, login, date);
                                           },
                                           &refusal)) {
        case rswithdrawal::StoreStatus::Stored: status = SendStatus::Stored; break;
        case rswithdrawal::StoreStatus::Gated:
            platform::ShowInfo(refusal);
            return SendStatus::Gated;
        case rswithdrawal::StoreStatus::Pending:
            platform::ShowInfo(rswithdrawal::pendingText());
            return SendStatus::Pending;
        case rswithdrawal::StoreStatus::Busy:
            platform::ShowError(db::BusyText());
            return SendStatus::Busy;
        case rswithdrawal::StoreStatus::Failed: status = SendStatus::Failed; break;
        }
    }
    // Reached with Stored or Failed, since the other outcomes have returned above. Failed covers
    // both an unanswered server clock and a store that did not succeed.
    if (status != SendStatus::Stored) {
        platform::ShowError(QStringLiteral("The withdrawal request could not be stored. Try again later."));
        return status;
    }
    // The request stored moves the regular-savings account's money.
    platform::balancesMoved({investor->AK_RS_ROnly, {}});
    platform::ShowInfo(QStringLiteral("Witdrawal request done"));
    close();
    return status;
}
