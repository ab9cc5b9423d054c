#include "integrations/SafariProfiles.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

#include "integrations/IntegrationAttributeReaders.h"
#include "platform/Installed.h"

namespace vorsett {

namespace {

constexpr float menuTimeout = 0.05f;
constexpr float windowTimeout = 0.005f;
constexpr std::string_view pickerPrefix = "TabGroupPickerButton";

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Decodes percent escapes; absent when an escape is malformed.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded.push_back(text[index]);
            continue;
        }
        if (index + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[index + 1]);
        const int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        decoded.push_back(static_cast<char>(high * 16 + low));
        index += 2;
    }
    return decoded;
}

std::string stringAttribute(const AXElement& element, const char* attribute, float timeout) {
    return accessibilityStringAttribute(element, attribute, timeout).value_or("");
}

std::vector<AXElement> children(const AXElement& element, float timeout) {
    return accessibilityElementsAttribute(element, "AXChildren", timeout)
        .value_or(std::vector<AXElement>{});
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::optional<std::map<std::string, std::string>> safariQueryItems(const std::string& identifier) {
    // The identifier is read as the address "x:<identifier>" with its spaces escaped.
    std::string address;
    for (char c : identifier) {
        if (c == ' ') {
            address += "%20";
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return std::nullopt;
        } else {
            address.push_back(c);
        }
    }
    std::string_view text(address);
    if (std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        text = text.substr(0, hash);
    }
    const std::size_t question = text.find('?');
    if (question == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view query = text.substr(question + 1);
    std::map<std::string, std::string> items;
    if (query.empty()) {
        return items;
    }
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        std::string_view item = query.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t equals = item.find('=');
        std::string_view rawName = item.substr(0, equals);
        std::string_view rawValue =
            equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
        std::string name = percentDecoded(rawName).value_or(std::string(rawName));
        std::string value = percentDecoded(rawValue).value_or(std::string(rawValue));
        items.emplace(std::move(name), std::move(value));  // the first of a name wins
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return items;
}

std::vector<std::string> safariProfileNamesFromMenuIdentifiers(
    const std::vector<std::string>& identifiers) {
    std::vector<std::string> names;
    for (const std::string& identifier : identifiers) {
        std::optional<std::map<std::string, std::string>> items = safariQueryItems(identifier);
        if (!items || items->empty() || !items->contains("isDefaultProfile")) {
            continue;
        }
        std::string path = identifier.substr(0, identifier.find('?'));
        if (path.size() < 9 || !startsWith(path, "New") ||
            path.compare(path.size() - 6, 6, "Window") != 0) {
            continue;
        }
        std::string raw = path.substr(3, path.size() - 9);
        std::string name = percentDecoded(raw).value_or(raw);
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) {
            continue;
        }
        names.push_back(std::move(name));
    }
    if (names.size() < 2) {
        return {};
    }
    return names;
}

std::optional<SafariToolbarRead::Profile> SafariToolbarRead::profile() const {
    if (!pickerIdentifier) {
        return std::nullopt;
    }
    std::optional<std::map<std::string, std::string>> items = safariQueryItems(*pickerIdentifier);
    if (!items || items->empty()) {
        return std::nullopt;
    }
    auto name = items->find("Profile");
    if (name == items->end() || name->second.empty()) {
        return std::nullopt;
    }
    std::optional<std::string> symbol;
    if (auto icon = items->find("Icon"); icon != items->end() && !icon->second.empty()) {
        symbol = safariProfileSymbol(icon->second);
    }
    return Profile{name->second, symbol};
}

SafariProfileStorage SafariProfileStorage::transient() {
    return SafariProfileStorage{[] { return true; },
                                [] { return std::map<std::string, std::string>{}; },
                                [](const std::string&, const std::string&) {}};
}

SafariProfileStorage SafariProfileStorage::over(std::shared_ptr<AppSettings> settings) {
    return SafariProfileStorage{
        [settings] {
            return settings->defaults().boolForKey(AppSettings::Key::showsSafariProfileIcons);
        },
        [settings] { return settings->safariProfileSymbols(); },
        [settings](const std::string& profile, const std::string& symbol) {
            settings->setSafariProfileSymbol(symbol, profile);
        }};
}

std::optional<std::vector<std::string>> readSafariProfiles(ProcessIdentifier processIdentifier) {
    AXElement application = Installed<Accessibility>::get().applicationElement(processIdentifier);
    std::optional<AXElement> menuBar =
        accessibilityElementAttribute(application, "AXMenuBar", menuTimeout);
    if (!menuBar) {
        return std::nullopt;
    }
    std::vector<AXElement> items = children(*menuBar, menuTimeout);
    // The File menu's usual place first, then every item from the first.
    std::vector<AXElement> candidates;
    if (items.size() >= 3) {
        candidates.push_back(items[2]);
    }
    candidates.insert(candidates.end(), items.begin(), items.end());
    std::optional<AXElement> file;
    for (const AXElement& candidate : candidates) {
        std::vector<AXElement> menus = children(candidate, menuTimeout);
        if (menus.size() != 1) {
            continue;
        }
        if (stringAttribute(menus.front(), "AXIdentifier", menuTimeout) == "SafariFileMenu") {
            file = menus.front();
            break;
        }
    }
    if (!file) {
        return std::nullopt;
    }
    std::optional<AXElement> newWindowItem;
    for (const AXElement& item : children(*file, menuTimeout)) {
        if (stringAttribute(item, "AXIdentifier", menuTimeout) == "NewWindowSubmenuItem") {
            newWindowItem = item;
            break;
        }
    }
    if (!newWindowItem) {
        return std::nullopt;
    }
    std::optional<AXElement> submenu = accessibilityOnlyChild(*newWindowItem, menuTimeout);
    if (!submenu) {
        return std::nullopt;
    }
    std::vector<std::string> identifiers;
    for (const AXElement& item : children(*submenu, menuTimeout)) {
        identifiers.push_back(stringAttribute(item, "AXIdentifier", menuTimeout));
    }
    return safariProfileNamesFromMenuIdentifiers(identifiers);
}

std::optional<SafariToolbarRead> readSafariToolbar(const AXElement& window) {
    std::optional<AXElement> toolbar;
    for (const AXElement& child : children(window, windowTimeout)) {
        if (stringAttribute(child, "AXRole", windowTimeout) == "AXToolbar") {
            toolbar = child;
            break;
        }
    }
    if (!toolbar) {
        return std::nullopt;
    }
    SafariToolbarRead read;
    std::optional<std::vector<AXElement>> items =
        accessibilityElementsAttribute(*toolbar, "AXChildren", windowTimeout);
    if (!items) {
        return read;
    }
    for (const AXElement& item : *items) {
        std::string identifier = stringAttribute(item, "AXIdentifier", windowTimeout);
        if (!identifier.empty()) {
            // The buttons count only inside a group; at the top level only the picker does.
            if (startsWith(identifier, pickerPrefix)) {
                read.pickerIdentifier = identifier;
            }
            continue;
        }
        for (const AXElement& child : children(item, windowTimeout)) {
            std::string childIdentifier = stringAttribute(child, "AXIdentifier", windowTimeout);
            if (childIdentifier == "SidebarButton") {
                read.hasSidebarButton = true;
            } else if (childIdentifier == "NewTabGroupButton") {
                read.hasNewTabGroupButton = true;
            } else if (startsWith(childIdentifier, pickerPrefix)) {
                read.pickerIdentifier = childIdentifier;
            }
        }
    }
    return read;
}

bool isLockedSafariPrivateWindow(const AXElement& window) {
    std::optional<AXElement> group;
    for (const AXElement& child : children(window, windowTimeout)) {
        if (stringAttribute(child, "AXRole", windowTimeout) == "AXGroup") {
            group = child;
            break;
        }
    }
    if (!group) {
        return false;
    }
    std::set<std::string> identifiers;
    for (const AXElement& child : children(*group, windowTimeout)) {
        identifiers.insert(stringAttribute(child, "AXIdentifier", windowTimeout));
    }
    return identifiers.contains("lock.fill") && identifiers.contains("touchid");
}

std::optional<std::string> safariProfileSymbol(const std::string& iconName) {
    // The profile icons Safari offers that the program draws; any other name gives no
    // symbol rather than being looked up as a file.
    static constexpr std::array<std::string_view, 6> symbols{
        "archivebox", "briefcase", "briefcase.fill", "eye", "lock", "lock.fill",
    };
    if (std::find(symbols.begin(), symbols.end(), iconName) == symbols.end()) {
        return std::nullopt;
    }
    return iconName;
}

}  // namespace vorsett
