#include "control/SystemHotKeySuspension.h"

#include <algorithm>
#include <limits>

#include "platform/Confinement.h"

namespace vorsett {

SystemHotKeySuspension::SystemHotKeySuspension(Value value, IsEnabled isEnabled,
                                               SetEnabled setEnabled,
                                               std::shared_ptr<UserDefaults> defaults)
    : value_(std::move(value)),
      isEnabled_(std::move(isEnabled)),
      setEnabled_(std::move(setEnabled)),
      defaults_(std::move(defaults)) {}

std::shared_ptr<SystemHotKeySuspension> SystemHotKeySuspension::overPrivateFunctions(
    const PrivateFunctionTable& functions, std::shared_ptr<UserDefaults> defaults) {
    auto getValue = functions.getSymbolicHotKeyValue;
    auto isEnabled = functions.isSymbolicHotKeyEnabled;
    auto setEnabled = functions.setSymbolicHotKeyEnabled;
    return std::make_shared<SystemHotKeySuspension>(
        [getValue](std::int32_t id) -> std::optional<HotKeyValue> {
            if (!getValue) {
                return std::nullopt;
            }
            std::uint16_t character = 0;
            std::uint16_t keyCode = 0;
            std::uint32_t modifiers = 0;
            if (getValue(id, &character, &keyCode, &modifiers) != 0 || keyCode == 0xFFFF) {
                return std::nullopt;
            }
            return HotKeyValue{keyCode, modifiers};
        },
        [isEnabled](std::int32_t id) -> std::optional<bool> {
            if (!isEnabled) {
                return std::nullopt;
            }
            return isEnabled(id);
        },
        [setEnabled](std::int32_t id, bool enabled) {
            return setEnabled && setEnabled(id, enabled) == 0;
        },
        std::move(defaults));
}

bool SystemHotKeySuspension::recordIsReadable() const {
    std::optional<DefaultsArray> array = defaults_->arrayForKey(defaultsKey);
    if (!array) {
        return false;
    }
    return std::all_of(array->begin(), array->end(), [](const DefaultsValue& element) {
        return element.getIf<std::int64_t>() != nullptr;
    });
}

std::vector<std::int32_t> SystemHotKeySuspension::suspendedHotKeyIdentifiers() const {
    std::vector<std::int32_t> identifiers;
    if (!recordIsReadable()) {
        return identifiers;
    }
    const DefaultsArray array = defaults_->arrayForKey(defaultsKey).value_or(DefaultsArray{});
    for (const DefaultsValue& element : array) {
        const std::int64_t id = *element.getIf<std::int64_t>();
        // Only a damaged record holds an id the hot-key functions cannot take.
        if (id >= std::numeric_limits<std::int32_t>::min() &&
            id <= std::numeric_limits<std::int32_t>::max()) {
            identifiers.push_back(static_cast<std::int32_t>(id));
        }
    }
    return identifiers;
}

void SystemHotKeySuspension::storeRecord(const std::vector<std::int32_t>& identifiers) {
    if (identifiers.empty()) {
        defaults_->remove(defaultsKey);
        return;
    }
    std::vector<std::int32_t> sorted = identifiers;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    DefaultsArray array;
    for (std::int32_t id : sorted) {
        array.emplace_back(std::int64_t{id});
    }
    defaults_->set(defaultsKey, DefaultsValue(std::move(array)));
}

void SystemHotKeySuspension::restoreSuspendedHotKeys() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // A record that holds anything but integers is left as it is.
    if (!recordIsReadable()) {
        return;
    }
    const std::vector<std::int32_t> identifiers = suspendedHotKeyIdentifiers();
    if (identifiers.empty()) {
        // Ids that no hot key can have (a damaged record) are dropped.
        if (!defaults_->arrayForKey(defaultsKey)->empty()) {
            defaults_->remove(defaultsKey);
        }
        return;
    }
    // A hot key the system would not enable again stays remembered, so that a
    // later restore (at the next stop or launch) tries once more.
    std::vector<std::int32_t> failed;
    for (std::int32_t id : identifiers) {
        if (!setEnabled_ || !setEnabled_(id, true)) {
            failed.push_back(id);
        }
    }
    storeRecord(failed);
}

void SystemHotKeySuspension::suspendHotKeys(const std::vector<KeyboardShortcut>& shortcuts) {
    VORSETT_ASSERT_MAIN_QUEUE();
    restoreSuspendedHotKeys();
    if (shortcuts.empty() || !value_) {
        return;
    }
    std::vector<std::int32_t> record = suspendedHotKeyIdentifiers();
    for (std::int32_t id = 0; id < hotKeyIdentifierCount; ++id) {
        std::optional<HotKeyValue> hotKey = value_(id);
        if (!hotKey) {
            continue;
        }
        const std::uint64_t modifiers = hotKey->flags & KeyboardShortcut::modifierMask;
        const bool collides = std::any_of(shortcuts.begin(), shortcuts.end(), [&](const auto& s) {
            return s.keyCode == hotKey->keyCode && s.modifierRawValue == modifiers;
        });
        if (!collides || !isEnabled_ || isEnabled_(id) != std::optional<bool>(true)) {
            continue;
        }
        // Remembered first: should the program die right after disabling,
        // the next launch still finds the id and enables the hot key again.
        const bool alreadyRemembered = std::find(record.begin(), record.end(), id) != record.end();
        if (!alreadyRemembered) {
            record.push_back(id);
            storeRecord(record);
        }
        if (!setEnabled_ || !setEnabled_(id, false)) {
            if (!alreadyRemembered) {
                record.erase(std::find(record.begin(), record.end(), id));
                storeRecord(record);
            }
        }
    }
}

}  // namespace vorsett
