#pragma once
// The consumer account's template cards: "Payment templates" (Card3,
// worker 38 TPrint_TemplatesThread, grid StringGrid2) and "Encashment
// templates" (Card7, worker 37 TPrint_EncashTemplatesThread, grid
// StringGrid4): the investor's templates with their details and "Delete
// selected". Also worker 46 TLoadTemplatesThread, which reads the payment
// templates for the New payment card's "Template" box. The rules are
// templates.h's.
#include "consumer_account/list_card.h"
#include "consumer_account/templates.h"
#include "core/worker.h"
#include "platform/window_base.h"

#include <QList>
#include <QObject>

#include <functional>

class QLabel;
class QTableWidget;
namespace db { class Database; }

namespace consumer_account {

// Reads the investor's templates of one kind on a private connection and
// hands them to the window thread (workers 38, 37 and 46).
class TTemplatesThread : public TListThread<TTemplateList> {
public:
    TTemplatesThread(workers::WorkerId id, TemplateKind kind, Deliver deliver, workers::WorkerEnv env);
};
class TPrint_TemplatesThread final : public TTemplatesThread {
public:
    static workers::WorkerId Id();
    TPrint_TemplatesThread(std::function<void(const TTemplateList&)> deliver, workers::WorkerEnv env)
        : TTemplatesThread(Id(), TemplateKind::Payment, std::move(deliver), env) {}
};
class TPrint_EncashTemplatesThread final : public TTemplatesThread {
public:
    static workers::WorkerId Id();
    TPrint_EncashTemplatesThread(std::function<void(const TTemplateList&)> deliver, workers::WorkerEnv env)
        : TTemplatesThread(Id(), TemplateKind::Encashment, std::move(deliver), env) {}
};
class TLoadTemplatesThread final : public TTemplatesThread {
public:
    static workers::WorkerId Id();
    TLoadTemplatesThread(std::function<void(const TTemplateList&)> deliver, workers::WorkerEnv env)
        : TTemplatesThread(Id(), TemplateKind::Payment, std::move(deliver), env) {}
};

class TemplateListCard : public QObject {
    Q_OBJECT
public:
    // Builds the card's controls into `card`; `gridName` is "StringGrid2" or "StringGrid4".
    TemplateListCard(QWidget* card, TemplateKind kind, db::Database* database);

    QTableWidget* grid = nullptr;
    platform::CurrentRowFollower* rows = nullptr;  // the details follow the grid's current row
    QLabel* title = nullptr;
    QLabel* lines[13] = {};   // the details panel, top to bottom
    platform::MenuEntry deleteSelected;

    void setDatabase(db::Database* database) { database_ = database; }
    // Print_Templates / Print_EncashTemplates: starts the list worker.
    void Print();
    // Template_Details / EncashTemplate_Details: the current row's template
    // as listed (the list holds whole templates): a row move reads nothing.
    void Details();
    // Delete_Template / Delete_EncashTemplate.
    void Delete();
    // After a delete: reload the order card's "Template" box.
    std::function<void()> reloadOrderCardBox;

    TemplateKind kind() const { return kind_; }
    int loadsShown() const { return loadsShown_; }
    QList<qint64> listedIds() const;
    // Selects a grid row and shows its details.
    void select(int row);

private:
    void fill(const TTemplateList& list);
    void hideDetails();
    db::Database& database() const;

    TemplateKind kind_;
    db::Database* database_ = nullptr;
    int loadsShown_ = 0;
    int pass_ = 0;
    TTemplateList shown_;  // the templates listed
};

} // namespace consumer_account
