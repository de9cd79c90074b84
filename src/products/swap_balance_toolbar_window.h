#pragma once
// The swap balance toolbar (TForm109), shown modally by the hub's Open_SB
// over the Business solutions menu: the investor's current swap-balance
// request, its commands and the status strip of the four confirmations.
// Rules: products/swap_panel.h; windows of other issues are reached through
// the callbacks below (unset: the command does nothing further).
#include "platform/link.h"
#include "products/partner_request_store.h"
#include "products/product_toolbar.h"
#include "products/swap_panel.h"
#include "products/swap_request_details_window.h"

#include <QPointer>

#include <functional>
#include <optional>

class ProgramState;
class TForm93;
class TForm111;
namespace db { class Database; }
namespace workers { class WindowRead; }

namespace sbreq {

// What one refresh of the toolbar reads with, taken on the window thread.
struct ToolbarReadInput {
    QString requests, investors;  // the SBRequests and Investors tables
    QString own;                  // the investor's login key as stored
    QString tr;                   // the true marker the ready transition stamps
    bool withDetails = false;     // the details dialog is there: its names are read
    // The request the details dialog shows while it shows one ("" when it
    // does not show, or shows none yet): it keeps that request.
    QString detailsId;
};

// What became of the ready transition in one refresh.
enum class ReadyOutcome {
    NotDue,           // the request read was not due for it
    MadeReady,        // this refresh moved it to "ready" (the account windows close)
    MovedByAnother,   // due, but the row was no longer so: read again as it stands
};

// What one refresh read: everything the toolbar shows from it.
struct ToolbarRead {
    bool failed = false;    // a statement failed: only the connection icon shows (and `ready` stays told)
    QString own;            // the login key it read for
    RRequest request;       // the investor's current request ("ready" once made so)
    RKey keys;              // the investor's swap-balance pair (not found: the one held stays)
    ReadyOutcome ready = ReadyOutcome::NotDue;
    // The details dialog's request: the one it keeps (`held`) or the current one.
    bool details = false, held = false;
    QString detailsId;      // the id the dialog showed when the read started
    RRequest shownInDetails;
    QString fromName, tooName;
};

// One refresh on `c`: the investor's request and swap pair, the ready
// transition when all four confirmations are in (MarkReady: one statement
// that moves the row only while it is still so), and the details dialog's
// request and names. A statement that fails ends it `failed`.
ToolbarRead ReadToolbar(const db::ConnectionPtr& c, const ToolbarReadInput& in);

} // namespace sbreq

class TForm109 : public ProductToolbar {
public:
    TForm109(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm109(QWidget* parent = nullptr);

    // The investor's current swap-balance request and its id, as the last
    // refresh pass read them: the request the panel shows. A command acts on
    // this one: it reads it again by its id when it starts (changed or gone:
    // nothing done, the investor told, the panel refreshed) and carries it
    // through its question, statement, agreement and code window, while the
    // 60-second timer replaces these meanwhile.
    sbreq::RRequest request;
    QString id_glob;
    // The details dialog it fills (set at registration).
    platform::Link<QPointer<TForm110>> Form110{this, "Form110"};
    platform::Link<QPointer<TForm93>> Form93{this, "Form93"};
    platform::Link<QPointer<TForm111>> Form111{this, "Form111"};

    QLabel* Title = nullptr;
    platform::MenuEntries commands;  // the nine commands before Close
    QLabel* CellRequest = nullptr;
    QLabel* CellMyOwn = nullptr;
    QLabel* CellPartnersCheckOfMe = nullptr;
    QLabel* CellPartnersOwn = nullptr;
    QLabel* CellMyCheckOfPartner = nullptr;

    // One refresh at once (the opening's, a command's, another window's after
    // its write): the connection check, then ReadToolbar on the window
    // thread; its answer sets the request, the panel look and the details
    // dialog, and closes the account windows when it made the request ready.
    // With a failed check or read only the warning icon.
    void Timer1Timer() override;
    // Timer1's pass (every 60 seconds, a restore): the same refresh, its
    // ReadToolbar off the window thread and its answer shown when it comes
    // (unless a newer refresh was shown meanwhile).
    void followPass() override;
    platform::ConnectionIcon* Image14 = nullptr;
    sbreq::PanelLook look() const { return look_; }

    void NewRequest();
    void RequestInfo();
    void ConfirmRequest();
    void CancelRequest();
    void MyBalance();
    void ConfirmMyBalance();
    void PartnerBalance();
    void ConfirmPartnerBalance();
    void RequestHistory();
    void CloseCommand() override;

    // Set at registration: what the toolbar reaches of other windows.
    platform::Link<std::optional<int>()> openDeposits{this, "openDeposits"};  // TForm112.ShowOpenDeposits (nullopt: read failed)
    platform::Link<std::optional<int>()> openWithdrawals{this, "openWithdrawals"};  // TForm112.ShowOpenWithdrawals
    platform::Link<void()> showAccountWindow{this, "showAccountWindow"};  // TForm112 modally
    platform::Link<void()> closeAccountWindows{this, "closeAccountWindows"};  // TForm112, TForm113
    // TForm115 and TForm116, for the request the command read: they confirm that request.
    platform::Link<void(const sbreq::RRequest&)> showOwnStatement{this, "showOwnStatement"};
    platform::Link<void(const sbreq::RRequest&)> showPartnerStatement{this, "showPartnerStatement"};
    // TForm113, for the request the command read: it shows that request's partner.
    platform::Link<void(const sbreq::RRequest&)> showPartnerAccount{this, "showPartnerAccount"};
    platform::Link<void()> showHistory{this, "showHistory"};  // TForm117

    ProgramState& programState() const { return state_; }
    db::Database& database() const { return database_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool guard();
    // The request the panel shows, read again by its id: returned, with its
    // confirmations as they stand, while its id, state and the investor's
    // role are as shown. Otherwise nothing: a pass shows the request as it
    // stands and the investor reads `changedText` (or, when the read fails,
    // the connection icon shows).
    std::optional<sbreq::RRequest> stillShown(const QString& changedText);
    void apply(const sbreq::PanelLook& l);
    // What a refresh reads with, as the window stands now.
    sbreq::ToolbarReadInput readInput() const;
    // Shows what a refresh answered; reads nothing. `fresh`: no newer
    // refresh was shown already (a stale answer only closes the account
    // windows when it made the request ready).
    void applyRead(const sbreq::ToolbarRead& answer, bool fresh);
    ProgramState& state_;
    db::Database& database_;
    sbreq::PanelLook look_;
    workers::WindowRead* passRead_ = nullptr;  // the pass's ReadToolbar
};
