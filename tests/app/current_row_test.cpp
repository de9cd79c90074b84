// Every grid and list whose panel shows its selected row, moved by the
// investor's keys (or the window's own movement commands): the demo investor
// signs in, opens each window as he does, clicks one row to see what its
// panel shows, clicks another, then moves back to the first by keys. The
// panel must show the row the keys reached, and a command that writes
// (delete, update, the partner's right to encash, the savings plan) must
// write that row: the rows are read before and after, value and typeof(),
// and only the row shown has changed.
#include "journeys_fixture.h"

#include "analytics/automated_trading_options_window.h"
#include "analytics/automated_trading_window.h"
#include "analytics/at_deposit_preview_page.h"
#include "analytics/at_withdrawal_preview_page.h"
#include "analytics/coin_list_page.h"
#include "analytics/recommended_currencies_window.h"
#include "analytics/screen_layout_toolbar_window.h"
#include "analytics/tax_advisor_window.h"
#include "analytics/watched_positions_window.h"
#include "consumer_account/consumer_account_window.h"
#include "consumer_account/for_signature_card.h"
#include "consumer_account/history_card.h"
#include "consumer_account/standing_orders_card.h"
#include "consumer_account/template_cards.h"
#include "core/cipher.h"
#include "core/investor.h"
#include "core/memo_text.h"
#include "core/schema.h"
#include "devdb/seed.h"
#include "exchange/quillmont_api.h"
#include "funds/address_book_window.h"
#include "funds/blockchain_fees_window.h"
#include "funds/crypto_deposit_window.h"
#include "funds/deposit_addresses_window.h"
#include "consumer_account/deposit_cards.h"
#include "funds/withdrawal_window.h"
#include "onboarding/legislative_toolbar_window.h"
#include "products/account_cards.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/deposit_distribution_window.h"
#include "products/partner_balances_window.h"
#include "products/partner_requests_window.h"
#include "products/partners_window.h"
#include "products/regular_saving_panels.h"
#include "products/regular_saving_settings_window.h"
#include "products/partner_account_window.h"
#include "products/safe_box_window.h"
#include "products/regular_saving_window.h"
#include "shell/history_window.h"
#include "shell/messages_window.h"
#include "shell/product_menu_windows.h"
#include "shell/public_chat_window.h"
#include "shell/utilities_toolbar_window.h"
#include "trading/free_trading_window.h"
#include "trading/quick_trade_frame.h"
#include "trading/holdings_window.h"
#include "shell/accounts_overview_window.h"
#include "sandbox_exchange/sandbox_server.h"
#include "support/window_input.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>
#include <memory>
#include <optional>

namespace apptest {
namespace {

using testing_support::click;
using testing_support::retype;
using testing_support::Stored;
using testing_support::StoredRow;
using testing_support::tick;

// One grid or list and what the investor does with it.
struct GridCase {
    QString name;
    // Opens the window as the investor does and hands its grid to `check`
    // once its rows are there (from inside the window's modal run for a
    // modal window).
    std::function<void(const std::function<void(QAbstractItemView*)>& check)> open;
    // What the panel shows.
    std::function<QString()> panel;
    // The row the investor clicks first and the row he then moves to (the
    // first two rows unless given).
    std::function<std::pair<int, int>(QAbstractItemView*)> rows;
    // The move to the second row (keys unless given); true when the input arrived.
    std::function<bool(QAbstractItemView*, int from, int to)> move;
    // A command acting on the row shown, the rows it may write (by key), the
    // key a grid row names, and the rows expected after it from those before
    // and the key of the row shown.
    std::function<void()> command;
    std::function<Rows()> stored;
    std::function<QString(QAbstractItemView*, int row)> key;
    std::function<Rows(Rows before, const QString& shown)> expected;
};

// The rows expected after a delete of the row shown.
Rows withoutShown(Rows before, const QString& shown) {
    before.erase(shown);
    return before;
}

QString texts(std::initializer_list<const QLabel*> labels) {
    QStringList out;
    for (const QLabel* l : labels) out << (l->isVisibleTo(l->window()) ? l->text() : QString());
    return out.join(QLatin1Char('|'));
}

// A followed view by the names of its window, the named widgets it lies in
// and its own ("Form94.Card5.StringGrid1").
QString listPath(const QWidget* view) {
    QStringList names;
    for (const QWidget* w = view; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (!w->objectName().isEmpty() || w == view) names.prepend(w->objectName());
    return names.join(QLatin1Char('.'));
}

// A followed list by its code: one component in several windows (a product
// account's cards, the quick-trade frame, the savings plan's coin list, a
// withdrawal's address-book card) is one list, walked in one of them; any
// other list by its window and view.
QString listName(const QAbstractItemView* view) {
    const QWidget* window = view->window();
    const account::AccountCards* cards = nullptr;
    if (const auto* account = dynamic_cast<const PartnerAccountWindow*>(window)) cards = account->cards;
    if (const auto* box = dynamic_cast<const TForm136*>(window)) cards = box->cards;
    if (cards) {
        const std::pair<const QTableWidget*, const char*> roles[] = {
            {cards->StringGrid2, "balances"},         {cards->ordersGrid, "open orders"},
            {cards->openDepositsGrid, "open deposits"}, {cards->openWithdrawalsGrid, "open withdrawals"},
            {cards->closedDepositsGrid, "closed deposits"}, {cards->closedWithdrawalsGrid, "closed withdrawals"}};
        for (const auto& [grid, role] : roles)
            if (grid && grid == view) return QStringLiteral("account cards: ") + QLatin1String(role);
    }
    for (const QWidget* w = view->parentWidget(); w && w != window; w = w->parentWidget())
        if (const auto* frame = qobject_cast<const TFrame162*>(w))
            return frame->StringGrid1 == view ? QStringLiteral("quick-trade frame: open orders") : QStringLiteral("quick-trade frame: markets");
    const RegularSavingPlanPanel* plan = nullptr;
    if (const auto* rs = dynamic_cast<const TForm74*>(window)) plan = rs->plan;
    if (const auto* settings = dynamic_cast<const TForm72*>(window)) plan = settings->plan;
    if (plan && plan->coinList == view) return QStringLiteral("savings plan: coins");
    if (const auto* withdrawal = dynamic_cast<const WithdrawalWindow*>(window);
        withdrawal && withdrawal->bookCard && withdrawal->bookCard->isAncestorOf(view))
        return QStringLiteral("withdrawal: address book");
    return listPath(view);
}

QString gridTexts(const QTableWidget* grid) {
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c) out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out.join(QLatin1Char('|'));
}

class CurrentRows : public Journeys {
protected:
    // The rows of `table` that `where` selects, by id: the id and `columns`.
    Rows byId(const QString& table, const QString& columns, const QString& where, const QVariantList& values) {
        Rows out;
        for (StoredRow row : testing_support::storedRows(fixture.open(), table, QStringLiteral("id,") + columns, where, values)) {
            const QString id = row.takeFirst().value;
            out[id] = row;
        }
        return out;
    }
    // Every row of `table` by id, each column as stored.
    Rows everyRow(const QString& table) {
        QSqlQuery q(fixture.open());
        EXPECT_TRUE(q.exec(QStringLiteral("select * from %1 where 0=1").arg(table))) << table.toStdString();
        QStringList columns;
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            if (record.fieldName(i).compare(QLatin1String("id"), Qt::CaseInsensitive) != 0) columns << record.fieldName(i);
        return byId(table, columns.join(QLatin1Char(',')), {}, {});
    }
    qint64 idOf(const QString& table, const QString& where, const QVariantList& values) {
        const QList<StoredRow> rows = testing_support::storedRows(fixture.open(), table, QStringLiteral("id"), where, values);
        return rows.isEmpty() ? -1 : rows.first().value(0).value.toLongLong();
    }

    // Every window but the main window and the hub goes; the hub shows.

    // A click on the row's first shown cell.
    static bool clickAt(QAbstractItemView* view, int row, const std::source_location& where = std::source_location::current()) {
        int column = 0;
        if (auto* table = qobject_cast<QTableWidget*>(view))
            while (column < table->columnCount() && table->isColumnHidden(column)) ++column;
        return testing_support::clickIndex(view, view->model()->index(row, column), where);
    }
    static bool byKeys(QAbstractItemView* view, int from, int to) {
        for (int r = from; r != to; r += to > from ? 1 : -1)
            if (!testing_support::key(view, to > from ? Qt::Key_Down : Qt::Key_Up)) return false;
        return true;
    }

    // The case's steps on its grid: the panel of the row to reach, the panel
    // of the row clicked (another), the move, the panel; then the command and
    // the rows it wrote.
    void check(const GridCase& c, QAbstractItemView* view) {
        const auto [from, to] = c.rows ? c.rows(view) : std::pair{0, 1};
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        ASSERT_GT(view->model()->rowCount(), std::max(from, to)) << "too few rows";
        ASSERT_TRUE(clickAt(view, to));
        ASSERT_TRUE(waitUntil([&] { return !c.panel().isEmpty(); }, 10000));
        settle();
        const QString reached = c.panel();
        ASSERT_TRUE(clickAt(view, from));
        ASSERT_TRUE(waitUntil([&] { return c.panel() != reached; }, 10000)) << "the panel shows one text for both rows: "
                                                                           << reached.toStdString();
        settle();
        const QString clicked = c.panel();
        ASSERT_TRUE(c.move ? c.move(view, from, to) : byKeys(view, from, to));
        waitUntil([&] { return c.panel() == reached; }, 10000);
        settle();
        EXPECT_EQ(view->currentIndex().row(), to);
        EXPECT_EQ(c.panel(), reached) << "the panel still shows the row clicked: " << clicked.toStdString();
        if (!c.command) return;
        const QString shown = c.key(view, view->currentIndex().row());
        const Rows before = c.stored();
        ASSERT_TRUE(before.count(shown)) << shown.toStdString() << " is not among the rows read:\n" << describe(before);
        c.command();
        settle();
        const Rows after = c.stored();
        const Rows expected = c.expected(before, shown);
        EXPECT_TRUE(after == expected) << "after the command:\n"
                                       << describe(after) << "\nexpected (only " << shown.toStdString() << " written):\n"
                                       << describe(expected);
    }

    // Runs each case on a hub with no other window.
    void runAll(const QList<GridCase>& cases) {
        for (const GridCase& c : cases) {
            SCOPED_TRACE(c.name.toStdString());
            onlyHub();
            bool checked = false;
            c.open([&](QAbstractItemView* view) {
                checked = true;
                ASSERT_NE(view, nullptr);
                check(c, view);
            });
            EXPECT_TRUE(checked) << "the grid never came / " << said();
        }
        onlyHub();
    }

    QString investorKey() { return investor::investorKey(*running->Investor.snapshot()); }

    // The list the exchange last answered to the account of `apiKey` for GET `relative`.
    QJsonArray lastList(const QString& relative, const QString& apiKey) const {
        const QList<testing_support::SandboxRequest> all = ex.requests();
        for (auto it = all.crbegin(); it != all.crend(); ++it)
            if (it->method == "GET" && it->path == ex.path(relative) && it->header("Api-Key") == apiKey.toLatin1())
                return QJsonDocument::fromJson(it->answer).array();
        ADD_FAILURE() << "no answer for " << relative.toStdString();
        return {};
    }
    // The exchange's next answers for GET `relative`: `list`.
    void answerList(const QString& relative, const QJsonArray& list) {
        testing_support::SandboxTrap trap = testing_support::SandboxTrap::answer(200, QJsonDocument(list).toJson(QJsonDocument::Compact));
        trap.method = "GET";
        ex.setTrap(ex.path(relative), trap);
    }
    // The deposit-distribution toolbar's "Balance", which opens the account
    // window; `inside` runs in its modal loop (ddAccount while it runs).
    void onDistributionAccount(const std::function<void(TForm126*)>& inside) {
        bool ran = false;
        onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
            ran = true;
            ddAccount = static_cast<TForm126*>(d);
            settle();
            inside(ddAccount);
            ddAccount = nullptr;
            tradeFrame = nullptr;
            return int(QDialog::Rejected);
        };
        onDistributionToolbar([&](TForm121* toolbar) { EXPECT_TRUE(click(toolbar->BalanceEntry.caption)); });
        onModal.erase(QStringLiteral("Form126"));
        EXPECT_TRUE(ran) << said();
    }
    // Two more open orders on the deposit-distribution account (its Trader
    // card and its Open orders card each cancel one).
    void addDistributionOrders() {
        for (const char* market : {"ADA-BTC", "DOT-BTC"}) {
            sandbox::OrderSeed seed;
            seed.market = QString::fromLatin1(market);
            seed.direction = QStringLiteral("SELL");
            seed.quantity = Decimal(50);
            seed.limit = *Decimal::parse(QStringLiteral("0.00002"));
            seed.createdAt = ex.exchange().now();
            ASSERT_FALSE(ex.exchange().addOrder(keys[4], seed).isEmpty());
        }
    }
    // The ids of the open orders of the account `account` as the exchange lists them.
    QStringList openOrderIds(int account) {
        QStringList ids;
        for (const QJsonValue& o : ex.exchange().openOrders(keys[account])) ids << o.toObject().value(QStringLiteral("id")).toString();
        return ids;
    }
    // The paths of the DELETE requests the exchange received since request number `from`.
    QStringList deletesSince(qsizetype from) const {
        QStringList paths;
        for (const auto& r : ex.requests().mid(from))
            if (r.method == "DELETE") paths << r.path;
        return paths;
    }

    // "Cancel selected open order" on free trading (account 1), on the
    // quick-trade frame of the deposit-distribution account and on its
    // open-orders card (account 4): each opens its list as the investor does
    // and hands over the grid, the list's refresh and the command (from
    // inside the window's modal run).
    struct CancelCase {
        QString name;
        int account;
        std::function<void(const std::function<void(QTableWidget*, const std::function<void()>& refresh, QWidget* cancel)>&)> open;
    };
    QList<CancelCase> cancelCases() {
        const auto ddAccountCase = [this](account::Entry entry) {
            return [this, entry](const auto& check) {
                ASSERT_NO_FATAL_FAILURE(onDistributionAccount([&](TForm126* account) {
                    ASSERT_TRUE(click(account->entry(entry).caption));
                    if (entry == account::Entry::Trader) {
                        TFrame162* frame = account->Frame1601;
                        ASSERT_TRUE(waitUntil([&] { return frame->StringGrid1->isVisible() && frame->StringGrid1->rowCount() >= 2; }, 20000));
                        check(frame->StringGrid1, [&] { timerFires(frame->Timer2); }, frame->cancelEntry.caption);
                        return;
                    }
                    account::AccountCards* cards = account->cards;
                    ASSERT_TRUE(waitUntil([&] { return cards->ordersGrid->isVisible() && cards->ordersGrid->rowCount() >= 2; }, 20000));
                    ASSERT_TRUE(tick(cards->ordersAuto));
                    check(cards->ordersGrid, [&] { timerFires(cards->Timer1); }, cards->cancelOrderCommand);
                }));
            };
        };
        return {
            {QStringLiteral("free trading"), 1,
             [this](const auto& check) {
                 auto* daily = platform::forms().get<TForm133>();
                 auto* ft = platform::forms().get<TForm77>();
                 ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
                 ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->StringGrid1->rowCount() >= 2; }, 20000)) << said();
                 settle();
                 check(ft->StringGrid1, [&] { timerFires(ft->Timer2); }, ft->cancelOrder.caption);
             }},
            {QStringLiteral("quick-trade frame"), 4, ddAccountCase(account::Entry::Trader)},
            {QStringLiteral("account open orders"), 4, ddAccountCase(account::Entry::OpenOrders)},
        };
    }

    TForm126* ddAccount = nullptr;     // the deposit-distribution account while it runs
    TFrame162* tradeFrame = nullptr;   // its Trader card's frame
    TForm80* holdingsShown = nullptr;  // the free-trading balance window while it runs
};

TEST_F(CurrentRows, EveryPanelFollowsItsRowMovedByKeysAndItsCommandWritesThatRow) {
    const auto table = [](const char* logical) { return db::Schema::physicalName(QString::fromLatin1(logical)); };
    const auto E = [](const QString& plain) { return Encipher(plain); };
    const QString demoLogin = E(QStringLiteral("demo"));

    // A second standing order, standing encashment and encashment template
    // (copies of the demo's one, another amount), and two received messages
    // and two chat lines of different authors.
    const QString orders = table("CAWithdrawal");
    const qint64 standingOrder = idOf(orders, QStringLiteral("c17=?"), {E(QStringLiteral("Invoice 1007"))});
    const qint64 standingEncashment = idOf(orders, QStringLiteral("c17=?"), {E(QStringLiteral("Invoice 1008"))});
    ASSERT_GT(standingOrder, 0);
    ASSERT_GT(standingEncashment, 0);
    copyRow(orders, standingOrder, {{QStringLiteral("c17"), E(QStringLiteral("Invoice 1107"))}, {QStringLiteral("c41"), E(QStringLiteral("0.03"))}});
    copyRow(orders, standingEncashment, {{QStringLiteral("c17"), E(QStringLiteral("Invoice 1108"))}, {QStringLiteral("c41"), E(QStringLiteral("30"))}});
    const qint64 encashTemplate = idOf(table("CAEncashTemplates"), QStringLiteral("c1=?"), {demoLogin});
    ASSERT_GT(encashTemplate, 0);
    copyRow(table("CAEncashTemplates"), encashTemplate,
            {{QStringLiteral("c15"), E(QStringLiteral("Pocket money"))}, {QStringLiteral("c3"), E(QStringLiteral("0.002"))},
             {QStringLiteral("c11"), E(QStringLiteral("Pocket money"))}});

    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    // A second BTC entry of the demo's address book (the withdrawal's book card lists a coin's entries).
    run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8) values (?,?,?,?,?,?,?,?)").arg(table("AddressBook")),
        {running->Investor.snapshot()->login, E(QStringLiteral("Lukas")), E(QStringLiteral("Vogel")), QString(),
         E(QStringLiteral("BTC")), E(QStringLiteral("bc1qlukasvogel0sandbox00000000000000000")), QString(), QString()});
    const QString tr = running->sc.snapshot()->TR;
    const QString me = investorKey();
    const QString messagesTable = table("Messages");
    for (const auto& [subject, body] : {std::pair{"Invoice", "The invoice is paid"}, std::pair{"Rent", "The rent is due"}}) {
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c8,c12,c14,c15,c16,c17,c18) values (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                .arg(messagesTable),
            {QStringLiteral("2_paula"), me, E(QStringLiteral("12.12.2026")), E(QStringLiteral("10:00:00")),
             E(QString::fromLatin1(subject)), EncodeWideString(QString::fromLatin1(body)), tr, tr, E(QStringLiteral("Paula")),
             E(QStringLiteral("Partner")), E(QStringLiteral("Demo")), E(QStringLiteral("Investor")), QString()});
        run(QStringLiteral("update %1 set c19=id where id=?").arg(messagesTable), {maxId(messagesTable)});
    }
    const QString chat = table("PublicChat");
    for (const auto& [text, code, nick] : {std::tuple{"Good morning", "DEMO0001", "Demo"}, std::tuple{"Hello", "PAULA001", "Paula"}})
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(chat),
            {E(QStringLiteral("12.12.2026")), E(QStringLiteral("10:00:00")), E(QStringLiteral("demo")), E(QString::fromLatin1(text)),
             QString::fromLatin1(code), E(QString::fromLatin1(nick))});

    platform::Forms& forms = platform::forms();
    auto* partners = forms.get<TForm93>();
    auto* utilities = forms.get<TForm141>();
    auto* book = forms.get<TForm158>();
    auto* fees = forms.get<TForm51>();
    auto* messages = forms.get<TForm34>();
    auto* publicChat = forms.get<TForm140>();
    auto* ca = forms.get<TForm94>();
    auto* daily = forms.get<TForm133>();
    auto* investment = forms.get<TForm132>();
    auto* ft = forms.get<TForm77>();
    auto* rs = forms.get<TForm74>();
    auto* at = forms.get<TForm6>();
    auto* watched = forms.get<TForm36>();
    auto* legislative = forms.get<TForm120>();
    auto* tax = forms.get<TForm151>();
    using consumer_account::Entry;
    TFrame162* quickTrade = nullptr;
    WithdrawalWindow* withdrawal = nullptr;

    // Shown, with its grid's rows there.
    const auto ready = [this](QWidget* window, QAbstractItemView* view, int rows = 2) {
        EXPECT_TRUE(waitUntil([&] { return window->isVisible() && view->isVisible() && view->model()->rowCount() >= rows; }, 20000))
            << window->objectName().toStdString() << " shows " << view->model()->rowCount() << " rows / " << said();
        settle();
        return window->isVisible() && view->model()->rowCount() >= rows ? view : nullptr;
    };
    const auto openConsumerAccount = [&] {
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
    };
    // The deposit-distribution toolbar's "Balance", which opens the account
    // window the Form126 handler set looks at; both handlers go afterwards.
    const auto openDepositDistributionAccount = [&] {
        onModal[QStringLiteral("Form121")] = [&](QDialog* d) {
            auto* toolbar = static_cast<TForm121*>(d);
            EXPECT_TRUE(waitUntil([toolbar] { return toolbar->BalanceEntry.caption->isEnabled(); }, 20000)) << said();
            EXPECT_TRUE(click(toolbar->BalanceEntry.caption));
            if (toolbar->isVisible()) click(toolbar->CloseEntry.caption);
            return int(QDialog::Rejected);
        };
        auto* business = forms.get<TForm134>();
        openFromMenu(&TForm73::businessSolutions, business, business->depositDistribution);
        onModal.erase(QStringLiteral("Form121"));
        onModal.erase(QStringLiteral("Form126"));
    };
    // The address book's other addresses, and the investor's stored entries.
    const auto otherAddresses = [&](const auto& check) {
        ASSERT_NO_FATAL_FAILURE(openAddressBook());
        ASSERT_TRUE(click(book->otherAddresses.caption));
        check(ready(book, book->StringGrid2));
    };
    const auto addressBookRows = [&] {
        return byId(table("AddressBook"), QStringLiteral("c1,c2,c3,c4,c5,c6,c7,c8"), QStringLiteral("c1=?"),
                    {running->Investor.snapshot()->login});
    };
    // A list card of the consumer account, its grid once its worker filled it.
    const auto caCard = [&](Entry entry, auto* card, QTableWidget* grid) {
        return [&, entry, card, grid](const std::function<void(QAbstractItemView*)>& check) {
            ASSERT_NO_FATAL_FAILURE(openConsumerAccount());
            ASSERT_NO_FATAL_FAILURE(listedAfter(ca->entry(entry).caption, card));
            check(ready(ca, grid));
        };
    };
    const auto linesOf = [](QLabel* const (&lines)[13]) {
        QStringList out;
        for (QLabel* l : lines) out << (l->isVisibleTo(l->window()) ? l->text() : QString());
        return out.join(QLatin1Char('|'));
    };
    const auto idCell = [](QAbstractItemView* view, int row) {
        const QTableWidgetItem* item = static_cast<QTableWidget*>(view)->item(row, 0);
        return item ? item->text() : QString();
    };
    // The delete of a list card: its reload has come once the command is done.
    const auto deleteOnCard = [&](auto* card) {
        return [&, card] { ASSERT_NO_FATAL_FAILURE(listedAfter(card->deleteSelected.caption, card)); };
    };
    const QString caColumns = QStringLiteral("c1,c2,c10,c17,c19,c20,c41");
    const auto caRows = [&] { return byId(orders, caColumns, {}, {}); };
    const QString templateColumns = QStringLiteral("c1,c2,c3,c15,c16");

    const QList<GridCase> cases{
        // Partners: "Can encash" stores the right of the partner the panel shows.
        {QStringLiteral("partners"),
         [&](const auto& check) {
             ASSERT_TRUE(click(hub->partners.caption));
             ASSERT_TRUE(waitUntil([&] { return partners->runningWorkers() == 0; }, 20000));
             check(ready(partners, partners->StringGrid1));
         },
         [&] { return partners->Edit3->text() + (partners->CheckBox3->isChecked() ? QStringLiteral(" can encash") : QString()); },
         [&](QAbstractItemView*) {
             // Oskar (his right unticked) reached from Paula.
             QTableWidget* grid = partners->StringGrid1;
             for (int r = 0; r < grid->rowCount(); ++r)
                 if (grid->item(r, 3) && grid->item(r, 3)->text() == QLatin1String("false")) return std::pair{r == 0 ? 1 : r - 1, r};
             return std::pair{-1, -1};
         },
         {},
         [&] { ASSERT_TRUE(tick(partners->CheckBox3)); },
         [&] { return byId(table("Partners"), QStringLiteral("c1,c2,c3,c4,c5"), QStringLiteral("c3=?"), {demoLogin}); },
         idCell,
         [&](Rows rows, const QString& shown) {
             rows[shown][3] = Stored::text(tr);
             return rows;
         }},
        // Address book, own addresses: "Details".
        {QStringLiteral("own addresses"),
         [&](const auto& check) {
             ASSERT_NO_FATAL_FAILURE(openAddressBook());
             check(ready(book, book->StringGrid1));
         },
         [&] { return book->Memo1->toPlainText(); }},
        // Address book, other addresses: "Update" writes the update form
        // (the entry shown, a notice typed) over the entry shown.
        {QStringLiteral("address book update"),
         otherAddresses,
         [&] { return book->Memo2->toPlainText(); },
         [](QAbstractItemView*) { return std::pair{1, 2}; },
         {},
         [&] {
             ASSERT_TRUE(click(book->updateSwitch.caption));
             ASSERT_TRUE(testing_support::retype(book->edits[14], QStringLiteral("Checked by keys")));
             ASSERT_TRUE(click(book->updateCommand.caption));
         },
         addressBookRows,
         idCell,
         [&](Rows rows, const QString& shown) {
             rows[shown][7] = Stored::text(E(QStringLiteral("Checked by keys")));
             return rows;
         }},
        // ... "Delete" removes the entry shown.
        {QStringLiteral("address book delete"),
         otherAddresses,
         [&] { return book->Memo2->toPlainText(); },
         [](QAbstractItemView*) { return std::pair{2, 3}; },
         {},
         [&] { ASSERT_TRUE(click(book->deleteCommand.caption)); },
         addressBookRows,
         idCell, withoutShown},
        // Blockchain fees: the coin's fee, minimum and the selector.
        {QStringLiteral("blockchain fees"),
         [&](const auto& check) {
             ASSERT_TRUE(click(hub->utilities.caption));
             ASSERT_TRUE(click(utilities->Fees.caption));
             ASSERT_TRUE(waitUntil([&] { return fees->isVisible(); }, 20000));
             ASSERT_TRUE(click(fees->menu.entries[0].caption));  // "Blockchain fees"
             check(ready(fees, fees->StringGrid1));
         },
         [&] { return texts({fees->Label3, fees->Label4}) + QLatin1Char('|') + fees->ComboBox1->currentText(); }},
        // Messages: "Delete" removes the thread the reading pane shows.
        {QStringLiteral("messages"),
         [&](const auto& check) {
             ASSERT_TRUE(click(hub->messages.caption));
             check(ready(messages, messages->ListBox1));
         },
         [&] { return messages->Label3->text() + QLatin1Char('|') + messages->Memo1->toPlainText(); },
         {},
         {},
         [&] { ASSERT_TRUE(click(messages->deleteCmd)); },
         [&] { return byId(messagesTable, QStringLiteral("c1,c2,c5,c6,c12,c19"), QStringLiteral("c2=?"), {me}); },
         [&](QAbstractItemView*, int row) { return QString::number(messages->listRows().value(row).id); },
         withoutShown},
        // Public chat: the author of the selected message.
        {QStringLiteral("public chat"),
         [&](const auto& check) {
             ASSERT_TRUE(click(hub->Image14));
             check(ready(publicChat, publicChat->ControlList1));
         },
         [&] { return publicChat->Label5->text() + QLatin1Char('|') + publicChat->Label10->text(); },
         [](QAbstractItemView* view) {
             const int last = view->model()->rowCount() - 1;
             return std::pair{last, last - 1};
         }},
        // Consumer account: "Delete selected" of each list card removes the row shown.
        {QStringLiteral("for signature"), caCard(Entry::ForSignature, ca->forSignature, ca->forSignature->StringGrid1),
         [&] {
             auto* f = ca->forSignature;
             return texts({f->Label41, f->Label21, f->Label22, f->Label23, f->Label24, f->Label25});
         },
         {}, {}, deleteOnCard(ca->forSignature), caRows, idCell, withoutShown},
        {QStringLiteral("payment templates"), caCard(Entry::PaymentTemplates, ca->paymentTemplates, ca->paymentTemplates->grid),
         [&] { return linesOf(ca->paymentTemplates->lines); }, {}, {}, deleteOnCard(ca->paymentTemplates),
         [&] { return byId(table("CATemplates"), templateColumns, QStringLiteral("c1=?"), {demoLogin}); }, idCell, withoutShown},
        {QStringLiteral("encashment templates"), caCard(Entry::EncashmentTemplates, ca->encashTemplates, ca->encashTemplates->grid),
         [&] { return linesOf(ca->encashTemplates->lines); }, {}, {}, deleteOnCard(ca->encashTemplates),
         [&] { return byId(table("CAEncashTemplates"), templateColumns, QStringLiteral("c1=?"), {demoLogin}); }, idCell,
         withoutShown},
        {QStringLiteral("standing orders"), caCard(Entry::StandingOrders, ca->standingOrders, ca->standingOrders->grid),
         [&] { return linesOf(ca->standingOrders->lines); }, {}, {}, deleteOnCard(ca->standingOrders), caRows, idCell, withoutShown},
        {QStringLiteral("standing encashments"),
         caCard(Entry::StandingEncashments, ca->standingEncashments, ca->standingEncashments->grid),
         [&] { return linesOf(ca->standingEncashments->lines); }, {}, {}, deleteOnCard(ca->standingEncashments), caRows, idCell,
         withoutShown},
        // ... and the balance card's coin.
        {QStringLiteral("consumer account balances"),
         [&](const auto& check) {
             ASSERT_NO_FATAL_FAILURE(openConsumerAccount());
             ASSERT_TRUE(click(ca->entry(Entry::Balance).caption));
             check(ready(ca, ca->StringGrid6));
         },
         [&] { return ca->Label146->text(); }},
        // Free trading: the market the desk trades.
        {QStringLiteral("free-trading markets"),
         [&](const auto& check) {
             ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
             check(ready(ft, ft->ControlList1));
         },
         [&] { return ft->Label1->text(); }},
        // The quick-trade frame of the deposit-distribution account: its market.
        {QStringLiteral("quick-trade markets"),
         [&](const auto& check) {
             bool ran = false;
             onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
                 ran = true;
                 auto* account = static_cast<TForm126*>(d);
                 quickTrade = account->Frame1601;
                 EXPECT_TRUE(click(account->entry(account::Entry::Trader).caption));
                 check(ready(account, quickTrade->ControlList1));
                 return int(QDialog::Rejected);
             };
             ASSERT_NO_FATAL_FAILURE(openDepositDistributionAccount());
             EXPECT_TRUE(ran) << said();
         },
         [&] { return quickTrade ? quickTrade->Label1->text() : QString(); }},
        // The withdrawal's address-book card: the address and tag it sends to.
        {QStringLiteral("withdrawal address book"),
         [&](const auto& check) {
             bool ran = false;
             onModal[QStringLiteral("Form127")] = [&](QDialog* d) {
                 ran = true;
                 withdrawal = static_cast<WithdrawalWindow*>(d);
                 settle();
                 EXPECT_TRUE(click(withdrawal->addressBook.caption));
                 check(ready(withdrawal, withdrawal->bookCard->findChild<QTableWidget*>(QStringLiteral("StringGrid1"))));
                 return int(QDialog::Rejected);
             };
             onModal[QStringLiteral("Form126")] = [&](QDialog* d) {
                 auto* account = static_cast<TForm126*>(d);
                 account::AccountCards* cards = account->cards;
                 EXPECT_TRUE(click(account->entry(account::Entry::Balance).caption));
                 EXPECT_TRUE(waitUntil([&] { return cards->loadsRunning() == 0 && cards->StringGrid2->rowCount() > 0; }, 20000));
                 for (int r = 0; r < cards->StringGrid2->rowCount(); ++r)
                     if (cards->StringGrid2->item(r, 0) && cards->StringGrid2->item(r, 0)->text() == QLatin1String("BTC")) {
                         EXPECT_TRUE(testing_support::clickRow(cards->StringGrid2, r));
                     }
                 EXPECT_EQ(cards->Label11->text(), QStringLiteral("BTC"));
                 EXPECT_TRUE(click(cards->withdrawCommand)) << said();
                 enterCode(forms.get<TForm52>(), devdb::Demo().secondaryPassword);
                 EXPECT_TRUE(waitUntil([&] { return ran; }, 20000)) << said();
                 return int(QDialog::Rejected);
             };
             ASSERT_NO_FATAL_FAILURE(openDepositDistributionAccount());
             onModal.erase(QStringLiteral("Form127"));
             EXPECT_TRUE(ran) << said();
         },
         [&] { return withdrawal ? withdrawal->Edit1->text() + QLatin1Char('|') + withdrawal->Edit2->text() : QString(); }},
        // Regular savings: the coin "Add to portfolio" adds, stored by "Update".
        {QStringLiteral("regular-savings coins"),
         [&](const auto& check) {
             ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::investmentSolutions, investment, investment->regularSaving));
             ASSERT_TRUE(waitUntil([&] { return rs->isVisible(); }, 20000)) << said();
             ASSERT_TRUE(click(rs->settingsEntry.caption));
             ASSERT_TRUE(waitUntil([&] { return rs->plan->slotLabels[4]->text() == QLatin1String("SOL"); }, 20000))
                 << rs->plan->slotLabels[4]->text().toStdString();
             check(ready(rs, rs->plan->coinList));
         },
         [&] { return texts({rs->plan->details[0], rs->plan->details[1]}); },
         [&](QAbstractItemView* view) {
             // A coin outside the plan, reached from the row above or below.
             const QStringList plan{"ETH", "XRP", "ADA", "DOT", "SOL"};
             const int n = view->model()->rowCount();
             for (int r = 0; r < n; ++r)
                 if (!plan.contains(view->model()->index(r, 0).data().toString())) return std::pair{r + 1 < n ? r + 1 : r - 1, r};
             return std::pair{-1, -1};
         },
         {},
         [&] {
             ASSERT_TRUE(click(rs->plan->removeIcons[4]));
             ASSERT_TRUE(click(rs->plan->addEntry.caption));
             ASSERT_TRUE(click(rs->updateEntry.caption));
         },
         [&] {
             // The demo's plan: five coins, the currency and the amount.
             return Rows{{QStringLiteral("plan"), testing_support::storedRow(fixture.open(), table("Investors"),
                                                                             QStringLiteral("c105,c106,c107,c108,c109,c110,c111"),
                                                                             QStringLiteral("c1=?"), {demoLogin})}};
         },
         [](QAbstractItemView*, int) { return QStringLiteral("plan"); },
         [&](Rows rows, const QString&) {
             // The fifth coin is the coin shown.
             const QString coin = rs->plan->details[0]->text().section(QStringLiteral(" : "), 1);
             rows[QStringLiteral("plan")][4] = Stored::text(E(coin));
             return rows;
         }},
        // ... and the balance's coin history.
        {QStringLiteral("regular-savings balances"),
         [&](const auto& check) {
             ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::investmentSolutions, investment, investment->regularSaving));
             ASSERT_TRUE(waitUntil([&] { return rs->isVisible(); }, 20000)) << said();
             ASSERT_TRUE(click(rs->balanceEntry.caption));
             check(ready(rs, rs->balanceGrid));
         },
         [&] { return rs->historyTitle->text(); }},
        // Watched positions: the window's own "Next".
        {QStringLiteral("watched positions"),
         [&](const auto& check) {
             bool ran = false;
             onModal[QStringLiteral("Form36")] = [&](QDialog*) {
                 ran = true;
                 check(ready(watched, watched->ControlList1));
                 return int(QDialog::Rejected);
             };
             ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at));
             ASSERT_TRUE(click(at->Label26));
             onModal.erase(QStringLiteral("Form36"));
             EXPECT_TRUE(ran);
         },
         [&] {
             QStringList points;
             for (const QCPGraphData& p : *watched->DBChart1->graph(0)->data()) points << QString::number(p.value);
             return points.join(QLatin1Char(' '));
         },
         {},
         [&](QAbstractItemView*, int from, int to) { return to == from + 1 && click(watched->Next); }},
        // Tax advisor: the year's results.
        {QStringLiteral("tax years"),
         [&](const auto& check) {
             ASSERT_TRUE(click(hub->legislative.caption));
             ASSERT_TRUE(click(legislative->taxAdvisor.caption));
             check(ready(tax, tax->StringGrid1));
         },
         [&] { return gridTexts(tax->StringGrid2) + QLatin1Char('|') + tax->Label2->text(); }},
    };
    runAll(cases);
}

// Every list a follower serves, as the investor meets it: he chooses a row
// that is not the first; the list is shown again (another tab or card and
// back, the window opened again) with its read held, and he clicks a third
// row before the answer; the window is minimised and restored; the showing's
// read fails, he clicks a row and the window reads again (a refresh, a
// search, its timer). Each time the row he chose stays current, and the
// window's command acts on it (the desk's cancel, Holdings' Deposit and
// Withdraw, the address book's and the deposit addresses' Copy). The table
// is checked against the followers of the program's windows: a list it does
// not walk fails the test.
// Every grid that is read again while it shows (a window's timer, a worker,
// the heartbeat's pass) then: an entry comes above the row clicked (another
// client's partner or request, the exchange's new order, deposit or coin),
// the window refills; the rows come in another order, the window refills:
// each time the entry clicked is current and shown, wherever its row is now.
// Then the entry goes: after the next refill no row is current (none of
// another entry put in its place), the panel is empty and the commands that
// act on a row do nothing.
TEST_F(CurrentRows, EveryFollowedListKeepsTheInvestorsRow) {
    const auto table = [](const char* logical) { return db::Schema::physicalName(QString::fromLatin1(logical)); };
    const auto E = [](const QString& plain) { return Encipher(plain); };
    const QString requestsTable = table("PartnersRequests");
    // A partner request from `from` (login, code) to `to` (name, code).
    const auto request = [&](const char* from, const char* fromCode, const char* to, const char* toCode, qint64 id = 0) {
        run(QStringLiteral("insert into %1 (%2c1,c2,c3,c4,c5,c6) values (%3?,?,?,?,?,?)")
                .arg(requestsTable, id ? QStringLiteral("id,") : QString(), id ? QString::number(id) + QLatin1Char(',') : QString()),
            {E(QString::fromLatin1(to)), QString::fromLatin1(toCode), E(QString::fromLatin1(from)), E(QStringLiteral("false")),
             QString::fromLatin1(fromCode), QString()});
    };
    // Two requests to the demo (Oskar's of the seed, Tomas's) and two of his
    // (to Tomas of the seed, to Oskar), their ids ten apart so that another
    // can come between.
    request("tomas", "TOMAS001", "Demo Investor", "DEMO0001");
    request("demo", "DEMO0001", "Oskar Second", "OSKAR001");
    run(QStringLiteral("update %1 set id=id*10").arg(requestsTable));
    // Two more open orders on the deposit-distribution account (three in all).
    ASSERT_NO_FATAL_FAILURE(addDistributionOrders());
    // A second encashment template, standing order and standing encashment
    // (copies of the demo's one), and three lines of the public chat.
    const QString caOrders = table("CAWithdrawal");
    for (const char* reference : {"Invoice 1007", "Invoice 1008"}) {
        const qint64 id = idOf(caOrders, QStringLiteral("c17=?"), {E(QString::fromLatin1(reference))});
        ASSERT_GT(id, 0) << reference;
        copyRow(caOrders, id, {{QStringLiteral("c17"), E(QString::fromLatin1(reference) + QStringLiteral("1"))}});
    }
    const qint64 encashTemplate = idOf(table("CAEncashTemplates"), QStringLiteral("c1=?"), {E(QStringLiteral("demo"))});
    ASSERT_GT(encashTemplate, 0);
    copyRow(table("CAEncashTemplates"), encashTemplate,
            {{QStringLiteral("c15"), E(QStringLiteral("Pocket money"))}, {QStringLiteral("c11"), E(QStringLiteral("Pocket money"))}});
    for (const auto& [text, code, nick] : {std::tuple{"Good morning", "DEMO0001", "Demo"}, std::tuple{"Hello", "PAULA001", "Paula"},
                                           std::tuple{"Good evening", "DEMO0001", "Demo"}})
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(table("PublicChat")),
            {E(QStringLiteral("12.12.2026")), E(QStringLiteral("10:00:00")), E(QStringLiteral("demo")), E(QString::fromLatin1(text)),
             QString::fromLatin1(code), E(QString::fromLatin1(nick))});
    // Deposits and withdrawals on their way and done, three of each, on the
    // free-trading and the deposit-distribution accounts.
    for (int account : {1, 4})
        for (int n = 1; n <= 3; ++n) {
            ex.exchange().addDeposit(keys[account], QStringLiteral("LTC"), Decimal(n), false, 1);
            ex.exchange().addDeposit(keys[account], QStringLiteral("ADA"), Decimal(10 * n), true);
            ex.exchange().addWithdrawal(keys[account], QStringLiteral("LTC"), Decimal(n),
                                        QStringLiteral("ltc1qsandboxwithdrawal000000000000000000"), QStringLiteral("PENDING"));
            ex.exchange().addWithdrawal(keys[account], QStringLiteral("ADA"), Decimal(10 * n),
                                        QStringLiteral("addr1sandboxwithdrawal0000000000000000"), QStringLiteral("COMPLETED"));
        }
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());

    // Two earlier logins, three coin alerts, three automated-trading deposits
    // and withdrawals, and two more BTC entries of the address book.
    {
        const QString logins = table("Activity");
        const qint64 login = maxId(logins);
        for (const char* when : {"01.12.2026 09:00:00", "02.12.2026 09:00:00"})
            copyRow(logins, login, {{QStringLiteral("c2"), E(QString::fromLatin1(when))}});
        run(QStringLiteral("update %1 set Alert=? where Coin in (?, ?, ?)").arg(running->DB.Currencies),
            {QStringLiteral("delisting"), QStringLiteral("ADA"), QStringLiteral("DOT"), QStringLiteral("XRP")});
        for (int n = 1; n <= 3; ++n) {
            const QString day = QStringLiteral("0%1.11.2026").arg(n);
            run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6) values (?,?,?,?,?,?)").arg(running->DB.Deposits),
                {investorKey(), E(day), E(QStringLiteral("10:00:00")), E(QStringLiteral("BTC")), E(QString::number(n)), E(QStringLiteral("done"))});
            run(QStringLiteral("insert into %1 (c1,c2,c3,c5,c6,c16,c17,c18,c19,c20,c21) values (?,?,?,?,?,?,?,?,?,?,?)")
                    .arg(running->DB.Withdrawals),
                {investorKey(), E(day), E(QStringLiteral("10:00:00")), E(QString::number(n)), E(QStringLiteral("bc1qsandbox")), E(day),
                 E(QStringLiteral("09:00:00")), E(QStringLiteral("BTC")), QString(), QString(), QString()});
        }
        for (const char* name : {"Lukas", "Marta"})
            run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c7,c8) values (?,?,?,?,?,?,?,?)").arg(table("AddressBook")),
                {running->Investor.snapshot()->login, E(QString::fromLatin1(name)), E(QStringLiteral("Vogel")), QString(),
                 E(QStringLiteral("BTC")), E(QStringLiteral("bc1q") + QString::fromLatin1(name).toLower() + QStringLiteral("vogel0sandbox0000000000000000000")),
                 QString(), QString()});
    }

    platform::Forms& forms = platform::forms();
    auto* partners = forms.get<TForm93>();
    auto* requestsWindow = forms.get<TForm138>();
    auto* daily = forms.get<TForm133>();
    auto* ft = forms.get<TForm77>();
    auto* ca = forms.get<TForm94>();
    auto* utilities = forms.get<TForm141>();
    auto* overview = forms.get<TForm143>();
    auto* book = forms.get<TForm158>();
    auto* fees = forms.get<TForm51>();
    auto* legislative = forms.get<TForm120>();
    auto* tax = forms.get<TForm151>();
    TForm82* depositAddresses = nullptr;  // the deposit addresses while they run
    auto* investment = forms.get<TForm132>();
    auto* at = forms.get<TForm6>();
    auto* watched = forms.get<TForm36>();
    auto* publicChat = forms.get<TForm140>();
    auto* rs = forms.get<TForm74>();
    TForm113* partnerBalances = nullptr;  // a swap partner's balances while they run
    WithdrawalWindow* withdrawal = nullptr;   // the withdrawal window while it runs
    TForm149* recommended = nullptr;          // the recommended currencies while they show
    auto* options = forms.get<TForm102>();
    auto* history = forms.get<TForm161>();
    // The history window (Utilities, History), its card `entry`, once `grid` lists three rows.
    const auto openHistory = [&](const platform::MenuEntry& entry, QTableWidget* grid) {
        ASSERT_TRUE(click(hub->utilities.caption));
        ASSERT_TRUE(click(utilities->History.caption));
        ASSERT_TRUE(waitUntil([&] { return history->isVisible(); }, 20000)) << said();
        ASSERT_TRUE(click(entry.caption));
        ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->rowCount() >= 3; }, 20000)) << grid->rowCount() << " rows / " << said();
    };
    // Automated trading opened from its menu (closed first: opened again), once its lists are read.
    const auto openAutomatedTrading = [&](bool again = false) {
        if (again) at->close();
        ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::investmentSolutions, investment, investment->automatedTrading, at));
    };
    const auto openPartners = [&] {
        ASSERT_TRUE(click(hub->partners.caption));
        ASSERT_TRUE(waitUntil([&] { return partners->isVisible() && partners->runningWorkers() == 0; }, 20000)) << said();
    };
    const auto requestCard = [&](int entry, QTableWidget* grid) {
        return [&, entry, grid](const std::function<void(QAbstractItemView*)>& check) {
            ASSERT_NO_FATAL_FAILURE(openPartners());
            ASSERT_TRUE(click(partners->menu.entries[entry].caption));
            ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->rowCount() >= 2; }, 10000)) << said();
            check(grid);
        };
    };
    // A request another client adds with an id just below the row's, or moves to the end.
    const auto requestAbove = [&](const char* from, const char* fromCode, const char* to, const char* toCode) {
        return [&, from, fromCode, to, toCode](const QString& key) { request(from, fromCode, to, toCode, key.toLongLong() - 5); };
    };
    const auto requestsReordered = [&](QTableWidget* grid) {
        return [&, grid](const QString&) {
            run(QStringLiteral("update %1 set id=? where id=?").arg(requestsTable), {maxId(requestsTable) + 10, grid->item(0, 0)->text()});
        };
    };
    const auto removeRequest = [&](const QString& key) { run(QStringLiteral("delete from %1 where id=?").arg(requestsTable), {key}); };
    // The free-trading "Balance" window (modal): `grid` of its tab `tab`.
    const auto holdingsGrid = [&](int tab, QTableWidget* TForm80::*grid) {
        return [&, tab, grid](const std::function<void(QAbstractItemView*)>& check) {
            bool ran = false;
            onModal[QStringLiteral("Form80")] = [&](QDialog* d) {
                ran = true;
                auto* holdings = static_cast<TForm80*>(d);
                holdingsShown = holdings;
                if (tab != 0) {
                    EXPECT_TRUE(clickTab(holdings->PageControl1, tab));
                }
                QTableWidget* g = holdings->*grid;
                EXPECT_TRUE(waitUntil([&] { return g->isVisible() && g->rowCount() > 0; }, 20000)) << said();
                check(g);
                holdingsShown = nullptr;
                return int(QDialog::Rejected);
            };
            ASSERT_NO_FATAL_FAILURE(openHoldingsFromFreeTrading());
            onModal.erase(QStringLiteral("Form80"));
            EXPECT_TRUE(ran) << said();
        };
    };
    // A card of the deposit-distribution account (modal): its grid.
    const auto ddCard = [&](account::Entry entry, const std::function<QAbstractItemView*(TForm126*)>& gridOf) {
        return [&, entry, gridOf](const std::function<void(QAbstractItemView*)>& check) {
            ASSERT_NO_FATAL_FAILURE(onDistributionAccount([&](TForm126* account) {
                ASSERT_TRUE(click(account->entry(entry).caption));
                QAbstractItemView* grid = gridOf(account);
                ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->model()->rowCount() > 0; }, 20000)) << said();
                check(grid);
            }));
        };
    };
    const auto ddCards = [&] { return ddAccount ? ddAccount->cards : nullptr; };
    // The card's auto refresh: its box ticked, then the window's timer.
    const auto autoRefresh = [&](QCheckBox* account::AccountCards::*box) {
        return [&, box] {
            account::AccountCards* cards = ddCards();
            if (!(cards->*box)->isVisible()) {
                EXPECT_TRUE(click(cards->filterToggle));  // the balance's filter row
            }
            if (!(cards->*box)->isChecked()) {
                EXPECT_TRUE(tick(cards->*box));
            }
            timerFires(cards->Timer1);
        };
    };

    struct RefillCase {
        QString name;
        std::function<void(const std::function<void(QAbstractItemView*)>& check)> open;
        std::function<void(const QString& key)> add;      // an entry comes above the row of `key`
        std::function<void(const QString& key)> reorder;  // the rows come in another order
        std::function<void(const QString& key)> remove;   // the entry of `key` goes
        std::function<void()> refill;                     // the window reads its rows again
        std::function<QString()> panel;                   // what the panel shows of the row (empty: no panel)
        std::function<QList<QWidget*>()> commands;        // the commands acting on the current row
        std::function<void()> gone;                       // what stands instead when the entry is gone (none: no row current)
        // The view shown again as the investor does it (another tab or card
        // and back, the window opened again; none for a modal window's own
        // list, which shows once in its run); the exchange's list (GET path)
        // the showing reads (failing in (c); empty: the database's rows),
        // held in (a) when it is read off the window thread; and what the
        // window's command does with the entry of a key.
        std::function<void()> showAgain;
        QString read;
        bool offWindowThread = false;
        std::function<void(const QString& key)> acts;
    };
    // A list of the exchange (GET `path` of the account `account`), its
    // entries told apart by `keyField`: an entry above (a copy of the row's
    // own with another key and `changed`), the first entry moved to the end,
    // the entry left out; each as the exchange's next answers.
    const auto exchangeList = [&](RefillCase c, const QString& path, int account, const QString& keyField, const QString& changed) {
        const auto entries = [this, path, account] { return lastList(path, keys[account]); };
        c.read = path;  // what the list's showing reads, off the window thread
        c.offWindowThread = true;
        c.add = [=, this, added = std::make_shared<int>(0)](const QString& key) {
            QJsonArray list = entries();
            const int n = ++*added;
            for (const QJsonValue& v : list)
                if (v.toObject().value(keyField).toString() == key) {
                    QJsonObject copy = v.toObject();
                    copy.insert(keyField, keyField == QLatin1String("currencySymbol") ? QStringList{"DOGE", "SHIB", "PEPE"}.value(n % 3)
                                                                                     : QStringLiteral("9%1-").arg(n) + key);
                    copy.insert(changed, QStringLiteral("1.2345%1000").arg(n));
                    list.prepend(copy);
                    break;
                }
            answerList(path, list);
        };
        c.reorder = [=, this](const QString&) {
            QJsonArray list = entries();
            if (!list.isEmpty()) list.append(list.takeAt(0));  // the first entry now comes last
            answerList(path, list);
        };
        c.remove = [=, this](const QString& key) {
            QJsonArray left;
            for (const QJsonValue& v : entries())
                if (v.toObject().value(keyField).toString() != key) left << v;
            answerList(path, left);
        };
        return c;
    };
    // A desk's market list (the markets of the quote the desk shows, by coin):
    // a market above (a copy of the row's own under another coin), the first
    // market renamed so that it comes last, the market taken off the list. A
    // desk always trades one market: with the desk's market gone, the list
    // and the whole desk show another one (`label`: the desk's market name).
    const QString marketsTable = table("Markets");
    const auto marketList = [&, this](RefillCase c, QComboBox* quote, QLabel* label, QListWidget* list) {
        c.add = [=, this](const QString& key) {
            copyRow(marketsTable, idOf(marketsTable, QStringLiteral("c2=? and c3=?"), {key, quote->currentText()}),
                    {{QStringLiteral("c2"), QStringLiteral("AAA")}});
        };
        c.reorder = [=, this](const QString&) {
            run(QStringLiteral("update %1 set c2=? where c2=? and c3=?").arg(marketsTable),
                {QStringLiteral("ZZZ"), list->item(0)->data(Qt::UserRole).toString(), quote->currentText()});
        };
        c.remove = [=, this](const QString& key) {
            run(QStringLiteral("delete from %1 where c2=? and c3=?").arg(marketsTable), {key, quote->currentText()});
        };
        c.panel = [label] { return label->text(); };
        c.gone = [=] {
            const int current = list->currentRow();
            ASSERT_GE(current, 0) << "the desk lists no market";
            EXPECT_TRUE(list->selectionModel()->isRowSelected(current, {}));
            EXPECT_TRUE(label->text().startsWith(list->item(current)->data(Qt::UserRole).toString().toUpper() + QLatin1Char('-')))
                << "the desk shows " << label->text().toStdString() << ", the list another market";
        };
        return c;
    };
    const QString orders = QStringLiteral("orders/open");
    const QString balances = QStringLiteral("balances");
    // The messages list: a partner's message to the demo (the newest comes first).
    auto* messages = forms.get<TForm34>();
    const QString messagesTable = table("Messages");
    const auto message = [&, this](const QString& subject) {
        const QString tr = running->sc.snapshot()->TR;
        run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5,c6,c8,c12,c14,c15,c16,c17,c18) values (?,?,?,?,?,?,?,?,?,?,?,?,?)")
                .arg(messagesTable),
            {QStringLiteral("2_paula"), investorKey(), E(QStringLiteral("12.12.2026")), E(QStringLiteral("10:00:00")), E(subject),
             EncodeWideString(subject + QStringLiteral(" is due")), tr, tr, E(QStringLiteral("Paula")), E(QStringLiteral("Partner")),
             E(QStringLiteral("Demo")), E(QStringLiteral("Investor")), QString()});
        run(QStringLiteral("update %1 set c19=id where id=?").arg(messagesTable), {maxId(messagesTable)});
    };
    // What a command acting on a row could write.
    const QStringList writtenTables{table("Partners"), requestsTable, messagesTable};
    const auto written = [&] {
        std::map<QString, Rows> out;
        for (const QString& t : writtenTables) out[t] = everyRow(t);
        return out;
    };
    // A thread of three messages from Paula (its first message's id), and its row clicked in the list (or another row).
    qint64 threadId = 0;
    const auto thread = [&] {
        if (threadId) return;
        for (const char* subject : {"Loan", "Loan again", "Loan once more"}) {
            message(QString::fromLatin1(subject));
            if (!threadId) threadId = maxId(messagesTable);
            run(QStringLiteral("update %1 set c19=? where id=?").arg(messagesTable), {threadId, maxId(messagesTable)});
        }
    };
    const auto openThread = [&](bool theThread) {
        const QList<messages::MessageRow>& listed = messages->listRows();
        int row = -1;
        for (int r = 0; r < listed.size() && row < 0; ++r)
            if ((listed[r].c19 && *listed[r].c19 == threadId) == theThread) row = r;
        ASSERT_GE(row, 0) << (theThread ? "the thread is not listed" : "no other thread is listed");
        ASSERT_TRUE(clickAt(messages->ListBox1, row));
        settle();
        if (theThread) ASSERT_TRUE(waitUntil([&] { return messages->ListBox2->count() >= 3; }, 20000)) << said();
    };
    // Automated trading's alerts tab.
    const auto alertsTab = [&] {
        for (int i = 0; i < at->PageControl1->count(); ++i)
            if (at->PageControl1->widget(i)->isAncestorOf(at->ControlList6)) return i;
        return -1;
    };
    // A list walked through its showings only.
    const auto walkOnly = [](RefillCase c) {
        c.add = c.reorder = c.remove = {};
        return c;
    };
    // A list card of the consumer account, read by a worker at its entry.
    const auto caList = [&](const QString& name, consumer_account::Entry entry, auto* card, QTableWidget* grid,
                            std::function<void()> refill = {}) {
        RefillCase c;
        c.name = name;
        c.open = [&, entry, card, grid](const std::function<void(QAbstractItemView*)>& check) {
            ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
            ASSERT_NO_FATAL_FAILURE(listedAfter(ca->entry(entry).caption, card));
            ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->rowCount() >= 2; }, 20000)) << said();
            check(grid);
        };
        c.refill = std::move(refill);
        c.showAgain = [&, entry, card] {
            ASSERT_TRUE(click(ca->entry(consumer_account::Entry::NewPayment).caption));
            ASSERT_NO_FATAL_FAILURE(listedAfter(ca->entry(entry).caption, card));
        };
        return c;
    };
    // The investor shows a list again: another tab or card, then the list's again.
    const auto tabs = [](QTabWidget* pages, int other, int back) {
        ASSERT_TRUE(clickTab(pages, other));
        ASSERT_TRUE(clickTab(pages, back));
    };
    const auto cards = [](QWidget* other, QWidget* back) {
        ASSERT_TRUE(click(other));
        ASSERT_TRUE(click(back));
    };
    // A page of the options window (modal, from automated trading): its menu entry again.
    const auto optionsPage = [&](const QString& name, platform::MenuEntry TForm102::*entry, std::function<QListWidget*()> listOf) {
        RefillCase c;
        c.name = name;
        c.open = [&, entry, listOf](const std::function<void(QAbstractItemView*)>& check) {
            bool ran = false;
            onModal[QStringLiteral("Form102")] = [&](QDialog*) {
                ran = true;
                EXPECT_TRUE(click((options->*entry).caption));
                EXPECT_TRUE(waitUntil([&] { return listOf()->isVisible() && listOf()->count() >= 3; }, 20000)) << said();
                check(listOf());
                return int(QDialog::Rejected);
            };
            ASSERT_NO_FATAL_FAILURE(openAutomatedTrading());
            ASSERT_TRUE(click(at->LabelOptions));
            onModal.erase(QStringLiteral("Form102"));
            EXPECT_TRUE(ran) << said();
        };
        c.showAgain = [&, entry] { cards(options->strategy.caption, (options->*entry).caption); };
        return c;
    };
    QList<RefillCase> cases{
        // The messages list, read again by the window's 60-second timer; the
        // other party deletes the message (a message is one row of both).
        {QStringLiteral("messages"),
         [&](const auto& check) {
             for (const char* subject : {"Invoice", "Rent", "Tax"}) message(QString::fromLatin1(subject));
             ASSERT_TRUE(click(hub->messages.caption));
             ASSERT_TRUE(waitUntil([&] { return messages->isVisible() && messages->ListBox1->count() >= 3; }, 20000)) << said();
             settle();
             check(messages->ListBox1);
         },
         [&](const QString&) { message(QStringLiteral("Insurance")); },
         [&](const QString& key) {
             // The oldest listed message, not the one clicked, becomes the newest.
             const QList<messages::MessageRow>& listed = messages->listRows();
             for (auto it = listed.crbegin(); it != listed.crend(); ++it)
                 if (QString::number(it->id) != key) {
                     run(QStringLiteral("update %1 set id=? where id=?").arg(messagesTable), {maxId(messagesTable) + 1, it->id});
                     return;
                 }
         },
         [&](const QString& key) { run(QStringLiteral("delete from %1 where id=?").arg(messagesTable), {key}); },
         [&] { timerFires(messages->Timer1); }, [&] { return messages->Memo1->toPlainText(); },
         [&] { return QList<QWidget*>{messages->deleteCmd}; }},
        // The desks' market lists, read again by their 60-second timers.
        marketList({QStringLiteral("free-trading markets"),
                    [&](const auto& check) {
                        ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
                        ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->ControlList1->count() > 1; }, 20000)) << said();
                        settle();
                        check(ft->ControlList1);
                    },
                    {}, {}, {}, [&] { timerFires(ft->Timer2); }},
                   ft->ComboBox4, ft->Label1, ft->ControlList1),
        marketList({QStringLiteral("quick-trade markets"), ddCard(account::Entry::Trader, [&](TForm126* a) { return a->Frame1601->ControlList1; }),
                    {}, {}, {}, [&] { timerFires(forms.get<TForm126>()->Frame1601->Timer2); }},
                   forms.get<TForm126>()->Frame1601->ComboBox4, forms.get<TForm126>()->Frame1601->Label1,
                   forms.get<TForm126>()->Frame1601->ControlList1),
        // The partner list, back on its card after the heartbeat read the partners again.
        {QStringLiteral("partners"),
         [&](const auto& check) {
             ASSERT_NO_FATAL_FAILURE(openPartners());
             check(partners->StringGrid1);
         },
         [&](const QString&) {
             run(QStringLiteral("insert into %1 (c1,c2,c3,c4,c5) values (?,?,?,?,?)").arg(table("Partners")),
                 {E(QStringLiteral("Albert Tomas")), QStringLiteral("TOMAS001"), E(QStringLiteral("demo")),
                  E(QStringLiteral("false")), QStringLiteral("DEMO0001")});
             partners->LoadPartners();  // the heartbeat's read of the partner links
         },
         [&](const QString&) {
             // The first partner is renamed: he now comes last.
             run(QStringLiteral("update %1 set c1=? where id=?").arg(table("Partners")),
                 {E(QStringLiteral("Zeno Last")), partners->StringGrid1->item(0, 0)->text()});
             partners->LoadPartners();
         },
         [&](const QString& key) {
             run(QStringLiteral("delete from %1 where id=?").arg(table("Partners")), {key});
             partners->LoadPartners();
         },
         [&] { ASSERT_TRUE(click(partners->menu.entries[0].caption)); },
         [&] {
             return partners->Edit3->text() + (partners->CheckBox3->isChecked() ? QStringLiteral(" can encash") : QString()) +
                    (partners->AddressPanel->isVisible() ? QStringLiteral(" ") + partners->ComboBox1->currentText() : QString());
         },
         [&] { return QList<QWidget*>{partners->DeleteLinkCommand, partners->CheckBox3}; }},
        // Requests for me and My requests: the card's 60-second refill.
        {QStringLiteral("requests for me"), requestCard(2, partners->StringGrid2),
         requestAbove("paula", "PAULA001", "Demo Investor", "DEMO0001"), requestsReordered(partners->StringGrid2), removeRequest,
         [&] { timerFires(partners->Timer1); }, {}, [&] { return QList<QWidget*>{partners->AcceptCommand, partners->RejectCommand}; }},
        {QStringLiteral("my requests"), requestCard(3, partners->StringGrid3),
         requestAbove("demo", "DEMO0001", "Paula Partner", "PAULA001"), requestsReordered(partners->StringGrid3), removeRequest,
         [&] { timerFires(partners->Timer1); }, {}, [&] { return QList<QWidget*>{partners->DeleteRequestCommand}; }},
        // The partner-requests window the hub's badge opens: its mode chosen again.
        {QStringLiteral("partner-requests window"),
         [&](const auto& check) {
             bool ran = false;
             onModal[QStringLiteral("Form138")] = [&](QDialog*) {
                 ran = true;
                 EXPECT_TRUE(waitUntil([&] { return requestsWindow->StringGrid1->rowCount() >= 2; }, 10000)) << said();
                 check(requestsWindow->StringGrid1);
                 return int(QDialog::Rejected);
             };
             ASSERT_TRUE(waitUntil([&] { return hub->Image10->isVisible(); }, 20000)) << "no partner-request badge";
             ASSERT_TRUE(click(hub->Image10));
             onModal.erase(QStringLiteral("Form138"));
             EXPECT_TRUE(ran) << said();
         },
         requestAbove("paula", "PAULA001", "Demo Investor", "DEMO0001"), requestsReordered(requestsWindow->StringGrid1),
         removeRequest, [&] { ASSERT_TRUE(click(requestsWindow->RadioButton1)); }, {},
         [&] { return QList<QWidget*>{requestsWindow->accept.caption, requestsWindow->reject.caption}; }},
        // Free trading: the open orders and the closed orders, read again by the window's 60-second timer.
        exchangeList({QStringLiteral("free-trading open orders"),
                      [&](const auto& check) {
                          ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
                          ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->StringGrid1->rowCount() > 0; }, 20000)) << said();
                          settle();
                          check(ft->StringGrid1);
                      },
                      {}, {}, {}, [&] { timerFires(ft->Timer2); }, {}, [&] { return QList<QWidget*>{ft->cancelOrder.caption}; }},
                     orders, 1, QStringLiteral("id"), QStringLiteral("quantity")),
        exchangeList({QStringLiteral("free-trading closed orders"),
                      [&](const auto& check) {
                          ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
                          ASSERT_TRUE(waitUntil([&] { return ft->isVisible(); }, 20000)) << said();
                          ASSERT_TRUE(clickTab(ft->OrdersPages, 1));
                          ASSERT_TRUE(waitUntil([&] { return ft->StringGrid2->rowCount() > 0; }, 20000)) << said();
                          check(ft->StringGrid2);
                      },
                      {}, {}, {}, [&] { timerFires(ft->Timer2); }},
                     QStringLiteral("orders/closed"), 1, QStringLiteral("id"), QStringLiteral("quantity")),
        // The free-trading balance window: the coins (Withdraw acts on the one shown) and a deposit list.
        exchangeList({QStringLiteral("free-trading holdings"), holdingsGrid(0, &TForm80::BalanceGrid), {}, {}, {},
                      [&] { timerFires(holdingsShown->Timer1); }, [&] { return holdingsShown->SelectedCurrency->text(); },
                      [&] { return QList<QWidget*>{holdingsShown->withdrawEntry.caption, holdingsShown->depositEntry.caption}; }},
                     balances, 1, QStringLiteral("currencySymbol"), QStringLiteral("available")),
        exchangeList({QStringLiteral("free-trading closed deposits"), holdingsGrid(1, &TForm80::ClosedDepositsGrid), {}, {}, {},
                      [&] { timerFires(holdingsShown->Timer1); }},
                     QStringLiteral("deposits/closed"), 1, QStringLiteral("id"), QStringLiteral("quantity")),
        // The deposit-distribution account's cards, each with its auto refresh.
        exchangeList({QStringLiteral("account balance"), ddCard(account::Entry::Balance, [](TForm126* a) { return a->cards->StringGrid2; }),
                      {}, {}, {}, autoRefresh(&account::AccountCards::balancesAuto), [&] { return ddCards()->Label11->text(); },
                      [&] { return QList<QWidget*>{ddCards()->withdrawCommand}; }},
                     balances, 4, QStringLiteral("currencySymbol"), QStringLiteral("available")),
        exchangeList({QStringLiteral("account open orders"), ddCard(account::Entry::OpenOrders, [](TForm126* a) { return a->cards->ordersGrid; }),
                      {}, {}, {}, autoRefresh(&account::AccountCards::ordersAuto), {},
                      [&] { return QList<QWidget*>{ddCards()->cancelOrderCommand}; }},
                     orders, 4, QStringLiteral("id"), QStringLiteral("quantity")),
        exchangeList({QStringLiteral("account deposits"),
                      ddCard(account::Entry::Deposits, [](TForm126* a) { return a->cards->closedDepositsGrid; }), {}, {}, {},
                      autoRefresh(&account::AccountCards::depositsAuto)},
                     QStringLiteral("deposits/closed"), 4, QStringLiteral("id"), QStringLiteral("quantity")),
        exchangeList({QStringLiteral("account withdrawals"),
                      ddCard(account::Entry::Withdrawals, [](TForm126* a) { return a->cards->closedWithdrawalsGrid; }), {}, {}, {},
                      autoRefresh(&account::AccountCards::withdrawalsAuto)},
                     QStringLiteral("withdrawals/closed"), 4, QStringLiteral("id"), QStringLiteral("quantity")),
        // The account's Trader card: the quick-trade frame's open orders, read again by its 60-second timer.
        exchangeList({QStringLiteral("quick-trade open orders"),
                      ddCard(account::Entry::Trader,
                             [&](TForm126* a) {
                                 tradeFrame = a->Frame1601;
                                 return tradeFrame->StringGrid1;
                             }),
                      {}, {}, {}, [&] { timerFires(tradeFrame->Timer2); }, {},
                      [&] { return QList<QWidget*>{tradeFrame->cancelEntry.caption}; }},
                     orders, 4, QStringLiteral("id"), QStringLiteral("quantity")),
        // The consumer account's balances: the card's 60-second pass (a worker); Deposit acts on the coin shown.
        exchangeList({QStringLiteral("consumer account balances"),
                      [&](const auto& check) {
                          ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
                          ASSERT_TRUE(click(ca->entry(consumer_account::Entry::Balance).caption));
                          ASSERT_TRUE(waitUntil([&] { return ca->StringGrid6->isVisible() && ca->StringGrid6->rowCount() > 0; }, 20000));
                          check(ca->StringGrid6);
                      },
                      {}, {}, {}, [&] { timerFires(ca->Timer3); }, [&] { return ca->Label146->text(); },
                      [&] { return QList<QWidget*>{ca->depositEntry.caption}; }},
                     balances, 2, QStringLiteral("currencySymbol"), QStringLiteral("available")),
        // The accounts overview: the coins of the account chosen, read again by its timer.
        exchangeList({QStringLiteral("accounts overview"),
                      [&](const auto& check) {
                          ASSERT_TRUE(click(hub->utilities.caption));
                          ASSERT_TRUE(click(utilities->AllAccounts.caption));
                          ASSERT_TRUE(waitUntil([&] { return overview->isVisible() && overview->StringGrid1->rowCount() > 0; }, 20000));
                          check(overview->StringGrid1);
                      },
                      {}, {}, {}, [&] { timerFires(overview->Timer1); }},
                     balances, 1, QStringLiteral("currencySymbol"), QStringLiteral("available")),
        // The holdings' other lists and the account's open deposits and
        // withdrawals (filled by the code of the lists above: walked only).
        walkOnly(exchangeList({QStringLiteral("free-trading open deposits"), holdingsGrid(1, &TForm80::OpenDepositsGrid), {}, {}, {},
                      [&] { timerFires(holdingsShown->Timer1); }},
                     QStringLiteral("deposits/open"), 1, QStringLiteral("id"), QStringLiteral("quantity"))),
        walkOnly(exchangeList({QStringLiteral("free-trading closed withdrawals"), holdingsGrid(2, &TForm80::ClosedWithdrawalsGrid), {}, {}, {},
                      [&] { timerFires(holdingsShown->Timer1); }},
                     QStringLiteral("withdrawals/closed"), 1, QStringLiteral("id"), QStringLiteral("quantity"))),
        walkOnly(exchangeList({QStringLiteral("free-trading open withdrawals"), holdingsGrid(2, &TForm80::OpenWithdrawalsGrid), {}, {}, {},
                      [&] { timerFires(holdingsShown->Timer1); }},
                     QStringLiteral("withdrawals/open"), 1, QStringLiteral("id"), QStringLiteral("quantity"))),
        walkOnly(exchangeList({QStringLiteral("account open deposits"),
                      ddCard(account::Entry::Deposits, [](TForm126* a) { return a->cards->openDepositsGrid; }), {}, {}, {},
                      autoRefresh(&account::AccountCards::depositsAuto)},
                     QStringLiteral("deposits/open"), 4, QStringLiteral("id"), QStringLiteral("quantity"))),
        walkOnly(exchangeList({QStringLiteral("account open withdrawals"),
                      ddCard(account::Entry::Withdrawals, [](TForm126* a) { return a->cards->openWithdrawalsGrid; }), {}, {}, {},
                      autoRefresh(&account::AccountCards::withdrawalsAuto)},
                     QStringLiteral("withdrawals/open"), 4, QStringLiteral("id"), QStringLiteral("quantity"))),
        // The address book's own addresses of the consumer account, read
        // (on the window thread) at its entry and by Find; Copy copies the
        // address chosen.
        {.name = QStringLiteral("own addresses"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openAddressBook());
                 ASSERT_TRUE(click(book->consumerAccount.caption));
                 ASSERT_TRUE(waitUntil([&] { return book->StringGrid1->isVisible() && book->StringGrid1->rowCount() >= 3; }, 20000))
                     << book->StringGrid1->rowCount() << " rows / " << said();
                 check(book->StringGrid1);
             },
         .refill = [&] { ASSERT_TRUE(click(book->search1)); },
         .panel = [&] { return book->Memo1->toPlainText(); },
         .showAgain = [&] { ASSERT_TRUE(click(book->consumerAccount.caption)); },
         .read = QStringLiteral("addresses"),
         .acts =
             [&](const QString& key) {
                 // The details of the address chosen: its coin and its address.
                 QGuiApplication::clipboard()->setText(QStringLiteral("before"));
                 ASSERT_TRUE(click(book->copy1));
                 const QString copied = QGuiApplication::clipboard()->text();
                 EXPECT_TRUE(copied.contains(QLatin1Char('\n') + key.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n')) &&
                             copied.contains(key.section(QLatin1Char('\n'), 1, 1)))
                     << copied.toStdString() << " / chosen: " << key.toStdString();
             }},
        // The address book's entries, read at its entry and by Find.
        {.name = QStringLiteral("address book"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openAddressBook());
                 ASSERT_TRUE(click(book->otherAddresses.caption));
                 ASSERT_TRUE(waitUntil([&] { return book->StringGrid2->isVisible() && book->StringGrid2->rowCount() >= 3; }, 20000))
                     << said();
                 check(book->StringGrid2);
             },
         .refill = [&] { ASSERT_TRUE(click(book->search2)); },
         .panel = [&] { return book->Memo2->toPlainText(); },
         .showAgain = [&] { cards(book->consumerAccount.caption, book->otherAddresses.caption); }},
        // Blockchain fees: the coins with the tickers read on the window thread; "Currency" reads them again.
        {.name = QStringLiteral("blockchain fees"),
         .open =
             [&](const auto& check) {
                 ASSERT_TRUE(click(hub->utilities.caption));
                 ASSERT_TRUE(click(utilities->Fees.caption));
                 ASSERT_TRUE(waitUntil([&] { return fees->isVisible(); }, 20000)) << said();
                 ASSERT_TRUE(click(fees->menu.entries[0].caption));  // "Blockchain fees"
                 ASSERT_TRUE(waitUntil([&] { return fees->StringGrid1->isVisible() && fees->StringGrid1->rowCount() > 2; }, 20000));
                 check(fees->StringGrid1);
             },
         .refill = [&] { ASSERT_TRUE(click(fees->RadioButton1)); },
         .panel = [&] { return fees->Label3->text() + QLatin1Char('|') + fees->Label4->text(); },
         .showAgain = [&] { cards(fees->menu.entries[1].caption, fees->menu.entries[0].caption); },
         .read = QStringLiteral("markets/tickers"),
         .acts = [&](const QString& coin) { EXPECT_EQ(fees->ComboBox1->currentText(), coin) << "the selector shows another coin"; }},
        // The deposit addresses of the consumer account ("Show all addresses",
        // modal: its list shows once in its run); the search reads them again.
        {.name = QStringLiteral("deposit addresses"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
                 ASSERT_TRUE(click(ca->entry(consumer_account::Entry::CryptoDeposit).caption));
                 ASSERT_TRUE(waitUntil([&] { return ca->cryptoDeposit->showAll.caption->isVisible(); }, 20000)) << said();
                 bool ran = false;
                 onModal[QStringLiteral("Form82")] = [&](QDialog* d) {
                     ran = true;
                     depositAddresses = static_cast<TForm82*>(d);
                     EXPECT_TRUE(waitUntil([&] { return depositAddresses->StringGrid1->rowCount() >= 3; }, 20000)) << said();
                     check(depositAddresses->StringGrid1);
                     depositAddresses = nullptr;
                     return int(QDialog::Rejected);
                 };
                 EXPECT_TRUE(click(ca->cryptoDeposit->showAll.caption)) << said();
                 onModal.erase(QStringLiteral("Form82"));
                 EXPECT_TRUE(ran) << said();
             },
         .refill =
             [&] {
                 // A search for the coin chosen (it stays listed), then the search cleared.
                 QTableWidget* grid = depositAddresses->StringGrid1;
                 const int row = platform::currentRowOf(grid);
                 ASSERT_TRUE(retype(depositAddresses->SearchBox1, row >= 0 && grid->item(row, 0) ? grid->item(row, 0)->text() : QString()));
                 ASSERT_TRUE(cleared(depositAddresses->SearchBox1));
             },
         .read = QStringLiteral("addresses"),
         .acts =
             [&](const QString& key) {
                 QGuiApplication::clipboard()->setText(QStringLiteral("before"));
                 ASSERT_TRUE(click(depositAddresses->copyEntry.caption));
                 EXPECT_EQ(QGuiApplication::clipboard()->text(), key.section(QLatin1Char('\n'), 1, 1));
             }},
        // The tax advisor's years; Refresh reads them again.
        {.name = QStringLiteral("tax years"),
         .open =
             [&](const auto& check) {
                 ASSERT_TRUE(click(hub->legislative.caption));
                 ASSERT_TRUE(click(legislative->taxAdvisor.caption));
                 ASSERT_TRUE(waitUntil([&] { return tax->isVisible() && tax->StringGrid1->rowCount() >= 2; }, 20000)) << said();
                 check(tax->StringGrid1);
             },
         .refill = [&] { ASSERT_TRUE(click(tax->refresh.caption)); },
         .panel = [&] { return tax->Label2->text(); },
         .showAgain =
             [&] {
                 tax->close();
                 ASSERT_TRUE(click(legislative->taxAdvisor.caption));
                 ASSERT_TRUE(waitUntil([&] { return tax->isVisible(); }, 20000)) << said();
             }},
        // Automated trading: its portfolio (a worker's read) and its trade
        // history, each read again by its filter; the window opened again.
        {.name = QStringLiteral("automated-trading portfolio"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openAutomatedTrading());
                 ASSERT_TRUE(waitUntil([&] { return at->ControlList4->rowCount() >= 3; }, 20000))
                     << at->ControlList4->rowCount() << " rows / " << said();
                 check(at->ControlList4);
             },
         .refill = [&] { ASSERT_TRUE(click(at->FilterWallets)); },
         .showAgain =
             [&] {
                 ASSERT_NO_FATAL_FAILURE(openAutomatedTrading(true));
                 ASSERT_TRUE(waitUntil([&] { return at->ControlList4->rowCount() >= 3; }, 20000)) << said();
             }},
        {.name = QStringLiteral("automated-trading history"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openAutomatedTrading());
                 ASSERT_TRUE(waitUntil([&] { return at->ControlList3->rowCount() >= 3; }, 20000))
                     << at->ControlList3->rowCount() << " rows / " << said();
                 check(at->ControlList3);
             },
         .refill = [&] { ASSERT_TRUE(click(at->FilterHistory)); },
         .showAgain =
             [&] {
                 ASSERT_NO_FATAL_FAILURE(openAutomatedTrading(true));
                 ASSERT_TRUE(waitUntil([&] { return at->ControlList3->rowCount() >= 3; }, 20000)) << said();
             }},
        // Watched positions (modal, from automated trading): its search reads them again.
        {.name = QStringLiteral("watched positions"),
         .open =
             [&](const auto& check) {
                 bool ran = false;
                 onModal[QStringLiteral("Form36")] = [&](QDialog*) {
                     ran = true;
                     EXPECT_TRUE(waitUntil([&] { return watched->ControlList1->rowCount() >= 2; }, 20000)) << said();
                     check(watched->ControlList1);
                     return int(QDialog::Rejected);
                 };
                 ASSERT_NO_FATAL_FAILURE(openAutomatedTrading());
                 ASSERT_TRUE(click(at->Label26));
                 onModal.erase(QStringLiteral("Form36"));
                 EXPECT_TRUE(ran) << said();
             },
         .refill =
             [&] {
                 // A search for the coin chosen (it stays listed), then the search cleared.
                 const int row = platform::currentRowOf(watched->ControlList1);
                 const QTableWidgetItem* coin = row >= 0 ? watched->ControlList1->item(row, 0) : nullptr;
                 ASSERT_TRUE(retype(watched->Edit1, coin ? coin->text() : QString()));
                 ASSERT_TRUE(cleared(watched->Edit1));
             }},
        // The public chat: its refresh pass; the window opened again.
        {.name = QStringLiteral("public chat"),
         .open =
             [&](const auto& check) {
                 ASSERT_TRUE(click(hub->Image14));
                 ASSERT_TRUE(waitUntil([&] { return publicChat->isVisible() && publicChat->ControlList1->count() >= 2; }, 20000))
                     << publicChat->ControlList1->count() << " messages / " << said();
                 check(publicChat->ControlList1);
             },
         .refill = [&] { testing_support::asOpening([&] { return publicChat->Refresh(); }); },  // the worker's pass
         .showAgain =
             [&] {
                 publicChat->close();
                 ASSERT_TRUE(click(hub->Image14));
                 ASSERT_TRUE(waitUntil([&] { return publicChat->isVisible(); }, 20000)) << said();
             }},
        // Regular savings: the balance card's coins (read off the window
        // thread at the card's showing) and the plan's coin list.
        {.name = QStringLiteral("regular-savings balances"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::investmentSolutions, investment, investment->regularSaving));
                 ASSERT_TRUE(waitUntil([&] { return rs->isVisible(); }, 20000)) << said();
                 ASSERT_TRUE(click(rs->balanceEntry.caption));
                 ASSERT_TRUE(waitUntil([&] { return rs->balanceGrid->isVisible() && rs->balanceGrid->rowCount() >= 3; }, 20000))
                     << rs->balanceGrid->rowCount() << " rows / " << said();
                 check(rs->balanceGrid);
             },
         .refill = [&] { ASSERT_TRUE(click(rs->balanceEntry.caption)); },  // the entry again while the card shows: read again
         .panel = [&] { return rs->historyTitle->text(); },
         .showAgain = [&] { cards(rs->settingsEntry.caption, rs->balanceEntry.caption); },
         .read = QStringLiteral("balances"),
         .offWindowThread = true},
        {.name = QStringLiteral("regular-savings coins"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::investmentSolutions, investment, investment->regularSaving));
                 ASSERT_TRUE(waitUntil([&] { return rs->isVisible(); }, 20000)) << said();
                 ASSERT_TRUE(click(rs->settingsEntry.caption));
                 ASSERT_TRUE(waitUntil([&] { return rs->plan->coinList->isVisible() && rs->plan->coinList->rowCount() >= 3; }, 20000))
                     << said();
                 check(rs->plan->coinList);
             },
         .panel = [&] { return rs->plan->details[0]->text(); },
         .showAgain = [&] { cards(rs->balanceEntry.caption, rs->settingsEntry.caption); }},
        // The consumer account's list cards, each read by a worker at its
        // entry (another card, then its entry again).
        caList(QStringLiteral("for signature"), consumer_account::Entry::ForSignature, ca->forSignature, ca->forSignature->StringGrid1,
               [&] { ASSERT_NO_FATAL_FAILURE(listedAfter(ca->forSignature->RadioButton5, ca->forSignature)); }),
        caList(QStringLiteral("payment templates"), consumer_account::Entry::PaymentTemplates, ca->paymentTemplates,
               ca->paymentTemplates->grid),
        caList(QStringLiteral("encashment templates"), consumer_account::Entry::EncashmentTemplates, ca->encashTemplates,
               ca->encashTemplates->grid),
        caList(QStringLiteral("standing orders"), consumer_account::Entry::StandingOrders, ca->standingOrders, ca->standingOrders->grid),
        caList(QStringLiteral("standing encashments"), consumer_account::Entry::StandingEncashments, ca->standingEncashments,
               ca->standingEncashments->grid),
        // The history window's activity and logins, each with its Refresh.
        {.name = QStringLiteral("activity history"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openHistory(history->AllActivity, history->StringGrid4));
                 check(history->StringGrid4);
             },
         .refill = [&] { ASSERT_TRUE(click(history->Refresh1.caption)); },
         .showAgain = [&] { cards(history->LoginActivity.caption, history->AllActivity.caption); }},
        {.name = QStringLiteral("login history"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openHistory(history->LoginActivity, history->StringGrid1));
                 check(history->StringGrid1);
             },
         .refill = [&] { ASSERT_TRUE(click(history->Refresh2.caption)); },
         .showAgain = [&] { cards(history->AllActivity.caption, history->LoginActivity.caption); }},
        // The options window's coins (modal, from automated trading): its page chosen again; its search.
        {.name = QStringLiteral("options coins"),
         .open =
             [&](const auto& check) {
                 bool ran = false;
                 onModal[QStringLiteral("Form102")] = [&](QDialog*) {
                     ran = true;
                     EXPECT_TRUE(click(options->cryptocurrencies.caption));
                     EXPECT_TRUE(waitUntil([&] { return options->Frame631->ControlList1->count() >= 3; }, 20000)) << said();
                     check(options->Frame631->ControlList1);
                     return int(QDialog::Rejected);
                 };
                 ASSERT_NO_FATAL_FAILURE(openAutomatedTrading());
                 ASSERT_TRUE(click(at->LabelOptions));
                 onModal.erase(QStringLiteral("Form102"));
                 EXPECT_TRUE(ran) << said();
             },
         .refill = [&] { ASSERT_TRUE(click(options->Frame631->searchPicture)); },
         .showAgain = [&] { cards(options->strategy.caption, options->cryptocurrencies.caption); }},
        // Automated trading's alerts: their tab again; the search cleared reads them again.
        {.name = QStringLiteral("automated-trading alerts"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openAutomatedTrading());
                 ASSERT_TRUE(clickTab(at->PageControl1, alertsTab()));
                 ASSERT_TRUE(waitUntil([&] { return at->ControlList6->isVisible() && at->ControlList6->rowCount() >= 3; }, 20000))
                     << at->ControlList6->rowCount() << " alerts / " << said();
                 check(at->ControlList6);
             },
         .showAgain = [&] { tabs(at->PageControl1, 0, alertsTab()); }},
        // The options window's deposit and withdrawal previews: their page again.
        optionsPage(QStringLiteral("options deposits"), &TForm102::depositPreview, [&] { return options->Frame401->ControlList1; }),
        optionsPage(QStringLiteral("options withdrawals"), &TForm102::withdrawalPreview, [&] { return options->Frame441->ControlList1; }),
        // A withdrawal's address-book card (the free-trading BTC withdrawal): another card, then the book again.
        {.name = QStringLiteral("withdrawal address book"),
         .open =
             [&](const auto& check) {
                 withdrawFromFreeTrading(QStringLiteral("BTC"), [&](WithdrawalWindow* w) {
                     withdrawal = w;
                     EXPECT_TRUE(click(w->addressBook.caption));
                     QTableWidget* grid = w->bookCard->findChild<QTableWidget*>(QStringLiteral("StringGrid1"));
                     EXPECT_TRUE(grid && waitUntil([&] { return grid->isVisible() && grid->rowCount() >= 3; }, 20000)) << said();
                     if (grid) check(grid);
                     withdrawal = nullptr;
                 });
             },
         .panel = [&] { return withdrawal->Edit1->text() + QLatin1Char('|') + withdrawal->Edit2->text(); },
         .showAgain = [&] { cards(withdrawal->external.caption, withdrawal->addressBook.caption); }},
        // The consumer account's history card.
        {.name = QStringLiteral("consumer account history"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(openShown(&TForm73::dailySolutions, daily, daily->consumerAccount, ca));
                 ASSERT_TRUE(click(ca->entry(consumer_account::Entry::History).caption));
                 ASSERT_TRUE(waitUntil([&] { return ca->history->ControlList1->isVisible() && ca->history->ControlList1->model()->rowCount() >= 3; },
                                       20000))
                     << said();
                 check(ca->history->ControlList1);
             },
         .showAgain =
             [&] { cards(ca->entry(consumer_account::Entry::NewPayment).caption, ca->entry(consumer_account::Entry::History).caption); }},
        // The timeline of a thread of three messages: another thread, then this one again; the 60-second reload.
        {.name = QStringLiteral("messages timeline"),
         .open =
             [&](const auto& check) {
                 ASSERT_NO_FATAL_FAILURE(thread());
                 ASSERT_TRUE(click(hub->messages.caption));
                 ASSERT_TRUE(waitUntil([&] { return messages->isVisible() && messages->ListBox1->count() >= 2; }, 20000)) << said();
                 ASSERT_NO_FATAL_FAILURE(openThread(true));
                 check(messages->ListBox2);
             },
         .refill = [&] { timerFires(messages->Timer1); },
         .showAgain =
             [&] {
                 ASSERT_NO_FATAL_FAILURE(openThread(false));
                 ASSERT_NO_FATAL_FAILURE(openThread(true));
             }},
        // The recommended currencies of the screen layout (a floating window
        // shown once in the layout's run): its pass reads them again.
        {.name = QStringLiteral("recommended currencies"),
         .open =
             [&](const auto& check) {
                 bool ran = false;
                 onModal[QStringLiteral("Form145")] = [&](QDialog* d) {
                     ran = true;
                     auto* layout = static_cast<TForm145*>(d);
                     EXPECT_TRUE(click(layout->RecommendedPicture));
                     recommended = qobject_cast<TForm149*>(layout->windows(layout::Kind::Recommended).value(0));
                     EXPECT_TRUE(recommended && waitUntil([&] { return recommended->runningPasses() == 0 &&
                                                                        recommended->StringGrid3->rowCount() >= 3; }, 20000))
                         << said();
                     if (recommended) check(recommended->StringGrid3);
                     recommended = nullptr;
                     layout->Close_Layout();
                     return int(QDialog::Rejected);
                 };
                 ASSERT_TRUE(click(hub->utilities.caption));
                 EXPECT_TRUE(click(utilities->ScreenLayout.caption));
                 onModal.erase(QStringLiteral("Form145"));
                 EXPECT_TRUE(ran) << said();
             },
         .refill =
             [&] {
                 recommended->Timer();  // the window's pass
                 EXPECT_TRUE(waitUntil([&] { return recommended->runningPasses() == 0; }, 20000));
             },
         .read = QStringLiteral("markets/tickers"),
         .offWindowThread = true},
        // A swap partner's balances (modal: its list shows once in its run); its search reads them again.
        {.name = QStringLiteral("swap partner's balances"),
         .open =
             [&](const auto& check) {
                 bool ran = false;
                 onModal[QStringLiteral("Form113")] = [&](QDialog* d) {
                     ran = true;
                     partnerBalances = static_cast<TForm113*>(d);
                     EXPECT_TRUE(waitUntil([&] { return partnerBalances->StringGrid1->rowCount() >= 3; }, 20000)) << said();
                     check(partnerBalances->StringGrid1);
                     partnerBalances = nullptr;
                     return int(QDialog::Rejected);
                 };
                 onSwapBalanceToolbar(
                     [&](TForm109* toolbar) { EXPECT_TRUE(click(toolbar->commands.find(QStringLiteral("Partner balance")).caption)); });
                 onModal.erase(QStringLiteral("Form113"));
                 EXPECT_TRUE(ran) << said();
             },
         .refill =
             [&] {
                 // A search for the coin chosen (it stays listed), then the search cleared.
                 const int row = platform::currentRowOf(partnerBalances->StringGrid1);
                 const QTableWidgetItem* coin = row >= 0 ? partnerBalances->StringGrid1->item(row, 0) : nullptr;
                 ASSERT_TRUE(retype(partnerBalances->Edit1, coin ? coin->text() : QString()));
                 ASSERT_TRUE(cleared(partnerBalances->Edit1));
             }},
    };
    // How the investor shows each list again (another tab or card and back,
    // the window opened again), and what the command does with a row.
    struct Showing {
        std::function<void()> again;
        std::function<void(const QString& key)> acts;
    };
    const auto ddEntry = [&](account::Entry entry) { return forms.get<TForm126>()->entry(entry).caption; };
    // "Cancel selected open order": the exchange is asked to cancel the order of `key`, no other.
    const auto cancels = [&](const std::function<QWidget*()>& command) {
        return [&, command](const QString& key) {
            const qsizetype from = ex.requests().size();
            ASSERT_TRUE(click(command()));
            settle();
            EXPECT_EQ(deletesSince(from), QStringList{ex.path(QStringLiteral("orders/")) + key});
        };
    };
    const std::map<QString, Showing> showings{
        {QStringLiteral("messages"),
         {[&] {
             messages->close();
             ASSERT_TRUE(click(hub->messages.caption));
             ASSERT_TRUE(waitUntil([&] { return messages->isVisible() && messages->ListBox1->count() >= 3; }, 20000)) << said();
         }}},
        {QStringLiteral("free-trading markets"),
         {[&] {
             ft->close();
             ASSERT_NO_FATAL_FAILURE(openFromMenu(&TForm73::dailySolutions, daily, daily->freeTrading));
             ASSERT_TRUE(waitUntil([&] { return ft->isVisible() && ft->ControlList1->count() > 1; }, 20000)) << said();
         }}},
        {QStringLiteral("quick-trade markets"), {[&] { cards(ddEntry(account::Entry::Balance), ddEntry(account::Entry::Trader)); }}},
        {QStringLiteral("partners"), {[&] { cards(partners->menu.entries[1].caption, partners->menu.entries[0].caption); }}},
        {QStringLiteral("requests for me"), {[&] { cards(partners->menu.entries[0].caption, partners->menu.entries[2].caption); }}},
        {QStringLiteral("my requests"), {[&] { cards(partners->menu.entries[0].caption, partners->menu.entries[3].caption); }}},
        {QStringLiteral("partner-requests window"),
         {[&] {
             ASSERT_TRUE(click(requestsWindow->RadioButton2));
             ASSERT_TRUE(click(requestsWindow->RadioButton1));
         }}},
        {QStringLiteral("free-trading open orders"),
         {[&] { tabs(ft->OrdersPages, 1, 0); }, cancels([&] { return ft->cancelOrder.caption; })}},
        {QStringLiteral("free-trading closed orders"), {[&] { tabs(ft->OrdersPages, 0, 1); }}},
        {QStringLiteral("free-trading holdings"),
         {[&] { tabs(holdingsShown->PageControl1, 1, 0); },
          [&](const QString& coin) {
              // Deposit opens the deposit advisor for the coin; Withdraw the withdrawal window for it.
              QString deposit, withdrawal;
              onModal[QStringLiteral("Form81")] = [&](QDialog* d) {
                  deposit = static_cast<TForm81*>(d)->Label1->text();
                  return int(QDialog::Rejected);
              };
              onModal[QStringLiteral("Form86")] = [&](QDialog* d) {
                  withdrawal = static_cast<WithdrawalWindow*>(d)->Coin;
                  return int(QDialog::Rejected);
              };
              EXPECT_TRUE(click(holdingsShown->depositEntry.caption)) << coin.toStdString();
              settle();
              EXPECT_TRUE(click(holdingsShown->withdrawEntry.caption)) << coin.toStdString();
              enterCode(forms.get<TForm52>(), devdb::Demo().secondaryPassword);
              settle();
              onModal.erase(QStringLiteral("Form81"));
              onModal.erase(QStringLiteral("Form86"));
              EXPECT_EQ(deposit, coin.toUpper());
              EXPECT_EQ(withdrawal, coin.toUpper());
          }}},
        {QStringLiteral("free-trading closed deposits"), {[&] { tabs(holdingsShown->PageControl1, 0, 1); }}},
        {QStringLiteral("free-trading open deposits"), {[&] { tabs(holdingsShown->PageControl1, 0, 1); }}},
        {QStringLiteral("free-trading closed withdrawals"), {[&] { tabs(holdingsShown->PageControl1, 0, 2); }}},
        {QStringLiteral("free-trading open withdrawals"), {[&] { tabs(holdingsShown->PageControl1, 0, 2); }}},
        {QStringLiteral("account open deposits"), {[&] { cards(ddEntry(account::Entry::Balance), ddEntry(account::Entry::Deposits)); }}},
        {QStringLiteral("account open withdrawals"),
         {[&] { cards(ddEntry(account::Entry::Balance), ddEntry(account::Entry::Withdrawals)); }}},
        {QStringLiteral("account balance"), {[&] { cards(ddEntry(account::Entry::OpenOrders), ddEntry(account::Entry::Balance)); }}},
        {QStringLiteral("account open orders"),
         {[&] { cards(ddEntry(account::Entry::Balance), ddEntry(account::Entry::OpenOrders)); },
          cancels([&] { return ddCards()->cancelOrderCommand; })}},
        {QStringLiteral("account deposits"), {[&] { cards(ddEntry(account::Entry::Balance), ddEntry(account::Entry::Deposits)); }}},
        {QStringLiteral("account withdrawals"), {[&] { cards(ddEntry(account::Entry::Balance), ddEntry(account::Entry::Withdrawals)); }}},
        {QStringLiteral("quick-trade open orders"),
         {[&] { cards(ddEntry(account::Entry::Balance), ddEntry(account::Entry::Trader)); },
          cancels([&] { return tradeFrame->cancelEntry.caption; })}},
        {QStringLiteral("consumer account balances"),
         {[&] {
             cards(ca->entry(consumer_account::Entry::History).caption, ca->entry(consumer_account::Entry::Balance).caption);
         }}},
        {QStringLiteral("accounts overview"),
         {[&] {
             overview->close();
             ASSERT_TRUE(click(utilities->AllAccounts.caption));
             ASSERT_TRUE(waitUntil([&] { return overview->isVisible(); }, 20000));
         }}},
    };
    for (RefillCase& c : cases)
        if (const auto s = showings.find(c.name); s != showings.end()) {
            c.showAgain = s->second.again;
            c.acts = s->second.acts;
        }

    // The row's texts (and the data its cells hold): the entry as the investor sees it.
    const auto rowTexts = [](const QAbstractItemView* view, int row) {
        QStringList out;
        const QAbstractItemModel* model = view->model();
        for (int c = 0; c < model->columnCount(); ++c)
            for (int role : {int(Qt::DisplayRole), int(Qt::UserRole), int(Qt::UserRole) + 1})
                out << model->index(row, c).data(role).toString();
        return out.join(QLatin1Char('|'));
    };
    const auto viewTexts = [&](const QAbstractItemView* view) {
        QStringList out;
        for (int r = 0; r < view->model()->rowCount(); ++r) out << rowTexts(view, r);
        return out.join(QLatin1Char('\n'));
    };
    // The investor's row through a showing, a restore and a failed read: he
    // chooses a row that is not the first; (a) the view is shown again with
    // its read held, and he clicks a third row before the answer; (b) the
    // window is minimised and restored; (c) the showing's read fails, he
    // clicks a row and the window reads again (a refresh, a search, its
    // timer). Each time the row he chose stays current, and the command acts on it.
    QStringList walked;  // the followed views the table walked
    const auto keepsTheInvestorsRow = [&](const RefillCase& c, QAbstractItemView* grid) {
        platform::CurrentRowFollower* rows = platform::followerOf(grid);
        // The window's reads and workers have come (a list read in batches by a worker included).
        const auto settle = [&] {
            this->settle();
            EXPECT_TRUE(waitUntil([&] { return running->PocetVlaken.load() == 0; }, 20000));
            this->settle();
        };
        // The window reads its rows again (a list without such a command: nothing).
        const auto readAgain = [&] {
            if (c.refill) c.refill();
            settle();
        };
        const auto keyNow = [&] { return rows->currentKey(); };
        const auto count = [&] { return grid->model()->rowCount(); };
        ASSERT_GE(count(), 2);
        ASSERT_TRUE(clickAt(grid, 1));
        settle();
        ASSERT_FALSE(keyNow().isEmpty());
        {
            SCOPED_TRACE("(a) shown again, a third row clicked while its read runs");
            // Another row than the one current and than the first, which the
            // showing's opening would choose.
            const int third = count() >= 3 ? 2 : 1;
            QString clicked;
            const auto clickThird = [&] {
                if (!clicked.isEmpty() || !grid->isVisible() || count() <= third) return;
                if (clickAt(grid, third)) clicked = keyNow();
            };
            std::optional<testing_support::HeldRead> held;
            if (c.offWindowThread && c.showAgain) {
                held.emplace(ex, ex.path(c.read), clickThird);
                held->arm();
            }
            if (c.showAgain) ASSERT_NO_FATAL_FAILURE(c.showAgain());
            settle();
            if (held) {
                held->stop();
                EXPECT_GT(held->turns(), 0) << "the showing read nothing of " << c.read.toStdString();
            }
            clickThird();  // the rows came with the showing's read (or were emptied until then)
            settle();
            ASSERT_FALSE(clicked.isEmpty()) << "no third row to click";
            EXPECT_EQ(keyNow(), clicked) << "the showing's fill replaced the row clicked";
            readAgain();
            EXPECT_EQ(keyNow(), clicked) << "after the window read its rows again";
        }
        {
            SCOPED_TRACE("(b) minimised and restored");
            const QString chosen = keyNow();
            const QString shown = c.panel ? c.panel() : QString();
            ASSERT_TRUE(testing_support::minimiseAndRestore(grid));
            settle();
            EXPECT_TRUE(grid->isVisible()) << "another card or tab shows";
            EXPECT_EQ(keyNow(), chosen);
            if (c.panel) {
                EXPECT_EQ(c.panel(), shown);
            }
            readAgain();
            EXPECT_EQ(keyNow(), chosen) << "after the window read its rows again";
        }
        {
            SCOPED_TRACE("(c) the showing's read fails, a row clicked, the rows read again");
            if (!c.read.isEmpty()) {
                testing_support::SandboxTrap failing = testing_support::SandboxTrap::answer(500);
                failing.method = "GET";
                ex.setTrap(ex.path(c.read), failing);
            }
            // The showing's read, or (a list shown once in its window's run) the next one.
            if (c.showAgain) ASSERT_NO_FATAL_FAILURE(c.showAgain());
            else readAgain();
            settle();
            ex.clearTraps();
            // The rows shown stay the showing's, and the row current with them:
            // the next read keeps it.
            if (const QString kept = keyNow(); !kept.isEmpty()) {
                readAgain();
                EXPECT_EQ(keyNow(), kept) << "the read after a failed one opened the list";
            }
            if (count() < 2) {
                // Emptied for the showing, and nothing read: the rows come with the next read.
                readAgain();
            }
            ASSERT_GE(count(), 2);
            ASSERT_TRUE(clickAt(grid, rows->currentRow() == 1 && count() >= 3 ? 2 : 1));  // another row than the one current
            settle();
            const QString chosen = keyNow();
            ASSERT_FALSE(chosen.isEmpty());
            readAgain();
            EXPECT_EQ(keyNow(), chosen) << "the row clicked after a failed read went";
            if (c.acts) c.acts(chosen);
        }
    };
    for (const RefillCase& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        onlyHub();
        bool checked = false;
        c.open([&](QAbstractItemView* grid) {
            checked = true;
            platform::CurrentRowFollower* rows = platform::followerOf(grid);
            ASSERT_NE(rows, nullptr) << "the grid has no follower";
            const auto currentRow = [grid] { return grid->selectionModel()->currentIndex().isValid() ? grid->selectionModel()->currentIndex().row() : -1; };
            // What the panel reads for its row (a details worker) has arrived: it is judged only then.
            const auto panelLoaded = [&] { EXPECT_TRUE(waitUntil([&] { return running->PocetVlaken.load() == 0; }, 20000)); };
            const auto refilled = [&](const std::function<void(const QString&)>& change, const QString& key) {
                const QString before = viewTexts(grid);
                change(key);
                c.refill();
                // A worker's pass comes a moment later.
                waitUntil([&] { return viewTexts(grid) != before; }, 10000);
                settle();
                panelLoaded();
            };
            walked << listName(grid);
            if (grid->model()->rowCount() < 2 && c.add) refilled(c.add, rows->keyOf(0));
            ASSERT_NO_FATAL_FAILURE(keepsTheInvestorsRow(c, grid));
            ex.clearTraps();
            if (!c.remove) return;  // a list no other client changes
            if (grid->model()->rowCount() < 2) refilled(c.add, rows->keyOf(0));
            // The second row is clicked (a list the window cuts at 100 rows keeps it listed).
            const int row = 1;
            ASSERT_GT(grid->model()->rowCount(), row);
            ASSERT_TRUE(clickAt(grid, row));
            settle();
            panelLoaded();
            const QString key = rows->currentKey();
            const QString texts = rowTexts(grid, row);
            ASSERT_FALSE(key.isEmpty());
            const QString shown = c.panel ? c.panel() : QString();
            QList<bool> enabled;  // the commands as the entry clicked has them
            if (c.commands)
                for (QWidget* command : c.commands()) enabled << command->isEnabled();
            for (const auto& [what, change] :
                 {std::pair{"an entry added above", c.add}, std::pair{"the rows reordered", c.reorder}}) {
                SCOPED_TRACE(what);
                const int before = currentRow();
                refilled(change, key);
                const int current = currentRow();
                ASSERT_GE(current, 0) << "no row current after the refill";
                EXPECT_EQ(rowTexts(grid, current), texts) << "row " << current << " is current";
                EXPECT_EQ(rows->currentKey(), key);
                EXPECT_NE(current, before) << "the entry's row is where it was: the change moved no row";
                EXPECT_TRUE(grid->selectionModel()->isRowSelected(current, {}));
                if (c.panel) {
                    EXPECT_EQ(c.panel(), shown);
                }
                if (c.commands) {
                    QList<bool> now;
                    for (QWidget* command : c.commands()) now << command->isEnabled();
                    EXPECT_EQ(now, enabled) << "the commands changed with the entry kept";
                }
            }
            // The entry goes.
            refilled(c.remove, key);
            if (c.gone) {
                c.gone();
                return;
            }
            EXPECT_EQ(currentRow(), -1) << "another entry took the place of the one removed";
            EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
            if (c.panel) {
                EXPECT_EQ(c.panel(), QString()) << "the panel still shows the entry removed";
            }
            const qsizetype requestsBefore = ex.requests().size();
            const qsizetype saidBefore = fakes().dialogs.texts().size();
            const auto rowsBefore = written();
            // No focus change makes a row current: the window brought to the
            // front again, Tab into the grid, a popup closed over it.
            const auto noRowAfter = [&](const char* change, const std::function<bool()>& focus) {
                SCOPED_TRACE(change);
                ASSERT_TRUE(focus());
                settle();
                EXPECT_EQ(currentRow(), -1) << "row " << currentRow() << " became current";
                EXPECT_EQ(rows->currentRow(), -1);
                EXPECT_TRUE(rows->currentKey().isEmpty()) << rows->currentKey().toStdString();
                EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
                if (c.panel) {
                    EXPECT_EQ(c.panel(), QString()) << "the panel shows a row";
                }
                if (c.commands)
                    for (QWidget* command : c.commands()) EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString();
            };
            noRowAfter("the window brought to the front again", [&] { return testing_support::leaveAndComeBack(grid); });
            noRowAfter("Tab into the grid", [&] { return testing_support::tabInto(grid); });
            noRowAfter("a popup closed over the grid", [&] { return testing_support::popupClosedOver(grid); });
            // Each command, clicked now, acts on nothing: no order cancelled, nothing written, nothing said.
            if (c.commands)
                for (QWidget* command : c.commands()) {
                    EXPECT_FALSE(command->isEnabled()) << command->objectName().toStdString() << " acts on no row";
                    click(command);
                    settle();
                }
            for (const auto& r : ex.requests().mid(requestsBefore))
                EXPECT_EQ(r.method, QByteArray("GET")) << r.method.constData() << " " << r.path.toStdString();
            const auto rowsAfter = written();
            for (const QString& t : writtenTables)
                EXPECT_TRUE(rowsAfter.at(t) == rowsBefore.at(t)) << t.toStdString() << " was written:\n" << describe(rowsAfter.at(t));
            EXPECT_EQ(fakes().dialogs.texts().mid(saidBefore), QStringList());
        });
        ex.clearTraps();
        EXPECT_TRUE(checked) << "the grid never came / " << said();
    }
    onlyHub();
    // Every list a follower serves in the program's windows is in the table
    // (a list written later fails here until it is).
    QStringList followed;
    for (QWidget* window : QApplication::topLevelWidgets())
        for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
            if (platform::followerOf(view)) followed << listName(view);
    followed.removeDuplicates();
    followed.sort();
    QStringList notWalked;
    for (const QString& list : followed)
        if (!walked.contains(list)) notWalked << list;
    EXPECT_EQ(notWalked, QStringList()) << "followed lists the table does not walk";
}

// "Cancel selected open order" as the investor reaches it: he clicks an
// order that is not the first, the list's refresh lands (the window's own
// timer), he clicks Cancel: the exchange is asked to cancel the order he
// highlighted, on free trading, on the quick-trade frame of a product desk
// and on a product account's open-orders card.
TEST_F(CurrentRows, CancelSelectedOpenOrderCancelsTheHighlightedOrderAfterTheRefresh) {
    ASSERT_NO_FATAL_FAILURE(addDistributionOrders());
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    for (const CancelCase& c : cancelCases()) {
        SCOPED_TRACE(c.name.toStdString());
        onlyHub();
        bool checked = false;
        c.open([&](QTableWidget* grid, const std::function<void()>& refresh, QWidget* cancel) {
            checked = true;
            // The exchange lists the open orders in the grid's order: the last row's order.
            const QJsonArray open = ex.exchange().openOrders(keys[c.account]);
            ASSERT_EQ(grid->rowCount(), open.size());
            const int row = grid->rowCount() - 1;
            const QString highlighted = open[row].toObject().value(QStringLiteral("id")).toString();
            ASSERT_TRUE(clickAt(grid, row));
            settle();
            const qsizetype from = ex.requests().size();
            refresh();
            settle();
            ASSERT_TRUE(click(cancel));
            settle();
            EXPECT_EQ(deletesSince(from), QStringList{ex.path(QStringLiteral("orders/")) + highlighted});
            const QStringList left = openOrderIds(c.account);
            EXPECT_FALSE(left.contains(highlighted));
            EXPECT_EQ(left.size(), open.size() - 1);
        });
        EXPECT_TRUE(checked) << "the list never came / " << said();
    }
    onlyHub();
}

// A cancel the exchange does not carry out says what the exchange answered:
// the highlighted order cancelled meanwhile by the investor's other client
// (the exchange answers that it is no longer open), or a failure of the
// exchange. The exchange is asked to cancel that order only, and no other
// order is cancelled.
TEST_F(CurrentRows, ACancelTheExchangeDoesNotCarryOutSaysWhatItAnswered) {
    ASSERT_NO_FATAL_FAILURE(addDistributionOrders());
    signIn(QStringLiteral("demo"), devdb::Demo().password);
    ASSERT_FALSE(HasFatalFailure());
    for (const CancelCase& c : cancelCases()) {
        SCOPED_TRACE(c.name.toStdString());
        onlyHub();
        bool checked = false;
        c.open([&](QTableWidget* grid, const std::function<void()>&, QWidget* cancel) {
            checked = true;
            const QStringList open = openOrderIds(c.account);
            ASSERT_EQ(grid->rowCount(), open.size());
            ASSERT_GE(open.size(), 2);
            const int row = grid->rowCount() - 1;
            const QString highlighted = open[row];
            const QString path = ex.path(QStringLiteral("orders/")) + highlighted;
            ASSERT_TRUE(clickAt(grid, row));
            settle();
            // Cancel with the exchange's answer `status`; what the window said.
            const auto cancels = [&](int status) {
                const qsizetype from = ex.requests().size();
                const qsizetype saidFrom = fakes().dialogs.texts().size();
                EXPECT_TRUE(click(cancel));
                EXPECT_TRUE(waitUntil([&] { return fakes().dialogs.texts().size() > saidFrom; }, 10000)) << "nothing said";
                settle();
                EXPECT_EQ(deletesSince(from), QStringList{path});
                for (const auto& r : ex.requests().mid(from))
                    if (r.method == "DELETE") {
                        EXPECT_EQ(r.status, status);
                    }
                return fakes().dialogs.texts().mid(saidFrom);
            };

            // The exchange fails: the order may still be open, and is.
            testing_support::SandboxTrap failure = testing_support::SandboxTrap::answer(503);
            failure.method = "DELETE";
            failure.times = 1;
            ex.setTrap(path, failure);
            EXPECT_EQ(cancels(503), QStringList{QStringLiteral(
                                        "The exchange answered the cancel with status 503. The order may or may not be cancelled: "
                                        "check the open orders.")});
            EXPECT_EQ(openOrderIds(c.account), open);
            ASSERT_TRUE(waitUntil([&] { return platform::followerOf(grid)->currentKey() == highlighted; }, 10000))
                << "the order is no longer highlighted after the refresh";

            // The investor's other client cancels it; his list still shows it.
            {
                const testing_support::DemoSandboxAccount account = testing_support::demoSandboxAccount(c.account);
                TQuillmontApi otherClient;
                ASSERT_EQ(otherClient.CancelUIDOpenOrder(highlighted, account.key, account.secret), exchange::CallStatus::Ok);
            }
            EXPECT_EQ(cancels(409), QStringList{QStringLiteral(
                                        "The order is no longer open: it was filled or cancelled meanwhile. Nothing was cancelled")});
            QStringList left = open;
            left.removeOne(highlighted);
            EXPECT_EQ(openOrderIds(c.account), left);
            EXPECT_TRUE(waitUntil([&] { return grid->rowCount() == left.size() || (left.isEmpty() && !grid->isVisible()); }, 10000))
                << "the list shows " << grid->rowCount() << " orders";
        });
        ex.clearTraps();
        EXPECT_TRUE(checked) << "the list never came / " << said();
    }
    onlyHub();
}

} // namespace
} // namespace apptest

