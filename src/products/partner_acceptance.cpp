/*
 * Follows up an accepted partner request with an announcement or a question, and leaves opening
 * the reverse request to the caller's callback.
 */
#include "products/partner_acceptance.h"

#include "platform/seams.h"

namespace partners {

void OfferReverseRequest(const RequestRow& row, const RInvDetails2& requester,
                         const std::function<void(const QString&, const QString&)>& openReverseRequest) {
    if (!row.c6.isEmpty()) {
        platform::ShowInfo(QStringLiteral("You have confirmed a both-sided relationship."));
        return;
    }
    // The question comes before the test of the callback, so an empty one only skips the opening.
    if (platform::Ask(QStringLiteral("You have confirmed a one-sided relationship. Do you want to activate it mutually?")) &&
        openReverseRequest)
        openReverseRequest(requester.display, row.c5);
}

} // namespace partners
