/*
 * Answers a caller's questions about a coin: may it be withdrawn, what its market row says, what
 * an amount is worth in another coin, and which deposit address can be shown. Much of the logic
 * sits in functions that work only on the lists passed in. Thin overloads beside them take a
 * snapshot of the shared caches or program state, or call the exchange API, and then delegate.
 * Conversions run through BTC, with the fee taken on each leg. Address functions share one test,
 * IdentityNotRead, which holds back an address whose coin type or required tag is unknown.
 */
#include "exchange/coin_helpers.h"

#include "core/database.h"
#include "core/keys.h"
#include "core/refresh_workers.h"
#include "exchange/exchange_caches.h"
#include "exchange/quillmont_api.h"

#include <QStringList>

#include <optional>
#include <stdexcept>

// ---- Withdrawal control ----------------------------------------------------------

QString WithdrawalControl(const TCurrencies& currencies, const RShortCuts& markers, const QString& Symbol) {
    return exchange::WithdrawalRules(currencies.GetCurrency(Symbol), {markers.Memo, markers.PingPong, markers.Pooled},
                                     exchange::WithdrawalRuleMode::Strict, exchange::PooledWording::MainWindow);
}

QString WithdrawalControl(const QString& Symbol) {
    // A refusal from the currencies cache comes first and is returned word for word; the coin's
    // own rules are consulted only when that text is empty.
    if (const QString refusal = exchange::CurrenciesRefusal(exchange::ExchangeCaches::current()); !refusal.isEmpty())
        return refusal;
    return WithdrawalControlAsRead(Symbol);
}

// Skips the cache refusal that WithdrawalControl(Symbol) starts with, and judges by whatever the
// currency list holds now.
QString WithdrawalControlAsRead(const QString& Symbol) {
    const auto currencies = exchange::ExchangeCaches::current().CurrencyList.snapshot();
    const auto markers = ProgramState::current().sc.snapshot();
    return WithdrawalControl(*currencies, *markers, Symbol);
}

// ---- Market rows -----------------------------------------------------------------

namespace {

// The first market row of base and quote coin, if any.
std::optional<RDBMarket> coinHelperMarketRow(const TDBMarketList& rows, const QString& mainC, const QString& quoteC) {
    // An empty coin names no market (the look-up would take it as "any").
    if (mainC.isEmpty() || quoteC.isEmpty()) return std::nullopt;
    const RDBMarket row = refresh::GetDBMarket(rows, mainC, quoteC, {}, {}, {});
    if (row.c1.isEmpty()) return std::nullopt;  // the empty record
    return row;
}

// Only a result of exactly 1 counts as connected.
bool coinHelperWindowGuard() { return db::Database::instance().CheckConnection() == 1; }

}  // namespace

// No connection, no matching row and an unreadable c4 all give the same default Decimal, so the
// caller cannot tell them apart.
Decimal GetMinTradeSize(const TDBMarketList& rows, bool connected, const QString& mainC, const QString& quoteC) {
    if (!connected) return {};
    const auto row = coinHelperMarketRow(rows, mainC, quoteC);
    if (!row) return {};
    try {
        return MyStrToFloat(row->c4);
    } catch (const ConversionError&) {
        return {};  // a minimum the service wrote badly counts as none
    }
}

Decimal GetMinTradeSize(const QString& mainC, const QString& quoteC) {
    // The guard has passed by the time the other overload is called, hence the fixed true below.
    if (!coinHelperWindowGuard()) return {};
    const auto rows = ProgramState::current().DBMarketList.snapshot();
    return GetMinTradeSize(*rows, true, mainC, quoteC);
}

// "OFFLINE" stands both for a lost connection and for a pair without a row; the c9 of a row that
// is found is returned unchanged, even when empty.
QString GetMarketAlert(const TDBMarketList& rows, bool connected, const QString& mainC, const QString& quoteC) {
    const QString offline = QStringLiteral("OFFLINE");
    if (!connected) return offline;
    const auto row = coinHelperMarketRow(rows, mainC, quoteC);
    return row ? row->c9 : offline;
}

QString GetMarketAlert(const QString& mainC, const QString& quoteC) {
    if (!coinHelperWindowGuard()) return QStringLiteral("OFFLINE");
    const auto rows = ProgramState::current().DBMarketList.snapshot();
    return GetMarketAlert(*rows, true, mainC, quoteC);
}

// ---- Conversion between coins -------------------------------------------------------

std::optional<Decimal> CALCULATE_Ammount(const TTickers& tickers, const QString& Sell_Coin, const Decimal& Sell_ammount,
                                         const QString& Buy_Coin, const Decimal& Fee) {
    const QString btc = QStringLiteral("BTC");
    const QString sell = Sell_Coin.toUpper();
    const QString buy = Buy_Coin.toUpper();
    try {
        // The share left after a fee in percent: a Fee of 0.25 gives 0.9975. Selling 10 coins at a
        // bid of 0.02 makes 0.1995 BTC; buying at an ask of 0.05 then gives 3.99 * 0.9975 =
        // 3.980025.
        const Decimal e = (Decimal(100) - Fee) / Decimal(100);
        // Sell leg: the amount's value in BTC.
        Decimal a = Sell_ammount;
        // BTC needs no sell leg, so selling it costs one fee instead of two, and BTC to BTC
        // returns the amount untouched.
        if (sell != btc) {
            const exchange::Figure bid = tickers.GetTicker(sell + QStringLiteral("-BTC")).BidRate;
            // A missing or zero bid means no price, which is reported as no result and not as an
            // amount of zero.
            if (!bid || bid->isZero()) return std::nullopt;
            a = *bid * Sell_ammount * e;
        }
        // Buy leg: BTC is the sell leg's value itself.
        if (buy == btc) return a;
        const exchange::Figure ask = tickers.GetTicker(buy + QStringLiteral("-BTC")).AskRate;
        // Also keeps the division below from dividing by zero.
        if (!ask || ask->isZero()) return std::nullopt;
        return (a / *ask) * e;
    } catch (const std::overflow_error&) {
        return std::nullopt;
    } catch (const std::domain_error&) {
        return std::nullopt;
    }
}

std::optional<Decimal> CALCULATE_Ammount(const QString& Sell_Coin, const Decimal& Sell_ammount, const QString& Buy_Coin,
                                         const Decimal& Fee) {
    TQuillmontApi api;
    const TTickers tickers = api.GetTickers();
    // The status belongs to this api object and describes its latest call, so it is checked before
    // the tickers are used. A failed read and a missing price both end as nullopt.
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return CALCULATE_Ammount(tickers, Sell_Coin, Sell_ammount, Buy_Coin, Fee);
}

// BTC is worth 1 of itself without a ticker look-up. Unlike the conversions, a zero rate is passed
// on as it is, so callers must check for it before dividing.
exchange::Figure BtcBidOf(const TTickers& tickers, const QString& coin) {
    if (coin.compare(QLatin1String("BTC"), Qt::CaseInsensitive) == 0) return Decimal(1);
    return tickers.GetTicker(coin.toUpper() + QStringLiteral("-BTC")).BidRate;
}

exchange::Figure BtcAskOf(const TTickers& tickers, const QString& coin) {
    if (coin.compare(QLatin1String("BTC"), Qt::CaseInsensitive) == 0) return Decimal(1);
    return tickers.GetTicker(coin.toUpper() + QStringLiteral("-BTC")).AskRate;
}

bool IsFiatCurrency(const QString& coin) {
    return coin.compare(QLatin1String("EUR"), Qt::CaseInsensitive) == 0 ||
           coin.compare(QLatin1String("USD"), Qt::CaseInsensitive) == 0;
}

std::optional<Decimal> BtcForFiat(const Decimal& amount, const exchange::Figure& ask, const Decimal& Fee) {
    if (!ask || ask->isZero()) return std::nullopt;
    try {
        // 1000 in fiat at an ask of 50000 with a Fee of 0.25 gives 0.02 * 0.9975 = 0.01995 BTC.
        return (amount / *ask) * ((Decimal(100) - Fee) / Decimal(100));
    } catch (const std::overflow_error&) {
        return std::nullopt;
    } catch (const std::domain_error&) {
        return std::nullopt;
    }
}

std::optional<Decimal> CALCULATE_AmmountFromFiat(const TTickers& tickers, const QString& Sell_Coin,
                                                 const Decimal& Sell_ammount, const QString& Buy_Coin,
                                                 const Decimal& Fee) {
    if (!IsFiatCurrency(Sell_Coin)) return CALCULATE_Ammount(tickers, Sell_Coin, Sell_ammount, Buy_Coin, Fee);
    // The fiat ticker is named the other way round, BTC first, so its rate is fiat per BTC and the
    // amount is divided by the ask instead of multiplied by a bid.
    const exchange::Figure ask = tickers.GetTicker(QStringLiteral("BTC-") + Sell_Coin.toUpper()).AskRate;
    const std::optional<Decimal> btc = BtcForFiat(Sell_ammount, ask, Fee);
    if (!btc) return std::nullopt;
    // The buy leg from BTC, as CALCULATE_Ammount takes it.
    return CALCULATE_Ammount(tickers, QStringLiteral("BTC"), *btc, Buy_Coin, Fee);
}

// ---- Deposit address ------------------------------------------------------------------

std::optional<bool> TagNeeded(const exchange::Identity& coinType, const exchange::CoinTypeMarkers& markers) {
    // No value means the coin type is unknown, which callers must keep apart from "no tag needed".
    if (!coinType) return std::nullopt;
    // The empty check matters because every string contains the empty string: without it, a blank
    // marker would make each coin need a tag.
    return !markers.Memo.isEmpty() && coinType->toUpper().contains(markers.Memo.toUpper());
}

std::optional<bool> CoinNeedsTag(const QString& symbol) {
    const auto currencies = exchange::ExchangeCaches::current().CurrencyList.snapshot();
    const auto sc = ProgramState::current().sc.snapshot();
    return TagNeeded(currencies->GetCurrency(symbol.toUpper()).CoinType, {sc->Memo, sc->PingPong, sc->Pooled});
}

// An empty text means nothing is missing. An unknown coin type is reported first, since the need
// for a tag cannot be judged without it.
QString IdentityNotRead(const TAddress& address, const std::optional<bool>& tagNeeded) {
    if (!tagNeeded) return exchange::kCoinTypeNotRead;
    // A missing tag matters only when there is an address for it to belong to; a record without an
    // address passes.
    if (*tagNeeded && !address.cryptoAddress.trimmed().isEmpty() && address.cryptoAddressTag.trimmed().isEmpty())
        return kTagNotRead;
    return {};
}

QString IdentityNotRead(const TAddress& address, const QString& coin) {
    return IdentityNotRead(address, CoinNeedsTag(coin.isEmpty() ? address.currencySymbol : coin));
}

TAddresses WholeIdentities(const TAddresses& addresses) {
    TAddresses out;
    for (const TAddress& a : addresses)
        if (IdentityNotRead(a).isEmpty()) out.Add(a);
    return out;
}

// Each coin is named once, with the reason of its first incomplete address. Records without an
// address are skipped, as are those the filter rejects; a null filter accepts all.
QString LeftOutWord(const TAddresses& addresses, const std::function<bool(const TAddress&)>& shown) {
    QStringList coins, words;
    for (const TAddress& a : addresses) {
        if (a.cryptoAddress.trimmed().isEmpty() || (shown && !shown(a))) continue;
        const QString why = IdentityNotRead(a);
        if (why.isEmpty()) continue;
        const QString coin = a.currencySymbol.toUpper();
        if (coins.contains(coin)) continue;
        coins << coin;
        words << coin + (why == kTagNotRead ? QStringLiteral(" (deposit tag not read)") : QStringLiteral(" (coin type not read)"));
    }
    if (words.isEmpty()) return {};
    return QStringLiteral("Not listed: ") + words.join(QStringLiteral(", ")) + QLatin1Char('.');
}

RAddress PickAddress(const TAddresses& addresses, const QString& Currency) {
    const int i = addresses.FindFromBothEnds(
        [&](const TAddress& a) { return a.currencySymbol.compare(Currency, Qt::CaseInsensitive) == 0; });
    // The index is tested first, as a negative one must not reach the list. An incomplete address
    // comes back as an empty record, so it is never handed out without its required tag.
    if (i < 0 || !IdentityNotRead(addresses[i]).isEmpty()) return {};
    return {addresses[i].cryptoAddress, addresses[i].cryptoAddressTag};
}

// Does not look at the call status; a caller that must tell a failed read from a missing address
// needs ReadAddress.
RAddress PrintAddress(const QString& ap, const QString& sc, const QString& Currency) {
    TQuillmontApi api;
    return PickAddress(api.GetAddresses(ap, sc), Currency);
}

// No value means the read failed; an empty record inside means it succeeded but gave no usable
// address for the coin.
std::optional<RAddress> ReadAddress(const QString& ap, const QString& sc, const QString& Currency) {
    TQuillmontApi api;
    const TAddresses addresses = api.GetAddresses(ap, sc);
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    return PickAddress(addresses, Currency);
}

std::optional<TAddresses> ReadAddressesWhole(const QString& prefix, const QString& ak, const QString& sc,
                                             const QString& coin) {
    const ApiKeyPair pair = UnwrapKeyPair(prefix, ak, sc);
    if (pair.isEmpty()) return std::nullopt;
    TQuillmontApi api;
    TAddresses addresses = api.GetAddresses(pair.key, pair.secret);
    if (api.lastStatus() != exchange::CallStatus::Ok) return std::nullopt;
    // An incomplete identity for the requested coin rejects the whole list. Incomplete entries of
    // other coins stay in it, and with an empty coin nothing is checked, so callers filter with
    // WholeIdentities where that matters.
    if (!coin.isEmpty() && !IdentityNotRead(addresses.GetAddress(coin), coin).isEmpty()) return std::nullopt;
    return addresses;
}
