/*
 * Creates the shared windows at start-up and wires two of them: the busy window to the database's
 * lock waits, the connection alert to the platform's opener.
 */
#include "core/core_windows.h"

#include "core/busy_window.h"
#include "core/confirmation_code_window.h"
#include "core/connection_alert_window.h"
#include "core/deposit_alert_window.h"
#include "core/download_notice_window.h"
#include "core/message_store_window.h"
#include "core/onscreen_keyboard_window.h"
#include "core/unlock_window.h"
#include "core/withdrawal_alert_window.h"
#include "platform/seams.h"

#include <QPointer>

void registerCoreWindows(platform::Forms& forms, ProgramState& state, db::Database& database) {
    forms.create<TForm50>(database);
    forms.create<TForm52>(state, database);
    forms.create<TForm45>(state, database);
    // The opener outlives this call, so it holds a QPointer, which turns null once the window is
    // destroyed.
    QPointer<TForm54> alert = forms.create<TForm54>();
    showBusyWhileWaitingForLocks(database, forms.create<TForm58>());
    forms.create<TForm71>();
    forms.create<TForm98>();
    forms.create<TForm100>();
    forms.create<TForm155>();
    platform::setConnectionAlertOpener([alert] {
        if (alert) platform::ExecModal(alert);
    });
}
