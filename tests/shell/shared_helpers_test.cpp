// The main window's shared helpers: the investor's keys, the candle chart
// series, and the pictures of the investor's row over a development database.
#include "shell/shared_helpers.h"

#include "core/cipher.h"
#include "core/investor_pictures.h"
#include "core/schema.h"
#include "exchange/coin_helpers.h"
#include "exchange/exchange_caches.h"
#include "shell/login_window.h"
#include "support/fake_seams.h"
#include "support/test_database.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// ---- Keys ----------------------------------------------------------------------------

TEST(InvestorKeyPair, UnwrapsTheMainPairWithTheInvestorsOwnPrefix) {
    RInvestor investor;
    investor.prefix = Encipher(QStringLiteral("4821"));
    // Key and secret are wrapped separately with the prefix in its stored, enciphered form. GetAp
    // and GetSr have to unwrap them with that same prefix, taken from the record.
    investor.AK = WrapKey(investor.prefix, QStringLiteral("main-key"));
    investor.SR = WrapKey(investor.prefix, QStringLiteral("main-secret"));
    EXPECT_EQ(GetAp(investor), QStringLiteral("main-key"));
    EXPECT_EQ(GetSr(investor), QStringLiteral("main-secret"));

    ProgramState state;
    // The calls without an argument read the investor of the current program state. An empty
    // investor gives an empty key, and the values appear as soon as the record is replaced.
    ProgramState::setCurrent(&state);
    EXPECT_TRUE(GetAp().isEmpty());  // nobody logged in
    state.Investor.replace(investor);
    EXPECT_EQ(GetAp(), QStringLiteral("main-key"));
    EXPECT_EQ(GetSr(), QStringLiteral("main-secret"));
    const ApiKeyPair pair = GetApSr();
    EXPECT_EQ(pair.key, QStringLiteral("main-key"));
    EXPECT_EQ(pair.secret, QStringLiteral("main-secret"));
    // `state` is a local, so the global pointer must be cleared before the test ends, or later
    // code would reach a destroyed object.
    ProgramState::setCurrent(nullptr);

    // Another investor's prefix gives a different text, never the key.
    RInvestor other = investor;
    // Only the prefix differs; the wrapped key is the same copy. The result therefore depends on
    // the prefix and not on the wrapped text alone.
    other.prefix = Encipher(QStringLiteral("9999"));
    EXPECT_NE(GetAp(other), QStringLiteral("main-key"));
}

// A connected development database with helpers to write and read single investor rows. Three
// suites use it through the aliases below, which give each group of tests a suite name of its own.
class DevelopmentDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fixture.connect(database));
        table = db::Schema::physicalName(QStringLiteral("Investors"));
    }
    void TearDown() override {
        // One test switches the connection off. Restoring it here also covers a test that stopped
        // halfway at a failed assertion, so the next one starts online.
        testing_support::fakes().internet.setOnline(true);
        database.releaseConnections();
    }
    // A row of `login` with the given columns.
    void insertInvestor(const QString& login, const QList<QPair<int, QString>>& columns) {
        // Columns are given by number and become names such as "c87"; c1 is filled from the login.
        // An empty list therefore makes a row that has nothing but its key.
        QList<QPair<QString, QVariant>> values{{QStringLiteral("c1"), investor::loginKey(login)}};
        for (const auto& [column, value] : columns) values.append({QStringLiteral("c%1").arg(column), value});
        db::InsertRow(database.CON_4, table, values);
    }
    QVariant column(const QString& login, const QString& name) {
        // The column and table names go into the text, since only values can be bound. A missing
        // row gives an invalid QVariant, for which isNull() is true just as for a NULL column.
        db::Query q(database.CON_4, QStringLiteral("select %1 from %2 where c1=?").arg(name, table));
        q.bind(investor::loginKey(login));
        q.exec();
        return q.next() ? q.value(0) : QVariant();
    }

    // Declared before `database` so that it is destroyed after the connections made to it.
    testing_support::TestDatabase fixture;
    db::Database database;
    QString table;
};

using InvestorKeysReload = DevelopmentDatabase;

TEST_F(InvestorKeysReload, ReplacesTheFourteenKeysFromTheRowOrEmptiesThem) {
    // The order is tied to the `fields` array below: the column at place i must land in the field
    // at place i. The numbers come in pairs, key then secret, so 87 belongs to AK and 88 to SR.
    const int keyColumns[] = {87, 88, 139, 140, 147, 148, 168, 169, 101, 102, 103, 104, 155, 156};
    QList<QPair<int, QString>> columns;
    // Each column gets a value with its own number in it, such as "wrapped-139", so two swapped
    // columns would be noticed.
    for (int c : keyColumns) columns.append({c, QStringLiteral("wrapped-%1").arg(c)});
    // The row also carries a name that differs from the one in the record. If the reload copied
    // more than the keys, "kept" would be overwritten by it.
    columns.append({3, QStringLiteral("name-column")});
    insertInvestor(QStringLiteral("keys.owner"), columns);

    ProgramState state;
    RInvestor logged;
    logged.login = investor::loginKey(QStringLiteral("keys.owner"));
    logged.name = QStringLiteral("kept");
    logged.AK = QStringLiteral("old");
    state.Investor.replace(logged);

    ASSERT_EQ(Investor_Keys(state, database.CON_4), KeysStatus::Loaded);
    const auto r = state.Investor.snapshot();
    // These pointers lead into the snapshot, so `r` has to stay alive as long as they are used.
    const QString* fields[] = {&r->AK, &r->SR, &r->AK_SB_ReadTrade, &r->SC_SB_ReadTrade, &r->AK_DD_ReadTrade,
                               &r->SC_DD_ReadTrade, &r->AK_CA_ReadTrade, &r->SC_CA_ReadTrade, &r->AK_RS_ROnly,
                               &r->SC_RS_ROnly, &r->AK_FT_ReadTrade, &r->SC_FT_ReadTrade, &r->AK_SF_ReadTrade,
                               &r->SC_SF_ReadTrade};
    for (size_t i = 0; i < std::size(keyColumns); ++i)
        EXPECT_EQ(*fields[i], QStringLiteral("wrapped-%1").arg(keyColumns[i])) << "c" << keyColumns[i];
    EXPECT_EQ(r->name, QStringLiteral("kept"));  // only the keys are reloaded

    // The row is gone: every key becomes empty.
    db::Query del(database.CON_4, QStringLiteral("delete from %1 where c1=?").arg(table));
    del.bind(logged.login);
    del.exec();
    // A missing row is an answer, not a reason to keep the old values. The load before it had
    // filled all the keys, so empty fields here mean they were cleared, not that they had never
    // been set.
    ASSERT_EQ(Investor_Keys(state, database.CON_4), KeysStatus::NoRow);
    const auto empty = state.Investor.snapshot();
    EXPECT_TRUE(empty->AK.isEmpty());
    EXPECT_TRUE(empty->SC_SF_ReadTrade.isEmpty());
    EXPECT_TRUE(empty->AK_FT_ReadTrade.isEmpty());
    EXPECT_EQ(empty->name, QStringLiteral("kept"));
}

using MainWindowHelpers = DevelopmentDatabase;

TEST_F(MainWindowHelpers, WorkOnTheWindowsOwnStateAndCaches) {
    exchange::ExchangeCaches caches;
    // The caches are made current before the window is created and taken away after the inner
    // block has destroyed it, so the window never works without them.
    exchange::ExchangeCaches::setCurrent(&caches);
    ProgramState state;
    {
        TForm1 main(state, database);
        TCurrencies currencies;
        TCurrency btc;
        btc.Symbol = QStringLiteral("BTC");
        btc.Status = QStringLiteral("ONLINE");
        btc.CoinType = QStringLiteral("BITCOIN");
        currencies.Add(btc);
        caches.CurrencyList.replace(currencies);
        // The answer is a text, not a bool: "true" when the currency may be withdrawn, otherwise
        // the reason. BTC is listed as ONLINE; ETH is not in the list at all and gets the same
        // message as a currency that is offline.
        EXPECT_EQ(main.WithdrawalControl(QStringLiteral("BTC")), QStringLiteral("true"));
        EXPECT_EQ(main.WithdrawalControl(QStringLiteral("ETH")), QStringLiteral("Currency is not online"));

        RDBMarket row;
        // c1 is the market, c2 the coin, c3 the base currency and c4 the smallest trade. The size
        // is compared as a Decimal, so no rounding of a binary fraction can creep in.
        row.c1 = QStringLiteral("ETH-BTC");
        row.c2 = QStringLiteral("ETH");
        row.c3 = QStringLiteral("BTC");
        row.c4 = QStringLiteral("0.015");
        state.DBMarketList.replace(TDBMarketList{row});
        EXPECT_EQ(main.GetMinTradeSize(QStringLiteral("ETH"), QStringLiteral("BTC")), *Decimal::parse(u"0.015"));
        EXPECT_EQ(main.GetMarketAlert(QStringLiteral("ETH"), QStringLiteral("BTC")), QString());

        RInvestor investor;
        investor.login = investor::loginKey(QStringLiteral("main.window"));
        investor.prefix = Encipher(QStringLiteral("77"));
        state.Investor.replace(investor);
        // The key is wrapped with the prefix that the state's record already holds. Investor_Keys
        // brings in only the wrapped text, and GetAp then unwraps it with the prefix from the
        // record, so the two must match.
        insertInvestor(QStringLiteral("main.window"), {{87, WrapKey(investor.prefix, QStringLiteral("ak-plain"))}});
        EXPECT_EQ(main.Investor_Keys(), KeysStatus::Loaded);
        EXPECT_EQ(main.GetAp(), QStringLiteral("ak-plain"));
        // The row exists but c53 was never filled, which counts as an empty picture and not as an
        // error.
        EXPECT_EQ(main.LoadPictureFromDB(investor.login, QStringLiteral("c53")).status, PictureStatus::Empty);

        QCustomPlot chart;
        TCandles candles;
        TCandle c;
        c.startsAt = QStringLiteral("2024-03-05T14:00:00Z");
        c.open = c.high = c.low = c.close = exchange::FigureOf(QStringLiteral("0.00000001"));
        candles.Add(c);
        // The switch always answers true, so the prices are drawn in satoshi. The factor used,
        // 100000000, is left in the window's Satoshi_pom.
        ASSERT_NE(main.PrintCandle(candles, &chart, QStringLiteral("MINUTE_5"), 60, [] { return true; }), nullptr);
        EXPECT_EQ(main.Satoshi_pom, 100000000);
    }
    // `caches` is about to go out of scope, so the global pointer must not keep its address.
    exchange::ExchangeCaches::setCurrent(nullptr);
}

// ---- Pictures --------------------------------------------------------------------------

QByteArray encoded(const QImage& image, const char* format) {
    // Encodes in memory, with the format named by the caller and not by a file name. That is what
    // allows PNG bytes to be placed behind a ".jpg" name further down.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage sample(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    // One flat colour is enough: JPEG does not keep pixels exactly, so the tests compare only the
    // size of what is read back.
    image.fill(QColor(0x37, 0xBF, 0xBD));
    return image;
}

TEST(PictureColumns, OnlyThePictureColumnsOfTheInvestorsRow) {
    for (const char* c : {"c34", "c35", "c36", "c53", "c80", "c179", "c183"}) EXPECT_TRUE(IsPictureColumn(c)) << c;
    // The match is exact: capitals, a trailing space or added SQL are refused, and so are
    // neighbours such as c33 and c184. This matters because a column name can't be bound and has
    // to become part of the statement.
    for (const char* c : {"c1", "c33", "c178", "c184", "C53", "c53 ", "c53; drop table x", "", "id"})
        EXPECT_FALSE(IsPictureColumn(c)) << c;
}

using InvestorPictures = DevelopmentDatabase;

TEST_F(InvestorPictures, FileIsStoredAsBase64LinesAndLoadsBack) {
    // The row has to exist first: storing a picture fills a column of an investor's row and
    // answers NoRow when there is none.
    insertInvestor(QStringLiteral("pic.owner"), {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("id-front.jpg"));
    {
        // The block closes the file, so all its bytes are on disk before InsertPictureToDb opens
        // it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(encoded(sample(120, 90), "JPG"));
    }
    const QString login = investor::loginKey(QStringLiteral("pic.owner"));
    ASSERT_EQ(InsertPictureToDb(database, login, QStringLiteral("c34"), path), PictureStatus::Stored);

    const QString stored = column(QStringLiteral("pic.owner"), QStringLiteral("c34")).toString();
    const QStringList lines = stored.split(QStringLiteral("\r\n"));
    // With a single line the loop below would check nothing, so the sample must be large enough to
    // be broken at least once.
    ASSERT_GT(lines.size(), 1);
    // Every line but the last has the full 76 characters. The last holds the remainder and is left
    // out of the check.
    for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line breaks are removed before decoding. Equal bytes show that the file was stored as it
    // was and not decoded and compressed again.
    EXPECT_EQ(QByteArray::fromBase64(QString(stored).remove(QStringLiteral("\r\n")).toLatin1()), f.readAll());  // the file itself

    const LoadedPicture loaded = LoadPictureFromDB(database, login, QStringLiteral("c34"));
    ASSERT_EQ(loaded.status, PictureStatus::Loaded);
    EXPECT_EQ(loaded.image.size(), QSize(120, 90));

    // An image in memory (a camera frame) is written as JPEG and read back.
    ASSERT_EQ(InsertPictureToDb2(database, login, QStringLiteral("c179"), sample(64, 48)), PictureStatus::Stored);
    const LoadedPicture frame = LoadPictureFromDB(database, login, QStringLiteral("c179"));
    ASSERT_EQ(frame.status, PictureStatus::Loaded);
    EXPECT_EQ(frame.image.size(), QSize(64, 48));
}

TEST_F(InvestorPictures, RefusalsTouchNothing) {
    // c53 holds text that is no picture and c80 an empty text, while c35 and c36 stay NULL. The
    // checks below depend on these different starting points.
    insertInvestor(QStringLiteral("pic.owner"), {{53, QStringLiteral("not base64 at all")}, {80, QString()}});
    const QString login = investor::loginKey(QStringLiteral("pic.owner"));
    QTemporaryDir dir;
    // PNG data behind a ".jpg" name: the extension decides the format.
    const QString disguised = dir.filePath(QStringLiteral("photo.jpg"));
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    // The one real picture with a matching extension. When it is refused, the cause must be the
    // column, the row or the connection.
    const QString good = dir.filePath(QStringLiteral("photo.png"));
    const QList<QPair<QString, QByteArray>> files{{disguised, encoded(sample(8, 8), "PNG")},
                                                   {text, QByteArray("hello")},
                                                   {good, encoded(sample(8, 8), "PNG")}};
    for (const auto& [name, bytes] : files) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Each case breaks a single condition: the content, the file's presence, the column or the
    // row. That way the status expected can be traced to one check.
    const struct {
        const char* column;
        QString file;
        QString who;
        PictureStatus expected;
    } inserts[] = {
        {"c35", disguised, login, PictureStatus::NotAPicture},
        {"c35", text, login, PictureStatus::NotAPicture},
        {"c35", dir.filePath(QStringLiteral("missing.jpg")), login, PictureStatus::NotAPicture},
        {"c2", good, login, PictureStatus::UnknownColumn},  // the password digest
        {"c35", good, investor::loginKey(QStringLiteral("nobody")), PictureStatus::NoRow},
    };
    for (const auto& c : inserts)
        EXPECT_EQ(InsertPictureToDb(database, c.who, QString::fromLatin1(c.column), c.file), c.expected)
            << c.column << " " << c.file.toStdString();
    // c35 is still NULL after all the refusals, so none of them wrote part of a picture before
    // giving up.
    EXPECT_TRUE(column(QStringLiteral("pic.owner"), QStringLiteral("c35")).isNull());
    EXPECT_EQ(InsertPictureToDb2(database, login, QStringLiteral("c36"), QImage()), PictureStatus::NotAPicture);

    // Text that is there but can't be decoded is reported as NotAPicture. It is kept apart from
    // Empty, which means that there was nothing to decode.
    EXPECT_EQ(LoadPictureFromDB(database, login, QStringLiteral("c53")).status, PictureStatus::NotAPicture);
    // NULL, an empty text and a missing row give an empty picture, not a failure.
    for (const char* c : {"c36", "c80"}) {
        const LoadedPicture p = LoadPictureFromDB(database, login, QString::fromLatin1(c));
        EXPECT_EQ(p.status, PictureStatus::Empty) << c;
        EXPECT_TRUE(p.image.isNull());
    }
    EXPECT_EQ(LoadPictureFromDB(database, investor::loginKey(QStringLiteral("nobody")), QStringLiteral("c53")).status,
              PictureStatus::Empty);

    testing_support::fakes().internet.setOnline(false);
    // Online, this same column gave NotAPicture. Getting NoConnection now shows that the
    // connection is checked before the content.
    EXPECT_EQ(LoadPictureFromDB(database, login, QStringLiteral("c53")).status, PictureStatus::NoConnection);
    EXPECT_EQ(InsertPictureToDb(database, login, QStringLiteral("c35"), good), PictureStatus::NoConnection);
    EXPECT_TRUE(column(QStringLiteral("pic.owner"), QStringLiteral("c35")).isNull());
}

// ---- Candle charts -------------------------------------------------------------------

TCandle candle(const QString& startsAt, const char* open, const char* high, const char* low, const char* close,
               const char* volume = "1") {
    TCandle c;
    c.startsAt = startsAt;
    // The prices are given as text, as an exchange sends them. A text that is no number, such as
    // "x", leaves the figure without a value, and this is how the tests build an unreadable
    // candle.
    c.open = exchange::FigureOf(QString::fromLatin1(open));
    c.high = exchange::FigureOf(QString::fromLatin1(high));
    c.low = exchange::FigureOf(QString::fromLatin1(low));
    c.close = exchange::FigureOf(QString::fromLatin1(close));
    c.Volume = exchange::FigureOf(QString::fromLatin1(volume));
    return c;
}

double utcSeconds(int y, int mo, int d, int h, int mi, int s = 0) {
    // Built in UTC so that the expected seconds do not shift with the time zone of the machine. A
    // double holds whole seconds of this size exactly.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC).toSecsSinceEpoch();
}

TEST(CandleTime, ReadsDateAndTimeOfDay) {
    // Fractions of a second are accepted, as in "14:05:30.000Z". Month 13 and hour 25 give no
    // value at all; they are not carried over into the next year or day.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"2024-03-05T14:00:00Z", utcSeconds(2024, 3, 5, 14, 0)},
        {"2024-03-05T14:05:30.000Z", utcSeconds(2024, 3, 5, 14, 5, 30)},
        {"2024-12-31T23:59:59Z", utcSeconds(2024, 12, 31, 23, 59, 59)},
        {"2024-13-05T14:00:00Z", std::nullopt},
        {"2024-03-05T25:00:00Z", std::nullopt},
        {"garbage", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(CandleTime(QString::fromLatin1(c.text)), c.expected) << c.text;
}

class CandleCharts : public ::testing::Test {
protected:
    // QCustomPlot owns the series added to it, so the tests use the returned pointers without
    // freeing them.
    QCustomPlot chart;
};

TEST_F(CandleCharts, CandleSeriesKeepsPricesLabelsColoursAndTheLastTenPages) {
    // 1300 five-minute candles on a chart of 120 points per page: the last 1200 stay.
    TCandles candles;
    const QDateTime start(QDate(2024, 3, 5), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < 1300; ++i) {
        const QString at = start.addSecs(i * 300).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
        // Candle i opens at 100 + i and closes 5 higher when i is odd, 5 lower when it is even.
        // Colours therefore alternate, and any price tells which candle it came from.
        const QString open = QString::number(100 + i), close = QString::number(i % 2 ? 100 + i + 5 : 100 + i - 5);
        candles.Add(candle(at, open.toLatin1(), "2000", "1", close.toLatin1()));
    }
    // Ten pages of 120 are 1200 candles, so the oldest 100 of the 1300 are dropped and the series
    // begins with candle 100.
    TCandleSeries* s = PrintCandle3(candles, &chart, QStringLiteral("MINUTE_5"), 120);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->parentPlot(), &chart);
    ASSERT_EQ(s->count(), 1200);
    // The series keeps its points twice, in its own list with labels and colours and in the plot's
    // data container. Both must have been cut to the same length.
    EXPECT_EQ(s->data()->size(), 1200);
    const CandlePoint& first = s->points().first();
    // Candle 100 starts 100 * 300 = 30000 seconds after midnight, which is 08:20:00. It opens at
    // 200 and, as an even one, closes at 195.
    EXPECT_EQ(first.time, start.addSecs(100 * 300).toSecsSinceEpoch());
    EXPECT_EQ(first.open, 200);
    EXPECT_EQ(first.close, 195);
    EXPECT_EQ(first.colour, kCandleDown);
    EXPECT_EQ(s->points()[1].colour, kCandleUp);
    EXPECT_EQ(first.label, QStringLiteral("08:20:00"));  // the time part for intraday candles
    EXPECT_EQ(s->data()->at(0)->open, 200);
    EXPECT_EQ(s->data()->at(1199)->close, 100 + 1299 + 5);

    // Every 120th label on the axis: ten of them, from the first candle kept.
    AttachCandleLabels(chart.xAxis, *s, 10);
    const auto ticker = chart.xAxis->ticker().dynamicCast<QCPAxisTickerText>();
    ASSERT_TRUE(ticker);
    ASSERT_EQ(ticker->ticks().size(), 10);
    EXPECT_EQ(ticker->ticks().value(first.time), QStringLiteral("08:20:00"));
    // Ten ticks over 1200 points make a step of 120. Point 120 is candle 220, and 220 * 300 =
    // 66000 seconds after midnight is 18:20:00.
    EXPECT_EQ(ticker->ticks().value(s->points()[120].time), QStringLiteral("18:20:00"));

    // No page size: nothing is dropped.
    EXPECT_EQ(PrintCandle3(candles, &chart, QStringLiteral("MINUTE_5"), 0)->count(), 1300);
    chart.rescaleAxes();
    // Drawing into a pixmap runs the painting code of the series, which checking the stored points
    // alone would not do.
    EXPECT_FALSE(chart.toPixmap(200, 100).isNull());
}

TEST_F(CandleCharts, ColoursLabelsAndUnreadableCandles) {
    TCandles candles;
    candles.Add(candle("2024-03-05T00:00:00Z", "10", "12", "9", "10"));    // open = close: red
    candles.Add(candle("2024-03-06T00:00:00Z", "10", "12", "9", "10.5"));  // up: teal
    candles.Add(candle("2024-03-07T00:00:00Z", "10", "12", "9", "9.5"));   // down: red
    candles.Add(candle("2024-03-08T00:00:00Z", "10", "x", "9", "9.5"));    // unreadable price: left out
    candles.Add(candle("not a time", "10", "12", "9", "9.5"));              // unreadable time: left out
    TCandleSeries* s = PrintCandle3(candles, &chart, QStringLiteral("DAY_1"), 60);
    // The two unreadable candles are skipped and the others are still drawn. They come last in the
    // list, so the three kept ones have the dates 5, 6 and 7 March that the loop works out from i.
    ASSERT_EQ(s->count(), 3);
    const QColor colours[] = {kCandleDown, kCandleUp, kCandleDown};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->points()[i].colour, colours[i]) << i;
        EXPECT_EQ(s->points()[i].label, QStringLiteral("2024-03-0%1").arg(5 + i));  // the date part for days
    }
    EXPECT_EQ(s->points()[1].high, 12);
    EXPECT_EQ(s->points()[1].low, 9);
    EXPECT_EQ(s->points()[1].close, 10.5);
}

// An answer holding a candle that lacks a price (open, high, low, close; the
// volume where a chart draws volume) among the candles a chart keeps is no
// whole answer: nothing of it is drawn. A read without an answer is not read.
TEST(CandleAnswers, ACandleLackingAPriceMakesNoWholeAnswer) {
    // Twelve hourly candles; one page of one candle keeps the newest ten.
    const auto answer = [](int at, exchange::Figure TCandle::*lacks) {
        // Builds the answer with one figure removed: `lacks` points to the member to empty and
        // `at` says in which candle. An index of -1 matches none and leaves the answer whole.
        TCandles list;
        for (int i = 0; i < 12; ++i) {
            TCandle c = candle(QStringLiteral("2024-03-05T%1:00:00Z").arg(i, 2, 10, QLatin1Char('0')), "1", "2", "0.5", "1.5");
            if (i == at) c.*lacks = std::nullopt;
            list.Add(c);
        }
        return list;
    };
    // Of the twelve candles, 2 to 11 are kept. A gap in candle 2 spoils the answer, while one in
    // candle 1 lies outside the pages and does no harm. A missing volume counts only when
    // `withVolume` is set.
    const struct {
        const char* name;
        int at;
        exchange::Figure TCandle::*lacks;
        bool withVolume;
        CandlesAnswer expected;
    } cases[] = {
        {"whole", -1, &TCandle::close, true, CandlesAnswer::Whole},
        {"the newest without its close", 11, &TCandle::close, false, CandlesAnswer::LacksPrices},
        {"one between without its high", 6, &TCandle::high, false, CandlesAnswer::LacksPrices},
        {"the oldest kept without its low", 2, &TCandle::low, false, CandlesAnswer::LacksPrices},
        {"one without its open", 5, &TCandle::open, true, CandlesAnswer::LacksPrices},
        {"without its volume, the volume drawn", 9, &TCandle::Volume, true, CandlesAnswer::LacksPrices},
        {"without its volume, no volume drawn", 9, &TCandle::Volume, false, CandlesAnswer::Whole},
        {"older than the pages kept", 1, &TCandle::close, true, CandlesAnswer::Whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CandleRead read = ReadCandleAnswer(answer(c.at, c.lacks), QStringLiteral("HOUR_1"), 1, c.withVolume);
        EXPECT_EQ(read.answer, c.expected);
        // It is all or nothing: ten candles or none. One missing price must not lead to a chart
        // drawn from the other nine.
        EXPECT_EQ(read.candles.candles.size(), c.expected == CandlesAnswer::Whole ? 10 : 0);
        for (const CandlePoint& p : read.candles.candles) EXPECT_EQ(p.close, 1.5);
    }
    // No answer at all has a status of its own, so a caller can tell a failed read from an answer
    // that came with gaps.
    EXPECT_EQ(ReadCandleAnswer(std::nullopt, QStringLiteral("HOUR_1"), 1, false).answer, CandlesAnswer::NotRead);
}

TEST_F(CandleCharts, MixedSeriesAddsVolumeBarsWithTheSameLabelsColoursAndLimit) {
    TCandles candles;
    for (int i = 0; i < 25; ++i) {
        // Candle 24 wraps round to 00:00, the same time as candle 0. Candle 0 is among those
        // dropped, so the twenty kept times are all different.
        const QString at = QStringLiteral("2024-03-05T%1:00:00Z").arg(i % 24, 2, 10, QLatin1Char('0'));
        // Every third candle opens at 2 and falls to 1.5, the others rise to it from 1, so both
        // colours occur. The volume, i * 10, marks which candle a bar belongs to.
        candles.Add(candle(at, i % 3 ? "1" : "2", "3", "0.5", "1.5", QString::number(i * 10).toLatin1()));
    }
    const RMixSeries mix = PrintCandle2(candles, &chart, QStringLiteral("HOUR_1"), 2);
    ASSERT_NE(mix.candle, nullptr);
    ASSERT_NE(mix.bar, nullptr);
    // Two points per page times ten pages keeps 20 of the 25 candles, and the same five are
    // dropped from both series.
    ASSERT_EQ(mix.candle->count(), 20);
    ASSERT_EQ(mix.bar->count(), 20);
    EXPECT_EQ(mix.bar->data()->size(), 20);
    for (int i = 0; i < 20; ++i) {
        // Bar i comes from candle i + 5, so the first one must show a volume of 50.
        EXPECT_EQ(mix.bar->points()[i].volume, (i + 5) * 10);
        EXPECT_EQ(mix.bar->points()[i].label, mix.candle->points()[i].label);
        EXPECT_EQ(mix.bar->points()[i].colour, mix.candle->points()[i].colour);
    }
    chart.rescaleAxes();
    EXPECT_FALSE(chart.toPixmap(200, 100).isNull());
}

TEST_F(CandleCharts, SatoshiCandlesReadTheSwitchBeforeEachCandle) {
    TCandles candles;
    candles.Add(candle("2024-03-05T14:00:00Z", "0.00000123", "0.0000013", "0.0000012", "0.00000125"));
    candles.Add(candle("2024-03-05T14:05:00Z", "0.5", "0.6", "0.4", "0.45"));
    int reads = 0;
    int satoshi = 0;
    // On for the first candle, off from the second.
    TCandleSeries* s = PrintCandle(candles, &chart, QStringLiteral("MINUTE_5"), 60, [&] { return reads++ == 0; }, satoshi);
    ASSERT_NE(s, nullptr);
    // One call for each candle: the first finds the count at 0 and answers true, the second
    // answers false. Reading the switch once for the whole chart would leave 1 here.
    EXPECT_EQ(reads, 2);
    // `satoshi` ends with the factor of the last candle, and 1 stands for prices left as they are.
    EXPECT_EQ(satoshi, 1);
    ASSERT_EQ(s->count(), 2);
    // 0.00000123 * 100000000 = 123. The comparison allows for the tiny rounding error of the
    // multiplication.
    EXPECT_DOUBLE_EQ(s->points()[0].open, 123);
    EXPECT_DOUBLE_EQ(s->points()[0].high, 130);
    EXPECT_DOUBLE_EQ(s->points()[0].close, 125);
    // The second candle was read with the switch off, so its price stays 0.5. One series can hold
    // both scales when the switch changes on the way.
    EXPECT_DOUBLE_EQ(s->points()[1].open, 0.5);
    EXPECT_EQ(s->points()[0].label, QStringLiteral("2024-03-05 14:00:00"));  // always date and time

    PrintCandle(candles, &chart, QStringLiteral("MINUTE_5"), 60, [] { return true; }, satoshi);
    // The same variable is written again by the second call and goes from 1 to the full factor,
    // since the switch was on for the last candle too.
    EXPECT_EQ(satoshi, 100000000);
}

}  // namespace
