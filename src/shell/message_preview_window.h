#pragma once
// The attachment preview (TForm35, "Attachment preview"): the picture of a
// message at its natural size in a scrolling frame (TFrame150), with copy to
// the clipboard and saving in the picture's own format.
#include "platform/window_base.h"

#include <QByteArray>
#include <QImage>
#include <QScrollArea>

namespace db { class Database; }

// The scrolling frame: the mouse wheel moves the picture by 15 pixels.
class TFrame150 : public QScrollArea {
    Q_OBJECT
public:
    explicit TFrame150(QWidget* parent = nullptr);
    void scrollStep(bool down);

protected:
    void wheelEvent(QWheelEvent* e) override;
};

class TForm35 : public platform::WindowBase {
    Q_OBJECT
public:
    explicit TForm35(db::Database& database, QWidget* parent = nullptr);

    qint64 id = 0;             // the message whose attachment is shown
    TFrame150* Frame = nullptr;
    QLabel* Image1 = nullptr;  // the picture

    // Loads the picture of message `id` and sizes the window to it.
    bool FormShow();
    void CopyToClipboard();
    // Writes the picture's own bytes (a PNG stays PNG data); false when nothing is loaded.
    bool SaveTo(const QString& path);
    const QImage& picture() const { return picture_; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void save();
    db::Database& database_;
    QImage picture_;
    QByteArray bytes_;
};
