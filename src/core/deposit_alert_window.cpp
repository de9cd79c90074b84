#include "core/deposit_alert_window.h"

TForm155::TForm155(QWidget* parent)
    : ReasonAlertWindow(QStringLiteral("Form155"), QStringLiteral("Can not deposit selected cryptocurrency"), parent) {
    setClientSize(388, 198);
    // "Close" takes the usual caption look under the mouse (bold teal).
}
