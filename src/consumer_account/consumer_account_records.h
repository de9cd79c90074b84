#pragma once
// The records the consumer-account cards share through TForm94. Each card
// that owns a record gives it its fields; the window only holds the lists.
#include <QList>
#include <QString>

// A partner choice of the payment and encashment cards.
struct RPartner94 {
    QString login;        // the partner's login key
    QString id;
    QString name;
    QString ReferalCode;  // the code the order carries in c19
};
// A deposit address behind the order cards' coin lists.
struct RAddress94 {
    QString id, Currency, Address, Tag;
};
// The schedule of a standing payment or encashment: seven plain texts in the
// order the tables store them. The one-off state has every field empty but
// Breakk "false".
struct RSchedule {
    QString InitilaDate;   // first execution day, yyyymmdd, day of month 1..28
    QString Periodicity;   // "dayly", "weekly", "monthly", "quarterly", "half_a_year", "yearly"
    QString Valid_value1;  // "cancellation", "date", "iteration", "amount"
    QString Valid_value2;  // the limit of Valid_value1
    QString Breakk = QStringLiteral("false");
    QString Break_start;
    QString Break_stop;
    friend bool operator==(const RSchedule&, const RSchedule&) = default;
};
// A payment or encashment template (templates.h). All texts are plain but
// ReferalCode, which keeps its stored (enciphered) form.
struct RTemplate {
    qint64 id = 0;
    QString login;             // the owner's plain login (encashment templates only)
    QString name;
    QString QuillmontPartner;  // partner or encasher name as the card showed it
    QString ReferalCode;       // as stored
    QString Amount;
    QString Currency;
    QString VarSymbol, ConSymbol, SpecSymbol, RecMessage, Reference;
    QString Address, Tag;
    QString FundsTransferMethodId, ClientWithdrawalId;
    QString Periodicity;       // "once" or "repeat"
    RSchedule Scheduler;
    QString IsExternalPayment;     // payment templates: "true" or "false"
    int ComboBox10_ItemIndex = 0;  // payment templates: the payment kind
    QString FiatFormatActive;      // "true" or "false"
    QString FiatQuantity, FiatType, FiatCurrency;
};
using TTemplateList = QList<RTemplate>;
