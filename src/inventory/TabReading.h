#pragma once

#include <string>
#include <utility>
#include <vector>

#include "inventory/AccessibilityWindowIndex.h"
#include "inventory/TabDiscovery.h"
#include "platform/Accessibility.h"
#include "settings/ApplicationPresentation.h"

namespace vorsett {

// The text form of an element's hash: the key by which tab records name their elements for
// the rest of one run of the other application.
std::string accessibilityElementKey(const AXElement& element);

// The tabs of one accessibility window in tab-bar order, and how reading them went. The
// caller has set the window's messaging time-out. Windows of applications without tab rules
// of their own are read only when the window list shows native window tabs for them, or when
// the accessibility port shows every window's tab bars.
std::pair<std::vector<AccessibilityTabTarget>, TabReadOutcome> readTabTargets(
    const AXElement& window, const std::string& bundleIdentifier,
    EligibleWindowTabPresentation tabPresentation, bool hasNativeTabEvidence);

// Tab targets from candidate elements, as the application's tab rules accept them.
std::vector<AccessibilityTabTarget> makeAccessibilityTabTargets(
    const std::vector<AXElement>& elements, const std::string& bundleIdentifier,
    EligibleWindowTabPresentation tabPresentation, TabCandidateSource source, int64_t sourceDepth);

}  // namespace vorsett
