#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/Geometry.h"
#include "platform/PropertyValue.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// Keys of one window description in the window list. Any of them may be
// missing or hold a value of another type; readers decide what that means.
namespace WindowInfoKey {
inline constexpr const char* number = "kCGWindowNumber";              // integer
inline constexpr const char* ownerPID = "kCGWindowOwnerPID";          // integer
inline constexpr const char* bounds = "kCGWindowBounds";              // rectangle dictionary
inline constexpr const char* ownerName = "kCGWindowOwnerName";        // text
inline constexpr const char* name = "kCGWindowName";                  // text
inline constexpr const char* layer = "kCGWindowLayer";                // integer
inline constexpr const char* isOnscreen = "kCGWindowIsOnscreen";      // boolean
inline constexpr const char* alpha = "kCGWindowAlpha";                // real
inline constexpr const char* sharingState = "kCGWindowSharingState";  // integer
}  // namespace WindowInfoKey

// Keys of the login session's dictionary.
namespace SessionKey {
// Missing counts as on the console.
inline constexpr const char* onConsole = "kCGSSessionOnConsoleKey";
// Missing counts as not locked.
inline constexpr const char* screenIsLocked = "CGSSessionScreenIsLocked";
}  // namespace SessionKey

// Which windows the window list describes. The bit values are the
// platform's.
struct WindowListOptions {
    std::uint32_t bits = 0;

    // Every window, on screen or not.
    static constexpr std::uint32_t all = 0;
    static constexpr std::uint32_t onScreenOnly = 1u << 0;
    // Leaves out the desktop picture and the desktop's icons.
    static constexpr std::uint32_t excludeDesktopElements = 1u << 4;

    bool contains(std::uint32_t option) const { return (bits & option) == option; }
    friend bool operator==(const WindowListOptions&, const WindowListOptions&) = default;
};

struct Display {
    std::uint32_t identifier = 0;
    // In the window list's coordinates: y grows downward from the top of the
    // main display.
    Rect bounds;
    bool isMain = false;
    bool isAsleep = false;

    friend bool operator==(const Display&, const Display&) = default;
};

// The window server: the list of every window of the session, the displays,
// the login session and the screen-capture permission. Calls may be made on
// any thread.
class WindowServer {
  public:
    virtual ~WindowServer() = default;

    // The windows described front to back. Absent when the window server
    // gives no list at all.
    virtual std::optional<std::vector<PropertyDictionary>> windowList(
        WindowListOptions options) = 0;

    // A number that moves on whenever anything the window list shows may have changed, so
    // that a list read after the same number as an earlier one is that list again. Read it
    // before the list: a change while the list is read moves it on. Absent where the window
    // server keeps no such number; every list must then be read to be known.
    virtual std::optional<std::uint64_t> windowListChangeCount() { return std::nullopt; }

    // The descriptions of exactly these windows, in the order asked, leaving
    // out numbers the window server does not know.
    virtual std::optional<std::vector<PropertyDictionary>> windowDescriptions(
        const std::vector<WindowNumber>& windowNumbers) = 0;

    virtual std::vector<Display> displays() = 0;

    // The current login session's dictionary; absent when unavailable.
    virtual std::optional<PropertyDictionary> sessionDictionary() = 0;

    // Whether this process may capture the screen, without asking.
    virtual bool preflightScreenCaptureAccess() = 0;
    // Asks the user the first time; answers whether access is granted now.
    virtual bool requestScreenCaptureAccess() = 0;
};

}  // namespace vorsett
