#include <algorithm>

#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {


Rect SimulatedDesktop::windowListBounds(const Window& window) const {
    const Rect& frame = window.spec.frame;
    if (window.spec.stageManagerThumbnail) {
        // The strip at the left edge shows a small picture of the window.
        return Rect{16, frame.origin.y, frame.size.width * 0.2, frame.size.height * 0.2};
    }
    return frame;
}

PropertyDictionary SimulatedDesktop::describe(const Window& window) const {
    PropertyDictionary entry;
    const Process* process = findProcess(window.process);
    entry.set(WindowInfoKey::number, window.number);
    entry.set(WindowInfoKey::ownerPID, std::int64_t{window.process});
    entry.set(WindowInfoKey::bounds, dictionaryFromRect(windowListBounds(window)));
    if (process != nullptr && process->facts.localizedName) {
        entry.set(WindowInfoKey::ownerName, *process->facts.localizedName);
    }
    // Titles are shown only to processes allowed to record the screen. The
    // Screen Time overlay hides the title of the window it blocks.
    if (screenCaptureGranted_ || window.process == ownProcess_) {
        std::string title = window.spec.windowListTitle.value_or(window.spec.title);
        entry.set(WindowInfoKey::name, window.screenTimeBlocked ? std::string() : title);
    }
    entry.set(WindowInfoKey::layer, window.spec.layer);
    // The on-screen entry is present only for windows that are on screen.
    if (windowIsOnScreen(window)) {
        entry.set(WindowInfoKey::isOnscreen, true);
    }
    entry.set(WindowInfoKey::alpha, 1.0);
    entry.set(WindowInfoKey::sharingState, 1);
    return entry;
}

std::optional<std::vector<PropertyDictionary>> SimulatedWindowServer::windowList(
    WindowListOptions options) {
    std::lock_guard lock(desktop_.mutex_);
    if (!desktop_.windowListAvailable_) {
        return std::nullopt;
    }
    std::vector<WindowNumber> order = desktop_.stacking_;
    // Higher layers are in front of lower ones whatever the order within.
    std::stable_sort(order.begin(), order.end(), [&](WindowNumber a, WindowNumber b) {
        return desktop_.windows_.at(a).spec.layer > desktop_.windows_.at(b).spec.layer;
    });
    std::vector<PropertyDictionary> list;
    for (WindowNumber number : order) {
        const auto& window = desktop_.windows_.at(number);
        if (!window.spec.listed) {
            continue;
        }
        if (options.contains(WindowListOptions::onScreenOnly) &&
            !desktop_.windowIsOnScreen(window)) {
            continue;
        }
        if (options.contains(WindowListOptions::excludeDesktopElements) &&
            window.spec.layer <= desktopIconLayer) {
            continue;
        }
        list.push_back(desktop_.describe(window));
    }
    return list;
}

std::optional<std::vector<PropertyDictionary>> SimulatedWindowServer::windowDescriptions(
    const std::vector<WindowNumber>& windowNumbers) {
    std::lock_guard lock(desktop_.mutex_);
    if (!desktop_.windowListAvailable_) {
        return std::nullopt;
    }
    std::vector<PropertyDictionary> list;
    for (WindowNumber number : windowNumbers) {
        const auto* window = desktop_.findWindow(number);
        if (window != nullptr && window->spec.listed) {
            list.push_back(desktop_.describe(*window));
        }
    }
    return list;
}

std::vector<Display> SimulatedWindowServer::displays() {
    std::lock_guard lock(desktop_.mutex_);
    return desktop_.displays_;
}

std::optional<PropertyDictionary> SimulatedWindowServer::sessionDictionary() {
    std::lock_guard lock(desktop_.mutex_);
    if (!desktop_.sessionDictionaryAvailable_) {
        return std::nullopt;
    }
    PropertyDictionary session;
    session.set(SessionKey::onConsole, desktop_.sessionOnConsole_);
    // Like the real dictionary, the lock entry is there only while locked.
    if (desktop_.screenLocked_) {
        session.set(SessionKey::screenIsLocked, true);
    }
    session.set("kCGSSessionUserIDKey", 501);
    session.set("kCGSSessionUserNameKey", "tester");
    return session;
}

bool SimulatedWindowServer::preflightScreenCaptureAccess() {
    std::lock_guard lock(desktop_.mutex_);
    return desktop_.screenCaptureGranted_;
}

bool SimulatedWindowServer::requestScreenCaptureAccess() {
    std::lock_guard lock(desktop_.mutex_);
    ++desktop_.screenCaptureRequests_;
    if (!desktop_.screenCaptureGranted_ && desktop_.screenCaptureGrantedOnRequest_) {
        desktop_.screenCaptureGranted_ = true;
    }
    return desktop_.screenCaptureGranted_;
}

// ---- Workspace ---------------------------------------------------------------------

SimulatedWorkspace::SimulatedWorkspace(SimulatedDesktop& desktop)
    : desktop_(desktop),
      workspaceCenter_([&desktop]() -> Runtime& { return desktop.runtime(); }),
      defaultCenter_([&desktop]() -> Runtime& { return desktop.runtime(); }),
      distributedCenter_([&desktop]() -> Runtime& { return desktop.runtime(); }) {}

std::vector<RunningApplication> SimulatedWorkspace::runningApplications() {
    std::lock_guard lock(desktop_.mutex_);
    std::vector<RunningApplication> result;
    for (ProcessIdentifier pid : desktop_.launchOrder_) {
        auto facts = desktop_.snapshot(pid);
        if (facts && !facts->isTerminated) {
            result.push_back(*facts);
        }
    }
    return result;
}

std::optional<RunningApplication> SimulatedWorkspace::frontmostApplication() {
    std::lock_guard lock(desktop_.mutex_);
    if (!desktop_.frontmost_) {
        return std::nullopt;
    }
    return desktop_.snapshot(*desktop_.frontmost_);
}

std::optional<RunningApplication> SimulatedWorkspace::runningApplication(
    ProcessIdentifier processIdentifier) {
    std::lock_guard lock(desktop_.mutex_);
    auto facts = desktop_.snapshot(processIdentifier);
    if (!facts || facts->isTerminated) {
        return std::nullopt;
    }
    return facts;
}

WorkspaceOpenResult SimulatedWorkspace::openURL(const std::string& url) {
    std::lock_guard lock(desktop_.mutex_);
    if (desktop_.openURLFailure_) {
        return WorkspaceOpenResult{desktop_.openURLFailure_};
    }
    desktop_.openedURLs_.push_back(url);
    return WorkspaceOpenResult::opened();
}

}  // namespace vorsett
