#pragma once
// The fiat deposit window (TForm83): the service's bank account and the
// message to recipient that routes a bank transfer to the investor's
// product account. The opener sets the currency caption (Label1), the one
// line of RichEdit1 and the account code `priznak`, and shows it modally.
#include "platform/window_base.h"

#include <functional>

class QLabel;
class QPlainTextEdit;

class TForm83 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm83(QWidget* parent = nullptr);
    QString priznak;
    QLabel* Label1 = nullptr;
    QPlainTextEdit* RichEdit1 = nullptr;
    std::function<void(const QString& priznak)> onClosed;

protected:
    void closeEvent(QCloseEvent* e) override;
};
