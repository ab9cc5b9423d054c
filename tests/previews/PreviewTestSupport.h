#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "inventory/WindowModel.h"
#include "platform/ImageScaler.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedScreenCapture.h"
#include "previews/PreviewCache.h"
#include "previews/PreviewImageSizing.h"

namespace vorsett {

// Reaches into a preview cache to set up stored images and failure records
// at chosen instants, and to read its counters.
class PreviewCacheTestApi {
  public:
    explicit PreviewCacheTestApi(PreviewCache& cache) : cache_(cache) {}

    void storeWindowImage(const WindowIdentity& identity, std::shared_ptr<const Image> image,
                          double capturedAt, std::optional<std::int64_t> cost = std::nullopt) {
        store(cache_.cache_, identity, std::move(image), capturedAt, false, cost);
    }
    void storeTabImage(const WindowIdentity& identity, std::shared_ptr<const Image> image,
                       double capturedAt, bool sharesWindowImage) {
        store(cache_.tabCache_, identity, std::move(image), capturedAt, sharesWindowImage,
              std::nullopt);
    }
    void recordFailure(const WindowIdentity& identity, double at) {
        std::lock_guard lock(cache_.stateLock_);
        cache_.captureFailures_.record(identity, at);
    }
    bool hasFailureRecord(const WindowIdentity& identity) {
        std::lock_guard lock(cache_.stateLock_);
        return cache_.captureFailures_.contains(identity);
    }
    std::uint64_t generation() {
        std::lock_guard lock(cache_.stateLock_);
        return cache_.generation_;
    }
    // The entries without counting a use, least recently used first.
    std::vector<std::pair<WindowIdentity, PreviewCache::Entry>> windowEntries() {
        return cache_.cache_.keyValuePairs();
    }
    std::vector<std::pair<WindowIdentity, PreviewCache::Entry>> tabEntries() {
        return cache_.tabCache_.keyValuePairs();
    }
    std::int64_t tabCacheCost() { return cache_.tabCache_.totalCost(); }

    // Holds the cache's state lock, as a store on the preview queue does.
    std::unique_lock<CheckedMutex> holdStateLock() {
        return std::unique_lock<CheckedMutex>(cache_.stateLock_);
    }
    // Moves a tab's entry into the window cache the way a capture of the tab's
    // own window does: two steps, each under its cache's lock. The caller
    // holds the state lock (`holdStateLock`).
    void moveTabEntryToWindowCacheLocked(const WindowIdentity& identity) {
        std::optional<PreviewCache::Entry> tab = cache_.tabCache_.value(identity);
        ASSERT_TRUE(tab.has_value());
        cache_.cache_.setValue(*tab, identity, 1);
        cache_.tabCache_.removeValue(identity);
    }

  private:
    void store(PreviewCache::ImageCache& target, const WindowIdentity& identity,
               std::shared_ptr<const Image> image, double capturedAt, bool shares,
               std::optional<std::int64_t> cost) {
        const std::int64_t stored = shares ? 0 : cost.value_or(previewImageCost(*image));
        PreviewCache::Entry entry{image, imagePixelSize(*image), capturedAt, shares};
        std::lock_guard lock(cache_.stateLock_);
        target.setValue(std::move(entry), identity, stored);
    }

    PreviewCache& cache_;
};

namespace test {

inline std::shared_ptr<const Image> solidImage(int width, int height,
                                               std::uint32_t pixel = 0xFF336699u) {
    return std::make_shared<const Image>(
        width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, pixel));
}

// A scaler that hands back a plain image of the size asked for and notes the
// request, so tests of the core see which reduction was asked without
// resampling anything.
class RecordingImageScaler : public ImageScaler {
  public:
    std::shared_ptr<const Image> scaled(const Image& image, int pixelWidth, int pixelHeight,
                                        double) override {
        std::lock_guard lock(mutex_);
        requests.emplace_back(pixelWidth, pixelHeight);
        return solidImage(pixelWidth, pixelHeight, image.pixel(0, 0));
    }
    std::vector<std::pair<int, int>> requests;

  private:
    std::mutex mutex_;
};

// A plain window record as the inventory makes one for a window the
// desktop has.
inline WindowModel windowModel(ProcessIdentifier process, WindowNumber number, Rect frame) {
    WindowModel model;
    model.identity = WindowIdentity{process, number, std::nullopt};
    model.captureWindowIdentifier = number;
    model.frame = frame;
    model.allowsPreviewCapture = true;
    model.applicationName = "Application";
    return model;
}

// A tab drawn inside `host`, told apart by `tab`.
inline WindowModel tabModel(const WindowModel& host, std::uint64_t tab, bool isFrontTab) {
    WindowModel model = host;
    model.identity = WindowIdentity{host.identity.processIdentifier, 0, tab};
    model.destinationKind = WindowDestinationKind::nestedTab;
    model.parentIdentity = host.identity;
    model.captureWindowIdentifier = host.identity.windowIdentifier;
    model.isFrontTab = isFrontTab;
    model.accessibilityActionElement = AXElement();
    return model;
}

// Which tabs their hosts show, as a test decides; counts the questions.
class SelectedTabs {
  public:
    void select(const WindowIdentity& tab, bool selected = true) {
        std::lock_guard lock(mutex_);
        selected_[tab] = selected;
    }
    bool isSelected(const WindowModel& tab) {
        std::lock_guard lock(mutex_);
        ++questions_;
        auto found = selected_.find(tab.identity);
        return found != selected_.end() && found->second;
    }
    int questions() {
        std::lock_guard lock(mutex_);
        return questions_;
    }
    PreviewCache::FrontTabIsSelected closure() {
        return [this](const WindowModel& tab) { return isSelected(tab); };
    }

  private:
    std::mutex mutex_;
    std::unordered_map<WindowIdentity, bool> selected_;
    int questions_ = 0;
};

// A virtual runtime, a simulated desktop with one application and its ports,
// a recording image scaler, and a preview cache over them.
class PreviewWorld : public ::testing::Test {
  protected:
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    std::unique_ptr<SimulatedDesktop::Installation> ports = desktop->install();
    std::shared_ptr<RecordingImageScaler> scaler = std::make_shared<RecordingImageScaler>();
    ScopedInstall<ImageScaler> installedScaler{scaler};
    SimulatedScreenCapture& capture = desktop->simulatedScreenCapture();
    SelectedTabs selectedTabs;
    ProcessIdentifier process =
        desktop->addApplication({.bundleIdentifier = "com.example.editor", .name = "Editor"});
    std::shared_ptr<PreviewCache> cache =
        PreviewCache::make(PreviewCache::defaultShareableContentProvider(), selectedTabs.closure());
    PreviewCacheTestApi api{*cache};
    LogCapture logs;

    // A window on the desktop and its record.
    WindowModel addWindow(Rect frame = Rect{0, 0, 800, 600}) {
        const WindowNumber number =
            desktop->addWindow(process, {.title = "Window", .frame = frame});
        return windowModel(process, number, frame);
    }

    double now() const { return runtime->continuousTime(); }

    std::optional<WindowNumber> shownBy(const std::optional<PreviewCache::Entry>& entry) {
        if (!entry || !entry->image) {
            return std::nullopt;
        }
        return SimulatedScreenCapture::windowNumberShownBy(*entry->image);
    }

    std::size_t logged(std::string_view text) {
        std::size_t count = 0;
        for (const std::string& message : logs.messages("PreviewCache")) {
            if (message.find(text) != std::string::npos) {
                ++count;
            }
        }
        return count;
    }
};

}  // namespace test
}  // namespace vorsett
