#pragma once
// Start-up wiring of the account settings window: its creation, and the
// identity-verification pages of the registration subsystem that it hosts
// (ID documents, bank account, origin of funds, questionnaire and the selfie
// capture), each reset as the window brings it to the front. Also the login
// window's "Forgot password" and "Inheritance" and the way back from them.
#include "shell/account_settings_window.h"

namespace db { class Database; }
namespace platform { class Forms; }

SettingsVerificationPages makeSettingsVerificationPages(QWidget* parent,
                                                        std::function<void(const QString&)> selectFrame);

// The recovery chain and the inheritance notice open from the login window
// and return to it: the main window is shown and its login window restarts.
void registerRecoveryWiring();

void registerSettingsWindows(platform::Forms& forms, db::Database& database);
