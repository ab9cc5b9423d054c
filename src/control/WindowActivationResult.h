#pragma once

#include <string_view>

namespace vorsett {

// How one activation ended. Every outcome is one of these; nothing is thrown.
enum class WindowActivationResult {
    // The window is confirmed as the focused window, or the step that needs no
    // confirmation succeeded.
    activated,
    // The window or its application is gone, or no step could reach it.
    failed,
    // The steps ran and the window still exists, but it could not be confirmed
    // as focused.
    unconfirmed,
    // A newer request was made before this one finished or was delivered.
    superseded,
};

// "activated", "failed", "unconfirmed", "superseded", as logs show them.
constexpr std::string_view windowActivationResultName(WindowActivationResult result) {
    switch (result) {
        case WindowActivationResult::activated:
            return "activated";
        case WindowActivationResult::failed:
            return "failed";
        case WindowActivationResult::unconfirmed:
            return "unconfirmed";
        case WindowActivationResult::superseded:
            return "superseded";
    }
    return "failed";
}

// Where the time of one delivered activation went, in seconds on the uptime clock.
struct WindowActivationTiming {
    // From the request to the start of its run on the activator's queue.
    double queueWait = 0;
    // The whole run, confirmation included.
    double service = 0;
    // The part of the run spent confirming the focus.
    double confirmation = 0;
    WindowActivationResult result = WindowActivationResult::failed;

    friend bool operator==(const WindowActivationTiming&, const WindowActivationTiming&) = default;
};

}  // namespace vorsett
