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
// the exchange cannot be reached, so the reference ends in "_").
QString FormDepositReference(const QString& code, TQuillmontApi& api);
QString FormDepositReference(const QString& code);

} // namespace deposits
