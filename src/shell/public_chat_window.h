#pragma once
// The public chat window TForm140 (caption "Public chat"): the room shared by
// all investors. It shows the messages within 50 ids of the newest, refreshes
// every 5 seconds through its looping worker (process 13) unless "Freeze" is
// ticked, sends messages of up to 255 characters (Enter sends) and stores the
// investor's nickname. SQL and formatting live in shell/public_chat_store.h.
#include "core/worker.h"
#include "platform/current_row.h"
#include "platform/window_base.h"
#include "shell/public_chat_store.h"

#include <QPlainTextEdit>
#include <QPointer>

#include <atomic>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class ProgramState;

class TForm140;

// The message box: Enter sends instead of breaking the line.
class ChatMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ChatMemo(QWidget* parent = nullptr);
signals:
    void sendRequested();
protected:
    void keyPressEvent(QKeyEvent* e) override;
};

// Process 13: a refresh pass every 5 seconds (the worker timing's short
// period) while the window's T1Enabled is set. It reaches the window only on
// the window thread and only while the window is there: a window hidden or
// freed lets it end on its own (workers::LoopingWorker::LetEnd) and never
// waits for it.
class TTimer1Thread final : public workers::LoopingWorker {
public:
    TTimer1Thread(TForm140* window, workers::WorkerEnv env);

protected:
    // The guard, ticket and store on the window thread, the reading on the
    // worker's own connection, the list update on the window thread.
    void Pass() override;

private:
    QPointer<TForm140> window_;
};

class TForm140 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm140(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    // The program's state and database.
    explicit TForm140(QWidget* parent = nullptr);
    ~TForm140() override;

    // Header.
    QLabel* Label5 = nullptr;                // referral code of the selected author
    platform::ClickLabel* Image1 = nullptr;  // copy the referral code
    QLabel* Image5 = nullptr;                // copied tick
    QLabel* Label10 = nullptr;               // nickname of the selected author
    // Messages.
    QListWidget* ControlList1 = nullptr;
    // The header follows the list's current row.
    platform::CurrentRowFollower* messageRows = nullptr;
    // Entry row.
    platform::MenuEntry SendEntry;  // Label1, Image14
    QLabel* Label8 = nullptr;       // character counter
    QLabel* Label6 = nullptr;       // "/255"
    ChatMemo* Memo1 = nullptr;
    // Bottom bar.
    platform::ClickLabel* Label12 = nullptr;  // "Nick" (toggles Freeze)
    QLineEdit* Edit1 = nullptr;               // nickname
    platform::MenuEntry UpdateEntry;          // Label7, Image2
    QCheckBox* CheckBox1 = nullptr;           // Freeze
    platform::ClickLabel* Label9 = nullptr;   // "Freeze"
    platform::MenuEntry CloseEntry;           // Label11, Image3

    // Refresh passes of the worker run only while this is set.
    std::atomic<bool> T1Enabled{false};
    // The running refresh worker (null while the window is closed).
    TTimer1Thread* T1() const { return t1_.get(); }

    // Commands.
    chat::SendStatus Send();
    chat::NicknameStatus UpdateNickname();
    // The investor selects an item (a click or keys): its author in the
    // header and its text on the clipboard.
    void ItemClicked(int row);
    // The header shows the author of the item the list selected itself (none: "N/A").
    void ShowAuthor(int row);
    void CopyReferralCode();

    // One refresh on the window thread (connection guard, read, list update).
    void Refresh();
    // The list update of a refresh that started with `ticket`; a refresh that
    // started before the one last applied is dropped.
    bool ApplyMessages(quint64 ticket, const QList<chat::ChatMessage>& messages);

    // The messages the list holds, oldest first, and the selected row (-1: none).
    QList<chat::ChatMessage> Messages() const;
    int SelectedRow() const;

    chat::PublicChatStore Store() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void build();
    void FormShow();
    void StartWorker();
    void StopWorker();
    void MemoChanged();
    quint64 NextTicket() { return ++ticket_; }

    ProgramState& state_;
    db::Database& database_;
    std::unique_ptr<TTimer1Thread> t1_;
    quint64 ticket_ = 0;
    quint64 applied_ = 0;
    bool opening_ = false;  // the list's next fill is the first of a showing: the newest message is chosen
    bool trimming_ = false;
    friend class TTimer1Thread;
};

// Creates the public chat window in `forms` (it follows no connection state).
void registerPublicChatWindow(platform::Forms& forms, db::Database& database);
