#pragma once
// The consumer account window (TForm94): payments and encashments, standing
// orders, templates, balances and deposits of the consumer account. This
// class holds what the login, the hub, the code window and the connection
// guard use of it.
#include "platform/window_base.h"

class QStackedWidget;
class QTimer;

class TForm94 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm94(QWidget* parent = nullptr);

    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QStackedWidget* CardPanel1 = nullptr;
    // Entries open whenever the connection is up: "Payment templates",
    // "Encashment templates", "History", "Balance", "Crypto deposit",
    // "EUR deposit", "Monthly fee".
    platform::MenuEntries alwaysOpen;
    // Entries that move money, open only for an investor who is not banned
    // and has paid the monthly fee: "New payment", "Standing orders",
    // "New encashment", "Standing encashments", "For signature",
    // "Autotrade deposits".
    platform::MenuEntries moneyCommands;
    // Shown while the money commands are closed.
    platform::ClickLabel* warningIcon = nullptr;
    // Incoming deposits are traded automatically (set by the login).
    QLabel* Image9 = nullptr;
    // The connection-problem icon.
    platform::ConnectionIcon* Image92 = nullptr;
    // "Close".
    platform::ClickLabel* Label140 = nullptr;

    void EnableControls();
    void DisableControls();
    // "Close": stops both timers and closes the window (also run by the log-out).
    void Label140Click();

    // Operations run by the code window after a match. Each returns whether
    // it started its work; they start nothing until the consumer-account
    // operations are built on this window.
    bool Make_Signature();
    bool Make_EncasheSignature();
    bool Sign_All();
};
