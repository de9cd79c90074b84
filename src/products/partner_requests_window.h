#pragma once
// The partner-requests window (TForm138, "My Quillmont partners requests"):
// the requests addressed to the investor ("Accept", "Reject") or made by the
// investor ("Delete"). Rules and statements: products/partner_links.h.
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/window_base.h"
#include "products/partner_links.h"

#include <functional>
#include <optional>

class QRadioButton;
class QTableWidget;
class ProgramState;
namespace db { class Database; }
namespace workers { class WindowRead; }

class TForm138 : public platform::WindowBase {
public:
    TForm138(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm138(QWidget* parent = nullptr);

    platform::MenuEntry remove;  // Image3 / Label8 "Delete"
    platform::MenuEntry accept;  // Image2 / Label5 "Accept"
    platform::MenuEntry reject;  // Image1 / Label13 "Reject"
    platform::MenuEntry closeCommand;  // ImageClose / CloseLabel "Close"
    QLabel* Label1 = nullptr;    // list heading
    QRadioButton* RadioButton1 = nullptr;  // requests for me
    QRadioButton* RadioButton2 = nullptr;  // my requests
    QTableWidget* StringGrid1 = nullptr;   // id, c1..c6 hidden; three visible columns
    // The mode's commands act on the grid's current row (disabled without one).
    platform::CurrentRowFollower* requestRows = nullptr;

    // The requests addressed to the investor: "Delete" hidden, "Accept" and
    // "Reject" shown, heading "Request from", RadioButton1 checked.
    void PrepareRequestsForMe();
    // Fills the grid for the checked mode, read at once (the window's
    // opening, the refresh after a command): the first request current when
    // the window shows or the mode changed; otherwise (a refill in the same
    // mode) the request current before, by its id, while it is listed, none
    // when not.
    void FormShow();
    // A mode chosen by its radio: the other mode's rows go at once and the
    // mode's requests are read off the window thread (worker 143); the
    // answer fills the grid at its first request.
    void modeChosen();
    void Accept();
    void Reject();
    void Delete();

    // Set by the registration (as for the partners window).
    platform::Link<void(const partners::Message&)> storeMessage{this, "storeMessage"};
    platform::Link<void()> checkPartnersRequest{this, "checkPartnersRequest"};
    platform::Link<void(const QString&, const QString&)> openReverseRequest{this, "openReverseRequest"};

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool forMe() const;
    partners::RequestRow selected() const;
    // The connection check, the log line and the mode's headings; false
    // without a connection.
    bool prepareMode();
    // Fills the grid with what was read for a mode; reads nothing.
    void showRequests(bool mine, const partners::RequestsShown& shown);
    ProgramState& state_;
    db::Database& database_;
    workers::WindowRead* requestsRead_ = nullptr;
    // The mode the grid's rows were read for (none: emptied for another mode).
    std::optional<bool> rowsForMe_;
};
