// Every command that asks before it acts (a question, a statement or an
// agreement window, a code window), given as the investor gives it through
// the program the composition root builds: the row clicked (or the request
// the toolbar shows), the command, and while its question or window is open
// another client changes what the window lists (a row or request added, the
// row before the chosen one removed, the chosen one removed) and the window
// reads it again as it does by itself (its timer, its refill). Then Yes: the
// row written or deleted is the one the investor decided on, or, when that
// one is gone, nothing is written and the answer says why. The rows are read,
// value and typeof(), while the question is open and after the command.
//
// The swap-balance and distribution requests also arrive as they do between
// investors: the partner's own client (his program state and connections on
// the same database, beside the demo's program) takes a request back and
// sends a new one through the functions his windows run, while the demo's
// agreement, statement, question or code window is open.
#include "journeys_fixture.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/investor.h"
#include "core/memo_text.h"
#include "core/numeric.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "core/server_clock.h"
#include "devdb/seed.h"
#include "products/balance_statement_windows.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/dd_requests.h"
#include "products/distribution_schema_window.h"
#include "products/partner_links.h"
#include "products/partner_requests_window.h"
#include "products/partners_window.h"
#include "products/provision_window.h"
#include "products/request_confirmation_window.h"
#include "products/swap_balance_toolbar_window.h"
#include "products/swap_panel.h"
#include "products/swap_request_confirmation_window.h"
#include "products/swap_requests.h"
#include "products/swap_statements.h"
#include "shell/messages_window.h"
#include "shell/product_hub_window.h"
#include "shell/product_menu_windows.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>

#include <map>
#include <memory>
#include <stdexcept>

namespace apptest {
namespace ask_then_act {
namespace {


// What another client does while the question is open.
enum class Change {
    Added,  // a row (a request) is added: the list shows it where its order puts it
    Moved,  // the row listed before the chosen one is removed: the chosen one moves up
    Gone,   // the chosen row (request) is removed
    // The partner's own client sends a new request the demo takes part in;
    // the chosen one stays.
    PartnerSends,
    // The partner's own client takes the chosen request back and a partner's
    // client sends the demo a new one (an investor has one active swap
    // request at a time): the chosen request is gone.
    PartnerTakesBackAndSends,
    // The same before the investor clicks the command, while the toolbar
    // still shows the chosen request: the command starts on a request that
    // is gone.
    PartnerTakesBackAndSendsBeforeTheClick,
    // Another client of the demo changes what the chosen request holds (a
    // participant of its schema, with another share); the request stays.
    Edited,
    // Another client of the demo adds a participant to the chosen request;
    // the request stays.
    Joined,
    // Another client of the demo replaces the chosen request before the
    // investor gives the command, and the toolbar's refresh reads the new
    // one, while the window still shows the chosen one.
    GoneBeforeTheClick,
};

const char* nameOf(Change c) {
    switch (c) {
    case Change::Added: return "RowAdded";
    case Change::Moved: return "RowBeforeRemoved";
    case Change::Gone: return "ChosenRowRemoved";
    case Change::PartnerSends: return "PartnerClientSendsAnother";
    case Change::PartnerTakesBackAndSends: return "PartnerClientTakesItBackAndSendsAnother";
    case Change::PartnerTakesBackAndSendsBeforeTheClick: return "PartnerClientTakesItBackAndSendsAnotherBeforeTheClick";
    case Change::Edited: return "ChosenRequestEdited";
    case Change::Joined: return "ParticipantAddedToTheChosenRequest";
    case Change::GoneBeforeTheClick: return "ChosenRequestReplacedBeforeTheClick";
    }
    return "?";
}

// Whether the chosen row is gone or no longer what the investor decided on
// after the change: nothing may be written then.
bool writesNothing(Change c) {
    return c == Change::Gone || c == Change::PartnerTakesBackAndSends || c == Change::PartnerTakesBackAndSendsBeforeTheClick ||
           c == Change::Edited || c == Change::Joined || c == Change::GoneBeforeTheClick;
}

QString E(const QString& plain) { return Encipher(plain); }
Stored encrypted(const QString& plain) { return Stored::text(Encipher(plain)); }

struct Case {
    QString command;
    Change change;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.command.toStdString() << " / " << nameOf(c.change); }

class AskThenAct : public Journeys, public ::testing::WithParamInterface<Case> {
public:
    // One command and how the investor reaches it.
    struct Command {
        QString name;
        QList<Change> changes;  // the changes that may put another row where the chosen one was
        // The rows the command starts from (after the log-in); sets `chosen` and `before`.
        std::function<void(AskThenAct&)> arrange;
        // What another client writes.
        std::function<void(AskThenAct&, Change)> change;
        // The investor opens the window, chooses and gives the command;
        // `meanwhile` (the change) runs while its question or window is open,
        // and the window then reads its list again as it does by itself.
        std::function<void(AskThenAct&, const std::function<void()>& meanwhile)> give;
        // The rows the command may write, by key.
        std::function<Rows(AskThenAct&)> rows;
        // The rows after the command acted on the chosen row.
        std::function<Rows(AskThenAct&, Rows)> decided;
        // The answer when the chosen row was gone or changed.
        QString goneText;
        // The answer when what the chosen request holds changed, where it differs.
        QString editedText = {};
    };
    static const QList<Command>& commands();

protected:
    void SetUp() override {
        Journeys::SetUp();
        if (HasFatalFailure()) return;
        signIn(QStringLiteral("demo"), devdb::Demo().password);
    }

    static QString table(const char* logical) { return db::Schema::physicalName(QString::fromLatin1(logical)); }

    // What the partner's client does with the swap request the demo chose
    // (Journeys::swapTakenBackAndSent); the new one's id in `replacement`.
    void swapTakenBackAndSent(const QString& sender, SwapThen then = SwapThen::Nothing) {
        replacement = Journeys::swapTakenBackAndSent(chosen, sender, then);
    }
    // Whether the change comes before the click (the window still showing the chosen row).
    bool beforeTheClick() const { return GetParam().change == Change::PartnerTakesBackAndSendsBeforeTheClick; }
    // The toolbar read the request that came instead of the chosen one (when one came).
    void showsReplacement(const TForm109* toolbar) {
        if (replacement) {
            EXPECT_EQ(toolbar->request.id, QString::number(replacement)) << "the toolbar's refresh read no new request";
        }
    }
    // Oskar's own client starts a distribution with the demo as his toolbar
    // and schema do: the new request with his own row (New request), the demo
    // added with a share of 50 (the partner picked, the share asked), Finish.
    // Its id in `replacement`.
    void distributionSentByOskar() {
        const auto oskar = clientOf(QStringLiteral("oskar"));
        const ProgramState& state = oskar->state;
        const db::ConnectionPtr& c = oskar->connection();
        const dd::Store store(state.DB.DDRequests, state.DB.DDPartners, state.DB.Investors, oskar->login());
        const auto investor = state.Investor.snapshot();
        dd::NewRequest values;
        values.date = serverclock::ServerDate_2(oskar->database, c);
        values.time = serverclock::ServerTime_2(oskar->database, c);
        const QStringList day = values.date.split(QLatin1Char('.'));
        ASSERT_EQ(day.size(), 3) << values.date.toStdString();
        values.dayIndex = DateToIndex2(day[2], day[1], day[0]);
        values.ownerFullName = Decipher(investor->name) + QLatin1Char(' ') + Decipher(investor->Surname);
        values.ownerReferralCode = investor->MyReferalCode;
        values.amount = E(QStringLiteral("0.5"));
        values.currency = E(QStringLiteral("ETH"));
        qint64 id = 0;
        ASSERT_EQ(store.InsertRequest(c, values, &id), dd::Status::Stored);
        const dd::RRequest own = store.Load_DDRequest(c, QStringLiteral("1")).request;
        ASSERT_EQ(own.requestId(), QString::number(id));
        const dd::RInv demo = store.GetInvInfo(c, QStringLiteral("DEMO0001"));
        ASSERT_TRUE(demo.found());
        ASSERT_EQ(store.InsertPartner(c, own, store.Schema(c, own), QStringLiteral("DEMO0001"), demo, Decimal::parse(u"50").value(),
                                      values.date, values.time, values.ownerFullName),
                  dd::Status::Stored);
        ASSERT_EQ(store.Finish(c, own, store.Schema(c, own)), dd::Status::Stored);
        replacement = id;
    }
    QString me() { return investor::investorKey(*running->Investor.snapshot()); }
    QString tr() { return running->sc.snapshot()->TR; }

    // The rows of `table` that `where` selects, by `prefix` and id: `columns`.
    Rows byId(const QString& table, const QString& columns, const QString& where, const QVariantList& values,
              const QString& prefix = {}) {
        Rows out;
        for (StoredRow row : testing_support::storedRows(fixture.open(), table, QStringLiteral("id,") + columns, where, values)) {
            const QString id = row.takeFirst().value;
            out[prefix + id] = row;
        }
        return out;
    }
    // Inserts a row of `columns` and values; its id.
    qint64 insert(const QString& table, const QStringList& columns, const QVariantList& values) {
        run(QStringLiteral("insert into %1 (%2) values (%3)")
                .arg(table, columns.join(QLatin1Char(',')), QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','))),
            values);
        return maxId(table);
    }

    // Runs `during` once, when the question `text` is asked, before it is
    // answered (the question open: the window's timers run inside it).
    static void whileAsked(const QString& text, std::function<void()> during) {
        auto done = std::make_shared<bool>(false);
        fakes().dialogs.setQuestionObserver([text, during = std::move(during), done](const QString& asked) {
            if (asked != text || *done) return;
            *done = true;
            during();
        });
    }
    static int rowOf(QTableWidget* grid, const QString& id) {
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0) && grid->item(r, 0)->text() == id) return r;
        return -1;
    }

    // The partners window, shown from the hub once its loads are done.
    TForm93* partnersWindow() {
        auto* w = platform::forms().get<TForm93>();
        EXPECT_TRUE(click(hub->partners.caption));
        EXPECT_TRUE(waitUntil([&] { return w->isVisible() && w->runningWorkers() == 0; }, 20000)) << said();
        return w;
    }
    // A request card of the partners window: the chosen request clicked, then
    // the command, whose question runs `meanwhile` and the 60-second refill.
    void onRequestCard(int card, QTableWidget* grid, platform::ClickLabel* command, const QString& question,
                       const std::function<void()>& meanwhile) {
        TForm93* w = partnersWindow();
        ASSERT_TRUE(click(w->menu.entries[card].caption));
        ASSERT_TRUE(waitUntil([&] { return grid->isVisible() && grid->rowCount() >= 2; }, 10000)) << said();
        const int row = rowOf(grid, chosen);
        ASSERT_GT(row, 0) << "the chosen request is not below another";
        ASSERT_TRUE(testing_support::clickRow(grid, row, 7));
        whileAsked(question, [&] {
            meanwhile();
            timerFires(w->Timer1);
        });
        ASSERT_TRUE(click(command));
    }
    static platform::ClickLabel* swapCommand(TForm109* toolbar, const QString& caption) {
        return toolbar->commands.find(caption).caption;
    }
    // The toolbar's command clicked. When the change comes before the click,
    // it is made first (the toolbar still showing the chosen request), and
    // after the click the toolbar shows the request that came instead;
    // otherwise `arm` prepares what runs it while the command's question is open.
    void onSwapCommand(TForm109* toolbar, const QString& caption, const std::function<void()>& meanwhile,
                       const std::function<void()>& arm = {}) {
        if (beforeTheClick()) {
            meanwhile();
            ASSERT_EQ(toolbar->request.id, chosen) << "the toolbar read the change before the click";
        } else if (arm) {
            arm();
        }
        ASSERT_TRUE(click(swapCommand(toolbar, caption)));
        if (beforeTheClick()) {
            ASSERT_NE(replacement, 0);
            showsReplacement(toolbar);
        }
    }
    // The deposit-distribution toolbar, once it shows the request opened.
    void onDistributionToolbar(const std::function<void(TForm121*)>& inside) {
        Journeys::onDistributionToolbar(inside, [this](TForm121* toolbar) {
            return toolbar->request.requestId() == QString::number(request);
        });
    }
    // The toolbar's refresh pass, started by its timer, applied: it shows
    // the request that came after the one opened.
    void passApplied(TForm121* toolbar) {
        timerFires(toolbar->Timer1);
        EXPECT_TRUE(waitUntil([&] { return toolbar->request.requestId() == QString::number(replacement); }, 20000))
            << "the toolbar shows request " << toolbar->request.requestId().toStdString();
        settle();
    }

    // A received message of its own thread; its id.
    qint64 message(const char* subject, const char* body) {
        const QString messages = table("Messages");
        const qint64 id = insert(messages,
                                 {"c1", "c2", "c3", "c4", "c5", "c6", "c8", "c12", "c14", "c15", "c16", "c17", "c18"},
                                 {QStringLiteral("2_paula"), me(), E(QStringLiteral("12.12.2026")), E(QStringLiteral("10:00:00")),
                                  E(QString::fromLatin1(subject)), EncodeWideString(QString::fromLatin1(body)), tr(), tr(),
                                  E(QStringLiteral("Paula")), E(QStringLiteral("Partner")), E(QStringLiteral("Demo")),
                                  E(QStringLiteral("Investor")), QString()});
        run(QStringLiteral("update %1 set c19=id where id=?").arg(messages), {id});
        return id;
    }
    // A partner request (PartnersRequests) from `from` to `to`; its id.
    qint64 partnerRequest(const QString& from, const QString& fromCode, const QString& toName, const QString& toCode) {
        return insert(table("PartnersRequests"), {"c1", "c2", "c3", "c4", "c5", "c6"},
                      {E(toName), toCode, E(from), E(QStringLiteral("false")), fromCode, QString()});
    }
    // A partner link of the demo investor; its id.
    qint64 partnerLink(const QString& name, const QString& code) {
        return insert(table("Partners"), {"c1", "c2", "c3", "c4", "c5"},
                      {E(name), code, E(QStringLiteral("demo")), E(QStringLiteral("false")), QStringLiteral("DEMO0001")});
    }
    // A swap-balance request from `from` to `to` in `state`, with the own
    // confirmations of the requester (c7) and the recipient (c11) as given; its id.
    qint64 swapRequest(const QString& from, const QString& to, const char* state, bool requesterOwn = false,
                       bool recipientOwn = false) {
        const QString yes = E(QStringLiteral("true"));
        return insert(table("SBRequests"), {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12"},
                      {E(from), E(to), E(QStringLiteral("12.12.2026")), E(QStringLiteral("11:00:00")), 20261212,
                       E(QString::fromLatin1(state)), requesterOwn ? yes : QString(), QString(), QString(), QString(),
                       recipientOwn ? yes : QString(), QString()});
    }
    Rows swapRows() {
        return byId(table("SBRequests"), QStringLiteral("c1,c2,c6,c7,c8,c10,c11"), QStringLiteral("c1=? or c2=?"),
                    {E(QStringLiteral("demo")), E(QStringLiteral("demo"))});
    }
    // A deposit-distribution request of `owner` in `state`; its id.
    qint64 distribution(const QString& owner, const QString& ownerName, const char* state) {
        return insert(table("DDRequests"), {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11", "c12", "c13"},
                      {E(owner), E(QStringLiteral("12.12.2026")), E(QStringLiteral("11:00:00")), 20261212,
                       E(QString::fromLatin1(state)), E(ownerName), E(QStringLiteral("0.5")), E(QStringLiteral("ETH")),
                       E(QStringLiteral("-1")), E(QStringLiteral("-1")), QString(), QString(), E(QStringLiteral("-1"))});
    }
    // A participant row of request `id`; its id.
    qint64 participant(qint64 id, const QString& login, const QString& name, const QString& code, const char* share,
                       const char* state, const QString& ownerName) {
        return insert(table("DDPartners"), {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"},
                      {E(QString::number(id)), E(login), E(QString::fromLatin1(share)), E(QString::fromLatin1(state)), E(name),
                       code, E(QStringLiteral("12.12.2026")), E(QStringLiteral("11:00:00")), E(ownerName)});
    }

    // The demo's distribution request in preparation ("null"): his own row,
    // then a row for each partner named (login); its id.
    qint64 inPreparation(const QStringList& partners) {
        const QString demo = QStringLiteral("Demo Investor");
        const qint64 id = distribution(QStringLiteral("demo"), demo, "null");
        participant(id, QStringLiteral("demo"), demo, QStringLiteral("DEMO0001"), "0", "ready", demo);
        const std::map<QString, std::pair<QString, QString>> known{
            {QStringLiteral("paula"), {QStringLiteral("Paula Partner"), QStringLiteral("PAULA001")}},
            {QStringLiteral("oskar"), {QStringLiteral("Oskar Second"), QStringLiteral("OSKAR001")}}};
        for (const QString& login : partners)
            participant(id, login, known.at(login).first, known.at(login).second, "20", "pending", demo);
        return id;
    }
    // Another client of the demo replaces Paula's row of the request in
    // preparation by one with a share of 95, as its schema's Delete selected
    // and the partner picked with his share do; the request stays.
    void shareChangedByAnotherClient() {
        const auto demo = clientOf(QStringLiteral("demo"));
        const db::ConnectionPtr& c = demo->connection();
        const ProgramState& state = demo->state;
        const dd::Store store(state.DB.DDRequests, state.DB.DDPartners, state.DB.Investors, demo->login());
        const dd::RRequest own = store.Load_DDRequest(c, QStringLiteral("1")).request;
        ASSERT_EQ(own.requestId(), QString::number(request));
        QString paula;
        for (const dd::SchemaRow& row : store.Schema(c, own))
            if (row.code == QLatin1String("PAULA001")) paula = row.id;
        ASSERT_FALSE(paula.isEmpty());
        ASSERT_EQ(store.DeleteSelected(c, own, paula), dd::Status::Stored);
        const dd::RInv partner = store.GetInvInfo(c, QStringLiteral("PAULA001"));
        ASSERT_TRUE(partner.found());
        ASSERT_EQ(store.InsertPartner(c, own, store.Schema(c, own), QStringLiteral("PAULA001"), partner, Decimal(95),
                                      QStringLiteral("12.12.2026"), QStringLiteral("11:30:00"), QStringLiteral("Demo Investor")),
                  dd::Status::Stored);
        replacement = request;  // the toolbar's pass reads the same request
    }
    // Another client of the demo adds Tomas with a share of 10 to the request
    // in preparation, as its schema's partner picked with his share does; the
    // request stays.
    void participantAddedByAnotherClient() {
        const auto demo = clientOf(QStringLiteral("demo"));
        const db::ConnectionPtr& c = demo->connection();
        const ProgramState& state = demo->state;
        const dd::Store store(state.DB.DDRequests, state.DB.DDPartners, state.DB.Investors, demo->login());
        const dd::RRequest own = store.Load_DDRequest(c, QStringLiteral("1")).request;
        ASSERT_EQ(own.requestId(), QString::number(request));
        const dd::RInv partner = store.GetInvInfo(c, QStringLiteral("TOMAS001"));
        ASSERT_TRUE(partner.found());
        ASSERT_EQ(store.InsertPartner(c, own, store.Schema(c, own), QStringLiteral("TOMAS001"), partner, Decimal(10),
                                      QStringLiteral("12.12.2026"), QStringLiteral("11:30:00"), QStringLiteral("Demo Investor")),
                  dd::Status::Stored);
        replacement = request;  // the toolbar's pass reads the same request
    }
    // The partner-requests window the hub's badge opens, in the mode of the
    // requests for the demo or of his own: the chosen request clicked, then
    // the command, whose question runs `meanwhile` and the list read again.
    void onPartnerRequestsWindow(bool own, platform::MenuEntry TForm138::*command, const QString& question,
                                 const std::function<void()>& meanwhile) {
        auto* w = platform::forms().get<TForm138>();
        bool ran = false;
        onModal[QStringLiteral("Form138")] = [&](QDialog*) {
            ran = true;
            if (own) {
                EXPECT_TRUE(click(w->RadioButton2));
            }
            EXPECT_TRUE(waitUntil([&] { return w->StringGrid1->rowCount() >= 2; }, 10000)) << said();
            const int row = rowOf(w->StringGrid1, chosen);
            EXPECT_GT(row, 0) << "the chosen request is not below another";
            if (row > 0 && testing_support::clickRow(w->StringGrid1, row, 7)) {
                whileAsked(question, [&] {
                    meanwhile();
                    testing_support::asOpening([&] { return w->FormShow(); });  // the list read again, as its mode switches do
                });
                click((w->*command).caption);
            }
            return int(QDialog::Rejected);
        };
        ASSERT_TRUE(waitUntil([&] { return hub->Image10->isVisible(); }, 20000)) << "no partner-request badge";
        ASSERT_TRUE(click(hub->Image10));
        onModal.erase(QStringLiteral("Form138"));
        EXPECT_TRUE(ran) << said();
    }
    // Another client of the demo took the request in preparation back and
    // made a new one with the same partners, which the toolbar's next pass reads.
    void requestReplaced(const QStringList& partners) {
        run(QStringLiteral("delete from %1 where c1=?").arg(table("DDPartners")), {E(QString::number(request))});
        run(QStringLiteral("delete from %1 where id=?").arg(table("DDRequests")), {request});
        replacement = inPreparation(partners);
    }
    // The demo's distribution requests and the rows of the requests he owns.
    Rows ownDistributions() {
        Rows rows = byId(table("DDRequests"), QStringLiteral("c1,c5"), QStringLiteral("c1=?"), {E(QStringLiteral("demo"))},
                         QStringLiteral("request "));
        rows.merge(byId(table("DDPartners"), QStringLiteral("c1,c2,c4"), QStringLiteral("c9=?"), {E(QStringLiteral("Demo Investor"))}));
        return rows;
    }
    // The schema of the demo's request, opened from the toolbar; `inside` runs in its modal loop.
    void onSchema(const std::function<void(TForm121*, TForm122*)>& inside) {
        onDistributionToolbar([&](TForm121* toolbar) {
            ASSERT_EQ(toolbar->request.requestId(), QString::number(request));
            ASSERT_TRUE(toolbar->SettingsEntry.isEnabled());
            onModal[QStringLiteral("Form122")] = [&](QDialog* d) {
                auto* schema = static_cast<TForm122*>(d);
                inside(toolbar, schema);
                click(schema->CloseEntry.caption);
                return int(QDialog::Rejected);
            };
            ASSERT_TRUE(click(toolbar->SettingsEntry.caption));
            onModal.erase(QStringLiteral("Form122"));
        });
    }

    // The chosen row's (request's) key, the one listed before it, and the
    // request the distribution cases act in.
    QString chosen, before;
    qint64 request = 0, replacement = 0;
};

const QList<AskThenAct::Command>& AskThenAct::commands() {
    // The requests to the demo: Oskar's of the seed, then Tomas's, the one
    // the investor chooses; another client adds Paula's, or Tomas takes his back.
    const auto requestToDemo = [](AskThenAct& t) {
        t.chosen = QString::number(t.partnerRequest(QStringLiteral("tomas"), QStringLiteral("TOMAS001"),
                                                    QStringLiteral("Demo Investor"), QStringLiteral("DEMO0001")));
        // Yes to the question; no mutual request after an accept.
        fakes().dialogs.answerNext(true);
        fakes().dialogs.answerNext(false);
    };
    const auto anotherRequestToDemo = [](AskThenAct& t, Change c) {
        if (c == Change::Added)
            t.partnerRequest(QStringLiteral("paula"), QStringLiteral("PAULA001"), QStringLiteral("Demo Investor"),
                             QStringLiteral("DEMO0001"));
        else t.run(QStringLiteral("delete from %1 where id=?").arg(table("PartnersRequests")), {t.chosen});
    };
    // The requests to the demo and the links to him, by their owner.
    const auto requestsAndLinksToDemo = [](AskThenAct& t) {
        Rows rows = t.byId(table("PartnersRequests"), QStringLiteral("c1,c2,c3,c4,c5,c6"), QStringLiteral("c2=?"),
                           {QStringLiteral("DEMO0001")}, QStringLiteral("request "));
        for (const StoredRow& link : testing_support::storedRows(t.fixture.open(), table("Partners"), QStringLiteral("c1,c2,c3,c4,c5"),
                                                                QStringLiteral("c2=?"), {QStringLiteral("DEMO0001")}))
            rows[QStringLiteral("link of ") + Decipher(link.value(2).value)] = link;
        return rows;
    };
    // An accepted request is the requester's link (its first five columns).
    // The chosen request gone, no link; the chosen row gone.
    const auto rejected = [](AskThenAct& t, Rows rows) {
        rows.erase(QStringLiteral("request ") + t.chosen);
        return rows;
    };
    const auto removed = [](AskThenAct& t, Rows rows) {
        rows.erase(t.chosen);
        return rows;
    };
    const auto accepted = [](AskThenAct& t, Rows rows) {
        const StoredRow request = rows[QStringLiteral("request ") + t.chosen];
        rows.erase(QStringLiteral("request ") + t.chosen);
        rows[QStringLiteral("link of tomas")] = request.mid(0, 5);
        return rows;
    };
    // The demo's own requests: the seed's to Tomas, then one to Oskar, the
    // one the investor chooses; another client adds one to Paula, or the
    // chosen one goes.
    const auto ownRequestToOskar = [](AskThenAct& t) {
        t.chosen = QString::number(t.partnerRequest(QStringLiteral("demo"), QStringLiteral("DEMO0001"), QStringLiteral("Oskar Second"),
                                                    QStringLiteral("OSKAR001")));
    };
    const auto anotherOwnRequest = [](AskThenAct& t, Change c) {
        if (c == Change::Added)
            t.partnerRequest(QStringLiteral("demo"), QStringLiteral("DEMO0001"), QStringLiteral("Paula Partner"),
                             QStringLiteral("PAULA001"));
        else t.run(QStringLiteral("delete from %1 where id=?").arg(table("PartnersRequests")), {t.chosen});
    };
    const auto ownRequests = [](AskThenAct& t) {
        return t.byId(table("PartnersRequests"), QStringLiteral("c1,c2,c3,c4,c5,c6"), QStringLiteral("c3=?"),
                      {E(QStringLiteral("demo"))});
    };
    static const QList<Command> all{
        // Messages, Delete: the thread of the row clicked.
        {QStringLiteral("MessagesDelete"),
         {Change::Added, Change::Moved, Change::Gone},
         [](AskThenAct& t) {
             t.run(QStringLiteral("delete from %1 where c1=? or c2=?").arg(table("Messages")), {t.me(), t.me()});
             t.chosen = QString::number(t.message("Invoice", "The invoice is paid"));
             t.before = QString::number(t.message("Rent", "The rent is due"));
         },
         [](AskThenAct& t, Change c) {
             const QString messages = table("Messages");
             if (c == Change::Added) t.message("Lunch", "At noon?");
             else t.run(QStringLiteral("delete from %1 where c19=?").arg(messages), {c == Change::Moved ? t.before : t.chosen});
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             auto* w = platform::forms().get<TForm34>();
             ASSERT_TRUE(click(t.hub->messages.caption));
             ASSERT_TRUE(waitUntil([&] { return w->isVisible() && w->listRows().size() == 2; }, 20000)) << t.said();
             // Rent, then Invoice: the investor chooses Invoice, the last row.
             ASSERT_EQ(QString::number(w->listRows().value(1).id), t.chosen);
             ASSERT_TRUE(testing_support::clickRow(w->ListBox1, 1));
             whileAsked(QStringLiteral("Are You sure You want to delete selected message and history ???"), [&] {
                 meanwhile();
                 timerFires(w->Timer1);
             });
             ASSERT_TRUE(click(w->deleteCmd));
         },
         [](AskThenAct& t) {
             return t.byId(table("Messages"), QStringLiteral("c1,c2,c5,c19"), QStringLiteral("c1=? or c2=?"), {t.me(), t.me()});
         },
         removed,
         QStringLiteral("The message no longer exists. Nothing was deleted")},

        // Partners, Requests for me, Accept: the request becomes the requester's link.
        {QStringLiteral("PartnerRequestAccept"), {Change::Added, Change::Gone}, requestToDemo, anotherRequestToDemo,
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             TForm93* w = platform::forms().get<TForm93>();
             t.onRequestCard(2, w->StringGrid2, w->AcceptCommand, QStringLiteral("Are You sure You want to accept selected request ?"),
                             meanwhile);
         },
         requestsAndLinksToDemo, accepted, partners::RequestGoneText(partners::Decision::Accept)},

        // The partner-requests window the hub's badge opens, Accept.
        {QStringLiteral("PartnerRequestsWindowAccept"), {Change::Added, Change::Gone}, requestToDemo, anotherRequestToDemo,
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onPartnerRequestsWindow(false, &TForm138::accept, QStringLiteral("Are You sure You want to accept selected request ?"),
                                       meanwhile);
         },
         requestsAndLinksToDemo, accepted, partners::RequestGoneText(partners::Decision::Accept)},

        // ... Reject: the request goes, no link.
        {QStringLiteral("PartnerRequestsWindowReject"), {Change::Added, Change::Gone}, requestToDemo, anotherRequestToDemo,
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onPartnerRequestsWindow(false, &TForm138::reject, QStringLiteral("Are You sure You want to reject selected request ?"),
                                       meanwhile);
         },
         requestsAndLinksToDemo,
         rejected,
         partners::RequestGoneText(partners::Decision::Reject)},

        // ... the demo's own requests, Delete.
        {QStringLiteral("PartnerRequestsWindowDelete"), {Change::Added, Change::Gone}, ownRequestToOskar, anotherOwnRequest,
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onPartnerRequestsWindow(true, &TForm138::remove, QStringLiteral("Are You sure You want to delete selected request ?"),
                                       meanwhile);
         },
         ownRequests,
         removed,
         partners::RequestGoneText(partners::Decision::Delete)},

        // ... Reject: the request goes, no link.
        {QStringLiteral("PartnerRequestReject"), {Change::Added, Change::Gone}, requestToDemo, anotherRequestToDemo,
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             TForm93* w = platform::forms().get<TForm93>();
             t.onRequestCard(2, w->StringGrid2, w->RejectCommand, QStringLiteral("Are You sure You want to reject selected request ?"),
                             meanwhile);
         },
         requestsAndLinksToDemo,
         rejected,
         partners::RequestGoneText(partners::Decision::Reject)},

        // Partners, My requests, Delete.
        {QStringLiteral("OwnPartnerRequestDelete"), {Change::Added, Change::Gone}, ownRequestToOskar, anotherOwnRequest,
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             TForm93* w = platform::forms().get<TForm93>();
             t.onRequestCard(3, w->StringGrid3, w->DeleteRequestCommand,
                             QStringLiteral("Are You sure You want to delete selected request ?"), meanwhile);
         },
         ownRequests,
         removed,
         partners::RequestGoneText(partners::Decision::Delete)},

        // Partners, Delete: the link of the partner clicked.
        {QStringLiteral("PartnerLinkDelete"),
         {Change::Added, Change::Gone},
         [](AskThenAct& t) {
             const StoredRow paula = testing_support::storedRow(t.fixture.open(), table("Partners"), QStringLiteral("id"),
                                                                QStringLiteral("c3=? and c2=?"),
                                                                {E(QStringLiteral("demo")), QStringLiteral("PAULA001")});
             t.chosen = paula.value(0).value;
         },
         [](AskThenAct& t, Change c) {
             // A link named before the others, or Paula's link gone.
             if (c == Change::Added) t.partnerLink(QStringLiteral("Albert Tomas"), QStringLiteral("TOMAS001"));
             else t.run(QStringLiteral("delete from %1 where id=?").arg(table("Partners")), {t.chosen});
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             TForm93* w = t.partnersWindow();
             // Oskar Second, Paula Partner: the investor chooses Paula, the last row.
             ASSERT_EQ(w->StringGrid1->rowCount(), 2);
             ASSERT_EQ(rowOf(w->StringGrid1, t.chosen), 1);
             ASSERT_TRUE(testing_support::clickRow(w->StringGrid1, 1, 1));
             whileAsked(QStringLiteral("Are You sure You want to delete selected partner ?"), [&] {
                 meanwhile();
                 // The window's own refill of its partners.
                 w->LoadPartners();
                 w->Start();
             });
             ASSERT_TRUE(click(w->DeleteLinkCommand));
         },
         [](AskThenAct& t) {
             return t.byId(table("Partners"), QStringLiteral("c1,c2,c3,c4,c5"), QStringLiteral("c3=?"), {E(QStringLiteral("demo"))});
         },
         removed,
         QStringLiteral("The Quillmont partner is no longer in Your list. Nothing was deleted")},

        // Swap balance, Cancel request: the request the toolbar showed.
        {QStringLiteral("SwapCancel"),
         {Change::Added, Change::Gone, Change::PartnerTakesBackAndSends, Change::PartnerTakesBackAndSendsBeforeTheClick},
         [](AskThenAct& t) {
             t.chosen = QString::number(t.maxId(table("SBRequests")));  // the seed's request with Paula, "for_confirm"
         },
         [](AskThenAct& t, Change c) {
             if (c == Change::Added) t.swapRequest(QStringLiteral("oskar"), QStringLiteral("demo"), "pending");
             else if (c == Change::Gone) t.run(QStringLiteral("delete from %1 where id=?").arg(table("SBRequests")), {t.chosen});
             else t.swapTakenBackAndSent(QStringLiteral("paula"));  // Paula sends the demo another
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onSwapBalanceToolbar([&](TForm109* toolbar) {
                 ASSERT_EQ(toolbar->request.id, t.chosen);
                 t.onSwapCommand(toolbar, QStringLiteral("Cancel request"), meanwhile, [&] {
                     whileAsked(QStringLiteral("Are You sure You want to delete actual request ???"), [&] {
                         meanwhile();
                         timerFires(toolbar->Timer1);
                         t.showsReplacement(toolbar);
                     });
                 });
             });
         },
         [](AskThenAct& t) { return t.swapRows(); },
         removed,
         QStringLiteral("The request has changed meanwhile. Nothing was deleted")},

        // Swap balance, Confirm request: the agreement, then the code window,
        // while which Oskar's request to the demo arrives.
        {QStringLiteral("SwapConfirmRequest"),
         {Change::Added, Change::PartnerTakesBackAndSends, Change::PartnerTakesBackAndSendsBeforeTheClick},
         [](AskThenAct& t) {
             t.run(QStringLiteral("delete from %1 where c6<>?").arg(table("SBRequests")), {E(QStringLiteral("done"))});
             t.chosen = QString::number(t.swapRequest(QStringLiteral("paula"), QStringLiteral("demo"), "pending"));
         },
         [](AskThenAct& t, Change c) {
             if (c == Change::Added) t.swapRequest(QStringLiteral("oskar"), QStringLiteral("demo"), "pending");
             else t.swapTakenBackAndSent(QStringLiteral("oskar"));  // Paula takes hers back, Oskar sends his
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             auto* code = platform::forms().get<TForm52>();
             t.onSwapBalanceToolbar([&](TForm109* toolbar) {
                 ASSERT_EQ(toolbar->request.id, t.chosen);
                 t.onModal[QStringLiteral("Form111")] = [&](QDialog* d) {
                     auto* agreement = static_cast<TForm111*>(d);
                     if (tick(agreement->CheckBox1) && click(agreement->ContinueEntry.caption) &&
                         waitUntil([code] { return code->isVisible(); }, 10000)) {
                         if (!t.beforeTheClick()) {
                             meanwhile();
                             timerFires(toolbar->Timer1);
                             t.showsReplacement(toolbar);
                         }
                         t.enterCode(code, devdb::Demo().secondaryPassword);
                         EXPECT_TRUE(waitUntil([d] { return !d->isVisible(); }, 20000)) << t.said();
                     }
                     return int(QDialog::Rejected);
                 };
                 t.onSwapCommand(toolbar, QStringLiteral("Confirm request"), meanwhile);
                 t.onModal.erase(QStringLiteral("Form111"));
             });
         },
         [](AskThenAct& t) { return t.swapRows(); },
         [](AskThenAct& t, Rows rows) {
             rows[t.chosen][2] = encrypted(QStringLiteral("for_confirm"));
             return rows;
         },
         QStringLiteral("The request has changed meanwhile. Nothing was confirmed")},

        // Swap balance, Confirm my balance: the statement, while which Paula's new request arrives.
        {QStringLiteral("SwapConfirmMyBalance"),
         {Change::Added, Change::PartnerTakesBackAndSends, Change::PartnerTakesBackAndSendsBeforeTheClick},
         [](AskThenAct& t) { t.chosen = QString::number(t.maxId(table("SBRequests"))); },
         [](AskThenAct& t, Change c) {
             if (c == Change::Added) t.swapRequest(QStringLiteral("paula"), QStringLiteral("demo"), "for_confirm");
             // Paula sends another, which the demo's other client accepts: it awaits his own balance.
             else t.swapTakenBackAndSent(QStringLiteral("paula"), SwapThen::AcceptedByDemo);
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onSwapBalanceToolbar([&](TForm109* toolbar) {
                 ASSERT_EQ(toolbar->request.id, t.chosen);
                 t.onModal[QStringLiteral("Form115")] = [&](QDialog* d) {
                     auto* statement = static_cast<TForm115*>(d);
                     EXPECT_TRUE(waitUntil([statement] { return statement->ConfirmEntry.caption->isEnabled(); }, 20000))
                         << statement->Label5->text().toStdString();
                     if (!t.beforeTheClick()) {
                         meanwhile();
                         timerFires(toolbar->Timer1);
                         t.showsReplacement(toolbar);
                     }
                     tick(statement->CheckBox1);
                     tick(statement->CheckBox2);
                     click(statement->ConfirmEntry.caption);
                     return int(QDialog::Accepted);
                 };
                 t.onSwapCommand(toolbar, QStringLiteral("Confirm my balance"), meanwhile);
                 t.onModal.erase(QStringLiteral("Form115"));
             });
         },
         [](AskThenAct& t) { return t.swapRows(); },
         [](AskThenAct& t, Rows rows) {
             rows[t.chosen][3] = encrypted(QStringLiteral("true"));  // c7: the requester's own balance
             return rows;
         },
         QStringLiteral("The request has changed meanwhile. Nothing was confirmed")},

        // Swap balance, Confirm partner's balance: the statement, while which
        // Oskar's request, both own balances confirmed, arrives.
        {QStringLiteral("SwapConfirmPartnerBalance"),
         {Change::Added, Change::PartnerTakesBackAndSends, Change::PartnerTakesBackAndSendsBeforeTheClick},
         [](AskThenAct& t) {
             t.chosen = QString::number(t.maxId(table("SBRequests")));
             t.run(QStringLiteral("update %1 set c7=? where id=?").arg(table("SBRequests")), {E(QStringLiteral("true")), t.chosen});
         },
         [](AskThenAct& t, Change c) {
             if (c == Change::Added) t.swapRequest(QStringLiteral("oskar"), QStringLiteral("demo"), "for_confirm", true, true);
             // Paula sends another, the demo's other client accepts it and
             // Paula confirms her own balance: it awaits the demo's check of hers.
             else t.swapTakenBackAndSent(QStringLiteral("paula"), SwapThen::AndPaulasOwnBalance);
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onSwapBalanceToolbar([&](TForm109* toolbar) {
                 ASSERT_EQ(toolbar->request.id, t.chosen);
                 t.onModal[QStringLiteral("Form116")] = [&](QDialog* d) {
                     auto* statement = static_cast<TForm116*>(d);
                     if (!t.beforeTheClick()) {
                         meanwhile();
                         timerFires(toolbar->Timer1);
                         t.showsReplacement(toolbar);
                     }
                     tick(statement->CheckBox1);
                     click(statement->ConfirmEntry.caption);
                     return int(QDialog::Accepted);
                 };
                 t.onSwapCommand(toolbar, QStringLiteral("Confirm partner's balance"), meanwhile);
                 t.onModal.erase(QStringLiteral("Form116"));
             });
         },
         [](AskThenAct& t) { return t.swapRows(); },
         [](AskThenAct& t, Rows rows) {
             rows[t.chosen][5] = encrypted(QStringLiteral("true"));  // c10: the requester's check of the partner
             return rows;
         },
         QStringLiteral("The request has changed meanwhile. Nothing was confirmed")},

        // Deposit distribution, Confirm request: the agreement, while which
        // Oskar's new request with the demo arrives; the demo's confirmation
        // is the last of Paula's request, which turns "ready".
        {QStringLiteral("DistributionConfirm"),
         {Change::Added, Change::PartnerSends},
         [](AskThenAct& t) {
             const StoredRow seeded = testing_support::storedRow(t.fixture.open(), table("DDRequests"), QStringLiteral("id"),
                                                                 QStringLiteral("c5=?"), {E(QStringLiteral("pending"))});
             t.request = seeded.value(0).value.toLongLong();
             const StoredRow own = testing_support::storedRow(t.fixture.open(), table("DDPartners"), QStringLiteral("id"),
                                                              QStringLiteral("c1=? and c2=?"),
                                                              {E(QString::number(t.request)), E(QStringLiteral("demo"))});
             t.chosen = own.value(0).value;
             // Paula's request is the demo's with her alone: Oskar takes part
             // in no request, so that his client may start one of his own.
             t.run(QStringLiteral("delete from %1 where c1=? and c2=?").arg(table("DDPartners")),
                   {E(QString::number(t.request)), E(QStringLiteral("oskar"))});
         },
         [](AskThenAct& t, Change c) {
             if (c == Change::PartnerSends) {
                 t.distributionSentByOskar();
                 return;
             }
             const QString oskar = QStringLiteral("Oskar Second");
             const qint64 id = t.replacement = t.distribution(QStringLiteral("oskar"), oskar, "pending");
             t.participant(id, QStringLiteral("oskar"), oskar, QStringLiteral("OSKAR001"), "0", "ready", oskar);
             t.participant(id, QStringLiteral("demo"), QStringLiteral("Demo Investor"), QStringLiteral("DEMO0001"), "50",
                           "pending", oskar);
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onDistributionToolbar([&](TForm121* toolbar) {
                 ASSERT_EQ(toolbar->request.ID, t.chosen);
                 ASSERT_TRUE(toolbar->ConfirmEntry.isEnabled());
                 t.onModal[QStringLiteral("Form125")] = [&](QDialog* d) {
                     auto* agreement = static_cast<TForm125*>(d);
                     meanwhile();
                     t.passApplied(toolbar);
                     tick(agreement->CheckBox1);
                     click(agreement->ContinueEntry.caption);
                     return int(QDialog::Rejected);
                 };
                 ASSERT_TRUE(click(toolbar->ConfirmEntry.caption));
                 t.onModal.erase(QStringLiteral("Form125"));
             });
         },
         [](AskThenAct& t) {
             Rows rows = t.byId(table("DDPartners"), QStringLiteral("c1,c3,c4"), QStringLiteral("c2=?"), {E(QStringLiteral("demo"))});
             rows.merge(t.byId(table("DDRequests"), QStringLiteral("c1,c5"), {}, {}, QStringLiteral("request ")));
             return rows;
         },
         [](AskThenAct& t, Rows rows) {
             rows[t.chosen][2] = encrypted(QStringLiteral("ready"));
             rows[QStringLiteral("request %1").arg(t.request)][1] = encrypted(QStringLiteral("ready"));
             return rows;
         },
         {}},

        // Deposit distribution, the schema's Delete selected: the partner's row clicked.
        {QStringLiteral("DistributionSchemaDelete"),
         {Change::Moved, Change::Gone},
         [](AskThenAct& t) {
             // The demo's request in preparation: his own row, Paula, Oskar, Tomas.
             const QString demo = QStringLiteral("Demo Investor");
             t.request = t.distribution(QStringLiteral("demo"), demo, "null");
             t.participant(t.request, QStringLiteral("demo"), demo, QStringLiteral("DEMO0001"), "0", "ready", demo);
             t.before = QString::number(t.participant(t.request, QStringLiteral("paula"), QStringLiteral("Paula Partner"),
                                                      QStringLiteral("PAULA001"), "20", "pending", demo));
             t.chosen = QString::number(t.participant(t.request, QStringLiteral("oskar"), QStringLiteral("Oskar Second"),
                                                      QStringLiteral("OSKAR001"), "30", "pending", demo));
             t.participant(t.request, QStringLiteral("tomas"), QStringLiteral("Tomas Third"), QStringLiteral("TOMAS001"), "40",
                           "pending", demo);
         },
         [](AskThenAct& t, Change c) {
             t.run(QStringLiteral("delete from %1 where id=?").arg(table("DDPartners")), {c == Change::Moved ? t.before : t.chosen});
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onDistributionToolbar([&](TForm121* toolbar) {
                 ASSERT_EQ(toolbar->request.requestId(), QString::number(t.request));
                 ASSERT_TRUE(toolbar->SettingsEntry.isEnabled());
                 t.onModal[QStringLiteral("Form122")] = [&](QDialog* d) {
                     auto* schema = static_cast<TForm122*>(d);
                     const int row = rowOf(schema->StringGrid1, t.chosen);
                     EXPECT_EQ(row, 3);  // the fee, the demo, Paula, then Oskar
                     if (row > 0 && testing_support::clickRow(schema->StringGrid1, row, 1)) {
                         whileAsked(QStringLiteral("Are You sure You want to delete selected partner ?"), [&] {
                             meanwhile();
                             schema->PrintPartners();  // the schema read again, as after its own commands
                         });
                         click(schema->DeleteEntry.caption);
                     }
                     click(schema->CloseEntry.caption);
                     return int(QDialog::Rejected);
                 };
                 ASSERT_TRUE(click(toolbar->SettingsEntry.caption));
                 t.onModal.erase(QStringLiteral("Form122"));
             });
         },
         [](AskThenAct& t) {
             return t.byId(table("DDPartners"), QStringLiteral("c2,c3,c4"), QStringLiteral("c1=?"), {E(QString::number(t.request))});
         },
         removed,
         QStringLiteral("The request has changed meanwhile. Nothing was deleted")},

        // ... the schema's Finish: the request shown, which another client of
        // the demo replaced, or whose schema it changed (Paula's share of 20
        // became 95, or Tomas joined with 10), while the question was open.
        // The schema then shows the request it was opened for as it stands,
        // or nothing when it is gone.
        {QStringLiteral("DistributionSchemaFinish"),
         {Change::Gone, Change::Edited, Change::Joined},
         [](AskThenAct& t) { t.request = t.inPreparation({QStringLiteral("paula"), QStringLiteral("oskar")}); },
         [](AskThenAct& t, Change c) {
             if (c == Change::Edited) t.shareChangedByAnotherClient();
             else if (c == Change::Joined) t.participantAddedByAnotherClient();
             else t.requestReplaced({QStringLiteral("paula"), QStringLiteral("oskar")});
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             t.onSchema([&](TForm121* toolbar, TForm122* schema) {
                 whileAsked(QStringLiteral("Are You sure You want to finish editing deposit distribution request ?"), [&] {
                     meanwhile();
                     t.passApplied(toolbar);
                 });
                 click(schema->FinishEntry.caption);
                 QStringList shown;
                 for (int r = 1; r < schema->StringGrid1->rowCount(); ++r)
                     shown << schema->StringGrid1->item(r, 1)->text() + QLatin1Char(' ') + schema->StringGrid1->item(r, 3)->text();
                 const Change change = t.GetParam().change;
                 const QStringList standing =
                     change == Change::Edited ? QStringList{QStringLiteral("Demo Investor 0"), QStringLiteral("Oskar Second 20"),
                                                            QStringLiteral("Paula Partner 95")}
                     : change == Change::Joined
                         ? QStringList{QStringLiteral("Demo Investor 0"), QStringLiteral("Paula Partner 20"),
                                       QStringLiteral("Oskar Second 20"), QStringLiteral("Tomas Third 10")}
                         : QStringList{};  // the request gone: nothing of it, nor of the one that came instead
                 EXPECT_EQ(shown, standing) << "the schema does not show the request it was opened for as it stands";
                 EXPECT_EQ(schema->StringGrid1->rowCount() > 0, change != Change::Gone);
                 EXPECT_EQ(schema->FinishEntry.isEnabled(), change != Change::Gone);
                 EXPECT_EQ(schema->note->isVisible(), change == Change::Gone);
                 if (change == Change::Gone) {
                     EXPECT_EQ(schema->note->text(), QStringLiteral("The request no longer exists. Its distribution schema is not shown"));
                 }
             });
         },
         [](AskThenAct& t) { return t.ownDistributions(); },
         [](AskThenAct&, Rows rows) { return rows; },
         QStringLiteral("The request has changed meanwhile. Nothing was changed")},

        // ... the schema's partner picked in the partners window: another
        // client of the demo replaced the request while the share was asked,
        // or before the partner was picked (the toolbar's refresh read the new
        // request, the schema still shows the one it was opened for), or
        // changed its schema while the share was asked.
        {QStringLiteral("DistributionSchemaAddPartner"),
         {Change::Gone, Change::GoneBeforeTheClick, Change::Edited},
         [](AskThenAct& t) { t.request = t.inPreparation({QStringLiteral("paula")}); },
         [](AskThenAct& t, Change c) {
             if (c == Change::Edited) t.shareChangedByAnotherClient();
             else t.requestReplaced({QStringLiteral("paula")});
         },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             auto* partners = platform::forms().get<TForm93>();
             const bool beforeThePick = t.GetParam().change == Change::GoneBeforeTheClick;
             t.onSchema([&](TForm121* toolbar, TForm122* schema) {
                 t.onModal[QStringLiteral("Form123")] = [&](QDialog* d) {
                     auto* share = static_cast<TForm123*>(d);
                     if (!beforeThePick) {
                         meanwhile();
                         t.passApplied(toolbar);
                     }
                     if (retype(share->NumberBox1, QStringLiteral("30"))) click(share->ContinueEntry.caption);
                     return int(QDialog::Rejected);
                 };
                 t.onModal[QStringLiteral("Form93")] = [&](QDialog*) {
                     if (beforeThePick) {
                         meanwhile();
                         t.passApplied(toolbar);
                     }
                     const int row = [&] {
                         for (int r = 0; r < partners->StringGrid1->rowCount(); ++r)
                             if (partners->StringGrid1->item(r, 1) &&
                                 partners->StringGrid1->item(r, 1)->text() == QLatin1String("Oskar Second"))
                                 return r;
                         return -1;
                     }();
                     EXPECT_GE(row, 0);
                     if (row >= 0 && testing_support::clickRow(partners->StringGrid1, row, 1)) click(partners->action().caption);
                     click(partners->findChild<platform::ClickLabel*>(QStringLiteral("CloseLabel")));
                     return int(QDialog::Rejected);
                 };
                 click(schema->PartnersEntry.caption);
                 t.onModal.erase(QStringLiteral("Form93"));
                 t.onModal.erase(QStringLiteral("Form123"));
             });
         },
         [](AskThenAct& t) { return t.ownDistributions(); },
         [](AskThenAct&, Rows rows) { return rows; },
         QStringLiteral("The request is no longer in preparation. Partner was not added"),
         QStringLiteral("The distribution schema has changed meanwhile. Partner was not added")},

        // Swap balance, New request: Paula picked in the partners window; while
        // the code window is open another partner comes before her in the list.
        {QStringLiteral("SwapNewRequestPicker"),
         {Change::Added},
         [](AskThenAct& t) {
             t.run(QStringLiteral("delete from %1 where c6<>?").arg(table("SBRequests")), {E(QStringLiteral("done"))});
             ASSERT_TRUE(t.fixture.setInvestorColumn(QStringLiteral("tomas"), QStringLiteral("c138"), E(QStringLiteral("true"))));
             t.chosen = QStringLiteral("PAULA001");
         },
         [](AskThenAct& t, Change) { t.partnerLink(QStringLiteral("Albert Tomas"), QStringLiteral("TOMAS001")); },
         [](AskThenAct& t, const std::function<void()>& meanwhile) {
             auto* code = platform::forms().get<TForm52>();
             auto* partners = platform::forms().get<TForm93>();
             t.onSwapBalanceToolbar([&](TForm109* toolbar) {
                 const qsizetype from = fakes().dialogs.texts().size();
                 ASSERT_TRUE(click(swapCommand(toolbar, QStringLiteral("New request"))));
                 ASSERT_TRUE(waitUntil([&] { return partners->isVisible() && partners->StringGrid1->rowCount() == 2; }, 10000))
                     << t.said();
                 // Oskar Second, Paula Partner: the investor picks Paula.
                 ASSERT_EQ(partners->StringGrid1->item(1, 2)->text(), t.chosen);
                 ASSERT_TRUE(testing_support::clickRow(partners->StringGrid1, 1, 1));
                 ASSERT_TRUE(click(partners->action().caption));
                 ASSERT_TRUE(waitUntil([code] { return code->isVisible(); }, 10000)) << t.said();
                 meanwhile();
                 partners->LoadPartners();
                 partners->Start();
                 ASSERT_NO_FATAL_FAILURE(t.enterCode(code, devdb::Demo().secondaryPassword));
                 ASSERT_TRUE(t.saysSince(from, QStringLiteral("Swap balance request sended"))) << t.said();
             });
         },
         [](AskThenAct& t) {
             // The demo's requests not carried out, by their parties.
             Rows rows;
             for (const StoredRow& r : testing_support::storedRows(t.fixture.open(), table("SBRequests"), QStringLiteral("c1,c2,c6"),
                                                                  QStringLiteral("c1=? and c6<>?"),
                                                                  {E(QStringLiteral("demo")), E(QStringLiteral("done"))}))
                 rows[Decipher(r.value(0).value) + QStringLiteral(" to ") + Decipher(r.value(1).value)] = r;
             return rows;
         },
         [](AskThenAct&, Rows rows) {
             rows[QStringLiteral("demo to paula")] =
                 StoredRow{encrypted(QStringLiteral("demo")), encrypted(QStringLiteral("paula")), encrypted(QStringLiteral("pending"))};
             return rows;
         },
         {}},
    };
    return all;
}

const AskThenAct::Command& commandNamed(const QString& name) {
    for (const AskThenAct::Command& c : AskThenAct::commands())
        if (c.name == name) return c;
    throw std::logic_error("no such command");
}

QList<Case> everyCase() {
    QList<Case> out;
    for (const AskThenAct::Command& c : AskThenAct::commands())
        for (Change change : c.changes) out << Case{c.name, change};
    return out;
}

TEST_P(AskThenAct, WritesTheRowDecidedOnOrNothingWhenItIsGone) {
    const Case& c = GetParam();
    const Command& command = commandNamed(c.command);
    ASSERT_NO_FATAL_FAILURE(command.arrange(*this));
    Rows asked;
    bool changed = false;
    qsizetype from = -1;
    ASSERT_NO_FATAL_FAILURE(command.give(*this, [&] {
        changed = true;
        command.change(*this, c.change);
        asked = command.rows(*this);
        from = fakes().dialogs.texts().size();
    }));
    ASSERT_TRUE(changed) << "the command never asked / " << said();
    settle();
    const Rows after = command.rows(*this);
    const bool gone = writesNothing(c.change);
    const Rows expected = gone ? asked : command.decided(*this, asked);
    EXPECT_TRUE(after == expected) << "while the question was open:\n"
                                   << describe(asked) << "\nafter the command:\n"
                                   << describe(after) << "\nexpected (only " << chosen.toStdString() << " written):\n"
                                   << describe(expected) << "\n/ " << said();
    if (gone) {
        const QString text = c.change == Change::Edited && !command.editedText.isEmpty() ? command.editedText : command.goneText;
        EXPECT_TRUE(saysSince(from, text)) << said();
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, AskThenAct, ::testing::ValuesIn(everyCase()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.command.toStdString() + "_" + nameOf(info.param.change);
                         });

} // namespace
} // namespace ask_then_act
} // namespace apptest
