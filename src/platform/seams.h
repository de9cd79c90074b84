#pragma once
// Every effect outside the program's own logic passes through one of these
// seams: the clock, the internet-connection state, message boxes and
// questions, modal windows, randomness, and the end of the run. The program installs the real
// ones at start; tests install their own (tests/support/fake_seams.h), so no
// test ever blocks on a dialog or depends on the machine's clock or network.
#include <QDateTime>
#include <QString>
#include <QByteArray>

#include <functional>
#include <memory>
#include <utility>

class QDialog;
class QFileDialog;
class QWidget;

namespace platform {

// One reading of both of the client's clocks, taken together: the wall clock
// (the PC's date and time, local time; a time service or a person may step
// it) and the monotonic clock (milliseconds from an arbitrary start; only
// time passing moves it). Every interval the client measures is measured on
// the monotonic clock; the wall time is for what is shown, stored or
// compared with a time from outside (an exchange's Date header, its order
// times), and such a comparison goes through one reading, so that a step of
// the wall clock between two readings shows (wallLessMonoMs changes).
struct Instant {
    Instant() = default;
    // Both times are given: a wall time alone is no reading.
    Instant(QDateTime wallTime, qint64 mono) : wall(std::move(wallTime)), monoMs(mono) {}
    QDateTime wall;
    qint64 monoMs = 0;
    bool isValid() const { return wall.isValid(); }
    // Milliseconds passed from this reading to `later` (monotonic: no step
    // of the wall clock counts).
    qint64 msTo(const Instant& later) const { return later.monoMs - monoMs; }
    // The wall clock less the monotonic one: constant while the wall clock
    // runs undisturbed; a step moves it by the step.
    qint64 wallLessMonoMs() const { return wall.toMSecsSinceEpoch() - monoMs; }
    // This reading `ms` later (time passing: both clocks move).
    Instant later(qint64 ms) const { return {wall.addMSecs(ms), monoMs + ms}; }
    bool operator==(const Instant&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;  // the PC clock, local time
    // Milliseconds from an arbitrary start; never stepped.
    virtual qint64 monotonicMs() const = 0;
    // Both clocks at once.
    virtual Instant read() const { return {now(), monotonicMs()}; }
};

class Internet {
public:
    virtual ~Internet() = default;
    // True when the system has a usable connection (a non-loopback interface is up).
    virtual bool isOnline() = 0;
};

enum class MessageKind { Information, Warning, Error };
enum class FileChoice { Open, Save };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal box with one OK button.
    virtual void message(MessageKind kind, const QString& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString& text) = 0;
    // Shows a window modally and returns its result code.
    virtual int exec(QDialog* dialog) = 0;
    // The file dialog: a file to open or a name to save under (empty when
    // the user cancelled). `filter` is in the form "JPEG (*.jpg);;PNG (*.png)".
    virtual QString chooseFile(FileChoice kind, const QString& title, const QString& filter) = 0;
};

class Randomness {
public:
    virtual ~Randomness() = default;
    // Uniform in [0, bound), from a cryptographically secure source.
    virtual quint64 below(quint64 bound) = 0;
};

// The end of the run. The application does not quit when its last window
// closes (a hidden window's child may be the only one showing); the run ends
// only where the program ends it on purpose, through this seam.
class Program {
public:
    virtual ~Program() = default;
    // Leaves the event loop with `code` as the program's exit code.
    virtual void end(int code) = 0;
};

struct Seams {
    Clock* clock = nullptr;
    Internet* internet = nullptr;
    Dialogs* dialogs = nullptr;
    Randomness* random = nullptr;
    Program* program = nullptr;
};

// The installed seams (the real ones unless a test replaced them).
Seams& seams();
// Installs the real implementations (idempotent).
void installRealSeams();

// Short forms used throughout the program.
// The wall clock: for a time shown, stored or compared with one from outside.
QDateTime Now();
// Both clocks in one reading: an interval is measured between two readings
// (Instant::msTo), a send that a later answer is compared with is kept as one.
Instant ReadClocks();
bool IsOnline();
void ShowMessage(MessageKind kind, const QString& text);
inline void ShowError(const QString& text) { ShowMessage(MessageKind::Error, text); }
inline void ShowInfo(const QString& text) { ShowMessage(MessageKind::Information, text); }
bool Ask(const QString& text);
// Asks `gate` (none: nothing refuses); its refusal, when it gives one, is
// shown and the caller's command does nothing: true.
bool RefusedBy(const std::function<QString()>& gate);
int ExecModal(QDialog* dialog);
QString ChooseFile(FileChoice kind, const QString& title, const QString& filter);
// The file dialog the real seam shows: the widget dialog in the program's
// look, its detail columns (size, type, date) as wide as what they show and
// the name column taking the rest, so no date is cut.
std::unique_ptr<QFileDialog> MakeFileDialog(FileChoice kind, const QString& title, const QString& filter,
                                            QWidget* parent = nullptr);
quint64 RandomBelow(quint64 bound);
void EndProgram(int code = 0);
// The ends of the run asked for so far through EndProgram, and the code of
// the last: a step of the start that must not go on after an end (the main
// window's first showing may end the run before the event loop runs)
// compares the count from before it.
struct ProgramEnds {
    int count = 0;
    int lastCode = 0;
};
ProgramEnds EndsSoFar();

} // namespace platform
