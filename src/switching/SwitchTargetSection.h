#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "inventory/WindowIdentity.h"

namespace vorsett {

// What a run of targets in the overlay's list holds.
struct SwitchTargetSectionKind {
    // The tabs of one window in the tree view: the window and its name.
    struct WindowTabs {
        WindowIdentity window;
        std::string name;

        friend bool operator==(const WindowTabs&, const WindowTabs&) = default;
    };
    // Windows that are minimized or whose application is hidden.
    struct HiddenOrMinimized {
        friend bool operator==(const HiddenOrMinimized&, const HiddenOrMinimized&) = default;
    };
    // Application rows.
    struct Applications {
        friend bool operator==(const Applications&, const Applications&) = default;
    };
    // Hidden or minimized windows together with running applications that
    // have no window.
    struct NoVisibleWindow {
        friend bool operator==(const NoVisibleWindow&, const NoVisibleWindow&) = default;
    };

    std::variant<WindowTabs, HiddenOrMinimized, Applications, NoVisibleWindow> value;

    static SwitchTargetSectionKind windowTabs(WindowIdentity window, std::string name) {
        return {WindowTabs{window, std::move(name)}};
    }
    static SwitchTargetSectionKind hiddenOrMinimized() { return {HiddenOrMinimized{}}; }
    static SwitchTargetSectionKind applications() { return {Applications{}}; }
    static SwitchTargetSectionKind noVisibleWindow() { return {NoVisibleWindow{}}; }

    bool isWindowTabs() const { return std::holds_alternative<WindowTabs>(value); }

    friend bool operator==(const SwitchTargetSectionKind&,
                           const SwitchTargetSectionKind&) = default;
};

// A run of consecutive targets shown under one heading; the overlay's list is
// one array of targets that sections cut by index.
struct SwitchTargetSection {
    SwitchTargetSectionKind kind;
    std::int64_t startIndex = 0;
    std::int64_t count = 0;
    // How many targets the run would hold without the search filter.
    std::optional<std::int64_t> totalCount{};
    bool isFiltered = false;

    // The heading: absent except for the tabs of a window.
    std::optional<std::string> title() const;

    friend bool operator==(const SwitchTargetSection&, const SwitchTargetSection&) = default;
};

}  // namespace vorsett
