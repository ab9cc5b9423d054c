#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "overlay/views/TargetHeaderPresentation.h"
#include "switching/ChildCounts.h"
#include "switching/SwitchModel.h"
#include "switching/SwitchSessionIndexes.h"

namespace vorsett {

class SwitchSession;
struct SwitcherContentViewModel;

// What a render takes from the open switch session, read in one place so that
// the views never depend on how the session keeps its state.
struct SwitcherSessionContent {
    std::vector<SwitchTarget> targets;
    std::vector<SwitchTargetSection> sections;
    std::int64_t selectedIndex = 0;
    std::optional<std::int64_t> hoveredIndex;
    bool isSearching = false;
    std::string searchQuery;
    // The session's scope is the root.
    bool isAtRoot = true;
    std::vector<std::string> breadcrumbTitles;
    ChildCounts childCountsByIdentity;
    std::unordered_map<std::string, ApplicationWindowCounts> applicationCountsByBundleIdentifier;
    TargetIdentityMap<ApplicationWindowCounts> groupedCountsByIdentity;
    FlatIdentitySet nativeTabIdentities;
    std::optional<SearchScopePresentation> searchScopePresentation;
    std::optional<TargetHeaderPresentation> headerPresentation;
    bool showsGroupedScopeTree = false;
    std::int64_t scopeWindowCount = 0;
    std::unordered_map<WindowIdentity, int> windowOrdinalsByIdentity;
    std::optional<IconHandle> scopeApplicationIcon;
    std::optional<ApplicationWindowCounts> scopeApplicationCounts;
    std::optional<SwitchTargetIdentity> railScopeTargetIdentity;
    std::vector<SwitchTarget> rootTargets;
    std::unordered_map<SwitchTargetIdentity, SwitchRailTargetKey> rootRailKeysByIdentity;
    std::optional<std::string> railScopeBundleIdentifier;
    // Resolves a row's context against a copy of the session taken here.
    std::function<std::string(const WindowModel&)> contextNameProvider;

    // Reads `session`. The only function of the views that looks at the
    // session's state.
    static SwitcherSessionContent read(const SwitchSession& session);
    // The same from a copy the caller already holds, which the rows' context
    // resolves against, so a render copies the session once.
    static SwitcherSessionContent read(std::shared_ptr<const SwitchSession> session);

    // Copies these fields into `model`. Application key labels are kept only
    // at the root of a list that is not searching.
    void applyTo(SwitcherContentViewModel& model) const&;
    // Moves them, for content read for this one model.
    void applyTo(SwitcherContentViewModel& model) &&;
};

}  // namespace vorsett
