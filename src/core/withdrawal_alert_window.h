#pragma once
// The withdrawal alert (TForm98): why the coin a product window selected
// cannot be withdrawn, one reason per line. The product window fills it when
// a coin is selected and shows it modally when its warning icon is clicked.
#include "platform/window_base.h"

#include <QStringList>

class QPlainTextEdit;

// The layout shared by the withdrawal and deposit alerts: a heading, a
// read-only box of reasons and "Close" with its icon.
class ReasonAlertWindow : public platform::WindowBase {
    Q_OBJECT
public:
    ReasonAlertWindow(const QString& componentName, const QString& heading, QWidget* parent);

    QPlainTextEdit* RichEdit1 = nullptr;
    platform::ClickLabel* Label29 = nullptr;  // "Close"
    platform::PictureLabel* Image17 = nullptr;

    // Empties the box (a product window does this on every coin selection).
    void ClearReasons();
    // Adds one reason as a line of its own.
    void AddReason(const QString& reason);
    // The lines of the box.
    QStringList Reasons() const;
};

class TForm98 : public ReasonAlertWindow {
    Q_OBJECT
public:
    explicit TForm98(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
};
