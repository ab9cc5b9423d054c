#include "platform/x11/X11Accessibility.h"

#include <algorithm>
#include <cassert>

#include "platform/x11/X11AccessibilityObserver.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11PropertyDecoding.h"

namespace vorsett {

namespace {

// An application (window 0), one of its client windows, or the minimize
// button of one: the window manager's frame around the window, which is
// there to be pressed when the window manager allows it.
class X11Node final : public AXNode {
  public:
    X11Node(ProcessIdentifier pid, xcb_window_t window, bool minimizeButton = false)
        : pid_(pid), window_(window), minimizeButton_(minimizeButton) {}

    bool isEqual(const AXNode& other) const override {
        const auto* node = dynamic_cast<const X11Node*>(&other);
        return node != nullptr && node->pid_ == pid_ && node->window_ == window_ &&
               node->minimizeButton_ == minimizeButton_;
    }
    std::uint64_t hashValue() const override {
        return ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(pid_)) << 32) ^ window_) +
               (minimizeButton_ ? 1 : 0);
    }

    ProcessIdentifier pid() const { return pid_; }
    xcb_window_t window() const { return window_; }
    bool isMinimizeButton() const { return minimizeButton_; }

  private:
    ProcessIdentifier pid_;
    xcb_window_t window_;
    bool minimizeButton_;
};

const X11Node* nodeOf(const AXElement& element) {
    return dynamic_cast<const X11Node*>(element.node().get());
}

AXAttributeResult value(AXValue value) {
    return AXAttributeResult{AXError::success, std::move(value)};
}

AXAttributeResult failure(AXError error) {
    return AXAttributeResult{error, std::nullopt};
}

}  // namespace

X11Accessibility::X11Accessibility(std::shared_ptr<X11Connection> connection,
                                   std::function<Runtime&()> runtime,
                                   std::shared_ptr<X11EventHub> events)
    : connection_(std::move(connection)), runtime_(std::move(runtime)), events_(std::move(events)) {
    assert(events_ && "the windows of a process come from the hub's map");
}

AXElement X11Accessibility::applicationElement(ProcessIdentifier processIdentifier) {
    return AXElement(std::make_shared<X11Node>(processIdentifier, XCB_WINDOW_NONE));
}

AXElement X11Accessibility::windowElement(ProcessIdentifier processIdentifier,
                                          xcb_window_t window) {
    return AXElement(std::make_shared<X11Node>(processIdentifier, window));
}

std::optional<xcb_window_t> X11Accessibility::windowOf(const AXElement& element) {
    const X11Node* node = nodeOf(element);
    if (node == nullptr || node->window() == XCB_WINDOW_NONE || node->isMinimizeButton()) {
        return std::nullopt;
    }
    return node->window();
}

bool X11Accessibility::isMinimizeButton(const AXElement& element) {
    const X11Node* node = nodeOf(element);
    return node != nullptr && node->isMinimizeButton();
}

std::optional<ProcessIdentifier> X11Accessibility::processIdentifier(const AXElement& element) {
    const X11Node* node = nodeOf(element);
    if (node == nullptr) {
        return std::nullopt;
    }
    return node->pid();
}

AXError X11Accessibility::setMessagingTimeout(const AXElement& element, float seconds) {
    // The window manager's properties are read from the server, which always
    // answers; there is no application to wait for.
    if (nodeOf(element) == nullptr || seconds < 0) {
        return AXError::illegalArgument;
    }
    return AXError::success;
}

std::vector<xcb_window_t> X11Accessibility::windowsOf(ProcessIdentifier processIdentifier) const {
    return events_->clients().state()->windowsOf(processIdentifier);
}

std::shared_ptr<const X11ClientWindows::State> X11Accessibility::clientWindows() const {
    return events_->clients().state();
}

bool X11Accessibility::belongsTo(xcb_window_t window, ProcessIdentifier pid) {
    std::shared_ptr<const X11ClientWindows::State> clients = events_->clients().state();
    if (clients->client(window) != nullptr) {
        return clients->processOf(window) == pid;
    }
    // Not a managed window (or not yet heard of): the server says whether it
    // exists and whose it is.
    return connection_->windowPID(window) == static_cast<std::uint32_t>(pid);
}

bool X11Accessibility::isAlive(xcb_window_t window) {
    return connection_->isViewable(window).has_value();
}

AXAttributeResult X11Accessibility::copyAttributeValue(const AXElement& element,
                                                       const std::string& attribute) {
    const X11Node* node = nodeOf(element);
    if (node == nullptr) {
        return failure(AXError::illegalArgument);
    }
    countAccessibilityRequest();
    AXAttributeResult result =
        node->window() == XCB_WINDOW_NONE
            ? applicationAttribute(node->pid(), attribute)
            : windowAttribute(node->pid(), node->window(), node->isMinimizeButton(), attribute);
    // A broken connection answers nothing, which must not read as a window
    // or an application that went away.
    if (connection_->failed()) {
        return failure(AXError::cannotComplete);
    }
    return result;
}

AXAttributeResult X11Accessibility::applicationAttribute(ProcessIdentifier pid,
                                                         const std::string& attribute) {
    std::shared_ptr<const X11ClientWindows::State> clients = events_->clients().state();
    const std::vector<xcb_window_t>& windows = clients->windowsOf(pid);
    if (windows.empty()) {
        // A process without managed windows is nothing we can reach.
        return failure(AXError::cannotComplete);
    }
    const std::optional<xcb_window_t> active = clients->active();
    bool frontmost = active && std::find(windows.begin(), windows.end(), *active) != windows.end();
    if (attribute == "AXRole") {
        return value("AXApplication");
    }
    if (attribute == "AXTitle") {
        const X11ClientWindows::Client& front = *clients->client(windows.front());
        if (front.instance.empty() && front.className.empty()) {
            return failure(AXError::noValue);
        }
        return value(front.className.empty() ? front.instance : front.className);
    }
    if (attribute == "AXWindows" || attribute == "AXChildren") {
        AXArray elements;
        for (xcb_window_t window : windows) {
            elements.emplace_back(windowElement(pid, window));
        }
        return value(std::move(elements));
    }
    if (attribute == "AXFocusedWindow" || attribute == "AXMainWindow") {
        if (!frontmost) {
            return failure(AXError::noValue);
        }
        // The map hears of a window's end only once the hub has read the
        // window manager's notices, which on a busy machine can come well
        // after the window went away; a window that is gone must never be
        // taken for the one in front, so the server is asked.
        if (connection_->windowPID(*active) != static_cast<std::uint32_t>(pid)) {
            return failure(AXError::noValue);
        }
        return value(windowElement(pid, *active));
    }
    if (attribute == "AXFrontmost") {
        return value(AXValue::boolean(frontmost));
    }
    if (attribute == "AXHidden") {
        return value(AXValue::boolean(false));  // X11 has no hidden applications
    }
    return failure(AXError::attributeUnsupported);
}

AXAttributeResult X11Accessibility::windowAttribute(ProcessIdentifier pid, xcb_window_t window,
                                                    bool minimizeButton,
                                                    const std::string& attribute) {
    // The map says whether the window is still there and whose it is; what
    // the server said of it is kept until the hub hears of a change.
    std::shared_ptr<const X11ClientWindows::State> clients = events_->clients().state();
    if (!belongsTo(window, pid)) {
        return failure(AXError::invalidUIElement);
    }
    if (minimizeButton) {
        return minimizeButtonAttribute(pid, window, *clients, attribute);
    }
    if (attribute == "AXRole") {
        return value("AXWindow");
    }
    if (attribute == "AXMinimizeButton") {
        return value(AXElement(std::make_shared<X11Node>(pid, window, true)));
    }
    if (attribute == "AXMain" || attribute == "AXFocused") {
        return value(AXValue::boolean(clients->active() == window));
    }
    if (attribute == "AXParent") {
        return value(applicationElement(pid));
    }
    if (attribute == "AXChildren") {
        // The inside of a window is the application's own business on X11.
        return value(AXArray{});
    }
    std::optional<X11Connection::WindowFacts> facts =
        events_->windowFacts().facts(*connection_, {window}, *clients).front();
    if (!facts) {
        return failure(AXError::invalidUIElement);
    }
    auto has = [&](const std::vector<xcb_atom_t>& atoms, const char* name) {
        return std::find(atoms.begin(), atoms.end(), connection_->atom(name)) != atoms.end();
    };
    if (attribute == "AXSubrole") {
        const std::vector<xcb_atom_t>& types = facts->types;
        if (has(types, "_NET_WM_WINDOW_TYPE_DIALOG")) {
            return value("AXDialog");
        }
        if (has(types, "_NET_WM_WINDOW_TYPE_UTILITY") ||
            has(types, "_NET_WM_WINDOW_TYPE_TOOLBAR")) {
            return value("AXFloatingWindow");
        }
        if (types.empty() || has(types, "_NET_WM_WINDOW_TYPE_NORMAL")) {
            return value("AXStandardWindow");
        }
        return value("AXUnknown");
    }
    if (attribute == "AXTitle") {
        return value(facts->title.value_or(std::string()));
    }
    if (attribute == "AXPosition" || attribute == "AXSize") {
        if (attribute == "AXSize") {
            return value(facts->frame.size);
        }
        Point origin = events_->mainDisplayOrigin();
        return value(Point{facts->frame.origin.x - origin.x, facts->frame.origin.y - origin.y});
    }
    if (attribute == "AXMinimized") {
        return value(AXValue::boolean(has(facts->states, "_NET_WM_STATE_HIDDEN")));
    }
    if (attribute == "AXFullScreen") {
        return value(AXValue::boolean(has(facts->states, "_NET_WM_STATE_FULLSCREEN")));
    }
    if (attribute == "AXModal") {
        return value(AXValue::boolean(has(facts->states, "_NET_WM_STATE_MODAL")));
    }
    return failure(AXError::attributeUnsupported);
}

AXAttributeResult X11Accessibility::minimizeButtonAttribute(ProcessIdentifier pid,
                                                            xcb_window_t window,
                                                            const X11ClientWindows::State& clients,
                                                            const std::string& attribute) {
    if (attribute == "AXRole") {
        return value("AXButton");
    }
    if (attribute == "AXSubrole") {
        return value("AXMinimizeButton");
    }
    if (attribute == "AXParent") {
        return value(windowElement(pid, window));
    }
    if (attribute != "AXEnabled") {
        return failure(AXError::attributeUnsupported);
    }
    std::optional<X11Connection::WindowFacts> facts =
        events_->windowFacts().facts(*connection_, {window}, clients).front();
    if (!facts) {
        return failure(AXError::invalidUIElement);
    }
    return value(AXValue::boolean(allowsMinimize(
        facts->allowedActions, connection_->atom("_NET_WM_ACTION_MINIMIZE"), facts->motifHints)));
}

AXError X11Accessibility::setAttributeValue(const AXElement& element, const std::string& attribute,
                                            const AXValue& newValue) {
    const X11Node* node = nodeOf(element);
    if (node != nullptr && node->window() == XCB_WINDOW_NONE &&
        (attribute == "AXFocusedWindow" || attribute == "AXMainWindow")) {
        return focusWindowOfApplication(node->pid(), newValue);
    }
    const AXNumber* number = newValue.get<AXNumber>();
    if (node == nullptr || number == nullptr) {
        return AXError::illegalArgument;
    }
    countAccessibilityRequest();
    if (node->isMinimizeButton()) {
        return AXError::attributeUnsupported;
    }
    bool on = number->boolValue();
    if (node->window() == XCB_WINDOW_NONE) {
        if (attribute != "AXFrontmost") {
            return AXError::attributeUnsupported;
        }
        std::vector<xcb_window_t> windows = windowsOf(node->pid());
        if (windows.empty()) {
            return AXError::cannotComplete;
        }
        if (on && !connection_->activate(windows.front(), XCB_CURRENT_TIME)) {
            return AXError::cannotComplete;
        }
        return AXError::success;
    }
    if (!isAlive(node->window())) {
        return AXError::invalidUIElement;
    }
    if (attribute == "AXMinimized") {
        const bool sent = on ? connection_->minimize(node->window())
                             : connection_->activate(node->window(), XCB_CURRENT_TIME);
        return sent ? AXError::success : AXError::cannotComplete;
    }
    if (attribute == "AXMain" || attribute == "AXFocused") {
        // Focus can only be given, not taken away from one window without
        // naming another.
        if (!on) {
            return AXError::illegalArgument;
        }
        return connection_->activate(node->window(), XCB_CURRENT_TIME) ? AXError::success
                                                                       : AXError::cannotComplete;
    }
    return AXError::attributeUnsupported;
}

AXError X11Accessibility::focusWindowOfApplication(ProcessIdentifier pid, const AXValue& window) {
    const AXElement* target = window.get<AXElement>();
    const X11Node* targetNode = target != nullptr ? nodeOf(*target) : nullptr;
    // Only one of the application's own windows can become its focused one.
    if (targetNode == nullptr || targetNode->pid() != pid ||
        targetNode->window() == XCB_WINDOW_NONE) {
        return AXError::illegalArgument;
    }
    countAccessibilityRequest();
    if (!isAlive(targetNode->window()) || !belongsTo(targetNode->window(), pid)) {
        return AXError::invalidUIElement;
    }
    return connection_->activate(targetNode->window(), XCB_CURRENT_TIME) ? AXError::success
                                                                         : AXError::cannotComplete;
}

AXActionNamesResult X11Accessibility::copyActionNames(const AXElement& element) {
    const X11Node* node = nodeOf(element);
    if (node == nullptr) {
        return {AXError::illegalArgument, std::nullopt};
    }
    countAccessibilityRequest();
    if (node->window() == XCB_WINDOW_NONE) {
        return {AXError::success, std::vector<std::string>{}};
    }
    if (!isAlive(node->window())) {
        return {AXError::invalidUIElement, std::nullopt};
    }
    if (node->isMinimizeButton()) {
        return {AXError::success, std::vector<std::string>{}};
    }
    return {AXError::success, std::vector<std::string>{"AXRaise"}};
}

AXError X11Accessibility::performAction(const AXElement& element, const std::string& action) {
    const X11Node* node = nodeOf(element);
    if (node == nullptr) {
        return AXError::illegalArgument;
    }
    countAccessibilityRequest();
    if (node->window() == XCB_WINDOW_NONE || node->isMinimizeButton() || action != "AXRaise") {
        return AXError::actionUnsupported;
    }
    if (!isAlive(node->window())) {
        return AXError::invalidUIElement;
    }
    return connection_->raise(node->window()) ? AXError::success : AXError::cannotComplete;
}

AXObserverResult X11Accessibility::makeObserver(ProcessIdentifier processIdentifier,
                                                AXObserverCallback callback) {
    std::shared_ptr<SerialQueue> reads;
    std::shared_ptr<X11ObserverDirectory> directory;
    {
        std::lock_guard lock(observersMutex_);
        if (!observerReads_) {
            observerReads_ = runtime_().makeQueue("app.quorvell.Vorsett.x11-window-reads",
                                                  QualityOfService::userInitiated);
            observerDirectory_ = X11ObserverDirectory::start(events_);
        }
        reads = observerReads_;
        directory = observerDirectory_;
    }
    return {AXError::success, X11AccessibilityObserver::make(
                                  processIdentifier, std::move(callback), runtime_, events_,
                                  connection_, std::move(reads), std::move(directory))};
}

PrivateFunctionTable X11Accessibility::privateFunctions() {
    PrivateFunctionTable table;
    table.accessibilityWindow = [](const AXElement& element, WindowNumber* windowNumber) {
        std::optional<xcb_window_t> window = windowOf(element);
        if (!window) {
            return AXError::illegalArgument;
        }
        *windowNumber = *window;
        return AXError::success;
    };
    return table;
}

}  // namespace vorsett
