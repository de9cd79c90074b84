/*
 * Holds one table of pointers to the program's outside effects and forwards the short free
 * functions through it. installRealSeams fills the table with the system-backed implementations,
 * and callers reach them only through the abstract types, so another set can be put in their
 * place. The short forms dereference their pointer directly, so the table must be filled before
 * the first of them is called; only EndProgram checks for null.
 */
#include "platform/seams.h"

#include "platform/named_waits.h"

#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include "platform/message_box.h"
#include "platform/window_base.h"
#include <QNetworkInterface>
#include <QApplication>
#include <openssl/rand.h>
#include <chrono>
#include <stdexcept>

namespace platform {

namespace {

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class SystemInternet final : public Internet {
public:
    // Decides from the local interfaces alone and sends nothing: one that is up, running, not
    // loopback and has an address is enough. True therefore does not mean that a given server can
    // be reached.
    bool isOnline() override {
        const auto ifaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface& i : ifaces) {
            const auto f = i.flags();
            if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) &&
                !(f & QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty())
                return true;
        }
        return false;
    }
};

class WidgetDialogs final : public Dialogs {
public:
    void message(MessageKind kind, const QString& text) override {
        ShowMessageBox(kind, text, QApplication::activeWindow());
    }
    bool ask(const QString& text) override {
        MessageBoxWindow box(std::nullopt, text, true, QApplication::activeWindow());
        // Any other way of leaving the box counts as No.
        return box.exec() == QDialog::Accepted;
    }
    int exec(QDialog* dialog) override { return dialog->exec(); }
    QString chooseFile(FileChoice kind, const QString& title, const QString& filter) override {
        const std::unique_ptr<QFileDialog> dialog = MakeFileDialog(kind, title, filter, QApplication::activeWindow());
        const LoopRuns loop;
        if (dialog->exec() != QDialog::Accepted) return {};
        // value(0) gives an empty string for an empty list, the same answer as a cancelled dialog.
        return dialog->selectedFiles().value(0);
    }
};

class SecureRandom final : public Randomness {
public:
    quint64 below(quint64 bound) override {
        // Also keeps a bound of 0 away from the modulo below.
        if (bound <= 1) return 0;
        // Rejection sampling removes modulo bias.
        const quint64 limit = ~quint64(0) - (~quint64(0) % bound);
        // The limit is a multiple of the bound, so each remainder is equally likely among the
        // accepted values. For bound 10 the largest quint64 ends in 5, the limit ends in 0, and
        // the top six values are drawn again. More than half of all values pass for any bound, so
        // repeats stay few.
        for (;;) {
            quint64 v = 0;
            if (RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v) != 1)
                throw std::runtime_error("secure random source failed");
            if (v < limit) return v % bound;
        }
    }
};

class EventLoopProgram final : public Program {
public:
    void end(int code) override { QCoreApplication::exit(code); }
};

} // namespace

Seams& seams() {
    static Seams s;
    return s;
}

void installRealSeams() {
    // Function statics outlive the call, so the raw pointers stored below stay valid. A second
    // call stores the same addresses again, replacing whatever was installed in between.
    static SystemClock clock;
    static SystemInternet internet;
    static WidgetDialogs dialogs;
    static SecureRandom random;
    static EventLoopProgram program;
    Seams& s = seams();
    s.clock = &clock;
    s.internet = &internet;
    s.dialogs = &dialogs;
    s.random = &random;
    s.program = &program;
}

QDateTime Now() { return seams().clock->now(); }
Instant ReadClocks() { return seams().clock->read(); }
bool IsOnline() { return seams().internet->isOnline(); }
void ShowMessage(MessageKind kind, const QString& text) { seams().dialogs->message(kind, text); }
bool Ask(const QString& text) { return seams().dialogs->ask(text); }
bool RefusedBy(const std::function<QString()>& gate) {
    // Calling an empty std::function would throw.
    if (!gate) return false;
    const QString refusal = gate();
    if (refusal.isEmpty()) return false;
    ShowInfo(refusal);
    return true;
}
int ExecModal(QDialog* dialog) { return seams().dialogs->exec(dialog); }
QString ChooseFile(FileChoice kind, const QString& title, const QString& filter) {
    return seams().dialogs->chooseFile(kind, title, filter);
}

std::unique_ptr<QFileDialog> MakeFileDialog(FileChoice kind, const QString& title, const QString& filter,
                                            QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent, title, QString(), filter);
    // The tree view looked up below exists only in Qt's own widget dialog, not in a native one.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(kind == FileChoice::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(kind == FileChoice::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setViewMode(QFileDialog::Detail);
    // The detail list: the size, type and date as wide as their texts and
    // headers, the name in the room left.
    if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Must follow the call without an index, which sets the mode of all columns, this one
        // included.
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    dialog->resize(760, 440);
    // The program's look: from its owner, or its own when it has none.
    platform::takeWindowLook(dialog.get());
    return dialog;
}
quint64 RandomBelow(quint64 bound) { return seams().random->below(bound); }
namespace {
ProgramEnds& endsSoFar() {
    static ProgramEnds ends;
    return ends;
}
} // namespace

void EndProgram(int code) {
    // Counted before the seam is called: QCoreApplication::exit has no effect while no event loop
    // runs, and the count still records the request.
    ++endsSoFar().count;
    endsSoFar().lastCode = code;
    if (seams().program) seams().program->end(code);
}

ProgramEnds EndsSoFar() { return endsSoFar(); }

} // namespace platform
