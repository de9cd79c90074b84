/*
 * Lets the user choose a JPEG file, tests its size and stores it in the investor's column named by
 * `column`. The widgets belong to the calling page and are driven by reference: the tick is hidden
 * once a file is chosen and returns only after a successful store.
 */
#include "onboarding/picture_picker.h"
#include "platform/named_waits.h"

#include "core/database.h"
#include "core/program_state.h"
#include "platform/seams.h"

#include <QCoreApplication>
#include <QLineEdit>

QString PicturePicker::FailureMessage(identity::PictureStore status) {
    switch (status) {
    case identity::PictureStore::NoConnection:
        return QStringLiteral("The picture was not stored: there is no connection. Please, try again");
    case identity::PictureStore::NotAPicture:
        return QStringLiteral("The file is not a JPEG picture. Please, select another file");
    case identity::PictureStore::Busy: return db::BusyText();
    default: return QStringLiteral("The picture was not stored. Please, try again");
    }
}

identity::PictureStore PicturePicker::run() {
    // The picture chosen is stored at once: a command that writes (the file
    // dialog runs its own loop, outside the wait).
    const platform::NamedWait wait(platform::WaitFor::Command);
    const QString path = platform::ChooseFile(platform::FileChoice::Open, QStringLiteral("Open"),
                                              QStringLiteral("JPG Image File (*.jpg);;JPEG Image File (*.jpeg)"));
    // Cancelling leaves the field and an earlier tick untouched.
    if (path.isEmpty()) return identity::PictureStore::Cancelled;
    chosen = true;
    field->setText(path);
    tick->hide();
    const Decimal max = state.Options.snapshot()->MaxFileSize;
    const qint64 size = identity::FileSize(path);
    // A negative size is not treated as too large; such a file goes on to the store, whose status
    // then decides the message.
    if (size >= 0 && !identity::PickerAccepts(size, max)) {
        platform::ShowInfo(identity::PickerRefusal(max, blankBeforeUnit));
        return identity::PictureStore::TooLarge;
    }
    hourglass->show();
    open.setVisible(false);
    // Draws the hourglass before the store blocks; user input is held back so that no second click
    // gets in.
    platform::RunEvents(QEventLoop::ExcludeUserInputEvents);
    const identity::PictureStore status =
        identity::StoreChosenPicture(database, state.Investor.snapshot()->login, column, path, max, &stateNow);
    hourglass->hide();
    open.setVisible(true);
    if (status == identity::PictureStore::Stored)
        tick->show();
    else if (status != identity::PictureStore::StateMoved)
        platform::ShowError(FailureMessage(status));
    return status;
}
