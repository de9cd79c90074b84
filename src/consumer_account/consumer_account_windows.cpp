#include "consumer_account/consumer_account_windows.h"

#include "consumer_account/consumer_account_window.h"
#include "shell/product_hub_window.h"

void registerConsumerAccountWindows(platform::Forms& forms, db::Database& database) {
    TForm94* ca = forms.create<TForm94>();
    database.registerWindow(db::ConnectionWindow::ConsumerAccount, connectionHooks(ca, &TForm94::Image92, true));
}
