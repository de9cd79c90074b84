#include "onboarding/verification_decision.h"

#include "core/cipher.h"
#include "core/investor.h"
#include "core/schema.h"
#include "platform/window_base.h"
#include "shell/account_settings_window.h"
#include "shell/product_hub_window.h"

namespace verification {

QString finalState(Decision decision, const RShortCuts& sc) {
    return decision == Decision::Accepted ? sc.TR : Encipher(QStringLiteral("false"));
}

DecisionStatus StoreDecision(db::Database& database, ProgramState& state, Decision decision) {
    if (database.CheckConnection() != 1) return DecisionStatus::NoConnection;
    const QString login = state.Investor.snapshot()->login;
    const QString value = finalState(decision, *state.sc.snapshot());
    if (value.isEmpty()) return DecisionStatus::Failed;   // markers not formed yet
    try {
        const auto id = investor::findInvestorId(database.CON_4, login);
        if (!id) return DecisionStatus::NoRow;
        db::Query q(database.CON_4, QStringLiteral("update %1 set c33=? where id=?")
                                        .arg(db::Schema::physicalName(QStringLiteral("Investors"))));
        q.bind(value).bind(*id);
        q.exec();
        if (q.rowsAffected() == 0) return DecisionStatus::NoRow;
    } catch (const db::DbError&) {
        return DecisionStatus::Failed;
    }
    state.Investor.update([&](RInvestor& r) {
        if (r.login == login) r.IsVerified = value;
    });
    return DecisionStatus::Stored;
}

void ShowDecisionIcons(platform::Forms& forms, Decision decision) {
    const bool accepted = decision == Decision::Accepted;
    if (auto* settings = forms.get<TForm7>()) {
        if (settings->Image4) settings->Image4->setVisible(accepted);
        if (settings->Image12) settings->Image12->setVisible(!accepted);
        if (settings->Image17) settings->Image17->hide();
    }
    if (auto* hub = forms.get<TForm73>()) {
        if (hub->Image12) hub->Image12->setVisible(!accepted);
        if (hub->Image17) hub->Image17->hide();
    }
}

} // namespace verification
