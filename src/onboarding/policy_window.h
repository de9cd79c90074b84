#pragma once
// The policy window (TForm164): shows which accounts and products the
// service offers and closes only through "I accept". Opened with priznak
// "F89" by the login window's "New account" (accepting starts the
// registration), with any other value as a plain notice.
#include "platform/window_base.h"

#include <functional>

class QTableWidget;

class TForm164 : public platform::WindowBase {
public:
    explicit TForm164(QWidget* parent = nullptr);

    // Set by the opener; "F89" makes "I accept" open the registration-type window.
    QString priznak;
    // Cleared when shown, set by "I accept"; the window closes only while set.
    bool ClosePriznak = false;
    // Opens the registration-type window (default: a new TForm89 owned by
    // the chain's owner, after the registration record was emptied).
    std::function<void()> openRegistrationType;
    platform::ClickLabel* acceptCommand = nullptr;  // Label29
    platform::PictureLabel* acceptImage = nullptr;  // its picture
    // The grid: columns caption, "EUR", "USD".
    QTableWidget* StringGrid1 = nullptr;

    // Fills the grid from the service settings.
    void FillPolicy();
    // "I accept": for "F89" opens the registration type, then closes.
    void Accept();

protected:
    void showEvent(QShowEvent* e) override;
};
