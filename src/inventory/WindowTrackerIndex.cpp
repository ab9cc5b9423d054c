// Stage 1 of a refresh: the accessibility window index of every process, built one window
// at a time within the slice deadline, with the bookkeeping that decides when a process is
// asked again.

#include <fmt/format.h>
#include <algorithm>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/TabReading.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Confinement.h"

namespace vorsett {

namespace {

template <class Map>
auto valueOr(const Map& map, ProcessIdentifier pid, typename Map::mapped_type fallback) {
    auto found = map.find(pid);
    return found == map.end() ? fallback : found->second;
}

}  // namespace

bool WindowTracker::advanceAccessibilityIndexes(RefreshProgress& progress, double deadline) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    while (progress.nextAccessibilityProcessIndex < progress.processIdentifiers.size()) {
        if (!(currentTime_() < deadline)) {
            return false;
        }
        ProcessIdentifier pid = progress.processIdentifiers[progress.nextAccessibilityProcessIndex];
        if (progress.accessibilityWindows.count(pid) > 0) {
            progress.nextAccessibilityProcessIndex += 1;
            continue;
        }
        if (!progress.pendingAccessibilityIndex) {
            AccessibilityWindowIndexStart start = inventorySource_.accessibilityWindows(pid);
            if (start.kind == AccessibilityWindowIndexStart::Kind::failure) {
                if (indexCache_.noteFailure(pid)) {
                    log_.log(fmt::format("Accessibility window query failed in pid {} error {}",
                                         pid, rawValue(start.error)));
                }
                recordAccessibilityWindowIndex(AccessibilityWindowIndex::failed(), pid,
                                               indexCache_.processToken(pid), progress);
                progress.freshlyQueriedProcessIdentifiers.insert(pid);
                progress.nextAccessibilityProcessIndex += 1;
                continue;
            }
            PendingAccessibilityWindowIndex pending;
            pending.processIdentifier = pid;
            pending.processGeneration = indexCache_.processToken(pid);
            pending.windows = std::move(start.windows);
            pending.wellReadWindows = indexCache_.takeWellReadWindows(pid);
            auto application = progress.runningApplications.find(pid);
            if (application != progress.runningApplications.end()) {
                pending.bundleIdentifier = application->second.bundleIdentifier.value_or("");
            }
            pending.tabPresentation = settings_.tabPresentation(pending.bundleIdentifier);
            pending.hasNativeTabEvidence =
                valueOr(progress.nativeTabEvidenceByProcessIdentifier, pid, false);
            pending.includesWindow = inventorySource_.includesAccessibilityWindow;
            progress.pendingAccessibilityIndex = std::move(pending);
        }
        PendingAccessibilityWindowIndex& pending = *progress.pendingAccessibilityIndex;
        while (pending.cursor.nextIndex < pending.windows.size()) {
            if (!(currentTime_() < deadline)) {
                return false;
            }
            indexAccessibilityWindow(pending.windows[pending.cursor.nextIndex], pending);
            pending.cursor.nextIndex += 1;
        }
        AccessibilityWindowIndex index = std::move(pending.building);
        index.querySucceeded = true;
        std::optional<uint64_t> generation = pending.processGeneration;
        progress.pendingAccessibilityIndex.reset();
        recordAccessibilityWindowIndex(index, pid, generation, progress);
        progress.freshlyQueriedProcessIdentifiers.insert(pid);
        progress.nextAccessibilityProcessIndex += 1;
    }
    return true;
}

void WindowTracker::indexAccessibilityWindow(const AXElement& element,
                                             PendingAccessibilityWindowIndex& pending) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    Installed<Accessibility>::get().setMessagingTimeout(element, elementMessagingTimeout);
    AccessibilityWindowIndex& index = pending.building;
    auto wellRead = std::find_if(
        pending.wellReadWindows.begin(), pending.wellReadWindows.end(),
        [&](const IndexedAccessibilityWindow& window) { return window.element == element; });
    if (wellRead != pending.wellReadWindows.end()) {
        index.add(std::move(*wellRead));
        pending.wellReadWindows.erase(wellRead);
        return;
    }
    if (!pending.includesWindow(element)) {
        index.rejected.push_back(element);
        WindowMetadata metadata{accessibilityStringAttribute("AXTitle", element).value_or(""),
                                accessibilityFrame(element)};
        index.rejectedMetadata.push_back(std::move(metadata));
        if (std::optional<WindowNumber> number = privateBridge_->windowID(element)) {
            index.rejectedByIdentifier[*number] = element;
        }
        return;
    }
    WindowMetadata metadata{accessibilityStringAttribute("AXTitle", element).value_or(""),
                            accessibilityFrame(element)};
    auto [targets, outcome] = readTabTargets(element, pending.bundleIdentifier,
                                             pending.tabPresentation, pending.hasNativeTabEvidence);
    std::optional<WindowNumber> number = privateBridge_->windowID(element);
    if (number) {
        targets = indexCache_.tabsAfterRead(pending.processIdentifier, *number, std::move(targets),
                                            outcome);
    }
    index.add({element, std::move(metadata), std::move(targets), number, outcome});
}

void WindowTracker::recordAccessibilityWindowIndex(const AccessibilityWindowIndex& index,
                                                   ProcessIdentifier pid,
                                                   std::optional<uint64_t> processGeneration,
                                                   RefreshProgress& progress) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    progress.accessibilityWindows[pid] = index;
    if (index.querySucceeded) {
        auto application = progress.runningApplications.find(pid);
        if (application != progress.runningApplications.end()) {
            integrations_->readDiscordServers(application->second, false);
        }
        if (indexCache_.noteRecovery(pid)) {
            log_.log(fmt::format("Accessibility window query recovered in pid {}", pid));
        }
        observers_.processAnswered(pid);
        std::set<uint32_t> rejected;
        for (const auto& [number, element] : index.rejectedByIdentifier) {
            rejected.insert(number);
        }
        windowMarks_.replace(ProcessWindowMarks::Mark::rejected, pid, std::move(rejected));
    }
    auto listed = progress.windowServerWindows.find(pid);
    indexCache_.store(
        index, pid, processGeneration, progress.cacheGeneration, currentTime_(),
        listed == progress.windowServerWindows.end() ? ListedWindowTitles{} : listed->second);
}

}  // namespace vorsett
