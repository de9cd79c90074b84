/*
 * Moves an answered verification from the state its notice showed to its final state, and keeps
 * the session and the windows' icons in step. StoreDecision writes c33 only over the expected
 * value, then passes what the row now holds to FollowStoredState. States are compared as stored
 * strings, which relies on Encipher giving the same result for the same text.
 */
#include "onboarding/verification_decision.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "platform/window_base.h"
#include "shell/account_settings.h"
#include "shell/account_settings_window.h"
#include "shell/product_hub_window.h"

namespace verification {

// The value c33 must still hold for the notice's answer to count.
QString shownState(Decision decision) {
    return Encipher(decision == Decision::Accepted ? QStringLiteral("confirm_true") : QStringLiteral("confirm_false"));
}

// An accepted investor gets the TR marker; a rejected one returns to the request state and can
// apply again.
QString finalState(Decision decision, const RShortCuts& sc) {
    return decision == Decision::Accepted ? sc.TR : requestState();
}

// stateNow is filled only when the row was found and read; on NoConnection, NoRow, Failed and Busy
// it keeps the caller's value.
DecisionStatus StoreDecision(db::Database& database, ProgramState& state, Decision decision, QString* stateNow) {
    if (database.CheckConnection() != 1) return DecisionStatus::NoConnection;
    const QString login = state.Investor.snapshot()->login;
    const QString value = finalState(decision, *state.sc.snapshot());
    // An empty marker must never reach the row.
    if (value.isEmpty()) return DecisionStatus::Failed;   // markers not formed yet
    DecisionStatus status = DecisionStatus::Stored;
    QString now = value;
    try {
        // Written only over the decision the notice showed: another client
        // may have answered it already, or sent a new request since.
        switch (investor::writeOverShown(database.CON_4, login, QStringLiteral("c33"), value, shownState(decision), now)) {
        case investor::OverShown::Written: break;
        case investor::OverShown::NoRow: return DecisionStatus::NoRow;
        case investor::OverShown::NotShown:
            // Example for Accepted: if another client already wrote TR, now equals value and the
            // result is AlreadyStored; if the row holds "waiting" again, it is Moved.
            status = now == value ? DecisionStatus::AlreadyStored : DecisionStatus::Moved;
            break;
        }
    } catch (const db::DbError& e) {
        return e.timedOut() ? DecisionStatus::Busy : DecisionStatus::Failed;
    }
    // Runs for Moved too, so the session takes over the state found. Without forms, the icons are
    // left to the caller.
    FollowStoredState(state, nullptr, login, now);
    if (stateNow) *stateNow = now;
    return status;
}

QString requestState() { return Encipher(QStringLiteral("false")); }

QString stateNowText(const QString& stored, const QString& trMarker) {
    // The marker is compared as stored, before any deciphering. The empty test keeps an empty
    // state from matching a marker not formed yet and reading as approved.
    if (!trMarker.isEmpty() && stored == trMarker)
        return QStringLiteral("Your identity verification request has been approved. No further activity required");
    const QString plain = Decipher(stored);
    if (plain == QLatin1String("waiting"))
        return QStringLiteral("Your identity verification request has already been sent, please wait for answer");
    if (plain == QLatin1String("false")) return QStringLiteral("Please send verification request");
    if (plain == QLatin1String("confirm_true") || plain == QLatin1String("confirm_false"))
        return QStringLiteral("Your identity verification request has already been answered; its notice follows");
    return QStringLiteral("The state of Your identity verification has changed meanwhile");
}

// Gives an empty text for the remaining statuses, NoConnection included, so callers must handle
// those themselves.
QString decisionFailureText(DecisionStatus status) {
    switch (status) {
    case DecisionStatus::Busy: return db::BusyText();
    case DecisionStatus::NoRow:
    case DecisionStatus::Failed: return QStringLiteral("Your answer could not be stored. Please, try again");
    default: return {};
    }
}

// One classification sets all icons, so at most one shows per window. The hub has none for
// Verified and then hides both; windows that forms doesn't return are skipped.
void ShowStateIcons(platform::Forms& forms, const QString& stored, const QString& trMarker) {
    const auto v = account_settings::VerificationOf(stored, trMarker);
    if (auto* settings = forms.get<TForm7>()) {
        if (settings->Image4) settings->Image4->setVisible(v == account_settings::Verification::Verified);
        if (settings->Image12) settings->Image12->setVisible(v == account_settings::Verification::Request);
        if (settings->Image17) settings->Image17->setVisible(v == account_settings::Verification::Waiting);
    }
    if (auto* hub = forms.get<TForm73>()) {
        if (hub->Image12) hub->Image12->setVisible(v == account_settings::Verification::Request);
        if (hub->Image17) hub->Image17->setVisible(v == account_settings::Verification::Waiting);
    }
}

void FollowStoredState(ProgramState& state, platform::Forms* forms, const QString& login, const QString& stored) {
    state.Investor.update([&](RInvestor& r) {
        // The session may belong to another investor by now; its state must not be overwritten.
        if (r.login == login) r.IsVerified = stored;
    });
    if (forms) ShowStateIcons(*forms, stored, state.sc.snapshot()->TR);
}

} // namespace verification
