#include "settings/AppSettings.h"

#include <nlohmann/json.hpp>

namespace vorsett {

namespace {

// The JSON text of a shortcut as a blob; an empty blob when it cannot be
// encoded, which every read treats as undecodable.
Data shortcutData(const KeyboardShortcut& shortcut) {
    std::optional<std::string> text = shortcut.encoded();
    return text ? dataFromString(*text) : Data{};
}

bool isAllowedOverlayShortcut(const KeyboardShortcut& shortcut) {
    return KeyboardShortcut::isAllowedOverlayKey(shortcut.keyCode, shortcut.modifierRawValue);
}

std::string_view densityRawValue(Density density) {
    return density == Density::comfortable ? "comfortable" : "compact";
}

}  // namespace

// Enumerations -----------------------------------------------------------------

std::string_view rawValue(AppSettings::OverlayAppearance appearance) {
    switch (appearance) {
        case AppSettings::OverlayAppearance::light:
            return "light";
        case AppSettings::OverlayAppearance::dark:
            return "dark";
        case AppSettings::OverlayAppearance::system:
            break;
    }
    return "system";
}

std::string_view rawValue(AppSettings::DisplayVisibility visibility) {
    switch (visibility) {
        case AppSettings::DisplayVisibility::focusedDisplay:
            return "focusedDisplay";
        case AppSettings::DisplayVisibility::mainDisplay:
            return "mainDisplay";
        case AppSettings::DisplayVisibility::followMouseCursor:
            return "followMouseCursor";
        case AppSettings::DisplayVisibility::allDisplays:
            break;
    }
    return "allDisplays";
}

std::optional<AppSettings::DisplayVisibility> AppSettings::displayVisibilityFromRawValue(
    std::string_view raw) {
    for (DisplayVisibility visibility :
         {DisplayVisibility::allDisplays, DisplayVisibility::focusedDisplay,
          DisplayVisibility::mainDisplay, DisplayVisibility::followMouseCursor}) {
        if (raw == rawValue(visibility)) {
            return visibility;
        }
    }
    return std::nullopt;
}

// Construction -------------------------------------------------------------------

KeyboardShortcut AppSettings::defaultForwardShortcut() {
    return KeyboardShortcut(48, ModifierFlags::command, "\u21E5");
}

KeyboardShortcut AppSettings::defaultReverseShortcut() {
    return KeyboardShortcut(48, ModifierFlags::command | ModifierFlags::shift, "\u21E5");
}

KeyboardShortcut AppSettings::defaultCurrentApplicationShortcut() {
    // The key left of 1 on an ANSI keyboard, which types the grave accent.
    return KeyboardShortcut(50, ModifierFlags::command, "`");
}

KeyboardShortcut AppSettings::defaultRowsCycleKey() {
    return KeyboardShortcut(15, 0, "R");
}

AppSettings::AppSettings(std::shared_ptr<UserDefaults> defaults) : defaults_(std::move(defaults)) {
    defaults_->registerDefaults(DefaultsDictionary{
        {std::string(Key::completedWelcome), false},
        {std::string(Key::previewsEnabled), true},
        {std::string(Key::tabVisitPreviewsEnabled), true},
        {std::string(Key::launchAtLogin), true},
        {std::string(Key::density), "compact"},
        {std::string(Key::overlayAppearance), "system"},
        {std::string(Key::overlayTheme), "mist"},
        {std::string(Key::screenRecordingRelaunchPending), false},
        {std::string(Key::welcomeRelaunchPending), false},
        {std::string(Key::settingsRelaunchPending), false},
        {std::string(Key::forwardShortcut), shortcutData(defaultForwardShortcut())},
        {std::string(Key::reverseShortcut), shortcutData(defaultReverseShortcut())},
        {std::string(Key::currentApplicationShortcut),
         shortcutData(defaultCurrentApplicationShortcut())},
        {std::string(Key::rowsCycleKey), shortcutData(defaultRowsCycleKey())},
        {std::string(Key::numberedShortcutsEnabled), true},
        {std::string(Key::showMenuBarIcon), false},
        {std::string(Key::asksApplicationsForTabs), false},
        {std::string(Key::displayVisibility), "allDisplays"},
        {std::string(Key::groupsNonVisibleTargets), true},
        {std::string(Key::splitsSlackByWorkspace), false},
        {std::string(Key::splitsDiscordByServer), false},
        {std::string(Key::showsDiscordServerIcons), true},
        {std::string(Key::showsSlackWorkspaceIcons), true},
        {std::string(Key::splitsSafariByProfile), false},
        {std::string(Key::showsSafariProfileIcons), true},
    });
}

// Enumerated settings ------------------------------------------------------------

AppSettings::Density AppSettings::density() const {
    return defaults_->stringForKey(Key::density) == "comfortable" ? Density::comfortable
                                                                  : Density::compact;
}

AppSettings::OverlayAppearance AppSettings::overlayAppearance() const {
    std::optional<std::string> raw = defaults_->stringForKey(Key::overlayAppearance);
    if (raw == "light") {
        return OverlayAppearance::light;
    }
    if (raw == "dark") {
        return OverlayAppearance::dark;
    }
    return OverlayAppearance::system;
}

OverlayTheme AppSettings::overlayTheme() const {
    return defaults_->stringForKey(Key::overlayTheme) == "native" ? OverlayTheme::native
                                                                  : OverlayTheme::mist;
}

AppSettings::DisplayVisibility AppSettings::displayVisibility() const {
    std::optional<std::string> raw = defaults_->stringForKey(Key::displayVisibility);
    if (!raw) {
        return DisplayVisibility::allDisplays;
    }
    return displayVisibilityFromRawValue(*raw).value_or(DisplayVisibility::allDisplays);
}

void AppSettings::setDisplayVisibility(DisplayVisibility visibility) {
    defaults_->set(Key::displayVisibility, rawValue(visibility));
}

// Shortcuts ------------------------------------------------------------------------

std::optional<KeyboardShortcut> AppSettings::storedShortcut(
    std::string_view key, const std::function<bool(const KeyboardShortcut&)>& rule) const {
    std::optional<Data> data = defaults_->dataForKey(key);
    if (!data) {
        return std::nullopt;
    }
    // An empty blob does not decode: that is how a shortcut is switched off.
    std::optional<KeyboardShortcut> shortcut = KeyboardShortcut::decode(stringFromData(*data));
    if (shortcut) {
        shortcut = KeyboardShortcut::fromStored(*shortcut);
    }
    if (!shortcut || !rule(*shortcut)) {
        return std::nullopt;
    }
    return shortcut;
}

void AppSettings::storeShortcut(std::string_view key, const KeyboardShortcut& shortcut) {
    defaults_->set(key, shortcutData(shortcut));
}

KeyboardShortcut AppSettings::forwardShortcut() const {
    return storedShortcut(Key::forwardShortcut, KeyboardShortcut::isValidOpeningShortcut)
        .value_or(defaultForwardShortcut());
}

void AppSettings::setForwardShortcut(const KeyboardShortcut& shortcut) {
    storeShortcut(Key::forwardShortcut, shortcut);
}

KeyboardShortcut AppSettings::reverseShortcut() const {
    return storedShortcut(Key::reverseShortcut, KeyboardShortcut::isValidOpeningShortcut)
        .value_or(defaultReverseShortcut());
}

void AppSettings::setReverseShortcut(const KeyboardShortcut& shortcut) {
    storeShortcut(Key::reverseShortcut, shortcut);
}

std::optional<KeyboardShortcut> AppSettings::searchShortcut() const {
    return storedShortcut(Key::searchShortcut, KeyboardShortcut::isValidOpeningShortcut);
}

void AppSettings::setSearchShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    if (shortcut) {
        storeShortcut(Key::searchShortcut, *shortcut);
    } else {
        defaults_->remove(Key::searchShortcut);
    }
}

std::optional<KeyboardShortcut> AppSettings::currentApplicationShortcut() const {
    return storedShortcut(Key::currentApplicationShortcut,
                          KeyboardShortcut::isValidOpeningShortcut);
}

void AppSettings::setCurrentApplicationShortcut(const std::optional<KeyboardShortcut>& shortcut) {
    if (shortcut) {
        storeShortcut(Key::currentApplicationShortcut, *shortcut);
    } else {
        defaults_->set(Key::currentApplicationShortcut, Data{});
    }
}

std::vector<KeyboardShortcut> AppSettings::openingShortcuts() const {
    std::vector<KeyboardShortcut> shortcuts{forwardShortcut(), reverseShortcut()};
    if (std::optional<KeyboardShortcut> search = searchShortcut()) {
        shortcuts.push_back(*search);
    }
    if (std::optional<KeyboardShortcut> current = currentApplicationShortcut()) {
        shortcuts.push_back(*current);
        if (!current->holdsShift()) {
            shortcuts.push_back(current->shiftVariant());
        }
    }
    return shortcuts;
}

bool AppSettings::hasCustomReverseShortcut() const {
    KeyboardShortcut forward = forwardShortcut();
    if (forward.holdsShift()) {
        return true;
    }
    return reverseShortcut() != forward.shiftVariant();
}

void AppSettings::updateForwardShortcut(const KeyboardShortcut& shortcut) {
    bool reverseIsCustom = hasCustomReverseShortcut();
    setForwardShortcut(shortcut);
    if (!reverseIsCustom && !shortcut.holdsShift()) {
        setReverseShortcut(shortcut.shiftVariant());
    }
}

std::optional<KeyboardShortcut> AppSettings::groupToggleKey() const {
    return storedShortcut(Key::groupToggleKey, isAllowedOverlayShortcut);
}

void AppSettings::setGroupToggleKey(const std::optional<KeyboardShortcut>& key) {
    if (key) {
        storeShortcut(Key::groupToggleKey, *key);
    } else {
        defaults_->remove(Key::groupToggleKey);
    }
}

std::optional<KeyboardShortcut> AppSettings::rowsCycleKey() const {
    return storedShortcut(Key::rowsCycleKey, isAllowedOverlayShortcut);
}

void AppSettings::setRowsCycleKey(const std::optional<KeyboardShortcut>& key) {
    if (key) {
        storeShortcut(Key::rowsCycleKey, *key);
    } else {
        defaults_->set(Key::rowsCycleKey, Data{});
    }
}

// Overlay geometry --------------------------------------------------------------------

OverlayGeometry AppSettings::overlayGeometry() const {
    std::optional<Data> data = defaults_->dataForKey(Key::overlayGeometry);
    if (!data) {
        return OverlayGeometry{};
    }
    std::optional<OverlayGeometry> geometry = OverlayGeometry::decoded(stringFromData(*data));
    return geometry ? geometry->clamped() : OverlayGeometry{};
}

void AppSettings::setOverlayGeometry(const OverlayGeometry& geometry) {
    if (geometry.isEmpty()) {
        defaults_->remove(Key::overlayGeometry);
        return;
    }
    std::optional<std::string> text = geometry.clamped().encoded();
    if (!text) {
        defaults_->remove(Key::overlayGeometry);
        return;
    }
    defaults_->set(Key::overlayGeometry, dataFromString(*text));
}

// Safari profile symbols -----------------------------------------------------------------

std::map<std::string, std::string> AppSettings::safariProfileSymbols() const {
    std::optional<DefaultsDictionary> stored =
        defaults_->dictionaryForKey(Key::safariProfileSymbols);
    if (!stored) {
        return {};
    }
    std::map<std::string, std::string> symbols;
    for (const auto& [profile, value] : *stored) {
        const std::string* symbol = value.getIf<std::string>();
        if (symbol == nullptr) {
            return {};
        }
        symbols.emplace(profile, *symbol);
    }
    return symbols;
}

void AppSettings::setSafariProfileSymbol(const std::string& symbol, const std::string& profile) {
    std::map<std::string, std::string> symbols = safariProfileSymbols();
    auto found = symbols.find(profile);
    if (found != symbols.end() && found->second == symbol) {
        return;
    }
    symbols[profile] = symbol;
    DefaultsDictionary stored;
    for (const auto& [name, value] : symbols) {
        stored.emplace(name, value);
    }
    defaults_->set(Key::safariProfileSymbols, std::move(stored));
}

// Relaunch flags ---------------------------------------------------------------------------

std::optional<AppSettings::RelaunchDestination> AppSettings::consumeRelaunchDestination(
    bool screenRecordingGranted) {
    std::optional<RelaunchDestination> destination;
    if (defaults_->boolForKey(Key::welcomeRelaunchPending)) {
        destination = RelaunchDestination::welcome;
    } else if (defaults_->boolForKey(Key::settingsRelaunchPending)) {
        destination = RelaunchDestination::settings;
    }
    defaults_->set(Key::welcomeRelaunchPending, false);
    defaults_->set(Key::settingsRelaunchPending, false);
    if (defaults_->boolForKey(Key::screenRecordingRelaunchPending) && screenRecordingGranted) {
        defaults_->set(Key::screenRecordingRelaunchPending, false);
    }
    return destination;
}

// Reset ------------------------------------------------------------------------------------

void AppSettings::restoreDefaults() {
    storeShortcut(Key::forwardShortcut, defaultForwardShortcut());
    storeShortcut(Key::reverseShortcut, defaultReverseShortcut());
    defaults_->remove(Key::searchShortcut);
    defaults_->remove(Key::currentApplicationShortcut);
    defaults_->remove(Key::groupToggleKey);
    defaults_->remove(Key::rowsCycleKey);
    defaults_->set(Key::numberedShortcutsEnabled, true);
    defaults_->remove(Key::applicationKeys);
    defaults_->set(Key::density, densityRawValue(Density::compact));
    defaults_->set(Key::overlayAppearance, rawValue(OverlayAppearance::system));
    defaults_->set(Key::overlayTheme, rawValue(OverlayTheme::mist));
    defaults_->set(Key::previewsEnabled, true);
    defaults_->set(Key::tabVisitPreviewsEnabled, true);
    defaults_->set(Key::launchAtLogin, true);
    defaults_->set(Key::showMenuBarIcon, false);
    defaults_->set(Key::asksApplicationsForTabs, false);
    defaults_->set(Key::displayVisibility, rawValue(DisplayVisibility::allDisplays));
    defaults_->set(Key::groupsNonVisibleTargets, true);
    defaults_->set(Key::splitsSlackByWorkspace, false);
    defaults_->set(Key::splitsDiscordByServer, false);
    defaults_->set(Key::showsDiscordServerIcons, true);
    defaults_->set(Key::showsSlackWorkspaceIcons, true);
    defaults_->set(Key::splitsSafariByProfile, false);
    defaults_->set(Key::showsSafariProfileIcons, true);
    setOverlayGeometry(OverlayGeometry{});
    setCollapsedApplications({});
    defaults_->remove(Key::applicationPreferences);
}

}  // namespace vorsett
