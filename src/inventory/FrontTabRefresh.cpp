#include "inventory/FrontTabRefresh.h"

#include <algorithm>
#include <optional>
#include <string>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/AccessibilityReaders.h"
#include "platform/Installed.h"

namespace vorsett {

namespace {

bool readsSelected(const AXElement& element) {
    Installed<Accessibility>::get().setMessagingTimeout(element, elementMessagingTimeout);
    std::optional<AXNumber> value = accessibilityNumberAttribute("AXValue", element);
    return value && value->boolValue();
}

}  // namespace

std::vector<WindowModel> refreshFrontTabs(const std::vector<WindowModel>& models,
                                          ProcessIdentifier pid) {
    std::vector<WindowModel> result = models;
    // Groups by host in the order they first appear, as positions into the list.
    std::vector<std::pair<WindowIdentity, std::vector<size_t>>> groups;
    for (size_t i = 0; i < models.size(); ++i) {
        const WindowModel& model = models[i];
        std::optional<WindowIdentity> host = model.tabHostIdentity();
        if (model.identity.processIdentifier != pid || !model.isTabBarTab() || !host) {
            continue;
        }
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& entry) { return entry.first == *host; });
        if (group == groups.end()) {
            groups.emplace_back(*host, std::vector<size_t>{});
            group = std::prev(groups.end());
        }
        group->second.push_back(i);
    }
    for (const auto& [host, positions] : groups) {
        uint32_t hostNumber = host.windowIdentifier;
        std::optional<size_t> oldFront;
        for (size_t position : positions) {
            if (models[position].isFrontTab) {
                oldFront = position;
                break;
            }
        }
        if (oldFront && readsSelected(*models[*oldFront].accessibilityActionElement)) {
            continue;
        }
        std::optional<size_t> newFront;
        for (size_t position : positions) {
            if (position != oldFront &&
                readsSelected(*models[position].accessibilityActionElement)) {
                newFront = position;
                break;
            }
        }
        // Without a tab that reads selected the old front tab keeps its flag: a window
        // always shows some tab.
        if (!newFront) {
            continue;
        }
        if (oldFront) {
            const WindowModel& old = models[*oldFront];
            uint32_t capture =
                old.captureWindowIdentifier == hostNumber ? 0 : old.captureWindowIdentifier;
            result[*oldFront] = old.withCaptureWindowIdentifier(capture, false);
        }
        const WindowModel& front = models[*newFront];
        uint32_t capture =
            front.captureWindowIdentifier == 0 ? hostNumber : front.captureWindowIdentifier;
        result[*newFront] = front.withCaptureWindowIdentifier(capture, true);
    }
    return result;
}

}  // namespace vorsett
