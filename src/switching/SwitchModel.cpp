#include "switching/SwitchModel.h"

#include "platform/Strings.h"

namespace vorsett {

SearchDomain SearchDomain::of(const SwitchScope& scope) {
    switch (scope.kind) {
        case SwitchScope::Kind::application:
            return application(scope.bundleIdentifier);
        case SwitchScope::Kind::profile:
            return profile(scope.bundleIdentifier, scope.profileKey);
        case SwitchScope::Kind::window:
            return windowDomain(scope.window);
        case SwitchScope::Kind::root:
            break;
    }
    return global();
}

SwitchScope SearchDomain::scope() const {
    switch (kind) {
        case Kind::application:
            return SwitchScope::application(bundleIdentifier);
        case Kind::profile:
            return SwitchScope::profile(bundleIdentifier, profileKey);
        case Kind::window:
            return SwitchScope::windowScope(window);
        case Kind::global:
            break;
    }
    return SwitchScope::root();
}

std::size_t SwitchTargetIdentity::hashValue() const {
    std::size_t seed = static_cast<std::size_t>(kind);
    if (kind == Kind::window) {
        combineHash(seed, window.hashValue());
    } else {
        combineHash(seed, std::hash<std::string>()(url));
    }
    return seed;
}

std::size_t SwitchRailTargetKey::hashValue() const {
    std::size_t seed = static_cast<std::size_t>(kind);
    if (kind == Kind::target) {
        combineHash(seed, target.hashValue());
        return seed;
    }
    combineHash(seed, std::hash<std::string>()(bundleIdentifier));
    combineHash(seed, profileKey ? 1 : 0);
    if (profileKey) {
        combineHash(seed, std::hash<std::string>()(*profileKey));
    }
    return seed;
}

SwitchTargetIdentity targetIdentity(const SwitchTarget& target) {
    if (const auto* window = targetWindow(target)) {
        return SwitchTargetIdentity::forWindow(window->identity);
    }
    return SwitchTargetIdentity::forApplication(
        targetApplication(target)->application.canonicalURL);
}

std::optional<std::string> targetBundleIdentifier(const SwitchTarget& target) {
    if (const auto* window = targetWindow(target)) {
        return window->applicationBundleIdentifier;
    }
    return targetApplication(target)->application.bundleIdentifier;
}

std::optional<std::string> SwitchTargetSection::title() const {
    const auto* tabs = std::get_if<SwitchTargetSectionKind::WindowTabs>(&kind.value);
    if (tabs == nullptr) {
        return std::nullopt;
    }
    if (!totalCount || *totalCount < 2) {
        return tabs->name;
    }
    // The window's name is an argument, never part of the format.
    const std::string countText = isFiltered
                                      ? localizedFormat("filtered_tab_count", count, *totalCount)
                                      : localizedFormat("tab_count", *totalCount);
    return localizedFormat("window_tabs_section", tabs->name, countText);
}

}  // namespace vorsett
