#pragma once
// The swap balance toolbar (TForm109), shown modally by the hub's Open_SB
// over the Business solutions menu. Its commands are built with the
// swap-balance requests; here: the current request and its refresh, which
// the request dialogs use.
#include "products/partner_request_store.h"
#include "products/product_toolbar.h"
#include "products/swap_request_details_window.h"

#include <QPointer>

class ProgramState;
namespace db { class Database; }

class TForm109 : public ProductToolbar {
public:
    TForm109(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm109(QWidget* parent = nullptr);

    // The investor's current swap-balance request and its id.
    sbreq::RRequest request;
    QString id_glob;
    // The details dialog it fills (set at registration).
    QPointer<TForm110> Form110;

    // Reloads the current request, fills the details dialog and id_glob;
    // with a failed connection check it only shows the warning icon.
    void Timer1Timer();
    platform::ConnectionIcon* Image14 = nullptr;

    ProgramState& programState() const { return state_; }
    db::Database& database() const { return database_; }

private:
    ProgramState& state_;
    db::Database& database_;
};
