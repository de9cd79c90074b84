#pragma once
// The address book window (TForm158): one tile per product account, each
// with a lock marker (shown while the product is not activated) and an entry
// (picture and caption) that opens the product's addresses.
#include "platform/window_base.h"

#include <QList>

class TForm158 : public platform::WindowBase {
public:
    explicit TForm158(QWidget* parent = nullptr);

    // Lock markers (no click handler).
    QLabel* Image5 = nullptr;   // automated trading
    QLabel* Image11 = nullptr;  // free trading
    QLabel* Image33 = nullptr;  // consumer account
    QLabel* Image6 = nullptr;   // regular saving
    QLabel* Image9 = nullptr;   // swap balance
    QLabel* Image10 = nullptr;  // deposit distribution
    QLabel* Image8 = nullptr;   // safe box
    // Entries.
    platform::MenuEntry automatedTrading;     // Image14 / Label1 "Automated trading"
    platform::MenuEntry freeTrading;          // Image1 / Label12 "Free trading"
    platform::MenuEntry consumerAccount;      // Image34 / Label37 "Consumer account"
    platform::MenuEntry regularSaving;        // Image17 / Label22 "Regular saving"
    platform::MenuEntry swapBalance;          // Image2 / Label21 "Swap balance"
    platform::MenuEntry depositDistribution;  // Image4 / Label3 "Deposit distribution"
    platform::MenuEntry safeBox;              // Image3 / Label2 "Safe box"

    struct Tile {
        QLabel* marker;
        platform::MenuEntry entry;
    };
    // The seven tiles in the order above.
    QList<Tile> tiles() const;
};
