/*
 * Moves public chat rows between the database and the chat window, and measures and paints the
 * wrapped text of the message list. Loading deciphers what sending enciphered, while the login key
 * and referral code pass through unchanged. LoadRecent lets a database error reach its caller,
 * whereas Send and UpdateNickname turn it into a status. Measuring and painting share one layout
 * routine, so a text painted at the width it was measured for breaks into the same lines.
 */
#include "shell/public_chat_store.h"

#include "core/cipher.h"
#include "core/sql_dialect.h"

#include <QPainter>
#include <QRect>
#include <QTextLayout>
#include <QtMath>

namespace chat {

// "Bob" at "3:05:10 pm" becomes "BOB,  3:05:10 PM".
QString AuthorLine(const ChatMessage& message) {
    return message.nickname.toUpper() + QStringLiteral(",  ") + message.time.toUpper();
}

namespace {

// The locale's long time format without its time-zone fields ("t" outside
// quotes), which a plain clock time does not carry.
QString LongTimeFormat(const QLocale& locale) {
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar ch : format) {
        if (ch == QLatin1Char('\'')) quoted = !quoted;
        // Quoted literals keep their "t". "h:mm:ss AP t" loses the last field, and simplified()
        // below then drops the blank left behind.
        if (!quoted && ch == QLatin1Char('t')) continue;
        out += ch;
    }
    return out.simplified();
}

} // namespace

QString PostingDate(const QDateTime& now, const QLocale& locale) {
    return locale.toString(now.date(), QLocale::ShortFormat);
}

QString PostingTime(const QDateTime& now, const QLocale& locale) {
    return locale.toString(now.time(), LongTimeFormat(locale));
}

PublicChatStore::PublicChatStore(QString chatTable, QString investorsTable)
    : chat_(std::move(chatTable)), investors_(std::move(investorsTable)) {}

// The window counts ids, not rows: with 120 as the highest id it asks for id > 70, and gaps in the
// ids make the list shorter than 50. An empty table leaves last at 0, and the second query finds
// nothing.
QList<ChatMessage> PublicChatStore::LoadRecent(const db::ConnectionPtr& connection) const {
    qint64 last = 0;
    {
        // The inner scope ends this query before the next one is opened on the same connection.
        db::Query top(connection, db::dialect::SelectTop(connection->driver(), 1, QStringLiteral("id"),
                                                         QStringLiteral("from %1 order by id desc").arg(chat_)));
        top.exec();
        if (top.next()) last = top.value(0).toLongLong();
    }
    db::Query q(connection, QStringLiteral("select id,c1,c2,c3,c4,c5,c6 from %1 where id>? order by id").arg(chat_));
    q.bind(last - kIdWindow);
    q.exec();
    QList<ChatMessage> messages;
    while (q.next()) {
        ChatMessage m;
        m.id = q.value(0).toLongLong();
        m.date = Decipher(q.text(1));
        m.time = Decipher(q.text(2));
        m.author = q.text(3);
        m.text = Decipher(q.text(4));
        m.referralCode = q.text(5);
        m.nickname = Decipher(q.text(6));
        messages << m;
    }
    return messages;
}

SendStatus PublicChatStore::Send(db::Database& database, const Author& author, const QString& text,
                                 const QString& nickname, const QDateTime& now, const QLocale& locale) const {
    // Checked before the database is touched: 255 passes, 256 is refused. size() counts UTF-16
    // units, so an emoji outside the basic plane counts as two.
    if (text.size() > kMaxMessageLength) return SendStatus::TooLong;
    try {
        const db::ExecStatus s = database.Execute_SQL_4(
            QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(chat_),
            {Encipher(PostingDate(now, locale)), Encipher(PostingTime(now, locale)), author.loginKey, Encipher(text),
             author.referralCode, Encipher(nickname)});
        return s == db::ExecStatus::Done ? SendStatus::Sent : SendStatus::NoConnection;
    } catch (const db::DbError&) {
        return SendStatus::Failed;
    }
}

NicknameStatus PublicChatStore::UpdateNickname(db::Database& database, const QString& loginKey,
                                               const QString& nickname) const {
    if (database.CheckConnection() != 1) return NicknameStatus::NoConnection;
    try {
        db::Query q(database.CON_4, QStringLiteral("update %1 set c164=? where c1=?").arg(investors_));
        q.bind(Encipher(nickname)).bind(loginKey);
        q.exec();
        // The update succeeds even when no row matches, so the row count is what tells an unknown
        // login key from a stored nickname.
        return q.rowsAffected() > 0 ? NicknameStatus::Stored : NicknameStatus::NotFound;
    } catch (const db::DbError& e) {
        return e.timedOut() ? NicknameStatus::Busy : NicknameStatus::Failed;
    }
}

namespace {

// Lays `text` out in `width` pixels; returns the height taken.
qreal LayOut(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width must be set before the height is read, because setting it is what fills the
        // line with text. At least 1 pixel is used, even for a zero or negative width.
        line.setLineWidth(qMax(1, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

int WrappedTextHeight(const QFont& font, int width, const QString& text) {
    QString shown = text;
    // QTextLayout does not break lines at "\n", only at the line separator character.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // An empty text is measured as one blank, so it still takes the height of one line.
    QTextLayout layout(shown.isEmpty() ? QStringLiteral(" ") : shown, font);
    return qCeil(LayOut(layout, width));
}

void DrawWrappedText(QPainter* painter, const QFont& font, const QRect& rect, const QString& text) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    // Only the rectangle's corner and width count here; its height does not clip the text.
    LayOut(layout, rect.width());
    layout.draw(painter, rect.topLeft());
}

int ItemHeight(const QFont& authorFont, const QFont& textFont, int width, const QString& author,
               const QString& text) {
    // Heights of 15 and 30 give 6 + 15 + 4 + 30 + 8 = 63; with 15 and 15 the sum is 48 and the
    // minimum of 60 applies.
    const int h = kItemTop + WrappedTextHeight(authorFont, width, author) + kItemGap +
                  WrappedTextHeight(textFont, width, text) + kItemBottom;
    return qMax(kMinItemHeight, h);
}

} // namespace chat
