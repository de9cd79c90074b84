#pragma once
// A choice the investor makes on screen and the program keeps for him (a
// switch, a radio button, a chart layer, an option): it applies at once, and
// its row is stored off the window thread, so that the click is answered
// while another client holds the database's write lock. The one way such a
// choice is stored.
//
//   labels_ = new workers::ChoiceStore(this, {183, QStringLiteral("Form6.TShowLabelsStore.Execute")});
//   ...
//   labels_->store(database_,
//                  [key, value](const db::ConnectionPtr& c) { options::writeOption(c, key, QStringLiteral("TS3"), value); },
//                  [this, on](workers::ChoiceStoreStatus status, const QString& error) {
//                      if (status != workers::ChoiceStoreStatus::Failed) return;
//                      // the switch taken back while it still shows `on`, then:
//                      platform::ShowError(error);
//                  });
//
// Each ChoiceStore serves one choice. The connection guard decides on the
// window thread (without a connection nothing is stored and nothing said: the
// choice stays on screen for this showing); the write runs on a worker of its
// own on a connection of its own. A store started while another store of the
// same choice runs waits for it and takes the place of any store waiting, so
// the database ends with the newest choice, and only the newest's answer
// comes back: Stored, or Failed with the text the investor reads (the busy
// text when another client held the database past the statement time-out).
// The window then takes the choice back where it still shows it, and says
// the text. The answer comes back whatever shows (the window closed
// meanwhile included), but not once the owner is gone or the investor's
// session ended.
#include "core/window_read.h"

#include <QObject>
#include <QString>

#include <functional>

class ProgramState;
class QWidget;

namespace db {
class Database;
}

namespace workers {

enum class ChoiceStoreStatus {
    Stored,        // the row is stored (an answer)
    NoConnection,  // the connection guard failed: nothing stored, nothing to say
    Failed,        // the write failed (an answer, with the text to say)
    Started,       // the write runs off the window thread; its answer comes later
};

class ChoiceStore final : public QObject {
public:
    // Writes the choice on `connection` (a connection of the worker's own);
    // throws db::DbError when it could not.
    using Write = std::function<void(const db::ConnectionPtr& connection)>;
    // The store's answer on the window thread: Stored, or Failed with the
    // text to say.
    using Answered = std::function<void(ChoiceStoreStatus status, const QString& error)>;

    // `owner` is the window (or frame) that shows the choice; the store is its
    // child. `id` names the worker (a process number of its own).
    ChoiceStore(QWidget* owner, WorkerId id);

    // The worker's program state (default: the current one at each store),
    // for a window built with a client's own.
    void setState(ProgramState* state);

    // Stores the choice through `write` off the window thread, as above:
    // NoConnection (nothing started) or Started.
    ChoiceStoreStatus store(db::Database& database, Write write, Answered answered = {});

    // A store in flight or waiting.
    bool busy() const;

private:
    WindowRead* write_;
};

} // namespace workers
