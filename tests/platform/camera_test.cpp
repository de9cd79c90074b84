// The camera layer: a device's image properties kept between its runs
// (support and ranges answered while it is off, chosen values applied again
// at every start) and the settings panel's rows for a device that reports
// its properties only while it runs.
#include "platform/camera.h"
#include "platform/camera_panel.h"

#include "support/camera_double.h"
#include "support/window_input.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

using platform::CameraProperty;
using platform::CameraRange;

namespace {

// One run of a device: it opens with its defaults (Brightness auto or
// manual, Zoom manual only) and forgets everything when it stops.
class DeviceRun final : public platform::DeviceControls {
public:
    int brightness = 128, zoom = 10;
    bool brightnessAuto = true;
    bool isSupported(CameraProperty p) override {
        return p == CameraProperty::Brightness || p == CameraProperty::Zoom;
    }
    CameraRange range(CameraProperty p) override {
        if (p == CameraProperty::Brightness) return {0, 255, 1, 128, true, true};
        if (p == CameraProperty::Zoom) return {10, 40, 1, 10, false, true};
        return {};
    }
    int value(CameraProperty p) override { return p == CameraProperty::Brightness ? brightness : zoom; }
    bool isAutomatic(CameraProperty p) override { return p == CameraProperty::Brightness && brightnessAuto; }
    bool setValue(CameraProperty p, int v) override {
        if (!isSupported(p)) return false;
        (p == CameraProperty::Brightness ? brightness : zoom) = v;
        return true;
    }
    bool setAutomatic(CameraProperty p, bool on) override {
        if (p != CameraProperty::Brightness) return false;
        brightnessAuto = on;
        return true;
    }
};

} // namespace

TEST(CameraProperties, ChosenValuesOutliveARestartAndSupportIsKnownWhileOff) {
    platform::RememberedProperties props;
    // Never run: nothing is known, nothing can be chosen.
    EXPECT_FALSE(props.isSupported(CameraProperty::Zoom));
    EXPECT_FALSE(props.setValue(CameraProperty::Zoom, 30));

    DeviceRun first;
    props.attach(&first);
    EXPECT_TRUE(props.isAutomatic(CameraProperty::Brightness)) << "the device's own mode";
    EXPECT_TRUE(props.setValue(CameraProperty::Zoom, 30));
    EXPECT_TRUE(props.setAutomatic(CameraProperty::Brightness, false));
    EXPECT_TRUE(props.setValue(CameraProperty::Brightness, 90));
    EXPECT_EQ(first.zoom, 30);
    EXPECT_FALSE(props.setAutomatic(CameraProperty::Zoom, true)) << "manual only";
    EXPECT_FALSE(props.setValue(CameraProperty::Hue, 3)) << "unsupported";

    // Off: what the device reported and what was chosen.
    props.attach(nullptr);
    const struct {
        CameraProperty p;
        bool supported;
        int maximum, value;
        bool automatic;
    } off[] = {{CameraProperty::Zoom, true, 40, 30, false},
               {CameraProperty::Brightness, true, 255, 90, false},
               {CameraProperty::Hue, false, 0, 0, false}};
    for (const auto& c : off) {
        EXPECT_EQ(props.isSupported(c.p), c.supported) << int(c.p);
        EXPECT_EQ(props.range(c.p).maximum, c.maximum) << int(c.p);
        EXPECT_EQ(props.value(c.p), c.value) << int(c.p);
        EXPECT_EQ(props.isAutomatic(c.p), c.automatic) << int(c.p);
    }
    // Chosen while off: taken at the next start.
    EXPECT_TRUE(props.setValue(CameraProperty::Zoom, 25));

    // The next run opens with the device's defaults and gets the chosen values.
    DeviceRun second;
    props.attach(&second);
    EXPECT_EQ(second.zoom, 25);
    EXPECT_EQ(second.brightness, 90);
    EXPECT_FALSE(second.brightnessAuto);

    // Another device: nothing known of it.
    props.attach(nullptr);
    props.clear();
    EXPECT_FALSE(props.isSupported(CameraProperty::Zoom));
}

TEST(CameraPanel, RowsShowTheDeviceOnceItRuns) {
    testing_support::CameraDouble camera;
    camera.propertiesOnlyWhileActive = true;
    // No 640 x 480 format: the camera stays off until a resolution is chosen.
    camera.devices[QStringLiteral("Test camera")].formats = {{320, 240, 333333, 24}, {1280, 720, 666666, 16}};
    platform::CameraSettingsPanel panel;
    panel.attach(&camera, nullptr);
    panel.SetDevices();
    testing_support::handled([&] { return panel.ComboBoxCameraChange(); });
    ASSERT_FALSE(camera.isActive());
    const auto& zoom = panel.rows[size_t(CameraProperty::Zoom)];
    EXPECT_FALSE(zoom.caption->isEnabled()) << "nothing reported yet";
    panel.ComboBoxFormat->setCurrentIndex(1);
    ASSERT_TRUE(camera.isActive());
    const auto& brightness = panel.rows[size_t(CameraProperty::Brightness)];
    EXPECT_TRUE(zoom.caption->isEnabled());
    EXPECT_TRUE(zoom.slider->isEnabled());
    EXPECT_EQ(zoom.slider->maximum(), 40);
    EXPECT_TRUE(brightness.automatic->isEnabled());
    EXPECT_FALSE(panel.rows[size_t(CameraProperty::Hue)].caption->isEnabled());
}
