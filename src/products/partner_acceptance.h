#pragma once
// What follows the investor's acceptance of a partner request, shared by the
// partners window and the partner-requests window.
#include "products/partner_links.h"

#include <functional>

namespace partners {

// A both-sided relationship (`row.c6` set) is only announced; for a one-sided
// one the investor is asked whether to activate it mutually, and on "yes"
// `openReverseRequest` gets the requester's name and `row.c5`.
void OfferReverseRequest(const RequestRow& row, const RInvDetails2& requester,
                         const std::function<void(const QString&, const QString&)>& openReverseRequest);

} // namespace partners
