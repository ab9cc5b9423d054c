// The settings file: the domain document the defaults store loads, then every
// setting the program reads from it.
#include "FuzzCheck.h"
#include "platform/DefaultsValue.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    std::optional<DefaultsDocument> document = decodeDefaultsDocument(fuzz::text(data, size));
    if (!document) {
        return 0;
    }
    // The store writes back what it read, unreadable values as they were;
    // the next launch must read the same.
    std::optional<DefaultsDocument> again =
        decodeDefaultsDocument(encodeDefaultsDocument(document->values, document->unreadable));
    fuzz::require(again.has_value(), "a written settings document does not read back");
    fuzz::require(again->values == document->values,
                  "a written settings document reads back differently");
    fuzz::require(again->unreadable == document->unreadable,
                  "an unreadable value is not written back as it was read");

    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile("fuzz");
    for (const auto& [key, value] : document->values) {
        defaults->set(key, value);
    }
    AppSettings settings(defaults);
    (void)settings.density();
    (void)settings.overlayAppearance();
    (void)settings.overlayTheme();
    (void)settings.displayVisibility();
    fuzz::require(KeyboardShortcut::isValidOpeningShortcut(settings.forwardShortcut()),
                  "the forward shortcut read is not a valid opening shortcut");
    fuzz::require(KeyboardShortcut::isValidOpeningShortcut(settings.reverseShortcut()),
                  "the reverse shortcut read is not a valid opening shortcut");
    (void)settings.searchShortcut();
    (void)settings.currentApplicationShortcut();
    (void)settings.openingShortcuts();
    (void)settings.hasCustomReverseShortcut();
    (void)settings.groupToggleKey();
    (void)settings.effectiveRowsCycleKey();
    OverlayGeometry geometry = settings.overlayGeometry();
    fuzz::require(geometry == geometry.clamped(), "the overlay geometry read is out of bounds");
    (void)settings.safariProfileSymbols();
    (void)settings.applicationKeys();
    (void)settings.applicationBundleIdentifiersByKeyCode();
    (void)settings.collapsedApplications();
    for (const auto& [bundleIdentifier, preferences] : settings.applicationPreferences()) {
        (void)settings.eligibleWindowTabPresentation(bundleIdentifier);
    }
    (void)settings.groupedApplicationBundleIdentifiers();
    (void)settings.consumeRelaunchDestination(true);
    return 0;
}
