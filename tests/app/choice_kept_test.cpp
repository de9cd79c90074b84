// A choice box that a window fills again while it shows (a refill of the grid
// beside it, a selection of what it lists, a command) keeps the entry the
// investor chose while it is listed, and chooses none when it is gone: only
// the opening of its card or window chooses the first entry. The partners
// window's "Currency" box of the partner shown, the consumer account's
// Autotrade deposits target across Recommended / Withdrawable / All, and the
// ask-bid table's "Delete selected" box after an addition and a deletion.
#include "journeys_fixture.h"

#include "analytics/rate_table_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "consumer_account/consumer_account_window.h"
#include "products/partners_window.h"
#include "shell/utilities_toolbar_window.h"
#include "consumer_account/autotrade_deposits.h"

#include <QClipboard>
#include <QRadioButton>

namespace apptest {
namespace {

// Paula's consumer account has two BTC addresses: the second, chosen, stays
// chosen (shown and copied) when the partner grid is filled again by its
// "Can encash only" filter, and his details are read anew, and when the
// window is minimised and restored.
TEST_F(Journeys, ThePartnersCurrencyBoxKeepsTheEntryChosenAcrossARefill) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    TForm93* partners = openPartners();
    ASSERT_FALSE(HasFailure());
    QTableWidget* grid = partners->StringGrid1;
    const auto rowOf = [grid](const QString& name) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1) && grid->item(r, 1)->text() == name) return r;
        return -1;
    };
    const int paula = rowOf(QStringLiteral("Paula Partner"));
    ASSERT_GE(paula, 0);
    ASSERT_TRUE(clickRow(grid, paula, 1));
    const auto detailsRead = [&] { return partners->runningWorkers() == 0 && partners->ComboBox1->count() > 0; };
    ASSERT_TRUE(waitUntil(detailsRead, 20000)) << said();
    int second = -1;
    for (int i = 0, btc = 0; i < partners->ComboBox1->count(); ++i)
        if (partners->ComboBox1->itemText(i) == QLatin1String("BTC") && ++btc == 2) second = i;
    ASSERT_GT(second, 0);
    const QString address = QStringLiteral("bc1qpaula0consumer0second00000000000000");
    ASSERT_TRUE(testing_support::choose(partners->ComboBox1, second));
    ASSERT_EQ(partners->Edit4->text(), address);

    // Paula may encash, and the grid lists only those who may: she stays
    // current, her details are read again, her second BTC entry stays chosen.
    if (!partners->CheckBox3->isChecked()) ASSERT_TRUE(tick(partners->CheckBox3));
    ASSERT_TRUE(partners->CheckBox3->isChecked());
    ASSERT_TRUE(tick(partners->CheckBox1));
    settle();
    ASSERT_TRUE(waitUntil(detailsRead, 20000)) << said();
    settle();
    ASSERT_EQ(platform::currentRowOf(grid), rowOf(QStringLiteral("Paula Partner")));
    EXPECT_EQ(partners->ComboBox1->currentIndex(), second);
    EXPECT_EQ(partners->Edit4->text(), address);
    ASSERT_TRUE(click(partners->CopyAddress));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);

    // The filter taken off again: the same.
    ASSERT_TRUE(tick(partners->CheckBox1));
    settle();
    ASSERT_TRUE(waitUntil(detailsRead, 20000)) << said();
    settle();
    ASSERT_EQ(platform::currentRowOf(grid), rowOf(QStringLiteral("Paula Partner")));
    EXPECT_EQ(partners->ComboBox1->currentIndex(), second);

    // Minimised and restored: no new showing, the same partner and entry.
    ASSERT_TRUE(testing_support::minimiseAndRestore(partners));
    settle();
    ASSERT_TRUE(waitUntil(detailsRead, 20000)) << said();
    EXPECT_EQ(platform::currentRowOf(grid), rowOf(QStringLiteral("Paula Partner")));
    EXPECT_EQ(partners->ComboBox1->currentIndex(), second);
    EXPECT_EQ(partners->Edit4->text(), address);

    // The window shown anew: its first partner at his first entry.
    partners->close();
    settle();
    partners = openPartners();
    ASSERT_TRUE(waitUntil(detailsRead, 20000)) << said();
    EXPECT_EQ(platform::currentRowOf(partners->StringGrid1), 0);
    EXPECT_EQ(partners->ComboBox1->currentIndex(), 0);
}

// The target chosen stays chosen when another selection lists it, none is
// chosen when it does not (the notices empty, "Update" disabled while the
// switch is on), and the switch stays as the investor set it, whether the
// selection is taken by its caption or by its radio button; the card opened
// again selects the stored target (none stored: the first entry, switch off).
TEST_F(Journeys, TheAutotradeTargetStaysChosenAcrossSelections) {
    ASSERT_NO_FATAL_FAILURE(openConsumerAccountAsDemo());
    auto* ca = platform::forms().get<TForm94>();
    consumer_account::AutotradeDepositsCard* card = ca->autotradeDeposits;
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::AutotradeDeposits).caption)) << said();
    settle();
    ASSERT_TRUE(card->RadioButton12->isChecked());
    ASSERT_FALSE(card->ToggleSwitch1->isChecked());
    EXPECT_EQ(card->ComboBox11->currentIndex(), 0);
    const auto listed = [card] {
        QStringList out;
        for (int i = 0; i < card->ComboBox11->count(); ++i) out << card->ComboBox11->itemText(i);
        return out;
    };
    const QStringList recommended = listed();
    ASSERT_TRUE(click(card->Label256));  // Withdrawable
    settle();
    const QStringList withdrawable = listed();
    ASSERT_TRUE(click(card->Label257));  // All
    settle();
    const QStringList all = listed();
    // A coin that Withdrawable lists and Recommended does not, and the last of Withdrawable's.
    QString notRecommended;
    for (const QString& c : withdrawable)
        if (!recommended.contains(c)) notRecommended = c;
    ASSERT_FALSE(notRecommended.isEmpty()) << withdrawable.join(QLatin1Char(' ')).toStdString();
    ASSERT_GT(all.indexOf(notRecommended), 1);

    ASSERT_TRUE(click(card->ToggleSwitch1));
    ASSERT_TRUE(card->ToggleSwitch1->isChecked());
    // Each selection taken by its caption, then by its radio button.
    for (const bool byButton : {false, true}) {
        SCOPED_TRACE(byButton ? "by the radio buttons" : "by the captions");
        const auto select = [&](QRadioButton* button, platform::ClickLabel* caption) {
            const bool clicked = click(byButton ? static_cast<QWidget*>(button) : caption);
            settle();
            return clicked && button->isChecked();
        };
        ASSERT_TRUE(testing_support::choose(card->ComboBox11, notRecommended));
        ASSERT_TRUE(select(card->RadioButton13, card->Label256));  // Withdrawable lists it: still chosen
        EXPECT_EQ(card->ComboBox11->currentText(), notRecommended);
        EXPECT_TRUE(card->ToggleSwitch1->isChecked());
        EXPECT_TRUE(card->update.caption->isEnabled());

        ASSERT_TRUE(select(card->RadioButton12, card->Label255));  // Recommended does not: none chosen
        EXPECT_EQ(card->ComboBox11->currentIndex(), -1);
        EXPECT_EQ(card->Label250->text(), QString());
        EXPECT_EQ(card->Label251->text(), QString());
        EXPECT_TRUE(card->ToggleSwitch1->isChecked());
        EXPECT_FALSE(card->update.caption->isEnabled());
        ASSERT_TRUE(select(card->RadioButton14, card->Label257));  // gone once, not chosen again
        EXPECT_EQ(card->ComboBox11->currentIndex(), -1);
    }

    // The switch off needs no target; a target chosen enables "Update" again.
    ASSERT_TRUE(click(card->ToggleSwitch1));
    EXPECT_TRUE(card->update.caption->isEnabled());
    ASSERT_TRUE(click(card->ToggleSwitch1));
    EXPECT_FALSE(card->update.caption->isEnabled());
    ASSERT_TRUE(testing_support::choose(card->ComboBox11, notRecommended));
    EXPECT_TRUE(card->update.caption->isEnabled());

    // The card opened again: what is stored (nothing: the first entry, switch off).
    ASSERT_TRUE(click(ca->entry(consumer_account::Entry::AutotradeDeposits).caption)) << said();
    settle();
    EXPECT_EQ(card->ComboBox11->currentIndex(), 0);
    EXPECT_FALSE(card->ToggleSwitch1->isChecked());
}

// The ask-bid table's "Delete selected" box: the market chosen stays chosen
// when another is added, none is chosen once it is deleted (Delete then
// deletes nothing), and the first market only when the table is built.
TEST_F(Journeys, TheAskBidTablesDeleteChoiceIsKeptAfterAnAdditionAndGoneAfterADeletion) {
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    inScreenLayout([&](TForm145* layout) {
        TForm147* table = nullptr;
        ASSERT_NO_FATAL_FAILURE(newAskBidTable(layout, table));
        QComboBox* box = table->ComboBox2;
        const auto markets = [box] {
            QStringList out;
            for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
            return out;
        };
        for (const char* m : {"BTC-EUR", "ETH-BTC"}) ASSERT_NO_FATAL_FAILURE(addMarket(table, QString::fromLatin1(m)));
        // Built with its first market chosen; the investor chooses the second.
        ASSERT_EQ(markets(), (QStringList{QStringLiteral("BTC-EUR"), QStringLiteral("ETH-BTC")}));
        EXPECT_EQ(box->currentIndex(), 0);
        ASSERT_TRUE(testing_support::choose(box, 1));
        ASSERT_NO_FATAL_FAILURE(addMarket(table, QStringLiteral("ADA-BTC")));
        EXPECT_EQ(box->currentText(), QStringLiteral("ETH-BTC"));

        ASSERT_TRUE(click(table->DeleteSelected.caption));
        EXPECT_EQ(markets(), (QStringList{QStringLiteral("BTC-EUR"), QStringLiteral("ADA-BTC")}));
        EXPECT_EQ(box->currentIndex(), -1);
        ASSERT_TRUE(click(table->DeleteSelected.caption));
        EXPECT_EQ(markets(), (QStringList{QStringLiteral("BTC-EUR"), QStringLiteral("ADA-BTC")}));
    });
}

} // namespace
} // namespace apptest
