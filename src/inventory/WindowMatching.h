#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "inventory/GraphicsWindow.h"
#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/Accessibility.h"
#include "platform/Geometry.h"

namespace vorsett {

// What the inventory knows of an accessibility window when it pairs it with a window-list
// window: its title and, when it could be read, its frame.
struct WindowMetadata {
    std::string title;
    std::optional<Rect> frame;

    friend bool operator==(const WindowMetadata&, const WindowMetadata&) = default;
};

// Two frames belong to the same window when their origin and size each differ by at most
// 2 points: the window server and the accessibility interface round frames differently.
bool framesNearlyEqual(const Rect& a, const Rect& b);

// Picks the one accessibility window that matches a window-list window by title and frame.
// The work can be spread over several time slices: `advance` stops before the candidate
// at which the deadline has come and carries on from there at the next call.
struct IncrementalWindowIdentityMatcher {
    enum class Outcome { unfinished, noMatch, match };
    struct Result {
        Outcome outcome = Outcome::unfinished;
        int64_t index = -1;  // the chosen candidate's position, for `match` only

        friend bool operator==(const Result&, const Result&) = default;
    };

    std::string title;
    Rect frame;
    std::vector<WindowMetadata> candidates;
    std::set<int64_t> excludedIndices;
    bool requiresTitleMatch = false;
    int64_t nextIndex = 0;
    std::optional<int64_t> bestIndex;
    int64_t bestScore = 0;
    int64_t bestMatchCount = 0;

    IncrementalWindowIdentityMatcher(std::string title, Rect frame,
                                     std::vector<WindowMetadata> candidates,
                                     std::set<int64_t> excludedIndices, bool requiresTitleMatch);

    Result advance(double deadline, const std::function<double()>& now);
};

// The same scoring over all candidates at once, with no exclusions and no title requirement.
std::optional<int64_t> bestUniqueMatch(const std::string& title, const std::optional<Rect>& frame,
                                       const std::vector<WindowMetadata>& candidates);

// A window shown only as a thumbnail in the Stage Manager strip: the window list reports it
// on screen but much smaller than the window's own frame.
bool isStageManagerThumbnail(const std::optional<Rect>& accessibilityFrame, bool isOnScreen,
                             const Rect& bounds);

// The windows that a Screen Time block overlay covers, by process.
std::map<int32_t, std::set<uint32_t>> detectScreenTimeBlocks(
    const std::vector<GraphicsWindow>& windows);

// A window-list window of a tabbed window's process.
struct TabHostListedWindow {
    uint32_t identifier = 0;
    std::string title;
    Rect bounds;
};

// For each tab, the window-list window that shows it, or 0 when that cannot be told.
std::vector<uint32_t> tabWindowIdentifiers(const std::vector<std::string>& titles,
                                           const std::vector<bool>& selection,
                                           uint32_t hostWindowIdentifier, const Rect& hostFrame,
                                           const std::vector<TabHostListedWindow>& windows);

// The selected tab's position first (0 when none is selected), then the others ascending.
std::vector<size_t> frontTabFirstOrder(const std::vector<bool>& selection);

// Only the selected tab may be captured through the host's window number.
std::vector<uint32_t> tabCaptureWindowIdentifiers(const std::vector<uint32_t>& identifiers,
                                                  const std::vector<bool>& selection,
                                                  uint32_t hostWindowIdentifier);

// Resolves an accessibility window without a window number to a known window of the same
// process by title and frame.
std::optional<WindowIdentity> matchingWindowIdentity(int32_t processIdentifier,
                                                     const std::string& title,
                                                     const std::optional<Rect>& frame,
                                                     const std::vector<WindowModel>& models);

// The hashes of the elements filed under the given window numbers.
std::set<uint64_t> elementHashes(const std::set<uint32_t>& windowIdentifiers,
                                 const std::map<uint32_t, AXElement>& elements);

}  // namespace vorsett
