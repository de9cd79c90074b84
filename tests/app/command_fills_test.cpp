// A command's fill keeps what the investor chose: only the window's or a
// card's showing (or a mode he opens) makes a list start on its first entry.
// Through the windows as the investor meets them: the tax advisor's Refresh
// before "Send to mail", the free-trading desk's market search, the "Fees in"
// unit and the mode of the blockchain fees.
#include "journeys_fixture.h"

#include "analytics/tax_advisor_window.h"
#include "core/cipher.h"
#include "core/memo_text.h"
#include "core/schema.h"
#include "funds/blockchain_fees_window.h"
#include "onboarding/legislative_toolbar_window.h"
#include "shell/utilities_toolbar_window.h"
#include "trading/free_trading_window.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>

namespace apptest {
namespace {

using testing_support::click;
using testing_support::clickRow;
using testing_support::type;

class CommandFills : public Journeys {
protected:
    // The texts of a grid's first column.
    static QStringList firstColumn(const QTableWidget* grid) {
        QStringList out;
        for (int r = 0; r < grid->rowCount(); ++r) out << (grid->item(r, 0) ? grid->item(r, 0)->text() : QString());
        return out;
    }
    // The newest mail in the outbox whose text holds `text` (empty: none).
    QString mailWith(const QString& text) {
        QString found;
        waitUntil([&] {
            for (const QString& name : QDir(outbox.path()).entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
                QFile file(QDir(outbox.path()).filePath(name));
                if (!file.open(QIODevice::ReadOnly)) continue;
                const QString mail = QString::fromUtf8(file.readAll());
                if (mail.contains(text)) found = mail;
            }
            return !found.isEmpty();
        }, 20000);
        return found;
    }
};

// 2026 is listed first (its results are the newest); the investor chooses
// 2025, runs Refresh, then "Send to mail": the mail and its copy among his
// messages are 2025's, as the window shows it.
TEST_F(CommandFills, TheTaxAdvisorsRefreshKeepsTheYearTheMailSends) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* legislative = platform::forms().get<TForm120>();
    auto* tax = platform::forms().get<TForm151>();
    ASSERT_TRUE(click(hub->legislative.caption));
    ASSERT_TRUE(click(legislative->taxAdvisor.caption));
    ASSERT_TRUE(waitUntil([&] { return tax->isVisible() && tax->StringGrid1->rowCount() == 2; }, 20000)) << said();
    settle();
    ASSERT_EQ(firstColumn(tax->StringGrid1), (QStringList{"2026", "2025"}));
    EXPECT_EQ(platform::currentRowOf(tax->StringGrid1), 0) << "the window opened: its first year";
    ASSERT_TRUE(clickRow(tax->StringGrid1, 1));
    settle();
    const QString chosen = tax->Label2->text();
    ASSERT_NE(chosen, QStringLiteral("Profil (Loss)"));

    ASSERT_TRUE(click(tax->refresh.caption));
    settle();
    EXPECT_EQ(platform::currentRowOf(tax->StringGrid1), 1) << "Refresh chose another year";
    EXPECT_EQ(tax->Label2->text(), chosen);

    const QString messages = db::Schema::physicalName(QStringLiteral("Messages"));
    const qint64 before = maxId(messages);
    fakes().dialogs.clear();
    ASSERT_TRUE(click(tax->sendToMail.caption));
    ASSERT_TRUE(waitUntil([] { return fakes().dialogs.texts().contains(QStringLiteral("Email sended")); }, 20000)) << said();
    const QString mail = mailWith(QStringLiteral("Year : "));
    EXPECT_TRUE(mail.contains(QStringLiteral("Year : 2025\r\n") + chosen)) << mail.toStdString();
    EXPECT_FALSE(mail.contains(QStringLiteral("Year : 2026"))) << mail.toStdString();
    QSqlQuery row(fixture.open());
    ASSERT_TRUE(row.prepare(QStringLiteral("select c5, c6, typeof(c6) from %1 where id>? order by id").arg(messages)));
    row.addBindValue(before);
    ASSERT_TRUE(row.exec());
    ASSERT_TRUE(row.next()) << "no copy among the investor's messages";
    EXPECT_EQ(Decipher(row.value(0).toString()), QStringLiteral("Quillmont taxation support"));
    EXPECT_EQ(row.value(2).toString(), QStringLiteral("text"));
    const QString body = DecodeWideString(row.value(1).toString());
    EXPECT_TRUE(body.contains(QStringLiteral("Year : 2025"))) << body.toStdString();
    EXPECT_FALSE(body.contains(QStringLiteral("Year : 2026"))) << body.toStdString();
    EXPECT_FALSE(row.next());

    // 2025's sales gone (another client of the service): Refresh chooses no
    // other year in its place; nothing of 2025 stays shown or goes out.
    run(QStringLiteral("delete from %1 where c10 in (?, ?)").arg(db::Schema::physicalName(QStringLiteral("CashFlow"))),
        {2024 * 372 + 272, 2024 * 372 + 371});
    ASSERT_TRUE(click(tax->refresh.caption));
    settle();
    ASSERT_EQ(firstColumn(tax->StringGrid1), QStringList{"2026"});
    EXPECT_EQ(platform::currentRowOf(tax->StringGrid1), -1);
    EXPECT_EQ(tax->Label2->text(), QStringLiteral("Profil (Loss)"));
    EXPECT_FALSE(tax->StringGrid3->isVisible());
    const qint64 sent = maxId(messages);
    fakes().dialogs.clear();
    ASSERT_TRUE(click(tax->sendToMail.caption));
    EXPECT_EQ(fakes().dialogs.texts(), QStringList{QStringLiteral("There are no transactions. Can not generate email")});
    EXPECT_EQ(maxId(messages), sent);
}

// The desk trades SOL-BTC; a search that lists SOL among other markets keeps
// it the desk's market (chart, ticket and list row); a search that leaves it
// out gives way to the first market found, which the whole desk then shows.
TEST_F(CommandFills, TheMarketSearchKeepsTheDesksMarketWhileItIsListed) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(openFreeTrading(QStringLiteral("SOL")));
    auto* ft = platform::forms().get<TForm77>();
    ASSERT_EQ(ft->MarketName.toUpper(), QStringLiteral("SOL-BTC"));
    QTabWidget* tabs = nullptr;
    for (QWidget* w = ft->Edit1->parentWidget(); w && !tabs; w = w->parentWidget()) tabs = qobject_cast<QTabWidget*>(w);
    ASSERT_NE(tabs, nullptr);
    const auto search = [&](const QString& text) {
        ASSERT_TRUE(testing_support::clickTab(tabs, 1));  // "Search"
        ASSERT_TRUE(click(ft->Edit1));                      // the click empties the box
        ASSERT_TRUE(type(ft->Edit1, text));
        ASSERT_TRUE(click(ft->Image20));
        settle();
    };
    const auto listed = [&] {
        QStringList coins;
        for (int i = 0; i < ft->ControlList1->count(); ++i) coins << ft->ControlList1->item(i)->data(Qt::UserRole).toString().toUpper();
        return coins;
    };
    const auto currentCoin = [&] { return platform::followerOf(ft->ControlList1)->currentKey().toUpper(); };

    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("o")));
    ASSERT_TRUE(listed().contains(QStringLiteral("SOL"))) << listed().join(QLatin1Char(' ')).toStdString();
    ASSERT_NE(listed().first(), QStringLiteral("SOL"));
    EXPECT_EQ(ft->MarketName.toUpper(), QStringLiteral("SOL-BTC")) << "the search moved the desk";
    EXPECT_EQ(currentCoin(), QStringLiteral("SOL"));
    EXPECT_EQ(ft->Label1->text().toUpper(), QStringLiteral("SOL-BTC"));

    ASSERT_NO_FATAL_FAILURE(search(QStringLiteral("do")));
    ASSERT_FALSE(listed().contains(QStringLiteral("SOL")));
    const QString first = listed().value(0);
    EXPECT_EQ(currentCoin(), first);
    EXPECT_EQ(ft->MarketName.toUpper(), first + QStringLiteral("-BTC"));
    EXPECT_EQ(ft->Label1->text().toUpper(), first + QStringLiteral("-BTC"));
}

// The blockchain fees' chosen coin stays chosen through "Fees in", another
// unit and "Currency" again; the card opened again starts on the first coin.
TEST_F(CommandFills, TheBlockchainFeesKeepTheCoinChosenThroughTheUnitAndTheMode) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    auto* utilities = platform::forms().get<TForm141>();
    auto* fees = platform::forms().get<TForm51>();
    ASSERT_TRUE(click(hub->utilities.caption));
    ASSERT_TRUE(click(utilities->Fees.caption));
    ASSERT_TRUE(waitUntil([&] { return fees->isVisible(); }, 20000)) << said();
    ASSERT_TRUE(click(fees->menu.entries[0].caption));  // "Blockchain fees"
    ASSERT_TRUE(waitUntil([&] { return fees->StringGrid1->isVisible() && fees->StringGrid1->rowCount() > 2; }, 20000)) << said();
    settle();
    platform::CurrentRowFollower* rows = platform::followerOf(fees->StringGrid1);
    EXPECT_EQ(rows->currentRow(), 0) << "the card opened: its first coin";
    const QString chosen = QStringLiteral("ETH");
    const int at = int(firstColumn(fees->StringGrid1).indexOf(chosen));
    ASSERT_GT(at, 0) << firstColumn(fees->StringGrid1).join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(clickRow(fees->StringGrid1, at));
    settle();
    ASSERT_EQ(fees->ComboBox1->currentText(), chosen);

    const auto keeps = [&](const char* step) {
        SCOPED_TRACE(step);
        settle();
        EXPECT_EQ(fees->ComboBox1->currentText(), chosen);
        EXPECT_EQ(rows->currentKey(), chosen) << firstColumn(fees->StringGrid1).join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(fees->Label3->isVisible());
        EXPECT_FALSE(fees->Label3->text().isEmpty());
    };
    ASSERT_TRUE(click(fees->RadioButton2));  // "Fees in " BTC
    keeps("Fees in BTC");
    // USD from the unit's list, by its keys.
    ASSERT_TRUE(click(fees->ComboBox2));
    ASSERT_TRUE(fees->ComboBox2->view()->isVisible());
    ASSERT_TRUE(testing_support::key(fees->ComboBox2->view(), Qt::Key_Down));
    ASSERT_TRUE(testing_support::key(fees->ComboBox2->view(), Qt::Key_Return));
    ASSERT_EQ(fees->ComboBox2->currentText(), QStringLiteral("USD"));
    keeps("Fees in USD");
    ASSERT_TRUE(click(fees->RadioButton1));  // "Currency"
    keeps("Currency");
    ASSERT_TRUE(click(fees->menu.entries[0].caption));  // the card's entry again while it shows
    keeps("Blockchain fees again");

    // Another card, then this one again: a showing of the card, its first coin.
    ASSERT_TRUE(click(fees->menu.entries[1].caption));  // "Recommended"
    settle();
    ASSERT_TRUE(click(fees->menu.entries[0].caption));
    settle();
    EXPECT_EQ(rows->currentRow(), 0);
    EXPECT_EQ(fees->ComboBox1->currentText(), rows->currentKey());
}

} // namespace
} // namespace apptest
