/*
 * Prices a product activation fee, checks that the investor can pay it and stores the request.
 * quoteActivation only gathers figures for display; requestWithFee takes the required amount back,
 * reads the balance anew, applies the floor once more, stamps a fee row with the server clock and
 * hands it to writeActivation. requestWithoutFee goes straight to writeActivation with no row.
 * Prices and balances that are not known travel as nullopt, so they end in a status of their own
 * instead of passing for a zero.
 */
#include "shell/activation.h"

#include "core/cipher.h"
#include "core/keys.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"
#include "exchange/quillmont_api.h"
#include "shell/service_fee_row.h"


namespace activation {

using products::Product;

QString alreadyRequestedText() { return QStringLiteral("Product activation request has already been sent"); }

// The table is built on the first call and kept for the program's lifetime, so the returned
// reference stays valid. A product without an entry gets the first one, that of Product::AT.
const Command& commandOf(Product p) {
    static const QString wait = QStringLiteral("Product activation request has been sent. Wait a moment please");
    static const Command commands[] = {
        {Product::AT, &ROptions::ProductActivation_FeeQuantity, wait},
        {Product::FT, &ROptions::ProductActivation_FeeQuantity, wait},
        {Product::CA, &ROptions::ProductActivation_FeeQuantity, wait},
        {Product::RS, &ROptions::ProductActivation_FeeQuantity,
         QStringLiteral("Product activation request has been sent. Please, specify details of regular savings")},
        {Product::SB, &ROptions::SwapBalance_FeeQuantity, QStringLiteral("Product activation request has been sent.")},
        {Product::DD, &ROptions::DD_FeeQuantity, QStringLiteral("Product activation request has been sent.")},
        {Product::TaxAdvisor, &ROptions::ProductActivation_FeeQuantity, wait},
        {Product::SF, &ROptions::ProductActivation_FeeQuantity, wait},
    };
    for (const Command& c : commands)
        if (c.product == p) return c;
    return commands[0];
}

Decimal numberOr0(const QString& text) {
    try {
        return MyStrToFloat(text);
    } catch (const ConversionError&) {
        return {};
    }
}

namespace {
// The ask of a cached ticker: nullopt when the market is not listed or its
// ask was not read or is not above 0.
std::optional<Decimal> askOf(const TTickerList& tickers, const QString& market) {
    // One test covers both the missing and the non-positive ask, so callers can divide by the
    // result without checking for zero.
    const exchange::Figure p = tickers.GetTicker(market).AskRate;
    if (!p || *p <= Decimal()) return std::nullopt;
    return p;
}
} // namespace

// The percentage is taken off once per leg. With an amount of 100, BTFee 1, a first ask of 50000
// and a second of 0.002: k = 0.99, b = 100 / 50000 * 0.99 = 0.00198, and the result is 0.99 *
// (0.00198 / 0.002) = 0.9801. For BTC the result is b itself, 0.00198.
std::optional<Decimal> CALCULATE_Ammount(const ROptions& options, const RInvestor& investor, const TTickerList& tickers,
                                         const QString& coin, const Decimal& amount) {
    const std::optional<Decimal> p1 = askOf(tickers, QStringLiteral("BTC-") + Decipher(investor.BankCurrency).toUpper());
    if (!p1) return std::nullopt;
    const bool bitcoin = coin.compare(QLatin1String("BTC"), Qt::CaseInsensitive) == 0;
    const std::optional<Decimal> p2 = bitcoin ? std::optional<Decimal>(Decimal(1)) : askOf(tickers, coin + QStringLiteral("-BTC"));
    if (!p2) return std::nullopt;
    try {
        // An empty or unreadable BTFee counts as 0, which makes k 1 and takes nothing off.
        const Decimal k = (Decimal(100) - numberOr0(Decipher(options.BTFee))) / Decimal(100);
        const Decimal b = amount / *p1 * k;
        // Bitcoin itself has no market against bitcoin: the first leg's amount is the fee.
        if (bitcoin) return RoundTo(b, -12);
        return RoundTo(k * (b / *p2), -12);
    } catch (const std::exception&) {
        return std::nullopt;  // out of range: no conversion
    }
}

exchange::Figure TxFeeOf(const TCurrencies& currencies, const QString& coinUpper) {
    return currencies.GetCurrency(coinUpper).TxFee;
}

// With a withdrawal fee of 0.2 the floor is 0.8: a fee of 0.5 is raised to 0.8, a fee of 1 stays
// 1.
Decimal RequiredAmount(const Decimal& fee, const Decimal& txFee) {
    const Decimal floor = txFee * Decimal(4);
    return fee < floor ? floor : fee;
}

QList<QPair<QString, QVariant>> activationFeeRow(const ROptions& options, const RInvestor& investor,
                                                 const QString& coin, const Decimal& amount,
                                                 const ServerStamp& stamp, const QString& stateColumn) {
    QList<QPair<QString, QVariant>> row =
        ServiceFeeRow(options, investor, coin, amount, {stamp.date, stamp.time, stamp.month, stamp.year, stamp.dayIndex},
                      QStringLiteral("Product activation fee "));
    // The enciphered name of the state column ties the fee row to the product it pays for.
    row.append({QStringLiteral("c50"), Encipher(stateColumn)});
    return row;
}

// The lambda's result decides the transaction: true commits, false rolls back. The order inside
// matters: the stored state is judged first, then the fee row is inserted, then the state is set,
// so a refusal at either end leaves no charge behind.
WriteStatus writeActivation(db::Database& database, const db::ConnectionPtr& connection, const QString& loginKey,
                            Product product, const std::optional<QList<QPair<QString, QVariant>>>& feeRow,
                            QString* error) {
    if (!connection || loginKey.isEmpty()) return WriteStatus::Failed;
    // The fee row and the "pending" state in one transaction; no row of
    // the investor rolls the fee row back too.
    const QString investors = db::Schema::physicalName(QStringLiteral("Investors"));
    const QString state = products::stateColumn(product);
    // Kept outside the lambda because a rollback alone does not tell an earlier request from a
    // missing investor row.
    bool requested = false;
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(database, connection, [&] {
        // The state as stored, not the session's copy: another client of
        // the investor may have requested the product meanwhile.
        db::Query stored(connection, QStringLiteral("select %2 from %1 where c1=?")
                                         .arg(db::dialect::GuardedTable(connection->driver(), investors), state));
        stored.bind(loginKey);
        stored.exec();
        if (!stored.next()) return false;
        // The column holds enciphered text, so emptiness is judged after deciphering.
        requested = !Decipher(stored.text(0)).isEmpty();
        if (requested) return false;
        stored.close();
        if (feeRow) {
            QStringList columns, marks;
            // Names and placeholders are built from the same list, in the same order, as the
            // values bound below; the nth mark must receive the nth column's value.
            for (const auto& [column, value] : *feeRow) {
                columns << column;
                marks << QStringLiteral("?");
            }
            db::Query ins(connection,
                          QStringLiteral("insert into %1 (%2) values(%3)")
                              .arg(db::Schema::physicalName(QStringLiteral("CAWithdrawal")),
                                   columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
            for (const auto& [column, value] : *feeRow) ins.bind(value);
            ins.exec();
        }
        // A column name cannot be a bound parameter, so it goes into the statement text, while the
        // new state and the login key are bound in the order of their marks.
        db::Query up(connection, QStringLiteral("update %1 set %2=? where c1=?").arg(investors, state));
        up.bind(Encipher(QStringLiteral("pending"))).bind(loginKey);
        up.exec();
        return up.rowsAffected() >= 1;
    }, error);
    if (outcome == db::RerunOutcome::Committed) return WriteStatus::Written;
    if (outcome == db::RerunOutcome::RolledBack)
        return requested ? WriteStatus::AlreadyRequested : WriteStatus::NoInvestor;
    if (outcome == db::RerunOutcome::Busy) return WriteStatus::Busy;
    return WriteStatus::Failed;
}

namespace {

// There is no default case, so a compiler that warns about unhandled enumerators can point here
// when WriteStatus grows. Failed and any stray value end at the last return.
RequestStatus fromWrite(WriteStatus w) {
    switch (w) {
    case WriteStatus::Written: return RequestStatus::Requested;
    case WriteStatus::NoInvestor: return RequestStatus::NoInvestor;
    case WriteStatus::Busy: return RequestStatus::Busy;
    case WriteStatus::AlreadyRequested: return RequestStatus::AlreadyRequested;
    case WriteStatus::Failed: break;
    }
    return RequestStatus::Failed;
}

// nullopt: the exchange did not give the balance (no balance of 0 to judge by).
std::optional<Decimal> caBalance(const RInvestor& investor, const QString& coinUpper) {
    const ApiKeyPair pair = UnwrapKeyPair(investor.prefix, investor.AK_CA_ReadTrade, investor.SC_CA_ReadTrade);
    TQuillmontApi api;
    const Decimal available = api.GetBalance_fast(pair.key, pair.secret, coinUpper).Available;
    // The status has to be asked of the same api object after the call: the figure alone cannot
    // tell an empty account from a failed read.
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return available;
}

} // namespace

QString feeNotPricedText(const QString& coinUpper) {
    return QStringLiteral("The activation fee in ") + coinUpper +
           QStringLiteral(" could not be worked out: the prices could not be read (the exchange did not answer). Try "
                          "again later");
}

QString balanceNotReadText(const QString& coinUpper) {
    return QStringLiteral("The ") + coinUpper +
           QStringLiteral(" balance of Your Consumer account could not be read (the exchange did not answer). Try again "
                          "later");
}

Quote quoteActivation(ProgramState& state, exchange::ExchangeCaches& caches, Product product) {
    const auto options = state.Options.snapshot();
    const auto investor = state.Investor.snapshot();
    Quote q;
    q.coin = Decipher(options->FeeCurrency);
    q.coinUpper = q.coin.toUpper();
    // commandOf picks which setting holds the fiat fee, and the member pointer reads it from this
    // snapshot. An unreadable setting becomes 0.
    const Decimal fiat = numberOr0(Decipher((*options).*commandOf(product).feeSetting));
    const std::optional<Decimal> fee = CALCULATE_Ammount(*options, *investor, *caches.TickerList.snapshot(), q.coin, fiat);
    // A withdrawal fee the currencies' answer lacked raises nothing to a floor
    // of 0: the fee is then not priced either.
    const exchange::Figure txFee = TxFeeOf(*caches.CurrencyList.snapshot(), q.coinUpper);
    // Nor is a fee of prices or currencies whose last read failed: what the
    // caches keep then is not current.
    q.priced = fee.has_value() && txFee.has_value() && !caches.TickersState.get().failing() &&
               !caches.CurrenciesState.get().failing();
    // An unknown fee is stored as 0 here, so priced must be checked before fee or required is
    // used.
    q.fee = fee.value_or(Decimal());
    q.available = caBalance(*investor, q.coinUpper);
    // The floor applies even to an unpriced fee: with no fee and a withdrawal fee of 0.2, required
    // is 0.8 while priced is false.
    q.required = txFee ? RequiredAmount(q.fee, *txFee) : q.fee;
    return q;
}

// The checks run in a fixed order and the first that fails sets the status; nothing is written
// before all have passed. The caller's required amount can be raised by the current floor but is
// never lowered.
RequestResult requestWithFee(ProgramState& state, db::Database& database, exchange::ExchangeCaches& caches,
                             Product product, const Decimal& required) {
    RequestResult r;
    if (database.CheckConnection() != 1) {
        r.status = RequestStatus::NoConnection;
        return r;
    }
    const auto options = state.Options.snapshot();
    const auto investor = state.Investor.snapshot();
    const QString coin = Decipher(options->FeeCurrency);
    const QString coinUpper = coin.toUpper();
    // Read here but judged after the price, so NoPrice is reported when both are unknown.
    const std::optional<Decimal> available = caBalance(*investor, coinUpper);
    const exchange::Figure txFee = TxFeeOf(*caches.CurrencyList.snapshot(), coinUpper);
    // Without a withdrawal fee there is no floor to apply; the amount stays 0 and the next check
    // refuses it.
    r.amount = txFee ? RequiredAmount(required, *txFee) : Decimal();
    // A withdrawal fee of a currencies read that fails now is not current.
    if (!txFee || caches.CurrenciesState.get().failing() || r.amount <= Decimal()) {
        r.status = RequestStatus::NoPrice;
        return r;
    }
    if (!available) {
        r.status = RequestStatus::BalanceNotRead;
        return r;
    }
    // A balance exactly equal to the amount is enough.
    if (r.amount > *available) {
        r.status = RequestStatus::InsufficientBalance;
        return r;
    }
    ServerStamp stamp;
    try {
        stamp.date = serverclock::ServerDate_2(database, database.CON_4);
        stamp.time = serverclock::ServerTime_2(database, database.CON_4);
        stamp.month = serverclock::ServerMonth(database);
        stamp.year = serverclock::ServerYear(database);
        stamp.dayIndex = DateToIndex2(stamp.year, stamp.month, serverclock::ServerDay(database));
    } catch (const std::exception&) {
        // The whole stamp is dropped because complete() does not look at dayIndex: if only the
        // day's read threw, the four texts already filled in would pass as a complete stamp.
        stamp = {};
    }
    if (!stamp.complete()) {
        r.status = RequestStatus::NoServerClock;
        return r;
    }
    // Takes the amount after the floor, the same figure that was compared with the balance.
    const auto row = activationFeeRow(*options, *investor, coin, r.amount, stamp, products::stateColumn(product));
    r.status = fromWrite(writeActivation(database, database.CON_4, investor->login, product, row, &r.error));
    return r;
}

RequestResult requestWithoutFee(ProgramState& state, db::Database& database, Product product) {
    RequestResult r;
    if (database.CheckConnection() != 1) {
        r.status = RequestStatus::NoConnection;
        return r;
    }
    const auto investor = state.Investor.snapshot();
    // With nullopt the insert is skipped, but the stored state is still checked first, so a
    // repeated request gives AlreadyRequested here too. The result's amount keeps its default.
    r.status = fromWrite(writeActivation(database, database.CON_4, investor->login, product, std::nullopt, &r.error));
    return r;
}

} // namespace activation
