#include "control/MacWindowActivationSystem.h"

#include <fmt/format.h>

#include <algorithm>

#include "inventory/WindowMatching.h"
#include "inventory/WindowStackingOrder.h"
#include "platform/Installed.h"
#include "platform/Runtime.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

// The action of Window-menu items that bring their window forward.
constexpr const char* makeKeyAndOrderFront = "makeKeyAndOrderFront:";
// Menus are searched from the right, where the Window menu sits; a slow application
// must not hold up the activation longer than this.
constexpr double windowMenuSearchLimit = 0.25;

Accessibility& accessibility() {
    return Installed<Accessibility>::get();
}

}  // namespace

std::optional<WindowNumber> expectedHostWindowNumber(const WindowModel& window) {
    if (window.containerIdentity) {
        return window.containerIdentity->windowIdentifier;
    }
    if (window.parentIdentity) {
        return window.parentIdentity->windowIdentifier;
    }
    return std::nullopt;
}

MacWindowActivationSystem::MacWindowActivationSystem(std::shared_ptr<const PrivateAPIBridge> bridge)
    : bridge_(std::move(bridge)) {}

// ---- Counted requests -------------------------------------------------------------

AXAttributeResult MacWindowActivationSystem::copyAttribute(const AXElement& element,
                                                           const std::string& name) {
    accessibility().setMessagingTimeout(element, accessibilityTimeout);
    countAccessibilityRequest();
    return accessibility().copyAttributeValue(element, name);
}

template <class T>
std::optional<T> MacWindowActivationSystem::attribute(const AXElement& element,
                                                      const std::string& name) {
    AXAttributeResult result = copyAttribute(element, name);
    if (!result.succeeded() || !result.value) {
        return std::nullopt;
    }
    if (const T* value = result.value->get<T>()) {
        return *value;
    }
    return std::nullopt;
}

AXError MacWindowActivationSystem::setAttribute(const AXElement& element, const std::string& name,
                                                const AXValue& value) {
    accessibility().setMessagingTimeout(element, accessibilityTimeout);
    countAccessibilityRequest();
    return accessibility().setAttributeValue(element, name, value);
}

AXError MacWindowActivationSystem::performAction(const AXElement& element,
                                                 const std::string& action) {
    accessibility().setMessagingTimeout(element, accessibilityTimeout);
    countAccessibilityRequest();
    return accessibility().performAction(element, action);
}

AXElement MacWindowActivationSystem::applicationElement(ProcessIdentifier processIdentifier) {
    AXElement application = accessibility().applicationElement(processIdentifier);
    accessibility().setMessagingTimeout(application, accessibilityTimeout);
    return application;
}

std::optional<WindowNumber> MacWindowActivationSystem::windowNumberOf(
    const AXElement& element) const {
    return bridge_ ? bridge_->windowID(element) : std::nullopt;
}

bool MacWindowActivationSystem::elementBelongsToAnotherWindow(const WindowModel& window) const {
    if (window.accessibilityActionElement || !window.accessibilityElement) {
        return false;
    }
    std::optional<WindowNumber> number = windowNumberOf(*window.accessibilityElement);
    return number && *number != window.identity.windowIdentifier;
}

std::optional<Rect> MacWindowActivationSystem::frameOf(const AXElement& element) {
    std::optional<Point> position = attribute<Point>(element, "AXPosition");
    if (!position) {
        return std::nullopt;
    }
    std::optional<Size> size = attribute<Size>(element, "AXSize");
    if (!size) {
        return std::nullopt;
    }
    return Rect{*position, *size};
}

// ---- Applications ------------------------------------------------------------------

bool MacWindowActivationSystem::isApplicationRunning(ProcessIdentifier processIdentifier) {
    std::optional<RunningApplication> application =
        Installed<Workspace>::get().runningApplication(processIdentifier);
    return application && !application->isTerminated;
}

void MacWindowActivationSystem::unhideApplication(ProcessIdentifier processIdentifier) {
    Installed<Workspace>::get().unhideApplication(processIdentifier);
}

void MacWindowActivationSystem::activateApplication(const WindowModel& window) {
    Workspace& workspace = Installed<Workspace>::get();
    const ProcessIdentifier pid = window.identity.processIdentifier;
    if (window.identity.windowIdentifier == 0) {
        workspace.activateApplication(pid);
        return;
    }
    workspace.activateApplicationThroughWindow(pid, window.identity.windowIdentifier);
}

bool MacWindowActivationSystem::makeWindowFrontAndKey(ProcessIdentifier processIdentifier,
                                                      WindowNumber windowNumber) {
    return bridge_ && bridge_->makeWindowFrontAndKey(processIdentifier, windowNumber);
}

// ---- Confirmation ------------------------------------------------------------------

WindowActivationResult MacWindowActivationSystem::focusedWindowMatches(const WindowModel& window) {
    const ProcessIdentifier pid = window.identity.processIdentifier;
    std::optional<RunningApplication> frontmost =
        Installed<Workspace>::get().frontmostApplication();
    if (!frontmost || frontmost->processIdentifier != pid) {
        return WindowActivationResult::unconfirmed;
    }
    AXElement application = applicationElement(pid);
    AXAttributeResult focusedRead = copyAttribute(application, "AXFocusedWindow");
    if (!focusedRead.succeeded()) {
        log_.debug(fmt::format("Focused window unavailable for process {}: {}", pid,
                               rawValue(focusedRead.error)));
        // Without the application's word, a window that nothing covers is taken as
        // the one in front.
        std::optional<std::vector<PropertyDictionary>> list =
            Installed<WindowServer>::get().windowList(WindowListOptions{
                WindowListOptions::onScreenOnly | WindowListOptions::excludeDesktopElements});
        if (list &&
            WindowStackingOrder::windowIsUnobstructed(window.identity.windowIdentifier, *list)) {
            return WindowActivationResult::activated;
        }
        return WindowActivationResult::unconfirmed;
    }
    const AXElement* focusedElement =
        focusedRead.value ? focusedRead.value->get<AXElement>() : nullptr;
    if (focusedElement == nullptr || !*focusedElement) {
        return WindowActivationResult::unconfirmed;
    }
    AXElement focused = *focusedElement;
    // A sheet has the focus while its window is the one in front.
    if (attribute<std::string>(focused, "AXRole") == std::optional<std::string>("AXSheet")) {
        if (std::optional<AXElement> parent = attribute<AXElement>(focused, "AXParent");
            parent && *parent) {
            focused = *parent;
        }
    }
    if (window.accessibilityActionElement) {
        return matchTab(window, focused);
    }
    return matchPlainWindow(window, application, focused);
}

WindowActivationResult MacWindowActivationSystem::matchPlainWindow(const WindowModel& window,
                                                                   const AXElement& application,
                                                                   const AXElement& focused) {
    if (window.accessibilityElement && *window.accessibilityElement == focused) {
        return WindowActivationResult::activated;
    }
    if (windowNumberOf(focused) == std::optional<WindowNumber>(window.identity.windowIdentifier)) {
        return WindowActivationResult::activated;
    }
    // Neither element nor number tells: the focused window still counts when it has the
    // target's frame and no other window of the application has that frame too.
    std::vector<AXElement> windows;
    if (std::optional<AXArray> listed = attribute<AXArray>(application, "AXWindows")) {
        for (const AXValue& value : *listed) {
            if (const AXElement* element = value.get<AXElement>()) {
                windows.push_back(*element);
            }
        }
    }
    if (std::find(windows.begin(), windows.end(), focused) != windows.end()) {
        std::optional<Rect> focusedFrame = frameOf(focused);
        if (focusedFrame && framesNearlyEqual(*focusedFrame, window.frame)) {
            int matching = 0;
            for (const AXElement& candidate : windows) {
                std::optional<Rect> frame = frameOf(candidate);
                if (frame && framesNearlyEqual(*frame, window.frame)) {
                    ++matching;
                }
            }
            if (matching == 1) {
                return WindowActivationResult::activated;
            }
        }
    }
    return window.accessibilityElement ? WindowActivationResult::unconfirmed
                                       : WindowActivationResult::failed;
}

WindowActivationResult MacWindowActivationSystem::matchTab(const WindowModel& window,
                                                           const AXElement& focused) {
    const AXElement& tab = *window.accessibilityActionElement;
    std::optional<AXElement> host = attribute<AXElement>(tab, "AXWindow");
    std::optional<WindowNumber> expectedHost = expectedHostWindowNumber(window);
    const bool focusedIsHost =
        (host && *host && *host == focused) ||
        (window.accessibilityElement && *window.accessibilityElement == focused) ||
        (expectedHost && windowNumberOf(focused) == expectedHost);
    if (!focusedIsHost) {
        return WindowActivationResult::unconfirmed;
    }
    std::optional<AXNumber> selected = attribute<AXNumber>(tab, "AXValue");
    return selected && selected->boolValue() ? WindowActivationResult::activated
                                             : WindowActivationResult::unconfirmed;
}

bool MacWindowActivationSystem::accessibilityWindowIsValid(const WindowModel& window) {
    if (window.accessibilityActionElement) {
        const AXElement& action = *window.accessibilityActionElement;
        if (copyAttribute(action, "AXRole").error == AXError::invalidUIElement) {
            return false;
        }
        std::optional<WindowNumber> expectedHost = expectedHostWindowNumber(window);
        if (!expectedHost) {
            return true;
        }
        AXAttributeResult hostRead = copyAttribute(action, "AXWindow");
        if (hostRead.error == AXError::cannotComplete) {
            // An application too busy to answer in time (or a busy machine) tells nothing
            // of where the element is: it is not known to have left its window.
            return true;
        }
        const AXElement* host =
            hostRead.succeeded() && hostRead.value ? hostRead.value->get<AXElement>() : nullptr;
        if (host == nullptr || !*host) {
            return false;
        }
        if (std::optional<WindowNumber> hostNumber = windowNumberOf(*host)) {
            return *hostNumber == *expectedHost;
        }
        return window.accessibilityElement && *window.accessibilityElement == *host;
    }
    if (!window.accessibilityElement || elementBelongsToAnotherWindow(window)) {
        return WindowStackingOrder::windowExistsForProcess(window);
    }
    return copyAttribute(*window.accessibilityElement, "AXRole").error != AXError::invalidUIElement;
}

// ---- Acting on the window ------------------------------------------------------------

void MacWindowActivationSystem::unminimizeWindow(const WindowModel& window) {
    if (!window.accessibilityElement || elementBelongsToAnotherWindow(window)) {
        return;
    }
    setAttribute(*window.accessibilityElement, "AXMinimized", AXValue::boolean(false));
}

void MacWindowActivationSystem::raiseAndFocusWindow(const WindowModel& window) {
    if (!window.accessibilityElement || elementBelongsToAnotherWindow(window)) {
        return;
    }
    const AXElement& element = *window.accessibilityElement;
    setAttribute(applicationElement(window.identity.processIdentifier), "AXFocusedWindow",
                 AXValue(element));
    performAction(element, "AXRaise");
}

PressOutcome MacWindowActivationSystem::press(const AXElement& element) {
    switch (performAction(element, "AXPress")) {
        case AXError::success:
            return PressOutcome::pressed;
        case AXError::cannotComplete:
            return PressOutcome::unanswered;
        default:
            return PressOutcome::notPressed;
    }
}

PressOutcome MacWindowActivationSystem::pressWindowMenuItem(const WindowModel& window) {
    if (window.accessibilityActionElement) {
        return press(*window.accessibilityActionElement);
    }
    if (window.accessibilityElement) {
        // Only a window whose element turned out to be another window's is looked up
        // in the menu; one whose element is its own is reached through that element.
        std::optional<WindowNumber> number = windowNumberOf(*window.accessibilityElement);
        if (!number || *number == window.identity.windowIdentifier) {
            return PressOutcome::notPressed;
        }
    }
    return pressByTitle(window);
}

PressOutcome MacWindowActivationSystem::pressByTitle(const WindowModel& window) {
    if (window.title.empty()) {
        return PressOutcome::notPressed;
    }
    std::optional<AXElement> chosen;
    for (const WindowMenuItem& item : windowMenuItems(window.identity.processIdentifier)) {
        if (item.title != window.title || item.identifier != makeKeyAndOrderFront) {
            continue;
        }
        if (chosen) {
            // Two windows with the same title: pressing either could be wrong.
            return PressOutcome::notPressed;
        }
        chosen = item.element;
    }
    return chosen ? press(*chosen) : PressOutcome::notPressed;
}

std::vector<MacWindowActivationSystem::WindowMenuItem> MacWindowActivationSystem::windowMenuItems(
    ProcessIdentifier processIdentifier) {
    const double deadline = runtime().uptime() + windowMenuSearchLimit;
    auto beforeDeadline = [&] { return runtime().uptime() < deadline; };
    auto children = [&](const AXElement& element) {
        std::vector<AXElement> result;
        if (std::optional<AXArray> list = attribute<AXArray>(element, "AXChildren")) {
            for (const AXValue& value : *list) {
                if (const AXElement* child = value.get<AXElement>()) {
                    result.push_back(*child);
                }
            }
        }
        return result;
    };

    std::vector<WindowMenuItem> records;
    std::optional<AXElement> menuBar =
        attribute<AXElement>(applicationElement(processIdentifier), "AXMenuBar");
    if (!menuBar || !*menuBar) {
        return records;
    }
    std::vector<AXElement> barItems = children(*menuBar);
    for (auto barItem = barItems.rbegin(); barItem != barItems.rend(); ++barItem) {
        if (!beforeDeadline()) {
            return records;
        }
        for (const AXElement& menu : children(*barItem)) {
            for (const AXElement& item : children(menu)) {
                if (!beforeDeadline()) {
                    return records;
                }
                if (attribute<std::string>(item, "AXIdentifier") !=
                    std::optional<std::string>(makeKeyAndOrderFront)) {
                    continue;
                }
                records.push_back(
                    WindowMenuItem{attribute<std::string>(item, "AXTitle").value_or(std::string()),
                                   makeKeyAndOrderFront, item});
            }
            if (!records.empty()) {
                return records;
            }
        }
    }
    return records;
}

}  // namespace vorsett
