#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "platform/ScreenCapture.h"

namespace vorsett {

// The shareable windows keyed by window number.
using ScreenWindows = std::map<WindowNumber, ShareableWindow>;
// Receives the shareable windows (absent when the service gave none) and the
// service's error, if any.
using ScreenWindowsCallback =
    std::function<void(std::optional<ScreenWindows>, std::optional<ScreenCaptureError>)>;

// The shareable-content side of the preview cache: one enumeration of the
// shareable windows at a time, its result kept for the window numbers it was
// taken for, and the one request waiting for it. A content generation,
// raised by `reset`, tells an enumeration that started before a reset to
// throw its result away.
//
// Not thread-safe: the preview cache changes it under its state lock, and
// calls the callbacks and the provider only after releasing that lock.
class ShareableContentState {
  public:
    static constexpr double stallReportDelay = 5.0;

    struct RequestOutcome {
        // The cached windows, to be handed to the callback (which was not kept).
        std::optional<ScreenWindows> cached;
        // Start an enumeration with this content token.
        std::optional<std::uint64_t> enumerationToken;
        // The running enumeration has stalled: log it (once per enumeration).
        bool reportStall = false;
    };

    // A request for the windows numbered `scope`.
    RequestOutcome request(const std::set<WindowNumber>& scope, ScreenWindowsCallback callback,
                           double now);

    struct FinishOutcome {
        // Hand these windows to this callback.
        ScreenWindowsCallback deliverTo;
        std::optional<ScreenWindows> windows;
        // Start a new enumeration with this token.
        std::optional<std::uint64_t> restartToken;
    };

    // The enumeration started with `token` answered.
    FinishOutcome finish(std::uint64_t token, std::optional<ScreenWindows> windows, double now);

    // Forgets a window number, so the next request for it enumerates again.
    void forgetWindow(WindowNumber window);

    // Forgets the cached result, the scope and the waiting request; the
    // enumeration in progress is left to finish and be discarded.
    void reset();

    bool isEnumerating() const { return enumerationStartedAt_.has_value(); }
    bool hasWaitingRequest() const { return static_cast<bool>(contentCallback_); }

  private:
    std::uint64_t contentGeneration_ = 0;
    std::optional<ScreenWindows> cachedScreenWindows_;
    std::set<WindowNumber> cachedScreenWindowIdentifiers_;
    std::set<WindowNumber> metadataScope_;
    std::optional<double> enumerationStartedAt_;
    bool enumerationStallReported_ = false;
    ScreenWindowsCallback contentCallback_;
};

}  // namespace vorsett
