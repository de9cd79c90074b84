/*
 * Turns cached market rows, stored settings and exchange answers into the values and texts that
 * the deposit, autotrade and fee cards show. Callers pass in what a function needs and nothing is
 * kept between calls; only the minimal-deposit read and the autotrade store go to the database. A
 * price or minimum that could not be read comes back as nullopt or an empty text, which callers
 * must test for. The autotrade target functions share one index layout, with two fiat entries
 * ahead of the markets, so they have to change together.
 */
#include "consumer_account/deposit_rules.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "exchange/coin_helpers.h"
#include "exchange/deposit_reference.h"
#include "funds/crypto_deposit_window.h"

#include <QRegularExpression>

namespace consumer_account {

QStringList cryptoDepositCoins(const TDBMarketList& markets, const QString& tr) {
    QStringList coins{QStringLiteral("BTC")};
    // Without this return, an empty marker would equal the c10 of every row where that field is
    // blank and list those coins.
    if (tr.isEmpty()) return coins;
    for (const RDBMarket& m : markets)
        if (m.c3 == QLatin1String("BTC") && m.c10 == tr) coins << m.c2;
    return coins;
}

QString noticeWithOurName(const QString& notice, const QString& exchangeName) {
    // QString::replace matches an empty search text at every position, so the new name would be
    // inserted throughout the notice.
    if (exchangeName.isEmpty()) return notice;
    QString out = notice;
    out.replace(exchangeName, QStringLiteral("Quillmont"), Qt::CaseInsensitive);
    return out;
}

AddressView addressView(const std::optional<AddressAnswer>& answer, const std::optional<bool>& tagNeeded) {
    AddressView v;
    if (!answer) return v;
    if (!answer->ok) {
        v.notice = kAddressNotRead;  // no account without an address: its read failed
        return v;
    }
    // A coin whose type was not read, or an address without the tag its coin
    // needs: a deposit could be lost, no address at all.
    if (const QString notRead = IdentityNotRead(answer->address, tagNeeded); !notRead.isEmpty()) {
        v.notice = notRead;
        return v;
    }
    v.address = answer->address.cryptoAddress;
    // An ok answer can still carry an empty address, so the copy command follows the text and not
    // the ok flag.
    v.copyAddress = !v.address.isEmpty();
    v.tag = answer->address.cryptoAddressTag;
    v.tagRows = v.copyTag = v.askTag = !v.tag.isEmpty();
    return v;
}

// With no coin chosen both texts are empty and would compare equal, hence the separate test.
bool addressAnswerShown(const QString& asked, const QString& chosen) { return !asked.isEmpty() && asked == chosen; }

QString otherTokensWarning(const QString& coin) {
    QString out = kOtherTokensWarning;
    out.replace(QStringLiteral("XXX"), coin, Qt::CaseInsensitive);
    return out;
}

MinimalDeposits readMinimalDeposits(const db::ConnectionPtr& connection) {
    if (!connection) throw db::DbError(QStringLiteral("No connection to read the minimal deposits on"));
    MinimalDeposits out;
    db::Query q(connection,
                QStringLiteral("select c1, c2 from %1").arg(db::Schema::physicalName(QStringLiteral("MinDeposits"))));
    q.exec();
    // QHash::insert overwrites an existing key, so the contains test is what keeps the first row:
    // rows (X, 5) and (X, 7) leave 5.
    while (q.next())
        if (!out.contains(q.text(0))) out.insert(q.text(0), q.value(1).toString());
    return out;
}

// The lookup is case-sensitive, so a coin passed in another case than the table's c1 reads as "0".
QString minimalDeposit(const std::optional<MinimalDeposits>& minimums, const QString& coinUpper) {
    if (!minimums) return {};
    return minimums->value(coinUpper, QStringLiteral("0"));
}

QString paymentReference(const QString& login, const QString& bankCurrency, const QString& address) {
    if (address.isEmpty()) return {};
    return deposits::depositReference(QStringLiteral("CA"), login, bankCurrency, address);
}

FiatAccount fiatAccountFor(const ROptions& o, const QString& bankCurrency) {
    // The values fill FiatAccount by position, so this order must follow the order of its fields.
    FiatAccount a{Decipher(o.C_Name), Decipher(o.C_Add1), Decipher(o.C_Add2), Decipher(o.C_Add3),
                  Decipher(o.C_Add4), {}, {}};
    const QString bank = bankCurrency.toUpper();
    if (bank == QLatin1String("EUR")) {
        a.iban = Decipher(o.EUR_IBAN);
        a.bic = Decipher(o.EUR_SWIFTCODE);
    } else if (bank == QLatin1String("USD")) {
        a.iban = Decipher(o.USD_IBAN);
        a.bic = Decipher(o.USD_SWIFTCODE);
    }
    return a;
}

TargetList autotradeTargets(const TDBMarketList& markets, TargetSelection selection, const QString& bankCurrency,
                            const QString& tr) {
    TargetList list;
    // These two entries get no record in currencies, which keeps entries exactly two longer than
    // currencies.
    list.entries << QStringLiteral("EUR") << QStringLiteral("USD");
    const QString bank = bankCurrency.toUpper();
    for (const RDBMarket& m : markets) {
        if (m.c3 != QLatin1String("BTC")) continue;
        bool take = false;
        switch (selection) {
        case TargetSelection::All: take = true; break;
        case TargetSelection::Withdrawable: take = !tr.isEmpty() && m.c10 == tr; break;
        case TargetSelection::Recommended:
            if (bank == QLatin1String("EUR")) take = !tr.isEmpty() && m.c11 == tr;
            else if (bank == QLatin1String("USD")) take = !tr.isEmpty() && m.c12 == tr;
            break;
        }
        if (!take) continue;
        // The entry and its record are added in the same pass; skipping either one would shift the
        // notices of all later markets.
        list.entries << m.c2;
        TCurrency c;
        c.currencySymbol = m.c2;
        c.currencyNotice = m.c9;
        c.marketNotice = m.c8;
        list.currencies.Add(c);
    }
    return list;
}

int storedTargetIndex(const QStringList& entries, const QString& storedTarget) {
    if (storedTarget.isEmpty()) return 0;
    // The loop runs on after a match, so EUR, USD, X, X with X stored gives 3. A result of 0 may
    // mean EUR or a target no longer listed.
    int found = 0;
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i) == storedTarget) found = i;
    return found;
}

QPair<QString, QString> targetNotices(const TargetList& list, int index) {
    // Index 3 is record 1; the fiat indexes 0 and 1, and a -1 for no selection, turn negative and
    // return empty notices.
    const int record = index - 2;
    if (record < 0 || record >= list.currencies.Count()) return {};
    return {list.currencies[record].marketNotice, list.currencies[record].currencyNotice};
}

AutotradeStatus storeAutotradeDeposit(db::Database& database, const QString& investorsTable, const QString& loginKey,
                                      const QString& target, const QString& lastDepositId) {
    const QString c130 = target.isEmpty() ? QString() : Encipher(target);
    // The deposit id is dropped whenever the target is empty, even if one was passed, so switching
    // off clears both columns.
    const QString c131 = (target.isEmpty() || lastDepositId.isEmpty()) ? QString() : Encipher(lastDepositId);
    try {
        const db::ExecStatus s = database.Execute_SQL_4(
            QStringLiteral("update %1 set c130=?, c131=? where c1=?").arg(investorsTable), {c130, c131, loginKey});
        return s == db::ExecStatus::Done ? AutotradeStatus::Stored : AutotradeStatus::NoConnection;
    } catch (const db::DbError& e) {
        return e.timedOut() ? AutotradeStatus::Busy : AutotradeStatus::Failed;
    }
}

namespace {
std::optional<Decimal> priceOf(const TTickerList& tickers, const QString& symbol) {
    const exchange::Figure p = tickers.GetTicker(symbol).AskRate;
    // Callers divide by this price, so zero counts as missing.
    if (!p || p->isZero()) return std::nullopt;
    return p;
}
} // namespace

std::optional<Decimal> MF_CALCULATE_Ammount(const ROptions& options, const QString& bankCurrency,
                                             const TTickerList& tickers, const QString& currency,
                                             const Decimal& amount) {
    try {
        const Decimal f = Decimal::parse(Decipher(options.BTFee).trimmed()).value_or(Decimal());
        const Decimal k = (Decimal(100) - f) / Decimal(100);
        const auto r1 = priceOf(tickers, QStringLiteral("BTC-") + bankCurrency.toUpper());
        if (!r1) return std::nullopt;
        // With a fee of 1, an amount of 100 and an ask of 50000, k is 0.99 and b is 0.00198. At a
        // coin ask of 0.05 the result is 0.99 * 0.0396 = 0.039204: the fee is taken once per
        // conversion.
        const Decimal b = amount / *r1 * k;
        const QString coin = currency.trimmed().toUpper();
        // BTC returns before the second price lookup, which would otherwise ask for a BTC-BTC
        // ticker.
        if (coin == QLatin1String("BTC")) return RoundTo(b, -12);
        const auto r2 = priceOf(tickers, coin + QStringLiteral("-BTC"));
        if (!r2) return std::nullopt;
        return RoundTo(k * (b / *r2), -12);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool feeShortfall(const std::optional<Decimal>& required, const Decimal& available) {
    // The empty test must come first because it guards the dereference. A balance equal to the
    // requirement is enough.
    return !required || *required > available;
}

} // namespace consumer_account
