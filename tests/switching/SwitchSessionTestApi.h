#pragma once

#include <optional>
#include <vector>

#include "switching/SwitchSession.h"

namespace vorsett {

// What tests may read of a session's insides, and the few states they put it
// in directly (a target list emptied, a scope set without stepping into it).
class SwitchSessionTestApi {
  public:
    static const SwitchSessionIndexes& indexes(const SwitchSession& session) {
        return *session.indexes_;
    }
    static const std::vector<WindowIdentity>& detailTargetOrder(const SwitchSession& session) {
        return session.indexes_->windowList().detailTargetOrder;
    }
    static std::optional<int> ordinal(const SwitchSession& session, const RootGroupKey& key,
                                      const WindowIdentity& container) {
        return session.ordinals_.ordinal(key, container);
    }
    static bool hasGlobalSearchIndex(const SwitchSession& session) {
        return session.globalSearch_.has_value();
    }

    static void setSearching(SwitchSession& session, bool searching) {
        session.isSearching_ = searching;
    }
    static void setScope(SwitchSession& session, SwitchScope scope) {
        session.scope_ = std::move(scope);
    }
    static void setSearchDomain(SwitchSession& session, SearchDomain domain) {
        session.searchDomain_ = std::move(domain);
    }
    static void setSearchApplications(SwitchSession& session,
                                      std::vector<InstalledApplication> applications) {
        session.searchApplications_ = std::move(applications);
    }
    static void setSearchQueryText(SwitchSession& session, std::string query) {
        session.searchQuery_ = std::move(query);
    }
    static void rebuildTargets(SwitchSession& session,
                               std::optional<SwitchTargetIdentity> preferring,
                               std::optional<std::string> preferredBundleIdentifier,
                               const std::vector<SwitchTargetIdentity>& fallbackIdentities) {
        session.rebuildTargets(std::move(preferring), std::move(preferredBundleIdentifier),
                               fallbackIdentities);
    }
    static void replaceTarget(SwitchSession& session, int index, SwitchTarget target) {
        session.rows_.targets.at(index) = std::move(target);
    }
    static void clearRows(SwitchSession& session) { session.rows_ = {}; }
};

}  // namespace vorsett
