#pragma once
// Payment templates (table CATemplates) and encashment templates
// (CAEncashTemplates) as plain functions: the row of a template built from an
// order card's values, saving it (insert and completing update in one
// transaction), reading an investor's templates in id order, the details
// lines of the template cards, deleting by id and owner, and what filling an
// order card from a template puts into it.
#include "consumer_account/consumer_account_records.h"
#include "consumer_account/payment_orders.h"
#include "core/database.h"
#include "core/numeric.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace consumer_account {

enum class TemplateKind { Payment, Encashment };

// The physical table of a kind.
QString TemplateTableOf(TemplateKind kind);

inline const QString kTemplateNameEmpty = QStringLiteral("Template name can not be empty");
inline const QString kTemplateSaved = QStringLiteral("Template saved");
inline const QString kTemplateNotSaved = QStringLiteral("Template could not be saved");
inline const QString kTemplateDeleted = QStringLiteral("Template deleted");
inline const QString kTemplateNotDeleted =
    QStringLiteral("The template was not deleted: it is no longer among Your templates");
inline const QString kMax125 = QStringLiteral("Max 125 chars");
// The longest text of the five order texts and the template name.
inline constexpr int kMaxTextLength = 125;

// What an order card holds when "Save as template" is chosen (plain texts).
struct TemplateValues {
    QString loginKey;          // c1: own login key, as stored
    QString coin;              // c2
    Decimal amount;            // c3
    QString address, tag;      // c4, c5
    QString texts[5];          // c8..c12
    QString partnerName;       // c13: partner or encasher name shown in the box
    QString partnerCode;       // c14: plain referral code of the selected entry (empty: none)
    QString name;              // c15
    bool repeat = false;       // c16 "repeat" / "once"
    RSchedule schedule;        // c17..c23
    bool external = false;     // c24 (payment templates)
    int paymentIndex = 0;      // c25 (payment templates)
    bool fiat = false;         // c26
    Decimal fiatQuantity;      // c27
    QString fiatMode;          // c28: "calc", "change" or empty
    QString fiatCurrency;      // c29
};

// The inserted columns (payment c1..c16, encashment c1..c15) and the columns
// of the completing update (payment c17..c29, encashment c16..c23, c26..c29).
RowValues TemplateInsertColumns(TemplateKind kind, const TemplateValues& v);
RowValues TemplateUpdateColumns(TemplateKind kind, const TemplateValues& v, const QString& tr, const QString& fl);

enum class TemplateSave { Saved, EmptyName, NoConnection, Failed };
// Saves a template: the insert and the update by the inserted id in one
// transaction, so a failure leaves no row. `id` receives the new row's id.
TemplateSave SaveTemplate(const db::ConnectionPtr& connection, const QString& table, TemplateKind kind,
                          const TemplateValues& v, const QString& tr, const QString& fl, qint64* id = nullptr);
// The message of a save ("" for NoConnection) and whether it is an error.
QString MessageOf(TemplateSave status);

// The investor's templates in id order. Throws db::DbError on a database
// failure (a payment template whose kind is not a whole number fails the
// read likewise).
TTemplateList LoadTemplateList(const db::ConnectionPtr& connection, const QString& table, TemplateKind kind,
                               const QString& loginKey);
// One template by id, only when it is the investor's.
std::optional<RTemplate> TemplateById(const db::ConnectionPtr& connection, const QString& table, TemplateKind kind,
                                      const QString& loginKey, qint64 id);

// Deletes the template when it is the investor's; false when nothing was deleted.
bool DeleteTemplate(const db::ConnectionPtr& connection, const QString& table, const QString& loginKey, qint64 id);

// The four cells of a template card's row: id, name, partner, amount + coin.
QStringList TemplateCells(const RTemplate& t);

// The details panel of a template card: lines 1 to 6 always, the four
// schedule lines unless "once", the three fiat lines with the fiat format.
struct TemplateDetails {
    QStringList lines;
    QStringList scheduleLines;
    QStringList fiatLines;
};
TemplateDetails DetailsOf(const RTemplate& t);

// ---- Filling the order cards ----------------------------------------------------------

// What filling the New payment card from a template sets (case A), in the
// order the card applies it. The card itself does the applying.
struct PaymentTemplateFill {
    bool fiat = false;
    QString fiatMode;          // "calc" or "change" (fiat only)
    Decimal fiatQuantity;      // 0 without the fiat format
    QString fiatCurrency;      // the template's, or the bank currency without the fiat format
    int paymentIndex = 0;
    QString partnerName;       // select this partner (empty: the partner box is left alone)
    QString coin;
    Decimal amount;
    QString texts[5];
    QString templateName;      // the box's text
    bool repeat = false;       // opens the schedule dialog prepared from `schedule`
    RSchedule schedule;
};
PaymentTemplateFill PaymentFillOf(const RTemplate& t, const QString& bankCurrency);

// The same for the New encashment card.
struct EncashTemplateFill {
    bool fiat = false;
    QString fiatMode;
    Decimal fiatQuantity;
    QString fiatCurrency;
    QString encasherName;
    QString coin;
    Decimal amount;
    QString texts[5];
    QString templateName;
    bool repeat = false;
    RSchedule schedule;
};
EncashTemplateFill EncashFillOf(const RTemplate& t, const QString& bankCurrency);

// The template at a "Template" box position (0 is the blank entry).
std::optional<RTemplate> TemplateAtBoxIndex(const TTemplateList& list, int boxIndex);

} // namespace consumer_account
