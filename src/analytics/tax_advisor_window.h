#pragma once
// The tax advisor window (TForm151): realised profits and losses per year
// from the investor's CashFlow rows, with a revenue/cost pie, the year's
// results and transactions, and the year's summary by mail. Opened by the
// legislative toolbar; closed by the log-out. The rules are in tax_advisor.h.
#include "analytics/tax_advisor.h"
#include "platform/current_row.h"
#include "platform/window_base.h"

#include <QColor>

#include <functional>

class QChart;
class QPieSeries;
class QTableWidget;
class TForm3;
class ProgramState;
namespace db { class Database; }

class TForm151 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm151(QWidget* parent = nullptr);

    tax::THistoryList HistoryList;
    tax::THistoryList HistoryListCopy;
    tax::TProfitList ProfitList;
    int skippedRows = 0;

    QTableWidget* StringGrid1 = nullptr;  // years
    platform::CurrentRowFollower* yearRows = nullptr;  // the year's figures follow the current year
    QTableWidget* StringGrid2 = nullptr;  // the year's results
    QTableWidget* StringGrid3 = nullptr;  // the year's transactions
    QLabel* Label2 = nullptr;             // "Profit : ..." / "Loss : ..."
    QPieSeries* Series1 = nullptr;
    QChart* Chart1 = nullptr;
    platform::MenuEntry refresh;
    platform::MenuEntry sendToMail;  // Label6
    platform::MenuEntry closeEntry;

    // What the window works on (default: the program's).
    ProgramState* state = nullptr;
    db::Database* database = nullptr;
    std::function<TForm3*()> sender;

    // Reads CashFlow, matches the sales and rebuilds the year list; false
    // when the rows could not be read or their sums not be formed (the error
    // was shown and the window cleared: nothing of an earlier load stays).
    bool Load_History();
    // The slices of the pie, both clearly apart from the dark background.
    static inline const QColor kRevenueColour{55, 191, 189}, kCostColour{255, 91, 91};
    void StringGrid1Click();
    // "Send to mail": the result reaches the investor as a message box.
    void Label6Click();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void clearView();
    bool failedSums();
    ProgramState& st() const;
    db::Database& dbm() const;
    tax::YearView view_;
    QString year_;
};
