#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "inventory/TabDiscovery.h"
#include "inventory/WindowMatching.h"
#include "platform/Accessibility.h"

namespace vorsett {

// One tab read from a window's accessibility tree.
struct AccessibilityTabTarget {
    AXElement element;
    std::string title;
    bool isSelected = false;
    TabTargetLevel level = TabTargetLevel::nested;
    std::optional<std::string> appProvidedIdentifier;

    friend bool operator==(const AccessibilityTabTarget&, const AccessibilityTabTarget&) = default;
};

// How the last tab read of a window went.
struct TabReadOutcome {
    enum class Kind { failed, success };

    Kind kind = Kind::success;
    AXError error = AXError::success;  // for `failed` only

    static TabReadOutcome success() { return TabReadOutcome{}; }
    static TabReadOutcome failed(AXError error) { return TabReadOutcome{Kind::failed, error}; }

    friend bool operator==(const TabReadOutcome&, const TabReadOutcome&) = default;
};

// One standard window of an index with what was read of it.
struct IndexedAccessibilityWindow {
    AXElement element;
    WindowMetadata metadata;
    std::vector<AccessibilityTabTarget> tabTargets;
    std::optional<uint32_t> number;
    TabReadOutcome outcome;
};

// The indexed accessibility windows of one process. Standard windows passed the window
// filter; rejected ones did not. Maps are keyed by window number where it is known.
struct AccessibilityWindowIndex {
    std::map<uint32_t, AXElement> byIdentifier;
    std::map<uint32_t, WindowMetadata> metadataByIdentifier;
    std::map<uint32_t, std::vector<AccessibilityTabTarget>> tabTargetsByIdentifier;
    std::map<uint32_t, TabReadOutcome> tabReadOutcomesByIdentifier;
    std::vector<AXElement> all;
    std::vector<WindowMetadata> metadata;
    std::vector<std::vector<AccessibilityTabTarget>> tabTargets;
    std::map<uint32_t, AXElement> rejectedByIdentifier;
    std::vector<AXElement> rejected;
    std::vector<WindowMetadata> rejectedMetadata;
    bool querySucceeded = true;

    bool hasWindows() const { return !all.empty() || !rejected.empty(); }

    // Appends a standard window to every view of the index.
    void add(IndexedAccessibilityWindow window) {
        all.push_back(window.element);
        metadata.push_back(window.metadata);
        tabTargets.push_back(window.tabTargets);
        if (window.number) {
            byIdentifier[*window.number] = window.element;
            metadataByIdentifier[*window.number] = std::move(window.metadata);
            tabTargetsByIdentifier[*window.number] = std::move(window.tabTargets);
            tabReadOutcomesByIdentifier[*window.number] = window.outcome;
        }
    }

    // The one index recorded for every failed query.
    static AccessibilityWindowIndex failed() {
        AccessibilityWindowIndex index;
        index.querySucceeded = false;
        return index;
    }
};

}  // namespace vorsett
