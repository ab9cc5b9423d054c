#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Discord's bundle identifier; its windows are split into one entry per chat server.
inline constexpr const char* discordBundleIdentifier = WindowModel::discordBundleIdentifier;

// The host of Discord's web content; the web area's address names the server shown.
inline constexpr const char* discordWebHost = "discord.com";

// How long one element of a Discord window's page may take to answer a single read, in
// seconds: the sidebar is read element by element within a short budget.
inline constexpr float discordElementTimeout = 0.005f;

// Which server a Discord window shows, worked out from its address and title.
struct DiscordServerSelection {
    std::vector<std::string> serverNames;
    // Absent on pages of no server (the direct messages).
    std::optional<std::string> selectedServerName;
    // The part of the title in front of the server's name (the channel), trimmed.
    std::optional<std::string> channelTitle;

    friend bool operator==(const DiscordServerSelection&, const DiscordServerSelection&) = default;
};

// The servers of a Discord window's sidebar, top to bottom. A list as read has 1 to 100
// items with distinct non-blank names and distinct keys.
struct DiscordServerList {
    struct Item {
        // Exactly as the sidebar shows it, surrounding white space kept.
        std::string name;
        // The pressable group that selects the server.
        AXElement element;

        // Identifies the server within one run: the identifier of its window entry and the
        // key of its icon.
        uint64_t key() const;
    };

    std::vector<Item> items;
    AXElement windowElement;
    AXElement webElement;
    std::optional<AXElement> iconContainerElement;

    // The selected-server rule over the items' names.
    std::optional<DiscordServerSelection> selectedServer(const std::optional<std::string>& url,
                                                         const std::string& title) const {
        return selectedServer(names(items), url, title);
    }
    static std::optional<DiscordServerSelection> selectedServer(
        const std::vector<std::string>& names, const std::optional<std::string>& url,
        const std::string& title);
    // Reads the web area's address and applies the rule.
    static std::optional<DiscordServerSelection> readSelectedServer(const std::string& title,
                                                                    const std::vector<Item>& items,
                                                                    const AXElement& webElement);

    // One window-level entry per server of a Discord window, the server shown first; absent
    // when the window is not split.
    static std::optional<std::vector<WindowModel>> serverWindows(
        const WindowModel& window, const std::vector<Item>& items, const AXElement& windowElement,
        const DiscordServerSelection& selection,
        const std::map<std::string, std::string>& serverDetails,
        const std::map<uint64_t, std::shared_ptr<const Image>>& icons, bool splitsByServer);
    // The button of a server entry in a freshly read list, when the entry still matches it.
    static std::optional<AXElement> serverItemElement(const WindowModel& entry,
                                                      const std::vector<Item>& items,
                                                      const AXElement& windowElement);

    static std::vector<std::string> names(const std::vector<Item>& items);
};

// Reads the server sidebar of a Discord process through the accessibility interface, within
// a fixed time budget, giving up as soon as `canContinue` answers false.
namespace DiscordServerReader {
// What one read found. Without a list, `answered` tells whether the application answered
// every question in time: a read that ran out of time or was stopped knows nothing of the
// sidebar, while an answered one found that there is none to read. `answers` counts the
// questions that were answered, so that a caller reading again sees whether it gets further.
struct Outcome {
    std::optional<DiscordServerList> list;
    bool answered = true;
    std::size_t answers = 0;
};
// Seconds one read may take, unless the caller gives it more.
inline constexpr double readBudget = 0.075;
Outcome read(ProcessIdentifier processIdentifier, const std::optional<AXElement>& window,
             const std::function<bool()>& canContinue, double budget = readBudget);
std::optional<DiscordServerList> readServerList(ProcessIdentifier processIdentifier,
                                                const std::optional<AXElement>& window,
                                                const std::function<bool()>& canContinue);
}  // namespace DiscordServerReader

// Switches the Discord window of a server entry to that server and waits until the window
// shows it; false when the entry no longer matches the sidebar, the press fails, the window
// does not show the server in time, or `canContinue` turns false. Runs on the window
// activator's queue.
bool activateDiscordServer(const WindowModel& entry, const std::function<bool()>& canContinue);

}  // namespace vorsett
