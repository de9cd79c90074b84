#pragma once
// A read-only text that shows the whole of its text however narrow its place:
// an address, an IBAN, a transfer reference to copy. It has the frame of the
// text fields, wraps anywhere (addresses have no spaces) and is as high as
// its lines; the investor selects and copies from it as from a field.
#include <QPlainTextEdit>
#include <QString>

namespace platform {

class ReadOnlyText : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit ReadOnlyText(const QString& componentName, QWidget* parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    int lines_ = 1;
    int hintHeight_ = 0;
    void fitLines();
};

} // namespace platform
