#pragma once
// The busy window (TForm58): a small picture shown while a slow step runs (a
// mail, an exchange call, the opening of a product window).
#include "platform/window_base.h"

#include <QPointer>

class TForm58 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm58(QWidget* parent = nullptr);
    // "X" along the bottom edge: closes the window.
    platform::ClickLabel* Label1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};

// Shows the busy window for the lifetime of the scope: shown (modeless) and
// painted at once on construction, closed on destruction. A null window is
// allowed and does nothing.
class BusyScope {
public:
    explicit BusyScope(TForm58* busy);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QPointer<TForm58> busy_;
};
