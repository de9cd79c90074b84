#include "analytics/screen_layout_toolbar_window.h"

#include <QBoxLayout>

TForm145::TForm145(QWidget* parent) : platform::WindowBase(QStringLiteral("Form145"), parent) {
    setClientSize(742, 127);
    auto* row = new QHBoxLayout(body());
    row->addWidget(new QLabel(QStringLiteral("Screen layout"), body()));
    row->addStretch(1);
    auto* closeCommand = new platform::ClickLabel(QStringLiteral("CloseLabel"), QStringLiteral("Close"), body());
    row->addWidget(closeCommand);
    connect(closeCommand, &platform::ClickLabel::clicked, this, [this] {
        Close_Layout();
        close();
    });
}

void TForm145::adoptFloatingWindow(QWidget* window) {
    if (!window) return;
    if (!window->parent()) window->setParent(this, window->windowFlags() | Qt::Window);
    floating_.append(window);
}

int TForm145::floatingWindowCount() const {
    int n = 0;
    for (const auto& w : floating_)
        if (w) ++n;
    return n;
}

void TForm145::Close_Layout() {
    const auto windows = floating_;
    floating_.clear();
    for (const auto& w : windows) {
        if (!w) continue;
        w->close();
        delete w.data();
    }
}
