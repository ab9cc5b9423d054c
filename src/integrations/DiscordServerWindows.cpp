#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "integrations/DiscordServerList.h"
#include "integrations/IntegrationAttributeReaders.h"
#include "integrations/WebAddress.h"
#include "inventory/IdentifierHash.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

constexpr double activationConfirmationTime = 0.35;
constexpr double activationPollInterval = 0.01;
// How long the sidebar is read again while each read gets further than the one before, and
// how long a client that answers nothing more is given before the switch is given up. A
// client on a busy machine can get no time to answer for a second or more; the window is in
// front by then, and a newer switch stops the wait at once.
constexpr double serverListPatience = 5.0;
constexpr double serverListStallLimit = 2.0;

bool namesAreUsable(const std::vector<std::string>& names) {
    if (names.empty()) {
        return false;
    }
    std::set<std::string> seen;
    for (const std::string& name : names) {
        if (trimmingWhitespace(name).empty() || !seen.insert(name).second) {
            return false;
        }
    }
    return true;
}

// The sidebar of the window, read for a switch the user asked for. A busy client answers
// late and a busy machine makes every answer late; the desktop's port keeps an answer that
// came too late for the next read, so while the client is at work each read gets further
// than the one before. So the sidebar is read again, each time with twice the time, as long
// as the reads get further (up to `serverListPatience`), and given up once the client has
// answered nothing more for `serverListStallLimit`; a read the client answered in full
// decides at once. `canContinue` is asked between any two questions, so a newer switch stops
// the reading at once.
std::optional<DiscordServerList> readServerListPatiently(ProcessIdentifier processIdentifier,
                                                         const AXElement& window,
                                                         const std::function<bool()>& canContinue) {
    Runtime& clock = runtime();
    const double startedAt = clock.uptime();
    double budget = DiscordServerReader::readBudget;
    std::optional<std::size_t> previousAnswers;
    double furthestAt = startedAt;
    while (canContinue()) {
        DiscordServerReader::Outcome read =
            DiscordServerReader::read(processIdentifier, window, canContinue, budget);
        if (read.list || read.answered) {
            return std::move(read.list);
        }
        const double now = clock.uptime();
        if (!previousAnswers || read.answers > *previousAnswers) {
            furthestAt = now;
        }
        previousAnswers = read.answers;
        if (now - startedAt >= serverListPatience || now - furthestAt >= serverListStallLimit) {
            return std::nullopt;
        }
        budget = std::min(budget * 2, serverListPatience);
        // A client that refuses at once is not asked again without a pause.
        clock.sleep(activationPollInterval);
    }
    return std::nullopt;
}

// Why a switch to a server stopped short, for whoever reads the log (without the server's
// name: the log is no place for what the user's chats are called).
void logServerSwitchStop(const char* reason) {
    static const Logger log("WindowActivator");
    log.info(fmt::format("Discord's switch to a server stopped: {}", reason));
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

uint64_t DiscordServerList::Item::key() const {
    std::string text = name;
    text.push_back('\0');
    text += std::to_string(element.hashValue());
    return identifierHash(text);
}

std::vector<std::string> DiscordServerList::names(const std::vector<Item>& items) {
    std::vector<std::string> names;
    names.reserve(items.size());
    for (const Item& item : items) {
        names.push_back(item.name);
    }
    return names;
}

std::optional<DiscordServerSelection> DiscordServerList::selectedServer(
    const std::vector<std::string>& names, const std::optional<std::string>& url,
    const std::string& title) {
    if (!namesAreUsable(names) || !url) {
        return std::nullopt;
    }
    std::optional<WebAddress> address = WebAddress::parse(*url);
    if (!address || address->scheme != "https" || address->host != discordWebHost) {
        return std::nullopt;
    }
    std::vector<std::string> components = address->pathComponents();
    DiscordServerSelection noServer{names, std::nullopt, std::nullopt};
    if (components.empty() || components.front() != "channels") {
        return noServer;
    }
    if (components.size() == 1) {
        return std::nullopt;
    }
    if (components[1] == "@me") {
        return noServer;
    }
    if (!std::all_of(components[1].begin(), components[1].end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::optional<std::string> matched;
    std::size_t suffixLength = 0;
    for (const std::string& name : names) {
        const std::string suffix = " | " + name + " - Discord";
        if (endsWith(title, suffix)) {
            if (matched) {
                return std::nullopt;
            }
            matched = name;
            suffixLength = suffix.size();
        }
    }
    if (!matched) {
        return std::nullopt;
    }
    std::string channel = trimmingWhitespace(title.substr(0, title.size() - suffixLength));
    return DiscordServerSelection{names, matched,
                                  channel.empty() ? std::nullopt : std::optional(channel)};
}

std::optional<DiscordServerSelection> DiscordServerList::readSelectedServer(
    const std::string& title, const std::vector<Item>& items, const AXElement& webElement) {
    AXAttributeResult result = accessibilityAttribute(webElement, "AXURL", discordElementTimeout);
    const AXURL* url = result.succeeded() && result.value ? result.value->get<AXURL>() : nullptr;
    if (url == nullptr) {
        return std::nullopt;
    }
    return selectedServer(names(items), url->text, title);
}

std::optional<std::vector<WindowModel>> DiscordServerList::serverWindows(
    const WindowModel& window, const std::vector<Item>& items, const AXElement& windowElement,
    const DiscordServerSelection& selection,
    const std::map<std::string, std::string>& serverDetails,
    const std::map<uint64_t, std::shared_ptr<const Image>>& icons, bool splitsByServer) {
    if (!splitsByServer ||
        window.applicationBundleIdentifier != std::optional<std::string>(discordBundleIdentifier) ||
        window.destinationKind != WindowDestinationKind::window || !window.accessibilityElement ||
        !(*window.accessibilityElement == windowElement)) {
        return std::nullopt;
    }
    const std::vector<std::string> itemNames = names(items);
    if (!namesAreUsable(itemNames) || selection.serverNames != itemNames) {
        return std::nullopt;
    }
    if (selection.selectedServerName &&
        std::find(itemNames.begin(), itemNames.end(), *selection.selectedServerName) ==
            itemNames.end()) {
        return std::nullopt;
    }
    std::set<uint64_t> keys;
    for (const Item& item : items) {
        keys.insert(item.key());
    }
    if (keys.size() != items.size()) {
        return std::nullopt;
    }
    std::vector<std::size_t> order;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (items[index].name == selection.selectedServerName) {
            order.insert(order.begin(), index);
        } else {
            order.push_back(index);
        }
    }
    std::vector<WindowModel> entries;
    if (!selection.selectedServerName) {
        entries.push_back(window.withTitle(window.title, std::nullopt));
    }
    for (std::size_t index : order) {
        const Item& item = items[index];
        const bool isShown = item.name == selection.selectedServerName;
        std::optional<std::string> detail;
        if (isShown) {
            detail = selection.channelTitle;
        } else if (auto remembered = serverDetails.find(item.name);
                   remembered != serverDetails.end()) {
            detail = remembered->second;
        }
        const uint64_t key = item.key();
        WindowModel entry = window;
        entry.identity.accessibilityIdentifier = key;
        entry.accessibilityActionElement = item.element;
        entry.title = detail ? item.name + " - " + *detail : item.name;
        entry.collapsedWindowCount = 1;
        entry.destinationKind = WindowDestinationKind::windowLevelDestination;
        entry.parentIdentity.reset();
        entry.containerIdentity = window.identity;
        entry.childOrder = static_cast<int64_t>(index);
        entry.isFrontTab = false;
        entry.containerTitle = window.title;
        entry.allowsPreviewCapture = isShown && window.allowsPreviewCapture;
        entry.countsAsSeparateWindow = true;
        entry.activatesThroughMenuItem = false;
        entry.profile = WindowProfile{item.name, std::nullopt, false};
        entry.collapsedGroupTitle.reset();
        auto icon = icons.find(key);
        entry.workspaceIcon = icon != icons.end() ? icon->second : nullptr;
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::optional<AXElement> DiscordServerList::serverItemElement(const WindowModel& entry,
                                                              const std::vector<Item>& items,
                                                              const AXElement& windowElement) {
    if (!entry.accessibilityElement || !(*entry.accessibilityElement == windowElement) ||
        !entry.profile || !entry.accessibilityActionElement) {
        return std::nullopt;
    }
    const Item* match = nullptr;
    for (const Item& item : items) {
        if (item.name == entry.profile->name) {
            if (match != nullptr) {
                return std::nullopt;
            }
            match = &item;
        }
    }
    if (match == nullptr || entry.identity.accessibilityIdentifier != std::optional(match->key()) ||
        !(match->element == *entry.accessibilityActionElement)) {
        return std::nullopt;
    }
    return match->element;
}

bool activateDiscordServer(const WindowModel& entry, const std::function<bool()>& canContinue) {
    if (!canContinue()) {
        return false;
    }
    if (entry.applicationBundleIdentifier != std::optional<std::string>(discordBundleIdentifier) ||
        entry.destinationKind != WindowDestinationKind::windowLevelDestination ||
        !entry.countsAsSeparateWindow || !entry.profile || !entry.accessibilityElement) {
        return false;
    }
    const std::string& target = entry.profile->name;
    std::optional<DiscordServerList> list = readServerListPatiently(
        entry.identity.processIdentifier, *entry.accessibilityElement, canContinue);
    if (!list) {
        if (canContinue()) {
            logServerSwitchStop("its sidebar could not be read");
        }
        return false;
    }
    std::optional<AXElement> button =
        DiscordServerList::serverItemElement(entry, list->items, list->windowElement);
    if (!button || !canContinue()) {
        if (!button) {
            logServerSwitchStop("the server is no longer in the sidebar");
        }
        return false;
    }
    if (!performAccessibilityAction(*button, "AXPress", discordElementTimeout)) {
        logServerSwitchStop("the server's button did not answer the press");
        return false;
    }
    Runtime& clock = runtime();
    const double pressedAt = clock.uptime();
    if (!canContinue()) {
        return false;
    }
    const double deadline = pressedAt + activationConfirmationTime;
    for (;;) {
        if (std::optional<std::string> title = accessibilityStringAttribute(
                list->windowElement, "AXTitle", discordElementTimeout)) {
            std::optional<DiscordServerSelection> selection =
                DiscordServerList::readSelectedServer(*title, list->items, list->webElement);
            if (selection && selection->selectedServerName == std::optional(target)) {
                return true;
            }
        }
        if (!canContinue()) {
            return false;
        }
        clock.sleep(activationPollInterval);
        if (!canContinue()) {
            return false;
        }
        if (clock.uptime() >= deadline) {
            logServerSwitchStop("the client did not show the server in time");
            return false;
        }
    }
}

}  // namespace vorsett
