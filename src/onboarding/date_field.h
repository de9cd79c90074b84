#pragma once
// A date field of the verification wizard: the date is typed as day, month
// and year ("4. 3. 1991", "4.3.1991", "04/03/1991" or "04031991") and shown
// as "d. M. yyyy"; Up and Down step it by a day; the calendar picture beside
// it picks a date from a month view. Entering the field selects its text, so
// typing replaces the date.
#include "platform/window_base.h"

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;

class DateField : public QWidget {
public:
    DateField(const QString& componentName, QWidget* parent = nullptr);

    QLineEdit* edit = nullptr;
    platform::ClickLabel* calendarButton = nullptr;

    // The typed date; invalid when the text is no date.
    QDate date() const;
    void setDate(const QDate& date);
    void setDateTime(const QDateTime& dateTime) { setDate(dateTime.date()); }

    // The date a typed text names (invalid when none): day, month and a
    // four-digit year, separated by anything but digits, or eight digits.
    static QDate Parse(const QString& text);
    // "d. M. yyyy".
    static QString Text(const QDate& date);

    // Opens the month view at the field's date (or today's).
    void showCalendar();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QCalendarWidget* calendar_ = nullptr;
};
