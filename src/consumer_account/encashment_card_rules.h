#pragma once
// The rules of the New encashment card as plain functions: the partners who
// allow the investor to encash (worker 47's read), the coins of the
// investor's own deposit addresses, the coin's figures, the fiat conversion
// of the order cards, the eight checks of Control_1_Encash, the values of a
// stored encashment, and the partner's permission checked again when the
// encashment is stored.
#include "consumer_account/consumer_account_records.h"
#include "consumer_account/payment_card_rules.h"
#include "consumer_account/payment_orders.h"
#include "core/database.h"
#include "core/numeric.h"
#include "exchange/exchange_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace consumer_account {

inline const QString kNobodyAllowsEncash = QStringLiteral("Nobody allowed You to encash. Controls disabled");
inline const QString kPartnerNoLongerAllows = QStringLiteral("This partner no longer allows encashment");
inline const QString kConfirmFirst = QStringLiteral("Check I CONFIRM AMOUNT checkbox to continiue");
inline const QString kFeeExplainedEncash =
    QStringLiteral("Total fee for withdrawal selected cryptocurrency from external account");
inline const QString kMinAmountExplainedEncash =
    QStringLiteral("Minimal quantity of selected cryptocurrency allowed to withdrawal from external account");

// ---- Partners who allow encashment ----------------------------------------------------

// Every partner link in which `ownCode` is the partner (c2) and whose owner
// allowed encashment (c4 = `tr`), in id order, with the owner's name,
// surname and company (GetEncasher on the same connection). `login` is the
// owner's plain login, `ReferalCode` the own code.
QList<RPartner94> EncashPartners(const db::ConnectionPtr& connection, const QString& partnersTable,
                                 const QString& investorsTable, const QString& ownCode, const QString& tr);

// Whether the owner of login key `payerKey` still lets `referralCode` encash.
bool EncashmentAllowed(const db::ConnectionPtr& connection, const QString& partnersTable, const QString& payerKey,
                       const QString& referralCode, const QString& tr);

// ---- Coins ------------------------------------------------------------------------------

// The investor's own deposit addresses that can be encashed into, in the
// exchange's order: no empty coin, no "EUR" or "USD", only coins that pass
// the lenient withdrawal rules on their CurrencyList record. Ids run from 0.
QList<RAddress94> EncasherAddresses(const TAddresses& addresses, const TCurrencies& currencyList,
                                    const exchange::CoinTypeMarkers& markers);

// ---- Figures ----------------------------------------------------------------------------

struct EncashFigures {
    Decimal blockchainFee;  // Fee_Glob_En
    Decimal serviceFee;     // Quillmont_fee_En
    Decimal feeAtLeast;     // "Fee >="
    Decimal minAmount;      // "Min amount : "
    Decimal min;            // "Min : "
};
// The payment card's figures over the coin's blockchain fee and the service fee.
EncashFigures FiguresOf(const Decimal& txFee, const Decimal& serviceFee);

// ---- Checks -----------------------------------------------------------------------------

struct EncashCheckInput {
    Decimal min;         // "Min : " as computed when the coin was chosen
    Decimal amount;
    Decimal feeAtLeast;  // the current "Fee >="
    Decimal minAmount;
    QString offlineLine;
    bool partnerListEmpty = false;
    bool currencyListEmpty = false;
    bool scheduled = false;
    bool feeUnpaid = false;
    // The deposit addresses could not be read: nothing is encashed
    // (kAddressesNotRead, also on a schedule).
    bool addressesNotRead = false;
    // The deposit addresses are being read: the commands wait for them, and
    // no coin is asked for meanwhile.
    bool addressesReading = false;
    // The coin's blockchain fee was not read: nothing is encashed with a fee
    // of 0 (kBlockchainFeeNotRead, also on a schedule).
    bool blockchainFeeNotRead = false;
    // The service fee was not worked out (a figure or price it needs was not
    // read): nothing is encashed with it (kFeeNotComputedMessage, also on a
    // schedule).
    bool feeNotComputed = false;
    // The shared reads the figures come from that fail now
    // (FiguresRefusals): nothing is encashed on them (also on a schedule).
    QStringList figuresNotCurrent;
};
struct EncashCheckOutcome {
    Decimal amount;  // a negative amount becomes 0
    QStringList messages;
    bool waiting = false;  // the addresses are being read: the commands wait for them
    bool commandsEnabled() const { return messages.isEmpty() && !waiting; }
};
// The eight rules in order; the schedule with a positive amount clears
// rules 1 to 6; the unpaid monthly fee and the figures and addresses not
// read always count.
EncashCheckOutcome Control_1_Encash(const EncashCheckInput& in);

// ---- Storing ----------------------------------------------------------------------------

// The card's part of a stored encashment, taken on the window thread.
struct EncashCardValues {
    RPartner94 partner;      // the chosen EncashIndexTable entry
    QString partnerShown;    // the partner box's text
    RAddress94 target;       // the chosen EncashAddress entry
    Decimal amount, blockchainFee, serviceFee;
    QString texts[5];
    QString templateName;
    bool repeat = false;
    RSchedule schedule;
    bool fiat = false;
    Decimal fiatQuantity;
    QString fiatMode, fiatCurrency;
};
// The order values of an encashment; the worker adds the names and the
// partner's deposit address it reads on its own connection.
OrderValues EncashOrderValues(const EncashCardValues& card, OrderMode mode);

// What the worker reads before it stores: the investor's own name (c18),
// the partner's full name (c42) and the partner's deposit address of the
// coin (c32, c33), read with his consumer-account pair.
struct EncashLookups {
    QString recipientName, fullName, fromAddress, fromTag;
    bool addressRead = true;  // false: the partner's deposit addresses could not be read
};
EncashLookups ReadEncashLookups(const db::ConnectionPtr& connection, const QString& investorsTable,
                                const QString& ownLoginKey, const QString& partnerKey, const QString& coin);

// Stores the encashment row of `v` (its payer v.payerKey, the referral code
// v.recipientCode) when the partner still allows it, checked inside the
// inserting transaction. An amount that is not above 0 is refused before
// anything is read or written (ZeroAmount).
StoreResult StoreEncashment(const db::ConnectionPtr& connection, const QString& ordersTable,
                            const QString& partnersTable, const RowValues& row, const OrderValues& v,
                            const QString& tr, const OrderGate& gate = {});

// The message after storing: the information of the kind for Stored, the
// partner's refusal, the zero amount of the kind, or the error.
struct StoreMessage {
    QString text;
    bool error = false;
};
StoreMessage MessageOf(const StoreResult& result, OrderKind kind, OrderMode mode);

} // namespace consumer_account
