#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Geometry.h"
#include "platform/Log.h"

namespace vorsett {

// Between displayed parts: an application and its profile, counts.
inline constexpr std::string_view displaySeparator = " · ";
// Between the titles of a scope path.
inline constexpr std::string_view pathSeparator = " › ";
// Between spoken parts.
inline constexpr std::string_view spokenSeparator = ", ";

std::string joined(const std::vector<std::string>& parts, std::string_view separator);
// As `joined`, leaving out empty parts.
std::string joinedNonEmpty(const std::vector<std::string>& parts, std::string_view separator);

// ---- Counts -------------------------------------------------------------------

// "tab_count_one" for exactly one tab, else "tab_count"; wrapped in
// "count_with_disclosure" when the row can be opened.
std::string tabCountText(std::int64_t count, bool showsDisclosure);
// The count of a collapsed group row: windows (from two on) and tabs.
std::string groupedCountText(std::int64_t windowCount, std::int64_t tabCount, bool showsDisclosure);
// The window text, then the tab text when there are tabs.
std::vector<std::string> windowCountTexts(std::int64_t windowCount, std::int64_t tabCount);

// ---- Row texts ----------------------------------------------------------------

// The context and count texts a window row shows beside its title.
WindowRowPresentation windowRowPresentation(const WindowModel& window,
                                            const SwitcherContentViewModel& model);
std::string applicationDescription(const ApplicationTarget& application);
std::string sectionLabel(const SwitchTargetSection& section);
std::string previewAccessibilityLabel(const SwitchTarget& target);

// The spoken text of a row: what it is, its counts and states, its shortcut
// and its position among `count` rows. `model` is the list's current model,
// absent before one was applied.
std::string accessibilityLabel(const SwitchTarget& target, std::int64_t index, bool omitsShortcut,
                               std::int64_t count, bool omitsPosition,
                               const SwitcherContentViewModel* model);
std::string windowAccessibilityLabel(const WindowModel& window, std::int64_t index,
                                     bool omitsShortcut, std::int64_t count, bool omitsPosition,
                                     const SwitcherContentViewModel* model);

// ---- Separators and tool tips --------------------------------------------------

// The log of the list view's faults.
const Logger& switcherContentLog();

// Adds (start index, entry) pairs to `separators`. A start index seen twice is
// a fault of the sections; the first entry stays, so the tree is still built.
template <class Entry>
void indexSeparators(const std::vector<std::pair<std::int64_t, Entry>>& entries,
                     std::map<std::int64_t, Entry>& separators) {
    for (const auto& [start, entry] : entries) {
        if (!separators.emplace(start, entry).second) {
            switcherContentLog().fault(
                "Duplicate section start index while building accessibility separators");
        }
    }
}

struct StatusToolTip {
    Rect rect;
    std::string text;

    friend bool operator==(const StatusToolTip&, const StatusToolTip&) = default;
};

// The text of the first tool tip whose rectangle holds `point`; empty (not
// absent) when none does.
std::string statusToolTipText(const std::vector<StatusToolTip>& toolTips, Point point);

// ---- Scope and empty list ------------------------------------------------------

// The search scope's title while searching in one; else the scope path; else
// the application filter; else "all_windows".
std::string scopeTitle(const SwitcherContentViewModel& model);

struct EmptyStateTexts {
    std::string title;
    std::string message;

    friend bool operator==(const EmptyStateTexts&, const EmptyStateTexts&) = default;
};

// What an empty list says, by search state, query and search scope.
EmptyStateTexts emptyStateTexts(const SwitcherContentViewModel& model);

// Where the empty list's two texts go in `rect`: 32 pt in from both sides,
// 6 pt apart around its vertical middle.
struct EmptyStateFrames {
    Rect title;
    Rect message;
};
EmptyStateFrames emptyStateFrames(const Rect& rect);

}  // namespace vorsett
