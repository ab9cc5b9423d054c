#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inventory/WindowModel.h"
#include "platform/Accessibility.h"
#include "platform/Image.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// Slack's bundle identifier; its windows show one signed-in workspace at a time.
inline constexpr const char* slackBundleIdentifier = "com.tinyspeck.slackmacgap";

// The workspaces of a Slack process as its menu lists them (File, Workspace, one item per
// workspace), with the icons known for them.
struct SlackWorkspaceMenu {
    struct Item {
        // The item's title, trimmed; empty when it has none.
        std::string name;
        // Pressing it switches the window to the workspace.
        AXElement element;
    };

    // What a window title says: the menu's workspace names, the workspace shown and the rest
    // of the title (the channel or page), absent when there is nothing else or the workspace
    // came from the fallback.
    struct ActiveWorkspace {
        std::vector<std::string> names;
        std::string workspace;
        std::optional<std::string> rest;

        friend bool operator==(const ActiveWorkspace&, const ActiveWorkspace&) = default;
    };

    std::vector<Item> items;
    std::map<std::string, std::shared_ptr<const Image>> icons;

    // Reads the Workspace submenu of the process; every request waits at most `timeout`.
    // Absent when the menu cannot be found or names no workspace.
    static std::optional<SlackWorkspaceMenu> read(ProcessIdentifier processIdentifier,
                                                  float timeout);

    // The workspace a window titled `title` shows. When the title cannot be parsed, the
    // workspace last known to be active counts, as long as the menu still lists it.
    std::optional<ActiveWorkspace> activeWorkspace(
        const std::string& title, const std::optional<std::string>& lastActiveName) const {
        return activeWorkspace(title, lastActiveName, items);
    }
    static std::optional<ActiveWorkspace> activeWorkspace(
        const std::string& title, const std::optional<std::string>& lastActiveName,
        const std::vector<Item>& items);

    // One window-level entry per workspace of a Slack window, the active workspace first;
    // absent when the window is not split.
    static std::optional<std::vector<WindowModel>> workspaceWindows(
        const WindowModel& window, const std::vector<Item>& items,
        const std::map<std::string, std::shared_ptr<const Image>>& icons,
        const std::optional<std::string>& lastActiveName,
        const std::map<std::string, std::string>& rememberedTitles, bool isEnabled);
};

// The identifier that tells a workspace's entry apart within its window; the same on both
// sides, when the entry is made and when its menu item is found again.
uint64_t slackWorkspaceIdentifier(const std::string& workspaceName);

// Reads the menu afresh and presses the item of a workspace entry; true when the press
// succeeded. Runs on the window activator's queue.
bool pressFreshMenuItem(const WindowModel& window);

}  // namespace vorsett
