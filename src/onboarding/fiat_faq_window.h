#pragma once
// The fiat deposit and withdrawal FAQ window (TForm85): who may deposit and
// withdraw EUR and USD, the limits, how SEPA transfers are made and why a
// deposit may not have arrived, with the "Banned countries" command. The
// fiat deposit window shows it modally (found by its name, "Form85").
#include "platform/link.h"
#include "platform/window_base.h"

#include <functional>

class QTextBrowser;

class TForm85 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm85(QWidget* parent = nullptr);
    QTextBrowser* RichEdit1 = nullptr;
    platform::MenuEntry bannedEntry, closeEntry;
    // Shows the banned-countries window modally (set at start-up).
    platform::Link<void()> showBannedCountries{this, "showBannedCountries"};
    void BannedCountriesClick();
};
