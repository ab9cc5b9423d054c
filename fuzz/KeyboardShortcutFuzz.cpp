// A stored keyboard shortcut (the opening shortcuts, overlay keys and
// application keys are all stored as this blob).
#include "FuzzCheck.h"
#include "settings/KeyboardShortcut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    std::optional<KeyboardShortcut> shortcut =
        KeyboardShortcut::decode(std::string(fuzz::text(data, size)));
    if (!shortcut) {
        return 0;
    }
    (void)shortcut->displayString();
    (void)shortcut->spokenDescription();
    (void)shortcut->shiftVariant();
    (void)KeyboardShortcut::isValidOpeningShortcut(*shortcut);
    (void)KeyboardShortcut::overlayKeyStatus(shortcut->keyCode, shortcut->modifierRawValue,
                                             {*shortcut});
    (void)KeyboardShortcut::applicationKeyStatus(true, shortcut->keyCode,
                                                 shortcut->modifierRawValue, {});
    if (std::optional<std::string> encoded = shortcut->encoded()) {
        fuzz::require(KeyboardShortcut::decode(*encoded) == shortcut,
                      "an encoded shortcut decodes differently");
    }
    return 0;
}
