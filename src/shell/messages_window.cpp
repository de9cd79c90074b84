#include "shell/messages_window.h"
#include "platform/named_waits.h"

#include "core/busy_window.h"
#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/worker.h"
#include "platform/read_state.h"
#include "platform/seams.h"
#include "shell/heartbeat.h"
#include "shell/message_editor_window.h"
#include "shell/message_preview_window.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

QString tr_() { return ProgramState::current().sc.snapshot()->TR; }

// What the window shows, as figures of its reads (workers::FigureReads): a
// read at once (an opening, the investor's click, a command) is newer than a
// pass's read started before it, whose answer then leaves that part alone.
const QString kListFigure = QStringLiteral("list");
const QString kThreadFigure = QStringLiteral("thread");
const QString kBodyFigure = QStringLiteral("body");

// A read made at once on the window thread, counted as a read of `figure`.
template <class F>
void readingAtOnce(QWidget* owner, const QString& figure, F&& read) {
    workers::FigureReads& order = workers::FigureReads::of(owner);
    const quint64 number = order.started();
    struct Answered {
        workers::FigureReads& order;
        quint64 number;
        QString figure;
        ~Answered() { order.answered(number, {figure}); }
    } answered{order, number, figure};
    read();
}

// A window-thread load registered as a worker for the time it runs.
template <class F>
void asWorker(db::Database& database, workers::Process process, F&& work) {
    ProgramState& state = ProgramState::current();
    if (!state.CanStart() || !database.ConnectionForThread()) return;
    WorkerScope scope(state, workers::Number(process), workers::SlotText(process), nullptr);
    work();
}

// A command with its picture; the caption (named `name`) carries the command.
platform::ClickLabel* command(QWidget* parent, QBoxLayout* row, const QString& name, const QString& text) {
    const platform::MenuEntry e = platform::makeMenuEntry(parent, QStringLiteral("Icon") + name, name, text);
    e.image->setFollowsCaption(true);
    row->addWidget(e.image);
    row->addWidget(e.caption);
    return e.caption;
}

} // namespace

TForm34::TForm34(db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form34"), parent), database_(database) {
    setWindowFlag(Qt::Window, true);
    setClientSize(1100, 680);
    setMinimumSize(1000, 600);
    setOpeningLog(QStringLiteral("Messages window opened"));
    body()->setStyleSheet(QStringLiteral("background-color: rgb(0, 64, 64); color: white;"));
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(10, 8, 10, 8);

    auto* toolbar = new QHBoxLayout;
    auto* closeCmd = command(body(), toolbar, QStringLiteral("Label1"), QStringLiteral("Close"));
    Label10 = command(body(), toolbar, QStringLiteral("Label10"), QStringLiteral("Delete all received"));
    auto* newCmd = command(body(), toolbar, QStringLiteral("Label2"), QStringLiteral("New message"));
    Edit1 = new QLineEdit(body());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    toolbar->addWidget(Edit1);
    auto* searchCmd = command(body(), toolbar, QStringLiteral("Image9"), QStringLiteral("Search"));
    auto* clearCmd = command(body(), toolbar, QStringLiteral("Image10"), QStringLiteral("Clear"));
    RadioButton1 = new QRadioButton(QStringLiteral("Received"), body());
    RadioButton2 = new QRadioButton(QStringLiteral("Sent"), body());
    RadioButton3 = new QRadioButton(QStringLiteral("Support Center"), body());
    RadioButton1->setChecked(true);
    CheckBox1 = new QCheckBox(QStringLiteral("Only open tickets"), body());
    CheckBox1->hide();
    for (QWidget* w : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
                       static_cast<QWidget*>(RadioButton3), static_cast<QWidget*>(CheckBox1)})
        toolbar->addWidget(w);
    toolbar->addStretch(1);
    column->addLayout(toolbar);

    auto* panes = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Messages"), body()));
    ListBox1 = new QListWidget(body());
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    left->addWidget(ListBox1, 1);
    // Picture and caption side by side under the list.
    auto* deleteRow = new QHBoxLayout;
    deleteCmd = command(body(), deleteRow, QStringLiteral("Image11"), QStringLiteral("Delete"));
    deleteCmd->setEnabled(false);  // until a row is highlighted
    deleteRow->addStretch(1);
    left->addLayout(deleteRow);
    panes->addLayout(left, 3);

    MessageView = new QWidget(body());
    auto* view = new QVBoxLayout(MessageView);
    Label3 = new QLabel(QStringLiteral("Subject :"), MessageView);
    Label4 = new QLabel(QStringLiteral("From : "), MessageView);
    Label5 = new QLabel(QStringLiteral("To :"), MessageView);
    Label6 = new QLabel(QStringLiteral("Date : "), MessageView);
    for (QLabel* l : {Label3, Label4, Label5, Label6}) view->addWidget(l);
    auto* actions = new QHBoxLayout;
    Label7 = command(MessageView, actions, QStringLiteral("Label7"), QStringLiteral("Reply"));
    Label8 = command(MessageView, actions, QStringLiteral("Label8"), QStringLiteral("Close ticket"));
    Label9 = command(MessageView, actions, QStringLiteral("Label9"), QStringLiteral("Open attachment"));
    actions->addStretch(1);
    view->addLayout(actions);
    Memo1 = new QPlainTextEdit(MessageView);
    Memo1->setReadOnly(true);
    view->addWidget(Memo1, 1);
    auto* middle = new QVBoxLayout;
    goneNote = new QLabel(QStringLiteral("The message no longer exists"), body());
    goneNote->setObjectName(QStringLiteral("goneNote"));
    goneNote->hide();
    middle->addWidget(goneNote);
    middle->addWidget(MessageView, 1);
    panes->addLayout(middle, 4);

    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Timeline"), body()));
    ListBox2 = new QListWidget(body());
    ListBox2->setObjectName(QStringLiteral("ListBox2"));
    right->addWidget(ListBox2, 1);
    panes->addLayout(right, 3);
    column->addLayout(panes, 1);
    // The lists and the text field in the program's dark (colour value
    // 3156260, blue in the high byte) with white text.
    const QString dark = QStringLiteral("background-color: %1; color: white;").arg(platform::darkColor().name());
    for (QWidget* w : {static_cast<QWidget*>(ListBox1), static_cast<QWidget*>(ListBox2), static_cast<QWidget*>(Memo1)})
        w->setStyleSheet(dark);

    passRead_ = new workers::WindowRead(this, {123, QStringLiteral("Form34.TPassRead.Execute"), false}, &database_);
    // The investor's choices (a mode, a row, a message of the timeline) read
    // on a read of their own: a pass on its way never holds them, and its
    // answer shows nothing a choice's newer one showed (the same figures).
    choiceRead_ = new workers::WindowRead(this, {182, QStringLiteral("Form34.TChoiceRead.Execute"), false}, &database_);
    Timer1 = platform::followWhileShown(this, 60000, QStringLiteral("Timer1"), [this] {
        if (database_.CheckConnection() == 1) readPass(workers::WindowRead::Start::IfIdle);
    });
    connect(closeCmd, &platform::ClickLabel::clicked, this, &QWidget::close);
    connect(Label10, &platform::ClickLabel::clicked, this, &TForm34::DeleteAllReceived);
    connect(newCmd, &platform::ClickLabel::clicked, this, &TForm34::NewMessage);
    connect(searchCmd, &platform::ClickLabel::clicked, this, &TForm34::Search);
    connect(clearCmd, &platform::ClickLabel::clicked, this, &TForm34::ClearSearch);
    connect(deleteCmd, &platform::ClickLabel::clicked, this, [this] { DeleteThread(listFollower->currentRow()); });
    connect(Label7, &platform::ClickLabel::clicked, this, &TForm34::Reply);
    connect(Label8, &platform::ClickLabel::clicked, this, &TForm34::CloseTicket);
    connect(Label9, &platform::ClickLabel::clicked, this, &TForm34::OpenAttachment);
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { SetMode(messages::Mode::Received); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { SetMode(messages::Mode::Sent); });
    connect(RadioButton3, &QRadioButton::clicked, this, [this] { SetMode(messages::Mode::SupportCenter); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { SetMode(messages::Mode::SupportCenter); });
    // The investor's moves (a click, keys) load with a connection; the
    // window's own reloads have checked it already.
    listFollower = platform::followCurrentRow(ListBox1, [this](int row, platform::RowChange change) {
        // "Delete" acts on the row highlighted: none, nothing to delete.
        deleteCmd->setEnabled(row >= 0);
        const bool reloaded = change == platform::RowChange::Reloaded;
        if (reloaded || database_.CheckConnection() == 1) loadHistory(row, reloaded);
    });
    listFollower->keyIn(0, Qt::UserRole);
    timelineFollower = platform::followCurrentRow(ListBox2, [this](int row, platform::RowChange change) {
        if (change == platform::RowChange::Reloaded || database_.CheckConnection() == 1) OpenMessage(row);
    });
}

messages::Mode TForm34::mode() const {
    if (RadioButton2->isChecked()) return messages::Mode::Sent;
    if (RadioButton3->isChecked()) return messages::Mode::SupportCenter;
    return messages::Mode::Received;
}

void TForm34::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TForm34::closeEvent(QCloseEvent* e) { platform::WindowBase::closeEvent(e); }

void TForm34::FormShow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("Form73") && w->isVisible()) {
            platform::PlaceOnPosition(this, w);
            break;
        }
    // Each showing starts with every row listed.
    Edit1->clear();
    search_.clear();
    Too = investor::investorKey(*ProgramState::current().Investor.snapshot());
    MessagesTable = ProgramState::current().DB.Messages;
    const AtOnce atOnce(*this);
    if (database_.CheckConnection() == 1) {
        emptyView();
        goneNote->hide();
        // The showing's first fill shows the message opened last again when
        // it is listed (else the first), its own message in the timeline.
        listFollower->openAt(OpenMessageID ? QString::number(*OpenMessageID) : QString());
        historyOf_.reset();
        try {
            fillList(Too);
        } catch (const std::exception&) {
        }
        platform::passRan(Timer1);
    }
    if (QWidget* busy = platform::forms().byName(QStringLiteral("Form58"))) busy->close();
}

void TForm34::showRows() {
    ListBox1->clear();
    const QString tr = tr_();
    for (const messages::MessageRow& r : rows_) {
        QString text = messages::partyName(r, Too) + QLatin1Char('\n') + Decipher(r.c5) + QLatin1Char('\n') +
                       Decipher(r.c3) + QStringLiteral(", ") + Decipher(r.c4);
        if (r.c20 != tr) text += QStringLiteral("   Open");
        if (!r.c13.isEmpty()) text += QStringLiteral("   [attachment]");
        auto* item = new QListWidgetItem(text, ListBox1);
        item->setData(Qt::UserRole, QString::number(r.id));  // the row's key
        item->setSizeHint(QSize(0, 60));
        QFont f = item->font();
        f.setBold(r.c12 == tr);
        item->setFont(f);
        item->setForeground(QColor(Qt::cyan));
    }
}

void TForm34::Load_Messagges(const QString& too) {
    const AtOnce atOnce(*this);
    fillList(too);
}

void TForm34::fillList(const QString& too) {
    if (database_.CheckConnection() != 1) return;
    const QString tr = tr_();
    QList<messages::MessageRow> all;
    bool read = false;
    readingAtOnce(this, kListFigure, [&] {
        try {
            all = messages::loadList(database_.CON_4, mode(), CheckBox1->isChecked(), too, tr);
            read = true;
        } catch (const db::DbError&) {
        }
    });
    if (read) refillList(all);
}

void TForm34::refillList(const QList<messages::MessageRow>& all) {
    lastList_ = all;
    // The row current afterwards is the follower's: at the window's showing
    // the message opened last (or the first), at a mode chosen the first; at
    // every other fill (the 60-second reload, a command, the search) the row
    // current before while it is listed, none when it is gone. The thread of
    // that row is loaded then; a refill keeps the message the timeline shows.
    listFollower->refill([&] {
        rows_.clear();
        readIds_.clear();
        for (const auto& r : all) readIds_.append(r.id);
        for (const auto& r : all)
            if (messages::passesSearch(r, search_)) rows_.append(r);
        showRows();
        const bool any = !rows_.isEmpty();
        for (QWidget* w : {static_cast<QWidget*>(MessageView), static_cast<QWidget*>(Label3), static_cast<QWidget*>(Label4),
                           static_cast<QWidget*>(Label6)})
            w->setVisible(any);
        Label10->setVisible(any && mode() == messages::Mode::Received);
    });
}

void TForm34::readPass(workers::WindowRead::Start how) { startRead(passRead_, how, false); }

void TForm34::readChoice(bool again) { startRead(choiceRead_, workers::WindowRead::Start::Anew, again); }

void TForm34::startRead(workers::WindowRead* read, workers::WindowRead::Start how, bool again) {
    // Everything the read needs is taken here, on the window thread.
    messages::PassInput in;
    in.mode = mode();
    in.onlyOpen = CheckBox1->isChecked();
    in.too = Too;
    in.tr = tr_();
    in.fl = ProgramState::current().sc.snapshot()->FL;
    in.search = search_;
    bool ok = false;
    const qint64 current = listFollower->currentKey().toLongLong(&ok);
    if (ok) in.current = current;
    in.historyOf = historyOf_;
    const int timelineRow = timelineFollower->currentRow();
    if (timelineRow >= 0 && timelineRow < thread_.size()) in.timelineCurrent = thread_[timelineRow].id;
    if (shown_) in.shown = shown_->row.id;
    db::Database* database = &database_;
    using Answer = std::optional<messages::PassRead>;
    read->start<Answer>(
        {kListFigure, kThreadFigure, kBodyFigure},
        [database, in]() -> Answer {
            const db::ConnectionPtr c = database->NewConnection();
            if (!c) return std::nullopt;
            try {
                Answer answer = messages::readForPass(c, in);
                c->close();
                return answer;
            } catch (const db::DbError&) {
                return std::nullopt;  // the list stays as shown
            }
        },
        [this, again, chosen = read == choiceRead_ ? in.current : std::nullopt](Answer& answer,
                                                                              const workers::Fresh& fresh) {
            if (!answer) return;
            applyPass(*answer, fresh, again);
            // The row the investor chose was deleted since the list was read:
            // nothing of another message shows, and the note says why.
            const auto listed = [&](qint64 id) {
                return std::any_of(answer->list.begin(), answer->list.end(),
                                   [id](const messages::MessageRow& r) { return r.id == id; });
            };
            if (chosen && fresh(kListFigure) && !listed(*chosen)) {
                emptyView();
                OpenMessageID.reset();
                goneNote->show();
            }
        },
        how);
}

void TForm34::applyPass(messages::PassRead& answer, const workers::Fresh& fresh, bool again) {
    // A list read at once since (a command, the search, a mode) is newer.
    if (!fresh(kListFigure)) return;
    applying_ = Applying{&answer, fresh(kThreadFigure), fresh(kBodyFigure), false};
    struct Done {
        std::optional<Applying>& applying;
        ~Done() { applying.reset(); }
    } done{applying_};
    refillList(answer.list);
    // A row whose thread was not read became current (an opening that waited
    // for this fill): its thread is read the same way, once.
    // Started here, so that it counts as on its way as soon as this answer
    // has been applied (nothing waits for the end of reads in between).
    if (applying_->readAgain && !again) readChoice(true);
}

void TForm34::Load_History(int index) { loadHistory(index, false); }

void TForm34::loadHistory(int index, bool reloaded) {
    if (index < 0 || index >= rows_.size()) {
        historyOf_.reset();
        timelineFollower->reload([this] {
            ListBox2->clear();
            thread_.clear();
        });
        return;
    }
    const messages::MessageRow listRow = rows_[index];
    // The message to open: the list row's own, or, when the same list row
    // was read again, the one the timeline had current (none: none again).
    std::optional<qint64> open = listRow.id;
    if (reloaded && historyOf_ == listRow.id) {
        const int current = timelineFollower->currentRow();
        open = current >= 0 && current < thread_.size() ? std::optional<qint64>(thread_[current].id) : std::nullopt;
    }
    bool read = false;
    QList<messages::MessageRow> thread;
    if (applying_ && reloaded) {
        // A pass's answer: the thread it read for this row; the timeline
        // holding this row's thread from a newer read stays as it is.
        const messages::PassRead& answer = *applying_->answer;
        if (applying_->threadFresh && answer.threadOf == listRow.id) {
            thread = answer.thread;
            read = true;
        } else if (historyOf_ == listRow.id) {
            return;
        } else {
            applying_->readAgain = true;
        }
    } else if (!atOnce_) {
        // The investor's choice of a row, or a search over the rows read:
        // the row's thread (and its message) come with a read of the pass's
        // kind, off the window thread. The row the timeline holds already
        // needs none.
        if (historyOf_ == listRow.id) return;
        historyOf_.reset();
        goneNote->hide();
        timelineFollower->reload([this] {
            ListBox2->clear();
            thread_.clear();
        });
        emptyView();
        // Inside a pass's apply (a row its fill made current): read once
        // more after it.
        if (applying_) applying_->readAgain = true;
        else readChoice();
        return;
    } else {
        readingAtOnce(this, kThreadFigure, [&] {
            asWorker(database_, workers::Process::LoadMessageHistory, [&] {
                try {
                    // A row outside any thread (a notice copy) is its own timeline.
                    thread = listRow.c19 ? messages::loadThread(database_.CON_4, listRow.c19)
                                         : QList<messages::MessageRow>{listRow};
                    read = true;
                } catch (const db::DbError&) {
                }
            });
        });
    }
    const auto listed = [&thread](qint64 id) {
        return std::any_of(thread.begin(), thread.end(), [id](const messages::MessageRow& r) { return r.id == id; });
    };
    // Deleted by the other party since the list was read.
    const bool gone = read && open && !listed(*open);
    if (read) historyOf_ = listRow.id;
    else historyOf_.reset();
    // The message is opened once the timeline is filled.
    timelineFollower->reload([&] {
        thread_ = thread;
        ListBox2->clear();
        const QString tr = tr_();
        int current = -1;
        for (int i = 0; i < thread_.size(); ++i) {
            const auto& r = thread_[i];
            QString text = QStringLiteral("From : ") + messages::senderName(r) + QLatin1Char('\n') + Decipher(r.c3) +
                           QStringLiteral(", ") + Decipher(r.c4);
            if (!r.c13.isEmpty()) text += QStringLiteral("   [attachment]");
            auto* item = new QListWidgetItem(text, ListBox2);
            item->setSizeHint(QSize(0, 60));
            QFont f = item->font();
            f.setBold(r.c12 == tr);
            item->setFont(f);
            if (open && r.id == *open) current = i;
        }
        timelineFollower->select(current);
    });
    if (gone) messageGone();
}

void TForm34::emptyView() {
    shown_.reset();
    hasAttachment = false;
    Subject.clear();
    Datum.clear();
    Cas.clear();
    Author.clear();
    Memo1->clear();
    Label3->setText(QStringLiteral("Subject :"));
    Label4->setText(QStringLiteral("From : "));
    Label5->setText(QStringLiteral("To :"));
    Label6->setText(QStringLiteral("Date : "));
    for (QWidget* w : {static_cast<QWidget*>(Label7), static_cast<QWidget*>(Label8), static_cast<QWidget*>(Label9)}) w->hide();
}

void TForm34::messageGone() {
    emptyView();
    OpenMessageID.reset();
    // The list is read again (once: a message found gone while it is read
    // again only empties the view).
    // A pass read the list with the thread: nothing newer to read.
    if (!readingAgain_ && !applying_) {
        readingAgain_ = true;
        try {
            Load_Messagges(Too);
        } catch (const std::exception&) {
        }
        readingAgain_ = false;
    }
    goneNote->setVisible(!shown_);
}

void TForm34::OpenMessage(int index) {
    if (index < 0 || index >= thread_.size()) {
        emptyView();
        return;
    }
    const messages::MessageRow row = thread_[index];
    const QString tr = tr_();
    // The body is read by the message's key first: nothing of the message
    // shown before stays when it cannot be read.
    bool read = false;
    std::optional<messages::Body> body;
    // A pass's answer: the message shown stays as it was read (it was marked
    // read when it was opened); another one shows the body the pass read
    // (and marked read) for it, if any.
    bool markedByPass = false;
    if (applying_) {
        const messages::PassRead& answer = *applying_->answer;
        if (shown_ && shown_->row.id == row.id) {
            body = shown_->body;
            read = true;
        } else if (applying_->bodyFresh && answer.bodyOf == row.id) {
            body = answer.body;
            read = true;
            markedByPass = answer.markedUnread;
        }
    } else if (!atOnce_) {
        // The investor's choice of a message in the timeline: its body comes
        // with a read of the pass's kind (which marks it read), off the
        // window thread.
        if (shown_ && shown_->row.id == row.id) return;
        emptyView();
        readChoice();
        return;
    } else {
        readingAtOnce(this, kBodyFigure, [&] {
            asWorker(database_, workers::Process::LoadMessageDetails, [&] {
                try {
                    const db::ConnectionPtr c = database_.NewConnection();
                    if (!c) return;
                    body = messages::loadBody(c, row.id, Too);
                    read = true;
                    c->close();
                } catch (const db::DbError&) {
                }
            });
        });
    }
    if (!read) {
        emptyView();
        return;
    }
    if (!body) {
        messageGone();
        return;
    }
    goneNote->hide();
    OpenMessageID = row.id;
    shown_ = Shown{row, *body};
    Label3->setText(Decipher(row.c5));
    hasAttachment = !row.c13.isEmpty();
    Label9->setVisible(hasAttachment);
    if (hasAttachment && Preview) Preview->id = row.id;
    Memo1->setPlainText(body->text);
    Subject = body->subject;
    Datum = body->date;
    Cas = body->time;
    Author = body->author;
    const auto investor = ProgramState::current().Investor.snapshot();
    Label4->setText(QStringLiteral("From : ") + messages::senderName(row));
    Label5->setText(QStringLiteral("To : ") +
                    messages::recipientName(row, Too, Decipher(investor->name) + QLatin1Char(' ') +
                                                          Decipher(investor->Surname)));
    Label6->setText(QStringLiteral("Date : ") + Decipher(row.c3) + QLatin1Char(' ') + Decipher(row.c4));
    Label7->setVisible(row.c1 != Too && row.c8 == tr);
    const int listIndex = listFollower->currentRow();
    Label8->setVisible(mode() == messages::Mode::SupportCenter && listIndex >= 0 && listIndex < rows_.size() &&
                       messages::offersCloseTicket(rows_[listIndex], Too, tr));
    if (applying_) {
        // The pass marked it read (and read the list and thread after).
        if (markedByPass)
            if (auto hb = heartbeat::current()) hb->NewMessagesCount();
        return;
    }
    if (row.c1 != Too && database_.CheckConnection() == 1) {
        try {
            messages::markRead(database_.CON_4, row.id, ProgramState::current().sc.snapshot()->FL);
        } catch (const db::DbError&) {
            return;
        }
        if (row.c12 == tr) {
            if (auto hb = heartbeat::current()) hb->NewMessagesCount();
            Load_Messagges(Too);
        }
    }
}

void TForm34::SetMode(messages::Mode m) {
    if (database_.CheckConnection() != 1) {
        platform::ShowError(QStringLiteral("Internet connection failed. Can not read messages"));
        return;
    }
    RadioButton1->setChecked(m == messages::Mode::Received);
    RadioButton2->setChecked(m == messages::Mode::Sent);
    RadioButton3->setChecked(m == messages::Mode::SupportCenter);
    CheckBox1->setVisible(m == messages::Mode::SupportCenter);
    OpenMessageID.reset();
    goneNote->hide();
    historyOf_.reset();
    // Nothing of the mode before stays listed; the mode's list (and its
    // first message) come with a read off the window thread.
    refillList({});
    listFollower->opening();  // the mode chosen: its first message
    readChoice();
}

// A search lists fewer rows of the same list: the row current stays when it
// is still listed, else none is current (no other message is opened for it).
void TForm34::Search() {
    if (database_.CheckConnection() != 1) return;
    search_ = Edit1->text();
    Memo1->clear();
    Label9->hide();
    refillList(lastList_);
    keepShownThroughSearch();
}

void TForm34::keepShownThroughSearch() {
    // The search lists the rows read: the message shown stays shown while
    // its row is listed (it reads nothing), and nothing of it stays once its
    // row is left out.
    if (listFollower->currentRow() < 0) {
        emptyView();
        OpenMessageID.reset();
        return;
    }
    if (!shown_) return;
    Memo1->setPlainText(shown_->body.text);
    Label9->setVisible(hasAttachment);
}

void TForm34::ClearSearch() {
    Edit1->clear();
    if (search_.isEmpty()) return;
    search_.clear();
    if (database_.CheckConnection() != 1) return;
    Memo1->clear();
    Label9->hide();
    refillList(lastList_);
    keepShownThroughSearch();
}

void TForm34::Reply() {
    // The message shown, as it was read: its sender gets the reply, in its
    // thread, quoting it. The editor keeps all three until it is sent,
    // whatever the view shows meanwhile.
    if (!Editor || !shown_) return;
    const messages::MessageRow& opened = shown_->row;
    const messages::Body& body = shown_->body;
    const QString tr = tr_();
    if (opened.c1 == Too || opened.c8 != tr) return;   // one's own message, or one that takes no reply
    Editor->isClosedTicket = false;
    Editor->isReply = true;
    platform::logActivity(QStringLiteral("Messages - Reply command"));
    // A reply stays in its kind: a ticket row's answer is a ticket row, a
    // partner message's answer is not.
    Editor->isTicket = opened.c18 == tr ? QStringLiteral("true") : QString();
    Editor->Label1->setText(QStringLiteral("Reply message"));
    Editor->Edit1->setText(body.subject);
    Editor->ParentID = opened.c19;
    Editor->answering = messages::Answered{opened.id, opened.c19, Decipher(opened.c1), Decipher(opened.c14),
                                           Decipher(opened.c15)};
    Editor->Memo1->clear();
    Editor->Memo2->setPlainText(messages::replyQuote(body.author, body.subject, body.date, body.time, body.text));
    platform::ExecModal(Editor);
}

void TForm34::CloseTicket() {
    if (!Editor || !shown_ || mode() != messages::Mode::SupportCenter) return;
    // Only the investor's own ticket is closed: the thread of the selected list row.
    const int listIndex = listFollower->currentRow();
    if (listIndex < 0 || listIndex >= rows_.size() ||
        !messages::offersCloseTicket(rows_[listIndex], Too, tr_()))
        return;
    const messages::MessageRow& opened = shown_->row;
    const messages::Body& body = shown_->body;
    if (opened.c19 != rows_[listIndex].c19) return;
    Editor->isClosedTicket = true;
    Editor->isReply = false;
    Editor->MailSubject = body.subject;
    Editor->TrackBar1->setValue(5);
    Editor->Label9->setText(QStringLiteral("5/10"));
    platform::logActivity(QStringLiteral("Messages - Close ticket command"));
    Editor->Label1->setText(QStringLiteral("Close ticket"));
    Editor->Edit1->setText(messages::feedbackSubject(5, body.subject));
    Editor->ParentID = opened.c19;
    Editor->answering = messages::Answered{opened.id, opened.c19, Decipher(opened.c1), Decipher(opened.c14),
                                           Decipher(opened.c15)};
    Editor->Memo1->clear();
    Editor->Memo2->setPlainText(messages::closeTicketQuote(body.author, body.text));
    platform::ExecModal(Editor);
}

void TForm34::NewMessage() {
    if (!Editor || database_.CheckConnection() != 1) return;
    platform::logActivity(QStringLiteral("Messages - New message command"));
    Editor->isReply = false;
    Editor->isClosedTicket = false;
    Editor->ParentID.reset();
    Editor->answering.reset();
    Editor->isTicket.clear();
    platform::ExecModal(Editor);
}

void TForm34::DeleteThread(int index) {
    const platform::NamedWait wait(platform::WaitFor::Command);
    const AtOnce atOnce(*this);
    if (index < 0 || index >= rows_.size() || database_.CheckConnection() != 1) return;
    // The row and the messages its timeline shows are taken before the
    // question: while it is open the list and the timeline may be read again
    // (the 60-second reload) and show messages the investor never saw.
    const messages::MessageRow row = rows_[index];
    const bool timelineRead = historyOf_ == row.id;
    QList<qint64> shown{row.id};
    if (timelineRead)
        for (const messages::MessageRow& r : thread_) shown << r.id;
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete selected message and history ???"))) return;
    platform::logActivity(QStringLiteral("Messages - Delete command"));
    if (database_.CheckConnection() != 1) return;
    const messages::DeleteResult result = messages::deleteShown(database_.CON_4, row, shown, timelineRead, Too);
    if (result.status != messages::DeleteStatus::Done) {
        platform::ShowError(messages::deleteFailedText(result.status));
        return;
    }
    // That row is selected again wherever the list holds it now; the list is
    // read again right after the delete.
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == row.id) listFollower->selectQuietly(i);
    if (OpenMessageID && shown.contains(*OpenMessageID)) OpenMessageID.reset();
    if (auto hb = heartbeat::current()) hb->NewMessagesCount();
    Load_Messagges(Too);
    const QString said = messages::deleteShownText(result);
    if (!said.isEmpty()) platform::ShowInfo(said);
}

void TForm34::DeleteAllReceived() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    const AtOnce atOnce(*this);
    // The rows listed now, by their keys: while the question is open the list
    // may be read again (the 60-second reload) and list messages the investor
    // was never shown when he chose to delete.
    if (mode() != messages::Mode::Received) return;
    const QList<messages::MessageRow> listed = rows_;
    const QList<qint64> read = readIds_;
    if (!platform::Ask(QStringLiteral("Are You sure You want to delete all received messages ???"))) return;
    platform::logActivity(QStringLiteral("Messages - Delete all messages command"));
    if (database_.CheckConnection() != 1) return;
    const messages::DeleteResult result = messages::deleteAllListed(database_.CON_4, listed, read, Too, tr_());
    if (result.status != messages::DeleteStatus::Done) {
        platform::ShowError(messages::deleteFailedText(result.status));
        return;
    }
    if (OpenMessageID && std::any_of(listed.begin(), listed.end(),
                                     [&](const messages::MessageRow& r) { return r.id == *OpenMessageID; }))
        OpenMessageID.reset();
    // The badge is counted again: unread ticket rows and the messages kept
    // stay listed and counted.
    if (auto hb = heartbeat::current()) hb->NewMessagesCount();
    platform::ShowInfo(messages::deleteAllText(result));
    Load_Messagges(Too);
}

void TForm34::OpenAttachment() {
    platform::logActivity(QStringLiteral("Messages - Open attachment command"));
    if (!Preview || !shown_ || !hasAttachment) return;
    Preview->id = shown_->row.id;
    platform::ExecModal(Preview);
}

void registerMessagesWindows(platform::Forms& forms, db::Database& database) {
    TForm34* w = forms.create<TForm34>(database);
    w->Editor = forms.create<TForm57>(database);
    w->Preview = forms.create<TForm35>(database);
    QPointer<TForm34> window(w);
    w->Editor->afterSend = [window] {
        if (window) window->Load_Messagges(window->Too);
    };
}
