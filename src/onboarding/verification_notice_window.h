#pragma once
// The modal notice of the service's decision on the investor's identity
// verification: the decision's lines of text and a "Close" command.
#include "onboarding/verification_decision.h"
#include "platform/window_base.h"

#include <QStringList>

class VerificationNoticeWindow : public platform::WindowBase {
public:
    // "Close" (label or picture): stores the final state over the decision
    // this notice showed (nothing while the connection guard fails: the
    // notice then stays open), shows the verification icons of the settings
    // window and the hub, and closes with the result OK. When the state has
    // moved on meanwhile (another window or client), nothing is stored: the
    // icons follow the state found, the investor reads what it is, and the
    // notice closes. A store that failed says so and the notice stays open.
    verification::DecisionStatus Confirm();
    platform::MenuEntry closeCommand;

protected:
    VerificationNoticeWindow(const QString& formName, const QString& openingLog, QSize clientSize,
                             const QStringList& lines, verification::Decision decision, db::Database& database,
                             platform::Forms& forms, QWidget* parent);

private:
    verification::Decision decision_;
    db::Database& database_;
    platform::Forms& forms_;
};
