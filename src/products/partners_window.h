#pragma once
// The partners window (TForm93, "Quillmont partners"): the investor's partner
// links with a details panel, the partner link requests addressed to him and
// his own, a new request and an invitation mail. It is also the partner
// picker of the swap-balance panel (isSBRequest) and of the
// deposit-distribution schema (isDDRequest). Rules and statements live in
// products/partner_links.h and products/swap_requests.h.
#include "platform/current_row.h"
#include "platform/link.h"
#include "platform/read_only_text.h"
#include "platform/read_state.h"
#include "platform/window_base.h"
#include "exchange/exchange_records.h"
#include "products/partner_links.h"

#include <atomic>
#include <memory>
#include <optional>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QTimer;
class ProgramState;
namespace db { class Database; }
namespace workers { class WindowRead; }

// What the request and invitation cards say to an investor not verified.
inline const QString kNewPartnerNotVerified =
    QStringLiteral("Can not insert new Quillmont partner. Your account is not verified");
inline const QString kInviteNotVerified = QStringLiteral("Can not invite friend. Your account is not verified");

class TForm93 : public platform::WindowBase {
public:
    TForm93(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm93(QWidget* parent = nullptr);

    QStackedWidget* CardPanel1 = nullptr;
    QWidget* PartnersList = nullptr;
    QWidget* NewPartner = nullptr;
    QWidget* RequestsForMe = nullptr;
    QWidget* Myrequest = nullptr;
    QWidget* InviteFriend = nullptr;
    // "Partners", "New", "Requests for me", "My requests", "Invite friend",
    // and the picker action (hidden in list mode).
    platform::MenuEntries menu;
    platform::MenuEntry& action() { return menu.entries[5]; }
    platform::ConnectionIcon* Image38 = nullptr;

    // Partner list card.
    QTableWidget* StringGrid1 = nullptr;  // id, "Name", "Referal code", "Can encash"
    platform::CurrentRowFollower* partnerRows = nullptr;  // the details panel follows StringGrid1's current row
    QWidget* ListToolBar = nullptr;
    platform::ClickLabel* Ascending = nullptr;
    platform::ClickLabel* Descending = nullptr;
    platform::ClickLabel* DeleteLinkCommand = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // "Can encash only"
    QWidget* DetailsPanel = nullptr;
    QLineEdit* Edit3 = nullptr;      // referral code
    QCheckBox* CheckBox3 = nullptr;  // "Can encash"
    QLabel* Label12 = nullptr;       // the warning under "Can encash"
    QWidget* AddressPanel = nullptr;
    platform::ReadNote* addressesNote = nullptr;  // the partner's addresses could not be read
    QComboBox* ComboBox1 = nullptr;  // "Currency"
    platform::ReadOnlyText* Edit4 = nullptr;  // "Address"
    QLineEdit* Edit5 = nullptr;      // "Tag (Memo)"
    QLabel* TagLabel = nullptr;
    // Copy commands of the referral code, address and tag, and the marks
    // showing which value was copied last.
    platform::ClickLabel* CopyCode = nullptr;
    platform::ClickLabel* CopyAddress = nullptr;
    platform::ClickLabel* CopyTag = nullptr;
    QLabel* CodeMark = nullptr;
    QLabel* AddressMark = nullptr;
    QLabel* TagMark = nullptr;
    // The selected partner's consumer-account deposit addresses.
    TAddresses Addresses;

    // New request card.
    QLineEdit* Edit1 = nullptr;      // name
    QLineEdit* Edit2 = nullptr;      // referral code
    QCheckBox* CheckBox2 = nullptr;  // "Can encash"
    platform::ClickLabel* SendRequestCommand = nullptr;

    // Request cards.
    QTableWidget* StringGrid2 = nullptr;  // requests for me
    QTableWidget* StringGrid3 = nullptr;  // my requests
    QWidget* AcceptRejectPanel = nullptr;
    QWidget* DeletePanel = nullptr;
    platform::ClickLabel* AcceptCommand = nullptr;
    platform::ClickLabel* RejectCommand = nullptr;
    platform::ClickLabel* DeleteRequestCommand = nullptr;
    // The request commands follow their grid's current row (disabled without one).
    platform::CurrentRowFollower* requestsForMeRows = nullptr;
    platform::CurrentRowFollower* myRequestRows = nullptr;

    // Invitation card.
    QLineEdit* Edit6 = nullptr;      // mail
    platform::ClickLabel* SendInvitationCommand = nullptr;

    QTimer* Timer1 = nullptr;
    // While the partners' card shows addresses that could not be read, each
    // tick reads the partner's details again (once the read before ended).
    QTimer* addressesFollowTimer = nullptr;

    QString sort = QStringLiteral("AZ");
    int isSBRequest = 0;
    int isDDRequest = 0;
    int Row = 0;  // the partner grid's current row, 1-based (0: none)

    void EnableControls();
    void DisableControls();

    // Reloads the investor's partner links into PartnerList.
    void LoadPartners();
    // Refills the partner grid from PartnerList for the current mode: the
    // first partner current after the window's opening or a change of mode,
    // otherwise the one current before (by his link's id) while he is still
    // listed, none when not. In a picker mode each partner's account is read
    // in the database: at once for the window's opening and a command
    // (`atOnce`), off the window thread for the Partners card chosen, whose
    // rows stay until that read answers.
    void Start(bool atOnce = true);
    void AtoZSort();
    void ZtoASort();
    void StringGrid1Click();
    // Starts the partner details worker (process 64) for the selected
    // partner; only the newest started pass applies. Once the investor's
    // session is ending it reads nothing (his partners' addresses are read
    // with their keys) until the window shows again.
    void Details();
    // Shows the chosen entry's own address and tag.
    void ComboBox1Change();
    // The address of a "Currency" entry: its symbol, address and tag.
    TAddress entryKey(int index) const;
    // Logs, puts `chosen` (the chosen partner's code, address or tag) on the
    // clipboard and shows only its mark; with nothing chosen the clipboard
    // and the marks stay as they were and the investor reads `whatToChoose`.
    void CopyToClipboard(const QString& chosen, const QString& whatToChoose, QLabel* mark, const QString& logLine);
    // The worker's result, on the window thread.
    // `read` false: the partner's addresses could not be read (none shown, the note says so).
    void ApplyDetails(quint64 generation, const QString& code, const TAddresses& addresses, const QList<TAddress>& offered,
                      bool read = true);
    int runningWorkers() const { return *running_; }
    void CheckBox3Click();
    void DeleteSelectedPartner();
    // Fill the request grids: at a card's opening the first request is
    // current; a refill keeps the request current that was (by id).
    void RequestsToMe();
    void MyRequests();
    // The 60-second pass: the requests of the card shown are read off the
    // window thread (rows and names in one read) and shown as a refill.
    void Timer1Timer();
    // Card commands.
    void PartnersCard();
    void NewCard();
    void RequestsForMeCard();
    void MyRequestsCard();
    void InviteFriendCard();
    // Request commands.
    void Insert();
    void Accept();
    void Reject();
    void DeleteRequest();
    void Invitation_Mail();
    // The picker action: the swap-balance code (mode SB) or the partner added
    // to the distribution schema (mode DD).
    void PickerAction();
    // Run after a matched code for "SB": stores the swap-balance request with
    // the partner selected when "Send swap balance request" was clicked.
    // Returns whether a request was stored.
    bool InsertRequest();

    // The selected partner's referral code ("" without a selection).
    QString selectedCode() const;
    QList<partners::GridRow> gridRows() const;
    int startCount = 0;

    // Set by the registration: what the window reaches of other windows.
    // TForm50.SendMessage; the hub's request count; a mail (to, subject, body).
    platform::Link<void(const partners::Message&)> storeMessage{this, "storeMessage"};
    platform::Link<void()> checkPartnersRequest{this, "checkPartnersRequest"};
    platform::Link<bool(const QString&, const QString&, const QString&)> sendMail{this, "sendMail"};
    // Mails the code and opens TForm52 with "SB"; TForm122 InsertPartner + PrintPartners.
    platform::Link<void()> openSwapCode{this, "openSwapCode"};
    platform::Link<void(const QString&)> addDDPartner{this, "addDDPartner"};
    // TForm109.Timer1Timer; TForm92 with e4, e5; the hub's toolbar.
    platform::Link<void()> refreshSwapPanel{this, "refreshSwapPanel"};
    platform::Link<void(const QString&, const QString&)> openReverseRequest{this, "openReverseRequest"};
    platform::Link<QWidget*()> hubToolbar{this, "hubToolbar"};

    ProgramState& programState() const { return state_; }
    // The opening: log, partner list refilled and shown, Timer1 started; run
    // again after a reject and after deleting one's own request.
    void FormShow();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // The session ends: no partner's details are read any more (a refill
    // while the investor's windows close, such as the one the deposit-address
    // list's close asks for, reads none) and a pass on its way is not applied.
    void forgetSession() override;

private:
    bool connected();
    bool verified(const QString& refusal);
    // The card's verification read again from the tables when its command
    // acts (another client, or the service, may have turned it), then a
    // blocked account: false after saying why (`refusal` for the
    // verification), nothing sent or stored.
    bool stillVerified(const QString& refusal);
    void fillGrid(const QList<partners::GridRow>& rows);
    void sortGrid(bool ascending);
    // A requests card read at once (its opening, a command) and filled.
    void fillRequests(bool forMe);
    // A requests card's read off the window thread: its choice (`anew`: a
    // read in flight is dropped) or the pass's (none while one is in flight).
    void readRequests(bool forMe, bool anew);
    // Fills a requests card with what was read; reads nothing.
    void showRequests(bool forMe, const partners::RequestsShown& shown);
    partners::RequestRow selectedRequest(QTableWidget* grid) const;
    void sendDecision(bool accepted, const partners::RequestRow& row);
    void sizeColumns();
    void showCard(QWidget* card);

    ProgramState& state_;
    db::Database& database_;
    quint64 detailsGeneration_ = 0;
    quint64 detailsApplied_ = 0;  // the newest details read whose answer was taken
    // The partner whose entries the "Currency" box lists (or reads), and the
    // entry to choose again when his details are read anew for him (the grid
    // refilled, its filter, a command): his entry chosen before while it is
    // still offered, none when it is gone or none was chosen. Empty for a
    // partner newly shown, whose first entry is chosen.
    QString entriesOf_;
    std::optional<TAddress> heldEntry_;
    bool sessionOver_ = false;  // from the session's end to the next showing
    QString swapPartnerCode_;  // the partner "Send swap balance request" was clicked for
    workers::WindowRead* requestsForMeRead_ = nullptr;  // the pass's reads of each requests card
    workers::WindowRead* myRequestsRead_ = nullptr;
    workers::WindowRead* partnersRead_ = nullptr;  // the Partners card's rows in a picker mode
    void showPartners(partners::PickerMode mode, const QList<partners::GridRow>& rows);
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};
