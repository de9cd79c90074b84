// Figures and lists whose read failed: a figure keeps the text of its own
// subject, marked, and never shows another subject's; a list's note says
// whether anything was read since it was opened.
#include "platform/read_state.h"

#include "support/fake_seams.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <optional>

using platform::FigureState;

TEST(ReadState, AFigureKeepsOnlyItsOwnSubjectsTextWhenItsReadFails) {
    struct Step {
        const char* subject;
        std::optional<const char*> read;  // nullopt: the read failed
        const char* shown;
        FigureState state;
    };
    const Step steps[] = {
        {"ADA-BTC", std::nullopt, "", FigureState::NotRead},             // nothing read yet
        {"ADA-BTC", "0.00000696", "0.00000696", FigureState::Current},
        {"ADA-BTC", std::nullopt, "0.00000696", FigureState::NotCurrent},  // kept, marked
        {"ADA-BTC", std::nullopt, "0.00000696", FigureState::NotCurrent},
        {"DOT-BTC", std::nullopt, "", FigureState::NotRead},             // another market: none of ADA's
        {"DOT-BTC", "0.00012000", "0.00012000", FigureState::Current},
    };
    QLabel figure;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.subject) + (s.read ? " read" : " failed"));
        const std::optional<QString> text = s.read ? std::optional<QString>(QString::fromLatin1(*s.read)) : std::nullopt;
        EXPECT_EQ(platform::showFigure(&figure, QString::fromLatin1(s.subject), text), s.state);
        EXPECT_EQ(figure.text(), QString::fromLatin1(s.shown));
        EXPECT_EQ(platform::figureState(&figure), s.state);
        const bool marked = s.state == FigureState::NotCurrent;
        EXPECT_EQ(figure.font().italic(), marked);
        EXPECT_EQ(figure.toolTip(), marked ? platform::kNotCurrentTip : QString());
    }
    platform::clearFigure(&figure);
    EXPECT_EQ(figure.text(), QString());
    EXPECT_EQ(platform::figureState(&figure), FigureState::NotRead);
}

TEST(ReadState, AListsNoteSaysWhetherAnythingWasReadSinceItOpened) {
    platform::ReadNote note(QStringLiteral("Note"), QStringLiteral("The open orders"));
    note.readEnded(false);
    EXPECT_FALSE(note.isHidden());
    EXPECT_EQ(note.text(), QStringLiteral("The open orders could not be read."));
    const QDateTime at = platform::Now();
    note.readEnded(true);
    EXPECT_TRUE(note.isHidden());
    note.readEnded(false);
    EXPECT_EQ(note.text(), QStringLiteral("The open orders could not be read; shown as read at ") +
                               at.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('.'));
    note.reset();
    EXPECT_TRUE(note.isHidden());
    note.readEnded(false);
    EXPECT_EQ(note.text(), QStringLiteral("The open orders could not be read."));

    // Words on what the rows were judged by: beside a failed read, alone
    // while it answers, gone with a new showing; the sentence names anew.
    const QString aside = QStringLiteral("The currencies could not be read.");
    note.setAside(aside);
    EXPECT_EQ(note.text(), QStringLiteral("The open orders could not be read. ") + aside);
    note.readEnded(true);
    EXPECT_FALSE(note.isHidden());
    EXPECT_EQ(note.text(), aside);
    note.readEnded(false, QStringLiteral("The asks"));
    EXPECT_TRUE(note.text().startsWith(QStringLiteral("The asks could not be read; shown as read at "))) << note.text().toStdString();
    note.setAside(QString());
    EXPECT_TRUE(note.text().endsWith(QLatin1Char('.')) && !note.text().contains(aside));
    note.setAside(aside);
    note.reset();
    EXPECT_TRUE(note.isHidden());
    EXPECT_EQ(note.aside(), QString());
}
