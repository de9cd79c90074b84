/*
 * Turns stored and exchange texts into the figures, verdicts and chart points of a savings plan,
 * and writes the plan back. Stored columns pass through Decipher on the way in and Encipher on the
 * way out, and number texts become a Decimal or nothing, so that a caller can tell unreadable from
 * zero where it matters. A plan runs from LoadPlan through MinimumAmount and ValidatePlan to
 * StorePlan, which needs the Plan as loaded to detect a change made meanwhile; ApplyPlan follows
 * only once the row is written. Everything arrives as arguments, and no results are kept between
 * calls.
 */
#include "products/regular_saving_rules.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/keys.h"
#include "core/settings.h"
#include "exchange/deposit_reference.h"
#include "exchange/quillmont_api.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "shell/command_gates.h"

#include <QLocale>
#include <QRegularExpression>

namespace rs {

namespace {

// A number text of the exchange or a deciphered column; nullopt when unreadable.
std::optional<Decimal> rsNumberOf(const QString& text) {
    // Blank text is answered here, before the conversion, and a conversion that throws gives the
    // same nullopt, so callers need no handler of their own for bad text.
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    try {
        return MyStrToFloat(t);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A slot without a coin comes in two forms: empty text, as LoadPlan leaves it for an empty column,
// and the placeholder. Both must count as empty in the sum and in the slot count.
bool rsFilled(const QString& slot) { return !slot.isEmpty() && slot != QLatin1StringView(kEmptySlot); }

} // namespace

// Each filled slot is priced on its own, so a coin chosen twice counts twice. A portfolio without
// coins gives 0, not nullopt; refusing it is left to ValidatePlan.
std::optional<Decimal> SlotSum(const Slots& portfolio, const TMarkets& markets, const TTickers& tickers) {
    Decimal s;
    for (const QString& slot : portfolio) {
        if (!rsFilled(slot)) continue;
        const QString symbol = slot.toUpper() + QStringLiteral("-BTC");
        const TMarket market = markets.GetMarket(symbol);
        if (market.Symbol.isEmpty()) continue;  // a coin the exchange has no market of counts 0
        const exchange::Figure size = market.MinTradeSize;
        const exchange::Figure ask = tickers.GetTicker(symbol).AskRate;
        // A listed market's minimum or price the answers lacked is no part of 0: no sum.
        if (!size || !ask) return std::nullopt;
        try {
            // Each product is rounded before it is added: a smallest trade of 5 coins at 0.00002
            // BTC adds 0.0001 to the sum.
            s += RoundTo(*size * *ask, -12);
        } catch (const std::exception&) {
            // beyond the decimal range: the coin counts 0
        }
    }
    return s;
}

std::optional<Decimal> BtcRate(const QString& currency, const TTickers& tickers) {
    const QString c = currency.trimmed().toUpper();
    if (c != QLatin1StringView("EUR") && c != QLatin1StringView("USD")) return std::nullopt;
    // The plan currency is the quote here, so the bid is the price of one BTC in it. " eur " also
    // finds BTC-EUR, because the text was trimmed and upper-cased first.
    const exchange::Figure bid = tickers.GetTicker(QStringLiteral("BTC-") + c).BidRate;
    if (!bid || *bid <= Decimal()) return std::nullopt;
    return bid;
}

std::optional<Decimal> MinimumAmount(const Slots& portfolio, const QString& currency, const TMarkets& markets,
                                     const TTickers& tickers, int factor) {
    // An empty market list must stop here: SlotSum would take each coin for one without a market
    // and return 0, and the minimum would show as 0 instead of unavailable.
    if (markets.isEmpty() || tickers.isEmpty()) return std::nullopt;
    const auto rate = BtcRate(currency, tickers);
    if (!rate) return std::nullopt;
    try {
        const std::optional<Decimal> sum = SlotSum(portfolio, markets, tickers);
        if (!sum) return std::nullopt;
        // The rounding comes before the factor, so the result is a multiple of the rounded base.
        // If 2 × S × rate is 10.126, factor 5 gives 5 × 10.13 = 50.65; rounding last would give
        // 50.63.
        return Decimal(factor) * RoundTo(Decimal(2) * *sum * *rate, -2);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<Decimal> FetchMinimumAmount(const Slots& portfolio, const QString& currency, int factor) {
    TQuillmontApi api;
    const TMarkets markets = api.GetMarkets();
    // The status belongs to the last call made on this object, so it is asked after each fetch and
    // before the next one.
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    const TTickers tickers = api.GetTickers();
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return MinimumAmount(portfolio, currency, markets, tickers, factor);
}

// Fills the result step by step and sets `ok` last. A return on the way can leave rows and
// currency filled, so callers must test `ok` before they use any field.
BalanceRead BalanceFrom(const TBalances& balances, const TTickers& tickers, const QString& feesStored,
                        const QString& currencyStored, const exchange::Listing& listed) {
    BalanceRead read;
    std::optional<Decimal> fee;
    try {
        // The fee is converted first: without a readable fee no value after fees can be formed,
        // and the result goes back with nothing filled in.
        fee = MyStrToFloat(Decipher(feesStored));
    } catch (const std::exception&) {
        return read;
    }
    read.rows = exchange::AvailableHoldings(balances);
    read.currency = Decipher(currencyStored).toUpper();
    // A value whose prices the answer lacked is not computed: the read counts as failed.
    const std::optional<Decimal> value = exchange::AccountValueInFiat(read.rows, *fee, read.currency, tickers, listed);
    if (!value) return read;
    read.value = *value;
    read.ok = true;
    return read;
}

BalanceRead ReadBalance(const QString& prefix, const QString& ak, const QString& sc, const QString& feesStored,
                        const QString& currencyStored, const exchange::Listing& listed) {
    TQuillmontApi api;
    ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    const TBalances balances = api.GetBalances(pair.key, pair.secret);
    // The key texts are overwritten before the status is looked at, so the early return for a
    // failed call comes after it too.
    pair.key.fill(QLatin1Char('0'));
    pair.secret.fill(QLatin1Char('0'));
    if (api.lastStatus() != exchange::CallStatus::Ok) return {};
    const TTickers tickers = api.GetTickers();
    if (api.lastStatus() != exchange::CallStatus::Ok) return {};
    return BalanceFrom(balances, tickers, feesStored, currencyStored, listed);
}

// Does not look at `ok`: a failed read would be printed with its default value, so the caller
// checks first.
QString BalanceText(const BalanceRead& read) {
    return QStringLiteral("Account balance ") + exchange::DisplayAmount(read.value) + QLatin1Char(' ') + read.currency;
}

int FilledSlots(const Slots& portfolio) {
    int n = 0;
    for (const QString& s : portfolio) n += rsFilled(s) ? 1 : 0;
    return n;
}

// The order decides which refusal the investor sees: an incomplete portfolio is reported before a
// missing minimum. The amount must exceed the minimum, so with 50.65 an amount of 50.65 is refused
// and 50.66 passes.
PlanVerdict ValidatePlan(const Slots& portfolio, const Decimal& amount, const std::optional<Decimal>& minimum) {
    if (FilledSlots(portfolio) != kSlotCount) return PlanVerdict::NotFiveCoins;
    if (!minimum) return PlanVerdict::MinimumUnavailable;
    if (amount <= *minimum) return PlanVerdict::AmountTooLow;
    return PlanVerdict::Valid;
}

std::optional<Plan> LoadPlan(const db::ConnectionPtr& connection, const QString& investorsTable,
                             const QString& loginKey) {
    db::Query q(connection, QStringLiteral("select c1, c105, c106, c107, c108, c109, c110, c111 from %1 where c1=?")
                                .arg(investorsTable));
    q.bind(loginKey);
    q.exec();
    if (!q.next()) return std::nullopt;
    Plan plan;
    for (int i = 0; i < kSlotCount; ++i) {
        // Column 0 of the result is c1, so coin i is at 1 + i, the currency at 6 and the amount at
        // 7. Changing the select list shifts all of these.
        const QString stored = q.text(1 + i);
        if (!stored.isEmpty()) plan.coins[i] = Decipher(stored);
    }
    if (!q.text(6).isEmpty()) plan.currency = Decipher(q.text(6));
    if (!q.text(7).isEmpty()) plan.amount = rsNumberOf(Decipher(q.text(7)));
    // The raw texts are kept beside the deciphered ones because StorePlan compares the columns as
    // stored. An amount that cannot be read still has its raw text here, so such a row can be
    // matched and replaced.
    for (int i = 0; i < 7; ++i) plan.asStored[size_t(i)] = q.text(1 + i);
    return plan;
}

Plan PlanAsWritten(const Slots& coins, const QString& currency, const Decimal& amount) {
    Plan plan;
    plan.coins = coins;
    plan.currency = currency;
    plan.amount = amount;
    // The positions follow the columns: 0 to 4 are c105 to c109, 5 is c110 and 6 is c111.
    // StorePlan binds the array in this order, so it must match the order in its UPDATE.
    for (int i = 0; i < kSlotCount; ++i) plan.asStored[size_t(i)] = Encipher(coins[i]);
    plan.asStored[5] = Encipher(currency);
    plan.asStored[6] = Encipher(MyFloatToStr(amount));
    return plan;
}

StoreStatus StorePlan(db::Database& database, const QString& investorsTable, const QString& loginKey,
                      const Plan& shown, const Slots& coins, const QString& currency, const Decimal& amount) {
    if (database.CheckConnection() != 1) return StoreStatus::NoConnection;
    try {
        // One conditional statement: the row is written only as the plan shown.
        QString asShown;
        // Adds one condition for each of the seven plan columns. The coalesce lets a NULL column
        // match an empty text, since a plain comparison with NULL is never true in SQL.
        for (int column = 105; column <= 111; ++column) asShown += QStringLiteral(" and coalesce(c%1,'')=?").arg(column);
        db::Query q(database.CON_4,
                    QStringLiteral("update %1 set c105=?, c106=?, c107=?, c108=?, c109=?, c110=?, c111=? where c1=?%2")
                        .arg(investorsTable, asShown));
        // Placeholders are filled from left to right: seven new values, the login key, then the
        // seven values as shown, fifteen in all. The binds must keep this order.
        for (const QString& column : PlanAsWritten(coins, currency, amount).asStored) q.bind(column);
        q.bind(loginKey);
        for (const QString& column : shown.asStored) q.bind(column);
        q.exec();
        // If two clients loaded the same plan and the first stores a new amount, the second one's
        // condition on c111 no longer holds, no row is hit, and the reread below finds the row and
        // answers Changed.
        if (q.rowsAffected() == 1) return StoreStatus::Stored;
        q.close();
        // Nothing written: the row holds another plan now, or it is gone.
        return LoadPlan(database.CON_4, investorsTable, loginKey) ? StoreStatus::Changed : StoreStatus::Failed;
    } catch (const db::DbError&) {
        return StoreStatus::Failed;
    }
}

// Produces the same enciphered texts as PlanAsWritten does for the row. The two must be changed
// together, or memory and table would differ after a store.
void ApplyPlan(RInvestor& investor, const Slots& coins, const QString& currency, const Decimal& amount) {
    investor.RegSave1 = Encipher(coins[0]);
    investor.RegSave2 = Encipher(coins[1]);
    investor.RegSave3 = Encipher(coins[2]);
    investor.RegSave4 = Encipher(coins[3]);
    investor.RegSave5 = Encipher(coins[4]);
    investor.RS_Default_Deposit_Currency = Encipher(currency);
    investor.RS_Amount = Encipher(MyFloatToStr(amount));
}

std::optional<QString> DepositReference(const QString& login, const QString& bankCurrency, const QString& address) {
    // An address of blanks alone counts as none. The trimming serves this test only; the address
    // is passed on as given.
    if (address.trimmed().isEmpty()) return std::nullopt;
    return deposits::depositReference(QStringLiteral("RS"), login, bankCurrency, address);
}

// The currency is compared exactly, without the trimming and upper-casing BtcRate does, so it must
// arrive as "EUR" or "USD".
ReceivingAccount ReceivingAccountFor(const QString& currency, const ROptions& options) {
    if (currency == QLatin1StringView("EUR")) return {Decipher(options.EUR_IBAN), Decipher(options.EUR_SWIFTCODE)};
    if (currency == QLatin1StringView("USD")) return {Decipher(options.USD_IBAN), Decipher(options.USD_SWIFTCODE)};
    return {};
}

std::optional<QDate> ParseDayMonthYear(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})[./](\\d{1,2})[./](\\d{4})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    // The pattern checks only the shape; QDate checks the calendar. "31.2.2024" matches but is no
    // valid date, while "5/3/2024" is 5 March 2024. The captures are taken in reverse because
    // QDate wants year, month, day.
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

QDate PossibleWithdrawalDate(const QDate& verified, int months) { return verified.addMonths(months); }

WithdrawalGate CheckPeriodAndSwitch(bool forcePeriod, const QString& months, const QString& verificationDate,
                                    const QDate& today, bool withdrawalsOpen) {
    WithdrawalGate gate;
    bool periodRefused = false;
    const auto verified = ParseDayMonthYear(verificationDate);
    // The verification date is checked before `forcePeriod` is looked at, so an unreadable date
    // refuses even when no period is enforced. The months and today's date matter only when it is.
    if (!verified) {
        gate.messages.append({true, QStringLiteral("The date of your identity verification cannot be read. "
                                                   "Withdrawal is not possible, please contact support")});
        periodRefused = true;
    } else if (forcePeriod) {
        bool ok = false;
        const int n = months.trimmed().toInt(&ok);
        // Zero months is accepted and makes the verification day itself the first possible day; a
        // negative number is treated like an unreadable one.
        if (!ok || n < 0) {
            gate.messages.append({true, QStringLiteral("Minimal withdrawal period is not available. Try again later")});
            periodRefused = true;
        } else if (!today.isValid()) {
            gate.messages.append({true, QStringLiteral("Server date is not available. Try again later")});
            periodRefused = true;
        } else {
            const QDate possible = PossibleWithdrawalDate(*verified, n);
            // The possible day itself is allowed. Verified on 15.01.2024 with 3 months, a request
            // on 14.04.2024 is too early and one on 15.04.2024 passes.
            if (possible > today) {
                gate.messages.append(
                    {false, QStringLiteral("Too early for withdraw. Minimum ") + QString::number(n) +
                                QStringLiteral(" months from date of identity verification ") + verificationDate +
                                QStringLiteral(". Possible ") + QLocale().toString(possible, QLocale::ShortFormat)});
                periodRefused = true;
            }
        }
    }
    // Tested apart from the period, not as an else, so that an investor refused on both counts
    // gets both messages.
    if (!withdrawalsOpen)
        gate.messages.append({false, QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later")});
    gate.mayContinue = !periodRefused && withdrawalsOpen;
    return gate;
}

QString PeriodRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& serverDate,
                         const PeriodSettings& fallback) {
    using gates::Guard;
    // The value from settingNow is used as it comes, while the fallback is still enciphered and
    // has to be deciphered first.
    const QString minPeriod = gates::settingNow(connection, QStringLiteral("M_NB15"), Guard::InTransaction)
                                  .value_or(Decipher(fallback.minPeriodStored));
    // A switch that is neither on nor off is not read (gates::NotRead).
    const bool forcePeriod =
        gates::switchNow(connection, QStringLiteral("M_TS14"), Guard::InTransaction).value_or(fallback.forcePeriod);
    const QString verified =
        Decipher(gates::investorColumnNow(connection, loginKey, QStringLiteral("c49"), Guard::InTransaction).value_or(QString()));
    // The switch is passed as open so that only the period can refuse, which leaves at most one
    // message. An unreadable server date becomes an invalid QDate, which CheckPeriodAndSwitch
    // refuses when the period is forced.
    const WithdrawalGate gate = CheckPeriodAndSwitch(forcePeriod, minPeriod, verified,
                                                     ParseDayMonthYear(serverDate).value_or(QDate()), true);
    return gate.mayContinue || gate.messages.isEmpty() ? QString() : gate.messages.first().text;
}

// Starts from the fallback, so a setting without a row keeps its old value; of repeated rows the
// last one counts. The period stays enciphered, while the switch is deciphered here, and any text
// but "tssOn" turns it off.
PeriodSettings PeriodSettingsFrom(const QList<QPair<QString, QString>>& settingsRows, const PeriodSettings& fallback) {
    PeriodSettings s = fallback;
    for (const auto& [key, value] : settingsRows) {
        if (key == QLatin1StringView("M_NB15")) s.minPeriodStored = value;
        else if (key == QLatin1StringView("M_TS14")) s.forcePeriod = Decipher(value) == QLatin1StringView("tssOn");
    }
    return s;
}

// True means that a request is pending, not that a withdrawal may go ahead.
bool CheckWithdrawal(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey) {
    return rswithdrawal::hasPendingRequest(connection, table, investorKey);
}

// Enciphered values of 100, nothing, "abc" and 50 add up to 150: one bad row does not spoil the
// total, but it is not reported either.
Decimal SumEnciphered(const QStringList& values) {
    Decimal sum;
    for (const QString& v : values) {
        if (v.isEmpty()) continue;
        if (const auto n = rsNumberOf(Decipher(v))) {
            try {
                sum += *n;
            } catch (const std::exception&) {
                // beyond the decimal range: left out
            }
        }
    }
    return sum;
}

namespace {
// The statement must have exactly one placeholder, for the key, and the wanted column first in its
// select list.
QStringList rsColumnOf(const db::ConnectionPtr& connection, const QString& sql, const QString& key) {
    db::Query q(connection, sql);
    q.bind(key);
    q.exec();
    QStringList out;
    while (q.next()) out << q.text(0);
    return out;
}

// The caller binds before the call, as the query is run here. Its select list must give the label
// first and the value second, or the chart would swap them.
QList<StoredPoint> rsPointsOf(db::Query& q) {
    q.exec();
    QList<StoredPoint> out;
    while (q.next()) out.append({q.text(0), q.text(1)});
    return out;
}
} // namespace

Decimal TotalDeposit(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey) {
    return SumEnciphered(rsColumnOf(connection, QStringLiteral("select c3 from %1 where c1=?").arg(table), loginKey));
}

Decimal TotalWithdrawal(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey) {
    return SumEnciphered(
        rsColumnOf(connection, QStringLiteral("select c10 from %1 where c1=?").arg(table), investorKey));
}

// Gives one point per row, even for an unreadable value, which becomes a bar of 0 with the line
// staying level: 1, unreadable, 2 gives sums of 1, 1, 3. The rows must come in time order for the
// line to make sense.
QList<ChartPoint> CoinHistorySeries(const QList<StoredPoint>& rows) {
    QList<ChartPoint> out;
    out.reserve(rows.size());
    Decimal running;
    for (const StoredPoint& r : rows) {
        const Decimal v = rsNumberOf(Decipher(r.value)).value_or(Decimal());
        try {
            running += v;
        } catch (const std::exception&) {
        }
        // The sum is kept as a Decimal and turned into a double only for the point, so binary
        // rounding does not build up along the line.
        out.append({Decipher(r.label), v.toDouble(), running.toDouble()});
    }
    return out;
}

QList<ChartPoint> FiatSeries(const QList<StoredPoint>& rows, const Decimal& withdrawalFeePercent) {
    QList<ChartPoint> out;
    out.reserve(rows.size());
    for (const StoredPoint& r : rows) {
        const Decimal v = rsNumberOf(Decipher(r.value)).value_or(Decimal());
        Decimal net = v;
        try {
            // With a fee of 2 percent, 150 gives 150 − 150 × 2 / 100 = 147. If the calculation
            // leaves the decimal range, the net value stays equal to the gross one.
            net = v - v * withdrawalFeePercent / Decimal(100);
        } catch (const std::exception&) {
        }
        out.append({Decipher(r.label), v.toDouble(), net.toDouble()});
    }
    return out;
}

QList<StoredPoint> ReadCoinHistory(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey,
                                   const QString& symbol) {
    db::Query q(connection, QStringLiteral("select c5, c4 from %1 where c1=? and c3=? order by id").arg(table));
    // The coin is matched in its enciphered form, which works only as long as Encipher gives the
    // same text for the same symbol each time.
    q.bind(loginKey).bind(Encipher(symbol));
    return rsPointsOf(q);
}

QList<StoredPoint> ReadSummary(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey) {
    db::Query q(connection, QStringLiteral("select c4, c3 from %1 where c1=? order by id").arg(table));
    q.bind(loginKey);
    return rsPointsOf(q);
}

} // namespace rs
