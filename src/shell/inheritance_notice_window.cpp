/*
 * Shows survivors how to apply for an inheritance withdrawal, with the provider's address taken
 * from the current options. The constructor lays out the fixed text and leaves the address lines
 * and the recommendation empty; a show event from the program then runs FormShow, which passes the
 * options through NoticeOptions and ProviderLines into those labels. One shared pointer remembers
 * the latest notice: OpenInheritanceNotice sets it, and Close clears it before handing control
 * back to the login window.
 */
#include "shell/inheritance_notice_window.h"

#include "core/cipher.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "platform/config.h"
#include "shell/login_window.h"
#include "shell/password_recovery.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QShowEvent>

namespace inheritance_ui {

// Returned by reference so that callers can assign it. QPointer turns null when the widget is
// destroyed, so a notice deleted together with its parent leaves no dangling pointer here.
QPointer<TForm61>& current() {
    static QPointer<TForm61> w;
    return w;
}

QLabel* addLine(QWidget* parent, QVBoxLayout* column, const QString& text, const QString& name = {}) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setWordWrap(true);
    column->addWidget(l);
    return l;
}

} // namespace inheritance_ui


TForm61::TForm61(ProgramState& state, QWidget* parent)
    : platform::WindowBase(QStringLiteral("Form61"), parent), state_(state) {
    setWindowFlag(Qt::Window, true);
    setClientSize(560, 600);
    auto* column = new QVBoxLayout(body());
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(5);
    QLabel* title = inheritance_ui::addLine(body(), column, QStringLiteral("Inheritance withdrawal"), QStringLiteral("Label1"));
    title->setStyleSheet(QStringLiteral("font-size: 13pt; font-weight: bold;"));
    setDraggable(title);
    inheritance_ui::addLine(body(), column,
            QStringLiteral("It is carried out on the basis of a direct instruction from a court, as a higher authority "
                           "that supervises the inheritance proceedings. Only the written request of the survivors is "
                           "not accepted. The payment of the funds requires a written instruction from the court sent "
                           "to the address: "));
    CompanyLabel = inheritance_ui::addLine(body(), column, CompanyCaption(), QStringLiteral("Label3"));
    CompanyLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    inheritance_ui::addLine(body(), column, QStringLiteral("as provider of Quillmont"));
    for (int i = 0; i < 4; ++i) AddressLines[i] = inheritance_ui::addLine(body(), column, {}, QStringLiteral("Address%1").arg(i + 1));
    inheritance_ui::addLine(body(), column, QStringLiteral("The application must contain the following information"));
    inheritance_ui::addLine(body(), column, QStringLiteral("1. Court address"));
    inheritance_ui::addLine(body(), column,
            QStringLiteral("2. Contact details of a senior judicial officer or judge, including telephone number and "
                           "time range for a telephone conversation in your time zone "));
    inheritance_ui::addLine(body(), column,
            QStringLiteral("3. Names of survivors and relationship to the deceased. For each, two valid identity "
                           "documents, ID card, driver's license or passport "));
    inheritance_ui::addLine(body(), column,
            QStringLiteral("4. Login and inheritance password which died entered when opening the account. These data "
                           "were dead report to a close family"));
    inheritance_ui::addLine(body(), column,
            QStringLiteral("5. Withdrawal addresses with tag (if required) including percentage distribution"));
    Recommendation = inheritance_ui::addLine(body(), column, {}, QStringLiteral("Label15"));
    column->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    const platform::MenuEntry close =
        platform::makeMenuEntry(body(), QStringLiteral("Image16"), QStringLiteral("Label28"), QStringLiteral("Close"), row);
    Image16 = close.image;
    Label28 = close.caption;
    connect(Label28, &platform::ClickLabel::clicked, this, &TForm61::Close);
    column->addLayout(row);
}

// The positions are a contract with FormShow: 0 is the company, 1 to 4 the address lines, 5 the
// recommendation. Moving an entry would put its text into the wrong label.
QStringList TForm61::ProviderLines(const ROptions& o) {
    const QString company = Decipher(o.C_Name);
    return {company.isEmpty() ? QStringLiteral("Quillmont") : company,
            Decipher(o.C_Add1),
            Decipher(o.C_Add2),
            Decipher(o.C_Add3),
            Decipher(o.C_Add4),
            QStringLiteral("We recommend ") + Decipher(o.FeeCurrency) + QStringLiteral(" for transfer")};
}

QString TForm61::CompanyCaption() {
    return platform::Config::current().text(QStringLiteral("inheritance_notice/company_caption"),
                                            QStringLiteral("Quillmont"));
}

// Works on copies, so the caller's options stay as they were. One non-empty address field is
// enough to keep all four: with only C_Add2 filled, the settings are not read.
ROptions TForm61::NoticeOptions(const ROptions& options, const db::ConnectionPtr& connection) {
    ROptions shown = options;
    const bool hasAddress = !options.C_Add1.isEmpty() || !options.C_Add2.isEmpty() || !options.C_Add3.isEmpty() ||
                            !options.C_Add4.isEmpty();
    if (hasAddress || !connection) return shown;
    try {
        // applyProviderRows works on a separate copy, and just the four address fields are taken
        // from it; whatever else it sets does not reach the notice.
        ROptions provider = options;
        settings::applyProviderRows(provider, settings::readRows(connection), Encipher(QStringLiteral("Quillmont")));
        shown.C_Add1 = provider.C_Add1;
        shown.C_Add2 = provider.C_Add2;
        shown.C_Add3 = provider.C_Add3;
        shown.C_Add4 = provider.C_Add4;
    } catch (const std::exception&) {
        // Without the settings the lines stay as the options hold them.
    }
    return shown;
}

void TForm61::FormShow() {
    db::Database& database = db::Database::instance();
    // CON_4 is used only after CheckConnection has answered 1; otherwise the null connection makes
    // NoticeOptions return the options unchanged.
    const db::ConnectionPtr connection = database.CheckConnection() == 1 ? database.CON_4 : nullptr;
    const QStringList lines = ProviderLines(NoticeOptions(*state_.Options.snapshot(), connection));
    // Entry 0, the company, is skipped, so label 0 takes entry 1 and label 3 takes entry 4.
    for (int i = 0; i < 4; ++i) AddressLines[i]->setText(lines.value(i + 1));
    Recommendation->setText(lines.value(5));
}

void TForm61::showEvent(QShowEvent* e) {
    platform::WindowBase::showEvent(e);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; the labels are already filled then.
    if (!e->spontaneous()) FormShow();
}

// Clears the shared pointer only if it still points here, as a later notice may have replaced it.
// deleteLater puts the deletion off until control is back in the event loop, because this runs
// inside a click signal of Label28, which belongs to this window.
void TForm61::Close() {
    if (inheritance_ui::current() == this) inheritance_ui::current() = nullptr;
    close();
    deleteLater();
    recovery::ReturnToLogin();
}

bool OpenInheritanceNotice() {
    auto* w = new TForm61(ProgramState::current(), TForm1::instance());
    inheritance_ui::current() = w;
    w->show();
    return true;
}

TForm61* CurrentInheritanceNotice() { return inheritance_ui::current().data(); }
