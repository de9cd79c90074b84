#pragma once
// The investor's gates as the tables hold them when a command acts: a window
// checks them when it opens or enables a command, from the state its workers
// last read, and the command reads them again here just before it sends an
// order or stores a request (another client, or the service, may have changed
// them meanwhile). Each read runs on the connection it is given: inside a
// writing transaction the caller passes `Guard::InTransaction`, and the read
// names its table through db::dialect::GuardedTable (on SQL Server the rows
// read stay locked to the end of the transaction). A failed statement throws
// db::DbError (inside a transaction the transaction rolls back whole). A gate
// column whose value is none of its markers (a blocked flag that deciphers to
// neither "true" nor "false", a switch neither on nor off, a text that is no
// enciphered text at all) is a gate not read: the reader throws gates::NotRead
// (a db::DbError, so that every caller that refuses on a failed read refuses
// on it too, with kNotRead), never a reading of "open".
#include "core/database.h"
#include "core/investor.h"
#include "shell/product_states.h"

#include <QString>

#include <functional>
#include <optional>

namespace gates {

enum class Guard { None, InTransaction };

// A gate column read, but holding none of its markers: the gate was not read.
// No statement failed: a caller inside a transaction may turn it into its
// refusal (kNotRead) and go on rolling back as for any refusal.
class NotRead : public db::DbError {
public:
    explicit NotRead(const QString& column);
};

// Whether the investor (login key as stored) is verified: his IsVerified
// column (c33) holds `tr`, the enciphered "true" marker. No row: false. A
// value that is no enciphered text: NotRead (any other state is "not verified").
bool verifiedNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr,
                 Guard guard = Guard::None);
// Whether the investor's account is blocked: his column c52 holds the
// enciphered "true" (the heartbeat's account control logs him out then); the
// enciphered "false": not blocked. Anything else (empty, garbled): NotRead.
bool blockedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard = Guard::None);
// The two gates of the account itself that every order and every request
// reads again: the verification, then a blocked account. The first
// refusal's text; empty when the command may act.
QString accountRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr,
                          Guard guard = Guard::None);
// Whether the investor's country (c7) is in the banned-country table. A
// country that is no enciphered text: NotRead.
bool bannedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard = Guard::None);
// Whether the service marked the account as of a banned country (c136
// "BannedCountry", which the heartbeat's account control reads: the
// automated-trading window hides "Withdraw selected" then). A value that is
// no enciphered text: NotRead.
bool bannedMarkNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard = Guard::None);
// Whether the administrator switch for withdrawals and payments (the
// settings row "M_TS9") is on. Every switch reads "tssOn" or "tssOff"; no row
// is off; any other value: NotRead.
bool withdrawalsOnNow(const db::ConnectionPtr& connection, Guard guard = Guard::None);
// Whether the consumer account's monthly fee of the server's month is paid:
// the investor's fee month (c115, c116) is that month or later, or he is the
// fee-exempt account. No row, or no month stored: false. A month or year
// that is no number, or a server clock that gives no month: NotRead.
bool feePaidNow(const db::ConnectionPtr& connection, const RInvestor& investor, Guard guard = Guard::None);

// Whether the investor may deposit fiat now: his bank currency (c77) is EUR
// and the EUR deposit switch ("M_TS23") is on, or USD and the USD switch
// ("M_TS24") is on (what the settings reload computes as CanFIATDeposit).
// No bank currency, or another: false. A currency that is no enciphered
// text: NotRead.
bool fiatDepositAllowedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard = Guard::None);
// The same for a fiat withdrawal ("M_TS25", "M_TS26": CanFIATWithdraw).
bool fiatWithdrawalAllowedNow(const db::ConnectionPtr& connection, const QString& loginKey, Guard guard = Guard::None);

// A settings switch ("M_TS14"): on or off; nullopt without a row. Any other
// value: NotRead.
std::optional<bool> switchNow(const db::ConnectionPtr& connection, const QString& key, Guard guard = Guard::None);
// A settings value, deciphered (a later row of the key wins); nullopt without a row.
std::optional<QString> settingNow(const db::ConnectionPtr& connection, const QString& key, Guard guard = Guard::None);
// A column ("c49") of the investor's row as stored; nullopt without a row.
std::optional<QString> investorColumnNow(const db::ConnectionPtr& connection, const QString& loginKey,
                                         const QString& column, Guard guard = Guard::None);

// Whether a product is available to the investor as the hub's menus show it
// ("enabled"): its switch in the settings is on and the investor's key for
// it is set (products::availability).
bool productAvailableNow(const db::ConnectionPtr& connection, products::MenuProduct product, const QString& loginKey,
                         Guard guard = Guard::None);

// The product of an account code ("FT", "CA", "SB", "DD", "SF", "RS", "AT",
// any case); nullopt for any other.
std::optional<products::MenuProduct> productOfAccount(const QString& account);

// The verification, a blocked account (accountRefusalNow), then the product's
// availability (kProductDisabled): the first refusal's text; empty when the
// command may act.
QString productRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr,
                          products::MenuProduct product, Guard guard = Guard::None);

// The gates of a deposit command (an address generated or copied, the bank
// details or the transfer message copied) of the product account `account`
// ("FT", "CA", "SB", "DD", "SF", and the regular-savings and
// automated-trading deposit instructions "RS", "AT") as the tables hold them
// when it acts: for a fiat deposit the fiat-deposit permission first, then
// the verification, a blocked account, the product's availability and, where
// `bannedCloses`, a banned country. The first refusal's text (kNotRead when a read failed);
// empty when the command may act. Read on the database's shared connection.
struct DepositGates {
    QString account;
    bool fiat = false;
    bool bannedCloses = false;
};
QString depositRefusalNow(const db::ConnectionPtr& connection, const QString& loginKey, const QString& tr,
                          const DepositGates& which);

// The texts of these gates, as the windows that check them say them.
inline const QString kNotVerified = QStringLiteral("Your account is not verificated. Can not continue.");
inline const QString kBlocked =
    QStringLiteral("Can not continue. Your account has been blocked. More info on Your email");
inline const QString kBanned = QStringLiteral("You are from banned country. Withdrawals are disabled.");
inline const QString kWithdrawalsOff =
    QStringLiteral("Withdrawal is temporary disabled by administrator. Try again later.");
inline const QString kFeeUnpaid = QStringLiteral("Monthly fee is not paid");
inline const QString kProductDisabled = QStringLiteral("Application disabled");
// As the deposit commands say them.
inline const QString kDepositNotVerified = QStringLiteral("Your account is not verificated. Can not continue");
inline const QString kBannedCountry = QStringLiteral("You are from banned country");
inline const QString kFiatDepositOff = QStringLiteral("Fiat deposit is not allowed at this time");
inline const QString kFiatWithdrawalOff = QStringLiteral("Fiat withdrawal is not allowed at this time");
// A gate that could not be read: the command does nothing.
inline const QString kNotRead =
    QStringLiteral("The state of your account could not be read. Nothing was sent. Try again later.");

// A command's gate (its refusal's text; empty: it may act; none: no gate)
// asked now, outside a transaction: a gate that throws was not read (kNotRead).
QString refusalNow(const std::function<QString()>& gate);
// Tells the investor why a gate refused: an error when it could not be read
// (kNotRead), otherwise the gate's own word.
void tellRefusal(const QString& refusal);

// A request's gate `gate` (its refusal's text; empty: it may act) asked in
// the request's writing transaction: a gate column that held none of its
// markers refuses with kNotRead (no statement failed, so the transaction
// just rolls back as for any refusal); a failed statement still throws.
template <class Gate>
QString refusalInTransaction(const Gate& gate) {
    try {
        return gate();
    } catch (const NotRead&) {
        return kNotRead;
    }
}

} // namespace gates
