/*
 * Turns the result of a cancel call into an outcome, a text and an error flag, and shows that
 * text. The call status is judged first; the HTTP status and the exchange's code count only when
 * it leaves the matter open. The overload taking the client reads what its last call left behind,
 * so it belongs right after the cancel, before that client is used again.
 */
#include "trading/order_cancel.h"

#include "platform/seams.h"

namespace trading {

CancelAnswer cancelAnswer(exchange::CallStatus status, int httpStatus, const QString& exchangeCode) {
    using exchange::CallStatus;
    // Trimmed because the comparisons below are exact, so a stray space would turn a known code
    // into a general refusal.
    const QString code = exchangeCode.trimmed();
    // The list the window shows after the cancel is read again from the
    // exchange: where the answer leaves the order's state open, it tells.
    const QString checkList = QStringLiteral(" The order may or may not be cancelled: check the open orders.");
    switch (status) {
    case CallStatus::Ok: return {CancelOutcome::Cancelled, {}, false};
    case CallStatus::Offline:
        return {CancelOutcome::NotSent, QStringLiteral("Internet connection failed. Can not cancel the order"), true};
    case CallStatus::TransportFailed:
        return {CancelOutcome::NoAnswer, QStringLiteral("The exchange did not answer the cancel.") + checkList, true};
    default: break;
    }
    // Both tests must hold before the text may say that nothing was cancelled. A refusal that is
    // not certain falls through to Uncertain.
    if (status == CallStatus::Refused && exchange::CertainRefusal(httpStatus, code)) {
        if (code == QLatin1String("ORDER_NOT_OPEN"))
            return {CancelOutcome::NotOpen,
                    QStringLiteral("The order is no longer open: it was filled or cancelled meanwhile. Nothing was cancelled"),
                    false};
        if (code == QLatin1String("ORDER_DOES_NOT_EXIST"))
            return {CancelOutcome::UnknownOrder, QStringLiteral("The exchange does not know the order. Nothing was cancelled"),
                    true};
        // The code is filled in last, so a percent sign inside it is not taken for a place marker.
        return {CancelOutcome::Refused,
                QStringLiteral("The exchange refused to cancel the order (status %1, %2). Nothing was cancelled").arg(httpStatus).arg(code),
                true};
    }
    // A status of 0 or less means there is no number to show.
    const QString answered = httpStatus > 0 ? QStringLiteral("The exchange answered the cancel with status %1.").arg(httpStatus)
                                            : QStringLiteral("The exchange's answer to the cancel could not be read.");
    return {CancelOutcome::Uncertain, answered + checkList, true};
}

CancelAnswer cancelAnswer(const TQuillmontApi& api) {
    return cancelAnswer(api.lastStatus(), api.lastHttpStatus(), api.lastErrorCode());
}

void tellCancelAnswer(const CancelAnswer& answer) {
    if (answer.text.isEmpty()) return;
    if (answer.error) platform::ShowError(answer.text);
    else platform::ShowInfo(answer.text);
}

} // namespace trading
