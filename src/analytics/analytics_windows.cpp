#include "analytics/analytics_windows.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/program_choice_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "analytics/tax_advisor_window.h"
#include "shell/product_hub_window.h"

void registerAnalyticsWindows(platform::Forms& forms, db::Database& database) {
    TForm6* at = forms.create<TForm6>();
    forms.create<TForm64>();
    forms.create<TForm102>();
    forms.create<TForm145>();
    forms.create<TForm151>();
    database.registerWindow(db::ConnectionWindow::AutomatedTrading, connectionHooks(at, &TForm6::Image6, false));
}
