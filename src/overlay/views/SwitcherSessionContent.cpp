#include "overlay/views/SwitcherSessionContent.h"

#include <memory>

#include "overlay/views/SwitcherContentViewModel.h"
#include "switching/SwitchSession.h"

namespace vorsett {

namespace {

// The ordinal of each listed window's group within its application, keyed by
// the group's identity; targets that share a physical window share an entry.
std::unordered_map<WindowIdentity, int> windowOrdinals(const SwitchSession& session) {
    std::unordered_map<WindowIdentity, int> result;
    for (const auto& target : session.targets()) {
        const WindowModel* window = targetWindow(target);
        if (window == nullptr) {
            continue;
        }
        const WindowIdentity key = groupIdentity(*window);
        if (std::optional<int> ordinal = session.windowOrdinal(key)) {
            result[key] = *ordinal;
        }
    }
    return result;
}

}  // namespace

SwitcherSessionContent SwitcherSessionContent::read(const SwitchSession& session) {
    SwitcherSessionContent content;
    content.targets = session.targets();
    content.sections = session.sections();
    content.selectedIndex = session.selectedIndex();
    if (session.hoveredIndex()) {
        content.hoveredIndex = *session.hoveredIndex();
    }
    content.isSearching = session.isSearching();
    content.searchQuery = session.searchQuery();
    content.isAtRoot = session.scope().isRoot();
    const bool globalSearch =
        session.isSearching() && session.searchDomain().kind == SearchDomain::Kind::global;
    if (!globalSearch) {
        content.breadcrumbTitles = session.scopePath();
    }
    content.childCountsByIdentity = session.childCountsByIdentity();
    content.applicationCountsByBundleIdentifier = session.applicationCountsByBundleIdentifier();
    content.groupedCountsByIdentity = session.groupedCountsByIdentity();
    content.nativeTabIdentities = session.nativeTabIdentities();
    if (auto path = session.searchDomainPath()) {
        content.searchScopePresentation =
            SearchScopePresentation{*path, session.searchDomain().kind == SearchDomain::Kind::window
                                               ? SearchScopeKind::window
                                               : SearchScopeKind::application};
    }
    content.showsGroupedScopeTree = session.showsTree();
    content.scopeWindowCount = session.scopeWindowCount();
    content.windowOrdinalsByIdentity = windowOrdinals(session);
    content.scopeApplicationIcon = session.scopeIcon();
    content.scopeApplicationCounts = session.scopeWindowCounts();
    content.railScopeTargetIdentity = session.rootTargetIdentity();
    content.rootTargets = session.rootTargets();
    for (const auto& [identity, key] : session.railTargetKeys()) {
        content.rootRailKeysByIdentity.emplace(identity, key);
    }
    content.railScopeBundleIdentifier = session.scopeBundleIdentifier();
    auto copy = std::make_shared<const SwitchSession>(session);
    content.contextNameProvider = [copy](const WindowModel& window) {
        return copy->windowSubtitle(window);
    };
    if (auto target = session.highlightedTarget()) {
        content.headerPresentation = TargetHeaderPresentation::make(*target, session, content);
    }
    return content;
}

void SwitcherSessionContent::applyTo(SwitcherContentViewModel& model) const {
    model.targets = targets;
    model.sections = sections;
    model.selectedIndex = selectedIndex;
    model.hoveredIndex = hoveredIndex;
    model.isSearching = isSearching;
    model.searchQuery = searchQuery;
    model.breadcrumbTitles = breadcrumbTitles;
    model.childCountsByIdentity = childCountsByIdentity;
    model.applicationCountsByBundleIdentifier = applicationCountsByBundleIdentifier;
    model.groupedCountsByIdentity = groupedCountsByIdentity;
    model.nativeTabIdentities = nativeTabIdentities;
    model.searchScopePresentation = searchScopePresentation;
    model.headerPresentation = headerPresentation;
    model.showsGroupedScopeTree = showsGroupedScopeTree;
    model.scopeWindowCount = scopeWindowCount;
    model.windowOrdinalsByIdentity = windowOrdinalsByIdentity;
    model.scopeApplicationIcon = scopeApplicationIcon;
    model.scopeApplicationCounts = scopeApplicationCounts;
    model.railScopeTargetIdentity = railScopeTargetIdentity;
    model.rootTargets = rootTargets;
    model.rootRailKeysByIdentity = rootRailKeysByIdentity;
    model.railScopeBundleIdentifier = railScopeBundleIdentifier;
    model.contextNameProvider = contextNameProvider;
    model.contextsByIdentity.clear();
    if (!isAtRoot || isSearching) {
        model.applicationKeyLabels.clear();
    }
}

}  // namespace vorsett
