#include "shell/automated_trading_notice_window.h"

#include "core/database.h"
#include "core/program_state.h"
#include "core/schema.h"

#include <QBoxLayout>
#include <QLabel>

TForm29::TForm29(db::Database& database, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form29"), parent), database_(database) {
    setClientSize(620, 420);
    setOpeningLog(QStringLiteral("Automated trading activated window opened"));
    setClosePredicate([this] { return result() == QDialog::Accepted; });
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(20, 16, 20, 16);
    auto line = [&](const QString& text, const QString& name = {}) {
        auto* l = new QLabel(text, body());
        if (!name.isEmpty()) l->setObjectName(name);
        l->setWordWrap(true);
        setDraggable(l);
        column->addWidget(l);
        return l;
    };
    line(QStringLiteral("We would like to inform You that automated trading was activated and will be connected after "
                        "depositing funds."));
    line(QStringLiteral("Follow instructions in Deposit section to deposit funds on Your investment account."));
    Label6 = line(QStringLiteral("In accordance with the business strategy, your deposit will be divided into "),
                  QStringLiteral("Label6"));
    line(QStringLiteral("Use Your Quillmont client application to see all trading details."));
    line(QStringLiteral("We remind you that our strategy is not to trade cryptocurrencies against fiat currencies but "
                        "to build and enhance Your crypto assets."));
    line(QStringLiteral("The recommended period is at least 3 years, but it is up to you."));
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const platform::MenuEntry go = platform::makeMenuEntry(body(), QStringLiteral("Image1"), QStringLiteral("Label7"),
                                                           QStringLiteral("Continue"), row);
    Image1 = go.image;
    Label7 = go.caption;
    connect(Label7, &platform::ClickLabel::clicked, this, [this] { Continue(); });
    column->addLayout(row);
}

NoticeConfirmStatus TForm29::Continue() {
    if (database_.CheckConnection() != 1) return NoticeConfirmStatus::NoConnection;
    ProgramState& state = ProgramState::current();
    const QString login = state.Investor.snapshot()->login;
    const QString tr = state.sc.snapshot()->TR;
    try {
        db::Query q(database_.CON_4, QStringLiteral("update %1 set c132=? where c1=?")
                                         .arg(db::Schema::physicalName(QStringLiteral("Investors"))));
        q.bind(tr).bind(login);
        q.exec();
        if (q.rowsAffected() == 0) return NoticeConfirmStatus::NoRow;
    } catch (const db::DbError&) {
        return NoticeConfirmStatus::Failed;
    }
    state.Investor.update([&](RInvestor& r) {
        if (r.login == login) r.AutomatedTradingActivated = tr;
    });
    setResult(QDialog::Accepted);
    done(QDialog::Accepted);
    return NoticeConfirmStatus::Stored;
}
