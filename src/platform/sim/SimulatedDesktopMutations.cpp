#include <algorithm>

#include "platform/Confinement.h"
#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedObserver.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

// ---- Applications ----------------------------------------------------------------------

ProcessIdentifier SimulatedDesktop::launch(ApplicationSpec spec) {
    Outbox outbox;
    ProcessIdentifier pid;
    {
        std::lock_guard lock(mutex_);
        pid = addApplicationLocked(std::move(spec));
        postWorkspace(WorkspaceNotification::didLaunchApplication, pid, outbox);
    }
    flush(outbox);
    return pid;
}

void SimulatedDesktop::terminate(ProcessIdentifier pid) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Process* process = findProcess(pid);
        if (process == nullptr || process->facts.isTerminated) {
            return;
        }
        std::vector<WindowNumber> owned;
        for (const auto& [number, window] : windows_) {
            if (window.process == pid && window.sheetParent == 0) {
                owned.push_back(number);
            }
        }
        // A process that ends sends nothing more; its elements just become
        // invalid.
        for (WindowNumber number : owned) {
            if (findWindow(number) != nullptr) {
                destroyWindow(number, outbox, false);
            }
        }
        process = findProcess(pid);
        process->facts.isTerminated = true;
        process->applicationNode->destroyed = true;
        process->focusedWindow = 0;
        fallBackToNextApplication(pid, outbox);
        postWorkspace(WorkspaceNotification::didTerminateApplication, pid, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::hide(ProcessIdentifier pid) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Process* process = findProcess(pid);
        if (process == nullptr || process->facts.isHidden) {
            return;
        }
        process->facts.isHidden = true;
        postWorkspace(WorkspaceNotification::didHideApplication, pid, outbox);
        postAX(process->applicationNode, "AXApplicationHidden", outbox);
        fallBackToNextApplication(pid, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::unhide(ProcessIdentifier pid) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Process* process = findProcess(pid);
        if (process == nullptr || !process->facts.isHidden) {
            return;
        }
        process->facts.isHidden = false;
        postWorkspace(WorkspaceNotification::didUnhideApplication, pid, outbox);
        postAX(process->applicationNode, "AXApplicationShown", outbox);
    }
    flush(outbox);
}

// ---- Windows -----------------------------------------------------------------------------

WindowNumber SimulatedDesktop::openWindow(ProcessIdentifier pid, WindowSpec spec) {
    Outbox outbox;
    WindowNumber number;
    {
        std::lock_guard lock(mutex_);
        Process* process = findProcess(pid);
        if (process == nullptr) {
            return 0;
        }
        number = addWindowLocked(pid, std::move(spec));
        if (frontmost_ == pid) {
            stacking_.insert(stacking_.begin(), number);
        } else {
            // A background application's new window goes in front of its own
            // windows, not of everybody's.
            auto at = std::find_if(stacking_.begin(), stacking_.end(),
                                   [&](WindowNumber n) { return windows_.at(n).process == pid; });
            stacking_.insert(at, number);
        }
        const Window& created = window(number);
        if (windowInAccessibility(created)) {
            postAX(process->applicationNode, "AXWindowCreated", outbox, created.node);
        }
        if (windowCanBeFocused(created)) {
            setFocusedWindow(pid, number, outbox);
        }
    }
    flush(outbox);
    return number;
}

void SimulatedDesktop::destroyNode(const std::shared_ptr<SimulatedNode>& node, Outbox& outbox) {
    if (!node || node->destroyed) {
        return;
    }
    for (const auto& child : node->customChildren) {
        destroyNode(child, outbox);
    }
    postAX(node, "AXUIElementDestroyed", outbox);
    node->destroyed = true;
}

void SimulatedDesktop::destroyWindow(WindowNumber number, Outbox& outbox, bool notify) {
    Outbox silent;
    Outbox& sink = notify ? outbox : silent;
    Window& doomed = window(number);
    ProcessIdentifier pid = doomed.process;
    for (WindowNumber sheet : std::vector<WindowNumber>(doomed.sheets)) {
        destroyWindow(sheet, outbox, notify);
    }
    Window& target = window(number);
    if (target.screenTimeOverlay != 0 && findWindow(target.screenTimeOverlay) != nullptr) {
        WindowNumber overlay = target.screenTimeOverlay;
        target.screenTimeOverlay = 0;
        destroyWindow(overlay, outbox, notify);
    }
    Window& closing = window(number);
    if (TabSet* own = findTabSet(closing.ownTabSet)) {
        for (const auto& button : own->buttons) {
            destroyNode(button, sink);
        }
        destroyNode(own->groupNode, sink);
        std::uint64_t identifier = own->identifier;
        tabSets_.erase(identifier);
    }
    if (TabSet* set = findTabSet(closing.nativeTabSet)) {
        auto at = std::find(set->windows.begin(), set->windows.end(), number);
        std::size_t index = static_cast<std::size_t>(at - set->windows.begin());
        bool wasSelected = index == set->selected;
        destroyNode(set->buttons[index], sink);
        set->buttons.erase(set->buttons.begin() + static_cast<std::ptrdiff_t>(index));
        set->titles.erase(set->titles.begin() + static_cast<std::ptrdiff_t>(index));
        set->windows.erase(at);
        if (set->selected > index || set->selected >= set->windows.size()) {
            set->selected = set->selected == 0 ? 0 : set->selected - 1;
        }
        if (wasSelected && !set->windows.empty()) {
            // The neighbouring tab takes the closed tab's place on screen.
            Window& shown = window(set->windows[set->selected]);
            shown.spec.minimized = closing.spec.minimized;
            raise(shown.number);
        }
        if (set->windows.size() <= 1) {
            // A lone tab is an ordinary window without a tab bar.
            for (const auto& button : set->buttons) {
                destroyNode(button, sink);
            }
            destroyNode(set->groupNode, sink);
            for (WindowNumber member : set->windows) {
                window(member).nativeTabSet = 0;
            }
            std::uint64_t identifier = set->identifier;
            tabSets_.erase(identifier);
        } else if (!set->buttons.empty()) {
            postAX(set->groupNode, "AXValueChanged", sink);
        }
    }
    Window& gone = window(number);
    destroyNode(gone.minimizeButton, sink);
    destroyNode(gone.node, sink);
    if (gone.sheetParent != 0) {
        if (Window* parent = findWindow(gone.sheetParent)) {
            std::erase(parent->sheets, number);
        }
    }
    windows_.erase(number);
    std::erase(stacking_, number);
    for (auto& [other, window] : windows_) {
        if (window.screenTimeOverlay == number) {
            window.screenTimeOverlay = 0;
            window.screenTimeBlocked = false;
        }
    }
    if (notify) {
        refocus(pid, outbox);
    } else if (Process* process = findProcess(pid); process && process->focusedWindow == number) {
        process->focusedWindow = 0;
    }
}

void SimulatedDesktop::closeWindow(WindowNumber number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (findWindow(number) == nullptr) {
            return;
        }
        destroyWindow(number, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::changeFrame(Window& target, Rect frame, Outbox& outbox) {
    Rect old = target.spec.frame;
    if (old == frame) {
        return;
    }
    std::vector<WindowNumber> members{target.number};
    if (const TabSet* set = findTabSet(target.nativeTabSet)) {
        members = set->windows;
    }
    for (WindowNumber member : members) {
        Window& moving = window(member);
        moving.spec.frame = frame;
        for (WindowNumber sheet : moving.sheets) {
            Rect& sheetFrame = window(sheet).spec.frame;
            sheetFrame.origin.x += frame.origin.x - old.origin.x;
            sheetFrame.origin.y += frame.origin.y - old.origin.y;
        }
        if (moving.screenTimeOverlay != 0) {
            window(moving.screenTimeOverlay).spec.frame =
                Rect{frame.origin.x, frame.origin.y + 28, frame.size.width, frame.size.height - 28};
        }
    }
    const TabSet* set = findTabSet(target.nativeTabSet);
    const Window& shown = set ? window(set->windows[set->selected]) : target;
    if (old.origin != frame.origin) {
        postAX(shown.node, "AXWindowMoved", outbox);
    }
    if (old.size != frame.size) {
        postAX(shown.node, "AXWindowResized", outbox);
    }
}

void SimulatedDesktop::setFrame(WindowNumber number, Rect frame) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (Window* target = findWindow(number)) {
            changeFrame(*target, frame, outbox);
        }
    }
    flush(outbox);
}

void SimulatedDesktop::moveWindow(WindowNumber number, Point origin) {
    setFrame(number, Rect{origin, frame(number).size});
}

void SimulatedDesktop::resizeWindow(WindowNumber number, Size size) {
    setFrame(number, Rect{frame(number).origin, size});
}

void SimulatedDesktop::minimize(WindowNumber number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Window* target = findWindow(number);
        if (target == nullptr || target->spec.minimized) {
            return;
        }
        target->spec.minimized = true;
        postAX(target->node, "AXWindowMiniaturized", outbox);
        refocus(target->process, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::deminimize(WindowNumber number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Window* target = findWindow(number);
        if (target == nullptr || !target->spec.minimized) {
            return;
        }
        target->spec.minimized = false;
        postAX(target->node, "AXWindowDeminiaturized", outbox);
        raise(number);
        if (frontmost_ == target->process && windowCanBeFocused(*target)) {
            setFocusedWindow(target->process, number, outbox);
        }
    }
    flush(outbox);
}

void SimulatedDesktop::setTitle(WindowNumber number, const std::string& title) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Window* target = findWindow(number);
        if (target == nullptr || target->spec.title == title) {
            return;
        }
        target->spec.title = title;
        if (TabSet* set = findTabSet(target->nativeTabSet)) {
            auto at = std::find(set->windows.begin(), set->windows.end(), number);
            set->titles[static_cast<std::size_t>(at - set->windows.begin())] = title;
        }
        postAX(target->node, "AXTitleChanged", outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::setFullScreen(WindowNumber number, bool fullScreen) {
    std::lock_guard lock(mutex_);
    if (Window* target = findWindow(number)) {
        target->spec.fullScreen = fullScreen;
    }
}

void SimulatedDesktop::selectTabLocked(TabSet& set, std::size_t index, Outbox& outbox) {
    VORSETT_ASSERT_LOCK_HELD(mutex_);
    if (index >= set.buttons.size() || index == set.selected) {
        return;
    }
    std::size_t previous = set.selected;
    set.selected = index;
    if (set.style == TabSet::Style::native) {
        Window& before = window(set.windows[previous]);
        Window& after = window(set.windows[index]);
        after.spec.minimized = before.spec.minimized;
        after.spec.space = before.spec.space;
        // The newly shown tab takes the old one's place in the stacking order.
        auto beforeAt = std::find(stacking_.begin(), stacking_.end(), before.number);
        auto afterAt = std::find(stacking_.begin(), stacking_.end(), after.number);
        if (beforeAt != stacking_.end() && afterAt != stacking_.end()) {
            std::iter_swap(beforeAt, afterAt);
        }
        postAX(set.groupNode, "AXValueChanged", outbox);
        Process* process = findProcess(set.process);
        if (process != nullptr && process->focusedWindow == before.number) {
            setFocusedWindow(set.process, after.number, outbox);
        }
    } else {
        Window& host = window(set.windows.front());
        host.spec.title = set.titles[index];
        postAX(set.groupNode, "AXValueChanged", outbox);
        postAX(host.node, "AXTitleChanged", outbox);
    }
}

void SimulatedDesktop::selectTab(WindowNumber number, std::size_t index) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Window* target = findWindow(number);
        if (target == nullptr) {
            return;
        }
        if (TabSet* set =
                findTabSet(target->nativeTabSet ? target->nativeTabSet : target->ownTabSet)) {
            selectTabLocked(*set, index, outbox);
        }
    }
    flush(outbox);
}

void SimulatedDesktop::moveToSpace(WindowNumber number, int space) {
    std::lock_guard lock(mutex_);
    if (Window* target = findWindow(number)) {
        target->spec.space = space;
    }
}

void SimulatedDesktop::switchToSpace(int space) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        if (activeSpace_ == space) {
            return;
        }
        activeSpace_ = space;
        postWorkspace(WorkspaceNotification::activeSpaceDidChange, std::nullopt, outbox);
    }
    flush(outbox);
}

void SimulatedDesktop::blockWithScreenTime(WindowNumber number) {
    std::lock_guard lock(mutex_);
    Window* target = findWindow(number);
    if (target == nullptr || target->screenTimeBlocked) {
        return;
    }
    if (screenTimeProcess_ == 0) {
        ApplicationSpec spec;
        spec.bundleIdentifier = "com.apple.ScreenTimeViewService";
        spec.name = "ScreenTimeViewService";
        spec.activationPolicy = ActivationPolicy::accessory;
        spec.bundleLocation =
            "/System/Library/PrivateFrameworks/ScreenTimeUI.framework/"
            "PlugIns/ScreenTimeViewService.appex";
        screenTimeProcess_ = addApplicationLocked(spec);
    }
    // The overlay is newer than the window it covers, so its number is larger.
    WindowNumber highest = windows_.empty() ? 0 : windows_.rbegin()->first;
    nextWindow_ = std::max(nextWindow_, highest + 1);
    WindowSpec overlay;
    Rect frame = target->spec.frame;
    overlay.frame =
        Rect{frame.origin.x, frame.origin.y + 28, frame.size.width, frame.size.height - 28};
    overlay.accessible = false;
    overlay.hasMinimizeButton = false;
    overlay.space = target->spec.space;
    WindowNumber overlayNumber = addWindowLocked(screenTimeProcess_, overlay);
    Window& blocked = window(number);
    blocked.screenTimeBlocked = true;
    blocked.screenTimeOverlay = overlayNumber;
    stacking_.insert(std::find(stacking_.begin(), stacking_.end(), number), overlayNumber);
}

void SimulatedDesktop::unblockScreenTime(WindowNumber number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Window* target = findWindow(number);
        if (target == nullptr || !target->screenTimeBlocked) {
            return;
        }
        WindowNumber overlay = target->screenTimeOverlay;
        target->screenTimeBlocked = false;
        target->screenTimeOverlay = 0;
        if (findWindow(overlay) != nullptr) {
            destroyWindow(overlay, outbox, false);
        }
    }
    flush(outbox);
}

}  // namespace vorsett
