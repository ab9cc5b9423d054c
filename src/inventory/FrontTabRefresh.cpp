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
                                          ProcessIdentifier pid,
                                          std::optional<uint32_t> focusedWindow) {
    // The tabbed window read: the focused one, else the first in the list (the most recent).
    std::optional<WindowIdentity> chosen;
    for (const WindowModel& model : models) {
        std::optional<WindowIdentity> host = model.tabHostIdentity();
        if (model.identity.processIdentifier != pid || !model.isTabBarTab() || !host) {
            continue;
        }
        if (!chosen) {
            chosen = host;
        }
        if (focusedWindow && host->windowIdentifier == *focusedWindow) {
            chosen = host;
            break;
        }
    }
    std::vector<WindowModel> result = models;
    if (!chosen) {
        return result;
    }
    std::vector<size_t> positions;
    for (size_t i = 0; i < models.size(); ++i) {
        if (models[i].identity.processIdentifier == pid && models[i].isTabBarTab() &&
            models[i].tabHostIdentity() == chosen) {
            positions.push_back(i);
        }
    }
    const uint32_t hostNumber = chosen->windowIdentifier;
    std::optional<size_t> oldFront;
    for (size_t position : positions) {
        if (models[position].isFrontTab) {
            oldFront = position;
            break;
        }
    }
    if (oldFront && readsSelected(*models[*oldFront].accessibilityActionElement)) {
        return result;
    }
    std::optional<size_t> newFront;
    for (size_t position : positions) {
        if (position != oldFront && readsSelected(*models[position].accessibilityActionElement)) {
            newFront = position;
            break;
        }
    }
    // Without a tab that reads selected the old front tab keeps its flag: a window always
    // shows some tab.
    if (!newFront) {
        return result;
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
    return result;
}

}  // namespace vorsett
