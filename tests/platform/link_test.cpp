// Links find themselves: the check names every unset link of the windows it
// is given by owner and member, skips the optional ones and copies, covers
// the groups and tables a window or the program holds, and checks a window
// built while the program runs once the event loop runs again.
#include "platform/link.h"

#include "support/wait.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace linktest {

struct PanelLinks : platform::LinkGroup {
    using LinkGroup::LinkGroup;
    platform::Link<void(const QString&)> open{this, "open"};
    platform::OptionalLink<void()> onShown{this, "onShown"};
};

class Frame : public QWidget {
public:
    using QWidget::QWidget;
    platform::Link<bool()> active{this, "active"};
};

class Toolbar : public QWidget {
public:
    Toolbar() { frame = new Frame(this); }
    platform::Link<int()> count{this, "count"};
    platform::Link<QWidget*> partner{this, "partner"};
    platform::Link<QPointer<QWidget>> guarded{this, "guarded"};
    platform::OptionalLink<void()> afterClose{this, "afterClose"};
    PanelLinks links{this, "links"};
    platform::LinkTable<void()> closers{this, "closers", {"Form6", "Form77"}};
    Frame* frame = nullptr;

    void fill(QWidget* other) {
        count = [] { return 3; };
        partner = other;
        guarded = other;
        links.open = [](const QString&) {};
        closers[QStringLiteral("Form6")] = [] {};
        closers[QStringLiteral("Form77")] = [] {};
        frame->active = [] { return true; };
    }
};

QStringList unsetOf(const QObject* window) { return platform::unsetLinksOf(window); }

} // namespace linktest

using namespace linktest;

TEST(Links, TheCheckNamesEachUnsetLinkOfAWindowByOwnerAndMember) {
    Toolbar toolbar;
    EXPECT_EQ(unsetOf(&toolbar), QStringList({"linktest::Toolbar.closers(Form6)", "linktest::Toolbar.closers(Form77)",
                                              "linktest::Toolbar.count", "linktest::Toolbar.guarded",
                                              "linktest::Toolbar.links.open",
                                              "linktest::Toolbar.linktest::Frame.active", "linktest::Toolbar.partner"}));
    QWidget other;
    toolbar.fill(&other);
    EXPECT_TRUE(unsetOf(&toolbar).isEmpty());
    // An undeclared key of a table may stay empty; a declared one emptied is named.
    toolbar.closers[QStringLiteral("Form145")] = nullptr;
    toolbar.closers.remove(QStringLiteral("Form77"));
    EXPECT_EQ(unsetOf(&toolbar), QStringList{"linktest::Toolbar.closers(Form77)"});
    toolbar.closers[QStringLiteral("Form77")] = [] {};
    // A guarded pointer whose window is gone is unset again.
    {
        QWidget gone;
        toolbar.guarded = &gone;
    }
    EXPECT_EQ(unsetOf(&toolbar), QStringList{"linktest::Toolbar.guarded"});
    // Another window's check does not cover this one.
    EXPECT_TRUE(unsetOf(&other).isEmpty());
}

TEST(Links, CallsAndCopiesWorkLikeTheHeldFunctionAndCopiesBelongToNobody) {
    Toolbar toolbar;
    QWidget other;
    toolbar.fill(&other);
    EXPECT_TRUE(static_cast<bool>(toolbar.count));
    EXPECT_EQ(toolbar.count(), 3);
    EXPECT_EQ(toolbar.partner->parent(), nullptr);
    const std::function<int()> held = toolbar.count;
    EXPECT_EQ(held(), 3);
    // A copy of a group is nobody's: it is not checked, and assigning it
    // back empties the links of the window's group.
    PanelLinks copy = toolbar.links;
    copy.open = nullptr;
    EXPECT_TRUE(unsetOf(&toolbar).isEmpty());
    toolbar.links = copy;
    EXPECT_EQ(unsetOf(&toolbar), QStringList{"linktest::Toolbar.links.open"});
    EXPECT_TRUE(toolbar.links.open == nullptr);
}

TEST(Links, ProgramWideLinksAreCheckedWithTheProgramOnly) {
    static platform::Link<void()> logger{"platform", "testLogger"};
    PanelLinks hub("TestHubLinks");
    PanelLinks own("TestDatabase", platform::LinkGroup::Scope::Own);
    platform::LinkRoots program;
    QStringList named = platform::unsetLinks(program);
    EXPECT_TRUE(named.contains("platform.testLogger"));
    EXPECT_TRUE(named.contains("TestHubLinks.open"));
    EXPECT_FALSE(named.contains("TestHubLinks.onShown"));
    EXPECT_FALSE(named.contains("TestDatabase.open"));
    program.groups << &own;
    EXPECT_TRUE(platform::unsetLinks(program).contains("TestDatabase.open"));
    logger = [] {};
    EXPECT_FALSE(platform::unsetLinks(program).contains("platform.testLogger"));
}

TEST(Links, AWindowBuiltWhileTheProgramRunsIsCheckedOnceTheEventLoopRunsAgain) {
    QStringList reported;
    platform::checkLinksMadeLater([&reported](const QString& link) { reported << link; });
    auto filled = std::make_unique<Toolbar>();
    QWidget other;
    filled->fill(&other);
    auto unfilled = std::make_unique<Toolbar>();
    unfilled->fill(&other);
    unfilled->frame->active = nullptr;
    unfilled->links.open = nullptr;
    {
        Toolbar gone;  // destroyed before the check: nothing to report
    }
    EXPECT_TRUE(reported.isEmpty());
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    ASSERT_TRUE(testing_support::waitUntil([&ran] { return ran; }, 5000));
    platform::stopCheckingLinksMadeLater();
    reported.sort();
    EXPECT_EQ(reported, QStringList({"linktest::Toolbar.links.open", "linktest::Toolbar.linktest::Frame.active"}));
    // Once stopped, a later window is not checked; the list stays.
    Toolbar after;
    platform::checkLaterLinksNow();
    QStringList kept = platform::linksReportedLater();
    kept.sort();
    EXPECT_EQ(kept, reported);
}
