#include "platform/read_state.h"

#include "platform/seams.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QStringList>
#include <QTableWidgetItem>
#include <QTimer>

namespace platform {

namespace {

const char* const kState = "qmFigureState";
const char* const kSubject = "qmFigureSubject";
const int kCellState = Qt::UserRole + 0x51;

void mark(QLabel* figure, bool notCurrent) {
    QFont font = figure->font();
    if (font.italic() != notCurrent) {
        font.setItalic(notCurrent);
        figure->setFont(font);
    }
    if (notCurrent) {
        if (!qobject_cast<QGraphicsOpacityEffect*>(figure->graphicsEffect())) {
            auto* faded = new QGraphicsOpacityEffect(figure);
            faded->setOpacity(0.5);
            figure->setGraphicsEffect(faded);
        }
        figure->setToolTip(kNotCurrentTip);
    } else {
        if (qobject_cast<QGraphicsOpacityEffect*>(figure->graphicsEffect())) figure->setGraphicsEffect(nullptr);
        if (figure->toolTip() == kNotCurrentTip) figure->setToolTip(QString());
    }
}

void setState(QLabel* figure, FigureState state, const QString& subject) {
    figure->setProperty(kState, int(state));
    figure->setProperty(kSubject, subject);
    mark(figure, state == FigureState::NotCurrent);
}

} // namespace

FigureState showFigure(QLabel* figure, const QString& subject, const std::optional<QString>& text) {
    if (!figure) return FigureState::NotRead;
    if (text) {
        figure->setText(*text);
        setState(figure, FigureState::Current, subject);
        return FigureState::Current;
    }
    const FigureState was = figureState(figure);
    if (was != FigureState::NotRead && figureSubject(figure) == subject) {
        setState(figure, FigureState::NotCurrent, subject);
        return FigureState::NotCurrent;
    }
    figure->clear();
    setState(figure, FigureState::NotRead, subject);
    return FigureState::NotRead;
}

FigureState showFigure(QLabel* figure, const QString& subject, const std::optional<QString>& text, bool current) {
    const FigureState state = showFigure(figure, subject, text);
    return text && !current ? showFigure(figure, subject, std::nullopt) : state;
}

void clearFigure(QLabel* figure) {
    if (!figure) return;
    figure->clear();
    setState(figure, FigureState::NotRead, QString());
}

void markCell(QTableWidgetItem* cell, FigureState state) {
    if (!cell) return;
    if (state == FigureState::NotRead) cell->setText(QString());
    cell->setData(kCellState, int(state));
    const bool notCurrent = state == FigureState::NotCurrent;
    QFont font = cell->font();
    font.setItalic(notCurrent);
    cell->setFont(font);
    QColor colour = cell->foreground().color();
    colour.setAlphaF(notCurrent ? 0.5f : 1.0f);
    cell->setForeground(colour);
    cell->setToolTip(notCurrent ? kNotCurrentTip : QString());
}

FigureState cellState(const QTableWidgetItem* cell) {
    if (!cell) return FigureState::NotRead;
    const QVariant v = cell->data(kCellState);
    return v.isValid() ? FigureState(v.toInt()) : FigureState::NotRead;
}

FigureState figureState(const QLabel* figure) {
    if (!figure) return FigureState::NotRead;
    const QVariant v = figure->property(kState);
    return v.isValid() ? FigureState(v.toInt()) : FigureState::NotRead;
}

QString figureSubject(const QLabel* figure) { return figure ? figure->property(kSubject).toString() : QString(); }

ReadNote::ReadNote(const QString& objectName, const QString& what, QWidget* parent) : QLabel(parent), what_(what) {
    setObjectName(objectName);
    setStyleSheet(QStringLiteral("color:rgb(255,91,91);"));
    hide();
}

void ReadNote::reset() {
    lastRead_ = {};
    failed_ = false;
    aside_.clear();
    say();
}

void ReadNote::readEnded(bool ok) { readEnded(ok, QString()); }

void ReadNote::readEnded(bool ok, const QString& what) {
    failed_ = !ok;
    failedWhat_ = what;
    if (ok) lastRead_ = Now();
    say();
}

void ReadNote::setAside(const QString& words) {
    if (words == aside_) return;
    aside_ = words;
    say();
}

void ReadNote::say() {
    QStringList words;
    if (failed_) words << sentence(failedWhat_.isEmpty() ? what_ : failedWhat_, lastRead_);
    if (!aside_.isEmpty()) words << aside_;
    if (words.isEmpty()) {
        clear();
        hide();
        return;
    }
    setText(words.join(QLatin1Char(' ')));
    show();
}

QString ReadNote::sentence(const QString& what, const QDateTime& lastRead) {
    if (!lastRead.isValid()) return what + QStringLiteral(" could not be read.");
    return what + QStringLiteral(" could not be read; shown as read at ") + lastRead.toString(QStringLiteral("HH:mm:ss")) +
           QLatin1Char('.');
}

namespace {
// Starts its timer when the panel shows and stops it when the panel hides.
class ShowingTimer final : public QObject {
public:
    ShowingTimer(QWidget* shown, QTimer* timer) : QObject(timer), timer_(timer) { shown->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!event->spontaneous()) {
            if (event->type() == QEvent::Show) timer_->start();
            else if (event->type() == QEvent::Hide) timer_->stop();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTimer* timer_;
};
} // namespace

QTimer* followWhileShown(QWidget* shown, int intervalMs, const QString& name, std::function<void()> check) {
    auto* timer = new QTimer(shown);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, [check = std::move(check)] {
        try {
            check();
        } catch (...) {
        }
    });
    new ShowingTimer(shown, timer);
    return timer;
}

} // namespace platform
