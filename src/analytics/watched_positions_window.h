#pragma once
// The special attention window (TForm36): the positions the service watches
// after a price moved during a trade, with the balance line of the selected one.
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/window_base.h"
#include "analytics/automated_trading.h"

class QCustomPlot;
class QLineEdit;
class QTableWidget;
class ProgramState;
class TForm6;
namespace db { class Database; }
namespace workers { class WindowRead; }

class TForm36 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm36(QWidget* parent = nullptr);
    TForm36(ProgramState& state, db::Database& database, QWidget* parent = nullptr);

    // The automated trading window, whose reads wait while this one shows.
    platform::Link<TForm6*> owner{this, "owner"};

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    platform::ClickLabel* ClearSearch = nullptr;   // empties the search, which loads again
    // First, previous, next and last item of the list.
    platform::ClickLabel *First = nullptr, *Previous = nullptr, *Next = nullptr, *Last = nullptr;
    QTableWidget* ControlList1 = nullptr;
    platform::CurrentRowFollower* positionRows = nullptr;  // the chart follows the current position
    QCustomPlot* DBChart1 = nullptr;
    platform::MenuEntry Close;   // "Close" (Label3 and its picture)

    // The positions read at the window's showing, then listed through the
    // search (fillPositions); the search and a position chosen read nothing
    // on the window thread: the chart of the position chosen is read off it.
    void Timer1Timer();
    void fillPositions();
    void Print_Chart(const QString& wallet, const QString& coin);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    ProgramState& state_;
    db::Database& database_;
    QStringList wallets_, coins_;
    QList<at::Special> positions_;  // as read at the showing
    void drawChart(const QList<at::HistoryRow>& rows);
    workers::WindowRead* chartRead_ = nullptr;
};
