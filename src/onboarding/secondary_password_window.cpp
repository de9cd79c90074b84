/*
 * Checks the secondary password pair, adds its digest to the investor record the earlier steps
 * filled (NewInvestor), and has InsertNewUser store that record. After a successful store, the
 * session's Investor is replaced by a stamped copy, the typed passwords are forgotten and the
 * finished link is called. All steps share one record through registration::Links(), so nothing
 * here works before the links are set. A refused or failed attempt returns early and leaves the
 * session's Investor as it was.
 */
#include "onboarding/secondary_password_window.h"
#include "platform/named_waits.h"

#include "core/activity_log.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/server_clock.h"
#include "platform/seams.h"

#include <QLineEdit>

TForm11::TForm11(QWidget* parent)
    : registration::ChainWindow(QStringLiteral("Form11"), QStringLiteral("Secondary password"), parent, 440, 360) {
    addText(QStringLiteral("You need security question and answer, also secondary password to change passwords"));
    addText(QStringLiteral("don't use password of Your e-mail"));
    EditPassword = addKeyboardField(QStringLiteral("Password"), QStringLiteral("Edit1"), true, true, {}, {});
    EditRetype = addKeyboardField(QStringLiteral("Retype"), QStringLiteral("Edit2"), true, true, {}, {});
    // Checked on each change. Without linked state there is no record to compare with, so the
    // entry passes here and is judged at "Continue". clear() emits textChanged again with empty
    // text, so this handler runs a second time inside the first.
    connect(EditPassword, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!registration::Links().state) return;
        const QString refusal = registration::SecondaryEntryRefusal(registration::Links().state->NewInvestor, text);
        if (refusal.isEmpty()) return;
        EditPassword->clear();
        if (refusal == registration::MaxLengthMessage()) platform::ShowInfo(refusal);
        else platform::ShowError(refusal);
    });
    // Only the length is checked while typing, since a half-typed retype would differ from the
    // password anyway.
    connect(EditRetype, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!registration::TooLong(text)) return;
        EditRetype->clear();
        platform::ShowInfo(registration::MaxLengthMessage());
    });
    continueEntry = addCommand(QStringLiteral("Continue"), QStringLiteral("Image3"), QStringLiteral("Label3"));
    cancel = addCommand(QStringLiteral("Cancel"), QStringLiteral("Image17"), QStringLiteral("Label29"));
    connect(continueEntry.caption, &platform::ClickLabel::clicked, this, [this] { Label3Click(); });
    connect(cancel.caption, &platform::ClickLabel::clicked, this, [this] { close(); });
}

void TForm11::ForgetPasswords() {
    EditPassword->clear();
    EditRetype->clear();
}

// nullopt means no store was tried; any other result is what InsertNewUser reported.
std::optional<registration::StoreStatus> TForm11::Label3Click() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (!guard()) return std::nullopt;
    const registration::ChainLinks& links = registration::Links();
    ProgramState& state = *links.state;
    RInvestor& r = state.NewInvestor;
    const auto refusals = registration::SecondaryRefusals(r, EditPassword->text(), EditRetype->text());
    for (const registration::Message& m : refusals) platform::ShowError(m.text);
    if (!refusals.isEmpty()) return std::nullopt;
    // The digest takes the plain login, so r.login must already hold the enciphered login from an
    // earlier step.
    r.secondary_password = PasswordDigest(Decipher(r.login), EditPassword->text());

    // Stays empty when the server clock can't be read, and the insert is still tried.
    QString timestamp;
    try {
        timestamp = Encipher(serverclock::ServerDate_2(*links.database, links.database->CON_4) + QStringLiteral(", ") +
                             serverclock::ServerTime_2(*links.database, links.database->CON_4));
    } catch (const db::DbError&) {
        // The store below reports the database's state.
    }
    QString error;
    const registration::StoreStatus status = registration::InsertNewUser(
        *links.database, r, state.DB.Investors, state.DB.Activity, timestamp,
        state.Options.snapshot()->InstallCode, &error);
    // Only Stored leaves the switch; each other status shows its box and returns, with the fields
    // still filled for another try.
    switch (status) {
    case registration::StoreStatus::Stored:
        break;
    case registration::StoreStatus::NoConnection:
        platform::ShowError(QStringLiteral("Database server is currently offline. Please, try again later"));
        return status;
    case registration::StoreStatus::Taken:
        platform::ShowError(QStringLiteral("Type another login and e-mail"));
        return status;
    case registration::StoreStatus::Failed:
        platform::ShowError(error);
        return status;
    case registration::StoreStatus::Busy:
        platform::ShowError(db::BusyText());
        return status;
    }
    // The registration's rows, written naming nobody so far, name the investor now stored.
    activity::ClaimRegistrationRows(state, links.database->CON_4, r);
    platform::ShowInfo(QStringLiteral("Welcome to Quillmont. Log to Your new account."));
    // Stamp and cleared SF_EXT go into a copy, so NewInvestor itself is not altered by the login
    // state.
    RInvestor copy = r;
    copy.timestamp = timestamp;
    copy.SF_EXT.clear();  // stored in the row; the login reads it from there
    state.Investor.replace(copy);
    // The namespace must be named: a bare ForgetPasswords() would call this window's own method,
    // which clears just its two fields.
    registration::ForgetPasswords();
    handOver();
    if (links.finished) links.finished();
    return status;
}
