#pragma once

#include <optional>
#include <string>

#include "inventory/WindowModel.h"

namespace vorsett {

// The application a session is narrowed to. Most applications are known by
// their bundle identifier; one without it (on this desktop, any program that
// installed no desktop entry) is known by its process instead, so that
// narrowing to it lists its own windows rather than nothing.
struct ApplicationFilter {
    // Empty when the application has none.
    std::string bundleIdentifier;
    // Set only when `bundleIdentifier` is empty, and then only when the
    // application is known at all.
    std::optional<ProcessIdentifier> processIdentifier;

    static ApplicationFilter bundle(std::string identifier) {
        return ApplicationFilter{std::move(identifier), std::nullopt};
    }

    bool includes(const WindowModel& window) const {
        if (!bundleIdentifier.empty()) {
            return window.applicationBundleIdentifier == bundleIdentifier;
        }
        return processIdentifier && window.identity.processIdentifier == *processIdentifier;
    }

    friend bool operator==(const ApplicationFilter&, const ApplicationFilter&) = default;
};

}  // namespace vorsett
