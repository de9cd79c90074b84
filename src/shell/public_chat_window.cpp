/*
 * Shows the public chat: a list of recent messages, a memo to send from, a nickname field and the
 * referral code of the chosen message's author. Messages reach the list through ApplyMessages,
 * either from the worker's periodic pass or from Refresh, which runs on showing and after a
 * message is sent. Each load draws a ticket first, so a slow older load cannot replace a newer
 * one. T1Enabled decides whether a worker pass does anything; freezing, closing and hiding clear
 * it. The list items carry the message fields in their data roles, and the delegate, the header
 * and the copy commands read them back from there.
 */
#include "shell/public_chat_window.h"
#include "platform/named_waits.h"

#include "platform/copy_chosen.h"

#include "core/cipher.h"
#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"
#include "platform/seams.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTextCursor>

namespace chat_ui {

const QString kMaxLengthMessage = QStringLiteral("Max 255 characters");
const QString kNickUpdated = QStringLiteral("Your nick was updated");
const QString kNoConnectionSend = QStringLiteral("Internet connection failed. Can not send message");
const QString kSendFailed = QStringLiteral("Message was not sent. Try again later");
const QString kNoConnectionNick = QStringLiteral("Internet connection failed. Can not update nickname");
const QString kNickFailed = QStringLiteral("Nickname was not updated. Try again later");
// Stands in the nickname field when the investor has no nickname stored.
const QString kDefaultNick = QStringLiteral("NickName");
// What Copy says with no message chosen, or one whose author has no code.
const QString kNoMessageChosen = QStringLiteral("No message chosen. Click the message whose referal code You want to copy.");
const QString kNoCodeOfAuthor = QStringLiteral("The author of the chosen message has no referal code.");

// The background of every list item, whatever its state (BGR 3156260).
const QColor kItemColour(36, 41, 48);
constexpr int kItemSide = 8;  // left and right margin of an item's text

// The fields of a message as stored in its list item. IdRole also serves to compare a fresh load
// with the list and to find the chosen message again after a refill.
enum Role {
    IdRole = Qt::UserRole + 1,
    DateRole,
    TimeRole,
    AuthorRole,
    TextRole,
    ReferralRole,
    NickRole,
};

// Reverses the filling done in ApplyMessages; a field added to ChatMessage needs a role, a setData
// there and a line here.
chat::ChatMessage messageOf(const QListWidgetItem* item) {
    chat::ChatMessage m;
    m.id = item->data(IdRole).toLongLong();
    m.date = item->data(DateRole).toString();
    m.time = item->data(TimeRole).toString();
    m.author = item->data(AuthorRole).toString();
    m.text = item->data(TextRole).toString();
    m.referralCode = item->data(ReferralRole).toString();
    m.nickname = item->data(NickRole).toString();
    return m;
}

// Draws one message: the author line above the whole text, wrapped.
class ChatItemDelegate final : public QStyledItemDelegate {
public:
    // The list is the delegate's parent and also the source of the viewport width that the item
    // heights are based on.
    explicit ChatItemDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}

    static QFont authorFont(const QFont& base) {
        QFont f = base;
        f.setBold(true);
        // One point smaller than the text, but not below 6: 9 gives 8, and 6.5 gives 6. A font
        // sized in pixels reports -1 as its point size and so also ends at 6.
        f.setPointSizeF(qMax(6.0, base.pointSizeF() - 1));
        return f;
    }

    // A viewport of 384 pixels leaves 368 for the text. The lower limit of 40 keeps the heights
    // reasonable while the list is very narrow.
    int textWidth() const { return qMax(40, list_->viewport()->width() - 2 * kItemSide); }

    // Must measure with the same fonts, margins and strings that paint() uses. If the two drift
    // apart, long messages are cut off or leave gaps.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const chat::ChatMessage m = messageOfIndex(index);
        return {list_->viewport()->width(),
                chat::ItemHeight(authorFont(option.font), option.font, textWidth(), chat::AuthorLine(m), m.text)};
    }

    // Paints the whole item without calling the base class, so the usual selection and hover looks
    // do not appear. The painter's state is saved and restored because the view uses the same
    // painter for other items.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const chat::ChatMessage m = messageOfIndex(index);
        p->save();
        p->fillRect(option.rect, kItemColour);
        p->setPen(QColor(90, 96, 104));
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        const QFont af = authorFont(option.font);
        const QString author = chat::AuthorLine(m);
        const int w = option.rect.width() - 2 * kItemSide;
        // The author line may wrap too, so its real height decides where the message text starts.
        const int authorHeight = chat::WrappedTextHeight(af, w, author);
        p->setPen(platform::tealColor());
        chat::DrawWrappedText(p, af, QRect(option.rect.left() + kItemSide, option.rect.top() + chat::kItemTop, w, authorHeight),
                              author);
        p->setPen(Qt::white);
        const int top = option.rect.top() + chat::kItemTop + authorHeight + chat::kItemGap;
        chat::DrawWrappedText(p, option.font, QRect(option.rect.left() + kItemSide, top, w, option.rect.bottom() - top),
                              m.text);
        p->restore();
    }

private:
    // Reads just the three fields that measuring and painting need; id, date, author and referral
    // code stay at their defaults.
    static chat::ChatMessage messageOfIndex(const QModelIndex& index) {
        chat::ChatMessage m;
        m.time = index.data(TimeRole).toString();
        m.text = index.data(TextRole).toString();
        m.nickname = index.data(NickRole).toString();
        return m;
    }
    QListWidget* list_;
};

// A table name held in the program state wins; an empty one falls back to the schema's physical
// name.
QString tableOr(const QString& fromDB, const char* logical) {
    return fromDB.isEmpty() ? db::Schema::physicalName(QString::fromLatin1(logical)) : fromDB;
}

} // namespace chat_ui

// ---- Memo -----------------------------------------------------------------------

ChatMemo::ChatMemo(QWidget* parent) : QPlainTextEdit(parent) {}

// Return and Enter send whatever modifier is held, so Shift+Enter adds no line break either. The
// key is not passed on to the base class, which would insert one. Pasted text can still contain
// line breaks.
void ChatMemo::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        emit sendRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---- Worker -----------------------------------------------------------------------

TTimer1Thread::TTimer1Thread(TForm140* window, workers::WorkerEnv env)
    : LoopingWorker(workers::Process::PublicChatTimer, workers::Process::PublicChatTimer, env), window_(window) {
    // A configured period of zero or less becomes 1 ms.
    interval = qMax(1, workers::CurrentTiming().shortPeriodMs);
}

// One refresh in three steps: the window thread checks the state and hands out ticket and table
// names, the load runs outside it on a connection of its own so the window stays responsive, and
// the window thread then fills the list. A DbError from the load is not caught here and leaves the
// list untouched.
void TTimer1Thread::Pass() {
    bool ok = false;
    quint64 ticket = 0;
    // A placeholder with empty table names. It is replaced in the step below whenever ok becomes
    // true, and is not used otherwise.
    chat::PublicChatStore store{QString(), QString()};
    workers::RunOnWindowThread([&] {
        TForm140* w = window_.data();
        // With the window gone or refreshing switched off, ok stays false and the pass ends
        // without loading.
        if (!w || !w->T1Enabled.load()) return;
        ok = w->database_.CheckConnection() == 1;
        // Drawn before the load starts, so tickets order the loads by their start and not by their
        // end.
        ticket = w->NextTicket();
        store = w->Store();
    });
    if (!ok) return;
    const QList<chat::ChatMessage> messages = store.LoadRecent(NewConnection());
    workers::RunOnWindowThread([&] {
        // Tested again, since the window may have been destroyed during the load.
        if (window_) window_->ApplyMessages(ticket, messages);
    });
}

// ---- Window -----------------------------------------------------------------------

TForm140::TForm140(QWidget* parent) : TForm140(ProgramState::current(), db::Database::instance(), parent) {}

TForm140::TForm140(ProgramState& state, db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form140"), parent, platform::WindowFrame::Framed),
      state_(state),
      database_(database) {
    setWindowTitle(QStringLiteral("Public chat"));
    // A normal resizable frame without border icons.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setOpeningLog(QStringLiteral("Public chat window opened"));
    setMinimumSize(400, 400);
    setClientSize(400, 700);
    build();
}

TForm140::~TForm140() {
    // A worker still running ends on its own; what it reads is dropped.
    StopWorker();
}

// Creates the controls from top to bottom and connects the commands last, when the controls they
// use exist. The widgets are children of body(), so Qt deletes them with it.
void TForm140::build() {
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    // Header.
    auto* header = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("Referal code of selected investor"), body());
    header->addWidget(caption);
    Label5 = new QLabel(QStringLiteral("N/A"), body());
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(Label5);
    Image1 = new platform::ClickLabel(QStringLiteral("Image1"), QStringLiteral("Copy"), body());
    header->addWidget(Image1);
    auto* copied = new platform::IconLabel(QStringLiteral("Image5"), QString(), body());
    copied->setIcon(QString::fromLatin1(platform::symbol::kConfirmed), 18);
    Image5 = copied;
    // Hidden until CopyReferralCode has copied a code; choosing another row hides it again.
    Image5->setVisible(false);
    header->addWidget(Image5);
    header->addStretch(1);
    column->addLayout(header);
    Label10 = new QLabel(body());
    Label10->setObjectName(QStringLiteral("Label10"));
    column->addWidget(Label10);

    // Messages.
    ControlList1 = new QListWidget(body());
    ControlList1->setObjectName(QStringLiteral("ControlList1"));
    ControlList1->setItemDelegate(new chat_ui::ChatItemDelegate(ControlList1));
    // Each message has its own height. With uniform sizes the view would apply one item's height
    // to the whole list.
    ControlList1->setUniformItemSizes(false);
    ControlList1->setWordWrap(true);
    ControlList1->setResizeMode(QListView::Adjust);
    // A long message can be taller than the view; scrolling by whole items would skip over part of
    // it.
    ControlList1->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    ControlList1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ControlList1->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(ControlList1, 1);

    // Entry row.
    auto* entry = new QHBoxLayout;
    Memo1 = new ChatMemo(body());
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedHeight(64);
    // Tab moves on to the next control instead of entering a tab character in the message.
    Memo1->setTabChangesFocus(true);
    entry->addWidget(Memo1, 1);
    auto* side = new QVBoxLayout;
    SendEntry = platform::makeMenuEntry(body(), QStringLiteral("Image14"), QStringLiteral("Label1"), QStringLiteral("Send"),
                                        side);
    auto* counter = new QHBoxLayout;
    Label8 = new QLabel(QStringLiteral("0"), body());
    Label8->setObjectName(QStringLiteral("Label8"));
    Label6 = new QLabel(QStringLiteral("/255"), body());
    Label6->setObjectName(QStringLiteral("Label6"));
    counter->addWidget(Label8);
    counter->addWidget(Label6);
    counter->addStretch(1);
    side->addLayout(counter);
    entry->addLayout(side);
    column->addLayout(entry);

    // Bottom bar.
    auto* bottom = new QHBoxLayout;
    Label12 = new platform::ClickLabel(QStringLiteral("Label12"), QStringLiteral("Nick"), body());
    bottom->addWidget(Label12);
    Edit1 = new QLineEdit(chat_ui::kDefaultNick, body());
    Edit1->setObjectName(QStringLiteral("Edit1"));
    bottom->addWidget(Edit1, 1);
    UpdateEntry = platform::makeMenuEntry(body(), QStringLiteral("Image2"), QStringLiteral("Label7"),
                                          QStringLiteral("Update"), bottom);
    CheckBox1 = new QCheckBox(body());
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    bottom->addWidget(CheckBox1);
    Label9 = new platform::ClickLabel(QStringLiteral("Label9"), QStringLiteral("Freeze"), body());
    bottom->addWidget(Label9);
    // "Nick" toggles "Freeze" too, so its hover look shows on "Freeze".
    Label12->setHoverTarget(Label9);
    column->addLayout(bottom);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    CloseEntry = platform::makeMenuEntry(body(), QStringLiteral("Image3"), QStringLiteral("Label11"),
                                         QStringLiteral("Close"), closeRow);
    column->addLayout(closeRow);

    // Commands.
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { MemoChanged(); });
    connect(Memo1, &ChatMemo::sendRequested, this, [this] { Send(); });
    connect(SendEntry.caption, &platform::ClickLabel::clicked, this, [this] { Send(); });
    // A reload of the list just updates the header. Other row changes go to ItemClicked, which
    // also copies the message text, so a reload does not overwrite the user's clipboard.
    messageRows = platform::followCurrentRow(ControlList1, [this](int row, platform::RowChange change) {
        if (change == platform::RowChange::Reloaded) ShowAuthor(row);
        else ItemClicked(row);
    });
    // Rows are recognised by message id, because a message's row number shifts as older ones drop
    // out of the list.
    messageRows->keyIn(0, chat_ui::IdRole);
    connect(Image1, &platform::ClickLabel::clicked, this, [this] { CopyReferralCode(); });
    connect(Edit1, &QLineEdit::returnPressed, this, [this] { UpdateNickname(); });
    connect(UpdateEntry.caption, &platform::ClickLabel::clicked, this, [this] { UpdateNickname(); });
    // Checked means frozen. The worker keeps running while frozen, but its passes return before
    // loading.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { T1Enabled = !on; });
    // Both labels go through the check box, so its toggled signal stays the single place where
    // freezing takes effect.
    connect(Label9, &platform::ClickLabel::clicked, CheckBox1, &QCheckBox::toggle);
    connect(Label12, &platform::ClickLabel::clicked, CheckBox1, &QCheckBox::toggle);
    connect(CloseEntry.caption, &platform::ClickLabel::clicked, this, [this] {
        // Switched off before closing, so that a pass starting meanwhile does nothing; hideEvent
        // then stops the worker itself.
        T1Enabled = false;
        close();
    });
}

// Built anew on each call, so it uses the table names the program state holds at that moment.
chat::PublicChatStore TForm140::Store() const {
    return chat::PublicChatStore(chat_ui::tableOr(state_.DB.PublicChat, "PublicChat"), chat_ui::tableOr(state_.DB.Investors, "Investors"));
}

// ---- Showing and closing -----------------------------------------------------------

void TForm140::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. They must not reset the nickname field or the freeze box.
    if (!e->spontaneous()) FormShow();
}

// Prepares one showing. StartWorker leaves T1Enabled false, and it is turned on at the very end,
// so passes of the new worker do nothing until the first fill here is done.
void TForm140::FormShow() {
    // When the state does not allow a start, the list is still filled once by Refresh below, but
    // no worker renews it.
    if (state_.CanStart()) StartWorker();
    Image5->setVisible(false);
    // An unsent message survives hiding the window, so the counter is taken from the memo and not
    // set to 0.
    Label8->setText(QString::number(Memo1->toPlainText().size()));
    // The header shows the selected message's author (none selected: "N/A").
    messageRows->reload([] {});
    // Makes the next ApplyMessages refill the list even if the ids are unchanged, and choose the
    // newest message.
    opening_ = true;
    const QString nick = Decipher(state_.Investor.snapshot()->NickName);
    Edit1->setText(nick.isEmpty() ? chat_ui::kDefaultNick : nick);
    {
        // Unchecking the box would otherwise emit toggled and set T1Enabled before the first fill
        // below.
        const QSignalBlocker block(CheckBox1);
        CheckBox1->setChecked(false);
    }
    Refresh();
    T1Enabled = true;
}

void TForm140::hideEvent(QHideEvent* e) {
    platform::WindowBase::hideEvent(e);
    // Minimising is spontaneous and leaves the worker running; hiding by the program stops it.
    if (!e->spontaneous()) StopWorker();
}

// Any earlier worker is released first, so t1_ never has to destroy a thread that is still
// running. T1Enabled is false afterwards, and the caller must set it.
void TForm140::StartWorker() {
    StopWorker();
    t1_ = std::make_unique<TTimer1Thread>(this, workers::WorkerEnv{&state_, &database_});
    t1_->start();
}

// Ownership of the worker passes to LetEnd and t1_ becomes empty, so a second call has nothing
// more to release.
void TForm140::StopWorker() {
    T1Enabled = false;
    // It ends after its current pass or sleep; the window does not wait here.
    if (t1_) workers::LoopingWorker::LetEnd(std::move(t1_));
}

void TForm140::resizeEvent(QResizeEvent* e) {
    platform::WindowBase::resizeEvent(e);
    // Item heights follow the width: a long message stays whole.
    ControlList1->doItemsLayout();
}

// ---- Refresh ------------------------------------------------------------------------

void TForm140::Refresh() {
    // Unlike a worker pass, this loads over the main connection and blocks the caller until it is
    // done. It does not look at T1Enabled, so it works while the list is frozen.
    if (database_.CheckConnection() != 1) return;
    const quint64 ticket = NextTicket();
    try {
        ApplyMessages(ticket, Store().LoadRecent(database_.CON_4));
    } catch (const db::DbError&) {
        // The list keeps its messages; the next refresh tries again.
    }
}

bool TForm140::ApplyMessages(quint64 ticket, const QList<chat::ChatMessage>& messages) {
    // If a worker pass holds ticket 7 and a Refresh with ticket 8 is applied first, the late
    // result of 7 is dropped here. Without this, a message just sent could vanish from the list
    // until the next pass.
    if (ticket < applied_) return false;
    applied_ = ticket;
    // The same messages as shown: the list, its selection and scrolling stay.
    bool same = ControlList1->count() == messages.size();
    // Comparing ids is enough, since the client does not change stored messages. The loop stops at
    // the first difference, and item(i) is valid because the counts were found equal.
    for (int i = 0; same && i < messages.size(); ++i)
        same = ControlList1->item(i)->data(chat_ui::IdRole).toLongLong() == messages.at(i).id;
    if (same && !opening_) return true;

    // At the showing's first fill the newest message is chosen; a refresh
    // keeps the message chosen (the referral code the header shows is its
    // author's) while it is listed, none when it is gone. The header shows
    // the chosen message's author.
    const auto fill = [&] {
        ControlList1->clear();
        for (const chat::ChatMessage& m : messages) {
            // Constructing the item with the list as parent appends it, which keeps the loaded
            // order, oldest first.
            auto* item = new QListWidgetItem(ControlList1);
            item->setData(chat_ui::IdRole, m.id);
            item->setData(chat_ui::DateRole, m.date);
            item->setData(chat_ui::TimeRole, m.time);
            item->setData(chat_ui::AuthorRole, m.author);
            item->setData(chat_ui::TextRole, m.text);
            item->setData(chat_ui::ReferralRole, m.referralCode);
            item->setData(chat_ui::NickRole, m.nickname);
            item->setToolTip(chat::AuthorLine(m));
        }
    };
    if (opening_) {
        messageRows->reload([&] {
            fill();
            // In an empty list this is -1, meaning no row.
            messageRows->select(ControlList1->count() - 1);
        });
        opening_ = ControlList1->count() == 0;  // nothing listed: the next fill opens still
    } else {
        messageRows->refill(fill);
    }
    // Reached only after a refill. When nothing changed, the early return above leaves the
    // reader's scroll position alone.
    ControlList1->scrollToBottom();
    return true;
}

// Rebuilt from the items' roles, so it returns what the list holds, not what the database holds
// now.
QList<chat::ChatMessage> TForm140::Messages() const {
    QList<chat::ChatMessage> out;
    for (int i = 0; i < ControlList1->count(); ++i) out << chat_ui::messageOf(ControlList1->item(i));
    return out;
}

int TForm140::SelectedRow() const {
    return messageRows->currentRow();
}

// ---- Commands ----------------------------------------------------------------------

void TForm140::MemoChanged() {
    // Removing text below emits textChanged again; this flag keeps the nested call from trimming a
    // second time.
    if (trimming_) return;
    const QString text = Memo1->toPlainText();
    if (text.size() > chat::kMaxMessageLength) {
        // The characters just typed or pasted beyond the limit (those before
        // the cursor) are refused; the text typed before stays.
        const int excess = int(text.size()) - chat::kMaxMessageLength;
        const int cursor = Memo1->textCursor().position();
        // Pasting 10 characters at position 100 into 250 gives 260: excess is 5, the cursor stands
        // at 110, and 105 to 110 is removed, the tail of the paste. With fewer characters before
        // the cursor than the excess, the end of the text from 255 on is cut instead.
        const int from = cursor >= excess ? cursor - excess : chat::kMaxMessageLength;
        trimming_ = true;
        QTextCursor c = Memo1->textCursor();
        c.setPosition(from);
        // KeepAnchor turns the move into a selection of exactly the excess characters.
        c.setPosition(from + excess, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        Memo1->setTextCursor(c);
        trimming_ = false;
        // Set here because the nested call returned before reaching the counter.
        Label8->setText(QString::number(chat::kMaxMessageLength));
        platform::ShowInfo(chat_ui::kMaxLengthMessage);
        return;
    }
    Label8->setText(QString::number(text.size()));
}

// Sends the memo's text with the nickname field as it stands, even if that nickname was never
// saved with Update. Login key and referral code come from one snapshot, so they belong to the
// same investor record.
chat::SendStatus TForm140::Send() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    const auto investor = state_.Investor.snapshot();
    const chat::Author author{investor->login, investor->MyReferalCode};
    const chat::SendStatus status = Store().Send(database_, author, Memo1->toPlainText(), Edit1->text(), platform::Now());
    switch (status) {
    case chat::SendStatus::Sent:
        // The memo is emptied only once the row is stored; after a failure the text stays for
        // another try.
        Memo1->clear();
        Label8->setText(QStringLiteral("0"));
        // Shows the sent message at once instead of at the worker's next pass.
        Refresh();
        break;
    case chat::SendStatus::NoConnection:
        platform::ShowError(chat_ui::kNoConnectionSend);
        break;
    case chat::SendStatus::TooLong:
        platform::ShowInfo(chat_ui::kMaxLengthMessage);
        break;
    case chat::SendStatus::Failed:
        platform::ShowError(chat_ui::kSendFailed);
        break;
    }
    return status;
}

chat::NicknameStatus TForm140::UpdateNickname() {
    const platform::NamedWait wait(platform::WaitFor::Command);
    // Read once, so the nickname logged, stored and kept in the program state is the same.
    const QString nick = Edit1->text();
    platform::logActivity(QStringLiteral("Public chat - Update nickname to ") + nick + QStringLiteral(" command"));
    const chat::NicknameStatus status = Store().UpdateNickname(database_, state_.Investor.snapshot()->login, nick);
    switch (status) {
    case chat::NicknameStatus::Stored:
        // The program state changes only after the database row did. It holds the nickname
        // enciphered, and FormShow deciphers it at the next showing.
        state_.Investor.update([&](RInvestor& i) { i.NickName = Encipher(nick); });
        platform::ShowInfo(chat_ui::kNickUpdated);
        break;
    case chat::NicknameStatus::NoConnection:
        platform::ShowError(chat_ui::kNoConnectionNick);
        break;
    case chat::NicknameStatus::Busy:
        platform::ShowError(db::BusyText());
        break;
    // The user gets the same text for both; the returned status still tells them apart.
    case chat::NicknameStatus::NotFound:
    case chat::NicknameStatus::Failed:
        platform::ShowError(chat_ui::kNickFailed);
        break;
    }
    return status;
}

// Shows the author in the header and copies the message text, not the referral code, to the
// clipboard. Row -1, meaning nothing chosen, is ignored and leaves the clipboard as it is.
void TForm140::ItemClicked(int row) {
    if (row < 0 || row >= ControlList1->count()) return;
    ShowAuthor(row);
    if (QClipboard* clip = QGuiApplication::clipboard()) clip->setText(chat_ui::messageOf(ControlList1->item(row)).text);
}

void TForm140::ShowAuthor(int row) {
    // The tick belongs to the code copied before, so it goes when the header is set anew.
    Image5->setVisible(false);
    // No row chosen, as after the reload in FormShow, resets the header to "N/A" with no nickname.
    if (row < 0 || row >= ControlList1->count()) {
        Label5->setText(QStringLiteral("N/A"));
        Label10->clear();
        return;
    }
    const chat::ChatMessage m = chat_ui::messageOf(ControlList1->item(row));
    Label5->setText(m.referralCode);
    Label10->setText(m.nickname);
}

void TForm140::CopyReferralCode() {
    platform::logActivity(QStringLiteral("Public chat - Copy referal code of selected investor to clipboard command"));
    // The code of the chosen message's author, never the header's "N/A".
    const int row = messageRows->currentRow();
    const bool chosen = row >= 0 && row < ControlList1->count();
    // Empty both when no row is chosen and when the author has no code; the text passed below
    // tells the two apart.
    const QString code = chosen ? chat_ui::messageOf(ControlList1->item(row)).referralCode : QString();
    // The tick follows the result of CopyChosen, so a copy that did not succeed also clears an
    // earlier tick.
    Image5->setVisible(platform::CopyChosen(code, chosen ? chat_ui::kNoCodeOfAuthor : chat_ui::kNoMessageChosen));
}

// Creates the window with the current program state and the given database instead of the default
// instance.
void registerPublicChatWindow(platform::Forms& forms, db::Database& database) {
    forms.create<TForm140>(ProgramState::current(), database);
}
