#pragma once
// The inheritance notice (TForm61, from "Inheritance" on the login window):
// how survivors apply for an inheritance withdrawal. Created on demand,
// owned by the main window, shown while the main window is hidden; "Close"
// returns to the login window and disposes of the notice.
#include "platform/window_base.h"

#include "core/database.h"

class ProgramState;
struct ROptions;

class TForm61 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm61(ProgramState& state, QWidget* parent = nullptr);

    QLabel* CompanyLabel = nullptr;           // the operating company (a fixed caption)
    QLabel* AddressLines[4] = {};             // the provider's address
    QLabel* Recommendation = nullptr;         // "We recommend <coin> for transfer"
    platform::PictureLabel* Image16 = nullptr;  // close picture
    platform::ClickLabel* Label28 = nullptr;  // "Close"

    // Fills the provider-dependent lines from the settings.
    void FormShow();
    // "Close": back to the login window; the notice is disposed of.
    void Close();

    // The operating company's name: a fixed caption of the installation
    // ([inheritance_notice] company_caption), never taken from the settings.
    static QString CompanyCaption();
    // The provider lines of the settings (company, four address lines,
    // recommendation); FormShow writes all but the company.
    static QStringList ProviderLines(const ROptions& options);
    // The options the notice shows: `options` as they are when they hold the
    // logged-in investor's provider address; before any login, the operating
    // company's address rows ("Quillmont") of the settings read over
    // `connection` (unchanged without a connection or rows).
    static ROptions NoticeOptions(const ROptions& options, const db::ConnectionPtr& connection);

protected:
    void showEvent(QShowEvent* e) override;

private:
    ProgramState& state_;
};

// "Inheritance": a new notice, shown.
bool OpenInheritanceNotice();
// The notice now shown (null when none).
TForm61* CurrentInheritanceNotice();
