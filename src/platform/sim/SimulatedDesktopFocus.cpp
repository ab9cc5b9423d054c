// What is on screen, in the accessibility tree and focused, and how the
// desktop tells its observers about changes.

#include <algorithm>

#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedObserver.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

// ---- Model rules ----------------------------------------------------------------

bool SimulatedDesktop::windowIsOnScreen(const Window& window) const {
    const Process* process = findProcess(window.process);
    if (process == nullptr || process->facts.isTerminated || process->facts.isHidden) {
        return false;
    }
    if (!window.spec.listed || window.spec.minimized || window.spec.space != activeSpace_) {
        return false;
    }
    if (const TabSet* set = findTabSet(window.nativeTabSet)) {
        if (set->windows[set->selected] != window.number) {
            return false;
        }
    }
    if (window.sheetParent != 0) {
        const Window* parent = findWindow(window.sheetParent);
        return parent != nullptr && windowIsOnScreen(*parent);
    }
    return true;
}

bool SimulatedDesktop::windowInAccessibility(const Window& window) const {
    if (!window.spec.accessible || window.sheetParent != 0) {
        return false;
    }
    if (const TabSet* set = findTabSet(window.nativeTabSet)) {
        if (set->windows[set->selected] != window.number) {
            return false;
        }
    }
    return window.spec.space == activeSpace_ || window.spec.minimized ||
           accessibilityListsOtherSpaces_;
}

bool SimulatedDesktop::windowCanBeFocused(const Window& window) const {
    return windowInAccessibility(window) && !window.spec.minimized && window.spec.layer == 0;
}

std::vector<WindowNumber> SimulatedDesktop::accessibilityWindows(ProcessIdentifier process) const {
    std::vector<WindowNumber> result;
    for (WindowNumber number : stacking_) {
        const Window& window = windows_.at(number);
        if (window.process == process && windowInAccessibility(window)) {
            result.push_back(number);
        }
    }
    return result;
}

void SimulatedDesktop::raise(WindowNumber number) {
    Window& target = window(number);
    std::vector<WindowNumber> moving = target.sheets;
    moving.push_back(number);
    std::erase_if(stacking_, [&](WindowNumber n) {
        return std::find(moving.begin(), moving.end(), n) != moving.end();
    });
    if (target.screenTimeOverlay != 0) {
        std::erase(stacking_, target.screenTimeOverlay);
        moving.insert(moving.begin(), target.screenTimeOverlay);
    }
    stacking_.insert(stacking_.begin(), moving.begin(), moving.end());
}

// ---- Notifications -----------------------------------------------------------------

void SimulatedDesktop::postAX(const std::shared_ptr<SimulatedNode>& source, const std::string& name,
                              Outbox& outbox, const std::shared_ptr<SimulatedNode>& subject) {
    const Process* process = findProcess(source->processIdentifier());
    std::shared_ptr<SimulatedNode> application = process ? process->applicationNode : nullptr;
    AXElement delivered(subject ? subject : source);
    std::erase_if(observers_, [](const auto& weak) { return weak.expired(); });
    for (const auto& weak : observers_) {
        auto observer = weak.lock();
        if (!observer || observer->processIdentifier() != source->processIdentifier()) {
            continue;
        }
        for (const auto& registration : observer->registrations) {
            if (registration.name != name ||
                (registration.node != source && registration.node != application)) {
                continue;
            }
            std::weak_ptr<SimulatedObserver> weakObserver = observer;
            auto context = registration.context;
            auto active = registration.active;
            outbox.push_back([this, weakObserver, delivered, name, context, active] {
                runtime().mainQueue()->async([weakObserver, delivered, name, context, active] {
                    auto observer = weakObserver.lock();
                    if (!observer || !active->load() || !observer->isAttachedToMainRunLoop()) {
                        return;
                    }
                    observer->callback()(*observer, delivered, name, context);
                });
            });
        }
    }
}

void SimulatedDesktop::postWorkspace(const char* name, std::optional<ProcessIdentifier> process,
                                     Outbox& outbox) {
    Notification notification{name, process ? snapshot(*process) : std::nullopt};
    auto workspace = workspace_;
    outbox.push_back(
        [workspace, notification] { workspace->workspaceCenter().post(notification); });
}

void SimulatedDesktop::postDistributed(const char* name, Outbox& outbox) {
    auto workspace = workspace_;
    Notification notification{name, std::nullopt};
    outbox.push_back(
        [workspace, notification] { workspace->distributedCenter().post(notification); });
}

void SimulatedDesktop::postDefault(const char* name, Outbox& outbox) {
    auto workspace = workspace_;
    Notification notification{name, std::nullopt};
    outbox.push_back([workspace, notification] { workspace->defaultCenter().post(notification); });
}

void SimulatedDesktop::postAccessibilityNotification(const AXElement& element,
                                                     const std::string& name) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (auto node = nodeOf(element)) {
            postAX(node, name, outbox);
        }
    }
    flush(outbox);
}

// ---- Focus and activation ------------------------------------------------------------

void SimulatedDesktop::setFocusedWindow(ProcessIdentifier pid, WindowNumber number,
                                        Outbox& outbox) {
    Process* process = findProcess(pid);
    if (process == nullptr || process->focusedWindow == number) {
        return;
    }
    process->focusedWindow = number;
    if (number == 0) {
        return;
    }
    const Window& focused = window(number);
    auto subject = focused.sheets.empty() ? focused.node : window(focused.sheets.back()).node;
    postAX(process->applicationNode, "AXFocusedWindowChanged", outbox, subject);
    postAX(process->applicationNode, "AXMainWindowChanged", outbox, focused.node);
}

void SimulatedDesktop::refocus(ProcessIdentifier pid, Outbox& outbox) {
    Process* process = findProcess(pid);
    if (process == nullptr) {
        return;
    }
    if (const Window* current = findWindow(process->focusedWindow)) {
        if (windowCanBeFocused(*current)) {
            return;
        }
    }
    WindowNumber next = 0;
    for (WindowNumber number : stacking_) {
        const Window& candidate = windows_.at(number);
        if (candidate.process == pid && candidate.sheetParent == 0 &&
            windowCanBeFocused(candidate)) {
            next = number;
            break;
        }
    }
    if (next == 0) {
        process->focusedWindow = 0;
        return;
    }
    setFocusedWindow(pid, next, outbox);
}

void SimulatedDesktop::setFrontmost(std::optional<ProcessIdentifier> pid, Outbox& outbox) {
    if (frontmost_ == pid) {
        return;
    }
    std::optional<ProcessIdentifier> previous = frontmost_;
    frontmost_ = pid;
    if (previous) {
        if (Process* old = findProcess(*previous)) {
            postWorkspace(WorkspaceNotification::didDeactivateApplication, *previous, outbox);
            postAX(old->applicationNode, "AXApplicationDeactivated", outbox);
        }
    }
    if (pid) {
        Process& process = *findProcess(*pid);
        if (process.facts.isHidden) {
            process.facts.isHidden = false;
            postWorkspace(WorkspaceNotification::didUnhideApplication, *pid, outbox);
            postAX(process.applicationNode, "AXApplicationShown", outbox);
        }
        postWorkspace(WorkspaceNotification::didActivateApplication, *pid, outbox);
        postAX(process.applicationNode, "AXApplicationActivated", outbox);
    }
}

void SimulatedDesktop::fallBackToNextApplication(ProcessIdentifier leaving, Outbox& outbox) {
    if (frontmost_ != leaving) {
        return;
    }
    // The system activates the application of the frontmost remaining window.
    for (WindowNumber number : stacking_) {
        const Window& candidate = windows_.at(number);
        const Process* owner = findProcess(candidate.process);
        if (candidate.process != leaving && owner != nullptr &&
            owner->facts.activationPolicy == ActivationPolicy::regular &&
            windowIsOnScreen(candidate)) {
            setFrontmost(candidate.process, outbox);
            return;
        }
    }
    setFrontmost(std::nullopt, outbox);
}

void SimulatedDesktop::activate(ProcessIdentifier pid) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (findProcess(pid) == nullptr) {
            return;
        }
        setFrontmost(pid, outbox);
        refocus(pid, outbox);
        if (WindowNumber focused = findProcess(pid)->focusedWindow) {
            raise(focused);
        }
    }
    flush(outbox);
}

void SimulatedDesktop::focus(WindowNumber number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Window* target = findWindow(number);
        if (target == nullptr) {
            return;
        }
        if (target->sheetParent != 0) {
            number = target->sheetParent;
            target = &window(number);
        }
        if (TabSet* set = findTabSet(target->nativeTabSet)) {
            auto at = std::find(set->windows.begin(), set->windows.end(), number);
            selectTabLocked(*set, static_cast<std::size_t>(at - set->windows.begin()), outbox);
            target = &window(number);
        }
        if (target->spec.minimized) {
            target->spec.minimized = false;
            postAX(target->node, "AXWindowDeminiaturized", outbox);
        }
        if (target->spec.space != activeSpace_) {
            activeSpace_ = target->spec.space;
            postWorkspace(WorkspaceNotification::activeSpaceDidChange, std::nullopt, outbox);
        }
        raise(number);
        setFrontmost(target->process, outbox);
        setFocusedWindow(target->process, number, outbox);
    }
    flush(outbox);
}

}  // namespace vorsett
