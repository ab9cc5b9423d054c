#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/Accessibility.h"
#include "platform/PrivateFunctions.h"
#include "platform/Runtime.h"
#include "platform/x11/X11AccessibilityPort.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11ObserverDirectory.h"

namespace vorsett {

// The accessibility tree of an X11 desktop, built from what the window
// manager publishes: an application is a process, its children are its
// managed client windows, front to back. X11 shows nothing inside a window
// (no tabs, no buttons), so a window has no children and the attributes that
// would need them are unsupported rather than made up. The one exception is
// the window manager's own minimize button, whose "AXEnabled" says whether the
// window manager lets the user minimise the window.
//
// Which windows a process has, and which one is active, come from the event
// hub's map of client windows: reading an application asks the server nothing
// about windows other than the one at hand.
//
// Raising, focusing and un-minimizing go to the window manager as EWMH
// requests of a pager (source indication 2). Observers are fed by the event
// hub's property, structure and focus changes.
class X11Accessibility final : public X11AccessibilityPort {
  public:
    X11Accessibility(std::shared_ptr<X11Connection> connection, std::function<Runtime&()> runtime,
                     std::shared_ptr<X11EventHub> events);

    AXElement applicationElement(ProcessIdentifier processIdentifier) override;
    std::optional<ProcessIdentifier> processIdentifier(const AXElement& element) override;
    AXError setMessagingTimeout(const AXElement& element, float seconds) override;
    AXAttributeResult copyAttributeValue(const AXElement& element,
                                         const std::string& attribute) override;
    AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                              const AXValue& value) override;
    AXActionNamesResult copyActionNames(const AXElement& element) override;
    AXError performAction(const AXElement& element, const std::string& action) override;

    // The element of one client window of `processIdentifier` (with
    // XCB_WINDOW_NONE: the application's element).
    static AXElement windowElement(ProcessIdentifier processIdentifier, xcb_window_t window);
    // The X window an element stands for; absent for applications and
    // foreign handles.
    static std::optional<xcb_window_t> windowOf(const AXElement& element);
    // Whether an element is the window manager's minimize button of a window.
    static bool isMinimizeButton(const AXElement& element);

    // The private-function table this backend can honour: the window number
    // of a window element. Everything else is missing.
    static PrivateFunctionTable privateFunctions();

    // The client windows of a process, front to back, and the map they
    // come from.
    std::vector<xcb_window_t> windowsOf(ProcessIdentifier processIdentifier) const;
    std::shared_ptr<const X11ClientWindows::State> clientWindows() const;

  private:
    AXObserverResult makeObserver(ProcessIdentifier processIdentifier,
                                  AXObserverCallback callback) override;
    // Whether `window` is a window of `pid` that is still there: by the map,
    // or by the server for a window the map does not list.
    bool belongsTo(xcb_window_t window, ProcessIdentifier pid);
    AXAttributeResult applicationAttribute(ProcessIdentifier processIdentifier,
                                           const std::string& attribute);
    AXAttributeResult windowAttribute(ProcessIdentifier processIdentifier, xcb_window_t window,
                                      bool minimizeButton, const std::string& attribute);
    // The window manager's minimize button of `window`: enabled when it
    // allows the window to be minimised.
    AXAttributeResult minimizeButtonAttribute(ProcessIdentifier processIdentifier,
                                              xcb_window_t window,
                                              const X11ClientWindows::State& clients,
                                              const std::string& attribute);
    bool isAlive(xcb_window_t window);
    // Makes `window` (an element) the application's focused window.
    AXError focusWindowOfApplication(ProcessIdentifier pid, const AXValue& window);

    std::shared_ptr<X11Connection> connection_;
    std::function<Runtime&()> runtime_;
    std::shared_ptr<X11EventHub> events_;
    // The queue every observer reads its windows on and the directory that
    // hands them the hub's events, made with the first observer.
    std::mutex observersMutex_;
    std::shared_ptr<SerialQueue> observerReads_;
    std::shared_ptr<X11ObserverDirectory> observerDirectory_;
};

}  // namespace vorsett
