#pragma once
// The swap balance toolbar (TForm109), shown modally by the hub's Open_SB
// over the Business solutions menu: the investor's current swap-balance
// request, its commands and the status strip of the four confirmations.
// Rules: products/swap_panel.h; windows of other issues are reached through
// the callbacks below (unset: the command does nothing further).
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

    // The investor's current swap-balance request and its id.
    sbreq::RRequest request;
    QString id_glob;
    // The partner's product pair as stored (his SB key, secret, prefix).
    QString p_ak, p_sc, p_px;
    // The details dialog it fills (set at registration).
    QPointer<TForm110> Form110;
    QPointer<TForm93> Form93;
    QPointer<TForm111> Form111;

    QLabel* Title = nullptr;
    platform::MenuEntries commands;  // the nine commands before Close
    QLabel* CellRequest = nullptr;
    QLabel* CellMyOwn = nullptr;
    QLabel* CellPartnersCheckOfMe = nullptr;
    QLabel* CellPartnersOwn = nullptr;
    QLabel* CellMyCheckOfPartner = nullptr;

    // One refresh pass: reload, the ready transition, the panel look and the
    // details dialog; with a failed connection check only the warning icon.
    void Timer1Timer();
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
    std::function<std::optional<int>()> openDeposits;      // TForm112.ShowOpenDeposits (nullopt: read failed)
    std::function<std::optional<int>()> openWithdrawals;   // TForm112.ShowOpenWithdrawals
    std::function<void()> showAccountWindow;               // TForm112 modally
    std::function<void()> closeAccountWindows;             // TForm112, TForm113
    std::function<void()> showOwnStatement;                // TForm115
    std::function<void()> showPartnerStatement;            // TForm116
    std::function<void()> showPartnerAccount;              // TForm113
    std::function<void()> showHistory;                     // TForm117

    ProgramState& programState() const { return state_; }
    db::Database& database() const { return database_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool guard();
    bool reload();
    void apply(const sbreq::PanelLook& l);
    ProgramState& state_;
    db::Database& database_;
    sbreq::PanelLook look_;
};
