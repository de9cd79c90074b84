#pragma once
// The "Safety rules" window (TForm163): thirteen cards of advice; every close
// (its "Close", the title bar) records the confirmation time in the
// investor's row (c176). Shown modally at the hub start while no confirmation
// is recorded, and from the legislative toolbar.
#include "platform/window_base.h"

#include <optional>

class QListWidget;
class QTextBrowser;
class ProgramState;
namespace db { class Database; }

enum class ConfirmStatus { Stored, NoConnection, Failed };
// Writes the enciphered "dd.mm.yyyy hh:nn:ss" server time into c176 of the
// investor's row and, only then, into Investor.SafetyRulesTimeStamp.
ConfirmStatus StoreSafetyConfirmation(ProgramState& state, db::Database& database, QString* error = nullptr);

class TForm163 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm163(QWidget* parent = nullptr);

    QListWidget* Cards = nullptr;
    QTextBrowser* Text = nullptr;
    QLabel* Confirmation = nullptr;
    QLabel* OrdersInterval = nullptr;  // "<TradeTimeLock> seconds"
    QLabel* OrdersLimit = nullptr;     // "<MaxAmountOfLimitOrders>"
    platform::MenuEntry closeEntry;
    ProgramState* state = nullptr;
    db::Database* database = nullptr;

    // The card's captions in order.
    static const QStringList& CardCaptions();
    void ShowCard(int index);
    std::optional<ConfirmStatus> lastStore;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // Shows a card without its log line (the window's opening shows the first).
    void showCardContent(int index);
    ProgramState& st() const;
};
