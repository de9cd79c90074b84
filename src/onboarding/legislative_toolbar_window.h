#pragma once
// The legislative and safety toolbar (TForm120): legal windows, the tax
// advisor tile and the banned-country icon. It hides the hub while shown and
// brings it back when it closes.
#include "platform/window_base.h"

#include <QPointer>
#include <functional>

class TForm73;

class TForm120 : public platform::WindowBase {
public:
    explicit TForm120(QWidget* parent = nullptr);

    // The window closes only while this is 1 (its own "Close" sets it).
    int ClosePriznak = 0;
    // Tax advisor tile: lock marker (click activates the product) and entry.
    platform::ClickLabel* Image4 = nullptr;
    platform::MenuEntry taxAdvisor;  // Image3 / Label3 "Tax advisor"
    // Banned-country icon (hidden at start).
    platform::ClickLabel* Image12 = nullptr;
    // The hub, shown again when the toolbar closes.
    QPointer<TForm73> hub;
    // The hub's tax-advisor activation (run by a click on the lock marker).
    std::function<void()> activateTaxAdvisor;

    // "You are from banned country. Withdrawals are disabled."
    void Image12Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};
