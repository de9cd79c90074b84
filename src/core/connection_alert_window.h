#pragma once
// The connection alert (TForm54): the two status lines that the main
// window's connection monitor writes every second, shown when the user
// clicks a connection-problem icon.
#include "platform/window_base.h"

namespace db { class ConnectionMonitor; }

// Turns a caption bold while the mouse is over it or over its icon, leaving
// its colour alone (the "Close" commands of the alert windows).
class BoldOnHover : public QObject {
public:
    BoldOnHover(QWidget* caption, QList<QWidget*> hoverables);
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* caption_;
};

class TForm54 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm54(QWidget* parent = nullptr);

    QLabel* Label2 = nullptr;   // local internet connection
    QLabel* Label4 = nullptr;   // server connection (empty while offline)
    platform::ClickLabel* Label28 = nullptr;  // "Close"
    platform::PictureLabel* Image16 = nullptr;

    // Writes both lines (shown or not).
    void setStatus(const QString& localLine, const QString& serverLine);
};

// Makes `monitor` write its lines into `alert` on every pass and lets every
// connection-problem icon open the alert modally.
void ConnectAlertToMonitor(db::ConnectionMonitor& monitor, TForm54* alert);
