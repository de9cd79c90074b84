#pragma once
// The product hub (TForm73): the toolbar the investor reaches after login.
// This class holds the members that the foundation and the product windows
// use; the hub's commands, start and heartbeat are built on it.
#include "core/database.h"
#include "platform/window_base.h"

#include <QPointer>

#include <functional>

class QBoxLayout;
class QStackedWidget;

// What the product windows need to know of the logged-in investor to decide
// which of their commands are open: a banned investor (banned country) and
// an unpaid monthly fee close the commands that move money.
struct ProductAccess {
    bool banned = false;
    bool monthlyFeePaid = true;
};
// By default the values come from the logged-in investor of the program
// state (Banned, and the consumer-account fee flag CA_IsFeePaid); a test or
// another owner can register its own provider.
void setProductAccessProvider(std::function<ProductAccess()> provider);
ProductAccess currentProductAccess();

// The common frame of a product window: the side menu (entries added to
// `menu`) beside the card panel, and a status row for its icons.
struct ProductWindowFrame {
    QStackedWidget* cardPanel = nullptr;
    QBoxLayout* menu = nullptr;
    QBoxLayout* status = nullptr;
};
ProductWindowFrame buildProductWindowFrame(platform::WindowBase* window);

class TForm73 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm73(QWidget* parent = nullptr);

    // 1 makes the hub's next showing run the hub start (set by the login-code
    // window); the windows that hide the hub set 0 before showing it again.
    int ShowProcedure = 0;
    // Set to 1 by the program choice window when the investor confirmed.
    int AT_Confirm = 0;
    // Unread messages counted by the heartbeat.
    int NewMessagesCount = 0;

    // Status bar icons: connection (hint "Connection", shown while the
    // connection is down), account not verified, verification requested.
    platform::ConnectionIcon* Image13 = nullptr;
    platform::ClickLabel* Image12 = nullptr;
    platform::ClickLabel* Image17 = nullptr;
    // The investor's name in the status bar.
    QLabel* Label27 = nullptr;

    // What a window that hid the hub does when it closes: ShowProcedure := 0,
    // the hub becomes visible and comes to the front.
    void ShowAgain();
};

// The connection-guard callbacks of a window: its connection-problem icon
// and, for the windows that have them, EnableControls/DisableControls. The
// callbacks do nothing once the window is gone.
template <class W>
db::ConnectionWindowHooks connectionHooks(W* window, platform::ConnectionIcon* W::*icon, bool withControls) {
    QPointer<W> w(window);
    db::ConnectionWindowHooks h;
    h.setProblemIconVisible = [w, icon](bool visible) {
        if (w) (w.data()->*icon)->setVisible(visible);
    };
    if constexpr (requires(W& x) { x.EnableControls(); x.DisableControls(); }) {
        if (withControls) {
            h.enableControls = [w] {
                if (w) w->EnableControls();
            };
            h.disableControls = [w] {
                if (w) w->DisableControls();
            };
        }
    }
    return h;
}

// Creates the hub in `forms` and registers its connection icon with the
// connection guard.
void registerHubWindow(platform::Forms& forms, db::Database& database);
