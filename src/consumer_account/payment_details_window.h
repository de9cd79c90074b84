#pragma once
// The payment details window (TForm96, "Payment details"): one order row in
// full, opened from an item of the History card. Each opening creates a new
// window owned by the consumer-account window; it is destroyed when closed,
// so several can be open side by side. The rules are in payment_details.h.
#include "consumer_account/payment_details.h"
#include "platform/window_base.h"

class QLabel;
namespace db { class Database; }

class TForm96 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm96(QWidget* owner, db::Database* database = nullptr);

    // Set by the opener before showing: the row's id, and "-" for a row of
    // the investor (empty for an incoming one).
    QString id;
    QString typ;

    QLabel* Label1 = nullptr;    // title "Payment details"
    QLabel* Label2 = nullptr;    // payment name
    QLabel* Label3 = nullptr;    // "Quillmont payment code"
    QLabel* Label4 = nullptr;    // the payment code
    QLabel* Label7 = nullptr;    // partner or destination name
    QLabel* Label8 = nullptr;    // date and time
    QLabel* Label9 = nullptr;    // amount
    QLabel* Label10 = nullptr;   // currency
    QLabel* Label11 = nullptr;   // "From address" / "To address"
    QLabel* Label12 = nullptr;   // address
    QLabel* Label13 = nullptr;   // "Address Tag"
    QLabel* Label14 = nullptr;   // tag
    QLabel* Label15 = nullptr;   // state
    QLabel* Label16 = nullptr;   // variable symbol
    QLabel* Label17 = nullptr;   // constant symbol
    QLabel* Label18 = nullptr;   // specific symbol
    QLabel* Label19 = nullptr;   // message to recipient
    QLabel* Label20 = nullptr;   // payer's reference
    QLabel *Label21 = nullptr, *Label22 = nullptr, *Label24 = nullptr, *Label26 = nullptr;  // schedule lines
    platform::ClickLabel *Label25 = nullptr, *Label5 = nullptr, *Label6 = nullptr;  // copy code, address, tag
    platform::IconLabel *Image17 = nullptr, *Image18 = nullptr, *Image19 = nullptr;  // their ticks
    platform::MenuEntry closeEntry;  // Image16 / Label23 "Close"

    // Fills the window from the row (run by showing).
    void FormShow();
    void Label25Click();
    void Label5Click();
    void Label6Click();
    void Label23Click();
    bool found() const { return found_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void copy(const QString& text, platform::IconLabel* tick);
    db::Database& database() const;

    db::Database* database_ = nullptr;
    bool found_ = false;
};
