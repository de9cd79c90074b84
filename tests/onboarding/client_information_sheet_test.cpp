// The client information sheet: the investor record's values, the company
// card only for company accounts, pictures read at every click, the referral
// code copy.
#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/window_read.h"
#include "onboarding/client_information_sheet_window.h"
#include "support/show_counter.h"
#include "support/wait.h"
#include "support/fake_seams.h"
#include "support/test_database.h"

#include <QApplication>
#include <QClipboard>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace client_information_sheet_test {

class Sheet : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fakes().reset();
        ASSERT_TRUE(fixture.connectClient(database, state));
        RInvestor inv;
        inv.login = investor::loginKey(QStringLiteral("demo"));
        inv.name = Encipher(QStringLiteral("Demo"));
        inv.AccountType = Encipher(QStringLiteral("personal"));
        inv.BankCurrency = Encipher(QStringLiteral("USD"));
        inv.CanFIATDeposit = Encipher(QStringLiteral("true"));
        inv.ip = Encipher(QStringLiteral("203.0.113.7"));
        inv.Company.name = Encipher(QStringLiteral("Acme"));
        state.Investor.replace(inv);
        sheet.state = &state;
        sheet.database = &database;
        sheet.forms = &forms;
        busy = forms.create<TForm58>();
        busyWatch.watch(busy);
        platform::setActivityLogger([this](const QString& s) { logged << s; });
    }
    void TearDown() override {
        platform::setActivityLogger(nullptr);
        database.releaseConnections();
    }
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    TForm28 sheet;
    platform::Forms forms;
    TForm58* busy = nullptr;
    // Counts the busy window's showings.
    testing_support::ShowCounter busyWatch;
    QStringList logged;
};

TEST_F(Sheet, ShowsTheRecordAndReadsPicturesAtEveryClick) {
    sheet.show();
    EXPECT_TRUE(logged.contains("Client information sheet window opened"));
    EXPECT_EQ(sheet.value("Name : "), "Demo");
    EXPECT_EQ(sheet.value("Login : "), "demo");
    EXPECT_EQ(sheet.value("IP address : "), "203.0.113.7");
    EXPECT_EQ(sheet.value("Company name : "), "Acme");
    EXPECT_FALSE(sheet.cards[0].caption->isEnabled()) << "a personal account";
    EXPECT_EQ(sheet.Pages->currentIndex(), 1);
    EXPECT_EQ(sheet.BankDepositsCaption->text(), "USD deposits to Quillmont : ");
    EXPECT_EQ(sheet.value("deposits"), "true");
    EXPECT_EQ(sheet.ReferralBox->text(), "N/A");

    // The seeded selfie, read from the database anew at every click, off the
    // window thread: the card shows at once, the picture once read; nothing
    // waits, so no busy window. The data cards show what was filled.
    sheet.cards[2].caption->click();
    sheet.cards[4].caption->click();
    EXPECT_TRUE(logged.contains("Client information sheet - Selfie photo card opened"));
    EXPECT_EQ(sheet.Pages->currentIndex(), 4);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !sheet.Picture->pixmap().isNull(); }));
    EXPECT_EQ(busyWatch.shown(), 0);
    ASSERT_TRUE(fixture.setInvestorColumn(QStringLiteral("demo"), QStringLiteral("c80"), QString()));
    sheet.cards[7].caption->click();
    EXPECT_TRUE(sheet.Picture->pixmap().isNull()) << "the earlier picture shows on another card";
    ASSERT_TRUE(testing_support::waitUntil([] { return workers::WindowReadsInFlight() == 0; }));
    EXPECT_TRUE(sheet.Picture->pixmap().isNull()) << "no statement: the notice shows";

    sheet.cards[9].caption->click();
    sheet.copyReferral.caption->click();
    EXPECT_TRUE(sheet.CopyTick->isVisibleTo(&sheet));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());

    // A company account opens its card; reopening starts on the identity card.
    state.Investor.update([](RInvestor& r) {
        r.AccountType = Encipher(QStringLiteral("company"));
        r.MyReferalCode = QStringLiteral("REF42");
    });
    sheet.close();
    sheet.show();
    EXPECT_TRUE(sheet.cards[0].caption->isEnabled());
    EXPECT_FALSE(sheet.CopyTick->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.ReferralBox->text(), "REF42");
    EXPECT_EQ(sheet.Pages->currentIndex(), 1);
}

} // namespace client_information_sheet_test
