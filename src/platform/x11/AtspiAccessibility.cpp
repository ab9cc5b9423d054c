#include "platform/x11/AtspiAccessibility.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <vector>

#include "platform/Runtime.h"
#include "platform/x11/AtspiAccessibilityObserver.h"
#include "platform/x11/AtspiApplications.h"
#include "platform/x11/AtspiBus.h"
#include "platform/x11/AtspiElementReads.h"
#include "platform/x11/AtspiFrameMatching.h"
#include "platform/x11/AtspiNode.h"

namespace vorsett {

namespace {

using atspiWire::ObjectRef;
using atspiWire::rootPath;
constexpr auto answer = &AtspiElementReads::answer;
constexpr auto refusal = &AtspiElementReads::refusal;

// The elements of a window's tab bars, each knowing what the read found, and
// of its documents, which are read when asked.
AXArray barElements(const AtspiWindowTabs& read, ProcessIdentifier pid, const ObjectRef& frame) {
    AXArray bars;
    for (const AtspiWindowTabs::Bar& bar : read.bars) {
        if (bar.role != ATSPI_ROLE_PAGE_TAB_LIST) {
            bars.emplace_back(AXElement(std::make_shared<AtspiNode>(bar.ref, pid, frame)));
            continue;
        }
        std::vector<AXElement> tabs;
        for (const auto& [tab, facts] : bar.tabs) {
            auto known = std::make_shared<AtspiNode::Known>();
            known->generation = read.generation;
            known->readAt = read.readAt;
            known->facts = facts;
            tabs.emplace_back(std::make_shared<AtspiNode>(tab, pid, frame, std::move(known)));
        }
        auto known = std::make_shared<AtspiNode::Known>();
        known->generation = read.generation;
        known->readAt = read.readAt;
        known->facts.role = ATSPI_ROLE_PAGE_TAB_LIST;
        known->children = std::move(tabs);
        bars.emplace_back(
            AXElement(std::make_shared<AtspiNode>(bar.ref, pid, frame, std::move(known))));
    }
    return bars;
}

}  // namespace

AtspiAccessibility::AtspiAccessibility(std::shared_ptr<X11Connection> connection,
                                       std::shared_ptr<X11Accessibility> windows,
                                       std::shared_ptr<AtspiBus> bus,
                                       std::function<Runtime&()> runtime)
    : connection_(std::move(connection)),
      windows_(std::move(windows)),
      bus_(std::move(bus)),
      runtime_(std::move(runtime)) {
    if (bus_) {
        applications_ = std::make_shared<AtspiApplications>(
            bus_, [runtime = runtime_] { return runtime().uptime(); });
        bus_->post([applications = applications_] { applications->start(); });
    }
}

AtspiAccessibility::~AtspiAccessibility() {
    // The bus's thread ends first, while everything its last answers reach
    // is still there.
    if (bus_) {
        bus_->stop();
    }
}

std::shared_ptr<AtspiAccessibility> AtspiAccessibility::make(
    std::shared_ptr<X11Connection> connection, std::function<Runtime&()> runtime,
    std::shared_ptr<X11EventHub> events, std::string& whyNoTabs) {
    auto windows = std::make_shared<X11Accessibility>(connection, runtime, events);
    std::shared_ptr<AtspiBus> bus = AtspiBus::open(whyNoTabs);
    return std::make_shared<AtspiAccessibility>(std::move(connection), std::move(windows),
                                                std::move(bus), std::move(runtime));
}

std::uint64_t AtspiAccessibility::busCallCount() const {
    return bus_ ? bus_->callCount() : 0;
}

template <class T>
std::optional<T> AtspiAccessibility::await(double seconds,
                                           std::function<void(std::function<bool(T)>)> start) {
    struct Waiting {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> value;
        bool gaveUp = false;
    };
    auto waiting = std::make_shared<Waiting>();
    bus_->post([waiting, start = std::move(start)] {
        start([waiting](T value) {
            std::lock_guard lock(waiting->mutex);
            if (waiting->gaveUp || waiting->value) {
                return false;
            }
            waiting->value = std::move(value);
            waiting->done.notify_all();
            return true;
        });
    });
    std::unique_lock lock(waiting->mutex);
    if (!waiting->done.wait_for(lock, std::chrono::duration<double>(seconds),
                                [&] { return waiting->value.has_value(); })) {
        waiting->gaveUp = true;
    }
    return waiting->value;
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
    // read of its whole tree (its menu bar). A minimize button is read from
    // the window manager alone and keeps none.
    std::optional<xcb_window_t> window = X11Accessibility::windowOf(element);
    std::optional<ProcessIdentifier> pid = windows_->processIdentifier(element);
    if (error == AXError::success && pid && !X11Accessibility::isMinimizeButton(element)) {
        std::lock_guard lock(mutex_);
        windowTimeouts_[{*pid, window.value_or(XCB_WINDOW_NONE)}] = seconds;
    }
    return error;
}

double AtspiAccessibility::waitFor(const AXElement& element) {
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
    return std::max(seconds > 0 ? double(seconds) : defaultMessagingTimeout, minimumReplySeconds);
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
    if (bus_ && !window && attribute == "AXMenuBar") {
        if (std::optional<ProcessIdentifier> pid = windows_->processIdentifier(element)) {
            return menuBar(*pid, waitFor(element));
        }
    }
    if (!bus_ || !window || attribute != "AXChildren") {
        return windows_->copyAttributeValue(element, attribute);
    }
    // The window must exist before its inside is looked for.
    AXAttributeResult role = windows_->copyAttributeValue(element, "AXRole");
    if (!role.succeeded()) {
        return role;
    }
    return windowChildren(*windows_->processIdentifier(element), *window, waitFor(element));
}

AXAttributeResult AtspiAccessibility::windowChildren(ProcessIdentifier pid, xcb_window_t window,
                                                     double seconds) {
    std::optional<ObjectRef> frame;
    if (AXError error = frameOf(pid, window, seconds, frame); error != AXError::success) {
        return refusal(error);
    }
    if (!frame) {
        // An application without a tree of its own: a window without inside.
        return answer(AXArray{});
    }
    std::optional<AtspiWindowTabs> read =
        await<AtspiWindowTabs>(seconds, [applications = applications_, frame = *frame](auto done) {
            applications->windowTabs(frame, done);
        });
    if (!read || read->error != AXError::success) {
        return refusal(read ? read->error : AXError::cannotComplete);
    }
    return answer(barElements(*read, pid, *frame));
}

AXAttributeResult AtspiAccessibility::menuBar(ProcessIdentifier pid, double seconds) {
    using Found = std::pair<AXError, std::optional<ObjectRef>>;
    std::optional<Found> found =
        await<Found>(seconds, [applications = applications_, pid](auto done) {
            applications->menuBar(pid, [done](AXError error, std::optional<ObjectRef> bar) {
                done(Found{error, std::move(bar)});
            });
        });
    if (!found || found->first != AXError::success) {
        return refusal(found ? found->first : AXError::cannotComplete);
    }
    return answer(AXElement(std::make_shared<AtspiNode>(*found->second, pid)));
}

AXError AtspiAccessibility::frameOf(ProcessIdentifier pid, xcb_window_t window, double seconds,
                                    std::optional<ObjectRef>& frame) {
    std::optional<ObjectRef> remembered;
    {
        std::lock_guard lock(mutex_);
        if (auto found = frames_.find({pid, window}); found != frames_.end()) {
            remembered = found->second;
        }
    }
    if (remembered) {
        // Still one of the application's top-level windows?
        std::vector<AtspiFrame> listed;
        if (AXError error = listFrames(pid, seconds, listed); error != AXError::success) {
            return error;
        }
        const bool alive = std::any_of(listed.begin(), listed.end(), [&](const AtspiFrame& one) {
            return one.ref == *remembered;
        });
        if (alive) {
            frame = remembered;
            return AXError::success;
        }
    }
    if (AXError error = matchFrames(pid, seconds); error != AXError::success) {
        return error;
    }
    std::lock_guard lock(mutex_);
    if (auto found = frames_.find({pid, window}); found != frames_.end()) {
        frame = found->second;
    }
    return AXError::success;
}

AXError AtspiAccessibility::listFrames(ProcessIdentifier pid, double seconds,
                                       std::vector<AtspiFrame>& frames) {
    using Listed = std::pair<AXError, std::vector<AtspiFrame>>;
    std::optional<Listed> listed =
        await<Listed>(seconds, [applications = applications_, pid](auto done) {
            applications->frames(pid, [done](AXError error, std::vector<AtspiFrame> frames) {
                return done(Listed{error, std::move(frames)});
            });
        });
    if (!listed) {
        return AXError::cannotComplete;
    }
    frames = std::move(listed->second);
    return listed->first;
}

AXError AtspiAccessibility::matchFrames(ProcessIdentifier pid, double seconds) {
    std::vector<AtspiFrameMatching::Window> windows;
    // The process's windows come from the hub's map; only they are read.
    std::shared_ptr<const X11ClientWindows::State> clients = windows_->clientWindows();
    const std::vector<xcb_window_t>& listed = clients->stacking();
    const std::vector<xcb_window_t>& own = clients->windowsOf(pid);
    for (auto id = own.rbegin(); id != own.rend(); ++id) {
        windows.push_back(
            {*id, connection_->windowTitle(*id).value_or(""), connection_->windowFrame(*id)});
    }
    std::vector<AtspiFrame> frames;
    if (AXError error = listFrames(pid, seconds, frames); error != AXError::success) {
        return error;
    }
    std::vector<AtspiFrameMatching::Frame> described;
    for (const AtspiFrame& frame : frames) {
        described.push_back({frame.name, frame.extents});
    }
    std::map<unsigned long, std::size_t> matched = AtspiFrameMatching::match(windows, described);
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
        frames_[{pid, static_cast<xcb_window_t>(id)}] = frames[index].ref;
    }
    return AXError::success;
}

AXAttributeResult AtspiAccessibility::nodeAttribute(const AXElement& element,
                                                    const std::string& attribute) {
    const AtspiNode& node = *AtspiNode::of(element);
    // What the read that made the element found, while it is current.
    if (const std::shared_ptr<const AtspiNode::Known>& known = node.known();
        known && applications_->isCurrent(node.ref().busName, known->generation, known->readAt)) {
        if (attribute == "AXChildren" && known->children) {
            AXArray children(known->children->begin(), known->children->end());
            return answer(std::move(children));
        }
        if (std::optional<AXAttributeResult> fact =
                AtspiElementReads::fromFacts(known->facts, attribute)) {
            return *fact;
        }
    }
    const Point origin = connection_->mainDisplayOrigin();
    auto copy = std::make_shared<AtspiNode>(node.ref(), node.pid(), node.frame());
    std::optional<AXAttributeResult> result = await<AXAttributeResult>(
        waitFor(element), [applications = applications_, copy, attribute, origin](auto done) {
            AtspiElementReads::read(*applications, *copy, attribute, origin, done);
        });
    if (!result) {
        return refusal(AXError::cannotComplete);
    }
    // The top of a frame's tree is the application, which is the X11 side's.
    if (attribute == "AXParent" && result->value) {
        const AXElement* parent = result->value->get<AXElement>();
        const AtspiNode* parentNode = parent != nullptr ? AtspiNode::of(*parent) : nullptr;
        if (parentNode != nullptr && parentNode->ref().path == rootPath) {
            return answer(applicationElement(node.pid()));
        }
    }
    return *result;
}

std::optional<xcb_window_t> AtspiAccessibility::windowMatchedTo(ProcessIdentifier pid,
                                                                const ObjectRef& frame) {
    std::lock_guard lock(mutex_);
    for (const auto& [owner, matched] : frames_) {
        if (owner.first == pid && matched == frame) {
            return owner.second;
        }
    }
    return std::nullopt;
}

AXAttributeResult AtspiAccessibility::windowOfNode(const AXElement& element) {
    // The X window is the authority on which window an element is in: the
    // answer is that window's element, the one its frame was matched to, so
    // the window can be raised and focused and compared with the focused one.
    const AtspiNode& node = *AtspiNode::of(element);
    auto copy = std::make_shared<AtspiNode>(node.ref(), node.pid(), node.frame());
    using Top = std::pair<AXError, std::optional<ObjectRef>>;
    std::optional<Top> top =
        await<Top>(waitFor(element), [applications = applications_, copy](auto done) {
            AtspiElementReads::topLevel(*applications, *copy,
                                        [done](AXError error, std::optional<ObjectRef> frame) {
                                            done(Top{error, std::move(frame)});
                                        });
        });
    if (!top) {
        return refusal(AXError::cannotComplete);
    }
    if (top->first != AXError::success) {
        return refusal(top->first);
    }
    if (!top->second) {
        return refusal(AXError::noValue);
    }
    std::optional<xcb_window_t> window = windowMatchedTo(node.pid(), *top->second);
    if (!window) {
        if (AXError error = matchFrames(node.pid(), waitFor(element)); error != AXError::success) {
            return refusal(error);
        }
        window = windowMatchedTo(node.pid(), *top->second);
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
    const AtspiNode* node = AtspiNode::of(element);
    if (node == nullptr) {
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
    if (attribute != "AXSelected" && attribute != "AXValue" && attribute != "AXFocused") {
        return AXError::attributeUnsupported;
    }
    auto copy = std::make_shared<AtspiNode>(node->ref(), node->pid(), node->frame());
    std::optional<AXError> error = await<AXError>(
        waitFor(element), [applications = applications_, copy, attribute](auto done) {
            if (attribute == "AXFocused") {
                AtspiElementReads::focus(*applications, *copy, done);
            } else {
                AtspiElementReads::perform(*applications, *copy, "AXPress", done);
            }
        });
    return error.value_or(AXError::cannotComplete);
}

AXActionNamesResult AtspiAccessibility::copyActionNames(const AXElement& element) {
    const AtspiNode* node = AtspiNode::of(element);
    if (node == nullptr) {
        return windows_->copyActionNames(element);
    }
    countAccessibilityRequest();
    // A tab can always be pressed (through its own action or by selecting it
    // in its tab bar), and pressing is all that is asked of tabs.
    if (const std::shared_ptr<const AtspiNode::Known>& known = node->known();
        known && known->facts.role == ATSPI_ROLE_PAGE_TAB) {
        return {AXError::success, std::vector<std::string>{"AXPress"}};
    }
    auto copy = std::make_shared<AtspiNode>(node->ref(), node->pid(), node->frame());
    std::optional<AXActionNamesResult> names = await<AXActionNamesResult>(
        waitFor(element), [applications = applications_, copy](auto done) {
            AtspiElementReads::actionNames(*applications, *copy, done);
        });
    return names.value_or(AXActionNamesResult{AXError::cannotComplete, std::nullopt});
}

AXError AtspiAccessibility::performAction(const AXElement& element, const std::string& action) {
    const AtspiNode* node = AtspiNode::of(element);
    if (node == nullptr) {
        return windows_->performAction(element, action);
    }
    countAccessibilityRequest();
    auto copy = std::make_shared<AtspiNode>(node->ref(), node->pid(), node->frame());
    std::optional<AXError> error =
        await<AXError>(waitFor(element), [applications = applications_, copy, action](auto done) {
            AtspiElementReads::perform(*applications, *copy, action, done);
        });
    return error.value_or(AXError::cannotComplete);
}

AXObserverResult AtspiAccessibility::makeObserver(ProcessIdentifier processIdentifier,
                                                  AXObserverCallback callback) {
    auto windows = [this, processIdentifier](AXObserverCallback forward) {
        return windows_->createObserver(processIdentifier, std::move(forward));
    };
    auto observer = AtspiAccessibilityObserver::make(processIdentifier, std::move(callback),
                                                     runtime_, windows, bus_, applications_);
    if (!observer) {
        return {AXError::failure, nullptr};
    }
    return {AXError::success, observer};
}

}  // namespace vorsett
