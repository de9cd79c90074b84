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

    // One refresh pass: reload, the ready transition, the panel look and the
    // details dialog; with a failed connection check only the warning icon.
    void Timer1Timer() override;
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
    ProgramState& state_;
    db::Database& database_;
    sbreq::PanelLook look_;
};
