#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/x11/AtspiWire.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11AccessibilityPort.h"

namespace vorsett {

class AtspiApplications;
class AtspiBus;
struct AtspiFrame;

// The accessibility port of an X11 desktop with the applications' own trees:
// applications and their windows are the X11 port's (the X window decides
// what exists, and raising and focusing go to the window manager), and the
// inside of a window is the AT-SPI tree of the frame that draws it. A
// window's children are the tab bars and web documents found in its frame:
// toolkits nest them in layout containers, and a window's tabs and pages are
// what its children are read for. An application's menu bar is the first
// found in its frames. Tab bars, documents, menus and whatever a caller walks
// to from them are AT-SPI elements with the port's roles, titles, selection
// and actions.
//
// A window's tab bars and their tabs are read in one job, and the elements
// it gives know their facts until the application sends an event. A caller
// waits no longer than the element's messaging time-out (at least
// `minimumReplySeconds`) for an answer; an application that stopped
// answering is refused at once. A read that did not finish in time fails;
// it is never answered with what had come in so far.
//
// Without an accessibility bus the port is the X11 port alone and windows
// have no inside; `tabsAvailable` then says so.
class AtspiAccessibility final : public X11AccessibilityPort {
  public:
    AtspiAccessibility(std::shared_ptr<X11Connection> connection,
                       std::shared_ptr<X11Accessibility> windows, std::shared_ptr<AtspiBus> bus,
                       std::function<Runtime&()> runtime);
    ~AtspiAccessibility() override;

    // Opens the session's accessibility bus and builds the port on it, or on
    // the X11 port alone when there is none (the reason then in `whyNoTabs`).
    static std::shared_ptr<AtspiAccessibility> make(std::shared_ptr<X11Connection> connection,
                                                    std::function<Runtime&()> runtime,
                                                    std::shared_ptr<X11EventHub> events,
                                                    std::string& whyNoTabs);

    bool tabsAvailable() const { return bus_ != nullptr; }
    // A window's children are the page tab lists and documents of its frame.
    bool windowsShowTheirTabBars() const override { return tabsAvailable(); }

    AXElement applicationElement(ProcessIdentifier processIdentifier) override;
    std::optional<ProcessIdentifier> processIdentifier(const AXElement& element) override;
    AXError setMessagingTimeout(const AXElement& element, float seconds) override;
    AXAttributeResult copyAttributeValue(const AXElement& element,
                                         const std::string& attribute) override;
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXValue& value) override;
    AXActionNamesResult copyActionNames(const AXElement& element) override;
    AXError performAction(const AXElement& element, const std::string& action) override;

    // Calls sent over the accessibility bus so far, for measurements.
    std::uint64_t busCallCount() const;

    // How long a call waits for an application whose element has no
    // time-out of its own, in seconds.
    static constexpr double defaultMessagingTimeout = 1.0;
    // The smallest wait given to one call: a bus round trip to a healthy
    // application on a loaded machine can take a few milliseconds, and a
    // shorter bound would lose answers rather than guard against hangs.
    static constexpr double minimumReplySeconds = 0.05;

  private:
    AXObserverResult makeObserver(ProcessIdentifier processIdentifier,
                                  AXObserverCallback callback) override;
    using WindowKey = std::pair<ProcessIdentifier, xcb_window_t>;

    // Runs `start` on the bus's thread and waits up to `seconds` for what it
    // hands to its callback; nothing when it did not come in time. The
    // callback returns whether it was still waited for.
    template <class T>
    std::optional<T> await(double seconds, std::function<void(std::function<bool(T)>)> start);
    double waitFor(const AXElement& element);

    AXAttributeResult windowChildren(ProcessIdentifier pid, xcb_window_t window, double seconds);
    AXAttributeResult menuBar(ProcessIdentifier pid, double seconds);
    // The frame drawing `window`: remembered, or matched anew among the
    // process's frames when unknown or gone.
    AXError frameOf(ProcessIdentifier pid, xcb_window_t window, double seconds,
                    std::optional<atspiWire::ObjectRef>& frame);
    AXError matchFrames(ProcessIdentifier pid, double seconds);
    // The process's top-level frames as the registry lists them; `cannotComplete`
    // when the list did not come within `seconds`.
    AXError listFrames(ProcessIdentifier pid, double seconds, std::vector<AtspiFrame>& frames);
    AXAttributeResult nodeAttribute(const AXElement& element, const std::string& attribute);
    // The X11 window element of the window whose frame holds the element.
    AXAttributeResult windowOfNode(const AXElement& element);
    std::optional<xcb_window_t> windowMatchedTo(ProcessIdentifier pid,
                                                const atspiWire::ObjectRef& frame);

    std::shared_ptr<X11Connection> connection_;
    std::shared_ptr<X11Accessibility> windows_;
    std::shared_ptr<AtspiBus> bus_;
    std::shared_ptr<AtspiApplications> applications_;
    std::function<Runtime&()> runtime_;

    std::mutex mutex_;
    // Guarded: the frames matched to windows, and the time-outs set on
    // window elements (whose nodes are the X11 port's).
    std::map<WindowKey, atspiWire::ObjectRef> frames_;
    std::map<WindowKey, float> windowTimeouts_;
};

}  // namespace vorsett
