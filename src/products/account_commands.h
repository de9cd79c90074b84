#pragma once
// The Balance card's Deposit and Withdraw commands of the product account
// windows, for the currency of the currency line. Both re-run the command
// states before acting (a refusal of the currency check holds even after the
// connection monitor re-enabled the commands).
#include "products/account_cards.h"

namespace account {

// Deposit: a coin opens the crypto deposit window; "EUR"/"USD" the fiat
// deposit window with the account's reference of the bank currency (none
// and "Deposit address is not available. Try again later" without an address).
void depositCommand(AccountCards& cards);
// Withdraw: the refusals in order, then the pending check on the account's
// withdrawal table (a second request in one coin is refused without a mail),
// then the code window for the account's withdrawal window.
void withdrawCommand(AccountCards& cards);

}  // namespace account
