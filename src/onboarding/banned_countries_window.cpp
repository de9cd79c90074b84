/*
 * Shows a list of country names read from the database each time the window is opened. showEvent()
 * calls but() to read the list and then places the window by the toolbar if that is visible. A
 * database or program state set on the window is used in place of the shared instance.
 */
#include "onboarding/banned_countries_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "platform/seams.h"

#include <QBoxLayout>
#include <QListWidget>

TForm84::TForm84(QWidget* parent) : platform::WindowBase(QStringLiteral("Form84"), parent) {
    setClientSize(360, 420);
    auto* column = new QVBoxLayout(body());
    auto* title = new QLabel(QStringLiteral("Banned countries"), body());
    title->setObjectName(QStringLiteral("Title"));
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(title);
    ListBox1 = new QListWidget(body());
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    column->addWidget(ListBox1, 1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("CloseLabel"),
                                         QStringLiteral("Close"), column);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm84::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Restored or uncovered (a spontaneous show): no opening; what it shows stays.
    if (e->spontaneous()) return;
    but();
    if (QWidget* toolbar = platform::forms().byName(QStringLiteral("Form120")); toolbar && toolbar->isVisible())
        platform::PlaceOnPosition(this, toolbar);
}

void TForm84::but() {
    db::Database& d = database ? *database : db::Database::instance();
    // Without a connection the opening is not logged either, and the list keeps its earlier rows.
    if (d.CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Banned countries window opened"));
    ProgramState& s = state ? *state : ProgramState::current();
    QStringList names;
    try {
        // The names are gathered in a local list first, and the list box is cleared after the
        // whole read has succeeded; a query that fails halfway therefore leaves the earlier rows
        // in place.
        db::Query q(d.CON_4, QStringLiteral("select c1 from %1 order by c1").arg(s.DB.BannedCountries));
        q.exec();
        while (q.next()) names << q.text(0);
    } catch (const db::DbError& e) {
        platform::ShowError(e.message());
        return;
    }
    ListBox1->clear();
    ListBox1->addItems(names);
    ListBox1->scrollToTop();
}
