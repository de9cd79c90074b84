#pragma once
// The delisting notice (TForm135, "Cryptocurrencies delisting"): the
// currencies the exchange is removing, from the heartbeat's RemovalList.
// Opened, not modally, by the hub's "Delisting" icon; closed by log-out.
#include "platform/window_base.h"

class QTableWidget;
class ProgramState;

class TForm135 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm135(QWidget* parent = nullptr);

    // Name and notice of every delisted currency (hidden while the list is empty).
    QTableWidget* StringGrid1 = nullptr;
    platform::PictureLabel* Image1 = nullptr;  // close picture
    platform::ClickLabel* Label2 = nullptr;   // "Close"

    // Fills the grid from RemovalList and places the window above the hub.
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
};
