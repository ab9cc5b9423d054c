// What bringing a window forward from another process does on the simulated
// desktop: focus that follows a request late or never, Spaces that follow the
// raised window, element window numbers that name another window, the Window
// menu, and the workspace's unhide and activate requests.

#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

namespace {

constexpr const char* makeKeyAndOrderFront = "makeKeyAndOrderFront:";

}  // namespace

// ---- Focus that arrives late or never ------------------------------------------

void SimulatedDesktop::setFocusDelay(ProcessIdentifier pid, double seconds) {
    std::lock_guard lock(mutex_);
    if (Process* process = findProcess(pid)) {
        process->focusDelay = seconds > 0 ? seconds : 0;
    }
}

void SimulatedDesktop::setFocusNeverArrives(ProcessIdentifier pid, bool never) {
    std::lock_guard lock(mutex_);
    if (Process* process = findProcess(pid)) {
        process->focusNeverArrives = never;
        if (never) {
            process->pendingFocus = 0;
        }
    }
}

void SimulatedDesktop::requestFocus(ProcessIdentifier pid, WindowNumber number, Outbox& outbox) {
    Process* process = findProcess(pid);
    if (process == nullptr || process->focusNeverArrives) {
        return;
    }
    if (process->focusDelay <= 0) {
        process->pendingFocus = 0;
        setFocusedWindow(pid, number, outbox);
        return;
    }
    const double due = runtime().uptime() + process->focusDelay;
    process->pendingFocus = number;
    process->pendingFocusDue = due;
    // The focus arrives on its own at its time; a read that comes earlier on
    // another queue settles it too (see `request`).
    std::weak_ptr<SimulatedDesktop> weak = weak_from_this();
    outbox.push_back([this, weak, delay = process->focusDelay] {
        runtime().mainQueue()->asyncAfter(delay, [weak] {
            if (auto desktop = weak.lock()) {
                Outbox settled;
                {
                    std::lock_guard lock(desktop->mutex_);
                    desktop->settleFocus(settled);
                }
                desktop->flush(settled);
            }
        });
    });
}

void SimulatedDesktop::settleFocus(Outbox& outbox) {
    const double now = runtime().uptime();
    for (auto& [pid, process] : processes_) {
        if (process.pendingFocus == 0 || process.pendingFocusDue > now) {
            continue;
        }
        WindowNumber number = std::exchange(process.pendingFocus, 0);
        const Window* target = findWindow(number);
        if (target != nullptr && !process.facts.isTerminated && windowCanBeFocused(*target)) {
            setFocusedWindow(pid, number, outbox);
        }
    }
}

void SimulatedDesktop::bringToActiveSpace(const Window& target, Outbox& outbox) {
    if (target.spec.minimized || target.spec.space == activeSpace_) {
        return;
    }
    activeSpace_ = target.spec.space;
    postWorkspace(WorkspaceNotification::activeSpaceDidChange, std::nullopt, outbox);
    const Window* fallback = findWindow(focusFallback_);
    if (fallback == nullptr || fallback->number == target.number ||
        fallback->spec.space != activeSpace_) {
        return;
    }
    std::weak_ptr<SimulatedDesktop> weak = weak_from_this();
    outbox.push_back(
        [this, weak, number = std::exchange(focusFallback_, 0), delay = focusFallbackDelay_] {
            runtime().mainQueue()->asyncAfter(delay, [weak, number] {
                if (auto desktop = weak.lock()) {
                    desktop->takeFallbackFocus(number);
                }
            });
        });
}

void SimulatedDesktop::setFocusFallback(WindowNumber window, double after) {
    std::lock_guard lock(mutex_);
    focusFallback_ = window;
    focusFallbackDelay_ = after > 0 ? after : 0;
}

void SimulatedDesktop::takeFallbackFocus(WindowNumber number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        const Window* fallback = findWindow(number);
        if (fallback == nullptr || fallback->spec.space != activeSpace_ ||
            !windowCanBeFocused(*fallback)) {
            return;
        }
        raise(number);
        setFrontmost(fallback->process, outbox);
        setFocusedWindow(fallback->process, number, outbox);
    }
    flush(outbox);
}

int SimulatedDesktop::activeSpace() const {
    std::lock_guard lock(mutex_);
    return activeSpace_;
}

// ---- Element window numbers ------------------------------------------------------

void SimulatedDesktop::setReportedWindowNumber(WindowNumber number, WindowNumber reported) {
    std::lock_guard lock(mutex_);
    if (Window* target = findWindow(number)) {
        target->reportedNumber = reported;
    }
}

// ---- The Window menu -------------------------------------------------------------

AXElement SimulatedDesktop::addWindowMenu(ProcessIdentifier pid) {
    AXElement application;
    std::vector<std::pair<std::string, WindowNumber>> windows;
    {
        std::lock_guard lock(mutex_);
        Process* process = findProcess(pid);
        if (process == nullptr) {
            return AXElement();
        }
        if (process->windowMenu) {
            return process->windowMenu;
        }
        application = AXElement(process->applicationNode);
        for (const auto& [number, window] : windows_) {
            if (window.process == pid && window.sheetParent == 0 && window.spec.layer == 0) {
                windows.emplace_back(window.spec.title, number);
            }
        }
    }
    AXElement menuBar = addCustomElement(application, "AXMenuBar");
    setAttribute(application, "AXMenuBar", AXValue(menuBar));
    AXElement windowMenu;
    for (const char* title : {"Apple", "File", "Window", "Help"}) {
        AXElement barItem =
            addCustomElement(menuBar, "AXMenuBarItem", {{"AXTitle", AXValue(title)}});
        AXElement menu = addCustomElement(barItem, "AXMenu", {{"AXTitle", AXValue(title)}});
        if (std::string(title) == "Window") {
            windowMenu = menu;
            addCustomElement(menu, "AXMenuItem",
                             {{"AXTitle", AXValue("Minimize")},
                              {"AXIdentifier", AXValue("performMiniaturize:")}},
                             {"AXPress"});
            addCustomElement(
                menu, "AXMenuItem",
                {{"AXTitle", AXValue("Zoom")}, {"AXIdentifier", AXValue("performZoom:")}},
                {"AXPress"});
        } else if (std::string(title) == "Help") {
            addCustomElement(menu, "AXMenuItem",
                             {{"AXTitle", AXValue("Search")}, {"AXIdentifier", AXValue("help:")}},
                             {"AXPress"});
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (Process* process = findProcess(pid)) {
            process->windowMenu = windowMenu;
        }
    }
    for (const auto& [title, number] : windows) {
        addWindowMenuItem(pid, title, number);
    }
    return windowMenu;
}

AXElement SimulatedDesktop::addWindowMenuItem(ProcessIdentifier pid, const std::string& title,
                                              WindowNumber target) {
    AXElement menu;
    {
        std::lock_guard lock(mutex_);
        if (const Process* process = findProcess(pid)) {
            menu = process->windowMenu;
        } else {
            return AXElement();
        }
    }
    if (!menu) {
        menu = addWindowMenu(pid);
    }
    AXElement item = addCustomElement(
        menu, "AXMenuItem",
        {{"AXTitle", AXValue(title)}, {"AXIdentifier", AXValue(makeKeyAndOrderFront)}},
        {"AXPress"});
    std::weak_ptr<SimulatedDesktop> weak = weak_from_this();
    onAction(item, "AXPress", [weak, target] {
        if (auto desktop = weak.lock(); desktop && target != 0) {
            desktop->orderFrontFromMenu(target);
        }
    });
    return item;
}

void SimulatedDesktop::orderFrontFromMenu(WindowNumber number) {
    Outbox outbox;
    {
        std::lock_guard lock(mutex_);
        Window* target = findWindow(number);
        if (target == nullptr) {
            return;
        }
        if (target->spec.minimized) {
            target->spec.minimized = false;
            postAX(target->node, "AXWindowDeminiaturized", outbox);
        }
        bringToActiveSpace(*target, outbox);
        raise(number);
        if (windowCanBeFocused(*target)) {
            requestFocus(target->process, number, outbox);
        }
    }
    flush(outbox);
}

bool SimulatedDesktop::activateThroughWindow(ProcessIdentifier pid, WindowNumber number) {
    {
        std::lock_guard lock(mutex_);
        const Window* target = findWindow(number);
        if (target == nullptr || target->process != pid || target->sheetParent != 0) {
            return false;
        }
    }
    // Applications come forward as a whole here, and that moves none of their
    // other windows: the window itself is what the steps bring forward.
    activate(pid);
    return true;
}

// ---- Workspace requests ----------------------------------------------------------

bool SimulatedWorkspace::unhideApplication(ProcessIdentifier processIdentifier) {
    if (!runningApplication(processIdentifier)) {
        return false;
    }
    desktop_.unhide(processIdentifier);
    return true;
}

bool SimulatedWorkspace::activateApplication(ProcessIdentifier processIdentifier) {
    if (!runningApplication(processIdentifier)) {
        return false;
    }
    desktop_.activate(processIdentifier);
    return true;
}

bool SimulatedWorkspace::activateApplicationThroughWindow(ProcessIdentifier processIdentifier,
                                                          WindowNumber window) {
    return runningApplication(processIdentifier) &&
           desktop_.activateThroughWindow(processIdentifier, window);
}

}  // namespace vorsett
