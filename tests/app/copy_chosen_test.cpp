// Copy copies what the investor chose or nothing: the public chat's Copy
// takes the chosen message's author's referral code, the partners window's
// referral-code Copy the chosen partner's code. With nothing chosen (the
// highlight taken off the row, Ctrl+Space) the clipboard keeps what it held,
// no "copied" mark shows, and the investor reads what to choose, never "N/A"
// or an empty text copied with the tick. (The deposit addresses' Copy:
// filter_refill_test.cpp.)
#include "journeys_fixture.h"

#include "shell/public_chat_window.h"

#include <QClipboard>
#include <QListWidget>

namespace apptest {
namespace {

const QString kHeld = QStringLiteral("what the investor copied before");

class CopyChosen : public Journeys {
protected:
    // `copy` clicked while the clipboard holds kHeld: what it holds then, and
    // what the investor read.
    std::pair<QString, QStringList> copiedBy(QWidget* copy) {
        QGuiApplication::clipboard()->setText(kHeld);
        const qsizetype said0 = fakes().dialogs.texts().size();
        EXPECT_TRUE(click(copy));
        settle();
        return {QGuiApplication::clipboard()->text(), fakes().dialogs.texts().mid(said0)};
    }
    // The highlight taken off the current row, as a person does (Ctrl+Space).
    static bool unchoose(QAbstractItemView* view) {
        return testing_support::key(view, Qt::Key_Space, Qt::ControlModifier) && platform::currentRowOf(view) < 0;
    }
};

TEST_F(CopyChosen, ThePublicChatCopiesTheChosenMessagesCodeOrNothing) {
    const QString chat = db::Schema::physicalName(QStringLiteral("PublicChat"));
    for (const auto& [text, code, nick] : {std::tuple{"Good morning", "DEMO0001", "Demo"}, std::tuple{"Hello", "PAULA001", "Paula"}})
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(chat),
            {Encipher(QStringLiteral("12.12.2026")), Encipher(QStringLiteral("10:00:00")), Encipher(QStringLiteral("demo")),
             Encipher(QString::fromLatin1(text)), QString::fromLatin1(code), Encipher(QString::fromLatin1(nick))});
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* w = platform::forms().get<TForm140>();
    ASSERT_TRUE(click(hub->Image14)) << said();
    QListWidget* list = w->ControlList1;
    ASSERT_TRUE(waitUntil([&] { return w->isVisible() && list->count() >= 2; }, 20000)) << said();
    settle();
    const int last = list->count() - 1;

    // Opened: the newest message is chosen.
    EXPECT_EQ(copiedBy(w->Image1), (std::pair{QStringLiteral("PAULA001"), QStringList{}}));
    EXPECT_TRUE(w->Image5->isVisible());
    ASSERT_TRUE(clickRow(list, last - 1));
    settle();
    EXPECT_EQ(copiedBy(w->Image1).first, QStringLiteral("DEMO0001"));
    EXPECT_TRUE(w->Image5->isVisible());

    // None chosen: the header says "N/A", and Copy copies nothing.
    ASSERT_TRUE(unchoose(list));
    settle();
    EXPECT_EQ(w->Label5->text(), QStringLiteral("N/A"));
    EXPECT_EQ(copiedBy(w->Image1),
              (std::pair{kHeld, QStringList{QStringLiteral(
                                    "No message chosen. Click the message whose referal code You want to copy.")}}));
    EXPECT_FALSE(w->Image5->isVisible());
    EXPECT_TRUE(click(w->CloseEntry.caption));
}

TEST_F(CopyChosen, ThePartnersWindowCopiesTheChosenPartnersCodeOrNothing) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    TForm93* partners = openPartners();
    ASSERT_FALSE(HasFailure());
    QTableWidget* grid = partners->StringGrid1;
    ASSERT_TRUE(clickRow(grid, 1, 1));
    ASSERT_TRUE(waitUntil([&] { return partners->runningWorkers() == 0; }, 20000)) << said();
    settle();
    const QString code = grid->item(1, 2)->text();
    ASSERT_FALSE(code.isEmpty());
    EXPECT_EQ(copiedBy(partners->CopyCode), (std::pair{code, QStringList{}}));
    EXPECT_TRUE(partners->CodeMark->isVisible());

    ASSERT_TRUE(unchoose(grid));
    settle();
    ASSERT_TRUE(partners->CopyCode->isVisible());
    EXPECT_EQ(copiedBy(partners->CopyCode),
              (std::pair{kHeld, QStringList{QStringLiteral(
                                    "No partner chosen. Click the partner whose referal code You want to copy.")}}));
    EXPECT_FALSE(partners->CodeMark->isVisible());
}

} // namespace
} // namespace apptest
