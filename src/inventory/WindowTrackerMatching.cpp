// Pairing window-list windows with accessibility windows, and turning each pairing (or an
// accessibility window that no list entry claimed) into window records.

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/TabDiscovery.h"
#include "inventory/WindowTracker.h"
#include "inventory/WindowTrackerRefreshProgress.h"
#include "platform/Confinement.h"
#include "platform/Text.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

std::set<int64_t> allIndices(size_t count) {
    std::set<int64_t> indices;
    for (size_t i = 0; i < count; ++i) {
        indices.insert(static_cast<int64_t>(i));
    }
    return indices;
}

std::set<int64_t> indicesWithHashes(const std::vector<AXElement>& elements,
                                    const std::set<uint64_t>& hashes) {
    std::set<int64_t> indices;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (hashes.count(elements[i].hashValue()) > 0) {
            indices.insert(static_cast<int64_t>(i));
        }
    }
    return indices;
}

std::set<uint32_t> keysOf(const std::map<uint32_t, AXElement>& map) {
    std::set<uint32_t> keys;
    for (const auto& [number, element] : map) {
        keys.insert(number);
    }
    return keys;
}

}  // namespace

WindowTracker::Reading readBooleanAttribute(const AXElement& element, const std::string& name) {
    if (std::optional<AXNumber> number = accessibilityNumberAttribute(name, element)) {
        return number->boolValue();
    }
    return std::nullopt;
}

WindowState deriveWindowState(WindowTracker::Reading minimized, bool hidden,
                              WindowTracker::Reading fullScreen, const WindowModel* previous,
                              bool visible, bool inStageManager) {
    WindowState state;
    bool minimizedBit =
        minimized ? *minimized
                  : previous != nullptr && previous->state.contains(WindowState::minimized());
    bool fullScreenBit =
        fullScreen ? *fullScreen
                   : previous != nullptr && previous->state.contains(WindowState::fullscreen());
    if (minimizedBit) {
        state.insert(WindowState::minimized());
    }
    if (hidden) {
        state.insert(WindowState::hidden());
    }
    if (fullScreenBit) {
        state.insert(WindowState::fullscreen());
    }
    if (inStageManager && !minimizedBit && !hidden) {
        state.insert(WindowState::stageManager());
        return state;
    }
    bool shown = minimizedBit || hidden || visible;
    bool otherSpace = false;
    if (minimized) {
        otherSpace = !shown;
    } else if (previous != nullptr && !shown) {
        otherSpace = previous->state.contains(WindowState::otherSpace());
    }
    if (otherSpace) {
        state.insert(WindowState::otherSpace());
    }
    return state;
}

std::optional<std::string> bundleIdentifierFor(const RunningApplication* application,
                                               ProcessIdentifier pid) {
    if (application != nullptr && application->bundleIdentifier) {
        return application->bundleIdentifier;
    }
    if (std::optional<RunningApplication> running =
            Installed<Workspace>::get().runningApplication(pid)) {
        return running->bundleIdentifier;
    }
    return std::nullopt;
}

// ---- Pending match -------------------------------------------------------------------------

WindowTracker::PendingGraphicsWindowMatch::PendingGraphicsWindowMatch(
    const GraphicsWindow& window, std::optional<AccessibilityWindowIndex> index,
    const std::set<uint32_t>& listedWindowIdentifiers, bool excludesAllCandidates,
    bool requiresTitleMatch)
    : window(window),
      index(std::move(index)),
      candidateMatcher(window.title, window.bounds,
                       this->index ? this->index->metadata : std::vector<WindowMetadata>{}, {},
                       requiresTitleMatch),
      rejectedMatcher(window.title, window.bounds,
                      this->index ? this->index->rejectedMetadata : std::vector<WindowMetadata>{},
                      {}, requiresTitleMatch) {
    if (!this->index) {
        return;
    }
    const AccessibilityWindowIndex& I = *this->index;
    if (excludesAllCandidates) {
        candidateMatcher.excludedIndices = allIndices(I.metadata.size());
        rejectedMatcher.excludedIndices = allIndices(I.rejectedMetadata.size());
        return;
    }
    // An accessibility window already known by number to be another listed window is not
    // claimed by title or frame.
    candidateMatcher.excludedIndices =
        indicesWithHashes(I.all, elementHashes(listedWindowIdentifiers, I.byIdentifier));
    rejectedMatcher.excludedIndices = indicesWithHashes(
        I.rejected, elementHashes(keysOf(I.rejectedByIdentifier), I.rejectedByIdentifier));
}

std::optional<WindowTracker::GraphicsWindowResolution>
WindowTracker::PendingGraphicsWindowMatch::resolve(double deadline,
                                                   const std::function<double()>& now) {
    GraphicsWindowResolution resolution;
    if (index) {
        auto byNumber = index->byIdentifier.find(window.identifier);
        if (byNumber != index->byIdentifier.end()) {
            resolution.candidate = byNumber->second;
            auto metadata = index->metadataByIdentifier.find(window.identifier);
            if (metadata != index->metadataByIdentifier.end()) {
                resolution.accessibilityTitle = metadata->second.title;
                resolution.accessibilityFrame = metadata->second.frame;
            }
            auto tabs = index->tabTargetsByIdentifier.find(window.identifier);
            if (tabs != index->tabTargetsByIdentifier.end()) {
                resolution.tabTargets = tabs->second;
            }
            return resolution;
        }
    }
    IncrementalWindowIdentityMatcher::Result candidate = candidateMatcher.advance(deadline, now);
    if (candidate.outcome == IncrementalWindowIdentityMatcher::Outcome::unfinished) {
        return std::nullopt;
    }
    if (candidate.outcome == IncrementalWindowIdentityMatcher::Outcome::match && index) {
        size_t i = static_cast<size_t>(candidate.index);
        resolution.candidate = index->all[i];
        resolution.accessibilityTitle = index->metadata[i].title;
        resolution.accessibilityFrame = index->metadata[i].frame;
        resolution.tabTargets = index->tabTargets[i];
        return resolution;
    }
    if (index) {
        auto rejected = index->rejectedByIdentifier.find(window.identifier);
        if (rejected != index->rejectedByIdentifier.end()) {
            resolution.rejectedElement = rejected->second;
            return resolution;
        }
    }
    IncrementalWindowIdentityMatcher::Result rejected = rejectedMatcher.advance(deadline, now);
    if (rejected.outcome == IncrementalWindowIdentityMatcher::Outcome::unfinished) {
        return std::nullopt;
    }
    if (rejected.outcome == IncrementalWindowIdentityMatcher::Outcome::match && index) {
        resolution.rejectedElement = index->rejected[static_cast<size_t>(rejected.index)];
    }
    return resolution;
}

// ---- Modelling -----------------------------------------------------------------------------

WindowModel WindowTracker::baseModel(const GraphicsWindow& window,
                                     const RunningApplication* application) const {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    WindowModel model;
    model.identity = WindowIdentity{window.processIdentifier, window.identifier, std::nullopt};
    model.captureWindowIdentifier = window.identifier;
    model.applicationName = application != nullptr && application->localizedName
                                ? *application->localizedName
                                : window.ownerName;
    model.applicationBundleIdentifier = bundleIdentifierFor(application, window.processIdentifier);
    model.applicationIcon = application != nullptr ? application->icon : std::nullopt;
    model.frame = window.bounds;
    model.collapsedWindowCount = 1;
    model.destinationKind = WindowDestinationKind::window;
    model.allowsPreviewCapture = true;
    return model;
}

void WindowTracker::modelGraphicsWindow(const GraphicsWindow& window,
                                        const GraphicsWindowResolution& given,
                                        RefreshProgress& progress) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    ProcessIdentifier pid = window.processIdentifier;
    auto applicationEntry = progress.windowApplications.find(pid);
    const RunningApplication* application =
        applicationEntry == progress.windowApplications.end() ? nullptr : &applicationEntry->second;
    auto indexEntry = progress.accessibilityWindows.find(pid);
    const AccessibilityWindowIndex* index =
        indexEntry == progress.accessibilityWindows.end() ? nullptr : &indexEntry->second;

    GraphicsWindowResolution resolution = given;
    // An accessibility window pairs with at most one list entry per refresh: the first met.
    if (resolution.candidate &&
        !progress.matchedAccessibilityElements.insert(resolution.candidate->hashValue()).second) {
        resolution.candidate.reset();
    }
    bool inStageManager =
        isStageManagerThumbnail(resolution.accessibilityFrame, window.isOnScreen, window.bounds);
    bool hidden = application != nullptr && application->isHidden;
    WindowIdentity identity{pid, window.identifier, std::nullopt};
    auto previousEntry = progress.previousModels.find(identity);
    const WindowModel* previous =
        previousEntry == progress.previousModels.end() ? nullptr : &previousEntry->second;

    if (resolution.candidate && resolution.tabTargets.size() >= 2) {
        const AXElement& element = *resolution.candidate;
        Reading minimized = readBooleanAttribute(element, "AXMinimized");
        Reading fullScreen = readBooleanAttribute(element, "AXFullScreen");
        bool anyWindowLevel = false;
        for (const AccessibilityTabTarget& target : resolution.tabTargets) {
            anyWindowLevel = anyWindowLevel || target.level == TabTargetLevel::window;
        }
        if (!anyWindowLevel && progress.modeledIdentities.insert(identity).second) {
            WindowModel model = baseModel(window, application);
            model.accessibilityElement = element;
            model.title = resolution.accessibilityTitle &&
                                  !trimmingWhitespace(*resolution.accessibilityTitle).empty()
                              ? *resolution.accessibilityTitle
                              : window.title;
            model.state = deriveWindowState(minimized, hidden, fullScreen, previous,
                                            window.isOnScreen, inStageManager);
            progress.models.push_back(std::move(model));
        }
        appendTabModels(resolution.tabTargets, element, minimized, fullScreen, window, application,
                        inStageManager, progress);
        return;
    }

    bool accessibilityEvidence =
        index != nullptr && (index->hasWindows() || !index->querySucceeded);
    WindowModel model = baseModel(window, application);
    Reading minimized;
    Reading fullScreen;
    bool visible = true;
    if (resolution.candidate) {
        model.accessibilityElement = *resolution.candidate;
        model.title = resolution.accessibilityTitle &&
                              !trimmingWhitespace(*resolution.accessibilityTitle).empty()
                          ? *resolution.accessibilityTitle
                          : window.title;
        minimized = readBooleanAttribute(*resolution.candidate, "AXMinimized");
        fullScreen = readBooleanAttribute(*resolution.candidate, "AXFullScreen");
        visible = window.isOnScreen;
    } else {
        model.title = window.title;
        bool frameDuplicate = false;
        if (!window.isOnScreen && !trimmingWhitespace(window.title).empty()) {
            auto frames = progress.onScreenFrames.find(pid);
            if (frames != progress.onScreenFrames.end()) {
                for (const Rect& frame : frames->second) {
                    frameDuplicate = frameDuplicate || framesNearlyEqual(frame, window.bounds);
                }
            }
            if (index != nullptr) {
                for (const WindowMetadata& metadata : index->metadata) {
                    frameDuplicate =
                        frameDuplicate ||
                        (metadata.frame && framesNearlyEqual(*metadata.frame, window.bounds));
                }
            }
        }
        using Mark = ProcessWindowMarks::Mark;
        if (resolution.rejectedElement ||
            windowMarks_.has(Mark::rejected, pid, window.identifier) ||
            windowMarks_.has(Mark::destroyed, pid, window.identifier)) {
            return;
        }
        if (frameDuplicate) {
            if (index != nullptr) {
                for (size_t i = 0; i < index->all.size(); ++i) {
                    const std::optional<Rect>& frame = index->metadata[i].frame;
                    if (frame && framesNearlyEqual(*frame, window.bounds)) {
                        minimized = readBooleanAttribute(index->all[i], "AXMinimized");
                        fullScreen = readBooleanAttribute(index->all[i], "AXFullScreen");
                        break;
                    }
                }
            }
        } else if (!(window.isOnScreen && !accessibilityEvidence)) {
            return;
        }
        visible = true;
    }
    model.state =
        deriveWindowState(minimized, hidden, fullScreen, previous, visible, inStageManager);
    appendWindowModel(model, progress);
}

void WindowTracker::appendWindowModel(const WindowModel& given, RefreshProgress& progress) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    WindowModel model = integrations_->applySafariProfile(given, true);
    std::vector<WindowModel> expanded;
    if (std::optional<std::vector<WindowModel>> servers =
            integrations_->discordServerEntries(model, true)) {
        expanded = std::move(*servers);
    } else if (std::optional<std::vector<WindowModel>> workspaces =
                   integrations_->slackWorkspaceEntries(model)) {
        expanded = std::move(*workspaces);
    } else {
        expanded.push_back(std::move(model));
    }
    for (size_t i = 0; i < expanded.size(); ++i) {
        WindowModel& entry = expanded[i];
        if (!progress.modeledIdentities.insert(entry.identity).second) {
            continue;
        }
        if (i == 0 || entry.isDiscord()) {
            progress.models.push_back(std::move(entry));
        } else {
            progress.deferredTabModels.push_back(std::move(entry));
        }
    }
}

void WindowTracker::modelAccessibilityOnlyWindow(const AXElement& element, ProcessIdentifier pid,
                                                 const RunningApplication& application,
                                                 RefreshProgress& progress) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    if (progress.matchedAccessibilityElements.count(element.hashValue()) > 0) {
        return;
    }
    std::optional<WindowNumber> number = privateBridge_->windowID(element);
    if (!number) {
        return;
    }
    auto blocked = progress.screenTimeBlockWindows.find(pid);
    if (blocked != progress.screenTimeBlockWindows.end() && blocked->second.count(*number) > 0) {
        return;
    }
    WindowIdentity identity{pid, *number, std::nullopt};
    if (!progress.modeledIdentities.insert(identity).second) {
        return;
    }
    std::optional<Rect> frame = accessibilityFrame(element);
    if (!frame || !(frame->width() > 0) || !(frame->height() > 0)) {
        return;
    }
    bool visible = false;
    auto frames = progress.onScreenFrames.find(pid);
    if (frames != progress.onScreenFrames.end()) {
        for (const Rect& shown : frames->second) {
            visible = visible || framesNearlyEqual(shown, *frame);
        }
    }
    Reading minimized = readBooleanAttribute(element, "AXMinimized");
    Reading fullScreen = readBooleanAttribute(element, "AXFullScreen");
    auto previousEntry = progress.previousModels.find(identity);
    const WindowModel* previous =
        previousEntry == progress.previousModels.end() ? nullptr : &previousEntry->second;

    WindowModel model;
    model.identity = identity;
    model.accessibilityElement = element;
    model.captureWindowIdentifier = *number;
    model.title = accessibilityStringAttribute("AXTitle", element).value_or("");
    model.applicationName = application.localizedName.value_or("");
    model.applicationBundleIdentifier = bundleIdentifierFor(&application, pid);
    model.applicationIcon = application.icon;
    model.frame = *frame;
    model.state =
        deriveWindowState(minimized, application.isHidden, fullScreen, previous, visible, false);
    model.collapsedWindowCount = 1;
    model.destinationKind = WindowDestinationKind::window;
    model.allowsPreviewCapture = true;
    progress.modeledIdentities.erase(identity);
    appendWindowModel(model, progress);
}

}  // namespace vorsett
