#include "trading/trading_windows.h"

#include "core/database.h"
#include "platform/seams.h"
#include "shell/product_hub_window.h"
#include "trading/free_trading_window.h"

#include <QPointer>

void registerTradingWindows(platform::Forms& forms, db::Database& database) {
    QPointer<TForm77> ft = forms.create<TForm77>();
    // The fees window belongs to the hub's product activation; it is looked
    // up when the command runs, so creation order does not matter.
    ft->showFeesWindow = [&forms] {
        if (auto* fees = qobject_cast<QDialog*>(forms.byName(QStringLiteral("Form88")))) platform::ExecModal(fees);
    };
    database.registerWindow(db::ConnectionWindow::FreeTrading, connectionHooks(ft.data(), &TForm77::Image6, false));
}
