#include "integrations/DiscordServerIconStore.h"

#include <cmath>

#include "platform/Confinement.h"
#include "platform/Runtime.h"

namespace vorsett {

namespace {

// The pixels of `rect` (whole pixels inside the image) as an image whose size in points is
// `pointSize`.
std::shared_ptr<const Image> cutOut(const Image& image, const Rect& rect, const Size& pointSize) {
    const int left = static_cast<int>(rect.minX());
    const int top = static_cast<int>(rect.minY());
    const int width = static_cast<int>(rect.width());
    const int height = static_cast<int>(rect.height());
    if (width <= 0 || height <= 0 || pointSize.width <= 0) {
        return nullptr;
    }
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(image.pixel(left + x, top + y));
        }
    }
    return std::make_shared<const Image>(width, height, std::move(pixels), width / pointSize.width);
}

}  // namespace

std::shared_ptr<DiscordServerIconStore> DiscordServerIconStore::make(Configuration configuration) {
    if (!configuration.readSnapshot) {
        configuration.readSnapshot = &DiscordServerIconSnapshot::read;
    }
    if (!configuration.capture) {
        configuration.capture = &captureDiscordWindow;
    }
    if (!configuration.currentTime) {
        configuration.currentTime = [] { return runtime().uptime(); };
    }
    if (!configuration.hasCapturePermission) {
        configuration.hasCapturePermission = [] { return false; };
    }
    return std::shared_ptr<DiscordServerIconStore>(
        new DiscordServerIconStore(std::move(configuration)));
}

DiscordServerIconStore::DiscordServerIconStore(Configuration configuration)
    : configuration_(std::move(configuration)) {}

void DiscordServerIconStore::assertOnQueue() const {
    VORSETT_ASSERT_ON_QUEUE(*configuration_.queue);
}

DiscordServerIconAvailability DiscordServerIconStore::availability() const {
    assertOnQueue();
    return availability_;
}

std::optional<double> DiscordServerIconStore::lastAttempt() const {
    assertOnQueue();
    return lastAttempt_;
}

void DiscordServerIconStore::clearLastAttempt() {
    assertOnQueue();
    lastAttempt_.reset();
}

bool DiscordServerIconStore::isCurrentCapture(uint64_t generation) const {
    std::lock_guard lock(requestLock_);
    return requestIdentifier_ == generation;
}

void DiscordServerIconStore::finish(std::map<uint64_t, std::shared_ptr<const Image>> images,
                                    DiscordServerIconAvailability availability) {
    images_ = std::move(images);
    availability_ = availability;
    if (didUpdate_) {
        didUpdate_();
    }
}

void DiscordServerIconStore::requestIcons(const WindowModel& window,
                                          const DiscordServerList& serverList, bool iconsWanted,
                                          std::function<void()> didUpdate) {
    assertOnQueue();
    didUpdate_ = std::move(didUpdate);
    if (!configuration_.hasCapturePermission() ||
        (window.state.rawValue & WindowState::screenTimeBit) != 0) {
        const DiscordServerIconAvailability before = availability_;
        reset();
        if (before != DiscordServerIconAvailability::unavailable && didUpdate_) {
            didUpdate_();
        }
        return;
    }
    std::vector<uint64_t> keys;
    for (const DiscordServerList::Item& item : serverList.items) {
        keys.push_back(item.key());
    }
    if (hostIdentity_ != window.identity || actionIdentities_ != keys) {
        // Another window, or its servers changed: start over with it.
        reset();
        hostIdentity_ = window.identity;
        actionIdentities_ = keys;
    }
    {
        std::lock_guard lock(requestLock_);
        if (requestIdentifier_) {
            return;
        }
    }
    if (lastAttempt_) {
        return;
    }
    lastAttempt_ = configuration_.currentTime();
    std::optional<DiscordServerIconSnapshot> snapshot =
        configuration_.readSnapshot(window, serverList);
    if (!snapshot) {
        finish({}, DiscordServerIconAvailability::unavailable);
        return;
    }
    if (!iconsWanted) {
        finish({}, DiscordServerIconAvailability::available);
        return;
    }
    availability_ = DiscordServerIconAvailability::checking;
    const uint64_t generation = ++generation_;
    {
        std::lock_guard lock(requestLock_);
        requestIdentifier_ = generation;
    }
    if (didUpdate_) {
        didUpdate_();
    }
    std::weak_ptr<DiscordServerIconStore> weak = weak_from_this();
    hopAfter(*configuration_.queue, configuration_.captureTimeout, weak,
             [generation](DiscordServerIconStore& store) {
                 if (!store.isCurrentCapture(generation)) {
                     return;
                 }
                 {
                     std::lock_guard lock(store.requestLock_);
                     store.requestIdentifier_.reset();
                 }
                 store.finish({}, DiscordServerIconAvailability::unavailable);
             });
    std::shared_ptr<SerialQueue> queue = configuration_.queue;
    configuration_.capture(
        window.identity, snapshot->windowFrame,
        [weak, generation] {
            auto store = weak.lock();
            return store && store->isCurrentCapture(generation);
        },
        [weak, queue, generation, window, serverList,
         snapshot = *snapshot](std::shared_ptr<const Image> image) {
            if (!weak.lock()) {
                return;
            }
            hop(*queue, weak, [=](DiscordServerIconStore& store) {
                store.cropServerIcons(generation, image, window, serverList, snapshot);
            });
        });
}

void DiscordServerIconStore::cropServerIcons(uint64_t generation,
                                             std::shared_ptr<const Image> image,
                                             const WindowModel& window,
                                             const DiscordServerList& serverList,
                                             const DiscordServerIconSnapshot& snapshot) {
    assertOnQueue();
    {
        std::lock_guard lock(requestLock_);
        if (requestIdentifier_ != generation) {
            return;  // superseded, reset or timed out
        }
        requestIdentifier_.reset();
    }
    if (!configuration_.hasCapturePermission() || !image) {
        finish({}, DiscordServerIconAvailability::unavailable);
        return;
    }
    // A screenshot taken while the window moved or its sidebar scrolled would cut the
    // wrong pixels.
    if (configuration_.readSnapshot(window, serverList) != std::optional(snapshot)) {
        finish({}, DiscordServerIconAvailability::unavailable);
        return;
    }
    std::map<uint64_t, std::shared_ptr<const Image>> icons;
    for (const auto& [key, frame] : snapshot.controlFrames) {
        std::optional<Rect> rect =
            iconCropRect(frame, snapshot.windowFrame, image->pixelWidth(), image->pixelHeight());
        if (!rect) {
            continue;
        }
        if (auto icon = cutOut(*image, *rect, frame.size)) {
            icons.emplace(key, std::move(icon));
        }
    }
    const bool any = !icons.empty();
    finish(std::move(icons), any ? DiscordServerIconAvailability::available
                                 : DiscordServerIconAvailability::unavailable);
}

std::map<uint64_t, std::shared_ptr<const Image>> DiscordServerIconStore::icons(
    const WindowIdentity& identity, const std::vector<DiscordServerList::Item>& items) const {
    assertOnQueue();
    std::map<uint64_t, std::shared_ptr<const Image>> result;
    if (availability_ != DiscordServerIconAvailability::available || hostIdentity_ != identity) {
        return result;
    }
    for (const DiscordServerList::Item& item : items) {
        if (auto icon = images_.find(item.key()); icon != images_.end()) {
            result.emplace(icon->first, icon->second);
        }
    }
    return result;
}

void DiscordServerIconStore::reset() {
    assertOnQueue();
    ++generation_;
    {
        std::lock_guard lock(requestLock_);
        requestIdentifier_.reset();
    }
    images_.clear();
    hostIdentity_.reset();
    actionIdentities_.clear();
    lastAttempt_.reset();
    availability_ = DiscordServerIconAvailability::unavailable;
}

}  // namespace vorsett
