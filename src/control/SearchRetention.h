#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "overlay/views/SwitcherContentViewModel.h"
#include "switching/SwitchModel.h"

namespace vorsett {

// What a search keeps of the list it began on: the viewport to return to when
// the query is cleared, and, for a search begun inside an application's
// scope, the rail of that scope (its application and the root row it came
// from), which stays shown while the search runs at the root. Also numbers
// the installed-application searches so that only the latest one's results
// are applied. Main queue only.
class SearchRetention {
  public:
    // A search begins on `viewport`; `scopeBundleIdentifier` and
    // `rootTargetIdentity` describe the scope it begins in, if any. A rail
    // target already retained (the user stepped into the scope) stays.
    void begin(const WindowListViewport& viewport, bool insideScope,
               std::optional<std::string> scopeBundleIdentifier,
               std::optional<SwitchTargetIdentity> rootTargetIdentity);
    // Forgets everything kept; the search numbering goes on.
    void reset();

    const std::optional<WindowListViewport>& viewportBeforeSearch() const {
        return viewportBeforeSearch_;
    }
    void setViewportBeforeSearch(const WindowListViewport& viewport) {
        viewportBeforeSearch_ = viewport;
    }

    // The rail stays at the root while a search begun inside a scope runs.
    bool retainsRail() const { return retainsRail_; }
    const std::optional<std::string>& railScopeBundleIdentifier() const {
        return railScopeBundleIdentifier_;
    }
    const std::optional<SwitchTargetIdentity>& railScopeTargetIdentity() const {
        return railScopeTargetIdentity_;
    }
    // The user stepped into the scope of `target`, of that application.
    void retainRailScope(std::optional<SwitchTargetIdentity> target,
                         std::optional<std::string> bundleIdentifier);
    // The user stepped back out to the root.
    void forgetRailScope();

    // Numbers a new installed-application search; earlier ones are stale.
    std::int64_t nextApplicationSearch() { return ++applicationSearchGeneration_; }
    bool isLatestApplicationSearch(std::int64_t generation) const {
        return generation == applicationSearchGeneration_;
    }
    std::int64_t applicationSearchGeneration() const { return applicationSearchGeneration_; }

  private:
    std::optional<WindowListViewport> viewportBeforeSearch_;
    bool retainsRail_ = false;
    std::optional<std::string> railScopeBundleIdentifier_;
    std::optional<SwitchTargetIdentity> railScopeTargetIdentity_;
    std::int64_t applicationSearchGeneration_ = 0;
};

}  // namespace vorsett
