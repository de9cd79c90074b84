#pragma once
// The consumer account's Autotrade deposits card (Card13): the target list
// per selection, the stored target selected at the card's opening and the
// investor's choice kept across selections, its notices, and "Update",
// which stores the choice in the investor's row in one statement.
#include "consumer_account/deposit_rules.h"
#include "platform/window_base.h"

#include <QObject>

class QComboBox;
class QRadioButton;
class TForm94;

namespace consumer_account {

class AutotradeDepositsCard : public QObject {
    Q_OBJECT
public:
    AutotradeDepositsCard(TForm94* window, QWidget* card);

    QLabel *Label247 = nullptr, *Label250 = nullptr, *Label251 = nullptr, *Label252 = nullptr;
    platform::ToggleSwitch* ToggleSwitch1 = nullptr;
    QComboBox* ComboBox11 = nullptr;
    QRadioButton *RadioButton12 = nullptr, *RadioButton13 = nullptr, *RadioButton14 = nullptr;
    platform::ClickLabel *Label255 = nullptr, *Label256 = nullptr, *Label257 = nullptr;
    platform::MenuEntry update;  // Image91 / Label254 "Update"

    // The card opened: the list of the checked selection, the stored target
    // selected (the first entry when it is not listed) and the switch as stored.
    void LoadCurrencies2();
    // Another selection checked (Recommended, Withdrawable, All): the list of
    // that selection, keeping the target chosen while it is listed (none
    // otherwise) and the switch as the investor left it.
    void ListSelection();
    void ComboBox11Change();
    // "Update": stores the choice; closes the window when it was stored.
    void Label254Click();

    const TargetList& targets() const { return list_; }

private:
    TargetSelection selection() const;
    void fillTargets();
    // "Update" needs a target while the switch is on.
    void enableUpdate();
    TForm94* w_;
    TargetList list_;
};

} // namespace consumer_account
