#pragma once
// The distribution schema (TForm122, "Distribution schema"): the fee row,
// the owner's own row and the partners of a request with their shares and
// the total. It keeps the request it was opened for (the toolbar's request
// when it is shown): every refill reads that request again by its id, and its
// commands act on it and on the participants shown, whatever the toolbar's
// refresh reads meanwhile. Editable only while that request is the
// investor's own and in preparation ("null"): Show Quillmont partners,
// Delete selected, Finish. A request gone shows nothing and says so.
#include "core/numeric.h"
#include "platform/window_base.h"
#include "products/dd_requests.h"

#include <functional>
#include <memory>

class QTableWidget;
class TForm121;

class TForm122 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm122(TForm121& owner);

    QTableWidget* StringGrid1 = nullptr;  // hidden id, "Name", "Referral Code", "% from deposit"
    QLabel* Label5 = nullptr;             // the total
    QLabel* note = nullptr;               // why nothing is shown or nothing can be changed (hidden otherwise)
    platform::MenuEntry PartnersEntry;    // Image19 / Label31 "Show Quillmont partners"
    platform::MenuEntry DeleteEntry;      // Image1 / Label6 "Delete selected"
    platform::MenuEntry FinishEntry;      // Image2 / Label7 "Finish deposit distribution request"
    platform::MenuEntry CloseEntry;       // Image3 / Label8 "Close"

    int provision = 0;      // 1 when TForm123 was left with Continue
    Decimal Pvalue;         // the share typed there
    Decimal provisionSUM;   // the total in percent, fee row included
    int Pcount = 0;         // participant rows of the request

    // The partner's deposit-distribution account for one call (tests replace it).
    std::function<std::unique_ptr<dd::PartnerAccount>(const dd::PartnerKeys&)> partnerAccount;

    void PrintPartners();
    // Adds the partner with this referral code to the request shown (asks
    // the share first), while its participants are the rows shown; the
    // schema is read again afterwards.
    dd::Status InsertPartner(const QString& code);
    // The request the window was opened for.
    const dd::RRequest& openedFor() const { return opened_; }
    dd::Status Delete();
    dd::Status Finishh();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setEditing(bool on);
    void showNote(const QString& text);
    // The request the window was opened for, and its participant rows as the
    // grid shows them (the last PrintPartners that read them).
    dd::RRequest opened_;
    QList<dd::SchemaRow> shown_;
    TForm121& owner_;
};
