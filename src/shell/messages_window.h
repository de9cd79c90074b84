#pragma once
// The messages window (TForm34, "Messages"): received and sent messages and
// support tickets, the search, the thread timeline, the message view with
// reply, ticket closing and the attachment preview, deleting, and the
// 60-second refresh. Opened, not modally, by the hub's "Messages" command.
#include "core/window_read.h"
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/window_base.h"
#include "shell/messages.h"

#include <QList>
#include <optional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTimer;
class TForm57;
class TForm35;

namespace db { class Database; }

class TForm34 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm34(db::Database& database, QWidget* parent = nullptr);

    QString Too;                          // the investor key (stored form)
    QString MessagesTable;
    std::optional<qint64> OpenMessageID;  // kept across openings
    bool hasAttachment = false;
    QString Subject, Datum, Cas, Author;  // of the opened message (deciphered)

    QRadioButton* RadioButton1 = nullptr;  // "Received"
    QRadioButton* RadioButton2 = nullptr;  // "Sent"
    QRadioButton* RadioButton3 = nullptr;  // "Support Center"
    QCheckBox* CheckBox1 = nullptr;        // "Only open tickets"
    QLineEdit* Edit1 = nullptr;            // search
    QListWidget* ListBox1 = nullptr;       // messages
    QListWidget* ListBox2 = nullptr;       // timeline
    // The timeline follows the list's current row, the message view the timeline's.
    platform::CurrentRowFollower* listFollower = nullptr;
    platform::CurrentRowFollower* timelineFollower = nullptr;
    QPlainTextEdit* Memo1 = nullptr;       // message text
    QLabel* Label3 = nullptr;              // subject
    QLabel* Label4 = nullptr;              // "From : "
    QLabel* Label5 = nullptr;              // "To :"
    QLabel* Label6 = nullptr;              // "Date : "
    QLabel* goneNote = nullptr;            // "The message no longer exists" where the view was
    platform::ClickLabel* Label7 = nullptr;   // "Reply"
    platform::ClickLabel* Label8 = nullptr;   // "Close ticket"
    platform::ClickLabel* Label9 = nullptr;   // "Open attachment"
    platform::ClickLabel* Label10 = nullptr;  // "Delete all received"
    platform::ClickLabel* deleteCmd = nullptr;  // "Delete": the selected list row's conversation as shown
    QWidget* MessageView = nullptr;
    // 60-second refresh while the window shows (platform::followWhileShown):
    // the list, the current row's thread and the body of a message it opens
    // anew are read off the window thread in one read (passRead), then applied.
    QTimer* Timer1 = nullptr;

    // The rows of the list (as shown, after the search) and of the timeline.
    const QList<messages::MessageRow>& listRows() const { return rows_; }
    const QList<messages::MessageRow>& threadRows() const { return thread_; }
    messages::Mode mode() const;

    void FormShow();
    // Reads the list again at once (after a command, inside its wait): the
    // row current before stays current wherever it lands, none when it is gone.
    void Load_Messagges(const QString& too);
    // The thread of list row `index` (process 78), opening the list row's message.
    void Load_History(int index);
    // Opens timeline row `index` (body load by its key, process 24; marks it
    // read); -1 empties the view. A message deleted meanwhile empties the
    // view, which says so, and the list is read again. The investor's own
    // choice of a row (in the list or the timeline) and of a mode read off
    // the window thread, as the pass does, and show what that read answered.
    void OpenMessage(int index);
    void SetMode(messages::Mode mode);
    // "Search" lists the rows matching the search box's text (all rows
    // for an empty box) among the rows read last; "Clear" empties the box
    // and lists all of them. The search applies until the next search,
    // clear or showing.
    void Search();
    void ClearSearch();
    void Reply();
    void CloseTicket();
    void NewMessage();
    // "Delete" of list row `index`: the messages its timeline showed when it
    // was clicked (the row alone when its timeline could not be read), by
    // their keys; what came meanwhile stays, and the window says so.
    void DeleteThread(int index);
    // "Delete all received": the received rows listed when it was clicked,
    // by their keys; what came meanwhile (or the search did not list) stays,
    // and the window says so.
    void DeleteAllReceived();
    void OpenAttachment();

    platform::Link<TForm57*> Editor{this, "Editor"};
    platform::Link<TForm35*> Preview{this, "Preview"};

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void showRows();
    void fillList(const QString& too);
    // The list as read, before the search, refilled through the follower.
    void refillList(const QList<messages::MessageRow>& all);
    // The pass's read (off the window thread) and the apply of its answer,
    // which reads nothing: the timeline and the view take the thread and the
    // body read with it; a row whose thread it did not read (one that became
    // current meanwhile by an opening) empties the timeline and is read once
    // more the same way.
    void readPass(workers::WindowRead::Start how);
    // The investor's choice read at once, off the window thread.
    void readChoice(bool again = false);
    void keepShownThroughSearch();
    void startRead(workers::WindowRead* read, workers::WindowRead::Start how, bool again);
    void applyPass(messages::PassRead& answer, const workers::Fresh& fresh, bool again);
    // Inside applyPass: what the pass read and may show.
    struct Applying {
        const messages::PassRead* answer = nullptr;
        bool threadFresh = false, bodyFresh = false;
        bool readAgain = false;  // a row whose thread was not read became current
    };
    std::optional<Applying> applying_;
    workers::WindowRead* passRead_ = nullptr;
    workers::WindowRead* choiceRead_ = nullptr;
    // The thread of list row `index`; a reload of the same list row keeps
    // the timeline's current message (none when it is gone).
    void loadHistory(int index, bool reloaded);
    void emptyView();
    void messageGone();
    db::Database& database_;
    QList<messages::MessageRow> rows_;
    QList<messages::MessageRow> thread_;
    QString search_;   // the search text the list is filtered by
    QList<qint64> readIds_;   // the ids the list was last read with, before the search
    // The message the view shows, read by its key; Reply answers this one.
    struct Shown {
        messages::MessageRow row;
        messages::Body body;
    };
    std::optional<Shown> shown_;
    std::optional<qint64> historyOf_;   // the list row whose thread the timeline holds
    bool readingAgain_ = false;         // the list is read again after a message was found gone
    QList<messages::MessageRow> lastList_;  // the list as read last, before the search
    // While an opening or a command runs (inside its named wait) the list,
    // thread and body are read at once; otherwise by the pass's read.
    int atOnce_ = 0;
    struct AtOnce {
        explicit AtOnce(TForm34& w) : window(w) { ++window.atOnce_; }
        ~AtOnce() { --window.atOnce_; }
        TForm34& window;
    };
};

// Creates the messages window, the editor and the preview in `forms`.
namespace platform { class Forms; }
void registerMessagesWindows(platform::Forms& forms, db::Database& database);
