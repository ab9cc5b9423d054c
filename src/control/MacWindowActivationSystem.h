#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/WindowActivationSystem.h"
#include "inventory/PrivateAPIBridge.h"
#include "platform/Accessibility.h"
#include "platform/Log.h"

namespace vorsett {

// The activation operations over the installed desktop ports (accessibility, window
// server, workspace) and the private window-server functions. Every element gets the
// messaging time-out before it is read, written or pressed, and every such request is
// counted.
class MacWindowActivationSystem final : public WindowActivationSystem {
  public:
    // An item of an application's Window menu that brings one window forward.
    struct WindowMenuItem {
        std::string title;
        std::string identifier;
        AXElement element;
    };

    explicit MacWindowActivationSystem(
        std::shared_ptr<const PrivateAPIBridge> bridge = PrivateAPIBridge::shared());

    bool isApplicationRunning(ProcessIdentifier processIdentifier) override;
    void unhideApplication(ProcessIdentifier processIdentifier) override;
    void activateApplication(const WindowModel& window) override;
    bool makeWindowFrontAndKey(ProcessIdentifier processIdentifier,
                               WindowNumber windowNumber) override;
    WindowActivationResult focusedWindowMatches(const WindowModel& window) override;
    bool accessibilityWindowIsValid(const WindowModel& window) override;
    void unminimizeWindow(const WindowModel& window) override;
    PressOutcome pressWindowMenuItem(const WindowModel& window) override;
    void raiseAndFocusWindow(const WindowModel& window) override;

    // The items of the process's Window menu, searched from the right end of the menu
    // bar for at most a quarter of a second.
    std::vector<WindowMenuItem> windowMenuItems(ProcessIdentifier processIdentifier);

    // Applications that do not answer within this time are given up on.
    static constexpr float accessibilityTimeout = 0.1f;

  private:
    // Counted requests, each after setting the element's time-out.
    AXAttributeResult copyAttribute(const AXElement& element, const std::string& attribute);
    template <class T>
    std::optional<T> attribute(const AXElement& element, const std::string& attribute);
    AXError setAttribute(const AXElement& element, const std::string& attribute,
                         const AXValue& value);
    AXError performAction(const AXElement& element, const std::string& action);
    AXElement applicationElement(ProcessIdentifier processIdentifier);

    // The window number the element belongs to, when the private call knows one.
    std::optional<WindowNumber> windowNumberOf(const AXElement& element) const;
    // The element answers for another window than the model's, so acting on it would
    // touch the wrong window.
    bool elementBelongsToAnotherWindow(const WindowModel& window) const;
    std::optional<Rect> frameOf(const AXElement& element);
    WindowActivationResult matchPlainWindow(const WindowModel& window, const AXElement& application,
                                            const AXElement& focused);
    WindowActivationResult matchTab(const WindowModel& window, const AXElement& focused);
    PressOutcome pressByTitle(const WindowModel& window);
    PressOutcome press(const AXElement& element);

    std::shared_ptr<const PrivateAPIBridge> bridge_;
    Logger log_{"WindowActivator"};
};

// The window number of the host that a target inside a window is expected to be in:
// its container's, else its parent's.
std::optional<WindowNumber> expectedHostWindowNumber(const WindowModel& window);

}  // namespace vorsett
