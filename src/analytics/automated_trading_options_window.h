#pragma once
// The automated-trading options window (TForm102): a menu and eight pages
// (strategy gauge, initial investment, individual options, coin list, deposit
// and deposit preview, withdrawal request and withdrawal preview), the
// withdrawal gates and the "Unlock withdrawals" box.
#include "platform/link.h"
#include "analytics/option_page_parts.h"
#include "platform/window_base.h"

#include <functional>

class QCheckBox;
class QStackedWidget;
class TFrame38;
class TFrame40;
class TFrame41;
class TFrame42;
class TFrame44;
class TFrame46;
class TFrame47;
class TFrame63;

class TForm102 : public platform::WindowBase {
public:
    explicit TForm102(QWidget* parent = nullptr);
    TForm102(ProgramState& state, db::Database& database, QWidget* parent = nullptr);

    TFrame41* Frame411 = nullptr;
    TFrame42* Frame421 = nullptr;
    TFrame47* Frame471 = nullptr;
    TFrame63* Frame631 = nullptr;
    TFrame38* Frame381 = nullptr;
    TFrame40* Frame401 = nullptr;
    TFrame46* Frame461 = nullptr;
    TFrame44* Frame441 = nullptr;
    // The box "Unlock withdrawals": ticked only by the unlock dialog after a
    // correct code; cleared at every login and log-out.
    QCheckBox* CheckBox1 = nullptr;
    QStackedWidget* pages = nullptr;
    // "tssOn"/"tssOff": the automated-trading window's "Refresh" switch,
    // given back when this window closes.
    QString AfterClose = QStringLiteral("tssOff");

    platform::MenuEntry strategy, initialInvestment, individualOptions, cryptocurrencies, deposit, depositPreview,
        withdraw, withdrawalPreview, referral, closeCommand;

    // Set at start-up by the owner of the windows this one reaches.
    platform::Link<void(bool on)> restoreRefresh{this, "restoreRefresh"};  // TForm6.ToggleSwitch1
    platform::Link<void()> openWithdrawalCode{this, "openWithdrawalCode"};  // code mail and code window for "frame461"
    platform::Link<void()> openUnlockDialog{this, "openUnlockDialog"};  // unlock dialog "102" and its code mail
    platform::Link<void()> openReferral{this, "openReferral"};  // TForm69, modal

    // Brings the page named `frame` to the front; false for an unknown name
    // (every page then stays at the back).
    bool Select_Frame(const QString& frame);
    // The page in front, or nullptr.
    QWidget* currentPage() const;

    void Strategy();
    void InitialInvestment();
    void IndividualOptions();
    void Cryptocurrencies();
    void Deposit();
    void DepositPreview();
    void Withdraw();
    void WithdrawalPreview();
    void Image2Click() { WithdrawalPreview(); }
    void ReferralProgram();
    // Runs after a click toggled CheckBox1.
    void CheckBox1MouseUp();
    // The withdrawal page with the preferred-currency line.
    // `unlocked`: shown without a code because withdrawals are unlocked
    // (CheckBox1); its Send then asks that they still are.
    void ShowWithdrawalPage(bool unlocked = false);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void build();
    atopt::PageContext ctx_;
    QWidget* blank_ = nullptr;
};
