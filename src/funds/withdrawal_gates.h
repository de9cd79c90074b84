#pragma once
// The gates of a product withdrawal, read again when its request is claimed.
// The opener of each withdrawal window checks them before it mails the code
// (Withdraw), and the window stays open for as long as the investor likes:
// the verification, a blocked account, the product switched off, the
// administrator switch, a banned country, the monthly fee (free trading and
// the safe box), and the locks of the swap-balance and
// deposit-distribution accounts may all have turned meanwhile (another client,
// the service). The claim (withdrawal::RequestClaim) reads them in its own
// transaction, before any fee order: a gate that refuses stores nothing, buys
// nothing, and the investor reads the gate's own text.
#include "core/database.h"
#include "core/investor.h"
#include "platform/link.h"

#include <QString>

#include <functional>

namespace withdrawal {

// A lock of a product account that the products above keep (the
// swap-balance investor's confirmed statement, the deposit-distribution
// request), read on `connection` inside the claim through the guarded table:
// its refusal text, empty when the account is free.
using ProductLock = QString(const db::ConnectionPtr& connection, const QString& loginKey);
// The locks by product ("SB", "DD"), set at start-up by the products.
platform::LinkTable<ProductLock>& productLocks();

// The gates of a request of `product` ("FT", "SB", "DD", "SF") for
// `investor` of `coin`, read on `connection` in the claim's transaction, in
// this order: the product's lock, the verification, a blocked account, the
// product's availability, for a fiat coin (EUR, USD: a withdrawal to the
// investor's bank account) the fiat-withdrawal permission, the administrator
// switch, a banned country, the monthly fee (free trading and safe box). The
// first that refuses gives its text; empty when the request may go on.
QString claimRefusal(const db::ConnectionPtr& connection, const QString& product, const RInvestor& investor,
                     const QString& coin = {});

} // namespace withdrawal
