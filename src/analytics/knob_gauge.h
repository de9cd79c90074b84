#pragma once
// A knob gauge: a scale from a minimum to a maximum over an arc of 300
// degrees (open at the bottom), a pointer at the value, a caption on the
// left and one on the right of the scale, and the value written below.
#include <QString>
#include <QWidget>
#include <optional>

class KnobGauge : public QWidget {
public:
    explicit KnobGauge(QWidget* parent = nullptr);
    void setRange(double minimum, double maximum);
    void setCaptions(const QString& left, const QString& right);
    // Clears the gauge (no value shown).
    void clear();
    // The gauge's one value, held within the range.
    void setValue(double value);
    std::optional<double> value() const { return value_; }
    // The pointer's angle in degrees for `value` (Qt convention: 0 at three
    // o'clock, counter-clockwise): 240 at the minimum, -60 at the maximum.
    double angleOf(double value) const;
    QSize sizeHint() const override { return {240, 220}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    double min_ = 0, max_ = 100;
    std::optional<double> value_;
    QString left_, right_;
};
