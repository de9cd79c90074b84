/*
 * Installs a factory that builds a monthly fee card on request and returns the function that
 * refreshes it.
 */
#include "app/safe_box_wiring.h"

#include "consumer_account/monthly_fee_card.h"
#include "core/database.h"
#include "platform/window_base.h"
#include "products/safe_box_window.h"

#include <QPointer>

void wireSafeBoxWindow(platform::Forms&, db::Database& database) {
    setMonthlyFeeCardFactory([&database](QObject* owner, QWidget* card) -> std::function<void()> {
        auto* fee = new consumer_account::MonthlyFeeCard(
            owner, card,
            consumer_account::MonthlyFeeHost{workers::WorkerId(51, QStringLiteral("Form136.TMonthlyFeeThread.Execute")),
                                             QString(), [&database]() -> db::Database& { return database; }});
        // Turns null when the card object is destroyed, so a refresh called later does nothing
        // instead of touching freed memory.
        QPointer<consumer_account::MonthlyFeeCard> guard(fee);
        return [guard] {
            if (guard) {
                guard->hideCopyMarks();
                guard->MonthlyFee();
            }
        };
    });
}
