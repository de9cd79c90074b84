#pragma once
// The "Deposit for automated trading" page of the automated-trading options
// window (TFrame38, hosted as Frame381): the deposit address of the service's
// preferred cryptocurrency on the investor's main exchange account, and for
// fiat money the service's bank account with the payment reference and the
// investor's own bank account.
#include "analytics/option_page_parts.h"
#include "exchange/exchange_records.h"
#include "platform/read_only_text.h"

class QTabWidget;
class QTimer;

// The address field's and the reference's word while the account's addresses could not be read.
namespace atopt {
inline const QString kAddressNotRead = QStringLiteral("The deposit address could not be read. Try again later.");

// The deposit address of `coin` on the account of the stored key pair, read
// on any thread: generated when the account has none yet (`told`: the
// generation's own message shown), never over a list not read (`read`
// false) nor over an identity not read (`notRead` says why; no address).
struct CryptoDepositAddress {
    QString coin;
    bool read = false;
    QString notRead;
    TAddress address;
};
CryptoDepositAddress ReadCryptoDepositAddress(const QString& prefix, const QString& ak, const QString& sc,
                                              const QString& coin, bool told);
} // namespace atopt
// The Deposit card's refusal while automated trading runs (deposits not enabled).
inline const QString kDepositWhileRunning = QStringLiteral("Can not deposit now. Automated trading is running");

class TFrame38 : public QWidget {
public:
    explicit TFrame38(atopt::PageContext context, QWidget* parent = nullptr);

    QLabel* Label5 = nullptr;          // minimum deposit by tier
    QTabWidget* PageControl1 = nullptr;   // "Crypto", "Fiat"
    QTabWidget* PageControl2 = nullptr;   // "Deposit account", "My bank account"
    QLabel* Label2 = nullptr;          // "Default cryptocurrency : " + symbol
    platform::ReadOnlyText* Edit3 = nullptr; // deposit address
    platform::ReadOnlyText* Edit4 = nullptr; // deposit tag
    QWidget* Panel1 = nullptr;         // hidden: "Try again later. Product configuration is not complete."
    QWidget* Panel2 = nullptr;         // hidden: "Fiat deposit is not allowed"
    platform::ReadOnlyText* RichEdit1 = nullptr; // "MESSAGE" (payment reference)
    platform::ReadOnlyText* RichEdit2 = nullptr; // "IBAN"
    platform::ReadOnlyText* RichEdit3 = nullptr; // "SWIFT CODE"
    platform::ClickLabel* information = nullptr;   // beside "MESSAGE"
    QList<platform::ClickLabel*> copyPictures;    // address, tag, IBAN, SWIFT, message
    QList<platform::IconLabel*> ticks;             // the tick beside each
    QList<QLabel*> ownBank;            // "Name : " ... "Beneficiary : " lines

    // Fills the crypto tab (address generated only when the account has none;
    // `told`: the generation's own message shown). The addresses are read off
    // the window thread: the tab shows at once, the address when it is read.
    void FillCrypto(bool told = true);
    // The deposit account tab: the payment reference is formed from the
    // address read off the window thread.
    void TabSheet3Show();
    void TabSheet4Show();
    // The gates the card was opened under, as the tables hold them when a
    // copy command acts: deposits enabled (automated trading not running),
    // then for the bank details (`fiat`) the fiat-deposit permission, the
    // verification, a blocked account and the product's availability
    // (gates::depositRefusalNow). Its text refuses the copy; empty: it acts.
    QString refusalNow(bool fiat) const;

    // While the crypto tab shows an address that could not be read (or not
    // whole), or the deposit account's tab no message for an address that
    // could not be read, each tick reads the addresses again off the window
    // thread; once they answer, the tab is filled as its showing fills it.
    QTimer* cryptoFollowTimer = nullptr;
    QTimer* referenceFollowTimer = nullptr;

private:
    // The crypto tab with the address read; the deposit account's tab with
    // the addresses a read answered (none: read here). Neither reads else.
    void showCrypto(const atopt::CryptoDepositAddress& address);
    void showReference(const std::optional<TAddresses>& readAddresses);
    workers::WindowRead* cryptoRead_ = nullptr;
    workers::WindowRead* referenceRead_ = nullptr;

private:
    atopt::PageContext ctx_;
    bool cryptoUnread_ = false, referenceUnread_ = false;
};
