#pragma once
// The splash window TForm154: a small borderless picture shown first; its
// one-shot 500 ms timer shows the main window and hides the splash. It holds
// the run flag CanStart (kept in ProgramState so that workers of every layer
// can test it) and `priznak`, set to "1" once the tray icon was clicked.
#include "core/program_state.h"
#include "platform/link.h"
#include "platform/window_base.h"

#include <QPointer>
#include <QTimer>

class TForm154 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm154(ProgramState& state, QWidget* parent = nullptr);

    QString priznak;
    bool CanStart() const { return state_.CanStart(); }

    // The window the timer shows (the main window).
    void setMainWindow(QWidget* main) { main_ = main; }
    QTimer* Timer1 = nullptr;

    // The timer's tick: shows the main window unless priznak is "1", hides
    // the splash, stops the timer.
    void Timer1Timer();
    // Whether the splash has shown its time and its tick waits for the
    // window thread (the start is still building windows).
    bool timeIsUp() const { return Timer1->isActive() && Timer1->remainingTime() == 0; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    ProgramState& state_;
    platform::Link<QPointer<QWidget>> main_{this, "mainWindow"};
};
