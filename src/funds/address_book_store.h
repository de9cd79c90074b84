#pragma once
// The investor's book of external withdrawal addresses (table AddressBook):
// c1 the owner's login key, c2..c8 enciphered name, surname, company,
// currency (as typed), address, tag and notice.
//
// Every statement names the owner: an entry is read, changed or deleted only
// by "id and owner", so another investor's entry is never shown, changed or
// taken over. A statement by id needs a selected id. An entry is changed or
// deleted only while it is stored as the form showed it: another client of
// the investor may have changed it meanwhile, and a stale form must not put
// an old address back.
#include "core/database.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace addressbook {

// Each text of an entry holds at most this many characters.
inline constexpr int kFieldLimit = 100;
// An investor's book holds at most this many entries.
inline constexpr int kMaxEntries = 1000;

// One entry, deciphered; `asStored` holds c2..c8 exactly as read (what an
// update or a delete of this entry compares with the row).
struct Entry {
    qint64 id = 0;
    QString name, surname, company, currency, address, tag, notice;
    std::array<QString, 7> asStored;
};

// The text of the book list: company + " " + surname + " " + currency when a
// company is stored, else surname + " " + currency.
QString displayText(const Entry& e);
// Whether the display text contains the search text (both upper-cased); an
// empty search matches every entry.
bool matchesSearch(const Entry& e, const QString& search);
// The "Details" text of an entry (Memo2).
QString detailsText(const Entry& e);
// A field after typing or pasting: emptied when longer than kFieldLimit.
QString limitField(const QString& text);
// Whether an entry names where the coins go: a name (the name, the surname or
// the company), the currency and the address, each with more than blanks.
bool isComplete(const Entry& e);

enum class WriteStatus {
    Stored,        // inserted, updated or deleted
    Full,          // the owner already has kMaxEntries entries (insert)
    NotFound,      // no entry with this id belongs to the owner (update, delete)
    Changed,       // the entry is no longer stored as shown (another client changed it): nothing written
    Incomplete,    // no name, currency or address (insert, update): no statement ran
    NoSelection,   // no id selected: no statement ran
    NoConnection,  // the statement failed twice
};

class Store {
public:
    // `loginKey`: the owner (the investor's login as stored).
    Store(db::ConnectionPtr connection, QString loginKey);

    // The owner's entries in the order stored; nullopt when the statement failed.
    std::optional<QList<Entry>> list() const;
    // How many entries the owner has; nullopt when the statement failed.
    std::optional<int> count() const;
    // One of the owner's entries; nullopt when not found, failed or id 0.
    std::optional<Entry> entry(qint64 id) const;
    // Inserts a complete entry (isComplete) while the owner has fewer than
    // kMaxEntries (counted in the same transaction). The new id goes to
    // `newId` when given.
    WriteStatus insert(const Entry& e, qint64* newId = nullptr);
    // Writes a complete entry over the owner's entry `shown.id` while every
    // column of it is still stored as `shown` was read (one conditional
    // statement); Changed when another client changed it, NotFound when it
    // is gone.
    WriteStatus update(const Entry& shown, const Entry& e);
    // Deletes the owner's entry `shown.id` under the same condition.
    WriteStatus remove(const Entry& shown);

    // The withdrawal windows' reader: the owner's entries whose stored currency
    // is exactly the upper-cased coin.
    std::optional<QList<Entry>> forCoin(const QString& coin) const;

    // The last failure's text: the driver's, or db::BusyText() for a write
    // that waited for another client's lock past the statement time-out.
    QString lastError() const { return error_; }

private:
    QString table() const;
    WriteStatus notWritten(qint64 id) const;
    db::ConnectionPtr connection_;
    QString loginKey_;
    mutable QString error_;
};

// One of the owner's entries over a connection of its own (a read off the
// window thread); nullopt when there is none, as Store::entry.
std::optional<Entry> readEntry(db::Database& database, const QString& loginKey, qint64 id);

} // namespace addressbook
