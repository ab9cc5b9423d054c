#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/CheckedMutex.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/LRUCache.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "previews/CaptureFailureRecords.h"
#include "previews/ShareableContentState.h"
#include "previews/TabVisitQueue.h"
#include "previews/WindowCaptureSlot.h"

namespace vorsett {

class PreviewCacheTestApi;

// The still images the overlay shows as previews of windows and tabs: two
// least-recently-used caches (windows, tabs), the rules that say whether a
// stored image is fresh enough or a new capture is due, and the two capture
// paths that fill them (the selected window's preview, and the tab a host
// window shows after a visit). Captures run on the cache's own serial queue;
// results reach the overlay on the main queue.
//
// Requests are tied to counters taken when they start: `generation` moves
// whenever the active request is replaced or cancelled, the invalidation
// generation only on `clear()`, and the content generation on
// `resetShareableContent()`. A step that finds its counter moved ends without
// effect, so a newer request, a reset or a clear silently stops an older one.
//
// Held by `std::shared_ptr` (see `make`): queued work holds it weakly.
class PreviewCache : public std::enable_shared_from_this<PreviewCache> {
  public:
    struct Entry {
        std::shared_ptr<const Image> image;
        Size pixelSize;
        // Continuous-clock instant at which the image was stored.
        double capturedAt = 0;
        // A tab entry holding the very image of a window entry.
        bool sharesWindowImage = false;
    };

    // Gives the shareable windows to the callback, from any thread.
    using ScreenWindowsProvider = std::function<void(ScreenWindowsCallback)>;
    // The screen-capture service's enumeration: content or an error.
    using ShareableContentProvider = std::function<void(ShareableContentCompletion)>;
    // Whether a tab is its host window's selected tab right now.
    using FrontTabIsSelected = std::function<bool(const WindowModel&)>;

    static constexpr std::int64_t windowCacheCostLimit = 64 * 1024 * 1024;
    static constexpr std::int64_t windowCacheCountLimit = 12;
    static constexpr std::int64_t tabCacheCostLimit = 20 * 1024 * 1024;
    static constexpr std::int64_t tabCacheCountLimit = 32;
    // How long a stored image may be shown again without a new capture.
    static constexpr double freshnessInterval = 2.0;

    // The enumeration of the installed screen-capture service, with desktop
    // windows and windows that are not on screen.
    static ShareableContentProvider defaultShareableContentProvider();
    // Reads the tab's "AXValue" (a selected radio button reads 1) with a short
    // messaging time-out; false when the tab has no element or no number.
    static FrontTabIsSelected defaultFrontTabIsSelected();

    static std::shared_ptr<PreviewCache> make(
        ShareableContentProvider shareableContentProvider = defaultShareableContentProvider(),
        FrontTabIsSelected frontTabIsSelected = defaultFrontTabIsSelected());

    PreviewCache(const PreviewCache&) = delete;
    PreviewCache& operator=(const PreviewCache&) = delete;

    // Whether a model may have its preview captured at all: previews allowed,
    // a capture window, and not minimized, on another Space, in the Stage
    // Manager strip or kept off screen by Screen Time (hidden and full-screen
    // windows stay eligible).
    static bool isEligibleForCapture(const WindowModel& model);

    // ---- Lookups (any thread) ------------------------------------------------
    // The entry shown for an identity: the window cache's, else the tab
    // cache's. A lookup counts as a use. Both caches are read under the state
    // lock, so a store that moves an image from one cache to the other is
    // never seen half done.
    std::optional<Entry> entry(const WindowIdentity& identity);
    // The age at `now` of that entry (never below 0); none without one.
    std::optional<double> storedImageAge(const WindowIdentity& identity, double now);
    // Distinct images held: window entries and tab entries with their own image.
    std::int64_t storedImageCount();
    std::int64_t storedImageCost();

    // ---- Questions of the overlay (main queue) ------------------------------
    bool hasFreshPreview(const WindowModel& model, Size maximumSize);
    bool captureRecentlyFailed(const WindowIdentity& identity);
    bool canSkipCapture(const WindowModel& model, Size maximumSize);
    // The age of the stored image when the overlay is to show it as a saved
    // picture; none when there is none or a fresh capture of it is expected
    // in this session.
    std::optional<double> savedPreviewAge(const WindowModel& model, bool previewsEnabled,
                                          bool canCapture, double now);

    // ---- Resetting (main queue) ---------------------------------------------
    // Forgets every image and failure; a capture under way stores nothing.
    void clear();
    // Forgets the shareable-content state, cancels the active request and
    // the parked capture, and drops expired failure records.
    void resetShareableContent();
    // An overlay session opens or closes: the shareable content is reset and
    // the session's start recorded (or forgotten).
    void beginSession();
    void endSession();
    // Drops the tab previews of tabs that are no longer in the inventory.
    void removeTabPreviewsNotIn(const std::unordered_set<WindowIdentity>& identities);

    // ---- Request bookkeeping ------------------------------------------------
    struct RequestTokens {
        std::uint64_t generation = 0;
        std::uint64_t invalidationGeneration = 0;
    };
    // Makes `identity` the active request's; none when it already is.
    std::optional<RequestTokens> claimActiveIdentity(const WindowIdentity& identity);
    // Cancels the active request: its queued steps end without effect.
    void invalidateActiveRequest();

    // ---- Window preview capture (main queue) --------------------------------
    struct PreviewRequest {
        // The overlay's list: the selected model, the scope of window numbers
        // and the tabs matched to the captured window all come from it.
        std::vector<WindowModel> windows;
        std::ptrdiff_t selectedIndex = -1;
        // The "previewsEnabled" setting and the session's permission.
        bool previewsEnabled = false;
        bool canCapture = false;
        // The largest preview wanted, in pixels.
        Size maximumSize;
        // Main queue: the request ended without a new image for the model.
        std::function<void()> onChange;
        // Main queue: a new image was stored for this identity.
        std::function<void(const WindowIdentity&)> onPreview;
    };
    // Answers whether a capture was queued.
    bool requestPreview(PreviewRequest request);

    // Gives each tab entry whose shared window image is no longer held by a
    // window entry an image of its own, reduced when large. Preview queue.
    void detachSharedTabImages();

    // ---- Seeding (the mock-up mode) ------------------------------------------
    // Stores `image` as the window preview of `identity`, as if it had been
    // captured at `capturedAt` (continuous clock). A seeded image costs
    // nothing against the byte limit, so only the entry count bounds them;
    // a tab preview or capture failure of the identity is dropped.
    void storePreview(std::shared_ptr<const Image> image, const WindowIdentity& identity,
                      double capturedAt);

    // ---- Tab-visit capture (any thread) ------------------------------------
    // Captures the tab that the host of `tabs` shows, unless its image is
    // younger than `minimumAge`; the completion (main queue) gets the tab's
    // identity when an image was stored.
    void captureTabVisit(std::vector<WindowModel> tabs, double minimumAge,
                         std::function<void(std::optional<WindowIdentity>)> completion);

    SerialQueue& queue() { return *queue_; }

  private:
    friend class PreviewCacheTestApi;

    using ImageCache = LRUCache<WindowIdentity, Entry>;
    struct QueuedRequest;
    struct VisitCapture;

    PreviewCache(ShareableContentProvider shareableContentProvider,
                 FrontTabIsSelected frontTabIsSelected);

    // All of these expect `stateLock_` to be held.
    std::optional<Entry> entryLocked(const WindowIdentity& identity);
    std::optional<RequestTokens> claimActiveIdentityLocked(const WindowIdentity& identity);
    void invalidateActiveRequestLocked();

    // Window preview capture, on the preview queue (PreviewCacheCapture.cpp).
    void performPreviewRequest(const std::shared_ptr<const QueuedRequest>& request);
    void startShareableContentEnumeration(std::uint64_t token);
    void finishShareableContentEnumeration(std::uint64_t token,
                                           std::optional<ScreenWindows> windows,
                                           std::optional<ScreenCaptureError> error,
                                           SignpostID signpost);
    void continuePreviewRequest(const std::shared_ptr<const QueuedRequest>& request,
                                std::optional<ScreenWindows> windows,
                                std::optional<ScreenCaptureError> error);
    void recordCaptureFailure(const WindowIdentity& identity, std::uint64_t invalidationToken);
    void startWindowCapture(const std::shared_ptr<const QueuedRequest>& request,
                            const ShareableWindow& window);
    void runWindowCapture(const std::shared_ptr<const QueuedRequest>& request,
                          const ShareableWindow& window);
    void finishWindowCapture(const std::shared_ptr<const QueuedRequest>& request,
                             std::shared_ptr<const Image> image,
                             std::optional<ScreenCaptureError> error, SignpostID signpost);
    void endPreviewRequest(std::function<void()> onChange, std::uint64_t token);
    bool storePreview(std::shared_ptr<const Image> image, const WindowModel& model,
                      const std::vector<WindowModel>& windows, std::int64_t cost,
                      std::optional<Size> pixelSize, double capturedAt,
                      std::uint64_t invalidationToken);

    // Tab-visit capture, on the preview queue (PreviewCacheTabVisit.cpp).
    void startNextVisitCapture();
    void captureVisitedHost(const std::shared_ptr<VisitCapture>& visit,
                            std::optional<ScreenWindows> windows);
    void finishVisitCapture(const std::shared_ptr<VisitCapture>& visit,
                            std::shared_ptr<const Image> image, SignpostID signpost);
    void reportVisitOutcome(TabVisitRequest request, std::string_view outcome,
                            std::optional<WindowIdentity> stored);

    double now() const;

    const Logger log_{"PreviewCache"};
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<SerialQueue> mainQueue_;
    ScreenWindowsProvider screenWindowsProvider_;
    FrontTabIsSelected frontTabIsSelected_;

    ImageCache cache_{windowCacheCostLimit, windowCacheCountLimit};
    ImageCache tabCache_{tabCacheCostLimit, tabCacheCountLimit};

    // Guards everything below it up to the queue-confined members; a cache's
    // own lock may be taken inside it, never the other way round.
    CheckedMutex stateLock_;
    std::uint64_t generation_ = 0;
    std::uint64_t invalidationGeneration_ = 0;
    std::optional<WindowIdentity> activeIdentity_;
    ShareableContentState content_;
    CaptureFailureRecords captureFailures_;
    std::optional<double> sessionStartedAt_;

    // Preview queue only.
    WindowCaptureSlot captureSlot_{*queue_};
    TabVisitQueue visitCaptures_{*queue_};
};

}  // namespace vorsett
