#include "previews/PreviewCache.h"

#include <algorithm>

#include "inventory/AccessibilityAttributeReaders.h"
#include "platform/Accessibility.h"
#include "platform/Confinement.h"
#include "previews/PreviewImageSizing.h"

namespace vorsett {

namespace {

// Minimized, other Space, Stage Manager strip and the Screen Time block: the
// window server has no current picture of such a window.
constexpr WindowState uncapturableStates{WindowState::minimized(), WindowState::otherSpace(),
                                         WindowState::stageManager(), WindowState::screenTime()};

// A tab's selection is read while the overlay waits for its preview, so an
// application that does not answer at once is not waited for.
constexpr float frontTabMessagingTimeout = 0.005f;

double ageAt(const PreviewCache::Entry& entry, double now) {
    return std::max(0.0, now - entry.capturedAt);
}

}  // namespace

PreviewCache::ShareableContentProvider PreviewCache::defaultShareableContentProvider() {
    return [](ShareableContentCompletion completion) {
        ShareableContentOptions options;
        options.excludesDesktopWindows = false;
        options.onScreenWindowsOnly = false;
        screenCapture().requestShareableContent(options, std::move(completion));
    };
}

PreviewCache::FrontTabIsSelected PreviewCache::defaultFrontTabIsSelected() {
    return [](const WindowModel& tab) {
        if (!tab.accessibilityActionElement) {
            return false;
        }
        Installed<Accessibility>::get().setMessagingTimeout(*tab.accessibilityActionElement,
                                                            frontTabMessagingTimeout);
        std::optional<AXNumber> value =
            accessibilityNumberAttribute("AXValue", *tab.accessibilityActionElement);
        return value && value->boolValue();
    };
}

std::shared_ptr<PreviewCache> PreviewCache::make(ShareableContentProvider shareableContentProvider,
                                                 FrontTabIsSelected frontTabIsSelected) {
    return std::shared_ptr<PreviewCache>(
        new PreviewCache(std::move(shareableContentProvider), std::move(frontTabIsSelected)));
}

PreviewCache::PreviewCache(ShareableContentProvider shareableContentProvider,
                           FrontTabIsSelected frontTabIsSelected)
    : queue_(runtime().makeQueue("app.quorvell.Vorsett.preview-cache",
                                 QualityOfService::userInitiated)),
      mainQueue_(runtime().mainQueue()),
      frontTabIsSelected_(std::move(frontTabIsSelected)) {
    // The caches want the windows by number; the service lists them.
    screenWindowsProvider_ =
        [provider = std::move(shareableContentProvider)](ScreenWindowsCallback callback) {
            provider([callback = std::move(callback)](std::optional<ShareableContent> content,
                                                      std::optional<ScreenCaptureError> error) {
                if (!content) {
                    callback(std::nullopt, std::move(error));
                    return;
                }
                ScreenWindows windows;
                for (ShareableWindow& window : content->windows) {
                    // A number listed twice keeps its first (frontmost) entry.
                    windows.emplace(window.windowID, std::move(window));
                }
                callback(std::move(windows), std::move(error));
            });
        };
}

double PreviewCache::now() const {
    return runtime().continuousTime();
}

bool PreviewCache::isEligibleForCapture(const WindowModel& model) {
    return model.allowsPreviewCapture && model.state.isDisjoint(uncapturableStates) &&
           model.captureWindowIdentifier != 0;
}

// ---- Lookups ---------------------------------------------------------------------

std::optional<PreviewCache::Entry> PreviewCache::entry(const WindowIdentity& identity) {
    std::lock_guard lock(stateLock_);
    return entryLocked(identity);
}

std::optional<PreviewCache::Entry> PreviewCache::entryLocked(const WindowIdentity& identity) {
    VORSETT_ASSERT_LOCK_HELD(stateLock_);
    // The state lock first, then each cache's own lock in turn: the order
    // every compound update of the two caches takes too.
    if (std::optional<Entry> window = cache_.value(identity)) {
        return window;
    }
    return tabCache_.value(identity);
}

std::optional<double> PreviewCache::storedImageAge(const WindowIdentity& identity, double now) {
    std::optional<Entry> found = entry(identity);
    if (!found) {
        return std::nullopt;
    }
    return ageAt(*found, now);
}

std::int64_t PreviewCache::storedImageCount() {
    std::lock_guard lock(stateLock_);
    std::int64_t count = static_cast<std::int64_t>(cache_.keyValuePairs().size());
    for (const auto& [identity, tab] : tabCache_.keyValuePairs()) {
        if (!tab.sharesWindowImage) {
            ++count;
        }
    }
    return count;
}

std::int64_t PreviewCache::storedImageCost() {
    std::lock_guard lock(stateLock_);
    return cache_.totalCost() + tabCache_.totalCost();
}

// ---- Questions -------------------------------------------------------------------

bool PreviewCache::hasFreshPreview(const WindowModel& model, Size maximumSize) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<Entry> found = entry(model.identity);
    if (!found) {
        return false;
    }
    {
        std::lock_guard lock(stateLock_);
        // An image from an earlier session may show a window that has changed
        // since; each session captures afresh.
        if (sessionStartedAt_ && found->capturedAt < *sessionStartedAt_) {
            return false;
        }
    }
    if (!(now() - found->capturedAt < freshnessInterval)) {
        return false;
    }
    const Size needed = fittedPreviewSize(model.frame.size, maximumSize);
    return needed.width <= found->pixelSize.width + 1 &&
           needed.height <= found->pixelSize.height + 1;
}

bool PreviewCache::captureRecentlyFailed(const WindowIdentity& identity) {
    const double at = now();
    std::lock_guard lock(stateLock_);
    return captureFailures_.failedRecently(identity, at);
}

bool PreviewCache::canSkipCapture(const WindowModel& model, Size maximumSize) {
    VORSETT_ASSERT_MAIN_QUEUE();
    return hasFreshPreview(model, maximumSize) || captureRecentlyFailed(model.identity);
}

std::optional<double> PreviewCache::savedPreviewAge(const WindowModel& model, bool previewsEnabled,
                                                    bool canCapture, double now) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<Entry> found = entry(model.identity);
    if (!found) {
        return std::nullopt;
    }
    // No capture will replace the image: it is shown as saved.
    if (!previewsEnabled || !canCapture || !isEligibleForCapture(model)) {
        return ageAt(*found, now);
    }
    if (captureRecentlyFailed(model.identity)) {
        return ageAt(*found, now);
    }
    std::lock_guard lock(stateLock_);
    if (activeIdentity_ == model.identity || !sessionStartedAt_) {
        return std::nullopt;
    }
    if (found->capturedAt < *sessionStartedAt_) {
        return ageAt(*found, now);
    }
    return std::nullopt;
}

// ---- Resetting ---------------------------------------------------------------------

void PreviewCache::clear() {
    VORSETT_ASSERT_MAIN_QUEUE();
    {
        std::lock_guard lock(stateLock_);
        invalidateActiveRequestLocked();
    }
    std::lock_guard lock(stateLock_);
    ++invalidationGeneration_;
    cache_.removeAllValues();
    tabCache_.removeAllValues();
    captureFailures_.removeAll();
}

void PreviewCache::resetShareableContent() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const double at = now();
    {
        std::lock_guard lock(stateLock_);
        invalidateActiveRequestLocked();
        content_.reset();
        captureFailures_.removeExpired(at);
    }
    hop(*queue_, weak_from_this(), [](PreviewCache& cache) { cache.captureSlot_.dropParked(); });
}

void PreviewCache::beginSession() {
    VORSETT_ASSERT_MAIN_QUEUE();
    resetShareableContent();
    const double at = now();
    std::lock_guard lock(stateLock_);
    sessionStartedAt_ = at;
}

void PreviewCache::endSession() {
    VORSETT_ASSERT_MAIN_QUEUE();
    resetShareableContent();
    std::lock_guard lock(stateLock_);
    sessionStartedAt_.reset();
}

void PreviewCache::removeTabPreviewsNotIn(const std::unordered_set<WindowIdentity>& identities) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::lock_guard lock(stateLock_);
    tabCache_.removeValuesNotIn(ImageCache::KeySet(identities.begin(), identities.end()));
}

// ---- Request bookkeeping -----------------------------------------------------------

std::optional<PreviewCache::RequestTokens> PreviewCache::claimActiveIdentityLocked(
    const WindowIdentity& identity) {
    VORSETT_ASSERT_LOCK_HELD(stateLock_);
    if (activeIdentity_ == identity) {
        return std::nullopt;
    }
    ++generation_;
    activeIdentity_ = identity;
    return RequestTokens{generation_, invalidationGeneration_};
}

void PreviewCache::invalidateActiveRequestLocked() {
    VORSETT_ASSERT_LOCK_HELD(stateLock_);
    ++generation_;
    activeIdentity_.reset();
}

std::optional<PreviewCache::RequestTokens> PreviewCache::claimActiveIdentity(
    const WindowIdentity& identity) {
    std::lock_guard lock(stateLock_);
    return claimActiveIdentityLocked(identity);
}

void PreviewCache::invalidateActiveRequest() {
    std::lock_guard lock(stateLock_);
    invalidateActiveRequestLocked();
}

}  // namespace vorsett
