// The legislative toolbar's gates, the banned-countries list and the safety
// rules confirmation over the development database.
#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "onboarding/banned_countries_window.h"
#include "onboarding/client_information_sheet_window.h"
#include "onboarding/legislative_toolbar_window.h"
#include "onboarding/policy_window.h"
#include "onboarding/privacy_policy_window.h"
#include "onboarding/risk_disclosure_window.h"
#include "onboarding/safety_rules_window.h"
#include "support/fake_seams.h"
#include "support/test_database.h"
#include "support/window_input.h"

#include <QListWidget>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace legislative_toolbar_test {

// Records the showing and hiding of the watched windows, in order.
class ShowOrder : public QObject {
public:
    // One list for all watched windows, because the tests compare the order between windows. The
    // entries start with the object name, so a watched window needs one.
    QStringList events;
    void watch(QWidget* w) { w->installEventFilter(this); }
    // Returning false passes the event on, so watching does not change how a window behaves.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show) events << o->objectName() + QStringLiteral(" shown");
        if (e->type() == QEvent::Hide) events << o->objectName() + QStringLiteral(" hidden");
        return false;
    }
};

// Builds the windows the toolbar opens and wires them to one state and one database. Log lines,
// modal windows and shown or hidden windows are collected in three lists, which the tests empty
// before a step they want to look at alone.
class Legislative : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::fakes().reset();
        ASSERT_TRUE(fixture.connectClient(database, state));
        RInvestor inv;
        inv.login = investor::loginKey(QStringLiteral("demo"));
        // The state holds this value enciphered, like the database. Starting unverified lets a
        // test see the refusal first and lift it later.
        inv.IsVerified = Encipher(QStringLiteral("false"));
        state.Investor.replace(inv);
        // Values picked to be recognised: the Orders card must show them as "45 seconds" and "7".
        state.Options.update([](ROptions& o) {
            o.TradeTimeLock = 45;
            o.MaxAmountOfLimitOrders = 7;
        });
        // The logger keeps a pointer to this fixture, so TearDown has to remove it before the
        // fixture goes.
        platform::setActivityLogger([this](const QString& s) { logged << s; });
        toolbar = forms.create<TForm120>();
        toolbar->state = &state;
        toolbar->database = &database;
        toolbar->forms = &forms;
        banned = forms.create<TForm84>();
        banned->state = &state;
        banned->database = &database;
        rules = forms.create<TForm163>();
        rules->state = &state;
        rules->database = &database;
        forms.create<TForm164>();
        // A bare window with the object name Form151 is enough to see whether the command shows
        // it.
        struct Tax : platform::WindowBase {
            Tax() : platform::WindowBase(QStringLiteral("Form151")) {}
        };
        tax = forms.create<Tax>();
        busy = forms.create<TForm58>();
        sheet = forms.create<TForm28>();
        sheet->state = &state;
        sheet->database = &database;
        sheet->forms = &forms;
        // The list needs one common type. The cast of the first two gives QWidget*, which `tax`
        // already is.
        for (QWidget* w : {static_cast<QWidget*>(busy), static_cast<QWidget*>(sheet), tax}) order.watch(w);
        // Answers in place of the user: it notes the dialog's name and returns at once, so the
        // test does not wait for someone to close a modal window.
        testing_support::fakes().dialogs.setModalHandler([this](QDialog* d) {
            modal << d->objectName();
            return 0;
        });
    }
    // The order matters: the logger goes first, so that closing windows do not write into the
    // fixture's list, then the windows, and last the connections they use.
    void TearDown() override {
        platform::setActivityLogger(nullptr);
        forms.clear();
        database.releaseConnections();
    }
    testing_support::TestDatabase fixture;
    db::Database database;
    ProgramState state;
    platform::Forms forms;
    // These pointers are valid until forms.clear() in TearDown.
    TForm120* toolbar = nullptr;
    TForm84* banned = nullptr;
    TForm163* rules = nullptr;
    QWidget* tax = nullptr;
    TForm58* busy = nullptr;
    TForm28* sheet = nullptr;
    ShowOrder order;
    QStringList logged;
    QStringList modal;
};

TEST_F(Legislative, ToolbarOpensItsWindowsAndRefusesTheTaxAdvisorSilentlyToTheUnverified) {
    toolbar->show();
    EXPECT_TRUE(logged.contains("Legislative toolbar opened"));
    logged.clear();
    // The refusal leaves no trace at all: no window, no log line and no message.
    toolbar->taxAdvisor.caption->click();
    EXPECT_FALSE(tax->isVisible());
    EXPECT_TRUE(logged.isEmpty());
    EXPECT_TRUE(testing_support::fakes().dialogs.texts().isEmpty());

    // TR is the mark for "true" kept in the state, so the investor now counts as verified. The
    // command is then given through the picture, where the refusal used the caption: both lead to
    // the same command.
    state.Investor.update([&](RInvestor& r) { r.IsVerified = state.sc.snapshot()->TR; });
    toolbar->taxAdvisor.image->click();
    EXPECT_TRUE(tax->isVisible());
    EXPECT_EQ(logged, QStringList{"Legislative toolbar - Tax advisor command"});

    // "CIS" and "Tax advisor" show the busy window until their window shows.
    tax->close();
    // Emptied after the close, because that close was itself recorded as "hidden".
    order.events.clear();
    toolbar->cis.caption->click();
    toolbar->taxAdvisor.caption->click();
    // The busy window hides only after the target has appeared, so there is no moment without a
    // window in between.
    EXPECT_EQ(order.events, (QStringList{"Form58 shown", "Form28 shown", "Form58 hidden", "Form58 shown",
                                         "Form151 shown", "Form58 hidden"}));
    EXPECT_TRUE(logged.contains("Legislative toolbar - CIS command"));
    sheet->close();
    tax->close();

    toolbar->banned.caption->click();
    // Fatal, since the list is filled when the window opens and the lines below read its rows.
    ASSERT_TRUE(banned->isVisible());
    EXPECT_EQ(banned->ListBox1->count(), 3);
    EXPECT_EQ(banned->ListBox1->item(0)->text(), "Iran");
    toolbar->safety.caption->click();
    toolbar->policy.caption->click();
    EXPECT_EQ(modal, (QStringList{"Form163", "Form164"}));
    EXPECT_EQ(forms.get<TForm164>()->priznak, "---");

    // Offline the gated commands do nothing.
    testing_support::fakes().internet.setOnline(false);
    // Closed first, so that a visible window afterwards could only come from the offline click.
    banned->close();
    modal.clear();
    logged.clear();
    order.events.clear();
    toolbar->banned.caption->click();
    toolbar->safety.caption->click();
    toolbar->cis.caption->click();
    toolbar->taxAdvisor.caption->click();
    EXPECT_FALSE(banned->isVisible());
    EXPECT_TRUE(modal.isEmpty());
    // Not even the busy window may flash up: the connection is tested before it is shown.
    EXPECT_TRUE(order.events.isEmpty()) << order.events.join("|").toStdString();
    EXPECT_TRUE(logged.isEmpty()) << logged.join("|").toStdString();
    testing_support::fakes().internet.setOnline(true);

    // The toolbar ignores an ordinary close, such as that of the title bar, and goes away through
    // its own Close entry.
    toolbar->close();
    EXPECT_TRUE(toolbar->isVisible());
    toolbar->closeEntry.caption->click();
    EXPECT_FALSE(toolbar->isVisible());
}

TEST_F(Legislative, SafetyRulesAreConfirmedOnEveryCloseOnlyWhenStored) {
    ASSERT_EQ(TForm163::CardCaptions().size(), 13);
    logged.clear();
    rules->show();
    EXPECT_EQ(logged, QStringList{"Safety rules window opened"}) << "the first card opens without its own line";
    EXPECT_TRUE(rules->Text->toPlainText().contains(QStringLiteral("trust")));
    EXPECT_TRUE(rules->Confirmation->text().isEmpty());
    testing_support::handled([&] { return rules->ShowCard(12); });
    EXPECT_EQ(rules->OrdersInterval->text(), "45 seconds");
    EXPECT_EQ(rules->OrdersLimit->text(), "7");
    EXPECT_TRUE(logged.contains("Safety rules - Orders card opened"));

    // Offline: nothing stored, nothing counts as confirmed.
    testing_support::fakes().internet.setOnline(false);
    // The window may close offline, but the confirmation must not look stored: neither the state
    // nor column c176 gets a time stamp.
    rules->close();
    EXPECT_EQ(rules->lastStore, ConfirmStatus::NoConnection);
    EXPECT_TRUE(state.Investor.snapshot()->SafetyRulesTimeStamp.isEmpty());
    EXPECT_EQ(fixture.investorColumns(QStringLiteral("demo"), QStringLiteral("c176")), QStringList{QString()});
    testing_support::fakes().internet.setOnline(true);

    // The title bar's close stores it like "Close".
    rules->show();
    rules->close();
    EXPECT_EQ(rules->lastStore, ConfirmStatus::Stored);
    const QString stored = fixture.investorColumns(QStringLiteral("demo"), QStringLiteral("c176")).value(0);
    EXPECT_FALSE(stored.isEmpty());
    // State and database hold the same enciphered text, so the window can show the confirmation
    // without another read.
    EXPECT_EQ(state.Investor.snapshot()->SafetyRulesTimeStamp, stored);
    EXPECT_TRUE(Decipher(stored).contains(QLatin1Char(' ')));
    // The confirmation line was empty at the first opening. Showing the window again fills it from
    // the stamp just stored.
    rules->show();
    EXPECT_EQ(rules->Confirmation->text(),
              QStringLiteral("Safety rules confirmated : ") + Decipher(stored) + QStringLiteral(" in Quillmont timezone"));
    rules->closeEntry.caption->click();
    EXPECT_EQ(rules->lastStore, ConfirmStatus::Stored);
}

TEST_F(Legislative, LegalTextsOpenAboveTheToolbarWithTheirLogs) {
    // Created in this test alone; the two windows need neither the state nor the database to show
    // their texts.
    auto* risk = forms.create<TForm19>();
    auto* privacy = forms.create<TForm20>();
    toolbar->show();
    // Showing the toolbar writes a log line of its own, which would upset the exact comparison
    // below.
    logged.clear();
    toolbar->risk.caption->click();
    toolbar->privacy.caption->click();
    EXPECT_TRUE(risk->isVisible());
    EXPECT_TRUE(privacy->isVisible());
    // For each command the toolbar's line comes first and the opened window's own line second, so
    // the command is logged before the window shows.
    EXPECT_EQ(logged, (QStringList{"Legislative toolbar - Risk disclosure command", "Open Risk disclosure window",
                                   "Legislative toolbar - Privacy policy command", "Open Privacy policy window"}));
    EXPECT_TRUE(risk->RichEdit1->toPlainText().startsWith(QStringLiteral("Risk Disclosure")));
    EXPECT_TRUE(privacy->RichEdit1->toPlainText().contains(QStringLiteral("Changes to this policy")));
}

} // namespace legislative_toolbar_test
