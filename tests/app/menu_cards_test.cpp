// Every entry of every side menu reaches its card. The demo investor, with
// every product and the sandbox accounts of his product pairs, signs in to the
// program as main builds it; in each window with a side menu a mouse click on
// an entry's caption, and one on its picture, brings the card the entry names
// to the front of the card panel, opens the window it names, or says why it
// does not for this investor. The tab pages
// of the holdings and the automated-trading windows follow their tabs.
#include "program_fixture.h"

#include "core/cipher.h"
#include "exchange/exchange_caches.h"
#include "support/client_context.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace apptest {
namespace {

struct Entry {
    const char* caption;
    const char* card;         // the card brought to front; "" when the card stays
    const char* opens = "";   // the window the entry shows instead (modal or not)
    const char* label = "";   // the caption's component name, where two entries share a caption
    const char* refusal = ""; // what the entry says instead, for this investor
};

struct MenuWindow {
    const char* window;
    QList<Entry> entries;
};

class MenuCards : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (HasFatalFailure()) return;
        // The sandbox accounts of the investor's pairs, with their deposit addresses.
        const QMap<int, QString> keys = testing_support::addDemoSandboxAccounts(ex);
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            const QString list = platform::Config::current().text(QStringLiteral("sandbox/account%1_addresses").arg(it.key()), {});
            for (const QString& item : list.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QStringList f = item.split(QLatin1Char(':'));
                ex.exchange().addAddress(it.value(), f.value(0), f.value(1), f.value(2));
            }
        }
        // The automated-trading account takes deposits in BTC.
        ex.exchange().addAddress(keys[7], QStringLiteral("BTC"), QStringLiteral("bc1qdemo0automatedtrading"));
        // Every product requested.
        ASSERT_NO_FATAL_FAILURE(requestEveryProduct());
        logIn();
        // The exchange caches and the heartbeat's partner list are filled.
        ASSERT_TRUE(waitUntil([this] {
            const exchange::ExchangeCaches& caches = exchange::ExchangeCaches::current();
            return !caches.CurrencyList.snapshot()->isEmpty() && !caches.TickerList.snapshot()->isEmpty() &&
                   !state.PartnerList.snapshot()->isEmpty();
        }));
    }

    // The caption of an entry: a clickable label with that text (and name)
    // that a picture forwards its clicks to.
    static platform::ClickLabel* captionOf(QWidget* window, const Entry& e) {
        for (platform::PictureLabel* picture : window->findChildren<platform::PictureLabel*>()) {
            platform::ClickLabel* caption = picture->caption();
            if (caption && caption->text() == QLatin1String(e.caption) &&
                (!*e.label || caption->objectName() == QLatin1String(e.label)))
                return caption;
        }
        return nullptr;
    }
    static platform::PictureLabel* pictureOf(QWidget* window, platform::ClickLabel* caption) {
        for (platform::PictureLabel* picture : window->findChildren<platform::PictureLabel*>())
            if (picture->caption() == caption) return picture;
        return nullptr;
    }
    // The front card of the panel that holds `card`.
    static QWidget* frontOf(QWidget* card) {
        auto* panel = card ? qobject_cast<QStackedWidget*>(card->parentWidget()) : nullptr;
        return panel ? panel->currentWidget() : nullptr;
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

    // Whether `name` shows or was shown modally since `modalsBefore`.
    bool opened(const QString& name, qsizetype modalsBefore) const {
        if (modals.mid(modalsBefore).contains(name)) return true;
        QWidget* w = platform::forms().byName(name);
        return w && w->isVisible();
    }
    static void closeWindow(const QString& name) {
        if (QWidget* w = platform::forms().byName(name)) w->hide();
    }

    void checkMenu(const MenuWindow& m) {
        SCOPED_TRACE(m.window);
        QWidget* window = platform::forms().byName(QString::fromLatin1(m.window));
        ASSERT_NE(window, nullptr);
        window->show();
        settle();
        // The entry that moves the panel away before each click: the first
        // other entry with a card.
        const auto elsewhere = [&](const Entry& e) -> const Entry* {
            for (const Entry& other : m.entries)
                if (&other != &e && *other.card && qstrcmp(other.card, e.card) != 0) return &other;
            return nullptr;
        };
        for (const Entry& e : m.entries) {
            SCOPED_TRACE(e.caption);
            platform::ClickLabel* caption = captionOf(window, e);
            ASSERT_NE(caption, nullptr);
            platform::PictureLabel* picture = pictureOf(window, caption);
            ASSERT_NE(picture, nullptr);
            const Entry* away = elsewhere(e);
            ASSERT_NE(away, nullptr);
            QWidget* awayCard = window->findChild<QWidget*>(QString::fromLatin1(away->card));
            ASSERT_NE(awayCard, nullptr) << away->card;
            for (QWidget* target : {static_cast<QWidget*>(caption), static_cast<QWidget*>(picture)}) {
                SCOPED_TRACE(target == caption ? "caption" : "picture");
                click(captionOf(window, *away));
                settle();
                ASSERT_EQ(frontOf(awayCard), awayCard) << "the panel did not move to " << away->card;
                const qsizetype said = fakes().dialogs.texts().size(), modalsBefore = modals.size();
                click(target);
                settle();
                EXPECT_EQ(fakes().dialogs.texts().mid(said),
                          *e.refusal ? QStringList{QString::fromLatin1(e.refusal)} : QStringList());
                if (*e.card) {
                    // (A page made when its entry is first chosen exists from then on.)
                    QWidget* card = window->findChild<QWidget*>(QString::fromLatin1(e.card));
                    ASSERT_NE(card, nullptr) << e.card;
                    QWidget* front = frontOf(card);
                    EXPECT_EQ(front, card) << "front: " << (front ? front->objectName().toStdString() : "none");
                } else {
                    EXPECT_EQ(frontOf(awayCard), awayCard);
                }
                if (*e.opens) {
                    EXPECT_TRUE(opened(QString::fromLatin1(e.opens), modalsBefore)) << e.opens;
                    closeWindow(QString::fromLatin1(e.opens));
                }
            }
        }
        window->hide();
    }

    // Each tab shows its page when its tab is clicked.
    void checkTabs(const char* windowName) {
        SCOPED_TRACE(windowName);
        QWidget* window = platform::forms().byName(QString::fromLatin1(windowName));
        ASSERT_NE(window, nullptr);
        window->show();
        settle();
        auto* tabs = window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        ASSERT_NE(tabs, nullptr);
        QTabBar* bar = tabs->tabBar();
        for (int pass = 0; pass < 2; ++pass)
            for (int i = tabs->count() - 1; i >= 0; --i) {
                SCOPED_TRACE(tabs->tabText(i).toStdString());
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                settle();
                EXPECT_EQ(tabs->currentWidget(), tabs->widget(i));
            }
        window->hide();
    }
};

TEST_F(MenuCards, EveryEntryBringsItsCardToTheFront) {
    const QList<MenuWindow> windows = {
        {"Form94",
         {{"New payment", "Card1"},
          {"Payment templates", "Card3"},
          {"Standing orders", "Card4"},
          {"New encashment", "Card6"},
          {"Encashment templates", "Card7"},
          {"Standing encashments", "Card8"},
          {"For signature", "Card2"},
          {"History", "Card5"},
          {"Trader", "Card14"},
          {"Autotrade deposits", "Card13"},
          {"Balance", "Card9"},
          {"Crypto deposit", "Card12"},
          {"EUR deposit", "Card11"},
          {"Monthly fee", "Card10"}}},
        {"Form112",
         {{"Trader", "Card1"},
          {"Balance", "CardBalance"},
          {"Open orders", "CardOrders"},
          {"Open deposits", "CardDeposits"},
          {"Crypto", "CardCrypto"},
          {"EUR", "CardEur"},
          {"Open withdrawals", "CardWithdrawals"}}},
        {"Form126",
         {{"Trader", "Card1"},
          {"Balance", "CardBalance"},
          {"Open orders", "CardOrders"},
          {"Deposits", "CardDeposits"},
          {"Crypto", "CardCrypto"},
          {"EUR", "CardEur"},
          {"Withdrawals", "CardWithdrawals"}}},
        {"Form136",
         {{"Trader", "Card7"},
          {"Balance", "CardBalance"},
          {"Deposits", "CardDeposits"},
          {"Crypto", "CardCrypto"},
          {"EUR", "CardEur"},
          {"Withdrawals", "CardWithdrawals"},
          {"Monthly fee", "Card6"}}},
        {"Form74",
         {{"Deposit", "DepositInstructionsCard"},
          {"Preview", "DepositPreviewCard", "", "Label2"},
          {"Withdraw", "", "Form52"},
          {"Preview", "WithdrawalPreviewCard", "", "Label5"},
          {"Balance", "BalanceCard"},
          {"Fiat chart", "FiatChartCard"},
          {"Settings", "SettingsCard"},
          {"Fees", "FeesCard"}}},
        {"Form102",
         {{"Investment strategy", "Frame411"},
          {"Initial investment", "Frame421"},
          {"Options", "Frame471"},
          {"Cryptocurrencies", "Frame631"},
          {"Deposit", "Frame381"},
          {"Preview", "Frame401", "", "Label7"},
          {"Withdraw", "", "Form52"},
          {"Preview", "Frame441", "", "Label2"},
          {"Referal program", "", "Form69"}}},
        {"Form93",
         {{"Partners", "PartnersList"},
          {"New", "NewPartner"},
          {"Requests for me", "RequestsForMe"},
          {"My requests", "Myrequest"},
          {"Invite friend", "InviteFriend"}}},
        {"Form51", {{"Blockchain fees", "Card1"}, {"Recommended", "Card2"}, {"Quillmont fees", "Card3"}}},
        {"Form161", {{"All activity", "Card1"}, {"Login activity", "Card2"}}},
        {"Form7",
         {{"Profile", "Frame81"},
          {"Change PIN code", "Frame701"},
          {"Change password", "Frame121"},
          // A verified investor is told so.
          {.caption = "Identity verification",
           .card = "",
           .refusal = "Your identity verification request has been approved. No further activity required"},
          {"Camera test", "Frame1672"},
          {"About Quillmont", "Frame321"}}},
    };
    for (const MenuWindow& m : windows) checkMenu(m);
}

TEST_F(MenuCards, EveryTabShowsItsPage) {
    for (const char* window : {"Form80", "Form6"}) checkTabs(window);
}

} // namespace
} // namespace apptest
