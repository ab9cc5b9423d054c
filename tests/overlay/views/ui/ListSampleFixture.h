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
#include "support/ColorProbes.h"

namespace vorsett::test {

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
