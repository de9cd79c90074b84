#include "products/distribution_schema_window.h"
#include "platform/named_waits.h"

#include "platform/seams.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "core/server_clock.h"
#include "products/deposit_distribution_toolbar_window.h"
#include "products/dialog_parts.h"
#include "products/partners_window.h"
#include "products/provision_window.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTableWidget>

TForm122::TForm122(TForm121& owner) : platform::WindowBase(QStringLiteral("Form122"), &owner), owner_(owner) {
    setWindowTitle(QStringLiteral("Distribution schema"));
    setClientSize(790, 460);
    setStyleSheet(QStringLiteral("TForm122 { background-color: rgb(128,128,128); }"));
    auto* column = new QVBoxLayout(body());
    parts::addTitle(body(), column, QStringLiteral("Title"), QStringLiteral("Distribution schema"));
    StringGrid1 = parts::makeGrid(body(), QStringLiteral("StringGrid1"),
                                  {QString(), QStringLiteral("Name"), QStringLiteral("Referral Code"), QStringLiteral("% from deposit")});
    column->addWidget(StringGrid1, 1);
    // The note and the total share one row, so the commands stay where they are when the note shows.
    auto* totalRow = new QHBoxLayout;
    note = new QLabel(body());
    note->setObjectName(QStringLiteral("Note"));
    note->hide();
    totalRow->addWidget(note, 1);
    Label5 = new QLabel(body());
    Label5->setObjectName(QStringLiteral("Label5"));
    totalRow->addWidget(Label5, 0, Qt::AlignRight);
    column->addLayout(totalRow);
    auto* commands = new QHBoxLayout;
    using platform::makeMenuEntry;
    PartnersEntry = makeMenuEntry(body(), QStringLiteral("Image19"), QStringLiteral("Label31"), QStringLiteral("Show Quillmont partners"), commands);
    DeleteEntry = makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label6"), QStringLiteral("Delete selected"), commands);
    FinishEntry = makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label7"), QStringLiteral("Finish deposit distribution request"), commands);
    commands->addStretch(1);
    CloseEntry = makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label8"), QStringLiteral("Close"), commands);
    column->addLayout(commands);

    partnerAccount = [](const dd::PartnerKeys& keys) -> std::unique_ptr<dd::PartnerAccount> {
        return std::make_unique<dd::ExchangePartnerAccount>(keys);
    };
    connect(PartnersEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Deposit distribution - Distrubution schema - Show Quillmont partners command"));
        if (!owner_.Form93) return;
        owner_.Form93->isDDRequest = 1;
        platform::ExecModal(owner_.Form93);
    });
    connect(DeleteEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Deposit distribution - Distrubution schema - Delete selected command"));
        Delete();
    });
    connect(FinishEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        platform::logActivity(QStringLiteral("Deposit distribution - Distrubution schema - Finish deposit distrubution request command"));
        Finishh();
    });
    connect(CloseEntry.caption, &platform::ClickLabel::clicked, this, &QWidget::close);
}

void TForm122::setEditing(bool on) {
    PartnersEntry.setEnabled(on);
    DeleteEntry.setEnabled(on);
    FinishEntry.setEnabled(on);
}

void TForm122::showNote(const QString& text) {
    note->setText(text);
    note->setVisible(!text.isEmpty());
}

void TForm122::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (e->spontaneous()) return;
    platform::logActivity(QStringLiteral("Deposit distribution - Distrubution schema window opened"));
    if (const QScreen* s = QGuiApplication::primaryScreen())
        platform::moveVisibleTo(this, {s->geometry().width() / 2 - platform::visibleGeometry(this).width() / 2, 0});
    StringGrid1->setColumnWidth(0, 0);
    StringGrid1->setColumnWidth(1, 305);
    StringGrid1->setColumnWidth(2, 305);
    StringGrid1->setColumnWidth(3, 135);
    // The request shown now is the one this showing keeps.
    opened_ = owner_.request;
    shown_.clear();
    Pcount = 0;
    setEditing(opened_.stav == dd::StateText("null") && opened_.from == owner_.loginKey());
    PrintPartners();
}

void TForm122::PrintPartners() {
    if (owner_.database().CheckConnection() != 1) return;
    const QString fee = Decipher(owner_.programState().Options.snapshot()->DD_Withdrawal_Fee);
    const dd::Store store = owner_.Store();
    QList<dd::SchemaRow> rows;
    std::optional<QString> state;
    try {
        // The request the window was opened for, read again by its id.
        if (opened_.found) state = store.StateOf(owner_.database().CON_4, opened_);
        if (state) rows = store.Schema(owner_.database().CON_4, opened_);
    } catch (const db::DbError&) {
        return;
    }
    if (opened_.found && !state) {
        // Gone (cancelled by another client of the owner): nothing of it, nor of another request.
        shown_.clear();
        Pcount = 0;
        provisionSUM = Decimal();
        parts::fillGrid(StringGrid1, {});
        Label5->clear();
        setEditing(false);
        showNote(QStringLiteral("The request no longer exists. Its distribution schema is not shown"));
        return;
    }
    QList<QStringList> grid{{QString(), QStringLiteral("Quillmont fee"), QStringLiteral("***"), fee}};
    provisionSUM = MyStrToFloat(fee);
    Pcount = int(rows.size());
    shown_ = rows;
    for (const dd::SchemaRow& r : rows) {
        grid << QStringList{r.id, r.name, r.code, r.share};
        provisionSUM += MyStrToFloat(r.share);
    }
    parts::fillGrid(StringGrid1, grid);
    Label5->setText(dd::TotalText(provisionSUM));
    const QString null = dd::StateText("null");
    const bool own = opened_.from == owner_.loginKey();
    setEditing(own && state && *state == null);
    // Opened to be edited, and moved on since (Finish, another client's): it shows as it stands.
    showNote(own && opened_.stav == null && state && *state != null
                 ? QStringLiteral("The request is no longer in preparation. Its distribution schema can not be changed")
                 : QString());
}

dd::Status TForm122::InsertPartner(const QString& code) {
    if (owner_.database().CheckConnection() != 1) return dd::Status::NoConnection;
    const db::ConnectionPtr c = owner_.database().CON_4;
    const dd::Store store = owner_.Store();
    // The partner is added to the request the window shows, while its
    // participants are the rows shown: the toolbar's refresh may read another
    // request, and another client change this one, before or while the
    // share is asked.
    const dd::RRequest request = opened_;
    const QList<dd::SchemaRow> shown = shown_;
    auto refused = [this](dd::Status s) {
        if (s == dd::Status::Duplicate)
            platform::ShowInfo(QStringLiteral("This Quillmont partner is already in the distribution schema"));
        else if (s == dd::Status::SchemaChanged)
            platform::ShowInfo(QStringLiteral("The distribution schema has changed meanwhile. Partner was not added"));
        else if (s != dd::Status::Stored)
            platform::ShowInfo(QStringLiteral("The request is no longer in preparation. Partner was not added"));
        // The schema as it stands now (the partner added, or what changed).
        if (s == dd::Status::Stored || s == dd::Status::SchemaChanged || s == dd::Status::Changed) PrintPartners();
        return s;
    };
    try {
        const dd::RInv partner = store.GetInvInfo(c, code);
        if (!partner.found()) {
            platform::ShowError(QStringLiteral("Can not insert new Quillmont partner. Wrong referal code"));
            return dd::Status::Changed;
        }
        // A partner who cannot be added is refused before his share is asked.
        if (const dd::Status s = store.PartnerCheck(c, request, partner.login, shown); s != dd::Status::Stored)
            return refused(s);
        // The partner's account gets an address for the request's coin first.
        const dd::PartnerKeys keys = store.KeysOfPartner(c, code);
        if (auto account = partnerAccount ? partnerAccount(keys) : nullptr)
            account->EnsureAddress(Decipher(request.currency));
        provision = 0;
        platform::ExecModal(owner_.Form123);
        if (provision != 1) return dd::Status::Changed;
        ProgramState& state = owner_.programState();
        const auto investor = state.Investor.snapshot();
        const QString date = serverclock::ServerDate(owner_.database());
        const QString time = serverclock::ServerTime(owner_.database());
        return refused(store.InsertPartner(c, request, shown, code, partner, Pvalue, date, time,
                                           Decipher(investor->name) + QLatin1Char(' ') + Decipher(investor->Surname)));
    } catch (const db::DbError& e) {
        platform::ShowError(db::WriteFailureText(e, QStringLiteral("Database error. Partner was not added")));
        return dd::Status::NoConnection;
    }
}

dd::Status TForm122::Delete() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    const int row = parts::selectedRow(StringGrid1);
    if (row <= 1) {
        platform::ShowInfo(QStringLiteral("Can not be deleted"));
        return dd::Status::Changed;
    }
    if (owner_.database().CheckConnection() != 1) return dd::Status::NoConnection;
    // The partner's row and the request are taken before the question: the
    // schema and the request may be read again while it is open.
    const QTableWidgetItem* item = StringGrid1->item(row, 0);
    const QString id = item ? item->text() : QString();
    const dd::RRequest request = opened_;
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete selected partner ?"))) return dd::Status::Changed;
    dd::Status s = dd::Status::Changed;
    try {
        s = owner_.Store().DeleteSelected(owner_.database().CON_4, request, id);
    } catch (const db::DbError& e) {
        platform::ShowError(db::WriteFailureText(e, QStringLiteral("Database error. Partner was not deleted")));
        return dd::Status::NoConnection;
    }
    if (s != dd::Status::Stored) platform::ShowInfo(QStringLiteral("The request has changed meanwhile. Nothing was deleted"));
    PrintPartners();
    return s;
}

dd::Status TForm122::Finishh() {
    // A command that writes, and the listing that shows what it wrote.
    const platform::NamedWait wait(platform::WaitFor::Command);
    if (Pcount < 2) {
        platform::ShowInfo(QStringLiteral("Please insert Quillmont partner"));
        return dd::Status::NoPartner;
    }
    // The request and its schema as the window shows them are what Finish
    // hands on: both may be read again while the question is open.
    const dd::RRequest request = opened_;
    const QList<dd::SchemaRow> shown = shown_;
    if (!platform::Ask(QStringLiteral("Are You sure You want to finish editing deposit distribution request ?")))
        return dd::Status::Changed;
    if (owner_.database().CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection problem. The request was not changed"));
        return dd::Status::NoConnection;
    }
    dd::Status s = dd::Status::Changed;
    try {
        s = owner_.Store().Finish(owner_.database().CON_4, request, shown);
    } catch (const db::DbError& e) {
        platform::ShowError(db::WriteFailureText(e, QStringLiteral("Database error. The request was not changed")));
        return dd::Status::NoConnection;
    }
    owner_.Timer1Timer();
    if (s == dd::Status::Stored) {
        setEditing(false);
        platform::ShowInfo(QStringLiteral("Deposit distribution request is ready for partners confirmation"));
        return s;
    }
    // Nothing was written: the schema as it stands.
    PrintPartners();
    if (s == dd::Status::NoPartner) platform::ShowInfo(QStringLiteral("Please insert Quillmont partner"));
    else platform::ShowInfo(QStringLiteral("The request has changed meanwhile. Nothing was changed"));
    return s;
}
