#include "integrations/SlackWorkspaceMenu.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "integrations/IntegrationAttributeReaders.h"
#include "inventory/IdentifierHash.h"
#include "platform/Installed.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

constexpr const char* titleSeparator = " - ";

std::vector<std::string> splitOnSeparator(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t found = text.find(titleSeparator, start);
        if (found == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + std::string_view(titleSeparator).size();
    }
}

bool isDecimalInteger(const std::string& text) {
    std::size_t start = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (start == text.size()) {
        return false;
    }
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Slack puts the number of unread items ("3 new items") between the workspace and its own
// name.
bool isUnreadCount(const std::string& part) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= part.size()) {
        std::size_t space = part.find(' ', start);
        std::string piece =
            part.substr(start, space == std::string::npos ? std::string::npos : space - start);
        if (!piece.empty()) {
            pieces.push_back(piece);
        }
        if (space == std::string::npos) {
            break;
        }
        start = space + 1;
    }
    return pieces.size() == 3 && isDecimalInteger(pieces[0]) && pieces[1] == "new" &&
           pieces[2] == "items";
}

// The menu's workspace names: trimmed, up to the first item without a name.
std::vector<std::string> workspaceNames(const std::vector<SlackWorkspaceMenu::Item>& items) {
    std::vector<std::string> names;
    for (const SlackWorkspaceMenu::Item& item : items) {
        std::string name = trimmingWhitespace(item.name);
        if (name.empty()) {
            break;
        }
        names.push_back(std::move(name));
    }
    return names;
}

struct ParsedTitle {
    std::string workspace;
    std::optional<std::string> rest;
};

std::optional<ParsedTitle> parseTitle(const std::string& title,
                                      const std::vector<std::string>& names) {
    std::vector<std::string> parts = splitOnSeparator(title);
    if (parts.size() < 2 || parts.back() != "Slack") {
        return std::nullopt;
    }
    parts.pop_back();
    if (isUnreadCount(parts.back())) {
        parts.pop_back();
        if (parts.empty()) {
            return std::nullopt;
        }
    }
    const std::string& workspace = parts.back();
    if (std::find(names.begin(), names.end(), workspace) == names.end()) {
        return std::nullopt;
    }
    ParsedTitle parsed{workspace, std::nullopt};
    parts.pop_back();
    std::string rest;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (index > 0) {
            rest += titleSeparator;
        }
        rest += parts[index];
    }
    rest = trimmingWhitespace(rest);
    // A leading "* " marks a channel with unread messages.
    if (rest.rfind("* ", 0) == 0) {
        rest.erase(0, 2);
    }
    if (!rest.empty()) {
        parsed.rest = std::move(rest);
    }
    return parsed;
}

// The menu an item opens. Some desktops give a menu-bar item, or an item with a submenu, its
// menu as its only child; on others (AT-SPI toolkits) the item is the menu itself and holds
// the menu's items directly.
std::optional<AXElement> menuOfItem(const AXElement& item, float timeout) {
    if (accessibilityStringAttribute(item, "AXRole", timeout) ==
        std::optional<std::string>("AXMenu")) {
        return item;
    }
    return accessibilityOnlyChild(item, timeout);
}

// The menu-bar item titled "File", scanned from the first item.
std::optional<AXElement> fileMenuByTitle(const std::vector<AXElement>& menuBarItems,
                                         float timeout) {
    for (const AXElement& item : menuBarItems) {
        if (accessibilityStringAttribute(item, "AXTitle", timeout) ==
            std::optional<std::string>("File")) {
            return menuOfItem(item, timeout);
        }
    }
    return std::nullopt;
}

std::optional<AXElement> workspaceSubmenu(const AXElement& file, float timeout) {
    std::vector<AXElement> items = accessibilityElementsAttribute(file, "AXChildren", timeout)
                                       .value_or(std::vector<AXElement>{});
    std::vector<AXElement> submenus;
    for (const AXElement& item : items) {
        if (auto submenu = menuOfItem(item, timeout)) {
            submenus.push_back(*submenu);
        }
    }
    if (submenus.size() == 1) {
        return submenus.front();
    }
    for (const AXElement& item : items) {
        if (accessibilityStringAttribute(item, "AXTitle", timeout) ==
            std::optional<std::string>("Workspace")) {
            return menuOfItem(item, timeout);
        }
    }
    return std::nullopt;
}

// The File menu. Where menu-bar items hold their menus (the desktop whose menu bar begins
// with the system's and the application's own menus), File is normally the third item and
// is taken without reading its title. Where the items are the menus themselves (toolkits on
// AT-SPI, where File comes first), and otherwise, it is found by its title.
std::optional<AXElement> fileMenu(const std::vector<AXElement>& menuBarItems, float timeout) {
    if (menuBarItems.size() >= 3 &&
        accessibilityStringAttribute(menuBarItems[2], "AXRole", timeout) !=
            std::optional<std::string>("AXMenu")) {
        if (auto menu = accessibilityOnlyChild(menuBarItems[2], timeout)) {
            return menu;
        }
    }
    return fileMenuByTitle(menuBarItems, timeout);
}

std::string entryTitle(const std::string& name, const SlackWorkspaceMenu::ActiveWorkspace& active,
                       const std::map<std::string, std::string>& rememberedTitles) {
    if (name == active.workspace && active.rest) {
        return name + titleSeparator + *active.rest;
    }
    if (auto remembered = rememberedTitles.find(name); remembered != rememberedTitles.end()) {
        return name + titleSeparator + remembered->second;
    }
    return name;
}

}  // namespace

uint64_t slackWorkspaceIdentifier(const std::string& workspaceName) {
    return identifierHash(workspaceName);
}

std::optional<SlackWorkspaceMenu> SlackWorkspaceMenu::read(ProcessIdentifier processIdentifier,
                                                           float timeout) {
    AXElement application = Installed<Accessibility>::get().applicationElement(processIdentifier);
    std::optional<AXElement> menuBar =
        accessibilityElementAttribute(application, "AXMenuBar", timeout);
    if (!menuBar) {
        return std::nullopt;
    }
    std::vector<AXElement> menuBarItems =
        accessibilityElementsAttribute(*menuBar, "AXChildren", timeout)
            .value_or(std::vector<AXElement>{});
    std::optional<AXElement> file = fileMenu(menuBarItems, timeout);
    if (!file) {
        return std::nullopt;
    }
    std::optional<AXElement> submenu = workspaceSubmenu(*file, timeout);
    if (!submenu) {
        return std::nullopt;
    }
    SlackWorkspaceMenu menu;
    bool hasName = false;
    for (const AXElement& element : accessibilityElementsAttribute(*submenu, "AXChildren", timeout)
                                        .value_or(std::vector<AXElement>{})) {
        std::string name = trimmingWhitespace(
            accessibilityStringAttribute(element, "AXTitle", timeout).value_or(""));
        hasName = hasName || !name.empty();
        menu.items.push_back(Item{std::move(name), element});
    }
    if (!hasName) {
        return std::nullopt;
    }
    return menu;
}

std::optional<SlackWorkspaceMenu::ActiveWorkspace> SlackWorkspaceMenu::activeWorkspace(
    const std::string& title, const std::optional<std::string>& lastActiveName,
    const std::vector<Item>& items) {
    std::vector<std::string> names = workspaceNames(items);
    if (names.empty()) {
        return std::nullopt;
    }
    if (std::optional<ParsedTitle> parsed = parseTitle(title, names)) {
        return ActiveWorkspace{std::move(names), std::move(parsed->workspace),
                               std::move(parsed->rest)};
    }
    if (lastActiveName && std::find(names.begin(), names.end(), *lastActiveName) != names.end()) {
        return ActiveWorkspace{std::move(names), *lastActiveName, std::nullopt};
    }
    return std::nullopt;
}

std::optional<std::vector<WindowModel>> SlackWorkspaceMenu::workspaceWindows(
    const WindowModel& window, const std::vector<Item>& items,
    const std::map<std::string, std::shared_ptr<const Image>>& icons,
    const std::optional<std::string>& lastActiveName,
    const std::map<std::string, std::string>& rememberedTitles, bool isEnabled) {
    if (!isEnabled ||
        window.applicationBundleIdentifier != std::optional<std::string>(slackBundleIdentifier) ||
        window.destinationKind != WindowDestinationKind::window) {
        return std::nullopt;
    }
    std::optional<ActiveWorkspace> active = activeWorkspace(window.title, lastActiveName, items);
    if (!active) {
        return std::nullopt;
    }
    std::map<std::string, AXElement> elements;
    for (const Item& item : items) {
        elements.emplace(item.name, item.element);  // the first item of a name wins
    }
    if (active->names.size() < 2 ||
        std::any_of(active->names.begin(), active->names.end(),
                    [&](const std::string& name) { return !elements.contains(name); })) {
        return std::nullopt;
    }
    std::vector<std::string> order{active->workspace};
    for (const std::string& name : active->names) {
        if (name != active->workspace) {
            order.push_back(name);
        }
    }
    std::vector<WindowModel> entries;
    // Two workspaces of the same name would share one identity; the first one stands for
    // both, as its menu item is the one a press finds.
    std::set<std::string> emitted;
    for (const std::string& name : order) {
        if (!emitted.insert(name).second) {
            continue;
        }
        WindowModel entry = window;
        entry.identity.accessibilityIdentifier = slackWorkspaceIdentifier(name);
        entry.accessibilityActionElement = elements.at(name);
        entry.title = entryTitle(name, *active, rememberedTitles);
        entry.collapsedWindowCount = 1;
        entry.destinationKind = WindowDestinationKind::windowLevelDestination;
        entry.parentIdentity.reset();
        entry.containerIdentity = window.identity;
        auto position = std::find(active->names.begin(), active->names.end(), name);
        entry.childOrder = std::optional<int64_t>(position - active->names.begin());
        entry.isFrontTab = false;
        entry.containerTitle = window.title;
        entry.allowsPreviewCapture = name == active->workspace;
        entry.countsAsSeparateWindow = true;
        entry.activatesThroughMenuItem = true;
        entry.profile.reset();
        entry.collapsedGroupTitle.reset();
        auto icon = icons.find(name);
        entry.workspaceIcon = icon != icons.end() ? icon->second : nullptr;
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool pressFreshMenuItem(const WindowModel& window) {
    constexpr float timeout = 0.25f;
    if (window.applicationBundleIdentifier != std::optional<std::string>(slackBundleIdentifier) ||
        !window.identity.accessibilityIdentifier) {
        return false;
    }
    std::optional<SlackWorkspaceMenu> menu =
        SlackWorkspaceMenu::read(window.identity.processIdentifier, timeout);
    if (!menu) {
        return false;
    }
    for (const SlackWorkspaceMenu::Item& item : menu->items) {
        if (slackWorkspaceIdentifier(item.name) == *window.identity.accessibilityIdentifier) {
            return performAccessibilityAction(item.element, "AXPress", timeout);
        }
    }
    return false;
}

}  // namespace vorsett
