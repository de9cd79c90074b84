/*
 * Builds the windows of each subsystem through the register calls, then fills the links between
 * them through the wire calls. The order matters because a wire function finds its windows with
 * forms.get and skips a link whose window it does not find. The same forms holder and database go
 * to the subsystems, so they share one set of windows.
 */
#include "app/all_windows.h"

#include "analytics/analytics_windows.h"
#include "consumer_account/consumer_account_windows.h"
#include "core/core_windows.h"
#include "core/program_state.h"
#include "funds/funds_windows.h"
#include "app/free_trading_wiring.h"
#include "app/hub_wiring.h"
#include "app/safe_box_wiring.h"
#include "onboarding/onboarding_windows.h"
#include "products/products_windows.h"
#include "app/settings_wiring.h"
#include "shell/heartbeat.h"
#include "shell/messages_window.h"
#include "shell/product_hub_window.h"
#include "trading/trading_windows.h"

void registerAllWindows(platform::Forms& forms, db::Database& database) {
    registerCoreWindows(forms, ProgramState::current(), database);
    registerHubWindow(forms, database);
    registerMessagesWindows(forms, database);
    registerTradingWindows(forms, database);
    registerFundsWindows(forms, database);
    registerWithdrawalCommands(forms, database);
    // After the funds windows: the profit withdrawal reads the automated-trading window.
    registerAnalyticsWindows(forms, database);
    registerConsumerAccountWindows(forms, database);
    registerProductsWindows(forms, database);
    registerOnboardingWindows(forms, database);
    registerSettingsWindows(forms, database);
    // Must stay below the register calls: without the hub window wireHubWindows returns at once
    // and leaves its links unfilled.
    wireHubWindows(forms, database);
    wireFreeTradingWindow(forms, database);
    wireSafeBoxWindow(forms, database);
    // After the hub's links are filled: the heartbeat adds its own.
    heartbeat::registerHeartbeat(forms, database);
}
