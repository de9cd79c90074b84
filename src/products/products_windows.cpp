#include "products/products_windows.h"

#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_requests_window.h"
#include "products/partners_window.h"
#include "products/regular_saving_settings_window.h"
#include "products/regular_saving_window.h"
#include "products/safe_box_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_balance_window.h"
#include "products/swap_request_confirmation_window.h"
#include "shell/product_hub_window.h"
#include "core/confirmation_code_window.h"

void registerProductsWindows(platform::Forms& forms, db::Database& database) {
    forms.create<TForm72>();
    TForm74* rs = forms.create<TForm74>();
    TForm93* partners = forms.create<TForm93>();
    // The toolbars open over the Business solutions menu, looked up when shown.
    auto businessMenu = [&forms] { return forms.byName(QStringLiteral("Form134")); };
    forms.create<TForm109>()->businessMenu = businessMenu;
    forms.create<TForm111>();
    TForm112* sb = forms.create<TForm112>();
    forms.create<TForm121>()->businessMenu = businessMenu;
    TForm126* dd = forms.create<TForm126>();
    TForm136* sf = forms.create<TForm136>();
    forms.create<TForm138>();
    using db::ConnectionWindow;
    database.registerWindow(ConnectionWindow::RegularSavings, connectionHooks(rs, &TForm74::Image13, true));
    database.registerWindow(ConnectionWindow::SwapBalance, connectionHooks<PartnerAccountWindow>(sb, &PartnerAccountWindow::Image38, true));
    database.registerWindow(ConnectionWindow::DepositDistribution, connectionHooks<PartnerAccountWindow>(dd, &PartnerAccountWindow::Image38, true));
    database.registerWindow(ConnectionWindow::SafeBox, connectionHooks(sf, &TForm136::Image38, true));
    database.registerWindow(ConnectionWindow::Partners, connectionHooks(partners, &TForm93::Image38, true));

    // The requests that wait behind the confirmation code window.
    confirmation::RegisterOperation(QStringLiteral("SB"), {[&forms] {
        if (auto* w = forms.get<TForm93>()) w->InsertRequest();
    }, {}, {}});
    confirmation::RegisterOperation(QStringLiteral("SB2"), {[&forms] {
        if (auto* w = forms.get<TForm111>()) w->RequestConfirm();
    }, {}, {}});
    confirmation::RegisterOperation(QStringLiteral("DD"), {[&forms] {
        if (auto* w = forms.get<TForm121>()) w->InsertRequest();
    }, {}, {}});
}
