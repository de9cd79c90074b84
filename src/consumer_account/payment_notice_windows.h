#pragma once
// The four small windows the payment and encashment cards share: the check
// messages (TForm104), the fee tip (TForm105 "Fees"), the coin notice
// (TForm106 "Notice") and the fiat-format notice (TForm156 "Notice").
#include "core/withdrawal_alert_window.h"
#include "platform/window_base.h"

class QLabel;

// The card's check messages, one per line, shown from the first line.
class TForm104 final : public ReasonAlertWindow {
    Q_OBJECT
public:
    explicit TForm104(QWidget* parent = nullptr);
protected:
    void showEvent(QShowEvent* e) override;
};

// The fee tip shown while the mouse rests on the card's "Fee >=" value.
class TForm105 final : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm105(QWidget* parent = nullptr);
    QLabel* Label2 = nullptr;  // "Blockchain fee >= ..."
    QLabel* Label3 = nullptr;  // "Quillmont fee : ..."
    void setFees(const QString& blockchainFee, const QString& serviceFee, const QString& coin);
    // Top 20 pixels below the cursor, right edge 20 pixels left of it.
    void showBeside(const QPoint& cursor);
};

// A notice window with a text and "Close".
class NoticeWindow : public platform::WindowBase {
    Q_OBJECT
public:
    NoticeWindow(const QString& componentName, QWidget* parent);
    QLabel* Label2 = nullptr;
    platform::ClickLabel* Label3 = nullptr;  // "Close"
};

// The coin's notice.
class TForm106 final : public NoticeWindow {
    Q_OBJECT
public:
    explicit TForm106(QWidget* parent = nullptr);
};

// The fiat format's notice (fixed text).
class TForm156 final : public NoticeWindow {
    Q_OBJECT
public:
    explicit TForm156(QWidget* parent = nullptr);
    static const QString& Text();
};
