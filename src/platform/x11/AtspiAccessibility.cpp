#include "platform/x11/AtspiAccessibility.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "platform/x11/AtspiAccessibilityObserver.h"
#include "platform/x11/AtspiConnection.h"
#include "platform/x11/AtspiFrameMatching.h"
#include "platform/x11/AtspiNode.h"
#include "platform/x11/AtspiRoles.h"
#include "platform/x11/AtspiTree.h"

namespace vorsett {

namespace {

AXAttributeResult answer(AXValue value) {
    return AXAttributeResult{AXError::success, std::move(value)};
}

AXAttributeResult refusal(AXError error) {
    return AXAttributeResult{error, std::nullopt};
}

// How far a search for a window's tab bars walks into its frame: toolkits
// nest a tab bar a handful of containers deep, and a frame is not searched
// through thousands of elements within one call.
constexpr int tabBarSearchDepth = 16;
constexpr int tabBarSearchElements = 600;

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::shared_ptr<X11Connection> connection,
                                       std::shared_ptr<X11Accessibility> windows,
                                       std::shared_ptr<AtspiConnection> atspi,
                                       std::function<Runtime&()> runtime)
    : connection_(std::move(connection)),
      windows_(std::move(windows)),
      atspi_(std::move(atspi)),
      runtime_(std::move(runtime)) {}

std::shared_ptr<AtspiAccessibility> AtspiAccessibility::make(
    std::shared_ptr<X11Connection> connection, std::function<Runtime&()> runtime,
    std::shared_ptr<X11EventHub> events, std::string& whyNoTabs) {
    auto windows = std::make_shared<X11Accessibility>(connection, runtime, events);
    std::shared_ptr<AtspiConnection> atspi = AtspiConnection::open(whyNoTabs);
    return std::make_shared<AtspiAccessibility>(std::move(connection), std::move(windows),
                                                std::move(atspi), std::move(runtime));
}

AXElement AtspiAccessibility::applicationElement(ProcessIdentifier processIdentifier) {
    return windows_->applicationElement(processIdentifier);
}

std::optional<ProcessIdentifier> AtspiAccessibility::processIdentifier(const AXElement& element) {
    if (const AtspiNode* node = AtspiNode::of(element)) {
        return node->pid();
    }
    return windows_->processIdentifier(element);
}

AXError AtspiAccessibility::setMessagingTimeout(const AXElement& element, float seconds) {
    if (seconds < 0) {
        return AXError::illegalArgument;
    }
    if (const AtspiNode* node = AtspiNode::of(element)) {
        node->setMessagingTimeout(seconds);
        return AXError::success;
    }
    AXError error = windows_->setMessagingTimeout(element, seconds);
    // An application element keeps its time-out under no window, for what is
    // read of its whole tree (its menu bar).
    std::optional<xcb_window_t> window = X11Accessibility::windowOf(element);
    std::optional<ProcessIdentifier> pid = windows_->processIdentifier(element);
    if (error == AXError::success && pid) {
        std::lock_guard lock(mutex_);
        windowTimeouts_[{*pid, window.value_or(XCB_WINDOW_NONE)}] = seconds;
    }
    return error;
}

double AtspiAccessibility::timeoutOf(const AXElement& element) {
    float seconds = -1;
    if (const AtspiNode* node = AtspiNode::of(element)) {
        seconds = node->messagingTimeout();
    } else if (std::optional<ProcessIdentifier> pid = windows_->processIdentifier(element)) {
        std::optional<xcb_window_t> window = X11Accessibility::windowOf(element);
        std::lock_guard lock(mutex_);
        auto found = windowTimeouts_.find({*pid, window.value_or(XCB_WINDOW_NONE)});
        if (found != windowTimeouts_.end()) {
            seconds = found->second;
        }
    }
    return seconds > 0 ? seconds : defaultMessagingTimeout;
}

AXAttributeResult AtspiAccessibility::copyAttributeValue(const AXElement& element,
                                                         const std::string& attribute) {
    if (AtspiNode::of(element) != nullptr) {
        countAccessibilityRequest();
        if (attribute == "AXWindow") {
            return windowOfNode(element);
        }
        return nodeAttribute(element, attribute);
    }
    std::optional<xcb_window_t> window = X11Accessibility::windowOf(element);
    if (atspi_ && !window && attribute == "AXMenuBar") {
        if (std::optional<ProcessIdentifier> pid = windows_->processIdentifier(element)) {
            return menuBar(*pid, timeoutOf(element));
        }
    }
    if (!atspi_ || !window || attribute != "AXChildren") {
        return windows_->copyAttributeValue(element, attribute);
    }
    // The window must exist before its inside is looked for.
    AXAttributeResult role = windows_->copyAttributeValue(element, "AXRole");
    if (!role.succeeded()) {
        return role;
    }
    return windowChildren(*windows_->processIdentifier(element), *window, timeoutOf(element));
}

AXAttributeResult AtspiAccessibility::windowChildren(ProcessIdentifier pid, xcb_window_t window,
                                                     double seconds) {
    std::shared_ptr<const AtspiNode> frame;
    if (AXError error = frameOf(pid, window, seconds, frame); error != AXError::success) {
        return refusal(error);
    }
    if (!frame) {
        // An application without a tree of its own: a window without inside.
        return answer(AXArray{});
    }
    auto found = AtspiTree::onBus<AtspiTree::Found>(*atspi_, seconds, [frame] {
        return AtspiTree::find(*frame, AtspiRoles::windowChildRoles(), tabBarSearchDepth,
                               tabBarSearchElements);
    });
    if (!found || found->error != AXError::success) {
        return refusal(found ? found->error : AXError::cannotComplete);
    }
    return answer(std::move(found->elements));
}

AXAttributeResult AtspiAccessibility::menuBar(ProcessIdentifier pid, double seconds) {
    // An application's menu bar is drawn in one of its windows: the first
    // frame that holds one has the application's.
    std::weak_ptr<AtspiConnection> weak = atspi_;
    auto found = AtspiTree::onBus<AXAttributeResult>(*atspi_, seconds, [weak, pid] {
        AtspiTree::Frames frames = AtspiTree::frames(weak, pid);
        if (frames.error != AXError::success) {
            return refusal(frames.error);
        }
        for (const std::shared_ptr<const AtspiNode>& frame : frames.nodes) {
            AtspiTree::Found bars = AtspiTree::find(*frame, ATSPI_ROLE_MENU_BAR, tabBarSearchDepth,
                                                    tabBarSearchElements);
            if (bars.error != AXError::success) {
                return refusal(bars.error);
            }
            if (!bars.elements.empty()) {
                return answer(bars.elements.front());
            }
        }
        return refusal(AXError::noValue);
    });
    return found.value_or(refusal(AXError::cannotComplete));
}

AXError AtspiAccessibility::frameOf(ProcessIdentifier pid, xcb_window_t window, double seconds,
                                    std::shared_ptr<const AtspiNode>& frame) {
    {
        std::lock_guard lock(mutex_);
        auto found = frames_.find({pid, window});
        if (found != frames_.end()) {
            frame = found->second;
        }
    }
    if (frame) {
        auto alive = AtspiTree::onBus<bool>(*atspi_, seconds,
                                            [frame] { return AtspiTree::isAlive(*frame); });
        if (!alive) {
            return AXError::cannotComplete;
        }
        if (*alive) {
            return AXError::success;
        }
        frame.reset();
    }
    if (AXError error = matchFrames(pid, seconds); error != AXError::success) {
        return error;
    }
    std::lock_guard lock(mutex_);
    auto found = frames_.find({pid, window});
    if (found != frames_.end()) {
        frame = found->second;
    }
    return AXError::success;
}

AXError AtspiAccessibility::matchFrames(ProcessIdentifier pid, double seconds) {
    std::vector<AtspiFrameMatching::Window> windows;
    // The process's windows come from the hub's map; only they are read.
    std::shared_ptr<const X11ClientWindows::State> clients = windows_->clientWindows();
    const std::vector<xcb_window_t>& listed = clients->stacking;
    const std::vector<xcb_window_t>& own = clients->windowsOf(pid);
    for (auto id = own.rbegin(); id != own.rend(); ++id) {
        windows.push_back(
            {*id, connection_->windowTitle(*id).value_or(""), connection_->windowFrame(*id)});
    }
    std::weak_ptr<AtspiConnection> weak = atspi_;
    auto frames = AtspiTree::onBus<AtspiTree::Frames>(
        *atspi_, seconds, [weak, pid] { return AtspiTree::frames(weak, pid); });
    if (!frames || frames->error != AXError::success) {
        return frames ? frames->error : AXError::cannotComplete;
    }
    const std::vector<std::shared_ptr<const AtspiNode>>& nodes = frames->nodes;
    std::map<unsigned long, std::size_t> matched =
        AtspiFrameMatching::match(windows, frames->described);
    std::lock_guard lock(mutex_);
    // What is remembered of windows that are gone goes with this pass, so
    // nothing piles up over a long session.
    auto stale = [&](const auto& entry) {
        return entry.first.first == pid ||
               std::find(listed.begin(), listed.end(), entry.first.second) == listed.end();
    };
    std::erase_if(frames_, stale);
    // Applications' own time-outs are set again before each read of them, so
    // those of other processes go too, and none piles up after its process.
    std::erase_if(windowTimeouts_, [&](const auto& entry) {
        return entry.first.second == XCB_WINDOW_NONE
                   ? entry.first.first != pid
                   : std::find(listed.begin(), listed.end(), entry.first.second) == listed.end();
    });
    for (const auto& [id, index] : matched) {
        frames_[{pid, static_cast<xcb_window_t>(id)}] = nodes[index];
    }
    return AXError::success;
}

template <class T>
std::optional<T> AtspiAccessibility::onNode(const AXElement& element,
                                            std::function<T(const AtspiNode&)> work) {
    double seconds = timeoutOf(element);
    return AtspiTree::onBus<T>(*atspi_, seconds, [element, work = std::move(work)] {
        return work(*AtspiNode::of(element));
    });
}

AXAttributeResult AtspiAccessibility::nodeAttribute(const AXElement& element,
                                                    const std::string& attribute) {
    Point origin = connection_->mainDisplayOrigin();
    auto result = onNode<AXAttributeResult>(element, [attribute, origin](const AtspiNode& node) {
        return AtspiTree::read(node, attribute, origin);
    });
    if (!result) {
        return refusal(AXError::cannotComplete);
    }
    // The top of a frame's tree is the application, which is the X11 side's.
    if (attribute == "AXParent" && result->value) {
        const AXElement* parent = result->value->get<AXElement>();
        if (parent != nullptr && AtspiNode::of(*parent) != nullptr) {
            auto role = onNode<AXAttributeResult>(*parent, [origin](const AtspiNode& node) {
                return AtspiTree::read(node, "AXRole", origin);
            });
            if (role && role->value == AXValue("AXApplication")) {
                return answer(applicationElement(AtspiNode::of(element)->pid()));
            }
        }
    }
    return *result;
}

AXAttributeResult AtspiAccessibility::windowOfNode(const AXElement& element) {
    // The X window is the authority on which window an element is in: the
    // answer is that window's element, the one its frame was matched to, so
    // the window can be raised and focused and compared with the focused one.
    const AtspiNode& node = *AtspiNode::of(element);
    auto top = onNode<AtspiTree::TopLevel>(
        element, [](const AtspiNode& inside) { return AtspiTree::topLevel(inside); });
    if (!top) {
        return refusal(AXError::cannotComplete);
    }
    if (top->error != AXError::success) {
        return refusal(top->error);
    }
    if (!top->key) {
        return refusal(AXError::noValue);
    }
    auto matchedWindow = [&]() -> std::optional<xcb_window_t> {
        std::lock_guard lock(mutex_);
        for (const auto& [owner, frame] : frames_) {
            if (owner.first == node.pid() && frame->key() == *top->key) {
                return owner.second;
            }
        }
        return std::nullopt;
    };
    std::optional<xcb_window_t> window = matchedWindow();
    if (!window) {
        if (AXError error = matchFrames(node.pid(), timeoutOf(element));
            error != AXError::success) {
            return refusal(error);
        }
        window = matchedWindow();
    }
    if (!window) {
        // A frame no X window was matched to is not a window one can switch to.
        return refusal(AXError::noValue);
    }
    return answer(AXValue(X11Accessibility::windowElement(node.pid(), *window)));
}

AXError AtspiAccessibility::setAttributeValue(const AXElement& element,
                                              const std::string& attribute,
                                              const AXValue& newValue) {
    if (AtspiNode::of(element) == nullptr) {
        return windows_->setAttributeValue(element, attribute, newValue);
    }
    const AXNumber* number = newValue.get<AXNumber>();
    if (number == nullptr) {
        return AXError::illegalArgument;
    }
    countAccessibilityRequest();
    if (!number->boolValue()) {
        // Neither a tab nor focus can be taken away without naming another.
        return AXError::illegalArgument;
    }
    std::optional<AXError> error;
    if (attribute == "AXSelected" || attribute == "AXValue") {
        error = onNode<AXError>(
            element, [](const AtspiNode& node) { return AtspiTree::perform(node, "AXPress"); });
    } else if (attribute == "AXFocused") {
        error =
            onNode<AXError>(element, [](const AtspiNode& node) { return AtspiTree::focus(node); });
    } else {
        return AXError::attributeUnsupported;
    }
    return error.value_or(AXError::cannotComplete);
}

AXActionNamesResult AtspiAccessibility::copyActionNames(const AXElement& element) {
    if (AtspiNode::of(element) == nullptr) {
        return windows_->copyActionNames(element);
    }
    countAccessibilityRequest();
    auto names = onNode<AXActionNamesResult>(
        element, [](const AtspiNode& node) { return AtspiTree::actionNames(node); });
    return names.value_or(AXActionNamesResult{AXError::cannotComplete, std::nullopt});
}

AXError AtspiAccessibility::performAction(const AXElement& element, const std::string& action) {
    if (AtspiNode::of(element) == nullptr) {
        return windows_->performAction(element, action);
    }
    countAccessibilityRequest();
    auto error = onNode<AXError>(
        element, [action](const AtspiNode& node) { return AtspiTree::perform(node, action); });
    return error.value_or(AXError::cannotComplete);
}

AXObserverResult AtspiAccessibility::createObserver(ProcessIdentifier processIdentifier,
                                                    AXObserverCallback callback) {
    if (!callback) {
        return {AXError::failure, nullptr};
    }
    auto windows = [this, processIdentifier](AXObserverCallback forward) {
        return windows_->createObserver(processIdentifier, std::move(forward));
    };
    auto observer = AtspiAccessibilityObserver::make(processIdentifier, std::move(callback),
                                                     runtime_, windows, atspi_);
    if (!observer) {
        return {AXError::failure, nullptr};
    }
    return {AXError::success, observer};
}

}  // namespace vorsett
