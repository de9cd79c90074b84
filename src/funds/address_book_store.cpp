/*
 * Keeps one owner's address book rows. Texts are enciphered column by column on the way in and
 * deciphered on the way out, and each entry read also carries its raw column texts. A write over a
 * shown entry matches on those raw texts, so it takes effect only while the row is still as it was
 * read. A database error caught here becomes an empty optional or a NoConnection status, with its
 * text left in error_.
 */
#include "funds/address_book_store.h"

#include "core/cipher.h"
#include "core/schema.h"
#include "core/sql_dialect.h"
#include "core/transaction.h"

#include <QStringList>

namespace addressbook {

QString displayText(const Entry& e) {
    if (!e.company.isEmpty())
        return e.company + QLatin1Char(' ') + e.surname + QLatin1Char(' ') + e.currency;
    return e.surname + QLatin1Char(' ') + e.currency;
}

// Both sides are upper-cased, so "doe b" finds "Doe BTC". The first name is not searched, since
// displayText leaves it out.
bool matchesSearch(const Entry& e, const QString& search) {
    return search.isEmpty() || displayText(e).toUpper().contains(search.toUpper());
}

QString detailsText(const Entry& e) {
    QStringList lines;
    lines << (e.company.isEmpty() ? e.name + QLatin1Char(' ') + e.surname
                                  : e.company + QStringLiteral(" : ") + e.name + QLatin1Char(' ') + e.surname);
    // The empty strings become blank lines between the blocks once the list is joined.
    lines << QString() << QStringLiteral("Cryptocurrency ") + e.currency << QString() << QStringLiteral("Address")
          << e.address;
    if (!e.tag.isEmpty()) lines << QString() << QStringLiteral("Tag / Memo") << e.tag;
    if (!e.notice.isEmpty()) lines << QString() << QStringLiteral("Notice") << e.notice;
    return lines.join(QLatin1Char('\n'));
}

// A text over the limit is dropped whole, not cut, so a shortened address is never stored as if it
// were the full one.
QString limitField(const QString& text) { return text.size() > kFieldLimit ? QString() : text; }

// Judges the fields as they would be stored: an over-long address counts as missing, and so does
// one of blanks only. Trimming serves this test alone; the stored text keeps its blanks.
bool isComplete(const Entry& e) {
    const auto given = [](const QString& text) { return !limitField(text).trimmed().isEmpty(); };
    return (given(e.name) || given(e.surname) || given(e.company)) && given(e.currency) && given(e.address);
}

namespace {

// The stored form of a text: enciphered, empty stays empty.
QString stored(const QString& text) { return text.isEmpty() ? QString() : Encipher(text); }
QString plain(const QString& text) { return text.isEmpty() ? QString() : Decipher(text); }

// Reads by position, so the indexes must follow kColumns: 0 is the id, 1 to 7 are c2 to c8.
Entry readEntry(const db::Query& q) {
    Entry e;
    e.id = q.value(0).toLongLong();
    e.name = plain(q.text(1));
    e.surname = plain(q.text(2));
    e.company = plain(q.text(3));
    e.currency = plain(q.text(4));
    e.address = plain(q.text(5));
    e.tag = plain(q.text(6));
    e.notice = plain(q.text(7));
    // The raw texts are kept beside the deciphered ones because update and remove compare the
    // columns as they stand in the table.
    for (int i = 0; i < 7; ++i) e.asStored[size_t(i)] = q.text(1 + i);
    return e;
}

const QString kColumns = QStringLiteral("id, c2, c3, c4, c5, c6, c7, c8");

// The condition of a write over a shown entry: its id, its owner and each of
// c2..c8 as read (a column without a value reads as empty text).
const QString kAsShown = QStringLiteral("id=? and c1=? and coalesce(c2,'')=? and coalesce(c3,'')=? and coalesce(c4,'')=? "
                                        "and coalesce(c5,'')=? and coalesce(c6,'')=? and coalesce(c7,'')=? "
                                        "and coalesce(c8,'')=?");
// The values must stay in the order of the placeholders in kAsShown: id, owner, then c2 to c8.
QVariantList asShownValues(const Entry& shown, const QString& owner) {
    QVariantList values{shown.id, owner};
    for (const QString& v : shown.asStored) values << v;
    return values;
}

} // namespace

Store::Store(db::ConnectionPtr connection, QString loginKey)
    : connection_(std::move(connection)), loginKey_(std::move(loginKey)) {}

QString Store::table() const { return db::Schema::physicalName(QStringLiteral("AddressBook")); }

// An owner without entries gives an empty list; no value at all means the query failed.
std::optional<QList<Entry>> Store::list() const {
    try {
        db::Query q(connection_, QStringLiteral("select %1 from %2 where c1=? order by id").arg(kColumns, table()));
        q.bind(loginKey_);
        q.exec();
        QList<Entry> out;
        while (q.next()) out.append(readEntry(q));
        return out;
    } catch (const db::DbError& e) {
        error_ = e.message();
        return std::nullopt;
    }
}

std::optional<int> Store::count() const {
    try {
        db::Query q(connection_, QStringLiteral("select count(*) from %1 where c1=?").arg(table()));
        q.bind(loginKey_);
        q.exec();
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const db::DbError& e) {
        error_ = e.message();
        return std::nullopt;
    }
}

// No value means either no such row for this owner or a failed query; only the failure sets
// error_.
std::optional<Entry> Store::entry(qint64 id) const {
    if (id <= 0) return std::nullopt;
    try {
        db::Query q(connection_, QStringLiteral("select %1 from %2 where id=? and c1=?").arg(kColumns, table()));
        q.bind(id).bind(loginKey_);
        q.exec();
        if (!q.next()) return std::nullopt;
        return readEntry(q);
    } catch (const db::DbError& e) {
        error_ = e.message();
        return std::nullopt;
    }
}

// newId is optional and is written only when the result is Stored.
WriteStatus Store::insert(const Entry& e, qint64* newId) {
    if (!isComplete(e)) return WriteStatus::Incomplete;
    try {
        bool full = false;
        qint64 id = 0;
        // The count and the insert share one transaction, so the limit is checked in the same unit
        // of work that adds the row.
        db::InTransaction(connection_, [&] {
            db::Query q(connection_, QStringLiteral("select count(*) from %1 where c1=?")
                                         .arg(db::dialect::GuardedTable(connection_->driver(), table())));
            q.bind(loginKey_);
            q.exec();
            if (q.next() && q.value(0).toInt() >= kMaxEntries) {
                // The flag carries the reason out of the lambda, which leaves here before the
                // insert; with kMaxEntries rows present, the next one is answered with Full.
                full = true;
                return false;
            }
            // The count query is finished before the insert uses the same connection.
            q.close();
            id = db::InsertRow(connection_, table(),
                               {{QStringLiteral("c1"), loginKey_},
                                {QStringLiteral("c2"), stored(limitField(e.name))},
                                {QStringLiteral("c3"), stored(limitField(e.surname))},
                                {QStringLiteral("c4"), stored(limitField(e.company))},
                                {QStringLiteral("c5"), stored(limitField(e.currency))},
                                {QStringLiteral("c6"), stored(limitField(e.address))},
                                {QStringLiteral("c7"), stored(limitField(e.tag))},
                                {QStringLiteral("c8"), stored(limitField(e.notice))}});
            return true;
        });
        if (full) return WriteStatus::Full;
        if (newId) *newId = id;
        return WriteStatus::Stored;
    } catch (const db::DbError& err) {
        error_ = db::WriteFailureText(err, err.message());
        return WriteStatus::NoConnection;
    }
}

// entry() gives nothing both for a missing row and for a failed query, so error_ is emptied first
// and tells the two apart afterwards.
WriteStatus Store::notWritten(qint64 id) const {
    // Why the conditional statement found no row: the entry changed, or gone.
    error_.clear();
    if (entry(id)) return WriteStatus::Changed;
    return error_.isEmpty() ? WriteStatus::NotFound : WriteStatus::NoConnection;
}

// The row is chosen by `shown` and the new content comes from `e`, whose own id is not used. If
// the row was altered since it was read, nothing is written and the result is Changed.
WriteStatus Store::update(const Entry& shown, const Entry& e) {
    if (shown.id <= 0) return WriteStatus::NoSelection;
    if (!isComplete(e)) return WriteStatus::Incomplete;
    try {
        db::Query q(connection_, QStringLiteral("update %1 set c2=?, c3=?, c4=?, c5=?, c6=?, c7=?, c8=? where %2")
                                     .arg(table(), kAsShown));
        // The seven new values come first, for the set list, then the nine of the condition:
        // sixteen in placeholder order.
        q.bindAll(QVariantList{stored(limitField(e.name)), stored(limitField(e.surname)), stored(limitField(e.company)),
                               stored(limitField(e.currency)), stored(limitField(e.address)), stored(limitField(e.tag)),
                               stored(limitField(e.notice))} +
                  asShownValues(shown, loginKey_));
        q.exec();
        if (q.rowsAffected() > 0) return WriteStatus::Stored;
        // Closed first, because notWritten runs its own query on this connection.
        q.close();
        return notWritten(shown.id);
    } catch (const db::DbError& err) {
        error_ = db::WriteFailureText(err, err.message());
        return WriteStatus::NoConnection;
    }
}

// Deletes under the same condition as update, so an entry altered since it was shown stays and
// gives Changed.
WriteStatus Store::remove(const Entry& shown) {
    if (shown.id <= 0) return WriteStatus::NoSelection;
    try {
        db::Query q(connection_, QStringLiteral("delete from %1 where %2").arg(table(), kAsShown));
        q.bindAll(asShownValues(shown, loginKey_));
        q.exec();
        if (q.rowsAffected() > 0) return WriteStatus::Stored;
        q.close();
        return notWritten(shown.id);
    } catch (const db::DbError& err) {
        error_ = db::WriteFailureText(err, err.message());
        return WriteStatus::NoConnection;
    }
}

std::optional<QList<Entry>> Store::forCoin(const QString& coin) const {
    try {
        db::Query q(connection_,
                    QStringLiteral("select %1 from %2 where c1=? and c5=? order by id").arg(kColumns, table()));
        // The coin is compared in its enciphered form, so a match relies on Encipher giving the
        // same text for the same input and on the currency having been stored in upper case.
        q.bind(loginKey_).bind(stored(coin.toUpper()));
        q.exec();
        QList<Entry> out;
        while (q.next()) out.append(readEntry(q));
        return out;
    } catch (const db::DbError& err) {
        error_ = err.message();
        return std::nullopt;
    }
}

// For callers without a Store: opens a connection of its own for a single read. No connection, no
// such row and a failed query all give the same empty result.
std::optional<Entry> readEntry(db::Database& database, const QString& loginKey, qint64 id) {
    const db::ConnectionPtr connection = database.NewConnection();
    if (!connection) return std::nullopt;
    return Store(connection, loginKey).entry(id);
}

} // namespace addressbook
