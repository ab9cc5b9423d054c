#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>
#include <memory>
#include <string>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/ui/ListDrawingSamples.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Color.h"
#include "platform/Installed.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"

namespace vorsett::test {

// A colour as "r,g,b" in 0…255, for failure messages.
inline std::string describe(const Color& c) {
    return std::to_string(std::lround(c.red * 255)) + "," +
           std::to_string(std::lround(c.green * 255)) + "," +
           std::to_string(std::lround(c.blue * 255));
}

// Whether two colours differ by at most `tolerance` in every channel.
inline bool near(const Color& a, const Color& b, double tolerance = 3.0 / 255) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

// The pixel that holds point (x, y) of an image rendered at one pixel per point.
inline Color pixelAt(const QImage& image, double x, double y) {
    return fromQColor(
        QColor(image.pixel(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)))));
}

// A test over the list samples: a fresh sample world and empty symbol and
// theme caches for every test, announcements recorded instead of spoken.
template <class Base = ::testing::Test>
class ListSampleTest : public Base {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
        world_ = std::make_unique<SampleWorld>();
    }
    void TearDown() override {
        world_.reset();
        OverlaySymbolImages::purge();
    }

    std::shared_ptr<RecordingAccessibilityAnnouncer> announcer_ =
        std::make_shared<RecordingAccessibilityAnnouncer>();
    ScopedInstall<AccessibilityAnnouncer> installAnnouncer_{announcer_};
    std::unique_ptr<SampleWorld> world_;
};

}  // namespace vorsett::test
