/*
 * Lets a date be typed, stepped by keys or picked from a month view, with the text of the edit as
 * the only place where the date is kept. date() parses that text at each call and setDate writes
 * it, so the calendar, the keys and outside callers all go through Parse and Text. An unreadable
 * text gives an invalid date, which callers must expect.
 */
#include "onboarding/date_field.h"

#include "platform/seams.h"

#include <QBoxLayout>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>

DateField::DateField(const QString& componentName, QWidget* parent) : QWidget(parent) {
    setObjectName(componentName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    edit = new QLineEdit(this);
    edit->setObjectName(componentName + QStringLiteral("Edit"));
    // The validator only limits the characters and the length; "99.99.9999" can be typed, and it
    // is Parse that rejects it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9./ -]{0,14}")), edit));
    edit->setPlaceholderText(QStringLiteral("d. M. yyyy"));
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00. 00. 00000")) + 16);
    edit->installEventFilter(this);
    row->addWidget(edit);
    calendarButton = platform::makePicture(componentName + QStringLiteral("Calendar"),
                                           QString::fromLatin1(platform::symbol::kCalendar), this,
                                           QStringLiteral("Calendar"));
    row->addWidget(calendarButton);
    row->addStretch(1);
    connect(calendarButton, &platform::ClickLabel::clicked, this, [this] { showCalendar(); });
    // A typed date is shown in the field's own form when the field is left.
    connect(edit, &QLineEdit::editingFinished, this, [this] {
        // "04031991" becomes "4. 3. 1991" here. A text that is no date stays as typed, so it can
        // be corrected.
        const QDate d = Parse(edit->text());
        if (d.isValid()) edit->setText(Text(d));
    });
}

QDate DateField::Parse(const QString& text) {
    const QString trimmed = text.trimmed();
    QStringList parts = trimmed.split(QRegularExpression(QStringLiteral("[^0-9]+")), Qt::SkipEmptyParts);
    // Eight digits without separators are cut 2-2-4: "04031991" gives "04", "03" and "1991".
    if (parts.size() == 1 && parts.first().size() == 8)
        parts = {parts.first().left(2), parts.first().mid(2, 2), parts.first().mid(4)};
    // The year needs four digits, so "4.3.91" is refused and no century is guessed.
    if (parts.size() != 3 || parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() != 4) return {};
    // QDate takes year, month, day, the reverse of the typed order. An impossible day such as 31.
    // 2. 1991 comes out invalid.
    return QDate(parts[2].toInt(), parts[1].toInt(), parts[0].toInt());
}

QString DateField::Text(const QDate& date) {
    return date.isValid() ? date.toString(QStringLiteral("d. M. yyyy")) : QString();
}

QDate DateField::date() const { return Parse(edit->text()); }

void DateField::setDate(const QDate& date) { edit->setText(Text(date)); }

void DateField::showCalendar() {
    // The month view is made at its first use and kept as a child of the field for later openings.
    if (!calendar_) {
        calendar_ = new QCalendarWidget(this);
        calendar_->setWindowFlags(Qt::Popup);
        calendar_->setObjectName(objectName() + QStringLiteral("Month"));
        connect(calendar_, &QCalendarWidget::clicked, this, [this](const QDate& d) {
            setDate(d);
            calendar_->hide();
        });
    }
    const QDate shown = date();
    calendar_->setSelectedDate(shown.isValid() ? shown : platform::Now().date());
    calendar_->adjustSize();
    // A popup is placed in screen coordinates, hence the mapping of the edit's lower left corner.
    calendar_->move(edit->mapToGlobal(QPoint(0, edit->height())));
    calendar_->show();
}

bool DateField::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edit) {
        if (e->type() == QEvent::FocusIn) {
            // After the click that gave the focus has placed the cursor.
            QTimer::singleShot(0, edit, [e = edit] { e->selectAll(); });
        } else if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                const QDate d = date();
                // Up on "28. 2. 1991" gives "1. 3. 1991". An empty or unreadable field counts from
                // today, so Down gives yesterday.
                setDate((d.isValid() ? d : platform::Now().date()).addDays(key == Qt::Key_Up ? 1 : -1));
                // The key is used up here and does not reach the edit.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}
