#pragma once
// The distribution schema (TForm122, "Distribution schema"): the fee row,
// the owner's own row and the partners of the current request with their
// shares and the total. Editable only while the request is in preparation
// ("null"): Show Quillmont partners, Delete selected, Finish.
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
    // Adds the partner with this referral code (asks the share first).
    dd::Status InsertPartner(const QString& code);
    dd::Status Delete();
    dd::Status Finishh();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setEditing(bool on);
    // The participant rows the grid shows and the request they were read for
    // (the last PrintPartners that read them).
    QList<dd::SchemaRow> shown_;
    dd::RRequest shownRequest_;
    TForm121& owner_;
};
