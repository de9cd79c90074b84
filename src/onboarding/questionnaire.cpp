/*
 * Turns the two questionnaire cards into stored data and a risk level, and reads the answers back.
 * StoreAnswers writes one AML row with boxes, note and answers in c4 to c24, derives two risk
 * components from them, reads a third from the investor's row and stores the combined level there.
 * LoadAnswers reads the same columns of the newest row, so the two must keep to one column layout.
 * The functions share no state; their database work runs on CON_4 after CheckConnection has
 * answered 1.
 */
#include "onboarding/questionnaire.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "core/transaction.h"

#include <cmath>

namespace questionnaire {

// Gives 0 to 13. StoreAnswers uses the count twice: for the first risk component and to decide
// whether the declaration columns are written.
int Answers::ticked() const {
    int n = 0;
    for (bool b : boxes) n += b ? 1 : 0;
    return n;
}

// The position of a caption decides its column: entry i is stored in c(4 + i). Moving an entry
// would change the meaning of rows already stored, and the list must hold kBoxes entries because
// the cards index it up to that count.
QStringList BoxCaptions() {
    return {QStringLiteral("Head of state, prime minister, deputy prime minister, minister, head of a central state "
                           "administration body, state secretary or similar deputy minister"),
            QStringLiteral("Member of the Legislature"),
            QStringLiteral("Judge of a supreme, supreme administrative or constitutional court or of another court of "
                           "last instance, chairman of the judicial council, vice-chairman of a criminal court, "
                           "president or vice-president of a regional or district court"),
            QStringLiteral("Member of the Court of Auditors or of the Central Bank Board"),
            QStringLiteral("Ambassador, chargé d'affaires"),
            QStringLiteral("Senior member of the armed forces, armed forces or armed security forces"),
            QStringLiteral("Member of the management or supervisory body of a state-owned enterprise or state-owned "
                           "commercial company"),
            QStringLiteral("Prosecutor general, special, regional or district prosecutor, or a deputy of one of them"),
            QStringLiteral("Person in another similar function of national or regional significance, in the "
                           "institutions of the European Union or in international organizations"),
            QStringLiteral("Member of the statutory body of a political party or political movement"),
            QStringLiteral("Spouse, or person of similar status, of the person referred to in previous paragraphs"),
            QStringLiteral("Child, son-in-law or daughter-in-law, or person of similar status, of the person referred "
                           "to in previous paragraphs"),
            QStringLiteral("parent of the person referred to in previous paragraphs")};
}

// Question i belongs to the answers at index i of AnswerTexts and to column c(18 + i), so the
// three have to be changed together.
QStringList Questions() {
    return {QStringLiteral("Rate your financial stability. Consider your financial background, income, assets and "
                           "ability to withstand potential losses."),
            QStringLiteral("Rate your experience as an investor with different investment assets and markets."),
            QStringLiteral("What is your investment goal"),
            QStringLiteral("How long have you been investing?"),
            QStringLiteral("Do you apply the rules of diversification?"),
            QStringLiteral("What is the time horizon of your investment ?"),
            QStringLiteral("How do you usually react to a decline in asset values ?")};
}

// The place of a text in its inner list plus 1 is the stored answer number: "sometimes" is 2. The
// order also carries the risk, since a later text gives a higher number and raises RiskLevel2.
QList<QStringList> AnswerTexts() {
    const QStringList rating = {QStringLiteral("above average"), QStringLiteral("average"),
                                QStringLiteral("below average")};
    return {rating,
            rating,
            {QStringLiteral("low return and low risk"), QStringLiteral("medium return and medium risk"),
             QStringLiteral("high return and high risk")},
            {QStringLiteral("more than 10 years"), QStringLiteral("5 - 10 years"), QStringLiteral("0 - 5 years")},
            {QStringLiteral("always"), QStringLiteral("sometimes"), QStringLiteral("never")},
            {QStringLiteral("long term"), QStringLiteral("middle term"), QStringLiteral("short term")},
            {QStringLiteral("I will wait"), QStringLiteral("I will close any positions"),
             QStringLiteral("I will close all  positions")}};
}

int RiskLevel1(int ticked) { return ticked >= 5 ? 3 : (ticked >= 3 ? 2 : 1); }

// Seven answers of 1 to 3 add up to 7 to 21, so the result runs from 2 to 7, not from 1 to 3. With
// 2 everywhere the sum is 14, and 14 / 3.0 = 4.67 becomes 5. Dividing by 3.0 keeps the fraction
// that lround needs.
int RiskLevel2(const std::array<int, kQuestions>& answers) {
    int sum = 0;
    for (int a : answers) sum += a;
    return int(std::lround(sum / 3.0));
}

// " 4 " gives 4, while "2.5" is no whole number and gives 1. The range is not checked here, so a
// caller that needs 1 to 3 has to test for it, as LoadAnswers does.
int Component(const QString& plain) {
    bool ok = false;
    const int v = plain.trimmed().toInt(&ok);
    return ok ? v : 1;
}

// Components 2, 5 and 1 give 8 / 3.0 = 2.67 and so level 3. Thirds never fall on a half, so the
// rounding direction for ties plays no part.
int RiskLevel(int first, int second, int third) { return int(std::lround((first + second + third) / 3.0)); }

QStringList GateMessages(bool whoAmIConfirmed, bool skillsConfirmed) {
    QStringList m;
    if (!whoAmIConfirmed) m << QStringLiteral("Please confirm data on card WHO AM I");
    if (!skillsConfirmed) m << QStringLiteral("Please confirm data on card MY SKILLS");
    return m;
}

namespace {
QString amlTable() { return db::Schema::physicalName(QStringLiteral("AML")); }
QString investorsTable() { return db::Schema::physicalName(QStringLiteral("Investors")); }
QString col(int n) { return QStringLiteral("c%1").arg(n); }
} // namespace

Loaded LoadAnswers(db::Database& database, const QString& login) {
    Loaded out;
    // Checked before CON_4 is touched. The caller then gets NoConnection with the preset answers
    // still in the result.
    if (database.CheckConnection() != 1) {
        out.status = Status::NoConnection;
        return out;
    }
    try {
        // Submissions add rows and do not replace old ones, so the highest id is the latest set; a
        // single next() is enough. The login is bound as given and must have the same form
        // StoreAnswers writes to c1.
        db::Query q(database.CON_4, QStringLiteral("select * from %1 where c1=? order by id desc").arg(amlTable()));
        q.bind(login);
        q.exec();
        if (!q.next()) {
            out.status = Status::NoAnswers;
            return out;
        }
        for (int i = 0; i < kBoxes; ++i) {
            const QString stored = q.text(col(4 + i));
            // An empty column counts as not ticked and is not deciphered; so does any text other
            // than "-1".
            out.answers.boxes[size_t(i)] = !stored.isEmpty() && Decipher(stored) == QLatin1String("-1");
        }
        out.answers.note = Decipher(q.text(QStringLiteral("c17")));
        for (int i = 0; i < kQuestions; ++i) {
            const QString stored = q.text(col(18 + i));
            const int n = stored.isEmpty() ? 1 : Component(Decipher(stored));
            // The number later selects an entry in a list of three, so a stored 0 or 7 is replaced
            // by 1.
            out.answers.answers[size_t(i)] = (n >= 1 && n <= 3) ? n : 1;
        }
        out.status = Status::Loaded;
    } catch (const db::DbError&) {
        // The error may come after some fields were filled, so the answers that go with Failed can
        // be incomplete. The callers pass them to the cards only for Loaded and NoAnswers.
        out.status = Status::Failed;
    }
    return out;
}

Status StoreAnswers(db::Database& database, const QString& login, const Answers& answers,
                    const QString& declaredMarker) {
    if (database.CheckConnection() != 1) return Status::NoConnection;
    QString date, time;
    try {
        // Read before the transaction starts: a rerun then writes the same date and time, and a
        // failure here returns before anything is written.
        date = serverclock::ServerDate_2(database, database.CON_4);
        time = serverclock::ServerTime_2(database, database.CON_4);
    } catch (const db::DbError&) {
        return Status::Failed;
    }
    // A reference to the member, not a copy, so a connection put into CON_4 for the rerun is the
    // one the statements below use.
    const db::ConnectionPtr& c = database.CON_4;
    bool noRow = false;
    // One dropped connection runs the whole submission once more on a rebuilt one.
    const db::RerunOutcome outcome = db::InTransactionRerunOnce(database, c, [&] {
        // The body can run twice, so a result left by the first run must not survive into the
        // second.
        noRow = false;
        // Looked up before the insert, so that no answer row is written for a login without an
        // investor's row.
        const auto investorId = investor::findInvestorId(c, login);
        if (!investorId) {
            noRow = true;
            return false;
        }
        QList<QPair<QString, QVariant>> row;
        row << qMakePair(col(1), QVariant(login)) << qMakePair(col(2), QVariant(Encipher(date)))
            << qMakePair(col(3), QVariant(Encipher(time)));
        for (int i = 0; i < kBoxes; ++i)
            row << qMakePair(col(4 + i), QVariant(Encipher(answers.boxes[size_t(i)] ? QStringLiteral("-1")
                                                                                     : QStringLiteral("0"))));
        row << qMakePair(col(17), QVariant(Encipher(answers.note)));
        for (int i = 0; i < kQuestions; ++i)
            row << qMakePair(col(18 + i), QVariant(Encipher(QString::number(answers.answers[size_t(i)]))));
        db::InsertRow(c, amlTable(), row);

        const int first = RiskLevel1(answers.ticked());
        const int second = RiskLevel2(answers.answers);
        db::Query third(c, QStringLiteral("select c174 from %1 where id=?").arg(investorsTable()));
        third.bind(*investorId);
        third.exec();
        // A missing or empty c174 counts as 1, the same value Component gives for unreadable text.
        const QString c174 = third.next() ? third.text(0) : QString();
        const int level = RiskLevel(first, second, c174.isEmpty() ? 1 : Component(Decipher(c174)));
        db::Query risk(c, QStringLiteral("update %1 set c172=?, c173=?, c175=? where id=?").arg(investorsTable()));
        risk.bind(Encipher(QString::number(first)))
            .bind(Encipher(QString::number(second)))
            .bind(Encipher(QString::number(level)))
            .bind(*investorId);
        risk.exec();
        // A submission without a ticked box leaves c81 to c83 as they were; an earlier declaration
        // is not cleared by it.
        if (answers.ticked() > 0) {
            db::Query declared(c, QStringLiteral("update %1 set c81=?, c82=?, c83=? where id=?").arg(investorsTable()));
            declared.bind(declaredMarker).bind(Encipher(date)).bind(Encipher(time)).bind(*investorId);
            declared.exec();
        }
        return true;
    });
    // noRow is passed along because a body that returned false for a missing investor has to be
    // told apart from a statement that failed.
    return db::StatusOf(outcome, noRow, Status::Stored, Status::NoRow, Status::Busy, Status::Failed);
}

} // namespace questionnaire
