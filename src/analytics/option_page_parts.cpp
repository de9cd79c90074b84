/*
 * Supplies the shared pieces of the options pages: background, heading, row-moving pictures and a
 * reader for work off the window thread. The helpers keep no state of their own; state and
 * database come from the PageContext.
 */
#include "analytics/option_page_parts.h"

#include "core/database.h"
#include "core/program_state.h"
#include "platform/icons.h"

#include <QBoxLayout>
#include <QListWidget>

namespace atopt {

// An unset pointer falls back to the shared object, so a default PageContext is usable.
ProgramState& PageContext::S() const { return state ? *state : ProgramState::current(); }
db::Database& PageContext::D() const { return database ? *database : db::Database::instance(); }
bool PageContext::connected() const { return D().CheckConnection() == 1; }

void setPageBackground(QWidget* page) {
    // Without auto-fill a child widget does not paint its own background, and the palette colour
    // would not show.
    page->setAutoFillBackground(true);
    QPalette p = page->palette();
    p.setColor(QPalette::Window, QColor(0x24, 0x29, 0x30));
    page->setPalette(p);
}

QLabel* addHeading(QWidget* page, QBoxLayout* layout, const QString& text) {
    auto* heading = new QLabel(text, page);
    QFont f = heading->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    heading->setFont(f);
    layout->addWidget(heading);
    return heading;
}

MovePictures addMovePictures(QWidget* page, QBoxLayout* layout, QListWidget* list, std::function<bool()> allowed) {
    auto* row = new QHBoxLayout;
    MovePictures m;
    m.first = platform::makePicture(QStringLiteral("ImageFirst"), QLatin1String(platform::symbol::kFirst), page, QStringLiteral("First"));
    m.previous = platform::makePicture(QStringLiteral("ImagePrevious"), QLatin1String(platform::symbol::kPrevious), page, QStringLiteral("Previous"));
    m.next = platform::makePicture(QStringLiteral("ImageNext"), QLatin1String(platform::symbol::kNext), page, QStringLiteral("Next"));
    m.last = platform::makePicture(QStringLiteral("ImageLast"), QLatin1String(platform::symbol::kLast), page, QStringLiteral("Last"));
    m.rows = platform::followCurrentRow(list, {});
    // rows is copied because m is local and gone by the time of a click. An empty `allowed` means
    // no check. With five rows, next on row 4 gives min(4, 5) = 4 and previous on row 0 gives
    // max(0, -1) = 0.
    auto move = [list, rows = m.rows, allowed](int which) {
        if (allowed && !allowed()) return;
        const int count = list->count();
        if (count == 0) return;
        int row = rows->currentRow();
        switch (which) {
        case 0: row = 0; break;
        case 1: row = qMax(0, row - 1); break;
        case 2: row = qMin(count - 1, row + 1); break;
        default: row = count - 1; break;
        }
        rows->select(row);
    };
    int i = 0;
    for (platform::ClickLabel* p : {m.first, m.previous, m.next, m.last}) {
        // The loop order must match the cases in move: 0 first, 1 previous, 2 next, 3 last.
        const int which = i++;
        QObject::connect(p, &platform::ClickLabel::clicked, page, [move, which] { move(which); });
        row->addWidget(p);
    }
    row->addStretch(1);
    layout->addLayout(row);
    return m;
}

workers::WindowRead* pageReads(QWidget* page, int process, const QString& slotText, const PageContext& ctx) {
    // The context is resolved here; readForPage sets database and state again before each read.
    auto* reads = new workers::WindowRead(page, {process, slotText}, &ctx.D());
    reads->setState(&ctx.S());
    return reads;
}

} // namespace atopt
