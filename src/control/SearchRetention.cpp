#include "control/SearchRetention.h"

namespace vorsett {

void SearchRetention::begin(const WindowListViewport& viewport, bool insideScope,
                            std::optional<std::string> scopeBundleIdentifier,
                            std::optional<SwitchTargetIdentity> rootTargetIdentity) {
    viewportBeforeSearch_ = viewport;
    retainsRail_ = insideScope;
    railScopeBundleIdentifier_ = std::move(scopeBundleIdentifier);
    if (!railScopeTargetIdentity_) {
        railScopeTargetIdentity_ = std::move(rootTargetIdentity);
    }
}

void SearchRetention::reset() {
    viewportBeforeSearch_.reset();
    retainsRail_ = false;
    railScopeBundleIdentifier_.reset();
    railScopeTargetIdentity_.reset();
}

void SearchRetention::retainRailScope(std::optional<SwitchTargetIdentity> target,
                                      std::optional<std::string> bundleIdentifier) {
    railScopeTargetIdentity_ = std::move(target);
    railScopeBundleIdentifier_ = std::move(bundleIdentifier);
}

void SearchRetention::forgetRailScope() {
    railScopeTargetIdentity_.reset();
    railScopeBundleIdentifier_.reset();
}

}  // namespace vorsett
