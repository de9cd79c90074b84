#pragma once
// The photo preview (TForm25, caption "Photo preview"): the selfie just
// taken, at the running camera format's size, centred on the screen; closed
// with its title bar's button.
#include "platform/window_base.h"

class TForm25 : public platform::WindowBase {
public:
    explicit TForm25(QWidget* parent = nullptr);
    QLabel* Image1 = nullptr;
    // Centres the window, gives it the picture and sizes picture and window
    // to `size`.
    void ShowPicture(const QImage& picture, const QSize& size);
};
