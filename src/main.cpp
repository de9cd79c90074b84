// The Quillmont investor client.
#include <QApplication>
#include <QMessageBox>

#include "platform/codepage.h"
#include "platform/config.h"
#include "platform/seams.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillmont"));
    QApplication::setApplicationName(QStringLiteral("QuillmontClient"));
    platform::installRealSeams();
    try {
        const QString path = platform::Config::locate(QApplication::arguments());
        platform::Config::setCurrent(platform::Config::load(path));
        // The code page name is looked up in the configuration made current one step earlier, so
        // this call cannot move above it.
        platform::CodePage::setCurrent(platform::Config::current().text(QStringLiteral("cipher/codepage"), QStringLiteral("windows-1252")));
    } catch (const std::exception& e) {
        // A failure to locate or load the configuration is shown to the user and gives exit code
        // 1.
        platform::ShowError(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
