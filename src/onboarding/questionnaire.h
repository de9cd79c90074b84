#pragma once
// The investor questionnaire: the answers of the "Who am I" and "My skills"
// cards, the risk level derived from them, loading the newest answer set
// and storing a submission. Shared by the wizard's questionnaire page and
// the questionnaire window.
#include "core/database.h"

#include <QString>
#include <QStringList>
#include <array>

namespace questionnaire {

constexpr int kBoxes = 13;
constexpr int kQuestions = 7;

struct Answers {
    std::array<bool, kBoxes> boxes{};        // the categories ticked
    QString note;                            // the note box's whole text
    std::array<int, kQuestions> answers{1, 1, 1, 1, 1, 1, 1};  // answer numbers 1..3
    int ticked() const;
};

// The categories beside the boxes and the questions with their answers, in order.
QStringList BoxCaptions();
QStringList Questions();
QList<QStringList> AnswerTexts();

// 3 for five or more ticked boxes, 2 for three or four, else 1.
int RiskLevel1(int ticked);
// The sum of the answer numbers divided by 3, rounded.
int RiskLevel2(const std::array<int, kQuestions>& answers);
// A risk component as stored (deciphered): a whole number, an empty or
// unreadable value counts as 1.
int Component(const QString& plain);
// (first + second + third) / 3, rounded.
int RiskLevel(int first, int second, int third);

// The confirmation gate's messages, in order (empty: both confirmed).
QStringList GateMessages(bool whoAmIConfirmed, bool skillsConfirmed);

enum class Status {
    Stored,        // the answer row, risk and declaration columns are written
    Loaded,        // the newest answer set was read
    NoAnswers,     // no answer row yet: the preset answers
    NoConnection,  // the connection guard failed: nothing read or written
    NoRow,         // the investor's row was not found: nothing written
    Failed,        // a statement failed twice: nothing written (rolled back)
    Busy,          // another client held the lock past the statement time-out: nothing written
};

struct Loaded {
    Status status = Status::NoAnswers;
    Answers answers;
};
// The investor's newest answer set (highest id of AML with c1 = login key).
Loaded LoadAnswers(db::Database& database, const QString& login);

// Stores one submission in one transaction: a new AML row written whole
// (login key, server date and time, boxes "-1"/"0", note, answer numbers,
// all but c1 enciphered), c172, c173 and c175 of the investor's row, and,
// when a box is ticked, c81 = `declaredMarker` (sc.TR) with c82/c83 the
// server date and time. Nothing is written unless everything is.
Status StoreAnswers(db::Database& database, const QString& login, const Answers& answers,
                    const QString& declaredMarker);

} // namespace questionnaire
