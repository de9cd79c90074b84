#pragma once
// The "Options" page of the automated-trading options window (TFrame47,
// hosted as Frame471): the order of the automated-trading portfolio ("OB"),
// the "charts in SATOSHI" switch ("TS2") and the free-trading chart's points
// per page ("NB1"), stored per investor in the individual options table. The
// order and the switch are choices: they apply at once and are stored off the
// window thread (workers::ChoiceStore); "Update" is a command.
#include "platform/link.h"
#include "analytics/option_page_parts.h"

#include <functional>

class QRadioButton;
class QSpinBox;
namespace workers {
class ChoiceStore;
}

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
    platform::Link<void()> reprintPortfolio{this, "reprintPortfolio"};  // TForm6.Print_Wallets
    platform::Link<void(int)> applyPointsPerPage{this, "applyPointsPerPage"};  // TForm77.DBChart1
    platform::Link<void(bool)> applySatoshi{this, "applySatoshi"};  // TForm1.Satoshi_pom

    // The "Update" command's clamp of the points per page: 60 to 180.
    static int clampPointsPerPage(int value) { return value < 60 ? 60 : (value > 180 ? 180 : value); }

    // What became of an option the "Update" command stores.
    enum class OptionWrite {
        Stored,
        NotWriting,    // UpdateDB is 0: nothing written
        NoConnection,  // the connection guard failed: nothing written
        Failed,        // the write failed: nothing written, `error` says why
    };
    // Stores one option (key, plain value) on the window thread while
    // UpdateDB is 1 and the connection holds (a command's named wait).
    OptionWrite Update_Individual_Option(const QString& key, const QString& value, QString* error = nullptr);
    // The order chosen: the portfolio listed in it at once, "OB" stored off
    // the window thread; a store that failed takes the choice back and says why.
    void RadioButtonClick();
    // The switch applied at once, "TS2" stored the same way.
    void ToggleSwitch2Click();
    // "Update": the points per page clamped, stored, and given to the chart
    // whether or not they were stored (a store that failed is said).
    void Label28Click();
    // The controls back to their defaults, without writing (each login).
    void ResetToDefaults();

private:
    atopt::PageContext ctx_;
    workers::ChoiceStore* orderStore_ = nullptr;
    workers::ChoiceStore* satoshiStore_ = nullptr;
    // Stores a choice through `store` while UpdateDB is 1 (off the window
    // thread); `takeBack` undoes it when the store failed, before the
    // failure is said. False when nothing was started.
    bool storeChoice(workers::ChoiceStore* store, const QString& key, const QString& value,
                     std::function<void()> takeBack);
};
