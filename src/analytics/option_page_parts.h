#pragma once
// Parts the pages of the automated-trading options window share: the page
// heading, the list with its four move pictures, and the page context.
#include "core/database.h"
#include "core/window_read.h"
#include "platform/current_row.h"
#include "platform/window_base.h"

#include <QWidget>
#include <functional>
#include <optional>

class ProgramState;
class QBoxLayout;
class QListWidget;
namespace db { class Database; }

namespace atopt {

// What every page works with: the client's state and database.
struct PageContext {
    ProgramState* state = nullptr;
    db::Database* database = nullptr;
    ProgramState& S() const;
    db::Database& D() const;
    // TForm1.CheckConnection: true when the guard returns 1.
    bool connected() const;
};

// The page's background colour while in front ($302924).
void setPageBackground(QWidget* page);
// A heading label added to `layout`.
QLabel* addHeading(QWidget* page, QBoxLayout* layout, const QString& text);

// The four move pictures (first, previous, next, last) under a list; each
// requires the connection (`allowed`) and moves the selection.
struct MovePictures {
    platform::ClickLabel* first = nullptr;
    platform::ClickLabel* previous = nullptr;
    platform::ClickLabel* next = nullptr;
    platform::ClickLabel* last = nullptr;
    // The list's current row (the row an item's text names): the pictures
    // and the page's fills move it through here.
    platform::CurrentRowFollower* rows = nullptr;
};
MovePictures addMovePictures(QWidget* page, QBoxLayout* layout, QListWidget* list, std::function<bool()> allowed);

// A page's reads off the window thread (the page coming to front reads
// nothing on it): `read` runs on a connection of its own, `apply` shows what
// it answered on the page; a read that fails or finds no connection shows
// nothing new. The newest read started is the one applied.
workers::WindowRead* pageReads(QWidget* page, int process, const QString& slotText, const PageContext& ctx);
template <class T>
void readForPage(workers::WindowRead* reads, const PageContext& ctx, std::function<T(const db::ConnectionPtr&)> read,
                 std::function<void(T&)> apply) {
    reads->setDatabase(&ctx.D());
    reads->setState(&ctx.S());
    reads->start<std::optional<T>>(
        [database = &ctx.D(), read = std::move(read)]() -> std::optional<T> {
            try {
                const db::ConnectionPtr c = database->NewConnection();
                if (!c) return std::nullopt;
                return read(c);
            } catch (const db::DbError&) {
                return std::nullopt;
            }
        },
        [apply = std::move(apply)](std::optional<T>& answer) {
            if (answer) apply(*answer);
        });
}

} // namespace atopt
