#include <fmt/format.h>

#include <cmath>

#include "platform/Confinement.h"
#include "previews/PreviewCache.h"
#include "previews/PreviewImageSizing.h"

// The tab-visit capture: a tab has no window of its own, so its picture is
// taken from its host window while the host shows it, one request at a time,
// and stored under the tab's identity.

namespace vorsett {

// A request between its start and its outcome. It holds the cache strongly:
// once started, a request always reports its outcome.
struct PreviewCache::VisitCapture {
    std::shared_ptr<PreviewCache> cache;
    TabVisitRequest request;
    WindowIdentity host;
    WindowModel selectedTab;
    std::uint64_t invalidationToken = 0;
};

namespace {

namespace Outcome {
constexpr const char* noSelectedTab = "skipped, no selected tab";
constexpr const char* recentImage = "skipped, recent image";
constexpr const char* hostNotShareable = "failed, host not shareable";
constexpr const char* noImage = "failed, no image";
constexpr const char* tabSwitched = "discarded, tab switched";
constexpr const char* previewsCleared = "discarded, previews cleared";
constexpr const char* stored = "stored";
}  // namespace Outcome

}  // namespace

void PreviewCache::captureTabVisit(std::vector<WindowModel> tabs, double minimumAge,
                                   std::function<void(std::optional<WindowIdentity>)> completion) {
    hop(*queue_, weak_from_this(),
        [request = TabVisitRequest{std::move(tabs), minimumAge, std::move(completion)}](
            PreviewCache& cache) mutable {
            cache.visitCaptures_.accept(std::move(request));
            cache.startNextVisitCapture();
        });
}

void PreviewCache::startNextVisitCapture() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::optional<TabVisitRequest> next = visitCaptures_.takeNext();
    if (!next) {
        return;
    }
    const std::vector<WindowModel>& tabs = next->tabs;
    const std::optional<WindowIdentity> host =
        tabs.empty() ? std::nullopt : visitHostIdentity(tabs.front());
    bool oneHost = host.has_value();
    for (const WindowModel& tab : tabs) {
        oneHost = oneHost && visitHostIdentity(tab) == host;
    }
    if (!oneHost) {
        reportVisitOutcome(std::move(*next), Outcome::noSelectedTab, std::nullopt);
        return;
    }
    const WindowModel* selected = nullptr;
    for (const WindowModel& tab : tabs) {
        if (frontTabIsSelected_(tab)) {
            selected = &tab;
            break;
        }
    }
    if (selected == nullptr) {
        reportVisitOutcome(std::move(*next), Outcome::noSelectedTab, std::nullopt);
        return;
    }
    const std::optional<double> age = storedImageAge(selected->identity, now());
    if (age && *age < next->minimumAge) {
        reportVisitOutcome(std::move(*next), Outcome::recentImage, std::nullopt);
        return;
    }

    visitCaptures_.markInFlight();
    auto visit = std::make_shared<VisitCapture>();
    visit->cache = shared_from_this();
    visit->host = *host;
    visit->selectedTab = *selected;
    visit->request = std::move(*next);
    {
        std::lock_guard lock(stateLock_);
        visit->invalidationToken = invalidationGeneration_;
    }
    screenWindowsProvider_(
        [visit](std::optional<ScreenWindows> windows, std::optional<ScreenCaptureError>) mutable {
            // The service's error adds nothing: the outcome says what failed.
            visit->cache->queue_->async([visit, windows = std::move(windows)]() mutable {
                visit->cache->captureVisitedHost(visit, std::move(windows));
            });
        });
}

void PreviewCache::captureVisitedHost(const std::shared_ptr<VisitCapture>& visit,
                                      std::optional<ScreenWindows> windows) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    const ShareableWindow* hostWindow = nullptr;
    if (windows) {
        auto found = windows->find(visit->host.windowIdentifier);
        if (found != windows->end()) {
            hostWindow = &found->second;
        }
    }
    if (hostWindow == nullptr) {
        reportVisitOutcome(std::move(visit->request), Outcome::hostNotShareable, std::nullopt);
        return;
    }
    // A tab's picture fits the tab preview box and is never enlarged.
    const WindowCaptureConfiguration configuration =
        previewCaptureConfiguration(hostWindow->frame.size, tabPreviewBox);
    const SignpostID signpost = SignpostLog::pointsOfInterest().makeSignpostID();
    SignpostLog::pointsOfInterest().beginInterval("TabVisitCapture", signpost);
    screenCapture().captureWindowImage(
        *hostWindow, configuration,
        [visit, signpost](std::shared_ptr<const Image> image, std::optional<ScreenCaptureError>) {
            visit->cache->queue_->async([visit, signpost, image = std::move(image)]() mutable {
                visit->cache->finishVisitCapture(visit, std::move(image), signpost);
            });
        });
}

void PreviewCache::finishVisitCapture(const std::shared_ptr<VisitCapture>& visit,
                                      std::shared_ptr<const Image> image, SignpostID signpost) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    SignpostLog::pointsOfInterest().endInterval("TabVisitCapture", signpost);
    if (!image) {
        reportVisitOutcome(std::move(visit->request), Outcome::noImage, std::nullopt);
        return;
    }
    // The user may have moved to another tab while the picture was taken.
    if (!frontTabIsSelected_(visit->selectedTab)) {
        reportVisitOutcome(std::move(visit->request), Outcome::tabSwitched, std::nullopt);
        return;
    }
    const WindowIdentity& tab = visit->selectedTab.identity;
    image = keptPreviewImage(std::move(image));
    Entry entry{image, imagePixelSize(*image), now(), false};
    const std::int64_t cost = previewImageCost(*image);
    bool stored = false;
    {
        std::lock_guard lock(stateLock_);
        if (visit->invalidationToken == invalidationGeneration_) {
            tabCache_.setValue(std::move(entry), tab, cost);
            cache_.removeValue(tab);
            captureFailures_.remove(tab);
            stored = true;
        }
    }
    if (stored) {
        reportVisitOutcome(std::move(visit->request), Outcome::stored, tab);
    } else {
        reportVisitOutcome(std::move(visit->request), Outcome::previewsCleared, std::nullopt);
    }
}

void PreviewCache::reportVisitOutcome(TabVisitRequest request, std::string_view outcome,
                                      std::optional<WindowIdentity> stored) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    log_.debug(fmt::format("Tab visit capture {}", outcome));
    visitCaptures_.finish();
    if (request.completion) {
        mainQueue_->async(
            [completion = std::move(request.completion), stored] { completion(stored); });
    }
    startNextVisitCapture();
}

}  // namespace vorsett
