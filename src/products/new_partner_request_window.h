#pragma once
// The mutual partner request (TForm92, "New Quillmont partner"): a partner's
// name and referral code, prefilled after the investor accepted a one-sided
// request, the "Can encash" choice, and Send request.
#include "platform/link.h"
#include "core/busy_window.h"
#include "core/confirmation_code_window.h"
#include "platform/window_base.h"
#include "products/partners_window.h"

#include <QPointer>

class QCheckBox;
class QLineEdit;
class ProgramState;
namespace db { class Database; }

class TForm92 : public platform::WindowBase {
    Q_OBJECT
public:
    TForm92(ProgramState& state, db::Database& database, QWidget* parent = nullptr);
    explicit TForm92(QWidget* parent = nullptr);

    QLineEdit* Edit4 = nullptr;  // name
    QLineEdit* Edit5 = nullptr;  // referral code
    platform::ClickLabel* Image1 = nullptr;  // paste name
    platform::ClickLabel* Image3 = nullptr;  // clear name
    platform::ClickLabel* Image2 = nullptr;  // paste code
    platform::ClickLabel* Image4 = nullptr;  // clear code
    QCheckBox* CheckBox1 = nullptr;
    platform::ClickLabel* Label3 = nullptr;  // "Can encash"
    QLabel* Label2 = nullptr;                // the warning
    platform::MenuEntry SendEntry;           // Image16 / Label28
    platform::MenuEntry CancelEntry;         // Image5 / Label33

    // Set by the opener.
    int bothside = 0;
    QString e4, e5, c6;
    platform::Link<QPointer<TForm93>> Form93{this, "Form93"};
    platform::Link<QPointer<TForm58>> Form58{this, "Form58"};

    enum class SendStatus { Stored, NoConnection, EmptyField, UnknownCode, Failed };
    SendStatus Insert();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void limit(QLineEdit* box);
    ProgramState& state_;
    db::Database& database_;
};
