// Every clickable label of every window the program creates, clicked once as
// a signed-in investor would (fake seams, offscreen, a seeded database): no
// click crashes, none runs its command twice, and a command's picture runs
// exactly what its caption runs. Every command's picture comes from the icon
// table and draws a glyph of the icon font; no label shows a symbol
// character the fonts may lack.
#include "app/all_windows.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "platform/icons.h"
#include "platform/window_base.h"
#include "shell/product_hub_window.h"
#include "support/fake_seams.h"
#include "support/test_database.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace clickevery {

using platform::ClickLabel;
using platform::PictureLabel;
using testing_support::fakes;

// What one click did, as the seams and the activity log saw it.
struct Effects {
    QStringList messages, questions, modals, files, log;
    int total() const {
        return int(messages.size() + questions.size() + modals.size() + files.size() + log.size());
    }
    QString describe() const {
        return QStringList{messages.join(QLatin1Char('|')), questions.join(QLatin1Char('|')),
                           modals.join(QLatin1Char('|')), files.join(QLatin1Char('|')), log.join(QLatin1Char('|'))}
            .join(QStringLiteral(" / "));
    }
};

// The texts when they are one run's texts repeated (a command run twice
// shows its boxes or logs its sentences twice over); empty otherwise.
QString repeated(const QStringList& texts) {
    const int n = int(texts.size());
    for (int period = 1; period <= n / 2; ++period) {
        if (n % period != 0) continue;
        bool same = true;
        for (int i = period; i < n && same; ++i) same = texts.at(i) == texts.at(i - period);
        if (same) return texts.join(QLatin1Char('|'));
    }
    return {};
}

class ClickEveryCommand : public ::testing::Test {
protected:
    void SetUp() override {
        fixture.configure(database);
        database.OpenWorkingConnections();
        ProgramState::setCurrent(&state);
        formNamesAndMarkers(state);
        RInvestor r;
        r.login = investor::loginKey(QStringLiteral("demo"));
        r.IsVerified = state.sc.snapshot()->TR;
        r.CA_IsFeePaid = QStringLiteral("true");
        state.Investor.replace(r);
        registerAllWindows(forms, database);
        platform::setActivityLogger([this](const QString& s) { log << s; });
        fakes().dialogs.setModalHandler([this](QDialog* d) {
            modals << d->objectName();
            return 0;  // a modal window never blocks: it ends at once
        });
    }
    void TearDown() override {
        for (QWidget* w : forms.all()) w->hide();
        fakes().reset();
        platform::setActivityLogger(nullptr);
        hubLinks() = HubLinks{};
        database.clearWindows();
        forms.clear();
        database.releaseConnections();
        ProgramState::setCurrent(nullptr);
    }

    template <class Label>
    Effects click(Label* label) {
        const int m = int(fakes().dialogs.messages().size()), q = int(fakes().dialogs.questions().size()),
                  f = int(fakes().dialogs.fileChoices().size());
        const int md = int(modals.size()), lg = int(log.size());
        label->click();
        Effects e;
        e.messages = fakes().dialogs.texts().mid(m);
        e.questions = fakes().dialogs.questions().mid(q);
        e.files = fakes().dialogs.fileChoices().mid(f);
        e.modals = modals.mid(md);
        e.log = log.mid(lg);
        return e;
    }

    void hideAll() {
        for (QWidget* w : forms.all()) w->hide();
    }

    static QString where(QWidget* window, QWidget* label) {
        return window->objectName() + QLatin1Char('.') + label->objectName();
    }

    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    platform::Forms forms;
    QStringList log, modals;
};

TEST_F(ClickEveryCommand, EachClickRunsItsCommandOnceAndPictureAndCaptionRunTheSame) {
    int clicked = 0, entries = 0;
    for (QWidget* window : forms.all()) {
        // Standalone clickable labels (captions included): once each.
        for (ClickLabel* label : window->findChildren<ClickLabel*>()) {
            if (!label->isEnabled()) continue;
            QSignalSpy spy(label, &ClickLabel::clicked);
            const Effects e = click(label);
            ++clicked;
            EXPECT_EQ(spy.count(), 1) << where(window, label).toStdString();
            EXPECT_TRUE(repeated(e.messages).isEmpty()) << where(window, label).toStdString() << ": " << e.describe().toStdString();
            EXPECT_TRUE(repeated(e.questions).isEmpty()) << where(window, label).toStdString();
            EXPECT_TRUE(repeated(e.modals).isEmpty()) << where(window, label).toStdString();
            EXPECT_LE(e.files.size(), 1) << where(window, label).toStdString();
            EXPECT_TRUE(repeated(e.log).isEmpty()) << where(window, label).toStdString() << ": " << e.describe().toStdString();
        }
        // A command's picture: one run of its caption's command, the same
        // effects as a click on the caption.
        for (PictureLabel* picture : window->findChildren<PictureLabel*>()) {
            ClickLabel* caption = picture->caption();
            ASSERT_NE(caption, nullptr) << where(window, picture).toStdString();
            if (!picture->isEnabled() || !caption->isEnabled()) continue;
            // From the same start (no window open), the picture does no more
            // than the caption did; a command wired twice would do it twice.
            // (Which of the two writes the command's log line is the
            // command's own: the log is compared by CommandPictures.)
            hideAll();
            const Effects byCaption = click(caption);
            hideAll();
            QSignalSpy spy(caption, &ClickLabel::clicked);
            const Effects byPicture = click(picture);
            ++entries;
            EXPECT_EQ(spy.count(), 1) << where(window, picture).toStdString();
            EXPECT_LE(byPicture.total() - byPicture.log.size(), byCaption.total() - byCaption.log.size())
                << where(window, picture).toStdString() << "\n caption: " << byCaption.describe().toStdString()
                << "\n picture: " << byPicture.describe().toStdString();
            EXPECT_LE(byPicture.log.size(), std::max<qsizetype>(byCaption.log.size(), 1))
                << where(window, picture).toStdString() << ": " << byPicture.describe().toStdString();
            EXPECT_LE(byPicture.files.size(), 1) << where(window, picture).toStdString();
        }
    }
    EXPECT_GT(clicked, 100);
    EXPECT_GT(entries, 50);
}

TEST_F(ClickEveryCommand, EveryCommandPictureIsMappedAndDrawsAGlyph) {
    ASSERT_TRUE(platform::loadIconFont());
    const QString fallback = QString::fromLatin1(platform::symbol::kCommand);
    for (QWidget* window : forms.all()) {
        for (PictureLabel* picture : window->findChildren<PictureLabel*>()) {
            const QString caption = picture->caption() ? picture->caption()->text() : QString();
            EXPECT_NE(picture->iconKey(), fallback)
                << where(window, picture).toStdString() << " \"" << caption.toStdString()
                << "\" has no line in the icon table";
        }
        for (platform::IconLabel* icon : window->findChildren<platform::IconLabel*>()) {
            if (icon->iconKey().isEmpty()) continue;  // a plain label
            EXPECT_TRUE(platform::iconHasGlyph(icon->iconName())) << where(window, icon).toStdString();
        }
    }
}

TEST_F(ClickEveryCommand, NoLabelShowsASymbolCharacter) {
    // Letters, digits and punctuation of the Latin scripts only: symbols
    // (arrows, ticks, crosses, scales, keyboards) are pictures of the icon table.
    for (QWidget* window : forms.all()) {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            for (const QChar c : label->text()) {
                EXPECT_LT(c.unicode(), 0x2000)
                    << where(window, label).toStdString() << " shows U+" << QString::number(c.unicode(), 16).toStdString();
            }
        }
    }
}

} // namespace clickevery
