/*
 * Turns an empty choice away with a message before the clipboard is touched, so false means
 * nothing was written there.
 */
#include "platform/copy_chosen.h"

#include "platform/seams.h"

#include <QClipboard>
#include <QGuiApplication>

namespace platform {

bool CopyChosen(const QString& chosen, const QString& whatToChoose) {
    if (chosen.isEmpty()) {
        ShowInfo(whatToChoose);
        return false;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(chosen);
    return true;
}

} // namespace platform
