#pragma once
// The history window TForm161 (caption "History"): the investor's activity
// log and login history, each list loaded by a worker of its own (processes
// 68 and 69). The statements, filters and row formatting live in
// shell/history_store.h; this window only shows what the workers hand it.
//
// A newer load of a list supersedes an older one: each load carries the
// generation it was started with, and rows of a generation that is no
// longer the newest are dropped on arrival.
#include "core/worker.h"
#include "platform/current_row.h"
#include "platform/window_base.h"
#include "shell/history_store.h"

#include <QPointer>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class ProgramState;

class TForm161;

// Process 68: reads the activity log with the filter of its start.
class TShowActivityThread final : public workers::Worker {
public:
    TShowActivityThread(TForm161* window, quint64 generation, QString table, QString loginKey,
                        history::ActivityFilter filter, workers::WorkerEnv env);

protected:
    void Execute() override;

private:
    QPointer<TForm161> window_;
    quint64 generation_;
    QString table_, loginKey_;
    history::ActivityFilter filter_;
};

// Process 69: reads the newest 100 logins.
class TShowLoginsThread final : public workers::Worker {
public:
    TShowLoginsThread(TForm161* window, quint64 generation, QString table, QString loginKey,
                      workers::WorkerEnv env);

protected:
    void Execute() override;

private:
    QPointer<TForm161> window_;
    quint64 generation_;
    QString table_, loginKey_;
};

class TForm161 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm161(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    // The program's state and database.
    explicit TForm161(QWidget* parent = nullptr);

    // Side menu and cards.
    platform::MenuEntry AllActivity;    // Label1, Image14
    platform::MenuEntry LoginActivity;  // Label22, Image17
    QStackedWidget* CardPanel1 = nullptr;
    QWidget* Card1 = nullptr;
    QWidget* Card2 = nullptr;
    platform::MenuEntry CloseEntry;     // Label15, Image7

    // Card1: activity grid, detail panel, refresh, navigation, filters.
    QTableWidget* StringGrid4 = nullptr;
    // The detail panel follows the activity grid's current row: the first at
    // the window's or the card's opening, the row chosen (by its texts) after
    // a refresh or a filter while it is listed, none otherwise.
    platform::CurrentRowFollower* activityRows = nullptr;
    QWidget* Panel8 = nullptr;
    QLabel* Label9 = nullptr;   // date and time
    QLabel* Label12 = nullptr;  // activity
    QLabel* Label14 = nullptr;  // IP address
    QLabel* Label5 = nullptr;   // net provider
    QLabel* Label20 = nullptr;  // IP country
    platform::MenuEntry Refresh1;  // Label7, Image11
    QWidget* Panel4 = nullptr;
    platform::ClickLabel* Image5 = nullptr;  // first
    platform::ClickLabel* Image6 = nullptr;  // previous
    platform::ClickLabel* Image1 = nullptr;  // next
    platform::ClickLabel* Image8 = nullptr;  // last
    QCheckBox* CheckBox1 = nullptr;          // date filter
    platform::ClickLabel* Label2 = nullptr;  // "Date"
    QDateEdit* DatePicker1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;          // address filter
    platform::ClickLabel* Label3 = nullptr;  // "IP address"
    QLineEdit* Edit1 = nullptr;
    platform::ClickLabel* Image2 = nullptr;  // search

    // Card2: login grid, refresh, navigation.
    QTableWidget* StringGrid1 = nullptr;
    platform::CurrentRowFollower* loginRows = nullptr;  // the login grid's current row, as the activity grid's
    platform::MenuEntry Refresh2;  // Label31, Image3
    QWidget* Panel14 = nullptr;
    platform::ClickLabel* Image4 = nullptr;   // first
    platform::ClickLabel* Image9 = nullptr;   // previous
    platform::ClickLabel* Image10 = nullptr;  // next
    platform::ClickLabel* Image12 = nullptr;  // last

    // Set by a pointer entering the side menu entry of an inactive card; the
    // click then no longer loads.
    bool ShowActivityEnter = false;
    bool ShowLoginsEnter = false;

    // Start a load when the run flag is on; return at once (false: nothing started).
    bool ShowActivity();
    bool ShowLogins();

    // The filter the controls give now.
    history::ActivityFilter CurrentFilter() const;

    // The generations of the two lists (the newest started load).
    const history::LoadGeneration& ActivityGeneration() const { return activityGen_; }
    const history::LoadGeneration& LoginGeneration() const { return loginGen_; }
    // The generation of the load that last ran to its end (0: none yet).
    quint64 FinishedActivityLoad() const { return activityFinished_; }
    quint64 FinishedLoginLoad() const { return loginFinished_; }

    // What the workers hand over on the window thread. Each returns false
    // and changes nothing when `generation` was superseded.
    bool ActivityLoadStarted(quint64 generation);
    bool ActivityRowsArrived(quint64 generation, const QList<history::ActivityRow>& rows);
    bool ActivityLoadFinished(quint64 generation, bool anyRows);
    bool LoginLoadStarted(quint64 generation);
    bool LoginRowsArrived(quint64 generation, const QList<history::LoginRow>& rows);
    bool LoginLoadFinished(quint64 generation, bool anyRows);

    // Detail panel from a row of the activity grid (0-based data row; -1
    // empties it).
    void FillDetails(int row);
    // Column widths for the grids' current widths.
    void SetColumnWidths();
    // The grids' data rows as text (tests and diagnostics).
    static QList<QStringList> GridRows(const QTableWidget* grid);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    void FormShow();
    void ShowCard1(bool fromClick);
    void ShowCard2(bool fromClick);
    void DateFilterChanged();
    void AddressFilterChanged();
    static void Navigate(QTableWidget* grid, int step);  // -2 first, -1 previous, 1 next, 2 last
    QString TableName(const QString& fromDB, const char* logical) const;

    ProgramState& state_;
    db::Database& database_;
    history::LoadGeneration activityGen_;
    history::LoadGeneration loginGen_;
    quint64 activityFinished_ = 0;
    quint64 loginFinished_ = 0;
};

// Creates the history window in `forms` (it follows no connection state).
void registerHistoryWindow(platform::Forms& forms, db::Database& database);
