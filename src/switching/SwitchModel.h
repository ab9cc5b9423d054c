#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/Hashing.h"
#include "switching/InstalledApplication.h"
#include "switching/SwitchTargetSection.h"

namespace vorsett {

// The part of the inventory the overlay is browsing. Only the payload of the
// case is ever set, so member-wise equality is equality by case and payload.
struct SwitchScope {
    enum class Kind { application, profile, window, root };

    Kind kind = Kind::root;
    std::string bundleIdentifier;  // application, profile
    std::string profileKey;        // profile; may begin with a NUL character
    WindowIdentity window;         // window

    static SwitchScope application(std::string bundleIdentifier) {
        return {Kind::application, std::move(bundleIdentifier), {}, {}};
    }
    static SwitchScope profile(std::string bundleIdentifier, std::string profileKey) {
        return {Kind::profile, std::move(bundleIdentifier), std::move(profileKey), {}};
    }
    static SwitchScope windowScope(WindowIdentity identity) {
        return {Kind::window, {}, {}, identity};
    }
    static SwitchScope root() { return {}; }

    bool isRoot() const { return kind == Kind::root; }
    friend bool operator==(const SwitchScope&, const SwitchScope&) = default;
};

// Where a search looks; corresponds to `SwitchScope` case by case, `global`
// standing for `root`.
struct SearchDomain {
    enum class Kind { application, profile, window, global };

    Kind kind = Kind::global;
    std::string bundleIdentifier;
    std::string profileKey;
    WindowIdentity window;

    static SearchDomain application(std::string bundleIdentifier) {
        return {Kind::application, std::move(bundleIdentifier), {}, {}};
    }
    static SearchDomain profile(std::string bundleIdentifier, std::string profileKey) {
        return {Kind::profile, std::move(bundleIdentifier), std::move(profileKey), {}};
    }
    static SearchDomain windowDomain(WindowIdentity identity) {
        return {Kind::window, {}, {}, identity};
    }
    static SearchDomain global() { return {}; }

    static SearchDomain of(const SwitchScope& scope);
    SwitchScope scope() const;

    friend bool operator==(const SearchDomain&, const SearchDomain&) = default;
};

// The key by which a row, its counts, the selection and the rail slots survive
// a rebuild: a window's identity or an application's canonical location.
struct SwitchTargetIdentity {
    enum class Kind { window, application };

    Kind kind = Kind::window;
    WindowIdentity window;
    std::string url;

    static SwitchTargetIdentity forWindow(WindowIdentity identity) {
        return {Kind::window, identity, {}};
    }
    static SwitchTargetIdentity forApplication(std::string canonicalURL) {
        return {Kind::application, {}, std::move(canonicalURL)};
    }

    friend bool operator==(const SwitchTargetIdentity&, const SwitchTargetIdentity&) = default;
    std::size_t hashValue() const;
};

enum class ApplicationTargetSource { runningWithoutWindows, searchResult };

struct ApplicationTarget {
    InstalledApplication application;
    ApplicationTargetSource source = ApplicationTargetSource::runningWithoutWindows;

    friend bool operator==(const ApplicationTarget&, const ApplicationTarget&) = default;
};

// A window record as the switch model holds it: immutable and shared, so that
// the session, its search results and its rows refer to one copy. Never null.
using WindowRecord = std::shared_ptr<const WindowModel>;

// An application row as the switch model holds it: immutable and shared, so
// that rows stay small to copy. Never null.
using ApplicationRecord = std::shared_ptr<const ApplicationTarget>;

// One row the overlay can select: a window (or tab, destination or collapsed
// group) or an application.
using SwitchTarget = std::variant<WindowRecord, ApplicationRecord>;

SwitchTargetIdentity targetIdentity(const SwitchTarget& target);
// A window's bundle identifier or an application's; absent without one.
std::optional<std::string> targetBundleIdentifier(const SwitchTarget& target);
// A target holding its own copy of a record, for callers that build targets
// from plain values.
inline SwitchTarget makeWindowTarget(WindowModel window) {
    return std::make_shared<const WindowModel>(std::move(window));
}
inline SwitchTarget makeApplicationTarget(ApplicationTarget application) {
    return std::make_shared<const ApplicationTarget>(std::move(application));
}

inline const WindowModel* targetWindow(const SwitchTarget& target) {
    const auto* record = std::get_if<WindowRecord>(&target);
    return record ? record->get() : nullptr;
}
inline const ApplicationTarget* targetApplication(const SwitchTarget& target) {
    const auto* record = std::get_if<ApplicationRecord>(&target);
    return record ? record->get() : nullptr;
}

struct ApplicationWindowCounts {
    int windowCount = 0;
    int tabCount = 0;
    friend bool operator==(const ApplicationWindowCounts&,
                           const ApplicationWindowCounts&) = default;
};

struct TabPresentation {
    int ordinal = 0;
    int position = 0;
    int count = 0;
    bool isInFront = false;
    std::vector<std::string> titles;
    friend bool operator==(const TabPresentation&, const TabPresentation&) = default;
};

enum class SearchScopeKind { application, window };

struct SearchScopePresentation {
    std::string title;
    SearchScopeKind kind = SearchScopeKind::application;
    friend bool operator==(const SearchScopePresentation&,
                           const SearchScopePresentation&) = default;
};

// The key of a slot of the application rail.
struct SwitchRailTargetKey {
    enum class Kind { target, group };

    Kind kind = Kind::target;
    SwitchTargetIdentity target;
    std::string bundleIdentifier;
    std::optional<std::string> profileKey;

    static SwitchRailTargetKey forTarget(SwitchTargetIdentity identity) {
        return {Kind::target, std::move(identity), {}, std::nullopt};
    }
    static SwitchRailTargetKey group(std::string bundleIdentifier,
                                     std::optional<std::string> profileKey) {
        return {Kind::group, {}, std::move(bundleIdentifier), std::move(profileKey)};
    }

    friend bool operator==(const SwitchRailTargetKey&, const SwitchRailTargetKey&) = default;
    std::size_t hashValue() const;
};

enum class SwitchDirection { forward, backward };

}  // namespace vorsett

template <>
struct std::hash<vorsett::SwitchTargetIdentity> {
    std::size_t operator()(const vorsett::SwitchTargetIdentity& identity) const {
        return identity.hashValue();
    }
};

template <>
struct std::hash<vorsett::SwitchRailTargetKey> {
    std::size_t operator()(const vorsett::SwitchRailTargetKey& key) const {
        return key.hashValue();
    }
};
