#pragma once
// The destinations of the withdrawal windows: a partner's account at the
// exchange, an address-book entry, the bank account (fiat), one of the
// investor's own product accounts, or a typed external address. Each fills
// the window's address and tag fields (Edit1, Edit2), which the request
// stores. Registered at start-up as the windows' destination filler.
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "funds/partner_deposit_addresses.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

class WithdrawalWindow;

namespace withdrawal {

// A destination field holds at most this many characters; a longer text
// empties it.
inline constexpr int kDestinationLimit = 255;
QString limitDestination(const QString& text);

// One deposit address of a partner account in the withdrawn coin, under the
// name of the investor's link to that partner.
struct PartnerAddress {
    QString name, currency, address, tag;
};
// Which of the partner's accounts receives: the consumer account (c168/c169)
// or the free-trading account (c103/c104).
using PartnerAccount = funds::PartnerAccount;
// What the read of the partners' addresses gave: the addresses in the coin,
// and the partners whose addresses the exchange did not give (none of their
// addresses is offered; their link's caption, in the links' order).
struct PartnerAddresses {
    QList<PartnerAddress> addresses;
    QStringList notRead;
};
// For each link of `links` in order: the partner's deposit addresses
// (funds::PartnerDepositAddresses) and one item per address in `coin`
// (compared ignoring case). nullopt when a statement failed twice.
std::optional<PartnerAddresses> partnerAddresses(const db::ConnectionPtr& connection, const TPartnerList& links,
                                                 const QString& coin, PartnerAccount account);
// The partner box's note on that read: empty when it answered whole.
QString partnersNotReadText(const std::optional<PartnerAddresses>& read);

// The own-account products of the "My accounts" card, left to right.
enum class OwnProduct { ConsumerAccount, FreeTrading, SafeBox, SwapBalance, DepositDistribution };
inline constexpr int kOwnProducts = 5;
// The index into the window's key pairs of each own product.
int ownProductKeyIndex(OwnProduct p);
struct OwnProductState {
    bool enabled = false;
    bool locked = false;  // the lock picture shown
};
// The states of the five products for `investor`; `tr` the enciphered
// "true" marker, `exemptLoginKey` the fee-exempt account's login key.
std::array<OwnProductState, kOwnProducts> ownProductStates(const RInvestor& investor, const QString& tr,
                                                          const QString& exemptLoginKey);

// Whether the investor may withdraw fiat (CanFIATWithdraw is the enciphered "true").
bool fiatWithdrawalAllowed(const RInvestor& investor);
inline const QString kFiatNotAllowed = QStringLiteral("Fiat withdrawal is not allowed at this time");

// Fills `destination` of `window` (its card, the address and tag).
void fillDestination(WithdrawalWindow& window, int destination);

// The address-book entry the destination was filled from, as it was read:
// its id, coin, address and tag.
struct BookDestination {
    qint64 id = 0;
    QString coin, address, tag;
};
// The book entry `window`'s destination holds (the address book the last
// destination command, its current row's entry read); nothing for any other
// destination or none.
std::optional<BookDestination> bookDestination(WithdrawalWindow& window);
enum class BookEntryCheck {
    Unchanged,   // the entry still names the coin, address and tag shown
    Gone,        // no entry of the investor has that id any more
    Changed,     // its coin, address or tag differ from those shown
    Unreadable,  // it could not be read
};
// The entry read again by its id and owner (`loginKey`) and compared with
// what the destination shows.
BookEntryCheck checkBookEntry(const db::ConnectionPtr& connection, const QString& loginKey,
                              const BookDestination& shown);
// What the investor reads when Send found the entry other than shown
// (nothing is sent); empty for Unchanged.
QString bookEntryText(BookEntryCheck check);
// The book card read again as the entries stand, keeping the current entry by
// its id: the destination is that entry as it is now, or none when it is no
// longer listed.
void showBookAsItStands(WithdrawalWindow& window);

// Registers fillDestination as the withdrawal windows' destination filler.
void registerWithdrawalDestinations(db::Database& database);

} // namespace withdrawal
