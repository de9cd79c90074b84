#pragma once
// The unlock dialog (TForm45): after the code of the last code mail and the
// secondary password both match, the opener's "Unlock withdrawals" box is
// checked again, and while it stays checked the opener's withdrawal commands
// open their withdrawal windows without the code window.
//
// The boxes belong to windows above the core: each registers how its box is
// set under the opener's mark ("77" free trading, "102" automated-trading
// options), and the free-trading window registers the restart of its timers.
#include "core/confirmation_code_window.h"

namespace unlock {

// Sets the opener's box without running the box's own command.
void RegisterBox(const QString& priznak, std::function<void(bool checked)> setChecked);
// Restarts the free-trading window's refresh timers.
void SetTimersRestart(std::function<void()> restart);
// Whether the box of `priznak`, and the timers' restart, are registered.
bool HasBox(const QString& priznak);
bool HasTimersRestart();
// Removes every registration (end of the run, tests).
void Clear();

} // namespace unlock

class TForm45 : public CodeEntryWindow {
    Q_OBJECT
public:
    TForm45(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    // On the program's database manager.
    explicit TForm45(ProgramState& state, QWidget* parent = nullptr);

    // Which window asked: "77" the free-trading window, "102" the
    // automated-trading options window.
    QString Priznak;
    // Every opener sets it: a match checks the opener's box again.
    bool GeneralUnlock = false;

    bool Control() override;
    void forgetSession() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void cancelled() override;
    void timedOut() override;

private:
    void setOpenerBox(bool checked) const;
    static void restartTimers();
};

// Opening the unlock dialog (after the opener stopped its own timers): the
// opener's mark, the masked address, GeneralUnlock, the dialog shown
// modeless, pending window messages run, then the code mail is sent.
void OpenUnlockDialog(TForm45* dialog, const QString& priznak, const std::function<void()>& sendCodeMail);
