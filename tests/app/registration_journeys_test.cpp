// Registrations as newcomers run them from the login window, and what they
// leave behind. The inheritance password, which the investor gives to his
// nearest person, never logs in: not at the registration, after "Change
// password" or after a password recovery, alone or as the primary password
// followed by the safe-box extension. And a registration's activity-log rows
// name its investor only once he is stored: when another client stores the
// same login first (the registration refused at its last step, or abandoned
// before), the rows stay nobody's and none shows in the log of the investor
// who took the login.
#include "journeys_fixture.h"

#include "core/activity_log.h"
#include "core/cipher.h"
#include "core/confirmation_code_window.h"
#include "core/investor.h"
#include "core/schema.h"
#include "onboarding/registration.h"

#include <QLineEdit>

namespace apptest {
namespace {

QString investors() { return db::Schema::physicalName(QStringLiteral("Investors")); }
QString logTable() { return db::Schema::physicalName(QStringLiteral("LogTable")); }

class RegistrationJourneys : public Journeys {
protected:
    StoredRow credentialsOf(const QString& login) {
        return testing_support::storedRow(fixture.open(), investors(), QStringLiteral("c2,c162,c68"), QStringLiteral("c1=?"),
                                          {investor::loginKey(login)});
    }
    // The messages shown from `from` on.
    QStringList saidSince(qsizetype from) const { return fakes().dialogs.texts().mid(from); }
};

// audi8 registers with the safe-box extension "Bx9". Her inheritance
// password may be neither her primary password nor the primary followed by
// the extension; later neither "Change password" nor the recovery takes a
// primary password that, followed by the extension, is the inheritance
// password; and the inheritance password opens no session.
TEST_F(RegistrationJourneys, TheInheritancePasswordNeverLogsInAloneOrAfterTheExtension) {
    const QString primary = QStringLiteral("Reg-2026!"), inheritance = QStringLiteral("Inh-2026!Bx9");
    const QString heirsPrimary = QStringLiteral("Inh-2026!");  // followed by "Bx9": the inheritance password
    const QString refusedAtEntry = QStringLiteral("Inheritance and primary password can not be the same");
    const QString refused = QStringLiteral("Inheritance password can not be the same as primary password");
    const Newcomer audi{.login = QStringLiteral("audi8"),
                        .password = primary,
                        .mail = QStringLiteral("audi8@example.org"),
                        .extension = QStringLiteral("Bx9"),
                        .inheritance = inheritance,
                        .refusedInheritance = {primary + QStringLiteral("Bx9"), primary}};
    ASSERT_NO_FATAL_FAILURE(registerPersonal(audi));
    EXPECT_EQ(fakes().dialogs.texts().count(refusedAtEntry), 2) << said();
    const auto digest = [](const QString& password) { return Stored::text(PasswordDigest(QStringLiteral("audi8"), password)); };
    const StoredRow registered{digest(primary), digest(primary + QStringLiteral("Bx9")), digest(inheritance)};
    ASSERT_EQ(credentialsOf(QStringLiteral("audi8")), registered);

    // Change password, signed in with her primary password.
    ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, 10000)) << said();
    settle();
    ASSERT_NO_FATAL_FAILURE(logIn(QStringLiteral("audi8"), primary));
    TForm7* settings = openChangePassword();
    ASSERT_FALSE(HasFailure());
    ASSERT_NO_FATAL_FAILURE(typeInto(settings->Frame121->Edit1, primary));
    ASSERT_NO_FATAL_FAILURE(typeInto(settings->Frame121->Edit2, audi.secondary));
    ASSERT_NO_FATAL_FAILURE(typeInto(settings->Frame121->Edit3, QStringLiteral("RexDog")));
    ASSERT_TRUE(testing_support::waitForWindowReads()) << said();
    ASSERT_EQ(settings->currentFrame(), QStringLiteral("frame131")) << said();
    TFrame13* page = settings->Frame131;
    const std::pair<QLineEdit*, QString> fields[] = {{page->Edit1, heirsPrimary},           {page->Edit2, heirsPrimary},
                                                     {page->Edit3, QStringLiteral("Sec-44$")}, {page->Edit4, QStringLiteral("Sec-44$")},
                                                     {page->Edit5, QStringLiteral("Colour?")}, {page->Edit6, QStringLiteral("Teal")}};
    for (const auto& [field, text] : fields) ASSERT_NO_FATAL_FAILURE(typeInto(field, text));
    qsizetype from = fakes().dialogs.texts().size();
    ASSERT_TRUE(click(page->ChangePassword.caption));
    settle();
    EXPECT_EQ(saidSince(from), QStringList{refused});
    EXPECT_EQ(credentialsOf(QStringLiteral("audi8")), registered) << "a primary password of the heirs was stored";
    ASSERT_TRUE(click(settings->CloseEntry.caption));
    ASSERT_TRUE(click(hub->logout.caption));
    ASSERT_TRUE(waitUntil([&] { return main->isVisible() && !hub->isVisible(); }, 20000)) << said();
    settle();

    // The password recovery.
    TForm17* chain = recoverUpToNewPassword(QStringLiteral("audi8"), audi.mail, audi.secondary, QStringLiteral("RexDog"));
    ASSERT_NE(chain, nullptr) << said();
    ASSERT_NO_FATAL_FAILURE(typeThrough(chain, "Image3", heirsPrimary));
    ASSERT_NO_FATAL_FAILURE(typeThrough(chain, "Image1", heirsPrimary));
    from = fakes().dialogs.texts().size();
    ASSERT_TRUE(click(chain->Label3));
    EXPECT_EQ(saidSince(from), QStringList{refused});
    EXPECT_EQ(credentialsOf(QStringLiteral("audi8")), registered) << "the recovery stored a primary password of the heirs";
    ASSERT_EQ(chainWindow<TForm17>(), chain) << "the window stays for another try";
    ASSERT_TRUE(click(chain->Image17));  // cancel
    ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, 10000)) << said();
    settle();

    // The inheritance password at the login card.
    ASSERT_NO_FATAL_FAILURE(toLoginCard());
    TLoginCards& cards = *main->Login;
    typed = {QStringLiteral("audi8"), inheritance};
    from = fakes().dialogs.texts().size();
    ASSERT_TRUE(click(cards.Image3));
    ASSERT_TRUE(click(cards.Image5));
    ASSERT_TRUE(click(cards.Label15));
    EXPECT_EQ(saidSince(from), QStringList{QStringLiteral("Incorrect login or password")});
    EXPECT_FALSE(cards.Form9->isVisible()) << "the inheritance password opened a session";
}

// Two clients register the login "audi8" at once. This client's
// registration has logged its rows when the other client stores the login
// first: this one is refused at its last step, or was abandoned at the code
// window before. Its rows name nobody; the rows naming audi8 are the other
// registration's, named with that investor's registration data once it was
// stored.
struct Race {
    const char* name;
    bool abandoned;  // at the code window, before the other client stores
};
void PrintTo(const Race& r, std::ostream* os) { *os << r.name; }

class TwoRegistrations : public RegistrationJourneys, public ::testing::WithParamInterface<Race> {
protected:
    // The other client's registration of `login`, through the functions its
    // chain runs: its form accepted, one row logged, the row stored and the
    // registration's rows named after it. The investor as stored.
    RInvestor registersElsewhere(OtherClient& other, const QString& login) {
        registration::PersonalInput in;
        in.login = login;
        in.password = QStringLiteral("Other-2026!");
        in.name = QStringLiteral("Otto");
        in.surname = QStringLiteral("Other");
        in.mail = QStringLiteral("otto@example.org");
        in.address = QStringLiteral("2 Other Street");
        in.country = QStringLiteral("Austria");
        RInvestor r;
        registration::FillPersonal(r, in);
        activity::LogUnderRegistration(other.state);
        const workers::WorkerEnv env{&other.state, &other.database};
        EXPECT_TRUE(activity::InsertLog(QStringLiteral("Open Confirmation e-mail window"), env));
        EXPECT_TRUE(waitUntil([&] { return !activityLogWriting(other.state); }, 20000));
        registration::ApplyRegistrationLocation(
            r, R"({"ip":"198.51.100.9","org":"AS64500 Other Net","timezone":"Europe/Vienna","country":"AT"})");
        r.question = Encipher(QStringLiteral("First pet?"));
        r.Answer = Encipher(QStringLiteral("rex"));
        r.inheritance_password = PasswordDigest(login, QStringLiteral("Heir-2026!"));
        r.secondary_password = PasswordDigest(login, QStringLiteral("Second-2026!"));
        EXPECT_EQ(registration::InsertNewUser(other.database, r, other.state.DB.Investors, other.state.DB.Activity,
                                              Encipher(QStringLiteral("12.12.2026, 18:05:07")), QString()),
                  registration::StoreStatus::Stored);
        EXPECT_EQ(activity::ClaimRegistrationRows(other.state, other.database.CON_4, r), activity::ClaimStatus::Named);
        return r;
    }
};

TEST_P(TwoRegistrations, TheRowsOfTheRegistrationThatLostTheLoginNameNobody) {
    const Race& race = GetParam();
    const qint64 from = maxId(logTable());
    const Newcomer mine{.login = QStringLiteral("audi8"), .password = QStringLiteral("Reg-2026!"),
                        .mail = QStringLiteral("audi8@example.org")};
    QString code;
    ASSERT_NO_FATAL_FAILURE(toRegistrationCode(mine, code));
    if (race.abandoned) {
        ASSERT_TRUE(click(platform::forms().get<TForm4>()->cancel.caption));
        ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, 10000)) << said();
    } else {
        ASSERT_NO_FATAL_FAILURE(toSecondaryPassword(mine, code));
    }
    // This client's rows are written before the other client stores.
    ASSERT_TRUE(waitUntil([&] { return !activityLogWriting(*running); }, 20000));

    OtherClient other;
    ASSERT_TRUE(fixture.connectClient(other.database, other.state));
    const RInvestor otto = registersElsewhere(other, QStringLiteral("audi8"));
    ASSERT_FALSE(HasFailure());

    if (!race.abandoned) {
        auto* last = showing<TForm11>();
        ASSERT_NE(last, nullptr) << said();
        const qsizetype before = fakes().dialogs.texts().size();
        ASSERT_TRUE(click(last->continueEntry.caption));
        EXPECT_EQ(saidSince(before), QStringList{QStringLiteral("Type another login and e-mail")});
        ASSERT_TRUE(click(last->cancel.caption));
        ASSERT_TRUE(waitUntil([&] { return main->isVisible(); }, 10000));
    }
    ASSERT_TRUE(waitUntil([&] { return !activityLogWriting(*running) && !activityLogWriting(other.state); }, 20000));

    // The rows logged since, by whom they name.
    QMap<QString, QStringList> named;  // deciphered login ("" for nobody): sentences in order
    QList<StoredRow> ofAudi;
    for (const StoredRow& r : testing_support::storedRows(fixture.open(), logTable(), QStringLiteral("c8,c1,c2,c3,c4,c11"),
                                                          QStringLiteral("id > ?"), {from})) {
        named[Decipher(r[1].value)] << Decipher(r[0].value);
        if (r[1].value == otto.login) ofAudi << r.mid(1);
    }
    EXPECT_EQ(named.value(QStringLiteral("audi8")), QStringList{QStringLiteral("Open Confirmation e-mail window")})
        << "the rows of the registration that lost the login name audi8";
    const StoredRow ottosData{Stored::text(otto.login), Stored::text(otto.ip), Stored::text(otto.org),
                              Stored::text(otto.timezone), Stored::text(otto.IP_Country)};
    for (const StoredRow& r : ofAudi) EXPECT_EQ(r, ottosData);
    const QStringList nobody = named.value(QString());
    const QString end = race.abandoned ? QStringLiteral("Confirmation e-mail procedure cancelled")
                                       : QStringLiteral("Confirmation e-mail procedure successful");
    for (const QString& sentence : {QStringLiteral("Open Confirmation e-mail window"), end})
        EXPECT_EQ(nobody.count(sentence), 1) << sentence.toStdString() << " / nobody's: " << nobody.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Decipher(running->Investor.snapshot()->login), QString()) << "the refused registration became the investor";
}

INSTANTIATE_TEST_SUITE_P(OneLogin, TwoRegistrations,
                         ::testing::Values(Race{"refused at its last step", false}, Race{"abandoned at the code window", true}),
                         [](const ::testing::TestParamInfo<Race>& info) {
                             return std::string(info.param.abandoned ? "Abandoned" : "Refused");
                         });

} // namespace
} // namespace apptest
