/*
 * Turns a product code, the investor's login, bank currency and deposit address into the
 * enciphered text that a fiat deposit carries. FormDepositReference takes a snapshot of the
 * investor, has productAccount pick the stored key pair of the code, unwraps it for one address
 * request and passes the parts through depositReferenceText to Encipher. Login and bank currency
 * are held enciphered and are deciphered here before use.
 */
#include "exchange/deposit_reference.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "exchange/quillmont_api.h"

namespace deposits {

QString productName(const QString& code) {
    if (code == QLatin1String("FT")) return QStringLiteral("Free trading");
    if (code == QLatin1String("CA")) return QStringLiteral("Consumer account");
    if (code == QLatin1String("SB")) return QStringLiteral("Swap balance");
    if (code == QLatin1String("DD")) return QStringLiteral("Deposit distribution");
    if (code == QLatin1String("SF")) return QStringLiteral("Safe box");
    return {};
}

std::optional<ProductAccount> productAccount(const RInvestor& inv, const QString& code) {
    const QString name = productName(code);
    // The name doubles as the check of the code: a code without a name has no account.
    if (name.isEmpty()) return std::nullopt;
    ProductAccount a{code, name, inv.prefix, {}, {}};
    if (code == QLatin1String("FT")) {
        a.wrappedKey = inv.AK_FT_ReadTrade;
        a.wrappedSecret = inv.SC_FT_ReadTrade;
    } else if (code == QLatin1String("CA")) {
        a.wrappedKey = inv.AK_CA_ReadTrade;
        a.wrappedSecret = inv.SC_CA_ReadTrade;
    } else if (code == QLatin1String("SB")) {
        a.wrappedKey = inv.AK_SB_ReadTrade;
        a.wrappedSecret = inv.SC_SB_ReadTrade;
    } else if (code == QLatin1String("DD")) {
        a.wrappedKey = inv.AK_DD_ReadTrade;
        a.wrappedSecret = inv.SC_DD_ReadTrade;
    } else {
        // Reached by "SF" alone, since productName names no other remaining code. A code added
        // there needs its own branch above, or it would be given these keys.
        a.wrappedKey = inv.AK_SF_ReadTrade;
        a.wrappedSecret = inv.SC_SF_ReadTrade;
    }
    return a;
}

std::optional<ProductAccount> productAccount(const QString& code) {
    return productAccount(*ProgramState::current().Investor.snapshot(), code);
}

QString depositReferenceText(const QString& code, const QString& login, const QString& bankCurrency,
                             const QString& address) {
    // "FT", "anna", "EUR" and "X1" give "FT_anna_EUR_X1".
    return code + QLatin1Char('_') + login + QLatin1Char('_') + bankCurrency + QLatin1Char('_') + address;
}

QString depositReference(const QString& code, const QString& login, const QString& bankCurrency,
                         const QString& address) {
    return Encipher(depositReferenceText(code, login, bankCurrency, address));
}

QString FormDepositReference(const QString& code, TQuillmontApi& api, bool* read) {
    // Held for the whole call, so login, bank currency and keys belong to one investor even if the
    // program state is replaced during the request.
    const auto investor = ProgramState::current().Investor.snapshot();
    const QString bank = Decipher(investor->BankCurrency);
    QString address;
    if (read) *read = true;
    if (const auto account = productAccount(*investor, code)) {
        const ApiKeyPair keys = account->unwrap();
        address = api.GetAddresses(keys.key, keys.secret).GetAddress(bank).cryptoAddress;
        // The status is that of the latest call on `api`, so it is tested before anything else
        // uses the object.
        if (api.lastStatus() != exchange::CallStatus::Ok) {
            if (read) *read = false;
            return {};
        }
    }
    return depositReference(code, Decipher(investor->login), bank, address);
}

QString FormDepositReference(const QString& code, bool* read) {
    TQuillmontApi api;
    return FormDepositReference(code, api, read);
}

} // namespace deposits
