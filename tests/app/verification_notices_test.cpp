// The verification notices store the investor's answer: closing the
// acceptance notice turns "confirm_true" into the verified marker, closing
// the refusal notice turns "confirm_false" into "false", so neither opens
// again at the next login or account-control pass. Without a connection
// nothing is stored and the notice stays open. A notice still open in one
// client of the investor after the other client answered it never writes
// over what that client did.
#include "app/all_windows.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "onboarding/verification_accepted_window.h"
#include "onboarding/verification_decision.h"
#include "onboarding/verification_refused_window.h"
#include "onboarding/verification_upload.h"
#include "shell/account_control.h"
#include "shell/account_settings_window.h"
#include "shell/login_flow.h"
#include "shell/product_hub_window.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "verification_request.h"

#include <gtest/gtest.h>

using testing_support::fakes;

namespace {

class VerificationNotices : public ::testing::Test {
protected:
    void SetUp() override {
        testDb.configure(database);
        registerAllWindows(forms, database);
        formNamesAndMarkers(ProgramState::current());
        platform::setActivityLogger([this](const QString& s) { log << s; });
    }
    void TearDown() override {
        platform::setActivityLogger(nullptr);
        database.clearWindows();
        forms.clear();
        ProgramState::current().Investor.replace(RInvestor{});
    }
    void logInWithState(const QString& serviceAnswer) {
        testDb.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c33"), Encipher(serviceAnswer));
        RInvestor r;
        r.login = investor::loginKey(QStringLiteral("demo"));
        r.IsVerified = Encipher(serviceAnswer);
        ProgramState::current().Investor.replace(r);
    }
    QString storedState() { return testDb.investorColumns(QStringLiteral("demo"), QStringLiteral("c33")).value(0); }

    testing_support::TestDatabase testDb;
    db::Database database;
    platform::Forms forms;
    QStringList log;
};

struct NoticeCase {
    const char* name;
    QString serviceAnswer;
    std::function<platform::WindowBase*(platform::Forms&)> notice;
    std::function<platform::MenuEntry(platform::Forms&)> close;
    QString opening;
    bool accepted;
};

} // namespace

TEST_F(VerificationNotices, CloseStoresTheFinalStateOnceAndOnlyWithAConnection) {
    const QString tr = ProgramState::current().sc.snapshot()->TR;
    ASSERT_FALSE(tr.isEmpty());
    const NoticeCase cases[] = {
        {"accepted", QStringLiteral("confirm_true"), [](platform::Forms& f) { return f.get<TForm101>(); },
         [](platform::Forms& f) { return f.get<TForm101>()->closeCommand; }, QStringLiteral("Identity verification #F101 opened"),
         true},
        {"refused", QStringLiteral("confirm_false"), [](platform::Forms& f) { return f.get<TForm39>(); },
         [](platform::Forms& f) { return f.get<TForm39>()->closeCommand; },
         QStringLiteral("Identity verification refused windows opened"), false},
    };
    auto* settingsWindow = forms.get<TForm7>();
    auto* hub = forms.get<TForm73>();
    for (const NoticeCase& c : cases) {
        logInWithState(c.serviceAnswer);
        settingsWindow->Image4->setVisible(!c.accepted);
        settingsWindow->Image12->setVisible(c.accepted);
        settingsWindow->Image17->setVisible(true);
        hub->Image12->setVisible(c.accepted);
        hub->Image17->setVisible(true);
        platform::WindowBase* notice = c.notice(forms);
        log.clear();
        notice->show();
        EXPECT_EQ(log, QStringList{c.opening}) << c.name;

        // Offline: nothing stored, the notice stays open.
        fakes().internet.setOnline(false);
        c.close(forms).caption->click();
        EXPECT_TRUE(notice->isVisible()) << c.name;
        EXPECT_EQ(Decipher(storedState()), c.serviceAnswer) << c.name;

        fakes().internet.setOnline(true);
        c.close(forms).image->click();
        EXPECT_FALSE(notice->isVisible()) << c.name;
        EXPECT_EQ(notice->result(), int(QDialog::Accepted)) << c.name;
        const QString expected = c.accepted ? tr : Encipher(QStringLiteral("false"));
        EXPECT_EQ(storedState(), expected) << c.name;
        EXPECT_EQ(ProgramState::current().Investor.snapshot()->IsVerified, expected) << c.name;

        // The icons of the settings window and the hub.
        EXPECT_EQ(!settingsWindow->Image4->isHidden(), c.accepted) << c.name;
        EXPECT_EQ(!settingsWindow->Image12->isHidden(), !c.accepted) << c.name;
        EXPECT_TRUE(settingsWindow->Image17->isHidden()) << c.name;
        EXPECT_EQ(!hub->Image12->isHidden(), !c.accepted) << c.name;
        EXPECT_TRUE(hub->Image17->isHidden()) << c.name;

        // Neither the next login nor the next account-control pass shows a notice.
        const login::LoginNotices atLogin =
            login::NoticesFor(*ProgramState::current().Investor.snapshot(), *ProgramState::current().sc.snapshot());
        EXPECT_FALSE(atLogin.verificationAccepted || atLogin.verificationRefused) << c.name;
        accountcontrol::AccountRow row;
        row.c33 = storedState();
        EXPECT_EQ(accountcontrol::decide(row, RInvestor{}).verification, accountcontrol::VerificationNotice::None)
            << c.name;
    }
}

// The same notice shows in two clients of the investor (each its own state
// and connections). The other client answers it first, and may send a new
// request right away; closing the notice here then writes nothing over that.
// The investor reads what the state is when it moved on, and this client's
// copy and icons follow the state as stored.
TEST_F(VerificationNotices, ANoticeAnsweredInAnotherClientWritesNothingOverIt) {
    using verification::Decision;
    using verification::DecisionStatus;
    const QString tr = ProgramState::current().sc.snapshot()->TR;
    db::Database otherDatabase;
    ProgramState other;
    ASSERT_TRUE(testDb.connectClient(otherDatabase, other));
    const QString login = investor::loginKey(QStringLiteral("demo"));
    const struct {
        const char* name;
        Decision decision;
        bool newRequest;      // the other client sends a new request after answering
        QString stored;       // c33 afterwards, as stored
        QStringList said;
        bool verifiedIcon, requestIcon, waitingIcon;
    } cases[] = {
        {"refusal answered, a new request sent", Decision::Refused, true, Encipher(QStringLiteral("waiting")),
         {QStringLiteral("Your identity verification request has already been sent, please wait for answer")}, false,
         false, true},
        {"refusal answered", Decision::Refused, false, Encipher(QStringLiteral("false")), {}, false, true, false},
        {"acceptance answered", Decision::Accepted, false, tr, {}, true, false, false},
    };
    auto* settingsWindow = forms.get<TForm7>();
    auto* hub = forms.get<TForm73>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool accepted = c.decision == Decision::Accepted;
        logInWithState(accepted ? QStringLiteral("confirm_true") : QStringLiteral("confirm_false"));
        other.Investor.replace(ProgramState::current().Investor.get());
        platform::WindowBase* notice = accepted ? static_cast<platform::WindowBase*>(forms.get<TForm101>())
                                                : static_cast<platform::WindowBase*>(forms.get<TForm39>());
        const platform::MenuEntry close =
            accepted ? forms.get<TForm101>()->closeCommand : forms.get<TForm39>()->closeCommand;
        notice->show();

        ASSERT_EQ(verification::StoreDecision(otherDatabase, other, c.decision), DecisionStatus::Stored);
        if (c.newRequest) apptest::sendAnotherClientsRequest(otherDatabase, login, tr);
        ASSERT_FALSE(HasFatalFailure());
        const QString selfie = testDb.investorColumns(QStringLiteral("demo"), QStringLiteral("c36")).value(0);

        fakes().dialogs.clear();
        close.caption->click();
        EXPECT_FALSE(notice->isVisible());
        EXPECT_EQ(notice->result(), int(QDialog::Accepted));
        EXPECT_EQ(testing_support::storedRow(testDb.open(), db::Schema::physicalName(QStringLiteral("Investors")),
                                             QStringLiteral("c33,c36"), QStringLiteral("c1=?"), {login}),
                  (testing_support::StoredRow{testing_support::Stored::text(c.stored),
                                              testing_support::Stored::text(selfie)}));
        EXPECT_EQ(fakes().dialogs.texts(), c.said);
        EXPECT_EQ(ProgramState::current().Investor.snapshot()->IsVerified, c.stored);
        EXPECT_EQ(!settingsWindow->Image4->isHidden(), c.verifiedIcon);
        EXPECT_EQ(!settingsWindow->Image12->isHidden(), c.requestIcon);
        EXPECT_EQ(!settingsWindow->Image17->isHidden(), c.waitingIcon);
        EXPECT_EQ(!hub->Image12->isHidden(), c.requestIcon);
        EXPECT_EQ(!hub->Image17->isHidden(), c.waitingIcon);
    }
    otherDatabase.releaseConnections();
}
