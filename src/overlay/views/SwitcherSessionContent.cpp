#include "overlay/views/SwitcherSessionContent.h"

#include <cassert>
#include <memory>
#include <utility>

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
    return read(std::make_shared<const SwitchSession>(session));
}

SwitcherSessionContent SwitcherSessionContent::read(std::shared_ptr<const SwitchSession> shared) {
    assert(shared && "a session to read");
    const SwitchSession& session = *shared;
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
    content.contextNameProvider = [shared](const WindowModel& window) {
        return shared->windowSubtitle(window);
    };
    if (auto target = session.highlightedTarget()) {
        content.headerPresentation = TargetHeaderPresentation::make(*target, session, content);
    }
    return content;
}

void SwitcherSessionContent::applyTo(SwitcherContentViewModel& model) const& {
    SwitcherSessionContent copy = *this;
    std::move(copy).applyTo(model);
}

void SwitcherSessionContent::applyTo(SwitcherContentViewModel& model) && {
    model.targets = std::move(targets);
    model.sections = std::move(sections);
    model.selectedIndex = selectedIndex;
    model.hoveredIndex = hoveredIndex;
    model.isSearching = isSearching;
    model.searchQuery = std::move(searchQuery);
    model.breadcrumbTitles = std::move(breadcrumbTitles);
    model.childCountsByIdentity = std::move(childCountsByIdentity);
    model.applicationCountsByBundleIdentifier = std::move(applicationCountsByBundleIdentifier);
    model.groupedCountsByIdentity = std::move(groupedCountsByIdentity);
    model.nativeTabIdentities = std::move(nativeTabIdentities);
    model.searchScopePresentation = std::move(searchScopePresentation);
    model.headerPresentation = std::move(headerPresentation);
    model.showsGroupedScopeTree = showsGroupedScopeTree;
    model.scopeWindowCount = scopeWindowCount;
    model.windowOrdinalsByIdentity = std::move(windowOrdinalsByIdentity);
    model.scopeApplicationIcon = std::move(scopeApplicationIcon);
    model.scopeApplicationCounts = std::move(scopeApplicationCounts);
    model.railScopeTargetIdentity = std::move(railScopeTargetIdentity);
    model.rootTargets = std::move(rootTargets);
    model.rootRailKeysByIdentity = std::move(rootRailKeysByIdentity);
    model.railScopeBundleIdentifier = std::move(railScopeBundleIdentifier);
    model.contextNameProvider = std::move(contextNameProvider);
    model.contextsByIdentity.clear();
    if (!isAtRoot || isSearching) {
        model.applicationKeyLabels.clear();
    }
}

}  // namespace vorsett
