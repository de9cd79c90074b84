/*
 * Carries an encashment from the card's choices to a stored order, as free functions that keep no
 * state between calls. EncashPartners and EncasherAddresses supply the partners and target coins,
 * FiguresOf derives the limits, and Control_1_Encash turns the entered values into messages that
 * block or free the commands. EncashOrderValues then copies the card into order values, while
 * ReadEncashLookups fetches the names and the partner's address. StoreEncashment checks the
 * permission once more as it inserts, and MessageOf words its result.
 */
#include "consumer_account/encashment_card_rules.h"

#include "core/cipher.h"
#include "core/keys.h"
#include "core/sql_dialect.h"
#include "exchange/coin_helpers.h"
#include "trading/market_checks.h"

namespace consumer_account {

QList<RPartner94> EncashPartners(const db::ConnectionPtr& connection, const QString& partnersTable,
                                 const QString& investorsTable, const QString& ownCode, const QString& tr) {
    QList<RPartner94> out;
    if (!connection || ownCode.isEmpty()) return out;
    // The table name is put into the text because a name cannot be bound; the two values are bound
    // in the order of the question marks, c2 then c4.
    db::Query q(connection, QStringLiteral("select id,c2,c3 from %1 where c2=? and c4=? order by id").arg(partnersTable));
    q.bind(ownCode).bind(tr);
    q.exec();
    struct Link {
        QString id, code, owner;
    };
    // The links are read to the end before the next loop, because GetEncasher works on this same
    // connection.
    QList<Link> links;
    while (q.next()) links.append({q.text(0), q.text(1), q.text(2)});
    for (const Link& l : links) {
        const REncasher e = GetEncasher(connection, investorsTable, l.owner);
        RPartner94 p;
        // c3 holds the enciphered login: GetEncasher takes it as stored, and only the login handed
        // to the card is deciphered.
        p.login = Decipher(l.owner);
        p.id = l.id;
        // The two spaces are added even around empty parts: "Ann", no surname and "Mills" give
        // "Ann  Mills" with a double space.
        p.name = e.name + QLatin1Char(' ') + e.surname + QLatin1Char(' ') + e.company;
        p.ReferalCode = l.code;
        out.append(p);
    }
    return out;
}

bool EncashmentAllowed(const db::ConnectionPtr& connection, const QString& partnersTable, const QString& payerKey,
                       const QString& referralCode, const QString& tr) {
    // An empty key or code counts as not allowed, and no query is run for it.
    if (!connection || payerKey.isEmpty() || referralCode.isEmpty()) return false;
    // Inside StoreEncashment's transaction this read guards the insert.
    db::Query q(connection, QStringLiteral("select id from %1 where c3=? and c2=? and c4=?")
                                .arg(db::dialect::GuardedTable(connection->driver(), partnersTable)));
    // The order here is c3, c2, c4, unlike EncashPartners, which binds c2 first; swapped values
    // would simply match no row.
    q.bind(payerKey).bind(referralCode).bind(tr);
    q.exec();
    return q.next();
}

QList<RAddress94> EncasherAddresses(const TAddresses& addresses, const TCurrencies& currencyList,
                                    const exchange::CoinTypeMarkers& markers) {
    QList<RAddress94> out;
    for (const auto& a : addresses) {
        const QString coin = a.currencySymbol;
        const QString upper = coin.toUpper();
        // Compared in upper case, so "eur" is left out as well, while the entry appended below
        // keeps the coin's own spelling.
        if (coin.isEmpty() || upper == QLatin1String("EUR") || upper == QLatin1String("USD")) continue;
        // The check answers with text, and every answer other than "true" leaves the coin out.
        if (trading::WithdrawalControlLite(currencyList.GetCurrency(upper), markers) != QLatin1String("true")) continue;
        // The id is the list's size before the append, so it counts kept entries and not source
        // positions: from EUR, BTC, ETH, with both coins passing, BTC gets 0 and ETH gets 1.
        out.append({QString::number(out.size()), coin, a.cryptoAddress, a.cryptoAddressTag});
    }
    return out;
}

// Both fees go through PaymentFigures, so the total, the minimum amount and the minimum follow the
// payment card's formulas without a second copy of them here.
EncashFigures FiguresOf(const Decimal& txFee, const Decimal& serviceFee) {
    PaymentFigures p;
    p.blockchainFee = txFee;
    p.serviceFee = serviceFee;
    EncashFigures f;
    f.blockchainFee = txFee;
    f.serviceFee = serviceFee;
    f.feeAtLeast = p.feeTotal();
    f.minAmount = p.minAmount();
    f.min = p.minimum();
    return f;
}

// The order of the steps matters: the clear() for a schedule drops what was added above it, so a
// rule that must also hold for schedules has to stand below it. With min 10, feeAtLeast 2 and
// minAmount 5, an amount of 6 brings both the minimum message (10 > 6) and the fee message (6 <
// 7); an amount of 8 brings only the first.
EncashCheckOutcome Control_1_Encash(const EncashCheckInput& in) {
    EncashCheckOutcome out;
    out.amount = in.amount.isNegative() ? Decimal() : in.amount;
    const Decimal amount = out.amount;
    if (in.min > amount) out.messages << QStringLiteral("Withdrawal amount from external account is lower then minimum required amount");
    if (amount.isZero()) out.messages << kZeroEncashment;
    if (!in.offlineLine.isEmpty()) out.messages << kOfflineNotice;
    if (amount < in.feeAtLeast + in.minAmount)
        out.messages << QStringLiteral("Withdrawal amount from external account < Fee + Min amount");
    if (in.partnerListEmpty) out.messages << QStringLiteral("Select Quillmont partner");
    if (in.currencyListEmpty && !in.addressesReading) out.messages << QStringLiteral("Select cryptocurrency");
    // A schedule with amount 0 keeps its messages, the zero amount among them.
    if (in.scheduled && amount > Decimal()) out.messages.clear();
    if (in.feeUnpaid) out.messages << QStringLiteral("Monthly fee is not paid. Account is limited");
    if (in.addressesNotRead) out.messages << kAddressesNotRead;
    if (in.blockchainFeeNotRead) out.messages << kBlockchainFeeNotRead;
    if (in.feeNotComputed) out.messages << kFeeNotComputedMessage;
    out.messages << in.figuresNotCurrent;
    out.waiting = in.addressesReading;
    return out;
}

OrderValues EncashOrderValues(const EncashCardValues& card, OrderMode mode) {
    OrderValues v;
    v.kind = OrderKind::Encashment;
    v.mode = mode;
    // Enciphered again because EncashmentAllowed compares this key with c3, the column
    // EncashPartners deciphered the login from.
    v.payerKey = Encipher(card.partner.login);
    v.payerLogin = card.partner.login;
    v.coin = card.target.Currency;
    v.amount = card.amount;
    v.blockchainFee = card.blockchainFee;
    v.serviceFee = card.serviceFee;
    v.toAddress = card.target.Address;
    v.toTag = card.target.Tag;
    for (int i = 0; i < 5; ++i) v.symbols[i] = card.texts[i];
    // For partners listed by EncashPartners this is the investor's own code: the partner pays, and
    // the investor is the recipient.
    v.recipientCode = card.partner.ReferalCode;
    v.repeat = card.repeat;
    v.schedule = card.schedule;
    v.templateName = card.templateName;
    v.payerName = card.partnerShown;
    v.fiat = card.fiat;
    v.fiatQuantity = card.fiatQuantity;
    v.fiatMode = card.fiatMode;
    v.fiatCurrency = card.fiatCurrency;
    return v;
}

EncashLookups ReadEncashLookups(const db::ConnectionPtr& connection, const QString& investorsTable,
                                const QString& ownLoginKey, const QString& partnerKey, const QString& coin) {
    EncashLookups l;
    const REncasher own = GetEncasher(connection, investorsTable, ownLoginKey);
    l.recipientName = own.name + QLatin1Char(' ') + own.surname + QLatin1Char(' ') + own.company;
    l.fullName = GetFullName(connection, investorsTable, partnerKey);
    db::Query q(connection, QStringLiteral("select c1,c69,c168,c169 from %1 where c1=?").arg(investorsTable));
    q.bind(partnerKey);
    q.exec();
    // Without an investor row or a key pair no address read is tried, so the address stays empty
    // and addressRead keeps its initial true; only a read that was tried and gave nothing sets it
    // to false.
    if (q.next()) {
        const ApiKeyPair pair = UnwrapKeyPair(q.text(1), q.text(2), q.text(3));
        if (!pair.isEmpty()) {
            const std::optional<RAddress> a = ReadAddress(pair.key, pair.secret, coin);
            l.addressRead = a.has_value();
            if (a) {
                l.fromAddress = a->Address;
                l.fromTag = a->Tag;
            }
        }
    }
    return l;
}

StoreResult StoreEncashment(const db::ConnectionPtr& connection, const QString& ordersTable,
                            const QString& partnersTable, const RowValues& row, const OrderValues& v,
                            const QString& tr, const OrderGate& gate) {
    if (!(v.amount > Decimal())) return {StoreStatus::ZeroAmount, 0};
    // The check uses the payer and code in `v` while the insert takes `row`, so both must describe
    // the same order. Stored returned from the lambda means only that the partner still allows it.
    return StoreOrder(connection, ordersTable, row, [&] {
        return EncashmentAllowed(connection, partnersTable, v.payerKey, v.recipientCode, tr)
                   ? StoreStatus::Stored
                   : StoreStatus::PartnerRefused;
    }, gate);
}

StoreMessage MessageOf(const StoreResult& result, OrderKind kind, OrderMode mode) {
    const OrderWording w = WordingOf(kind, mode);
    // There is no default label: NoConnection, Refused and any status without its own case end at
    // the general error text of the kind and mode.
    switch (result.status) {
    case StoreStatus::Stored: return {w.information, false};
    case StoreStatus::PartnerRefused: return {kPartnerNoLongerAllows, true};
    case StoreStatus::OverBalance: return {kOverBalance, true};
    case StoreStatus::ZeroAmount: return {kind == OrderKind::Payment ? kZeroPayment : kZeroEncashment, true};
    case StoreStatus::Busy: return {db::BusyText(), true};
    case StoreStatus::Gated:
    case StoreStatus::FiguresRefused: return {result.refusal, true};
    case StoreStatus::AddressNotRead: return {kAddressesNotRead, true};
    case StoreStatus::NoConnection:
    case StoreStatus::Refused: break;
    }
    return {w.error, true};
}

} // namespace consumer_account
