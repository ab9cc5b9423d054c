#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowProfile.h"
#include "inventory/WindowState.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/RunningApplication.h"

namespace vorsett {

class Image;

enum class WindowDestinationKind {
    // An ordinary window.
    window,
    // A target inside a window (a tab, a chat server or workspace, a profile split) that is
    // listed and switched to like a window of its own.
    windowLevelDestination,
    // A tab listed only under its window.
    nestedTab,
};

// One window or target the switcher can show. Records are values: once published they are
// never changed in place, and the operations below make changed copies. Copies share the
// accessibility elements and the images.
struct WindowModel {
    WindowIdentity identity;
    // What a session reads of every window when it lists them comes first and together, so
    // that reading it touches few cache lines of a record.
    WindowState state;
    WindowDestinationKind destinationKind = WindowDestinationKind::window;
    bool countsAsSeparateWindow = false;
    // How many windows the record stands for; 2 or more for a collapsed group.
    int64_t collapsedWindowCount = 1;
    std::optional<WindowIdentity> parentIdentity;
    std::optional<WindowIdentity> containerIdentity;
    std::optional<int64_t> childOrder;
    std::optional<std::string> applicationBundleIdentifier;
    // The window's element (for a target inside a window: the element of its host window).
    std::optional<AXElement> accessibilityElement;
    // The element to press to select a target inside its window; absent for a plain window.
    std::optional<AXElement> accessibilityActionElement;
    // The window number to capture for the preview; 0 when there is none.
    uint32_t captureWindowIdentifier = 0;
    std::string title;
    std::string applicationName;
    std::optional<IconHandle> applicationIcon;
    // Global display coordinates, origin at the top-left of the main display, y downward.
    Rect frame;
    bool isFrontTab = false;
    std::optional<std::string> containerTitle;
    bool allowsPreviewCapture = false;
    bool activatesThroughMenuItem = false;
    std::optional<WindowProfile> profile;
    std::optional<std::string> collapsedGroupTitle;
    // The icon of a chat workspace or server target.
    std::shared_ptr<const Image> workspaceIcon;

    // Discord's bundle identifier: its windows are split into one entry per chat server.
    static constexpr const char* discordBundleIdentifier = "com.hnc.Discord";

    // The title shown for the record.
    std::string displayTitle() const;

    // Whether the record belongs to Discord.
    bool isDiscord() const;
    // A Discord server entry: one of the entries that stand in for a Discord window, listed
    // and switched to like a window of its own.
    bool isDiscordServerEntry() const;

    // The window that hosts a target inside a window (a tab, a workspace or server entry): its
    // container, else its parent. Absent for a plain window. The tracker's records give a
    // nested tab the same window as parent and as container.
    std::optional<WindowIdentity> tabHostIdentity() const;
    // The host window of a target, or the record's own identity for a plain window.
    WindowIdentity hostIdentity() const;
    // Whether the record is a tab of its host window's tab bar, selected by pressing its
    // action element and telling through that element's value whether it is the selected
    // tab. Targets reached through a menu item and Discord server entries are not.
    bool isTabBarTab() const;

    // A copy for a chat-server or browser-profile target.
    WindowModel withTitle(std::string newTitle, std::optional<WindowProfile> newProfile) const;

    // The record of the window that hosts this target; absent for a plain window.
    std::optional<WindowModel> hostWindowModel() const;

    // The first window of a group standing for the whole group.
    WindowModel makeCollapsedWindowModel(int64_t count, std::optional<std::string> groupTitle,
                                         std::optional<WindowState> groupState) const;

    WindowModel withCaptureWindowIdentifier(uint32_t windowIdentifier, bool frontTab) const;

    // A copy with another state, as a refresh marks the Screen Time block on publishing.
    WindowModel withState(WindowState newState) const;

  private:
    // Copies keep a known bundle identifier; a missing one is looked up among the running
    // applications by the copy's process, since it may have become known since.
    void fillBundleIdentifier();
};

}  // namespace vorsett
