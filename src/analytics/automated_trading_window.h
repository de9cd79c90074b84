#pragma once
// The automated trading window (TForm6): portfolio, profit history and trade
// chart of the account the service trades. This class holds what the hub,
// the heartbeat, the code window and the connection guard use of it.
#include "platform/window_base.h"

class QTimer;

class TForm6 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);

    QTimer* Timer1 = nullptr;
    QTimer* Timer4 = nullptr;  // runs while ToggleSwitch1 is on
    platform::ToggleSwitch* ToggleSwitch1 = nullptr;
    // Marks of the trade series; set from the "TS3" option by the hub's loader.
    platform::ToggleSwitch* ToggleSwitch3 = nullptr;
    // 0 from creation until the window is first shown; the option writers
    // store only while it is 1.
    int UpdateDB = 0;
    // The coin selected in the window (read by the code window for "form49").
    QString CoinGen;
    // "Special Attention" caption, its icon, and "Withdraw selected".
    QLabel* Label26 = nullptr;
    platform::PictureLabel* Image23 = nullptr;
    platform::ClickLabel* Label39 = nullptr;
    QLabel* initialBalance = nullptr;
    QLabel* chartTitle = nullptr;
    platform::ConnectionIcon* Image6 = nullptr;
    platform::ClickLabel* Image14 = nullptr;  // close ("log out" of the window)

    // The window's own log-out: stops its timers, clears the balance labels
    // ("No data to show") and the chart title, and closes the window after
    // the current event.
    void LogOut();
    void Image14Click() { LogOut(); }
    // The "Special Attention" caption for `count` items.
    static QString specialAttentionCaption(int count);

protected:
    void showEvent(QShowEvent* e) override;
};
