/*
 * Builds a static help window: a table of heading and explanation pairs becomes stacked labels on
 * a coloured body, with a Close entry below them that ends the dialog. Nothing here reads or
 * changes an order.
 */
#include "trading/time_in_force_window.h"

#include <QBoxLayout>
#include <QLabel>

TForm91::TForm91(QWidget* parent) : platform::WindowBase(QStringLiteral("Form91"), parent) {
    setWindowTitle(QStringLiteral("Time in force order types"));
    setClientSize(627, 297);
    setOpeningLog(QStringLiteral("Order types window opened"));
    // TColor 2521795.
    body()->setStyleSheet(QStringLiteral("background:rgb(195,122,38);"));
    auto* v = new QVBoxLayout(body());
    // Both strings of a pair are read as Latin-1 below, so a character outside ASCII typed here in
    // a UTF-8 source would show garbled.
    const QPair<const char*, const char*> texts[] = {
        {"Good-Til-Cancelled", "The order will remain active until it is cancelled either by the user or by Quillmont."},
        {"Fill-Or-Kill",
         "The order will be filled immediately and completely, or it is cancelled without being filled at all. This "
         "is useful during fast-moving markets, when the user wants to ensure they will get a specific price on a "
         "trade."},
        {"Immediate-Or-Cancel",
         "The order will be filled immediately as much as possible and then cancelled. This is similar to "
         "fill-or-kill except that it will allow for partial fills, whereas fill-or-kill will not. This is useful in "
         "unpredictable markets when the user is trying to fill as much as possible at the current price."}};
    for (const auto& [heading, text] : texts) {
        auto* h = new QLabel(QString::fromLatin1(heading), body());
        // Only colour and font are set: the body's background rule has no selector, so it reaches
        // these child labels too.
        h->setStyleSheet(QStringLiteral("color:white;font:bold 10pt 'Segoe UI';"));
        auto* t = new QLabel(QString::fromLatin1(text), body());
        t->setWordWrap(true);
        t->setStyleSheet(QStringLiteral("color:white;font:9pt 'Segoe UI';"));
        v->addWidget(h);
        v->addWidget(t);
    }
    // Takes the spare height, keeping the texts at the top and the Close bar at the bottom.
    v->addStretch(1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    closeEntry = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label7"),
                                         QStringLiteral("Close"), bar);
    // The bar was created without a parent; adding it here gives it to the body's layout, which
    // then deletes it.
    v->addLayout(bar);
    connect(closeEntry.caption, &platform::ClickLabel::clicked, this, &QDialog::close);
}
