#pragma once
// The product accounts a deposit can go to and the message to recipient of a
// fiat deposit. Every opener of the fiat deposit window (free trading, the
// holdings window, the consumer account, swap balance, deposit distribution,
// safe box) forms the message with `FormDepositReference`, so the service
// can match each bank transfer to one product account.
#include "core/keys.h"

#include <QString>
#include <optional>

struct RInvestor;
class TQuillmontApi;

namespace deposits {

// One product account of the logged-in investor at the exchange.
struct ProductAccount {
    QString code;     // "FT", "CA", "SB", "DD", "SF"
    QString name;     // "Free trading", ...
    // The stored (wrapped) key pair and the enciphered prefix; unwrap just
    // before the call that needs them.
    QString prefix, wrappedKey, wrappedSecret;
    ApiKeyPair unwrap() const { return UnwrapKeyPair(prefix, wrappedKey, wrappedSecret); }
};

// The account of `code` for `investor`; nullopt for any other code.
std::optional<ProductAccount> productAccount(const RInvestor& investor, const QString& code);
// The same for the logged-in investor (the program state).
std::optional<ProductAccount> productAccount(const QString& code);
// "Free trading", "Consumer account", ... ; empty for an unknown code.
QString productName(const QString& code);

// The plain reference: code + "_" + login + "_" + bank currency + "_" + address.
QString depositReferenceText(const QString& code, const QString& login, const QString& bankCurrency,
                             const QString& address);
// The message to recipient: the reference under the column cipher.
QString depositReference(const QString& code, const QString& login, const QString& bankCurrency,
                         const QString& address);

// The message for the logged-in investor's account `code`: the login, the
// registered bank currency and the account's deposit address of that
// currency, asked of the exchange through `api` (empty when there is none or
// the account has no keys, so the reference ends in "_"). An address list the
// exchange did not give is no account without an address: `read` (when
// given) is set false then, and the caller forms nothing of the result.
QString FormDepositReference(const QString& code, TQuillmontApi& api, bool* read = nullptr);
// What the investor reads when no message could be formed that way.
inline const QString kAddressNotRead = QStringLiteral("The deposit address could not be read. Try again later.");
QString FormDepositReference(const QString& code, bool* read = nullptr);

} // namespace deposits
