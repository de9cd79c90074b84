#pragma once
// The screen-layout toolbar (TForm145): opens floating market windows and
// arranges them on the screen.
#include "platform/window_base.h"

#include <QList>
#include <QPointer>

class TForm145 : public platform::WindowBase {
public:
    explicit TForm145(QWidget* parent = nullptr);

    // Keeps a floating market window this toolbar opened (created on demand,
    // owned by the toolbar).
    void adoptFloatingWindow(QWidget* window);
    int floatingWindowCount() const;
    // Closes and frees every floating market window it opened.
    void Close_Layout();

private:
    QList<QPointer<QWidget>> floating_;
};
