#include "funds/funds_windows.h"

#include "funds/address_book_window.h"
#include "funds/automated_trading_withdrawal_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/deposit_distribution_withdrawal_window.h"
#include "funds/free_trading_withdrawal_window.h"
#include "funds/regular_saving_withdrawal_window.h"
#include "funds/safe_box_withdrawal_window.h"
#include "funds/swap_balance_withdrawal_window.h"
#include "shell/product_hub_window.h"

void registerFundsWindows(platform::Forms& forms, db::Database& database) {
    forms.create<TForm49>();
    TForm51* fees = forms.create<TForm51>();
    forms.create<TForm75>();
    forms.create<TForm86>();
    forms.create<TForm114>();
    forms.create<TForm127>();
    forms.create<TForm137>();
    forms.create<TForm158>();
    database.registerWindow(db::ConnectionWindow::Fees, connectionHooks(fees, &TForm51::Image38, true));
}
