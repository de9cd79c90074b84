#include "shell/product_hub_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "shell/history_window.h"
#include "shell/public_chat_window.h"

#include <QBoxLayout>
#include <QMutex>
#include <QPointer>
#include <QStackedWidget>

namespace {
QMutex& accessMutex() {
    static QMutex m;
    return m;
}
std::function<ProductAccess()>& accessProvider() {
    static std::function<ProductAccess()> f;
    return f;
}
} // namespace

void setProductAccessProvider(std::function<ProductAccess()> provider) {
    QMutexLocker l(&accessMutex());
    accessProvider() = std::move(provider);
}

ProductAccess currentProductAccess() {
    std::function<ProductAccess()> f;
    {
        QMutexLocker l(&accessMutex());
        f = accessProvider();
    }
    if (f) return f();
    // The logged-in investor as the workers last saw it.
    const auto investor = ProgramState::current().Investor.snapshot();
    return ProductAccess{investor->Banned, investor->CA_IsFeePaid == QLatin1String("true")};
}

ProductWindowFrame buildProductWindowFrame(platform::WindowBase* window) {
    ProductWindowFrame f;
    auto* row = new QHBoxLayout(window->body());
    row->setContentsMargins(8, 8, 8, 8);
    auto* side = new QVBoxLayout;
    side->setSpacing(4);
    auto* status = new QHBoxLayout;
    side->addLayout(status);
    row->addLayout(side);
    f.cardPanel = new QStackedWidget(window->body());
    f.cardPanel->setObjectName(QStringLiteral("CardPanel1"));
    f.cardPanel->addWidget(new QWidget(f.cardPanel));
    row->addWidget(f.cardPanel, 1);
    f.menu = side;
    f.status = status;
    return f;
}

TForm73::TForm73(QWidget* parent) : platform::WindowBase(QStringLiteral("Form73"), parent) {
    setClientSize(742, 127);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 2, 6, 2);
    Label27 = new QLabel(QStringLiteral("Investor name"), body());
    Label27->setObjectName(QStringLiteral("Label27"));
    Label27->setAlignment(Qt::AlignCenter);
    Image13 = new platform::ConnectionIcon(QStringLiteral("Image13"), body(), QStringLiteral("Connection"));
    Image12 = platform::makeWarningIcon(QStringLiteral("Image12"), body(), QStringLiteral("Verify account"));
    Image17 = platform::makeWarningIcon(QStringLiteral("Image17"), body(), QStringLiteral("Verify account"));
    bar->addWidget(Image13);
    bar->addWidget(Label27, 1);
    bar->addWidget(Image12);
    bar->addWidget(Image17);
    column->addLayout(bar);
    setDraggable(Label27);
}

void TForm73::ShowAgain() {
    ShowProcedure = 0;
    show();
    raise();
    activateWindow();
}

void registerHubWindow(platform::Forms& forms, db::Database& database) {
    TForm73* hub = forms.create<TForm73>();
    database.registerWindow(db::ConnectionWindow::Hub, connectionHooks(hub, &TForm73::Image13, false));
    // The shell windows the hub and the utilities toolbar open.
    registerHistoryWindow(forms, database);
    registerPublicChatWindow(forms, database);
}
