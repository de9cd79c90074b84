#pragma once
// The "Standing orders" (Card4) and "Standing encashments" (Card8) cards: twin
// cards that list the investor's repeating orders still to be executed
// (workers 40 TPrint_Standing_OrdersThread and 39
// TPrint_Standing_EncashmentsThread), show the details of the selected one and
// delete it. The rules and statements are those of standing_orders.h.
#include "consumer_account/list_card.h"
#include "consumer_account/standing_orders.h"
#include "core/worker.h"
#include "platform/window_base.h"

#include <QList>
#include <QObject>

#include <functional>

class QLabel;
class QTableWidget;
namespace db { class Database; }

namespace consumer_account {

// Lists one card's rows on a private connection and hands them over.
class TPrint_Standing_ListThread : public TListThread<QList<StandingRow>> {
public:
    TPrint_Standing_ListThread(StandingKind kind, Deliver deliver, workers::WorkerEnv env);
    static workers::WorkerId IdOf(StandingKind kind);
};
class TPrint_Standing_OrdersThread final : public TPrint_Standing_ListThread {
public:
    TPrint_Standing_OrdersThread(std::function<void(const QList<StandingRow>&)> deliver,
                                 workers::WorkerEnv env = workers::WorkerEnv::current())
        : TPrint_Standing_ListThread(StandingKind::Orders, std::move(deliver), env) {}
};
class TPrint_Standing_EncashmentsThread final : public TPrint_Standing_ListThread {
public:
    TPrint_Standing_EncashmentsThread(std::function<void(const QList<StandingRow>&)> deliver,
                                      workers::WorkerEnv env = workers::WorkerEnv::current())
        : TPrint_Standing_ListThread(StandingKind::Encashments, std::move(deliver), env) {}
};

class StandingOrdersCard : public QObject {
    Q_OBJECT
public:
    StandingOrdersCard(QWidget* card, StandingKind kind, db::Database* database);

    StandingKind kind() const { return kind_; }
    // StringGrid3 (orders) or StringGrid5 (encashments).
    QTableWidget* grid = nullptr;
    platform::CurrentRowFollower* rows = nullptr;  // the details follow the grid's current row
    // The thirteen details lines, top to bottom.
    QLabel* lines[13] = {};
    platform::MenuEntry deleteSelected;  // "Delete selected"

    void setDatabase(db::Database* database) { database_ = database; }
    // Print_Standing_Orders / Print_Standing_Encashments: starts the worker.
    void Print();
    // Standing_Order_Details / Standing_Encashment_Details: the current
    // row's details as listed with the rows: a row move reads nothing.
    void Details();
    // Delete_Selected_Standing_Order / _Encashment.
    void Delete_Selected();

    int loadsShown() const { return loadsShown_; }
    QList<qint64> listedIds() const;
    void selectRow(int row);

private:
    void fill(const QList<StandingRow>& rows);
    void hideDetails();
    db::Database& database() const;

    StandingKind kind_;
    db::Database* database_ = nullptr;
    int loadsShown_ = 0;
    quint64 loadsStarted_ = 0;  // the number of the newest load: only its rows show
    QList<StandingRow> shown_;  // the rows listed, with their details
};

} // namespace consumer_account
