// Publishing a refresh into the recency store, and finding the focused window that a
// publication promotes.

#include <fmt/format.h>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/WindowListOperations.h"
#include "inventory/WindowStackingOrder.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Confinement.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

constexpr double removalVerificationDelay = 0.5;

}  // namespace

void WindowTracker::publishRefresh(RefreshProgress& progress, bool isPartial) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    progress.dropClosedWindows();
    std::set<int32_t> failedProcesses;
    for (const auto& [pid, index] : progress.accessibilityWindows) {
        if (!index.querySucceeded) {
            failedProcesses.insert(pid);
        }
    }
    std::vector<WindowModel> carried = carriedPreviousModels(
        progress.previousSnapshot, progress.models, progress.ambiguousIdentities, isPartial);
    bool hold = isPartial || schedule_.wakeRecoveryUntil().has_value();
    ListingSets listing = listingSets(progress.graphicsWindows, progress.accessibilityWindows);
    std::set<int32_t> refreshed(progress.processIdentifierSet.begin(),
                                progress.processIdentifierSet.end());
    std::set<int32_t> fresh(progress.freshlyQueriedProcessIdentifiers.begin(),
                            progress.freshlyQueriedProcessIdentifiers.end());
    WindowSnapshotStabilizer::Result stabilized = snapshotStabilizer_.stabilize(
        progress.models, carried, refreshed, failedProcesses, fresh, hold, listing.listed,
        listing.onScreen, listing.answeredWithNoWindow);
    if (!stabilized.massLossProcesses.empty()) {
        log_.log(
            fmt::format("Refresh kept windows of applications that lost all Accessibility "
                        "windows at once: applications {}",
                        stabilized.massLossProcesses.size()));
    }
    std::set<int32_t> blockedProcesses;
    for (const auto& [pid, numbers] : progress.screenTimeBlockWindows) {
        blockedProcesses.insert(pid);
    }
    std::vector<WindowModel> records =
        droppingStaleWindowEntries(stabilized.models, progress.models, progress.previousSnapshot);
    records =
        applyingScreenTimeBlocks(records, progress.previousSnapshot,
                                 progress.screenTimeBlockWindows, progress.listedWindowIdentifiers);
    records = markingScreenTimeState(records, blockedProcesses);

    std::optional<WindowIdentity> focused;
    if (!isPartial) {
        logFoldedTabs(removingIdentities(progress.previousSnapshot, progress.ambiguousIdentities),
                      records, progress.accessibilityWindows);
        scheduleRemovalVerifications(stabilized.provisionalProcesses);
        if (std::optional<FocusedWindowReference> reference = focusedWindowReference()) {
            if (reference->element) {
                focused = windowIdentityForFocusedElement(*reference->element,
                                                          reference->processIdentifier, records);
            } else if (reference->window) {
                focused = windowIdentityResolving(*reference->window, records);
            }
        }
    }
    if (isPartial && !listedEveryWindow_.load(std::memory_order_acquire)) {
        // A switch snapshot taken during the first reading listed the windows on screen that
        // the reading has not come to yet; they stay until it has.
        records =
            appendingNewWindows(unknownVisibleWindows(store_->orderedWindows(), records), records);
    }
    store_->reconcileWindows(records, focused);
    if (!isPartial) {
        listedEveryWindow_.store(true, std::memory_order_release);
    }
    postWindowsDidChange();
}

void WindowTracker::scheduleRemovalVerifications(const std::set<ProcessIdentifier>& provisional) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    for (auto it = removalVerificationTimes_.begin(); it != removalVerificationTimes_.end();) {
        it = provisional.count(it->first) > 0 ? std::next(it) : removalVerificationTimes_.erase(it);
    }
    double due = currentTime_() + removalVerificationDelay;
    for (ProcessIdentifier pid : provisional) {
        // An existing entry keeps its time: a verification is never moved later.
        removalVerificationTimes_.emplace(pid, due);
    }
}

// ---- Focus ---------------------------------------------------------------------------------

std::optional<WindowTracker::FocusedWindowReference> WindowTracker::focusedWindowReference() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::optional<RunningApplication> front = Installed<Workspace>::get().frontmostApplication();
    if (!front) {
        return std::nullopt;
    }
    ProcessIdentifier pid = front->processIdentifier;
    Accessibility& accessibility = Installed<Accessibility>::get();
    AXElement application = accessibility.applicationElement(pid);
    accessibility.setMessagingTimeout(application, elementMessagingTimeout);
    countAccessibilityRequest();
    AXAttributeResult read = accessibility.copyAttributeValue(application, "AXFocusedWindow");
    if (read.error == AXError::noValue) {
        return std::nullopt;
    }
    if (read.succeeded()) {
        const AXElement* value = read.value ? read.value->get<AXElement>() : nullptr;
        if (value == nullptr) {
            return std::nullopt;
        }
        accessibility.setMessagingTimeout(*value, elementMessagingTimeout);
        AXElement window = sheetParent(*value, pid).value_or(*value);
        window = replacingRejectedWindow(window, application, pid);
        return FocusedWindowReference{pid, window, std::nullopt};
    }
    std::optional<std::vector<PropertyDictionary>> list = onScreenWindowList();
    if (!list) {
        return std::nullopt;
    }
    std::optional<WindowNumber> number = WindowStackingOrder(*list).frontmostWindowIdentifier(pid);
    if (!number) {
        return std::nullopt;
    }
    return FocusedWindowReference{pid, std::nullopt, WindowIdentity{pid, *number, std::nullopt}};
}

std::optional<AXElement> WindowTracker::sheetParent(const AXElement& element,
                                                    ProcessIdentifier pid) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (accessibilityStringAttribute("AXRole", element) != std::optional<std::string>("AXSheet")) {
        return std::nullopt;
    }
    std::optional<AXElement> parent = accessibilityAttribute<AXElement>("AXParent", element);
    if (!parent) {
        return std::nullopt;
    }
    if (std::optional<WindowNumber> number = privateBridge_->windowID(element)) {
        windowMarks_.add(ProcessWindowMarks::Mark::sheet, pid, *number);
    }
    Installed<Accessibility>::get().setMessagingTimeout(*parent, elementMessagingTimeout);
    return parent;
}

AXElement WindowTracker::replacingRejectedWindow(const AXElement& window,
                                                 const AXElement& application,
                                                 ProcessIdentifier pid) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    using Mark = ProcessWindowMarks::Mark;
    if (!windowMarks_.hasAny(Mark::rejected, pid)) {
        return window;
    }
    std::optional<WindowNumber> number = privateBridge_->windowID(window);
    if (!number || !windowMarks_.has(Mark::rejected, pid, *number)) {
        return window;
    }
    std::optional<AXElement> main = accessibilityAttribute<AXElement>("AXMainWindow", application);
    if (!main) {
        return window;
    }
    std::optional<WindowNumber> mainNumber = privateBridge_->windowID(*main);
    if (!mainNumber || windowMarks_.has(Mark::rejected, pid, *mainNumber)) {
        return window;
    }
    Installed<Accessibility>::get().setMessagingTimeout(*main, elementMessagingTimeout);
    return *main;
}

std::optional<WindowIdentity> WindowTracker::windowIdentityForFocusedElement(
    const AXElement& element, ProcessIdentifier pid, const std::vector<WindowModel>& windows) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::optional<WindowNumber> number = privateBridge_->windowID(element);
    if (!number) {
        std::string title = accessibilityStringAttribute("AXTitle", element).value_or("");
        return matchingWindowIdentity(pid, title, accessibilityFrame(element), windows);
    }
    if (windowMarks_.has(ProcessWindowMarks::Mark::screenTimeBlocked, pid, *number)) {
        for (const WindowModel& model : windows) {
            if (model.identity.processIdentifier == pid) {
                return model.identity;
            }
        }
        return std::nullopt;
    }
    WindowIdentity window{pid, *number, std::nullopt};
    for (const WindowModel& model : windows) {
        if (model.identity.processIdentifier != pid || !model.isTabBarTab()) {
            continue;
        }
        bool candidate = model.parentIdentity == std::optional(window) ||
                         model.identity.windowIdentifier == *number ||
                         (model.accessibilityElement && *model.accessibilityElement == element);
        if (!candidate) {
            continue;
        }
        Installed<Accessibility>::get().setMessagingTimeout(*model.accessibilityActionElement,
                                                            elementMessagingTimeout);
        std::optional<AXNumber> selected =
            accessibilityNumberAttribute("AXValue", *model.accessibilityActionElement);
        if (selected && selected->boolValue()) {
            return model.identity;
        }
    }
    return windowIdentityResolving(window, windows);
}

WindowIdentity WindowTracker::windowIdentityResolving(const WindowIdentity& identity,
                                                      const std::vector<WindowModel>& windows) {
    for (const WindowModel& model : windows) {
        if (model.identity == identity) {
            return identity;
        }
    }
    for (const WindowModel& model : windows) {
        if (model.identity.processIdentifier == identity.processIdentifier &&
            (model.parentIdentity == std::optional(identity) ||
             model.containerIdentity == std::optional(identity) ||
             model.identity.windowIdentifier == identity.windowIdentifier)) {
            return model.identity;
        }
    }
    return identity;
}

void WindowTracker::focusDidChange(ProcessIdentifier pid) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::optional<RunningApplication> front = Installed<Workspace>::get().frontmostApplication();
    if (!front || front->processIdentifier != pid) {
        return;
    }
    std::optional<FocusedWindowReference> reference = focusedWindowReference();
    if (!reference) {
        log_.debug("Focus change did not resolve to a window");
        return;
    }
    std::vector<WindowModel> windows = store_->orderedWindows();
    std::optional<WindowIdentity> identity;
    if (reference->element) {
        identity = windowIdentityForFocusedElement(*reference->element,
                                                   reference->processIdentifier, windows);
    } else if (reference->window) {
        identity = windowIdentityResolving(*reference->window, windows);
    }
    if (!identity) {
        log_.debug("Focus change did not resolve to a window");
        return;
    }
    store_->noteFocusedWindow(*identity);
}

}  // namespace vorsett
