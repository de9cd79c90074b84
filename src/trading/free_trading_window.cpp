#include "trading/free_trading_window.h"

#include "core/investor.h"
#include "core/program_state.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QTimer>

ChartPlacement chartPlacementFrom(int startPercent, int endPercent, int pointsPerPage) {
    ChartPlacement p;
    if (startPercent >= 0 && endPercent <= 100 && startPercent < endPercent) {
        p.leftAxisStartPercent = startPercent;
        p.leftAxisEndPercent = endPercent;
    }
    if (pointsPerPage > 0) p.maxPointsPerPage = pointsPerPage;
    return p;
}

TForm77::TForm77(QWidget* parent) : platform::WindowBase(QStringLiteral("Form77"), parent) {
    setClientSize(1200, 760);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(30000);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(60000);

    auto* column = new QVBoxLayout(body());
    auto* status = new QHBoxLayout;
    Image6 = new platform::ConnectionIcon(QStringLiteral("Image6"), body());
    status->addWidget(Image6);
    status->addStretch(1);
    column->addLayout(status);
    auto* unlock = new QHBoxLayout;
    CheckBox16 = new QCheckBox(QStringLiteral("Unlock withdrawals"), body());
    CheckBox16->setObjectName(QStringLiteral("CheckBox16"));
    unlock->addWidget(CheckBox16);
    unlock->addStretch(1);
    column->addLayout(unlock);
    monthlyFee = platform::makeMenuEntry(body(), QStringLiteral("Image25"), QStringLiteral("Label56"),
                                         QStringLiteral("Monthly fee"), column);
    column->addStretch(1);
    // The caption runs the same command as the picture (makeMenuEntry forwards it).
    connect(monthlyFee.caption, &platform::ClickLabel::clicked, this, &TForm77::Label56Click);
}

void TForm77::setChartPlacement(const ChartPlacement& placement) {
    DBChart1 = placement;
    emit chartPlacementChanged();
}

void TForm77::CloseWindow() {
    Timer1->stop();
    Timer2->stop();
    close();
}

void TForm77::Image25Click() {
    platform::logActivity(QStringLiteral("Free trading - Monthly fee command"));
    if (showFeesWindow) showFeesWindow();
}

void TForm77::Label56Click() { Image25Click(); }

LayerStoreStatus TForm77::Set_Layout_Visible(int index, bool value, int axisIndex) {
    db::Database& database = db::Database::instance();
    if (database.CheckConnection() != 1) return LayerStoreStatus::NoConnection;
    try {
        writeChartLayer(database.CON_4, investor::investorKey(ProgramState::current().Investor.get()),
                        ChartLayer{index, value, axisIndex});
        return LayerStoreStatus::Stored;
    } catch (const db::DbError&) {
        return LayerStoreStatus::Failed;
    }
}
