#include "control/ShortcutConfiguration.h"

namespace vorsett {

ShortcutConfiguration ShortcutConfiguration::load(const AppSettings& settings) {
    ShortcutConfiguration configuration;
    // The settings apply the opening-shortcut rules and fall back themselves.
    configuration.forwardShortcut = settings.forwardShortcut();
    configuration.reverseShortcut = settings.reverseShortcut();
    configuration.searchShortcut = settings.searchShortcut();
    configuration.currentApplicationForwardShortcut = settings.currentApplicationShortcut();
    configuration.currentApplicationReverseShortcut =
        reverseOfCurrentApplicationShortcut(configuration.currentApplicationForwardShortcut);
    configuration.groupToggleKey = settings.groupToggleKey();
    configuration.rowsCycleKey = settings.effectiveRowsCycleKey();
    configuration.applicationBundleIdentifiersByKeyCode =
        settings.applicationBundleIdentifiersByKeyCode();
    configuration.numberedShortcutsEnabled =
        settings.defaults().boolForKey(AppSettings::Key::numberedShortcutsEnabled);
    return configuration;
}

std::optional<KeyboardShortcut> ShortcutConfiguration::reverseOfCurrentApplicationShortcut(
    const std::optional<KeyboardShortcut>& forward) {
    if (!forward || forward->holdsShift()) {
        return std::nullopt;
    }
    return forward->shiftVariant();
}

OpeningShortcutTable ShortcutConfiguration::openingShortcutsByKind() const {
    OpeningShortcutTable table{{OpeningShortcut::forward, forwardShortcut},
                               {OpeningShortcut::backward, reverseShortcut}};
    if (currentApplicationForwardShortcut) {
        table.emplace(OpeningShortcut::currentApplicationForward,
                      *currentApplicationForwardShortcut);
    }
    if (currentApplicationReverseShortcut) {
        table.emplace(OpeningShortcut::currentApplicationBackward,
                      *currentApplicationReverseShortcut);
    }
    if (searchShortcut) {
        table.emplace(OpeningShortcut::search, *searchShortcut);
    }
    return table;
}

}  // namespace vorsett
