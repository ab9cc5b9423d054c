#pragma once

#include "control/WindowActivationSystem.h"

namespace vorsett {

// Activation on a made-up desktop: none of its windows or applications
// exists, so every step fails and nothing real is brought forward when the
// user picks a row of the mock-up's overlay.
class MockupActivationSystem final : public WindowActivationSystem {
  public:
    bool isApplicationRunning(ProcessIdentifier) override { return false; }
    void unhideApplication(ProcessIdentifier) override {}
    void activateApplication(const WindowModel&) override {}
    bool makeWindowFrontAndKey(ProcessIdentifier, WindowNumber) override { return false; }
    WindowActivationResult focusedWindowMatches(const WindowModel&) override {
        return WindowActivationResult::failed;
    }
    bool accessibilityWindowIsValid(const WindowModel&) override { return false; }
    void unminimizeWindow(const WindowModel&) override {}
    PressOutcome pressWindowMenuItem(const WindowModel&) override {
        return PressOutcome::notPressed;
    }
    void raiseAndFocusWindow(const WindowModel&) override {}
};

}  // namespace vorsett
