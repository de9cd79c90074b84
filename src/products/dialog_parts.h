#pragma once
// Small building blocks shared by the product dialogs: titles, command
// entries, grids read and written as rows of texts, and the teal/grey look
// of the status panels.
#include "platform/window_base.h"

#include <QList>
#include <QStringList>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QFormLayout;
class QTableWidget;

namespace parts {

// A bold title label named `name` added to `layout`.
QLabel* addTitle(QWidget* parent, QBoxLayout* layout, const QString& name, const QString& text);
// A grid with `headers` (empty texts: no header row), whole-row selection, not editable.
QTableWidget* makeGrid(QWidget* parent, const QString& name, const QStringList& headers);
// Replaces the rows of `grid` (each row's texts in column order).
void fillGrid(QTableWidget* grid, const QList<QStringList>& rows);
QList<QStringList> gridRows(const QTableWidget* grid);
// The selected row, -1 without one.
int selectedRow(const QTableWidget* grid);

// Status panels: teal (0, 128, 128) or grey (128, 128, 128) background with
// white text; the look is readable as the property "look".
enum class PanelLook { Grey, Teal };
QLabel* makePanel(QWidget* parent, const QString& name, const QString& text);
void setPanelLook(QLabel* panel, PanelLook look);
bool isTeal(const QLabel* panel);
// A small square marker beside a panel or a command, hidden at start.
QLabel* makeMarker(QWidget* parent, const QString& name);

// A value label named `name` added to `form` under `caption`.
QLabel* addValueRow(QWidget* parent, QFormLayout* form, const char* name, const char* caption);
// "Close" (Image17 / Label29) at the right of a new row under `column`; closes `window`.
platform::MenuEntry addCloseCommand(platform::WindowBase* window, QBoxLayout* column);

// The body of a confirmation dialog: a check box "CheckBox1" beside the
// `statement` widget (the box aligned by `boxAlignment`), a stretch, then
// "Continue" (Image16 / Label28) and "Cancel" (Image17 / Label29) at the right.
// Each caption logs "<logName> - Continue command" / "- Cancel command" (the
// pictures log nothing); Continue then runs `onContinue`, Cancel closes `window`.
struct ConfirmationBody {
    QCheckBox* box = nullptr;
    platform::MenuEntry continueEntry;
    platform::MenuEntry cancelEntry;
};
ConfirmationBody addConfirmationBody(platform::WindowBase* window, QBoxLayout* column, QWidget* statement,
                                     Qt::Alignment boxAlignment, const QString& logName,
                                     std::function<void()> onContinue);

} // namespace parts
