#pragma once
// The "Options" page of the automated-trading options window (TFrame47,
// hosted as Frame471): the order of the automated-trading portfolio ("OB"),
// the "charts in SATOSHI" switch ("TS2") and the free-trading chart's points
// per page ("NB1"), stored per investor in the individual options table.
#include "platform/link.h"
#include "analytics/option_page_parts.h"

#include <functional>

class QRadioButton;
class QSpinBox;
class TForm58;

class TFrame47 : public QWidget {
public:
    explicit TFrame47(atopt::PageContext context = {}, QWidget* parent = nullptr);

    QRadioButton* RadioButton1 = nullptr;  // "profit" (option "OB" = "by_profit")
    QRadioButton* RadioButton2 = nullptr;  // "date of trade" ("by_date")
    QSpinBox* NumberBox1 = nullptr;        // points per page ("NB1"), 1 to 1000, 60
    platform::ToggleSwitch* ToggleSwitch2 = nullptr;  // "charts in SATOSHI" ("TS2"), on
    platform::MenuEntry update;            // "Update" (Label28)
    // The option writers store only while this is 1 (set when the page opens).
    int UpdateDB = 0;

    // Set at start-up by the owner of the windows above this layer.
    platform::Link<TForm58*> busy{this, "busy"};
    platform::Link<void()> reprintPortfolio{this, "reprintPortfolio"};  // TForm6.Print_Wallets
    platform::Link<void(int)> applyPointsPerPage{this, "applyPointsPerPage"};  // TForm77.DBChart1
    platform::Link<void(bool)> applySatoshi{this, "applySatoshi"};  // TForm1.Satoshi_pom

    // The "Update" command's clamp of the points per page: 60 to 180.
    static int clampPointsPerPage(int value) { return value < 60 ? 60 : (value > 180 ? 180 : value); }

    // Stores one option (key, plain value) while UpdateDB is 1 and the
    // connection holds; false when nothing was written.
    bool Update_Individual_Option(const QString& key, const QString& value);
    void RadioButtonClick();
    void ToggleSwitch2Click();
    void Label28Click();
    // The controls back to their defaults, without writing (each login).
    void ResetToDefaults();

private:
    atopt::PageContext ctx_;
};
