#include "platform/EnvironmentSystemAppearance.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/Confinement.h"

namespace vorsett {

namespace {

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool isOn(const std::optional<std::string>& value) {
    if (!value) {
        return false;
    }
    const std::string text = lowercased(*value);
    return text == "1" || text == "true" || text == "yes" || text == "on";
}

}  // namespace

EnvironmentSystemAppearance::Configuration
EnvironmentSystemAppearance::configurationFromEnvironment(const EnvironmentReader& read) {
    Configuration configuration;
    std::optional<std::string> appearance = read("VORSETT_APPEARANCE");
    configuration.prefersDark = appearance && lowercased(*appearance) == "dark";
    configuration.options.increaseContrast = isOn(read("VORSETT_INCREASE_CONTRAST"));
    configuration.options.reduceTransparency = isOn(read("VORSETT_REDUCE_TRANSPARENCY"));
    configuration.options.reduceMotion = isOn(read("VORSETT_REDUCE_MOTION"));
    return configuration;
}

EnvironmentSystemAppearance::Configuration
EnvironmentSystemAppearance::configurationFromEnvironment() {
    return configurationFromEnvironment([](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    });
}

EnvironmentSystemAppearance::EnvironmentSystemAppearance(Configuration configuration,
                                                         const SystemColorTable& table)
    : table_(table), configuration_(configuration) {}

AppearanceName EnvironmentSystemAppearance::appearanceLocked() const {
    VORSETT_ASSERT_LOCK_HELD(mutex_);
    const bool dark = configuration_.prefersDark;
    if (configuration_.options.increaseContrast) {
        const AppearanceName highContrast = dark ? AppearanceName::accessibilityHighContrastDarkAqua
                                                 : AppearanceName::accessibilityHighContrastAqua;
        if (table_.colors(highContrast)) {
            return highContrast;
        }
    }
    return dark ? AppearanceName::darkAqua : AppearanceName::aqua;
}

AppearanceName EnvironmentSystemAppearance::currentAppearance() const {
    std::lock_guard lock(mutex_);
    return appearanceLocked();
}

AccessibilityDisplayOptions EnvironmentSystemAppearance::displayOptions() const {
    std::lock_guard lock(mutex_);
    return configuration_.options;
}

std::optional<SystemColors> EnvironmentSystemAppearance::colors(AppearanceName name) const {
    return table_.colors(name);
}

SystemColors EnvironmentSystemAppearance::currentColors() const {
    const AppearanceName name = currentAppearance();
    if (std::optional<SystemColors> colors = table_.colors(name)) {
        return *colors;
    }
    // A table without the plain appearance (a broken installation, reported
    // when the table was read) still answers with the other plain one.
    return table_.colors(isDarkAppearance(name) ? AppearanceName::aqua : AppearanceName::darkAqua)
        .value_or(SystemColors{});
}

std::uint64_t EnvironmentSystemAppearance::addChangeObserver(
    std::function<void(AppearanceChange)> observer) {
    std::lock_guard lock(mutex_);
    const std::uint64_t token = nextToken_++;
    observers_[token] = std::move(observer);
    return token;
}

void EnvironmentSystemAppearance::removeChangeObserver(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void EnvironmentSystemAppearance::setPrefersDark(bool prefersDark) {
    bool changed = false;
    {
        std::lock_guard lock(mutex_);
        const AppearanceName before = appearanceLocked();
        configuration_.prefersDark = prefersDark;
        changed = appearanceLocked() != before;
    }
    if (changed) {
        notify(AppearanceChange::systemColors);
    }
}

void EnvironmentSystemAppearance::setDisplayOptions(AccessibilityDisplayOptions options) {
    bool optionsChanged = false;
    bool appearanceChanged = false;
    {
        std::lock_guard lock(mutex_);
        const AppearanceName before = appearanceLocked();
        optionsChanged = configuration_.options != options;
        configuration_.options = options;
        appearanceChanged = appearanceLocked() != before;
    }
    if (optionsChanged) {
        notify(AppearanceChange::displayOptions);
    }
    if (appearanceChanged) {
        notify(AppearanceChange::systemColors);
    }
}

void EnvironmentSystemAppearance::notify(AppearanceChange change) {
    // Called without the lock, on a copy, so observers may read this port and
    // add or remove observers.
    std::vector<std::function<void(AppearanceChange)>> observers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [token, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer(change);
    }
}

}  // namespace vorsett
