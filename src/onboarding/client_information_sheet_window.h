#pragma once
// The client information sheet (TForm28): everything the service holds about
// the logged-in investor, from the investor record in memory; the identity
// pictures are read from the database at every click on their card. It only
// reads. Opened by the legislative toolbar; closed by the log-out.
#include "platform/window_base.h"

#include <QList>

class QLabel;
class QStackedWidget;
class ProgramState;
namespace db { class Database; }

namespace workers { class WindowRead; }

class TForm28 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm28(QWidget* parent = nullptr);

    // The side bar, in order: Company, Identity, Registration, Verification,
    // Selfie photo, Front ID, Back ID, Account, Bank, Referal code.
    QList<platform::MenuEntry> cards;
    platform::MenuEntry closeEntry;
    platform::MenuEntry copyReferral;
    QLabel* CopyTick = nullptr;
    QLabel* ReferralBox = nullptr;
    QLabel* BankDepositsCaption = nullptr;
    QStackedWidget* Pages = nullptr;
    QLabel* Picture = nullptr;  // the picture cards' image
    ProgramState* state = nullptr;
    db::Database* database = nullptr;
    platform::Forms* forms = nullptr;  // the busy window's holder (default: the program's)

    // The value shown beside `caption` ("Name : "), for tests.
    QString value(const QString& caption) const;
    void Fill_CIS();
    void ShowCard(int index);

protected:
    void showEvent(QShowEvent* e) override;

private:
    ProgramState& st() const;
    platform::Forms& formsInUse() const;
    QList<QPair<QString, QLabel*>> values_;
    workers::WindowRead* pictureRead_ = nullptr;  // the picture cards' read
};
