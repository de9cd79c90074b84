#pragma once
// Parts the pages of the automated-trading options window share: the page
// heading, the list with its four move pictures, and the page context.
#include "platform/current_row.h"
#include "platform/window_base.h"

#include <QWidget>
#include <functional>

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

} // namespace atopt
