#pragma once
// The rules of the login, kept apart from the login windows so they can be
// driven without clicking: the captcha gate, the password tries, the password
// check, the remembered logins, the "NewInvestors" switch, the loading of the
// investor after a successful check, and what the login-code window does
// once the code matched (notices, the login record, the notice mail).
//
// The windows of higher layers (registration policy, recovery, inheritance,
// verification notices, unlock check boxes...) are reached through
// LoginHooks, which those layers register at start-up.
#include "platform/link.h"
#include "core/code_mail.h"
#include "core/program_state.h"
#include "core/worker.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db { class Database; }
namespace platform { class Registry; }

namespace login {

// ---------------------------------------------------------------- captcha

// The captcha card's rules: the captcha counter, the current value, the
// lockout after a wrong four-digit entry and the attempt limiter.
class CaptchaGate {
public:
    enum class Next {
        Shown,       // a new captcha is current
        Suspicious,  // a fourth captcha was asked for: the program closes
    };
    enum class Check {
        TooLong,        // 256 characters or more: entry cleared, "Max 255 characters"
        Empty,          // nothing typed yet
        Wrong,          // does not match (yet): the login commands stay disabled
        Lockout,        // wrong four-digit entry not inside the captcha: keypad locked
        Solved,         // matches while online: the login card opens
        SolvedOffline,  // matches, but no internet connection: stays on the captcha card
    };

    // Counts a new captcha (the counter stops at 4) and draws its value from
    // the secure generator.
    Next next();
    // Checks the digits typed so far. Every check is counted by the attempt
    // limiter ("p1"/"p2" of `registry`, the PC clock's hour).
    Check check(const QString& typed, bool online, const platform::Registry& registry);
    // Length of a lockout: counter × 2 seconds.
    int lockoutMs() const { return counter_ * 2000; }

    int counter() const { return counter_; }
    QString value() const { return value_; }
    void reset() { counter_ = 0; value_.clear(); }
    // Tests: a known value.
    void setValue(const QString& v) { value_ = v; }

    static constexpr int kMaxLength = 255;

private:
    int counter_ = 0;
    QString value_;
};

// ---------------------------------------------------------------- tries

// The password tries of one showing: starts at 1; the third failure closes
// the program.
class PasswordTries {
public:
    enum class After {
        TryAgain,      // more tries left
        LastTry,       // now reads 3 / 3
        CloseProgram,  // the third failure
    };
    After failed();
    int shown() const { return count_; }
    void reset() { count_ = 1; }

private:
    int count_ = 1;
};

// ---------------------------------------------------------------- password

enum class PasswordStatus {
    Accepted,       // digest equals c2 or c162, and not c68 (the inheritance password)
    WrongPassword,  // row found, digest differs (or is the inheritance password's)
    UnknownLogin,   // no row for the login key
    Blocked,        // c52 deciphers to "true": no try is counted
    Incomplete,     // login or password empty: nothing happens
    NoConnection,   // connection guard failed: nothing happens
    Failed,         // the statement failed twice
};

struct PasswordCheck {
    PasswordStatus status = PasswordStatus::Failed;
    bool matchedExtension = false;  // the digest equalled c162 (safe-box password)
};

// Lowercase hex SHA-512 of the lower-cased login followed by the password.
QString Digest(const QString& login, const QString& password);

// "Select c2,c52,c162,c68 ... where c1=<login key>" on CON_4 and the comparison.
PasswordCheck CheckPassword(db::Database& database, const QString& investorsTable, const QString& login,
                            const QString& password);

// ---------------------------------------------------------------- remembered logins

// The logins remembered in the registry: "p6" the enciphered count, "l1".."ln"
// each enciphered login as typed.
class RememberedLogins {
public:
    explicit RememberedLogins(const platform::Registry& registry);
    // The count stored in "p6" (missing or unreadable: 0).
    int count() const;
    // The remembered logins in order (unreadable entries are skipped).
    QStringList list() const;
    // Appends a login unless it is empty or an entry deciphers to exactly the
    // same text. True when it was appended.
    bool add(const QString& login) const;
    // Removes entry `index` (0-based) and moves the later ones one place down.
    bool removeAt(int index) const;

    static constexpr int kMaxEntries = 1000;  // a damaged count never runs away

private:
    QString entryName(int n) const { return QStringLiteral("l%1").arg(n); }
    const platform::Registry& registry_;
};

// ---------------------------------------------------------------- registrations switch

// Whether the service admits new investors (the Info switch "NewInvestors").
// A missing row, a status that is neither a Boolean word nor a number, or a
// failed read count as closed.
bool NewInvestorsOpen(db::Database& database, const QString& infoTable);
// The status text of the switch as a Boolean ("true"/"false" any case, or a
// number, 0 = false); nullopt when it is neither.
std::optional<bool> SwitchValue(const QString& deciphered);

// ---------------------------------------------------------------- loading

enum class LoadStatus {
    Loaded,        // Investor, provider values of Options and fiat permissions set
    NotFound,      // the row disappeared meanwhile
    NoConnection,
    Failed,        // a statement failed twice
};

// Loads the investor of `login` after a successful check into an empty
// record: the five load groups (fields not loaded stay empty), Is_SF_Open, the fiat
// permissions and the provider's company and bank values of Options.
LoadStatus LoadInvestor(ProgramState& state, db::Database& database, const QString& login, bool matchedExtension);

// ---------------------------------------------------------------- after the code matched

// Which notices the login shows, in order: acceptance, automated-trading
// start (with its text), rejection.
struct LoginNotices {
    bool verificationAccepted = false;
    bool automatedTradingStarted = false;
    QString automatedTradingText;
    bool verificationRefused = false;
};
LoginNotices NoticesFor(const RInvestor& investor, const RShortCuts& sc);

// The successful-login notice mail (values deciphered from the record).
ComposedMail ComposeLoginNotice(const RInvestor& investor, const QString& serverDate, const QString& serverTime);
QString LoginNoticeSubject();

// Writes c51 and c20..c29 of the investor's row. Throws db::DbError. False
// when no row has the login key.
bool WriteLoginToRow(const QString& investorsTable, const db::ConnectionPtr& connection, const RInvestor& investor);

// Records the login in Activity (outcome "login") with the server clock read
// over `connection`, and keeps the newest 99 login rows. Returns the
// enciphered time stamp written. Throws db::DbError.
QString RecordLogin(ProgramState& state, db::Database& database, const db::ConnectionPtr& connection,
                    const RInvestor& investor);

// Worker 35: the investor row update. Works on a copy of the record taken
// when it is created.
class TUpdateUserThread final : public workers::Worker {
public:
    explicit TUpdateUserThread(RInvestor investor, workers::WorkerEnv env = workers::WorkerEnv::current());

protected:
    void Execute() override;

private:
    RInvestor investor_;
};

// Worker 34: the Activity row (and the investor's time stamp).
class TUpdateUserActivityThread final : public workers::Worker {
public:
    explicit TUpdateUserActivityThread(RInvestor investor, workers::WorkerEnv env = workers::WorkerEnv::current());

protected:
    void Execute() override;

private:
    RInvestor investor_;
};

// ---------------------------------------------------------------- hooks

// What the login needs of windows in higher layers (the program's one
// instance is the one SetLoginHooks and UpdateLoginHooks change; copies of
// it are values). Unset hooks do nothing.
struct LoginHooks : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    // "New account": the policy window with priznak "F89", modally; true
    // when the registration it leads to now shows a window (the login window
    // then hides), false when the chain opened nothing (it stays).
    platform::Link<bool()> openPolicy{this, "openPolicy"};
    // "Forgot password" and "Inheritance": true when a window was shown.
    platform::Link<bool()> openRecovery{this, "openRecovery"};
    platform::Link<bool()> openInheritance{this, "openInheritance"};
    // Notices of the login-code window, modal.
    platform::Link<void()> showVerificationAccepted{this, "showVerificationAccepted"};
    platform::Link<void(const QString& text)> showAutomatedTradingNotice{this, "showAutomatedTradingNotice"};
    platform::Link<void()> showVerificationRefused{this, "showVerificationRefused"};
    // Clears the "Unlock withdrawals" check boxes of the automated-trading
    // options window and of the free-trading window.
    platform::Link<void()> clearUnlockCheckBoxes{this, "clearUnlockCheckBoxes"};
    // The consumer-account window's automatic-trading indicator.
    platform::Link<void(bool visible)> setAutoTradeIndicator{this, "setAutoTradeIndicator"};
};
void SetLoginHooks(LoginHooks hooks);
// Replaces single hooks, keeping the others.
void UpdateLoginHooks(const std::function<void(LoginHooks&)>& change);
LoginHooks CurrentLoginHooks();

// ---------------------------------------------------------------- mail

// The program's mail sender (TForm3), wired to the program state: the run
// flag and worker guard, the worker bookkeeping and the error switch. The
// transport is the configuration's ([mail]: SMTP host, or the outbox folder).
TForm3& MailSender();
// Tests and the program may install their own sender (nullptr: the default).
void SetMailSender(TForm3* sender);
// The hooks a sender needs to run in this program.
MailHooks ProgramMailHooks(ProgramState& state, db::Database& database);
// The same hooks for the program state current when each runs (the process's
// own mail sender uses them).
MailHooks CurrentProgramMailHooks();

// Sends the login code to the logged-in investor and stores it in Code2.
CodeMailResult SendLoginCode(ProgramState& state, TForm3& sender);

} // namespace login
