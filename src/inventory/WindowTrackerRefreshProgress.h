#pragma once

// The tracker's refresh in progress and the records that carry unfinished work from one
// time slice to the next. Only the tracker's own source files include this.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "inventory/WindowTracker.h"

namespace vorsett {

// The position of the next element to work on in a list worked across slices.
struct RefreshSliceCursor {
    size_t nextIndex = 0;
};

// The index of one process being built across slices.
struct WindowTracker::PendingAccessibilityWindowIndex {
    ProcessIdentifier processIdentifier = 0;
    std::optional<uint64_t> processGeneration;
    std::vector<AXElement> windows;
    std::string bundleIdentifier;
    TabPresentation tabPresentation = TabPresentation::separate;
    bool hasNativeTabEvidence = false;
    std::function<bool(const AXElement&)> includesWindow;
    RefreshSliceCursor cursor;
    AccessibilityWindowIndex building;
    // Windows read well before, taken as they are instead of being read again.
    std::vector<IndexedAccessibilityWindow> wellReadWindows;
};

// What matching one window-list window found.
struct WindowTracker::GraphicsWindowResolution {
    std::optional<AXElement> candidate;
    std::optional<std::string> accessibilityTitle;
    std::optional<Rect> accessibilityFrame;
    std::vector<AccessibilityTabTarget> tabTargets;
    std::optional<AXElement> rejectedElement;
};

// The match of one window-list window, resumable across slices.
struct WindowTracker::PendingGraphicsWindowMatch {
    GraphicsWindow window;
    std::optional<AccessibilityWindowIndex> index;
    IncrementalWindowIdentityMatcher candidateMatcher;
    IncrementalWindowIdentityMatcher rejectedMatcher;

    PendingGraphicsWindowMatch(const GraphicsWindow& window,
                               std::optional<AccessibilityWindowIndex> index,
                               const std::set<uint32_t>& listedWindowIdentifiers,
                               bool excludesAllCandidates, bool requiresTitleMatch);

    // Nothing when the deadline came first; the match then keeps its progress.
    std::optional<GraphicsWindowResolution> resolve(double deadline,
                                                    const std::function<double()>& now);
};

struct WindowTracker::RefreshProgress {
    uint64_t cacheGeneration = 0;
    std::vector<GraphicsWindow> graphicsWindows;
    // Every window of the list the refresh began from, in its order.
    std::vector<GraphicsWindow> listedWindows;
    // The window server's change count read before that list.
    std::optional<uint64_t> windowListChanges;
    std::map<ProcessIdentifier, RunningApplication> runningApplications;
    std::map<ProcessIdentifier, RunningApplication> windowApplications;
    std::vector<WindowModel> previousSnapshot;
    std::unordered_map<WindowIdentity, WindowModel> previousModels;
    std::map<ProcessIdentifier, std::vector<Rect>> onScreenFrames;
    std::map<ProcessIdentifier, std::set<uint32_t>> listedWindowIdentifiers;
    std::map<ProcessIdentifier, std::map<uint32_t, std::string>> windowServerWindows;
    std::map<ProcessIdentifier, bool> nativeTabEvidenceByProcessIdentifier;
    std::map<ProcessIdentifier, std::set<uint32_t>> screenTimeBlockWindows;
    std::vector<ProcessIdentifier> processIdentifiers;
    std::set<ProcessIdentifier> processIdentifierSet;
    std::map<ProcessIdentifier, AccessibilityWindowIndex> accessibilityWindows;
    size_t nextAccessibilityProcessIndex = 0;
    std::optional<PendingAccessibilityWindowIndex> pendingAccessibilityIndex;
    size_t nextGraphicsWindowIndex = 0;
    std::optional<PendingGraphicsWindowMatch> pendingGraphicsWindowMatch;
    size_t nextSupplementalProcessIndex = 0;
    size_t nextSupplementalWindowIndex = 0;
    std::vector<WindowModel> models;
    std::vector<WindowModel> deferredTabModels;
    std::unordered_set<WindowIdentity> modeledIdentities;
    std::unordered_set<WindowIdentity> ambiguousIdentities;
    std::unordered_set<uint64_t> matchedAccessibilityElements;
    std::set<ProcessIdentifier> freshlyQueriedProcessIdentifiers;
    bool initialObserversInstalled = false;

    // Removes a terminated process while keeping every cursor on the same next item.
    void forgetProcess(ProcessIdentifier processIdentifier);
    // Windows reported closed while the refresh ran. What it read before (the window list,
    // an application's index) still shows them, so they are left out of every publication.
    std::unordered_set<WindowIdentity> closedIdentities;

    // Removes windows that are gone from what the refresh has read and what it carries over,
    // and keeps them out of what it reads from here on.
    void forgetWindows(const std::vector<WindowIdentity>& identities);
    void dropClosedWindows();
};

// A Boolean attribute read as a number: true, false or unknown.
WindowTracker::Reading readBooleanAttribute(const AXElement& element, const std::string& name);

// The state of a window or tab record from its readings, falling back to the previous record
// of the same identity for what could not be read.
WindowState deriveWindowState(WindowTracker::Reading minimized, bool hidden,
                              WindowTracker::Reading fullScreen, const WindowModel* previous,
                              bool visible, bool inStageManager);

// The application's bundle identifier, else that of the running application of the process.
std::optional<std::string> bundleIdentifierFor(const RunningApplication* application,
                                               ProcessIdentifier processIdentifier);

// Parses one window-list entry; nothing without a process, a window number or bounds.
std::optional<GraphicsWindow> parseGraphicsWindow(const PropertyDictionary& entry);

}  // namespace vorsett
