#pragma once
// The crypto deposit window (TForm81, "Deposit advisor"): the deposit address
// of one coin of a product account. The opener sets the account code
// (`priznak`: "FT", "CA", "SB", "DD", "SF"), the coin in Label1 and whether
// "Show all addresses" is offered, and shows it modally.
#include "platform/window_base.h"

#include <functional>

class QLabel;
class QPushButton;

class TForm81 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm81(QWidget* parent = nullptr);
    QString priznak;
    QLabel* Label1 = nullptr;        // the coin (upper case)
    QPushButton* Button4 = nullptr;  // "Show all addresses"
    // Run whenever the window closes, with its `priznak` (the opener restarts its timers).
    std::function<void(const QString& priznak)> onClosed;

protected:
    void closeEvent(QCloseEvent* e) override;
};
