#pragma once
// The records the consumer-account cards share through TForm94. Each card
// that owns a record gives it its fields; the window only holds the lists.
#include <QString>

struct RPartner94 {};   // a partner choice of the payment and encashment cards
struct RTemplate {};    // a payment or encashment template
struct RAddress94 {};   // a deposit address behind the order cards' coin lists
struct RSchedule {};    // the schedule of a standing payment or encashment
