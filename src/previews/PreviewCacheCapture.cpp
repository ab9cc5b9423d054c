#include <fmt/format.h>

#include <cmath>
#include <unordered_set>

#include "platform/Confinement.h"
#include "previews/PreviewCache.h"
#include "previews/PreviewImageSizing.h"

// The capture of the selected window's preview: the gates on the main queue,
// the shareable windows (one enumeration at a time, kept for the session),
// the screenshot sized to the preview, and storing it for the window and the
// tab it shows.

namespace vorsett {

struct PreviewCache::QueuedRequest {
    RequestTokens tokens;
    WindowModel model;
    std::vector<WindowModel> windows;
    std::function<void()> onChange;
    std::function<void(const WindowIdentity&)> onPreview;
    Size maximumSize;
};

namespace {

constexpr const char* stallMessage =
    "Shareable content enumeration has not returned for 5 seconds; previews wait for it";

}  // namespace

// ---- Main queue ------------------------------------------------------------------

bool PreviewCache::requestPreview(PreviewRequest request) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const auto count = static_cast<std::ptrdiff_t>(request.windows.size());
    if (!request.previewsEnabled || !request.canCapture || request.selectedIndex < 0 ||
        request.selectedIndex >= count) {
        invalidateActiveRequest();
        return false;
    }
    const WindowModel& model = request.windows[static_cast<std::size_t>(request.selectedIndex)];
    if (!isEligibleForCapture(model) || canSkipCapture(model, request.maximumSize)) {
        invalidateActiveRequest();
        return false;
    }
    std::optional<RequestTokens> tokens = claimActiveIdentity(model.identity);
    if (!tokens) {
        return false;
    }
    auto queued = std::make_shared<QueuedRequest>();
    queued->tokens = *tokens;
    queued->model = model;
    queued->windows = std::move(request.windows);
    queued->onChange = std::move(request.onChange);
    queued->onPreview = std::move(request.onPreview);
    queued->maximumSize = request.maximumSize;
    // The capture starts once the main queue's current work is done. Its first
    // step asks the X server about every window; sent while the overlay is
    // being shown, those requests are served before the overlay's map and
    // delay it by a time that grows with the window count. The identity is
    // claimed now, so the render that follows already knows a capture is on
    // its way, and a later request still supersedes this one.
    hop(*runtime().mainQueue(), weak_from_this(),
        [queued = std::shared_ptr<const QueuedRequest>(std::move(queued))](PreviewCache& cache) {
            hop(*cache.queue_, cache.weak_from_this(),
                [queued](PreviewCache& cache) { cache.performPreviewRequest(queued); });
        });
    return true;
}

// ---- Preview queue ---------------------------------------------------------------

void PreviewCache::performPreviewRequest(const std::shared_ptr<const QueuedRequest>& request) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    {
        std::lock_guard lock(stateLock_);
        if (generation_ != request->tokens.generation) {
            return;
        }
    }
    std::set<WindowNumber> scope;
    for (const WindowModel& model : request->windows) {
        if (model.captureWindowIdentifier != 0) {
            scope.insert(model.captureWindowIdentifier);
        }
    }
    ScreenWindowsCallback callback = [weak = weak_from_this(), request](
                                         std::optional<ScreenWindows> windows,
                                         std::optional<ScreenCaptureError> error) {
        if (auto cache = weak.lock()) {
            cache->continuePreviewRequest(request, std::move(windows), std::move(error));
        }
    };
    const double at = now();
    ShareableContentState::RequestOutcome outcome;
    {
        std::lock_guard lock(stateLock_);
        outcome = content_.request(scope, callback, at);
    }
    if (outcome.reportStall) {
        log_.log(stallMessage);
    }
    if (outcome.cached) {
        queue_->async([callback, cached = std::move(*outcome.cached)]() mutable {
            callback(std::move(cached), std::nullopt);
        });
    }
    if (outcome.enumerationToken) {
        startShareableContentEnumeration(*outcome.enumerationToken);
    }
}

void PreviewCache::startShareableContentEnumeration(std::uint64_t token) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    const SignpostID signpost = signposts.makeSignpostID();
    signposts.beginInterval("PreviewContentRequest", signpost);
    screenWindowsProvider_(
        [weak = weak_from_this(), token, signpost](
            std::optional<ScreenWindows> windows, std::optional<ScreenCaptureError> error) mutable {
            auto cache = weak.lock();
            if (!cache) {
                return;
            }
            hop(*cache->queue_, cache,
                [token, signpost, windows = std::move(windows),
                 error = std::move(error)](PreviewCache& alive) mutable {
                    alive.finishShareableContentEnumeration(token, std::move(windows),
                                                            std::move(error), signpost);
                });
        });
}

void PreviewCache::finishShareableContentEnumeration(std::uint64_t token,
                                                     std::optional<ScreenWindows> windows,
                                                     std::optional<ScreenCaptureError> error,
                                                     SignpostID signpost) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    SignpostLog::pointsOfInterest().endInterval("PreviewContentRequest", signpost);
    const double at = now();
    ShareableContentState::FinishOutcome outcome;
    {
        std::lock_guard lock(stateLock_);
        outcome = content_.finish(token, std::move(windows), at);
    }
    if (outcome.deliverTo) {
        outcome.deliverTo(std::move(outcome.windows), std::move(error));
    } else if (outcome.restartToken) {
        startShareableContentEnumeration(*outcome.restartToken);
    }
}

void PreviewCache::continuePreviewRequest(const std::shared_ptr<const QueuedRequest>& request,
                                          std::optional<ScreenWindows> windows,
                                          std::optional<ScreenCaptureError> error) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    const WindowModel& model = request->model;
    {
        std::lock_guard lock(stateLock_);
        if (generation_ != request->tokens.generation) {
            return;
        }
    }
    if (!windows) {
        recordCaptureFailure(model.identity, request->tokens.invalidationGeneration);
        if (error) {
            log_.debug(
                fmt::format("Shareable content unavailable: {}", error->localizedDescription));
        }
        endPreviewRequest(request->onChange, request->tokens.generation);
        return;
    }
    auto found = windows->find(model.captureWindowIdentifier);
    if (found == windows->end()) {
        // Forgetting the number makes the next request for it enumerate again.
        {
            std::lock_guard lock(stateLock_);
            content_.forgetWindow(model.captureWindowIdentifier);
        }
        recordCaptureFailure(model.identity, request->tokens.invalidationGeneration);
        endPreviewRequest(request->onChange, request->tokens.generation);
        return;
    }
    if (!captureShowsModel(model, frontTabIsSelected_)) {
        // The host shows another tab now; its picture would be the wrong one.
        // That is no failure of the tab's.
        {
            std::lock_guard lock(stateLock_);
            content_.forgetWindow(model.captureWindowIdentifier);
        }
        endPreviewRequest(request->onChange, request->tokens.generation);
        return;
    }
    startWindowCapture(request, found->second);
}

void PreviewCache::recordCaptureFailure(const WindowIdentity& identity,
                                        std::uint64_t invalidationToken) {
    const double at = now();
    std::lock_guard lock(stateLock_);
    if (invalidationToken == invalidationGeneration_) {
        captureFailures_.record(identity, at);
    }
}

void PreviewCache::startWindowCapture(const std::shared_ptr<const QueuedRequest>& request,
                                      const ShareableWindow& window) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    captureSlot_.runOrPark([weak = weak_from_this(), request, window] {
        if (auto cache = weak.lock()) {
            cache->runWindowCapture(request, window);
        }
    });
}

void PreviewCache::runWindowCapture(const std::shared_ptr<const QueuedRequest>& request,
                                    const ShareableWindow& window) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    {
        std::unique_lock lock(stateLock_);
        if (generation_ != request->tokens.generation) {
            lock.unlock();
            captureSlot_.finish();
            return;
        }
    }
    const WindowCaptureConfiguration configuration =
        previewCaptureConfiguration(window.frame.size, request->maximumSize);
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    const SignpostID signpost = signposts.makeSignpostID();
    signposts.beginInterval("PreviewCapture", signpost);
    screenCapture().captureWindowImage(
        window, configuration,
        [weak = weak_from_this(), request, signpost](std::shared_ptr<const Image> image,
                                                     std::optional<ScreenCaptureError> error) {
            auto cache = weak.lock();
            if (!cache) {
                return;
            }
            hop(*cache->queue_, cache,
                [request, signpost, image = std::move(image),
                 error = std::move(error)](PreviewCache& alive) mutable {
                    alive.finishWindowCapture(request, std::move(image), std::move(error),
                                              signpost);
                });
        });
}

void PreviewCache::finishWindowCapture(const std::shared_ptr<const QueuedRequest>& request,
                                       std::shared_ptr<const Image> image,
                                       std::optional<ScreenCaptureError> error,
                                       SignpostID signpost) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    SignpostLog& signposts = SignpostLog::pointsOfInterest();
    signposts.endInterval("PreviewCapture", signpost);
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(stateLock_);
        generation = generation_;
    }
    const bool stillActive = generation == request->tokens.generation;
    const WindowModel& model = request->model;
    if (!image) {
        // Recorded even for a superseded request: the window could not be
        // captured, whoever asked.
        recordCaptureFailure(model.identity, request->tokens.invalidationGeneration);
        if (error) {
            log_.debug(fmt::format("Window capture failed: {}", error->localizedDescription));
        }
        if (stillActive) {
            endPreviewRequest(request->onChange, request->tokens.generation);
        }
    } else {
        const SignpostID storeSignpost = signposts.makeSignpostID();
        signposts.beginInterval("PreviewCacheStore", storeSignpost);
        image = keptPreviewImage(std::move(image));
        const std::int64_t cost = previewImageCost(*image);
        const Size pixelSize = imagePixelSize(*image);
        // An image already taken is worth keeping even when the selection
        // moved on meanwhile; only a clear throws it away.
        const bool storedForModel = storePreview(image, model, request->windows, cost, pixelSize,
                                                 now(), request->tokens.invalidationGeneration);
        signposts.endInterval("PreviewCacheStore", storeSignpost);
        if (stillActive) {
            if (storedForModel) {
                if (request->onPreview) {
                    mainQueue_->async([onPreview = request->onPreview, identity = model.identity] {
                        onPreview(identity);
                    });
                }
                endPreviewRequest(nullptr, request->tokens.generation);
            } else {
                endPreviewRequest(request->onChange, request->tokens.generation);
            }
        }
    }
    captureSlot_.finish();
}

void PreviewCache::endPreviewRequest(std::function<void()> onChange, std::uint64_t token) {
    hop(*mainQueue_, weak_from_this(),
        [onChange = std::move(onChange), token](PreviewCache& cache) {
            {
                std::lock_guard lock(cache.stateLock_);
                if (cache.generation_ != token) {
                    return;
                }
                cache.activeIdentity_.reset();
            }
            if (onChange) {
                onChange();
            }
        });
}

bool PreviewCache::storePreview(std::shared_ptr<const Image> image, const WindowModel& model,
                                const std::vector<WindowModel>& windows, std::int64_t cost,
                                std::optional<Size> pixelSize, double capturedAt,
                                std::uint64_t invalidationToken) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    Entry entry{image, pixelSize ? *pixelSize : imagePixelSize(*image), capturedAt, false};

    // The picture is of a window: the model's host when the model is a tab
    // drawn in it, else the model itself, whose first listed tab drawn in it
    // may then share the picture.
    WindowIdentity windowKey = model.identity;
    const WindowModel* candidate = nullptr;
    if (isShownInHostWindow(model)) {
        windowKey = *visitHostIdentity(model);
        candidate = &model;
    } else {
        for (const WindowModel& other : windows) {
            if (isShownInHostWindow(other) && visitHostIdentity(other) == model.identity) {
                candidate = &other;
                break;
            }
        }
    }
    const bool candidateCounts =
        candidate != nullptr && captureShowsModel(*candidate, frontTabIsSelected_);

    bool storedForModel = false;
    {
        std::lock_guard lock(stateLock_);
        if (invalidationToken != invalidationGeneration_) {
            return false;
        }
        cache_.setValue(entry, windowKey, cost);
        tabCache_.removeValue(windowKey);
        captureFailures_.remove(windowKey);
        storedForModel = windowKey == model.identity;
        if (candidateCounts) {
            Entry shared = entry;
            shared.sharesWindowImage = true;
            tabCache_.setValue(std::move(shared), candidate->identity, 0);
            cache_.removeValue(candidate->identity);
            captureFailures_.remove(candidate->identity);
            storedForModel = storedForModel || candidate->identity == model.identity;
        }
    }
    detachSharedTabImages();
    return storedForModel;
}

void PreviewCache::detachSharedTabImages() {
    std::vector<std::pair<WindowIdentity, Entry>> orphans;
    {
        std::lock_guard lock(stateLock_);
        std::unordered_set<std::uint64_t> windowImages;
        for (const auto& [identity, window] : cache_.keyValuePairs()) {
            if (window.image) {
                windowImages.insert(window.image->id());
            }
        }
        for (auto& [identity, tab] : tabCache_.keyValuePairs()) {
            if (tab.sharesWindowImage && tab.image && windowImages.count(tab.image->id()) == 0) {
                orphans.emplace_back(identity, tab);
            }
        }
    }
    for (const auto& [identity, tab] : orphans) {
        // Reduced outside the locks: scaling takes a while.
        DownscaledPreviewImage own = downscaledPreviewImage(tab.image, tab.pixelSize);
        std::lock_guard lock(stateLock_);
        tabCache_.replaceValue(
            identity,
            [&tab = tab,
             &own](const Entry& current) -> std::optional<std::pair<Entry, std::int64_t>> {
                if (!current.image || current.image->id() != tab.image->id()) {
                    return std::nullopt;
                }
                Entry detached{own.image, own.pixelSize, current.capturedAt, false};
                return std::make_pair(std::move(detached), own.cost);
            });
    }
}

}  // namespace vorsett
