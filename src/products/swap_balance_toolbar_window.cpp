#include "products/swap_balance_toolbar_window.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "products/swap_request_details_window.h"

#include <QBoxLayout>
#include <QTimer>

TForm109::TForm109(ProgramState& state, db::Database& database, QWidget* parent)
    : ProductToolbar(QStringLiteral("Form109"), QStringLiteral("Swap balance toolbar opened"), parent),
      state_(state),
      database_(database) {
    Image14 = new platform::ConnectionIcon(QStringLiteral("Image14"), body());
    commandRow->insertWidget(0, Image14);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

TForm109::TForm109(QWidget* parent) : TForm109(ProgramState::current(), db::Database::instance(), parent) {}

void TForm109::Timer1Timer() {
    if (database_.CheckConnection() != 1) {
        Image14->show();
        return;
    }
    Image14->hide();
    const db::ConnectionPtr c = database_.CON_4;
    try {
        request = sbreq::LoadCurrent(c, state_.DB.SBRequests, state_.Investor.snapshot()->login);
        id_glob = request.id;
        if (Form110) {
            Form110->Label6->setText(request.found ? sbreq::FullNameOf(c, state_.DB.Investors, request.from) : QString());
            Form110->Label7->setText(request.found ? sbreq::FullNameOf(c, state_.DB.Investors, request.too) : QString());
            Form110->Label10->setText(request.found ? Decipher(request.stav) : QString());
        }
    } catch (const db::DbError&) {
        Image14->show();
    }
}
