// Turning the tabs of a tabbed window into one record per tab.

#include <algorithm>

#include "inventory/IdentifierHash.h"
#include "inventory/TabDiscovery.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Confinement.h"
#include "platform/Text.h"

namespace vorsett {

void WindowTracker::appendTabModels(const std::vector<AccessibilityTabTarget>& targets,
                                    const AXElement& windowElement, Reading minimized,
                                    Reading fullScreen, const GraphicsWindow& window,
                                    const RunningApplication* application, bool inStageManager,
                                    RefreshProgress& progress) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    ProcessIdentifier pid = window.processIdentifier;
    uint32_t host = window.identifier;
    WindowIdentity hostIdentity{pid, host, std::nullopt};

    std::vector<TabHostListedWindow> sameProcess;
    for (const GraphicsWindow& listed : progress.graphicsWindows) {
        if (listed.processIdentifier == pid) {
            sameProcess.push_back(
                TabHostListedWindow{listed.identifier, listed.title, listed.bounds});
        }
    }
    std::vector<std::string> titles;
    std::vector<bool> selection;
    for (const AccessibilityTabTarget& target : targets) {
        titles.push_back(target.title);
        selection.push_back(target.isSelected);
    }
    std::vector<uint32_t> raw =
        tabWindowIdentifiers(titles, selection, host, window.bounds, sameProcess);
    raw.resize(targets.size(), 0);
    bool separateWindowEvidence =
        std::any_of(raw.begin(), raw.end(), [host](uint32_t n) { return n != 0 && n != host; });

    std::vector<WindowIdentity> identities;
    for (size_t i = 0; i < targets.size(); ++i) {
        uint32_t number = raw[i] == host ? (separateWindowEvidence ? host : 0) : raw[i];
        const std::optional<std::string>& own = targets[i].appProvidedIdentifier;
        if (number != 0) {
            identities.push_back(WindowIdentity{pid, number, own ? identifierHash(*own) : 0});
        } else if (own) {
            // A tab without a window of its own is known by its own identifier, whichever
            // window hosts it now.
            identities.push_back(WindowIdentity{pid, 0, identifierHash(*own)});
        } else {
            identities.push_back(WindowIdentity{pid, host, targets[i].element.hashValue()});
        }
    }
    std::vector<size_t> order = frontTabFirstOrder(selection);
    std::vector<uint32_t> capture = tabCaptureWindowIdentifiers(raw, selection, host);
    capture.resize(targets.size(), 0);
    std::string trimmedTitle = trimmingWhitespace(window.title);
    std::optional<std::string> containerTitle =
        trimmedTitle.empty() ? std::nullopt : std::optional(trimmedTitle);
    bool hidden = application != nullptr && application->isHidden;

    for (size_t position = 0; position < order.size(); ++position) {
        size_t i = order[position];
        if (i >= targets.size()) {
            continue;
        }
        const WindowIdentity& identity = identities[i];
        if (progress.ambiguousIdentities.count(identity) > 0) {
            continue;
        }
        if (!progress.modeledIdentities.insert(identity).second) {
            // Two targets came out with one identity: neither can be told apart from the
            // other, so the identity gets no record in this refresh.
            progress.ambiguousIdentities.insert(identity);
            auto same = [&identity](const WindowModel& model) {
                return model.identity == identity;
            };
            std::erase_if(progress.models, same);
            std::erase_if(progress.deferredTabModels, same);
            continue;
        }
        auto previousEntry = progress.previousModels.find(identity);
        const WindowModel* previous =
            previousEntry == progress.previousModels.end() ? nullptr : &previousEntry->second;
        const AccessibilityTabTarget& target = targets[i];
        bool nested = target.level == TabTargetLevel::nested;

        WindowModel model;
        model.identity = identity;
        model.accessibilityElement = windowElement;
        model.accessibilityActionElement = target.element;
        model.captureWindowIdentifier = capture[i];
        model.title = target.title;
        model.applicationName = application != nullptr && application->localizedName
                                    ? *application->localizedName
                                    : window.ownerName;
        model.applicationBundleIdentifier = bundleIdentifierFor(application, pid);
        model.applicationIcon = application != nullptr ? application->icon : std::nullopt;
        model.frame = window.bounds;
        model.state = deriveWindowState(minimized, hidden, fullScreen, previous, window.isOnScreen,
                                        inStageManager);
        model.collapsedWindowCount = 1;
        model.destinationKind = nested ? WindowDestinationKind::nestedTab
                                       : WindowDestinationKind::windowLevelDestination;
        if (nested) {
            model.parentIdentity = hostIdentity;
        }
        model.containerIdentity = hostIdentity;
        model.childOrder = static_cast<int64_t>(i);
        model.isFrontTab = target.isSelected;
        model.containerTitle = containerTitle;
        model.allowsPreviewCapture = true;
        if (position == 0 && !nested) {
            progress.models.push_back(std::move(model));
        } else {
            progress.deferredTabModels.push_back(std::move(model));
        }
    }
}

}  // namespace vorsett
