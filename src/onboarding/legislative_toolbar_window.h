#pragma once
// The legislative and safety toolbar (TForm120): the client information
// sheet, banned countries, the tax advisor, the safety rules and the legal
// windows. It stands in place of the hub while shown and brings it back when
// its "Close" ends it.
#include "platform/link.h"
#include "platform/window_base.h"

#include <QPointer>
#include <functional>

class TForm73;
class ProgramState;
namespace db { class Database; }

class TForm120 : public platform::WindowBase {
public:
    explicit TForm120(QWidget* parent = nullptr);

    // The window closes only while this is 1 (its own "Close" sets it).
    int ClosePriznak = 0;
    platform::MenuEntry cis;            // "CIS"
    platform::MenuEntry banned;         // "Banned countries"
    platform::MenuEntry taxAdvisor;     // Image3 / Label3 "Tax advisor"
    platform::MenuEntry safety;         // "Safety rules"
    platform::MenuEntry policy;         // "Quillmont policy"
    platform::MenuEntry privacy;        // "Privacy policy"
    platform::MenuEntry risk;           // "Risk disclousure"
    platform::MenuEntry closeEntry;     // "Close"
    // Tax advisor lock marker (click activates the product).
    platform::ClickLabel* Image4 = nullptr;
    // Banned-country icon (hidden at start).
    platform::ClickLabel* Image12 = nullptr;
    // The hub, shown again when the toolbar closes.
    platform::Link<QPointer<TForm73>> hub{this, "hub"};
    // The hub's tax-advisor activation (run by a click on the lock marker).
    platform::Link<void()> activateTaxAdvisor{this, "activateTaxAdvisor"};
    // What the gates read (default: the program's).
    ProgramState* state = nullptr;
    db::Database* database = nullptr;
    platform::Forms* forms = nullptr;

    void CisClick();
    void BannedClick();
    // Only for a verified investor; otherwise nothing at all happens.
    void TaxAdvisorClick();
    void SafetyClick();
    void PolicyClick();
    void PrivacyClick();
    void RiskClick();
    // "You are from banned country. Withdrawals are disabled."
    void Image12Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool online() const;
    QWidget* window(const QString& name) const;
};
