// The accessibility trees of the simulated applications: what each kind of
// element answers, which actions it has and what setting an attribute does.
// Everything here runs with the desktop's lock held.

#include <algorithm>
#include <set>

#include "platform/sim/SimulatedDesktop.h"

namespace vorsett {

namespace {

AXAttributeResult valueResult(AXValue value) {
    return AXAttributeResult{AXError::success, value};
}

AXAttributeResult noValue() {
    return AXAttributeResult{AXError::noValue, std::nullopt};
}

AXAttributeResult unsupported() {
    return AXAttributeResult{AXError::attributeUnsupported, std::nullopt};
}

AXArray elements(const std::vector<AXElement>& list) {
    AXArray array;
    for (const auto& element : list) {
        array.emplace_back(element);
    }
    return array;
}

std::vector<AXElement> elementsOf(const std::vector<std::shared_ptr<SimulatedNode>>& nodes) {
    std::vector<AXElement> list;
    for (const auto& node : nodes) {
        list.emplace_back(node);
    }
    return list;
}

const std::set<std::string>& applicationNotifications() {
    static const std::set<std::string> names{
        "AXApplicationActivated",    "AXApplicationDeactivated",
        "AXApplicationHidden",       "AXApplicationShown",
        "AXFocusedUIElementChanged", "AXFocusedWindowChanged",
        "AXMainWindowChanged",       "AXTitleChanged",
        "AXUIElementDestroyed",      "AXValueChanged",
        "AXWindowCreated",           "AXWindowDeminiaturized",
        "AXWindowMiniaturized",      "AXWindowMoved",
        "AXWindowResized",
    };
    return names;
}

const std::set<std::string>& windowNotifications() {
    static const std::set<std::string> names{
        "AXTitleChanged",       "AXUIElementDestroyed", "AXWindowDeminiaturized",
        "AXWindowMiniaturized", "AXWindowMoved",        "AXWindowResized",
    };
    return names;
}

const std::set<std::string>& elementNotifications() {
    static const std::set<std::string> names{"AXTitleChanged", "AXUIElementDestroyed",
                                             "AXValueChanged"};
    return names;
}

}  // namespace

std::size_t SimulatedDesktop::tabPosition(const TabSet& set, const SimulatedNode& button) {
    // Positions shift when tabs close, so they are looked up, not stored.
    auto at = std::find_if(set.buttons.begin(), set.buttons.end(),
                           [&](const auto& candidate) { return candidate.get() == &button; });
    return static_cast<std::size_t>(at - set.buttons.begin());
}

std::shared_ptr<SimulatedNode> SimulatedDesktop::nodeOf(const AXElement& element) const {
    auto node = std::dynamic_pointer_cast<const SimulatedNode>(element.node());
    if (!node) {
        return nullptr;
    }
    // Only nodes of this desktop count; another desktop's element is foreign.
    std::uint64_t serial = node->serial();
    if (serial == 0 || serial > allNodes_.size() || allNodes_[serial - 1] != node) {
        return nullptr;
    }
    return std::const_pointer_cast<SimulatedNode>(node);
}

AXElement SimulatedDesktop::parentOf(const SimulatedNode& node) const {
    if (auto parent = node.customParent.lock()) {
        return AXElement(parent);
    }
    switch (node.kind()) {
        case SimulatedNode::Kind::application:
        case SimulatedNode::Kind::custom:
            return AXElement();
        case SimulatedNode::Kind::window: {
            const Window* window = findWindow(node.window);
            if (window != nullptr && window->sheetParent != 0) {
                if (const Window* parent = findWindow(window->sheetParent)) {
                    return AXElement(parent->node);
                }
            }
            const Process* process = findProcess(node.processIdentifier());
            return process ? AXElement(process->applicationNode) : AXElement();
        }
        case SimulatedNode::Kind::minimizeButton: {
            const Window* window = findWindow(node.window);
            return window ? AXElement(window->node) : AXElement();
        }
        case SimulatedNode::Kind::tabGroup: {
            const TabSet* set = findTabSet(node.tabSet);
            if (set == nullptr) {
                return AXElement();
            }
            const Window* host =
                findWindow(set->style == TabSet::Style::native ? set->windows[set->selected]
                                                               : set->windows.front());
            return host ? AXElement(host->node) : AXElement();
        }
        case SimulatedNode::Kind::tabButton: {
            const TabSet* set = findTabSet(node.tabSet);
            if (set == nullptr) {
                return AXElement();
            }
            if (set->style == TabSet::Style::explicitList) {
                const Window* host = findWindow(set->windows.front());
                return host ? AXElement(host->node) : AXElement();
            }
            return AXElement(set->groupNode);
        }
    }
    return AXElement();
}

std::vector<AXElement> SimulatedDesktop::childrenOf(const SimulatedNode& node) const {
    std::vector<AXElement> children;
    switch (node.kind()) {
        case SimulatedNode::Kind::application:
            for (WindowNumber number : accessibilityWindows(node.processIdentifier())) {
                children.emplace_back(windows_.at(number).node);
            }
            break;
        case SimulatedNode::Kind::window: {
            const Window* window = findWindow(node.window);
            if (window == nullptr) {
                break;
            }
            if (window->minimizeButton) {
                children.emplace_back(window->minimizeButton);
            }
            const TabSet* set =
                findTabSet(window->nativeTabSet ? window->nativeTabSet : window->ownTabSet);
            if (set != nullptr && set->style != TabSet::Style::explicitList) {
                children.emplace_back(set->groupNode);
            }
            for (WindowNumber sheet : window->sheets) {
                children.emplace_back(windows_.at(sheet).node);
            }
            break;
        }
        case SimulatedNode::Kind::tabGroup:
            if (const TabSet* set = findTabSet(node.tabSet)) {
                for (const auto& button : set->buttons) {
                    children.emplace_back(button);
                }
            }
            break;
        case SimulatedNode::Kind::minimizeButton:
        case SimulatedNode::Kind::tabButton:
        case SimulatedNode::Kind::custom:
            break;
    }
    for (const auto& child : node.customChildren) {
        if (!child->destroyed) {
            children.emplace_back(child);
        }
    }
    return children;
}

AXAttributeResult SimulatedDesktop::readAttribute(const SimulatedNode& node,
                                                  const std::string& attribute) const {
    if (auto failing = node.failingAttributes.find(attribute);
        failing != node.failingAttributes.end()) {
        return AXAttributeResult{failing->second, std::nullopt};
    }
    if (auto custom = node.customAttributes.find(attribute);
        custom != node.customAttributes.end()) {
        return custom->second ? valueResult(*custom->second) : noValue();
    }
    if (attribute == "AXChildren") {
        return valueResult(elements(childrenOf(node)));
    }
    if (attribute == "AXWindow" && (node.kind() == SimulatedNode::Kind::minimizeButton ||
                                    node.kind() == SimulatedNode::Kind::tabGroup ||
                                    node.kind() == SimulatedNode::Kind::tabButton)) {
        // The window an element inside a window belongs to.
        AXElement ancestor = parentOf(node);
        while (ancestor) {
            auto ancestorNode = nodeOf(ancestor);
            if (!ancestorNode || ancestorNode->kind() == SimulatedNode::Kind::window) {
                break;
            }
            ancestor = parentOf(*ancestorNode);
        }
        return ancestor ? valueResult(ancestor) : noValue();
    }
    if (attribute == "AXParent") {
        AXElement parent = parentOf(node);
        if (parent) {
            return valueResult(parent);
        }
        return node.kind() == SimulatedNode::Kind::application ? unsupported() : noValue();
    }
    switch (node.kind()) {
        case SimulatedNode::Kind::application: {
            const Process* process = findProcess(node.processIdentifier());
            if (process == nullptr) {
                return unsupported();
            }
            if (attribute == "AXRole") {
                return valueResult("AXApplication");
            }
            if (attribute == "AXTitle") {
                return process->facts.localizedName ? valueResult(*process->facts.localizedName)
                                                    : noValue();
            }
            if (attribute == "AXWindows") {
                std::vector<AXElement> list;
                for (WindowNumber number : accessibilityWindows(node.processIdentifier())) {
                    list.emplace_back(windows_.at(number).node);
                }
                return valueResult(elements(list));
            }
            const Window* focused = findWindow(process->focusedWindow);
            if (attribute == "AXFocusedWindow") {
                if (focused == nullptr) {
                    return noValue();
                }
                // A sheet in front of its window has the focus.
                return valueResult(AXElement(focused->sheets.empty()
                                                 ? focused->node
                                                 : windows_.at(focused->sheets.back()).node));
            }
            if (attribute == "AXMainWindow") {
                return focused ? valueResult(AXElement(focused->node)) : noValue();
            }
            if (attribute == "AXFrontmost") {
                return valueResult(AXValue::boolean(frontmost_ == node.processIdentifier()));
            }
            if (attribute == "AXHidden") {
                return valueResult(AXValue::boolean(process->facts.isHidden));
            }
            return unsupported();
        }
        case SimulatedNode::Kind::window: {
            const Window* window = findWindow(node.window);
            if (window == nullptr) {
                return unsupported();
            }
            const WindowSpec& spec = window->spec;
            const Process* process = findProcess(window->process);
            bool isMain = process != nullptr && process->focusedWindow == window->number;
            if (attribute == "AXRole") {
                return valueResult(spec.role);
            }
            if (attribute == "AXSubrole") {
                return spec.subrole ? valueResult(*spec.subrole) : noValue();
            }
            if (attribute == "AXTitle") {
                return valueResult(spec.title);
            }
            if (attribute == "AXPosition") {
                return valueResult(spec.frame.origin);
            }
            if (attribute == "AXSize") {
                return valueResult(spec.frame.size);
            }
            if (attribute == "AXMinimized") {
                return valueResult(AXValue::boolean(spec.minimized));
            }
            if (attribute == "AXFullScreen") {
                return valueResult(AXValue::boolean(spec.fullScreen));
            }
            if (attribute == "AXModal") {
                return valueResult(AXValue::boolean(spec.modal));
            }
            if (attribute == "AXMain") {
                return valueResult(AXValue::boolean(isMain));
            }
            if (attribute == "AXFocused") {
                return valueResult(AXValue::boolean(isMain && frontmost_ == window->process));
            }
            if (attribute == "AXMinimizeButton") {
                return window->minimizeButton ? valueResult(AXElement(window->minimizeButton))
                                              : noValue();
            }
            if (attribute == "AXTabs") {
                const TabSet* set = findTabSet(window->ownTabSet);
                if (set == nullptr || set->style != TabSet::Style::explicitList) {
                    return unsupported();
                }
                return valueResult(elements(elementsOf(set->buttons)));
            }
            return unsupported();
        }
        case SimulatedNode::Kind::minimizeButton: {
            const Window* window = findWindow(node.window);
            if (attribute == "AXRole") {
                return valueResult("AXButton");
            }
            if (attribute == "AXSubrole") {
                return valueResult("AXMinimizeButton");
            }
            if (attribute == "AXEnabled") {
                return valueResult(
                    AXValue::boolean(window != nullptr && window->spec.minimizeButtonEnabled));
            }
            return unsupported();
        }
        case SimulatedNode::Kind::tabGroup: {
            if (attribute == "AXRole") {
                return valueResult("AXTabGroup");
            }
            if (attribute == "AXTabs") {
                const TabSet* set = findTabSet(node.tabSet);
                return valueResult(
                    elements(set ? elementsOf(set->buttons) : std::vector<AXElement>()));
            }
            return unsupported();
        }
        case SimulatedNode::Kind::tabButton: {
            const TabSet* set = findTabSet(node.tabSet);
            if (set == nullptr) {
                return unsupported();
            }
            std::size_t index = tabPosition(*set, node);
            if (attribute == "AXRole") {
                return valueResult("AXRadioButton");
            }
            if (attribute == "AXSubrole") {
                return valueResult("AXTabButton");
            }
            if (attribute == "AXTitle") {
                return index < set->titles.size() ? valueResult(set->titles[index]) : noValue();
            }
            if (attribute == "AXValue") {
                return valueResult(AXValue::integer(index == set->selected ? 1 : 0));
            }
            return unsupported();
        }
        case SimulatedNode::Kind::custom:
            return unsupported();
    }
    return unsupported();
}

std::vector<std::string> SimulatedDesktop::actionNames(const SimulatedNode& node) const {
    std::vector<std::string> names;
    switch (node.kind()) {
        case SimulatedNode::Kind::window:
            names.push_back("AXRaise");
            break;
        case SimulatedNode::Kind::minimizeButton:
        case SimulatedNode::Kind::tabButton:
            names.push_back("AXPress");
            break;
        case SimulatedNode::Kind::application:
        case SimulatedNode::Kind::tabGroup:
        case SimulatedNode::Kind::custom:
            break;
    }
    for (const auto& action : node.customActions) {
        if (std::find(names.begin(), names.end(), action) == names.end()) {
            names.push_back(action);
        }
    }
    return names;
}

AXError SimulatedDesktop::perform(SimulatedNode& node, const std::string& action, Outbox& outbox) {
    std::vector<std::string> names = actionNames(node);
    if (std::find(names.begin(), names.end(), action) == names.end()) {
        return AXError::actionUnsupported;
    }
    switch (node.kind()) {
        case SimulatedNode::Kind::window:
            if (action == "AXRaise") {
                // Raising orders the window in front and makes it the
                // application's main window; it does not activate the
                // application.
                Window& window = this->window(node.window);
                bringToActiveSpace(window, outbox);
                raise(window.number);
                if (windowCanBeFocused(window)) {
                    requestFocus(window.process, window.number, outbox);
                }
            }
            break;
        case SimulatedNode::Kind::minimizeButton:
            if (action == "AXPress") {
                Window& window = this->window(node.window);
                if (window.spec.minimizeButtonEnabled && !window.spec.minimized) {
                    window.spec.minimized = true;
                    postAX(window.node, "AXWindowMiniaturized", outbox);
                    refocus(window.process, outbox);
                }
            }
            break;
        case SimulatedNode::Kind::tabButton:
            if (action == "AXPress") {
                if (TabSet* set = findTabSet(node.tabSet)) {
                    selectTabLocked(*set, tabPosition(*set, node), outbox);
                }
            }
            break;
        case SimulatedNode::Kind::application:
        case SimulatedNode::Kind::tabGroup:
        case SimulatedNode::Kind::custom:
            break;
    }
    performedActions_.emplace_back(AXElement(allNodes_[node.serial() - 1]), action);
    if (auto handler = node.actionHandlers.find(action); handler != node.actionHandlers.end()) {
        outbox.push_back(handler->second);
    }
    return AXError::success;
}

AXError SimulatedDesktop::writeAttribute(SimulatedNode& node, const std::string& attribute,
                                         const AXValue& value, Outbox& outbox) {
    if (auto custom = node.customAttributes.find(attribute);
        custom != node.customAttributes.end()) {
        custom->second = value;
        return AXError::success;
    }
    const AXNumber* number = value.get<AXNumber>();
    if (node.kind() == SimulatedNode::Kind::window) {
        Window& window = this->window(node.window);
        if (attribute == "AXPosition" || attribute == "AXSize") {
            Rect frame = window.spec.frame;
            if (const Point* point = value.get<Point>(); point && attribute == "AXPosition") {
                frame.origin = *point;
            } else if (const Size* size = value.get<Size>(); size && attribute == "AXSize") {
                frame.size = *size;
            } else {
                return AXError::illegalArgument;
            }
            changeFrame(window, frame, outbox);
            return AXError::success;
        }
        if (attribute == "AXMinimized" || attribute == "AXMain" || attribute == "AXFocused" ||
            attribute == "AXFullScreen") {
            if (number == nullptr) {
                return AXError::illegalArgument;
            }
            bool on = number->boolValue();
            if (attribute == "AXMinimized" && on != window.spec.minimized) {
                window.spec.minimized = on;
                postAX(window.node, on ? "AXWindowMiniaturized" : "AXWindowDeminiaturized", outbox);
                if (on) {
                    refocus(window.process, outbox);
                } else {
                    raise(window.number);
                }
            } else if ((attribute == "AXMain" || attribute == "AXFocused") && on &&
                       windowCanBeFocused(window)) {
                raise(window.number);
                requestFocus(window.process, window.number, outbox);
            } else if (attribute == "AXFullScreen") {
                window.spec.fullScreen = on;
            }
            return AXError::success;
        }
    }
    if (node.kind() == SimulatedNode::Kind::application && attribute == "AXFocusedWindow") {
        // Makes one of the application's own windows its focused window.
        const AXElement* element = value.get<AXElement>();
        auto target = element ? nodeOf(*element) : nullptr;
        const Window* window = target ? findWindow(target->window) : nullptr;
        if (window == nullptr || target->kind() != SimulatedNode::Kind::window ||
            window->process != node.processIdentifier()) {
            return AXError::illegalArgument;
        }
        if (windowCanBeFocused(*window)) {
            requestFocus(window->process, window->number, outbox);
        }
        return AXError::success;
    }
    if (node.kind() == SimulatedNode::Kind::application && number != nullptr) {
        ProcessIdentifier pid = node.processIdentifier();
        if (attribute == "AXFrontmost") {
            if (number->boolValue()) {
                setFrontmost(pid, outbox);
                refocus(pid, outbox);
                if (WindowNumber focused = findProcess(pid)->focusedWindow) {
                    raise(focused);
                }
            }
            return AXError::success;
        }
    }
    if (node.kind() == SimulatedNode::Kind::tabButton && attribute == "AXValue" &&
        number != nullptr) {
        if (number->boolValue()) {
            if (TabSet* set = findTabSet(node.tabSet)) {
                selectTabLocked(*set, tabPosition(*set, node), outbox);
            }
        }
        return AXError::success;
    }
    AXAttributeResult current = readAttribute(node, attribute);
    return current.error == AXError::attributeUnsupported ? AXError::attributeUnsupported
                                                          : AXError::illegalArgument;
}

bool SimulatedDesktop::supportsNotification(const SimulatedNode& node,
                                            const std::string& name) const {
    switch (node.kind()) {
        case SimulatedNode::Kind::application:
            return applicationNotifications().count(name) > 0;
        case SimulatedNode::Kind::window:
            return windowNotifications().count(name) > 0;
        case SimulatedNode::Kind::minimizeButton:
        case SimulatedNode::Kind::tabGroup:
        case SimulatedNode::Kind::tabButton:
        case SimulatedNode::Kind::custom:
            return elementNotifications().count(name) > 0;
    }
    return false;
}

}  // namespace vorsett
