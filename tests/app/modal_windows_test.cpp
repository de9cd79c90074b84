// Every window of the program run modally, as the platform runs a modal
// window (its own loop): each of its commands that shows another window
// leaves that window able to take a click while the modal window runs, as a
// person could use it. The clicks reach the windows through the window system.
#include "program_fixture.h"

#include "core/cipher.h"
#include "exchange/exchange_caches.h"
#include "products/swap_request_confirmation_window.h"
#include "shell/product_states.h"
#include "support/client_context.h"
#include "support/window_input.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

namespace apptest {
namespace {

using testing_support::widgetPath;

QSet<QWidget*> showingWindows() {
    QSet<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<platform::WindowBase*>(w)) out.insert(w);
    return out;
}

class ModalWindows : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        testing_support::openDemoSandboxAccounts(ex);
        // Every product requested, so that every window has its data.
        ASSERT_NO_FATAL_FAILURE(requestEveryProduct());
        logIn();
        productsOpen();
    }

    // The caches are filled and every product's menu entry is open.
    void productsOpen() {
        ASSERT_TRUE(waitUntil([] {
            const exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
            if (caches.CurrencyList.snapshot()->isEmpty() || caches.TickerList.snapshot()->isEmpty()) return false;
            for (const products::MenuProduct p : products::kMenuProducts) {
                const products::ControlRef ref = products::stateLabelOf(p);
                QWidget* menu = platform::forms().byName(ref.window);
                auto* label = menu ? menu->findChild<QLabel*>(ref.name) : nullptr;
                if (!label || label->text() != QLatin1String("enabled")) return false;
            }
            return true;
        }, 20000));
    }

    // The commands of a window as it shows: its clickable labels and buttons
    // (a disabled one too: a command may enable it).
    static QList<QPointer<QWidget>> commandsOf(QWidget* window) {
        QList<QPointer<QWidget>> out;
        for (QWidget* w : window->findChildren<QWidget*>())
            if ((qobject_cast<platform::ClickLabel*>(w) || qobject_cast<QAbstractButton*>(w)) && w->isVisible()) out << w;
        return out;
    }
    ProgramState fresh;  // the client of the modal runs

    // Both catalogs as they are now, copied into `dir`; restore() writes the
    // rows back, so that what a sweep stored or deleted is undone.
    void keep(const QString& dir) {
        for (const db::Catalog catalog : {db::Catalog::Main, db::Catalog::Second}) {
            QSqlQuery q(fixture.open(catalog));
            ASSERT_TRUE(q.exec(QStringLiteral("vacuum into '%1'").arg(copyOf(dir, catalog)))) << q.lastError().text().toStdString();
        }
    }
    void restore(const QString& dir) {
        for (const db::Catalog catalog : {db::Catalog::Main, db::Catalog::Second}) {
            QSqlDatabase d = fixture.open(catalog);
            QSqlQuery q(d);
            ASSERT_TRUE(q.exec(QStringLiteral("attach database '%1' as kept").arg(copyOf(dir, catalog))));
            QStringList tables;
            ASSERT_TRUE(q.exec(QStringLiteral("select name from kept.sqlite_master where type = 'table' and name not like 'sqlite_%'")));
            while (q.next()) tables << q.value(0).toString();
            ASSERT_TRUE(d.transaction());
            for (const QString& t : tables) {
                ASSERT_TRUE(q.exec(QStringLiteral("delete from main.\"%1\"").arg(t))) << t.toStdString();
                ASSERT_TRUE(q.exec(QStringLiteral("insert into main.\"%1\" select * from kept.\"%1\"").arg(t))) << t.toStdString();
            }
            ASSERT_TRUE(d.commit());
            ASSERT_TRUE(q.exec(QStringLiteral("detach database kept")));
        }
    }
    static QString copyOf(const QString& dir, db::Catalog catalog) {
        return QDir(dir).filePath(catalog == db::Catalog::Main ? QStringLiteral("main.sqlite") : QStringLiteral("second.sqlite"));
    }

    static QString captionOf(QWidget* command) {
        if (auto* l = qobject_cast<QLabel*>(command); l && !l->text().isEmpty()) return l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(command); b && !b->text().isEmpty()) return b->text();
        return command->objectName();
    }
};

// The windows the program runs modally are found by clicking every command
// of every window once (each modal run recorded and ended at once), and then
// every command of each window found, run modally, which finds the windows
// those run modally in turn.
TEST_F(ModalWindows, EachCommandLeavesTheWindowItShowsAbleToTakeAClick) {
    // The login window's commands and those that end the session are left
    // out: they log out or end the program.
    const QStringList sessionEnds{QStringLiteral("Logout"), QStringLiteral("Exit"), QStringLiteral("Hide to tray icon")};
    const auto skipped = [&](QWidget* command) {
        return command->window() == main || sessionEnds.contains(captionOf(command));
    };
    // The hub and its menus first, then every other window by name.
    const QStringList first{QStringLiteral("Form73"), QStringLiteral("Form132"), QStringLiteral("Form133"), QStringLiteral("Form134")};
    QList<QWidget*> all = QApplication::topLevelWidgets();
    std::sort(all.begin(), all.end(), [&first](QWidget* a, QWidget* b) {
        const qsizetype x = first.indexOf(a->objectName()), y = first.indexOf(b->objectName());
        if (x != y) return x >= 0 && (y < 0 || x < y);
        return a->objectName() < b->objectName();
    });
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : all)
        if (qobject_cast<platform::WindowBase*>(w) && w != main) windows << w;

    // What the program runs modally, one click away from any window (a search,
    // not a person's use: each command runs by its own click). Every question
    // is answered No here, and what the clicks store is undone before the
    // modal runs.
    QTemporaryDir kept;
    ASSERT_NO_FATAL_FAILURE(keep(kept.path()));
    QStringList modal;
    const auto found = [&modal](const QString& name) {
        if (!modal.contains(name)) modal << name;
    };
    fakes().dialogs.setModalHandler([&](QDialog* d) {
        found(d->objectName());
        return int(QDialog::Rejected);
    });
    for (int i = 0; i < 10000; ++i) fakes().dialogs.answerNext(false);
    for (const QPointer<QWidget>& window : windows) {
        // A window found to run modally is used in its own run below.
        if (!window || modal.contains(window->objectName())) continue;
        window->show();
        settle();
        for (const QPointer<QWidget>& command : commandsOf(window)) {
            if (!command || !command->isVisible() || !command->isEnabled() || skipped(command)) continue;
            const QSet<QWidget*> before = showingWindows();
            if (auto* label = qobject_cast<platform::ClickLabel*>(command.data())) label->click();
            else if (auto* button = qobject_cast<QAbstractButton*>(command.data())) button->click();
            settle();
            for (QWidget* other : showingWindows() - before)
                if (other != window) other->hide();
            if (window && !window->isVisible()) window->show();
        }
        if (window) window->hide();
    }
    // The modal runs on a program of a client of its own, as the sweep left
    // nothing of its state behind.
    fakes().dialogs.clear();
    stopProgram();
    ASSERT_NO_FATAL_FAILURE(restore(kept.path()));
    startProgram(fresh);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NO_FATAL_FAILURE(productsOpen());

    // Each of them run modally; every window a command shows takes a click.
    for (qsizetype i = 0; i < modal.size(); ++i) {
        const QString name = modal[i];
        QPointer<QDialog> window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name) window = qobject_cast<QDialog*>(w);
        if (!window) continue;
        // Two rounds: the second clicks what was disabled or hidden in the
        // first (New request once the request is cancelled, say).
        QList<QPointer<QWidget>> commands;
        QSet<QWidget*> clicked;
        bool listed = false;
        qsizetype next = 0;
        int round = 0;
        for (int run = 0; run < 100 && round < 2; ++run) {
            const qsizetype runsBefore = ranModally.size();
            onModal[name] = [&](QDialog*) {
                if (!listed) {
                    // The window's first loads are in.
                    settle();
                    waitUntil([this] { return running->PocetVlaken.load() == 0; }, 3000);
                    // The commands that close the window come last.
                    commands = commandsOf(window);
                    std::stable_partition(commands.begin(), commands.end(), [](const QPointer<QWidget>& c) {
                        return !QStringList{QStringLiteral("Close"), QStringLiteral("Cancel")}.contains(captionOf(c));
                    });
                    listed = true;
                }
                while (window && window->isVisible()) {
                    if (next == commands.size()) {
                        next = 0;
                        if (++round == 2) break;
                    }
                    QWidget* command = commands[next++];
                    if (!command || clicked.contains(command) || !command->isVisible() || !command->isEnabled() || skipped(command))
                        continue;
                    clicked.insert(command);
                    const QString caption = captionOf(command);
                    const QSet<QWidget*> before = showingWindows();
                    testing_support::click(command);
                    settle();
                    for (QWidget* other : showingWindows() - before) {
                        if (other == window) continue;
                        EXPECT_TRUE(testing_support::takesClick(other))
                            << name.toStdString() << " runs modally; its command \"" << caption.toStdString() << "\" ("
                            << widgetPath(command).toStdString() << ") shows " << other->objectName().toStdString()
                            << ", which takes no click";
                        other->hide();
                    }
                }
                return int(QDialog::Rejected);
            };
            platform::ExecModal(window);
            onModal.erase(name);
            if (window && window->isVisible()) window->hide();
            settle();
            // The windows its commands ran modally are checked in turn.
            for (const QString& nested : ranModally.mid(runsBefore)) found(nested);
        }
    }

    // Commands the search above does not reach, each run modally with the
    // step its window needs first: the swap agreement runs only for a
    // pending request, and its "Continue" opens the code window once the
    // statement is ticked.
    const struct {
        const char* window;
        std::function<bool(QDialog*)> step;
        std::function<QWidget*(QDialog*)> command;
        const char* shows;
    } reached[] = {
        {"Form111", [](QDialog* d) { return testing_support::tick(static_cast<TForm111*>(d)->CheckBox1); },
         [](QDialog* d) -> QWidget* { return static_cast<TForm111*>(d)->ContinueEntry.caption; }, "Form52"},
    };
    for (const auto& pair : reached) {
        const QString name = QString::fromLatin1(pair.window);
        SCOPED_TRACE(name.toStdString() + " runs modally; its command shows " + pair.shows);
        auto* window = qobject_cast<QDialog*>(platform::forms().byName(name));
        ASSERT_NE(window, nullptr);
        bool shown = false;
        onModal[name] = [&](QDialog* d) {
            settle();
            EXPECT_TRUE(pair.step(d));
            QWidget* command = pair.command(d);
            const QSet<QWidget*> before = showingWindows();
            EXPECT_TRUE(testing_support::click(command)) << widgetPath(command).toStdString();
            settle();
            for (QWidget* other : showingWindows() - before) {
                if (other == d) continue;
                if (other->objectName() == QLatin1String(pair.shows)) shown = true;
                EXPECT_TRUE(testing_support::takesClick(other))
                    << widgetPath(command).toStdString() << " shows " << other->objectName().toStdString()
                    << ", which takes no click";
                other->hide();
            }
            return int(QDialog::Rejected);
        };
        platform::ExecModal(window);
        onModal.erase(name);
        if (window->isVisible()) window->hide();
        settle();
        EXPECT_TRUE(shown) << pair.shows << " did not show";
    }
}

} // namespace
} // namespace apptest
