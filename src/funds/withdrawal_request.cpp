/*
 * Works out the figures of a withdrawal request, turns them into enciphered table rows and stores
 * those rows in one transaction. RequestClaim takes that transaction first, so the fee orders can
 * be placed while the gate and the pending check still hold, and its store() then writes the rows.
 * storeRequestRows does the check and the insert in one go, without a claim held beforehand. The
 * answers to the fee orders are judged by answerFitsOrder, turned into amounts by conversionOf and
 * put into words by withFeeKept when no request was stored.
 */
#include "funds/withdrawal_request.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "exchange/coin_helpers.h"
#include "platform/config.h"
#include "trading/order_lists.h"
#include "shell/command_gates.h"


namespace withdrawal {

// "sb" gives "SBWithdrawal". This is the logical name: it has to pass through
// db::Schema::physicalName before it goes into SQL, as the storing code below does.
QString requestTable(const QString& product) { return product.toUpper() + QStringLiteral("Withdrawal"); }

Decimal feeReduction(const QString& product) {
    // 10^-12 for the swap balance, 10^-8 for the others.
    return product.toUpper() == QLatin1String("SB") ? Decimal::fromRaw(Decimal::unit() / 1000000000000LL)
                                                   : Decimal::fromRaw(Decimal::unit() / 100000000LL);
}

// A fee of 0.5 becomes 0.499999999999 for SB and 0.49999999 for the other products.
Decimal reducedFee(const Decimal& fee, const QString& product) { return RoundTo(fee, -12) - feeReduction(product); }

Decimal cappedAmount(const Decimal& blockchainFee, const Decimal& amount, const Decimal& available,
                     const Decimal& feeInCoin) {
    // With 10 available and a fee of 1 in the coin, the cap is 9: a blockchain fee of 0.2 plus an
    // amount of 9.5 makes 9.7 and is cut to 9. A fee above the available balance makes the cap
    // zero, so the result is zero too.
    Decimal cap = available - feeInCoin;
    if (cap.isNegative()) cap = Decimal();
    Decimal total = blockchainFee + amount;
    if (total > cap) total = cap;
    if (total.isNegative()) total = Decimal();
    return total;
}

Decimal fiatFeeQuantity(const Decimal& serviceFee, const Decimal& ask, const Decimal& btFee) {
    // The same arithmetic as the fee computation's pricing of the fiat; none (0) at no price.
    return BtcForFiat(serviceFee, ask, btFee).value_or(Decimal());
}

Decimal feeCoinQuantity(const TTickers& tickers, const QString& feeCoin, const Decimal& btcGained,
                        const Decimal& btFee) {
    const TTicker t = tickers.GetTicker(feeCoin.toUpper() + QStringLiteral("-BTC"));
    const exchange::Figure ask = t.AskRate;
    if (!ask || ask->isZero()) return Decimal();
    try {
        // With a btFee of 0.2, 0.5 BTC gained and an ask of 0.001, this is 0.998 x 0.5 / 0.001 =
        // 499 of the fee coin.
        return (Decimal(100) - btFee) / Decimal(100) * btcGained / *ask;
    } catch (const std::exception&) {  // figures beyond the range: nothing to buy
        return Decimal();
    }
}

namespace {

// Fills the columns that both rows share; index n is column c(n+1). Indexes 1, 3, 4 and 6 are left
// to the callers.
RequestRow commonRow(const RequestInput& in, const Decimal& amount) {
    RequestRow r;
    const QString amountText = MyFloatToStr(amount);
    // Stored as held, because it is enciphered already and the pending check looks the investor up
    // by this same value.
    r[0] = in.loginKey;
    r[2] = Encipher(amountText);
    r[5] = QString();
    r[7] = Encipher(in.serverDate);
    r[8] = Encipher(in.serverTime);
    r[9] = Encipher(QStringLiteral("pending"));
    // The two rows of one request have the same login, date and time here, so only the amount text
    // tells their values apart.
    r[10] = Encipher(in.login + QLatin1Char('_') + in.serverDate + QLatin1Char('_') + in.serverTime +
                     QLatin1Char('_') + amountText);
    r[11] = Encipher(QStringLiteral("---"));
    return r;
}

} // namespace

RequestRow withdrawalRow(const RequestInput& in) {
    RequestRow r = commonRow(in, in.amount);
    r[1] = Encipher(in.coin.toUpper());
    r[3] = Encipher(in.address);
    r[4] = Encipher(in.tag);
    // No message is stored as a plain empty string, not as the cipher of one.
    r[6] = in.bankMessage.isEmpty() ? QString() : Encipher(in.bankMessage);
    return r;
}

RequestRow feeRow(const RequestInput& in) {
    RequestRow r = commonRow(in, in.fee);
    r[1] = Encipher(in.feeCurrency);
    // The service's address and tag arrive in their held form, so they are not enciphered again,
    // unlike the investor's own in withdrawalRow.
    r[3] = in.defaultAddress;
    r[4] = in.defaultTag;
    r[6] = QString();
    return r;
}

namespace {

// The investor's pending request for the coin, read in the writing
// transaction through the guarded table.
bool pendingInTransaction(const db::ConnectionPtr& connection, const QString& physical, const QString& loginKey,
                          const QString& coin) {
    return trading::hasPendingWithdrawal(connection, db::dialect::GuardedTable(connection->driver(), physical), loginKey,
                                         coin);
}

} // namespace

namespace {

// The twelve columns and placeholders must match the size and order of RequestRow, since the
// values are bound by position. The table name is put in as text because SQL cannot bind it.
const QString kInsertRow = QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,c12) "
                                          "values(?,?,?,?,?,?,?,?,?,?,?,?)");

void insertRows(const db::ConnectionPtr& connection, const QString& physical, const QList<RequestRow>& rows) {
    const QString sql = kInsertRow.arg(physical);
    for (const RequestRow& row : rows) {
        db::Query q(connection, sql);
        for (const QString& v : row) q.bind(v);
        q.exec();
    }
}

} // namespace

// Members are initialised in the order they are declared, and held_ runs free() while it is being
// set up. So held_ must stay declared after the table, key, coin, gate, pending_ and refusal_ that
// free() uses. The callback keeps `this`, which is why the class must not be copied or moved.
RequestClaim::RequestClaim(db::Database& database, db::ConnectionPtr connection, const QString& table,
                           const QString& loginKey, const QString& coin, Gate gate)
    : table_(table), loginKey_(loginKey), coin_(coin.toUpper()), gate_(std::move(gate)),
      held_(database, std::move(connection), [this] { return free(); }) {
    switch (held_.state()) {
    case db::HeldTransaction::State::Held: status_ = StoreCheck::Free; break;
    case db::HeldTransaction::State::Refused:
        // free() says no for two reasons only, so a refusal without a gate text means a pending
        // request.
        status_ = refusal_.isEmpty() ? StoreCheck::AlreadyPending : StoreCheck::Refused;
        break;
    case db::HeldTransaction::State::Busy: status_ = StoreCheck::Busy; break;
    case db::HeldTransaction::State::Failed: status_ = StoreCheck::Failed; break;
    case db::HeldTransaction::State::NoConnection:
    case db::HeldTransaction::State::Ended: status_ = StoreCheck::NoConnection; break;
    }
}

bool RequestClaim::free() {
    // The opener's gates, as the tables hold them now.
    // A gate column that holds none of its values refuses (kNotRead).
    refusal_ = gate_ ? gates::refusalInTransaction([this] { return gate_(held_.connection()); }) : QString();
    // Returns before the pending read, so after a gate refusal pending_ says nothing new; callers
    // look at refusal_ first.
    if (!refusal_.isEmpty()) return false;
    pending_ = pendingInTransaction(held_.connection(), db::Schema::physicalName(table_), loginKey_, coin_);
    return !pending_;
}

StoreStatus RequestClaim::store(const QList<RequestRow>& rows, QString* error) {
    // status_ keeps the constructor's result after the claim has ended, so held_.held() is what
    // stops a second store() or one after release().
    if (status_ != StoreCheck::Free || !held_.held()) return StoreStatus::NoConnection;
    const QString physical = db::Schema::physicalName(table_);
    pending_ = false;
    switch (held_.store([&] {
        insertRows(held_.connection(), physical, rows);
        return true;
    }, error)) {
    case db::RerunOutcome::Committed: return StoreStatus::Stored;
    case db::RerunOutcome::Busy: return StoreStatus::Busy;
    case db::RerunOutcome::RolledBack:
        // The insert callback returns true whenever it finishes, so a rollback without an error
        // points to free(), run again on the rebuilt connection. The gate text is looked at first,
        // in the order free() works.
        if (!refusal_.isEmpty()) return StoreStatus::Refused;
        return pending_ ? StoreStatus::AlreadyPending : StoreStatus::Failed;
    case db::RerunOutcome::Failed: break;
    }
    return StoreStatus::Failed;
}

StoreStatus storeRequestRows(db::Database& database, const db::ConnectionPtr& connection, const QString& table,
                             const QList<RequestRow>& rows, QString* error) {
    if (!connection) return StoreStatus::NoConnection;
    const QString physical = db::Schema::physicalName(table);
    bool pending = false;
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(database, connection, [&] {
        if (!rows.isEmpty()) {
            const RequestRow& first = rows.first();
            // The coin checked is that of the first row, so the withdrawal row must come before
            // the fee row; the other way round, the fee currency would be checked. c1 is compared
            // as held, while c2 is deciphered first.
            pending = pendingInTransaction(connection, physical, first[0], Decipher(first[1]));
            if (pending) return false;
        }
        insertRows(connection, physical, rows);
        return true;
    }, error);
    if (outcome == db::RerunOutcome::Committed) return StoreStatus::Stored;
    if (outcome == db::RerunOutcome::Busy) return StoreStatus::Busy;
    // pending is set anew by each run of the callback that reaches the check, so after a rerun it
    // speaks for the last one.
    if (outcome == db::RerunOutcome::RolledBack && pending) return StoreStatus::AlreadyPending;
    return StoreStatus::Failed;
}

std::optional<Conversion> conversionOf(const TPlacedOrder& order) {
    if (order.isEmpty()) return std::nullopt;
    const QStringList market = order.MarketSymbol.toUpper().split(QLatin1Char('-'));
    // Exactly two non-empty parts are accepted: "ETH-BTC" passes, while "BTC", "ETH-" and "A-B-C"
    // give nothing.
    if (market.size() != 2 || market[0].isEmpty() || market[1].isEmpty()) return std::nullopt;
    const auto number = [](const QString& text) { return Decimal::parse(text.trimmed()); };
    const std::optional<Decimal> fill = number(order.FillQuantity), proceeds = number(order.Proceeds),
                                 commission = number(order.Commission);
    if (!fill || !proceeds || !commission) return std::nullopt;
    const QString direction = order.Direction.toUpper();
    try {
        // On ETH-BTC with a fill of 2, proceeds of 0.1 and a commission of 0.0002, a SELL gives 2
        // ETH sold for 0.0998 BTC, and a BUY gives 0.1002 BTC spent for 2 ETH.
        if (direction == QLatin1String("SELL")) return Conversion{*fill, market[0], *proceeds - *commission, market[1]};
        if (direction == QLatin1String("BUY")) return Conversion{*proceeds + *commission, market[1], *fill, market[0]};
    } catch (const std::exception&) {  // the answer's figures leave the range
    }
    return std::nullopt;
}

bool answerFitsOrder(const TPlacedOrder& answer, const exchange::SentOrder& sent, const Decimal& rate,
                     const AnswerBounds& bounds) {
    if (answer.ID.trimmed().isEmpty()) return false;
    if (answer.MarketSymbol.trimmed().compare(sent.market, Qt::CaseInsensitive) != 0) return false;
    if (answer.Direction.trimmed().compare(sent.direction, Qt::CaseInsensitive) != 0) return false;
    const auto number = [](const QString& text) { return Decimal::parse(text.trimmed()); };
    const std::optional<Decimal> quantity = number(sent.quantity), fill = number(answer.FillQuantity),
                                 proceeds = number(answer.Proceeds), commission = number(answer.Commission);
    if (!quantity || !fill || !proceeds || !commission || rate <= Decimal()) return false;
    // A partial fill is accepted; the proceeds are then measured against what was filled, not
    // against the quantity sent.
    if (fill->isNegative() || *fill > *quantity) return false;
    // A commission that takes all the order brought says nothing of what it
    // did: an order that filled nothing (no proceeds) and a filled order
    // answered with zero figures read the same.
    if (commission->isNegative() || *commission >= *proceeds) return false;
    try {
        // Nor does one far above what the exchange charges.
        if (*commission > *proceeds * bounds.commissionSharePercent / Decimal(100)) return false;
        const Decimal expected = *fill * rate;
        const Decimal allowed = expected * bounds.tolerancePercent / Decimal(100);
        // The limits count as fitting: a fill of 2 at a rate of 50 expects 100, so with a
        // tolerance of 10 percent proceeds from 90 to 110 pass.
        return (*proceeds - expected).abs() <= allowed;
    } catch (const std::exception&) {  // figures beyond the range fit no order sent
        return false;
    }
}

namespace {

// A configured percentage; `fallback` when missing, unreadable or negative.
Decimal configuredPercent(const QString& key, const Decimal& fallback) {
    const QString text = platform::Config::current().text(key, QString()).trimmed();
    const std::optional<Decimal> value = Decimal::parse(text);
    // Zero is kept as a real setting: a tolerance of 0 demands proceeds of exactly fill times
    // rate, and a commission share of 0 lets no commission through.
    return value && !value->isNegative() ? *value : fallback;
}

} // namespace

AnswerBounds feeAnswerBounds() {
    // The values go in by position, so their order must follow the fields of AnswerBounds;
    // swapped, they would still compile.
    return {configuredPercent(QStringLiteral("withdrawal/fee_order_tolerance_percent"), Decimal(10)),
            configuredPercent(QStringLiteral("withdrawal/fee_commission_share_percent"), Decimal(1))};
}

ReadPauses readPauses() {
    const platform::Config& config = platform::Config::current();
    const qint64 first = config.integer(QStringLiteral("withdrawal/fee_order_read_pause_ms"), 250);
    const qint64 longest = config.integer(QStringLiteral("withdrawal/fee_order_read_pause_max_ms"), 2000);
    // A first pause of zero would stay zero however often it is doubled, so anything not positive
    // becomes 250. The longest is raised to the first when it is smaller: 3000 and 2000 give 3000
    // for both.
    const qint64 firstMs = first > 0 ? first : 250;
    return {std::chrono::milliseconds(firstMs), std::chrono::milliseconds(std::max(firstMs, longest))};
}

QString withFeeKept(const QString& answer, const QList<Conversion>& done) {
    QStringList legs;
    for (const Conversion& c : done) {
        // A SELL whose commission exceeds its proceeds comes out of conversionOf with a negative
        // amount bought; the investor reads 0 instead.
        const Decimal sold = c.sold.isNegative() ? Decimal() : c.sold;
        const Decimal bought = c.bought.isNegative() ? Decimal() : c.bought;
        legs << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(MyFloatToStr(sold), c.soldCoin,
                         legs.isEmpty() ? QStringLiteral("exchanged for") : QStringLiteral("for"),
                         MyFloatToStr(bought), c.boughtCoin);
    }
    if (legs.isEmpty()) return answer;
    const QString reason = answer.trimmed();
    // Adds a full stop only where the reason has no closing mark, so the sentence that follows
    // starts cleanly.
    const bool ended = reason.endsWith(QLatin1Char('.')) || reason.endsWith(QLatin1Char('!')) ||
                       reason.endsWith(QLatin1Char('?'));
    return reason + (ended ? QString() : QStringLiteral(".")) +
           QStringLiteral(" What was already bought for the fee stays on your account: ") +
           legs.join(QStringLiteral(", then ")) + QStringLiteral(". Sending the request again buys the fee again.");
}

} // namespace withdrawal
