/*
 * Turns an investor's seven product accounts into money values, detail rows and pie points.
 * LoadValues is the main path: it reads the tickers once, then prices each active account, either
 * from enciphered wallet rows through ReadWallets and Calculate_AccountBalance or from exchange
 * balances through FetchBalances and Calc. Each outcome is stored with a status that separates a
 * real zero from a value that could not be read. The sum, the pie points and the note about
 * missing shares are derived from those statuses, so one unavailable account withholds the total
 * and the shares. The functions keep no state between calls.
 */
#include "shell/accounts_overview.h"

#include "core/cipher.h"
#include "exchange/quillmont_api.h"

#include <stdexcept>

namespace overview {

namespace {

const QString kBtc = QStringLiteral("BTC");
const QString kUsd = QStringLiteral("USD");
const QString kEur = QStringLiteral("EUR");
const QString kCreditToken = QStringLiteral("BTXCRD");

// An empty logName means that selecting the account writes no log line.
struct ProductRow {
    const char* caption;
    const char* logName;
};
// The position is the account number less one, so the order must follow AppIdx. Row 2 spells its
// caption and its log name differently, so one cannot stand in for the other.
const ProductRow kProducts[kAccounts] = {
    {"Automated trading", "Automated trading"},
    {"Regular saving", "Regular savings"},
    {"Free trading", "Free trading"},
    {"Safe box", ""},
    {"Swap balance", "Swap balance"},
    {"Deposit distribution", "Deposit distribution"},
    {"Consumer account", "Consumer account"},
};

// Guards the appIdx - 1 lookups: 0 and 8 are refused and give an empty string instead of a read
// outside the table.
bool validIndex(int appIdx) { return appIdx >= 1 && appIdx <= kAccounts; }

} // namespace

QString ProductCaption(int appIdx) {
    return validIndex(appIdx) ? QString::fromLatin1(kProducts[appIdx - 1].caption) : QString();
}

QString ProductLogName(int appIdx) {
    return validIndex(appIdx) ? QString::fromLatin1(kProducts[appIdx - 1].logName) : QString();
}

// The strings come back still wrapped; FetchBalances unwraps them with the investor's prefix.
// Index 1 has a pair as well: LoadValues values that account from the wallet table, but the detail
// grid reads its coins with this pair.
RKey KeyOf(const RInvestor& i, int appIdx) {
    switch (appIdx) {
    case AutomatedTrading: return {i.AK, i.SR};
    case RegularSaving: return {i.AK_RS_ROnly, i.SC_RS_ROnly};
    case FreeTrading: return {i.AK_FT_ReadTrade, i.SC_FT_ReadTrade};
    case SafeBox: return {i.AK_SF_ReadTrade, i.SC_SF_ReadTrade};
    case SwapBalance: return {i.AK_SB_ReadTrade, i.SC_SB_ReadTrade};
    case DepositDistribution: return {i.AK_DD_ReadTrade, i.SC_DD_ReadTrade};
    case ConsumerAccount: return {i.AK_CA_ReadTrade, i.SC_CA_ReadTrade};
    default: return {};
    }
}

// ---- Automated trading -----------------------------------------------------------

Decimal AutomatedTradingFeePercent() { return Decimal::fromRaw(Decimal::unit() / 4); }  // 0.25

// Two legs each cost the fee, while BTC itself pays it just once. With f = 0.9975, 2 coins at a
// bid of 0.1 BTC give 0.1995 BTC, and at 40000 USD per BTC that is 40000 * 0.9975 * 0.1995 =
// 7960.05.
RAccountBalance Calculate_AccountBalance(const QList<WalletRow>& wallets, const TTickers& tickers,
                                         const exchange::Listing& listed) {
    const Decimal f = (Decimal(100) - AutomatedTradingFeePercent()) / Decimal(100);
    RAccountBalance r;
    Decimal btc;
    for (const WalletRow& w : wallets) {
        const QString coin = w.coin.trimmed().toUpper();
        // BTC has no market against itself: it counts at its own amount.
        if (coin == kBtc) {
            btc += w.balance;
            continue;
        }
        if (w.balance.isZero()) continue;  // nothing held: no price needed
        const std::optional<Decimal> bid = exchange::PriceForValue(tickers, coin + QStringLiteral("-BTC"), listed);
        if (!bid) return r;  // a price not read: no value, never a part of it
        btc += *bid * f * w.balance;
    }
    // Each currency is filled on its own, so a missing BTC-EUR price still leaves inUSD usable.
    // The bid is needed even when the BTC sum is zero, unlike in Calc.
    if (const auto usd = exchange::PriceForValue(tickers, QStringLiteral("BTC-USD"), listed)) r.inUSD = (*usd * f * btc).roundTo(2);
    if (const auto eur = exchange::PriceForValue(tickers, QStringLiteral("BTC-EUR"), listed)) r.inEUR = (*eur * f * btc).roundTo(2);
    return r;
}

// The table name is put into the statement text because SQL parameters can carry values but not
// identifiers; the investor key is bound.
WalletRead ReadWallets(const db::ConnectionPtr& connection, const QString& table, const QString& investorKey) {
    WalletRead result;
    db::Query q(connection, QStringLiteral("Select c3, c5 from %1 where c9=?").arg(table));
    q.bind(investorKey);
    q.exec();
    while (q.next()) {
        const auto balance = Decimal::parse(Decipher(q.text(1)).trimmed());
        if (!balance) {
            // Reading goes on after a bad row, but the status is not set back, so a caller must
            // check it before using the rows. LoadValues then drops the whole result rather than
            // value a part of the wallet.
            result.status = WalletStatus::BadRow;
            continue;
        }
        result.rows.append({Decipher(q.text(0)), *balance});
    }
    return result;
}

// ---- Exchange accounts ---------------------------------------------------------------

std::optional<Decimal> Calc(const TBalances& balances, const TTickers& tickers, const QString& bankCurrency,
                            const exchange::Listing& listed) {
    const QString bank = bankCurrency.trimmed().toUpper();
    // Both prices are looked up ahead of the loop, but their absence counts just where a holding
    // needs them. An account with nothing but its bank currency is valued even if neither was
    // read.
    const std::optional<Decimal> bankBid = exchange::PriceForValue(tickers, kBtc + QLatin1Char('-') + bank, listed);
    const std::optional<Decimal> usdEur = exchange::PriceForValue(tickers, QStringLiteral("USD-EUR"), listed);
    Decimal value;
    Decimal btc;
    // Records that some holding went through BTC, so the BTC price is needed at the end. It is set
    // even when a coin's bid is 0.
    bool throughBtc = false;
    for (const TBalance& b : balances) {
        const QString c = b.Currency.trimmed().toUpper();
        const Decimal a = b.Available;
        // A price is needed only for what is held; one not read gives no value.
        if (c == kCreditToken || a.isZero()) continue;
        if (c == kBtc) {
            btc += a;
            throughBtc = true;
        }
        if (c == bank) value += a;
        // USD-EUR is the price of one USD in EUR, so EUR is divided by it and USD multiplied. At
        // 0.80, 100 EUR become 125 USD and 100 USD become 80 EUR. The division needs the zero
        // check; the multiplication below gives 0 by itself.
        if (bank == kUsd && c == kEur) {
            if (!usdEur) return std::nullopt;
            if (!usdEur->isZero()) value += a / *usdEur;  // no such market: the other fiat adds nothing
        }
        if (bank == kEur && c == kUsd) {
            if (!usdEur) return std::nullopt;
            value += a * *usdEur;
        }
        if (c != kBtc && c != kUsd && c != kEur) {
            const std::optional<Decimal> bid = exchange::PriceForValue(tickers, c + QStringLiteral("-BTC"), listed);
            if (!bid) return std::nullopt;
            btc += *bid * a;
            throughBtc = true;
        }
    }
    if (!throughBtc) return value.roundTo(2);
    if (!bankBid) return std::nullopt;
    // Rounding comes once, after the sum, so no cents are lost per coin. With a USD bank, 0.1 BTC
    // at 50000 plus 200 USD gives 5200.00.
    return (*bankBid * btc + value).roundTo(2);
}

QList<QStringList> DetailRows(const TBalances& balances, bool showZero, const QString& search) {
    QList<QStringList> rows;
    // The search text is not trimmed, so a space typed in it must match too. Comparison is in
    // upper case, while the row keeps the exchange's own spelling.
    const QString needle = search.toUpper();
    for (const TBalance& b : balances) {
        const QString c = b.Currency.toUpper();
        if (c == kCreditToken) continue;
        if (!showZero && (b.Available.isZero() || b.Available.isNegative())) continue;
        if (!needle.isEmpty() && !c.contains(needle)) continue;
        rows.append({b.Currency, MyFloatToStr(b.Available)});
    }
    return rows;
}

// ---- The whole overview ------------------------------------------------------------

std::optional<QString> ValueText(const AccountValue& v) {
    // There is no default branch, so a compiler that checks enum switches can point out a status
    // added later. The return after the switch covers a value outside the enum.
    switch (v.status) {
    case ValueStatus::Inactive:
    case ValueStatus::NoKeysYet: return QStringLiteral("0.00");
    case ValueStatus::Valued: return MoneyText(v.value);
    case ValueStatus::Unavailable: return QStringLiteral("n/a");
    case ValueStatus::UnsupportedCurrency: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<Decimal> OverviewValues::total() const {
    Decimal sum;
    for (const AccountValue& a : accounts) {
        // The remaining statuses other than Valued carry a zero value, so they can be added
        // without a check.
        if (a.status == ValueStatus::Unavailable) return std::nullopt;
        sum += a.value;
    }
    return sum;
}

std::optional<TBalances> FetchBalances(const RInvestor& investor, int appIdx) {
    const RKey key = KeyOf(investor, appIdx);
    const ApiKeyPair pair = UnwrapKeyPair(investor.prefix, key.ak, key.sc);
    // Without a usable pair no request is sent. Callers that want "no keys" to mean "holds
    // nothing" must test for it first, since this answer looks the same as a failed read.
    if (pair.isEmpty()) return std::nullopt;
    TQuillmontApi api;
    TBalances balances = api.GetBalances(pair.key, pair.secret);
    // The status decides, not the list: an empty list with Ok is an account without coins.
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return balances;
}

OverviewValues LoadValues(const OverviewInput& input) {
    OverviewValues out;
    // Numbered before the early return below, because the window finds its labels by appIdx - 1
    // and would otherwise index with -1.
    for (int i = 1; i <= kAccounts; ++i) out.accounts[size_t(i - 1)].appIdx = i;

    bool anyActive = false;
    for (bool a : input.active) anyActive = anyActive || a;
    if (!anyActive) return out;

    // Stays empty when the request fails. Active accounts then end as Unavailable, apart from
    // those without keys, which need no price.
    std::optional<TTickers> tickers;
    {
        TQuillmontApi api;
        TTickers t = api.GetTickers();
        if (api.lastStatus() == exchange::CallStatus::Ok) tickers = std::move(t);
    }
    const QString bank = Decipher(input.investor.BankCurrency).trimmed().toUpper();

    for (int i = 1; i <= kAccounts; ++i) {
        AccountValue& v = out.accounts[size_t(i - 1)];
        if (!input.active[size_t(i - 1)]) continue;
        if (i != AutomatedTrading) {
            // Requested but without a key pair yet: the account holds nothing.
            const RKey key = KeyOf(input.investor, i);
            // Both halves must be missing; an account with just one of them goes on to
            // FetchBalances.
            if (key.ak.isEmpty() && key.sc.isEmpty()) {
                v.status = ValueStatus::NoKeysYet;
                continue;
            }
        }
        // The failing outcome is set first, so each plain continue below leaves the account
        // Unavailable without further code. A new exit must set another status if it means
        // something else.
        v.status = ValueStatus::Unavailable;
        if (!tickers) continue;
        // The try sits inside the loop, so an arithmetic error in one account leaves the others
        // valued.
        try {
            if (i == AutomatedTrading) {
                if (bank != kUsd && bank != kEur) {
                    v.status = ValueStatus::UnsupportedCurrency;
                    continue;
                }
                if (!input.connection) continue;
                WalletRead wallets;
                try {
                    wallets = ReadWallets(input.connection, input.walletTable, investor::investorKey(input.investor));
                } catch (const db::DbError&) {
                    continue;
                }
                if (wallets.status != WalletStatus::Read) continue;
                const RAccountBalance b = Calculate_AccountBalance(wallets.rows, *tickers, input.listed);
                const std::optional<Decimal> value = bank == kUsd ? b.inUSD : b.inEUR;
                if (!value) continue;  // a price the answer lacked: no value, and no total
                v.value = *value;
                v.status = ValueStatus::Valued;
            } else {
                const std::optional<TBalances> balances = FetchBalances(input.investor, i);
                if (!balances) continue;
                const std::optional<Decimal> value = Calc(*balances, *tickers, bank, input.listed);
                if (!value) continue;
                v.value = *value;
                v.status = ValueStatus::Valued;
            }
        } catch (const std::overflow_error&) {
            v.value = {};
            v.status = ValueStatus::Unavailable;
        } catch (const std::domain_error&) {
            v.value = {};
            v.status = ValueStatus::Unavailable;
        }
    }
    return out;
}

QString MoneyText(const Decimal& value) { return FormatFixed(value, 2); }

QList<PiePoint> PiePoints(const OverviewValues& values) {
    QList<PiePoint> points;
    // Callers get either seven points or none.
    if (!values.total()) return points;
    double sum = 0;
    for (const AccountValue& a : values.accounts) {
        PiePoint p;
        p.x = a.appIdx;
        const bool valued = a.status == ValueStatus::Valued;
        // A pie cannot draw a negative slice, so a negative worth counts 0 here, while the legend
        // text keeps the real amount.
        p.value = valued ? qMax(0.0, a.value.toDouble()) : 0.0;
        p.label = ProductCaption(a.appIdx);
        p.legend = p.label + QStringLiteral(": ") + MoneyText(valued ? a.value : Decimal());
        sum += p.value;
        points.append(p);
    }
    for (PiePoint& p : points) {
        // A second pass, since a share needs the finished sum. Values of 950 and 50 give 0.95 and
        // 0.05, and just the first reaches the label limit. The test on sum avoids 0 / 0 when the
        // accounts are all empty.
        p.share = sum > 0 ? p.value / sum : 0.0;
        p.labelOnSlice = p.value > 0 && p.share >= kSliceLabelShare;
    }
    return points;
}

QString SharesNote(const OverviewValues& values) {
    if (values.total()) return {};
    QStringList names;
    for (const AccountValue& a : values.accounts)
        if (a.status == ValueStatus::Unavailable) names << ProductCaption(a.appIdx);
    // Three names join as "Free trading, Safe box and Swap balance". The list has at least one
    // name here, because the total is missing just when some account is Unavailable.
    const QString listed = names.size() > 1
                               ? names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last()
                               : names.value(0);
    return (names.size() > 1 ? QStringLiteral("No shares while the values of ") : QStringLiteral("No shares while the value of ")) +
           listed + QStringLiteral(" could not be read.");
}

} // namespace overview
