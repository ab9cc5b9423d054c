// The per-application settings of AppSettings: application keys, collapsed
// applications, grouping and tab presentation.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/BoundedJson.h"
#include "platform/Hashing.h"
#include "platform/Strings.h"
#include "platform/Text.h"
#include "settings/AppSettings.h"

namespace vorsett {

namespace {

// A member that is missing or null reads as absent, as an optional field.
const nlohmann::json* optionalMember(const nlohmann::json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

template <class Enum, std::size_t N>
std::optional<Enum> enumFromRawValue(std::string_view raw, const Enum (&cases)[N]) {
    for (Enum value : cases) {
        if (raw == rawValue(value)) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<AppSettings::ApplicationGrouping> groupingFromRawValue(std::string_view raw) {
    using Grouping = AppSettings::ApplicationGrouping;
    static const Grouping cases[] = {Grouping::separate, Grouping::grouped};
    return enumFromRawValue(raw, cases);
}

std::optional<AppSettings::EligibleWindowTabPresentation> presentationFromRawValue(
    std::string_view raw) {
    using Presentation = AppSettings::EligibleWindowTabPresentation;
    static const Presentation cases[] = {Presentation::separate, Presentation::nested};
    return enumFromRawValue(raw, cases);
}

// The parsed JSON text of a data blob; a discarded value when there is none
// or it is not JSON.
nlohmann::json storedJSON(const UserDefaults& defaults, std::string_view key) {
    std::optional<Data> data = defaults.dataForKey(key);
    if (!data) {
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return parseBoundedJson(stringFromData(*data));
}

// Stores `json` as UTF-8 text, or removes the key when it cannot be encoded
// (text that is not valid UTF-8), so that no stale value stays behind.
void storeJSON(UserDefaults& defaults, std::string_view key, const nlohmann::json& json) {
    try {
        defaults.set(key, dataFromString(json.dump()));
    } catch (const nlohmann::json::exception&) {
        defaults.remove(key);
    }
}

// Decodes an array whose every element must decode; one bad element makes the
// whole list unreadable.
template <class Element>
std::vector<Element> decodedList(const nlohmann::json& json) {
    if (!json.is_array()) {
        return {};
    }
    std::vector<Element> list;
    for (const nlohmann::json& item : json) {
        std::optional<Element> element = Element::fromJSON(item);
        if (!element) {
            return {};
        }
        list.push_back(std::move(*element));
    }
    return list;
}

template <class Element>
nlohmann::json encodedList(const std::vector<Element>& list) {
    nlohmann::json array = nlohmann::json::array();
    for (const Element& element : list) {
        array.push_back(element.toJSON());
    }
    return array;
}

}  // namespace

std::string_view rawValue(AppSettings::ApplicationGrouping grouping) {
    return grouping == AppSettings::ApplicationGrouping::grouped ? "grouped" : "separate";
}

std::string_view rawValue(AppSettings::EligibleWindowTabPresentation presentation) {
    return presentation == AppSettings::EligibleWindowTabPresentation::nested ? "nested"
                                                                              : "separate";
}

std::string_view rawValue(AppSettings::ApplicationLevel level) {
    switch (level) {
        case AppSettings::ApplicationLevel::windows:
            return "windows";
        case AppSettings::ApplicationLevel::tabs:
            return "tabs";
        case AppSettings::ApplicationLevel::application:
            break;
    }
    return "application";
}

// Records --------------------------------------------------------------------------

nlohmann::json AppSettings::CollapsedApplication::toJSON() const {
    nlohmann::json json{{"bundleIdentifier", bundleIdentifier}, {"name", name}};
    if (path) {
        json["path"] = *path;
    }
    return json;
}

std::optional<AppSettings::CollapsedApplication> AppSettings::CollapsedApplication::fromJSON(
    const nlohmann::json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto bundleIdentifier = json.find("bundleIdentifier");
    auto name = json.find("name");
    if (bundleIdentifier == json.end() || !bundleIdentifier->is_string() || name == json.end() ||
        !name->is_string()) {
        return std::nullopt;
    }
    CollapsedApplication application{bundleIdentifier->get<std::string>(), name->get<std::string>(),
                                     std::nullopt};
    if (const nlohmann::json* path = optionalMember(json, "path")) {
        if (!path->is_string()) {
            return std::nullopt;
        }
        application.path = path->get<std::string>();
    }
    return application;
}

nlohmann::json AppSettings::ApplicationKey::toJSON() const {
    nlohmann::json json{{"application", application.toJSON()}};
    if (key) {
        json["key"] = key->toJSON();
    }
    return json;
}

std::optional<AppSettings::ApplicationKey> AppSettings::ApplicationKey::fromJSON(
    const nlohmann::json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    auto application = json.find("application");
    if (application == json.end()) {
        return std::nullopt;
    }
    std::optional<CollapsedApplication> decodedApplication =
        CollapsedApplication::fromJSON(*application);
    if (!decodedApplication) {
        return std::nullopt;
    }
    ApplicationKey entry{std::move(*decodedApplication), std::nullopt};
    if (const nlohmann::json* key = optionalMember(json, "key")) {
        entry.key = KeyboardShortcut::fromJSON(*key);
        if (!entry.key) {
            return std::nullopt;
        }
    }
    return entry;
}

nlohmann::json AppSettings::ApplicationPreferences::toJSON() const {
    nlohmann::json json = nlohmann::json::object();
    if (applicationGrouping) {
        json["applicationGrouping"] = rawValue(*applicationGrouping);
    }
    if (eligibleWindowTabPresentation) {
        json["eligibleWindowTabPresentation"] = rawValue(*eligibleWindowTabPresentation);
    }
    return json;
}

std::optional<AppSettings::ApplicationPreferences> AppSettings::ApplicationPreferences::fromJSON(
    const nlohmann::json& json) {
    if (!json.is_object()) {
        return std::nullopt;
    }
    ApplicationPreferences preferences;
    if (const nlohmann::json* grouping = optionalMember(json, "applicationGrouping")) {
        if (!grouping->is_string()) {
            return std::nullopt;
        }
        preferences.applicationGrouping = groupingFromRawValue(grouping->get<std::string>());
        if (!preferences.applicationGrouping) {
            return std::nullopt;
        }
    }
    if (const nlohmann::json* presentation =
            optionalMember(json, "eligibleWindowTabPresentation")) {
        if (!presentation->is_string()) {
            return std::nullopt;
        }
        preferences.eligibleWindowTabPresentation =
            presentationFromRawValue(presentation->get<std::string>());
        if (!preferences.eligibleWindowTabPresentation) {
            return std::nullopt;
        }
    }
    return preferences;
}

// Application level ---------------------------------------------------------------------

AppSettings::ApplicationLevel AppSettings::applicationLevel(
    bool grouped, EligibleWindowTabPresentation tabPresentation) {
    if (grouped) {
        return ApplicationLevel::application;
    }
    return tabPresentation == EligibleWindowTabPresentation::nested ? ApplicationLevel::windows
                                                                    : ApplicationLevel::tabs;
}

std::optional<AppSettings::ApplicationLevel> AppSettings::applicationLevelFromRawValue(
    std::string_view raw) {
    static const ApplicationLevel cases[] = {ApplicationLevel::application,
                                             ApplicationLevel::windows, ApplicationLevel::tabs};
    return enumFromRawValue(raw, cases);
}

std::string AppSettings::localizedTitle(ApplicationLevel level) {
    return localizedString("application_level_" + std::string(rawValue(level)));
}

// Application keys -------------------------------------------------------------------------

std::vector<AppSettings::ApplicationKey> AppSettings::applicationKeys() const {
    std::vector<ApplicationKey> stored =
        decodedList<ApplicationKey>(storedJSON(*defaults_, Key::applicationKeys));
    // While the numbered shortcuts are on, the digit keys belong to them.
    bool allowsDigits = !defaults_->boolForKey(Key::numberedShortcutsEnabled);
    std::set<std::string> seenApplications;
    std::set<std::int64_t> takenKeyCodes;
    std::vector<ApplicationKey> normalised;
    for (ApplicationKey& entry : stored) {
        if (!seenApplications.insert(entry.application.bundleIdentifier).second) {
            continue;
        }
        if (entry.key) {
            entry.key = KeyboardShortcut::fromStored(*entry.key);
        }
        if (entry.key) {
            bool allowed = KeyboardShortcut::isAllowedApplicationKey(
                allowsDigits, entry.key->keyCode, entry.key->modifierRawValue);
            if (allowed && takenKeyCodes.insert(entry.key->keyCode).second) {
                // The key survives.
            } else {
                entry.key.reset();
            }
        }
        normalised.push_back(std::move(entry));
    }
    return normalised;
}

void AppSettings::setApplicationKeys(const std::vector<ApplicationKey>& keys) {
    storeJSON(*defaults_, Key::applicationKeys, encodedList(keys));
}

std::map<std::int64_t, std::string> AppSettings::applicationBundleIdentifiersByKeyCode() const {
    std::map<std::int64_t, std::string> byKeyCode;
    for (const ApplicationKey& entry : applicationKeys()) {
        if (entry.key) {
            byKeyCode.emplace(entry.key->keyCode, entry.application.bundleIdentifier);
        }
    }
    return byKeyCode;
}

void AppSettings::addApplicationKey(const CollapsedApplication& application) {
    std::vector<ApplicationKey> keys = applicationKeys();
    bool present = std::any_of(keys.begin(), keys.end(), [&](const ApplicationKey& entry) {
        return entry.application.bundleIdentifier == application.bundleIdentifier;
    });
    if (present) {
        return;
    }
    keys.push_back(ApplicationKey{application, std::nullopt});
    setApplicationKeys(keys);
}

void AppSettings::setApplicationKey(const std::optional<KeyboardShortcut>& key,
                                    const std::string& bundleIdentifier) {
    std::vector<ApplicationKey> keys = applicationKeys();
    for (ApplicationKey& entry : keys) {
        if (entry.application.bundleIdentifier == bundleIdentifier) {
            entry.key = key;
        }
    }
    setApplicationKeys(keys);
}

void AppSettings::removeApplicationKey(const std::string& bundleIdentifier) {
    std::vector<ApplicationKey> keys = applicationKeys();
    std::erase_if(keys, [&](const ApplicationKey& entry) {
        return entry.application.bundleIdentifier == bundleIdentifier;
    });
    setApplicationKeys(keys);
}

std::optional<KeyboardShortcut> AppSettings::effectiveRowsCycleKey() const {
    std::optional<KeyboardShortcut> rowsKey = rowsCycleKey();
    if (!rowsKey) {
        return std::nullopt;
    }
    std::vector<KeyboardShortcut> others = openingShortcuts();
    for (const ApplicationKey& entry : applicationKeys()) {
        if (entry.key) {
            others.push_back(*entry.key);
        }
    }
    if (std::optional<KeyboardShortcut> toggle = groupToggleKey()) {
        others.push_back(*toggle);
    }
    for (const KeyboardShortcut& other : others) {
        if (other.keyCode == rowsKey->keyCode) {
            return std::nullopt;
        }
    }
    return rowsKey;
}

// Collapsed applications and grouping ------------------------------------------------------

std::vector<AppSettings::CollapsedApplication> AppSettings::collapsedApplications() const {
    return decodedList<CollapsedApplication>(storedJSON(*defaults_, Key::collapsedApplications));
}

void AppSettings::setCollapsedApplications(std::vector<CollapsedApplication> applications) {
    // Stable, so that applications of the same name keep their given order.
    std::stable_sort(applications.begin(), applications.end(),
                     [](const CollapsedApplication& a, const CollapsedApplication& b) {
                         return localizedStandardLess(a.name, b.name);
                     });
    storeJSON(*defaults_, Key::collapsedApplications, encodedList(applications));
}

void AppSettings::removeCollapsedApplication(const std::string& bundleIdentifier) {
    std::vector<CollapsedApplication> applications = collapsedApplications();
    std::erase_if(applications, [&](const CollapsedApplication& application) {
        return application.bundleIdentifier == bundleIdentifier;
    });
    setCollapsedApplications(std::move(applications));
}

std::map<std::string, AppSettings::ApplicationPreferences> AppSettings::applicationPreferences()
    const {
    nlohmann::json json = storedJSON(*defaults_, Key::applicationPreferences);
    if (!json.is_object()) {
        return {};
    }
    std::map<std::string, ApplicationPreferences> map;
    for (const auto& [bundleIdentifier, value] : json.items()) {
        std::optional<ApplicationPreferences> preferences = ApplicationPreferences::fromJSON(value);
        if (!preferences) {
            return {};
        }
        map.emplace(bundleIdentifier, *preferences);
    }
    return map;
}

void AppSettings::storeApplicationPreferences(
    const std::map<std::string, ApplicationPreferences>& map) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [bundleIdentifier, preferences] : map) {
        // An entry with nothing in it is never written.
        if (!preferences.isEmpty()) {
            json[bundleIdentifier] = preferences.toJSON();
        }
    }
    storeJSON(*defaults_, Key::applicationPreferences, json);
}

std::set<std::string> AppSettings::groupedApplicationBundleIdentifiers() const {
    std::set<std::string> grouped;
    for (const CollapsedApplication& application : collapsedApplications()) {
        grouped.insert(application.bundleIdentifier);
    }
    for (const auto& [bundleIdentifier, preferences] : applicationPreferences()) {
        if (preferences.applicationGrouping == ApplicationGrouping::grouped) {
            grouped.insert(bundleIdentifier);
        }
    }
    return grouped;
}

bool AppSettings::isApplicationGrouped(const std::string& bundleIdentifier) const {
    return groupedApplicationBundleIdentifiers().count(bundleIdentifier) != 0;
}

void AppSettings::setApplicationGrouped(const CollapsedApplication& application, bool grouped) {
    std::vector<CollapsedApplication> applications = collapsedApplications();
    std::erase_if(applications, [&](const CollapsedApplication& entry) {
        return entry.bundleIdentifier == application.bundleIdentifier;
    });
    if (grouped) {
        applications.push_back(application);
    }
    setCollapsedApplications(std::move(applications));
    updateApplicationGrouping(
        grouped ? ApplicationGrouping::grouped : ApplicationGrouping::separate,
        application.bundleIdentifier);
}

void AppSettings::updateApplicationGrouping(ApplicationGrouping grouping,
                                            const std::string& bundleIdentifier) {
    setApplicationGrouping(grouping, bundleIdentifier);
    if (grouping == ApplicationGrouping::separate) {
        removeCollapsedApplication(bundleIdentifier);
    }
}

void AppSettings::setApplicationGrouping(ApplicationGrouping grouping,
                                         const std::string& bundleIdentifier) {
    std::map<std::string, ApplicationPreferences> map = applicationPreferences();
    map[bundleIdentifier].applicationGrouping = grouping;
    storeApplicationPreferences(map);
}

void AppSettings::clearApplicationGrouping(const std::string& bundleIdentifier) {
    std::map<std::string, ApplicationPreferences> map = applicationPreferences();
    auto found = map.find(bundleIdentifier);
    if (found != map.end() && found->second.eligibleWindowTabPresentation) {
        found->second.applicationGrouping.reset();
    } else if (found != map.end()) {
        map.erase(found);
    }
    storeApplicationPreferences(map);
}

void AppSettings::removeApplicationGrouping(const std::string& bundleIdentifier) {
    clearApplicationGrouping(bundleIdentifier);
    removeCollapsedApplication(bundleIdentifier);
}

// Tab presentation ----------------------------------------------------------------------------

void AppSettings::setEligibleWindowTabPresentation(EligibleWindowTabPresentation presentation,
                                                   const std::string& bundleIdentifier) {
    std::map<std::string, ApplicationPreferences> map = applicationPreferences();
    map[bundleIdentifier].eligibleWindowTabPresentation = presentation;
    storeApplicationPreferences(map);
}

void AppSettings::clearEligibleWindowTabPresentation(const std::string& bundleIdentifier) {
    std::map<std::string, ApplicationPreferences> map = applicationPreferences();
    auto found = map.find(bundleIdentifier);
    if (found != map.end() && found->second.applicationGrouping) {
        found->second.eligibleWindowTabPresentation.reset();
    } else if (found != map.end()) {
        map.erase(found);
    }
    storeApplicationPreferences(map);
}

AppSettings::EligibleWindowTabPresentation AppSettings::eligibleWindowTabPresentation(
    const std::string& bundleIdentifier) const {
    std::map<std::string, ApplicationPreferences> map = applicationPreferences();
    auto found = map.find(bundleIdentifier);
    if (found != map.end() && found->second.eligibleWindowTabPresentation) {
        return *found->second.eligibleWindowTabPresentation;
    }
    return defaultEligibleWindowTabPresentation(bundleIdentifier);
}

AppSettings::EligibleWindowTabPresentation AppSettings::defaultEligibleWindowTabPresentation(
    std::string_view bundleIdentifier) {
    // The file manager and the IntelliJ-family editors show tabs that users
    // think of as places of their own.
    std::string lowered = lowercased(bundleIdentifier);
    if (lowered == "com.apple.finder" || lowered == "com.jetbrains.intellij" ||
        lowered.starts_with("com.jetbrains.intellij.")) {
        return EligibleWindowTabPresentation::separate;
    }
    return EligibleWindowTabPresentation::nested;
}

// Reset of one application -------------------------------------------------------------------

void AppSettings::resetApplicationSettings(const std::string& bundleIdentifier) {
    removeApplicationGrouping(bundleIdentifier);
    clearEligibleWindowTabPresentation(bundleIdentifier);
    if (bundleIdentifier == "com.tinyspeck.slackmacgap") {
        defaults_->set(Key::splitsSlackByWorkspace, false);
        defaults_->set(Key::showsSlackWorkspaceIcons, true);
    } else if (bundleIdentifier == "com.hnc.Discord") {
        defaults_->set(Key::splitsDiscordByServer, false);
        defaults_->set(Key::showsDiscordServerIcons, true);
    } else if (bundleIdentifier == "com.apple.Safari") {
        defaults_->set(Key::splitsSafariByProfile, false);
        defaults_->set(Key::showsSafariProfileIcons, true);
    }
}

}  // namespace vorsett

std::size_t std::hash<vorsett::AppSettings::CollapsedApplication>::operator()(
    const vorsett::AppSettings::CollapsedApplication& app) const noexcept {
    std::size_t seed = std::hash<std::string>{}(app.bundleIdentifier);
    vorsett::combineHash(seed, std::hash<std::string>{}(app.name));
    vorsett::combineHash(seed, app.path ? std::hash<std::string>{}(*app.path) + 1 : 0);
    return seed;
}
