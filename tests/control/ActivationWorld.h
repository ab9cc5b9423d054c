#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/MacWindowActivationSystem.h"
#include "control/WindowActivator.h"
#include "inventory/PrivateAPIBridge.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/DesktopBuilder.h"
#include "platform/sim/SimulatedDesktop.h"

namespace vorsett::test {

// A simulated desktop on a virtual runtime with a window activator over it. Build the
// desktop with `build`, turn knobs, then `makeActivator` (which resolves the private
// functions as they are then) and `activate`.
struct ActivationWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<SimulatedDesktop> desktop;
    std::unique_ptr<SimulatedDesktop::Installation> ports;
    std::shared_ptr<WindowActivator> activator;
    std::vector<WindowActivationTiming> timings;
    LogCapture log;

    ActivationWorld() { runtime->setConcurrentWaits(true); }

    SimulatedDesktop& build(DesktopBuilder& builder) {
        desktop = builder.build(runtime);
        ports = desktop->install();
        return *desktop;
    }

    WindowActivator& makeActivator(WindowActivator::Configuration configuration = {}) {
        if (!configuration.system) {
            configuration.system = std::make_shared<MacWindowActivationSystem>(
                std::make_shared<PrivateAPIBridge>(desktop->privateFunctions()->resolve()));
        }
        activator = WindowActivator::make(std::move(configuration));
        activator->timingDidRecord = [this](const WindowActivationTiming& timing) {
            timings.push_back(timing);
        };
        return *activator;
    }

    // Activates and lets everything run; answers the delivered result.
    std::optional<WindowActivationResult> activate(const WindowModel& window) {
        if (!activator) {
            makeActivator();
        }
        std::optional<WindowActivationResult> result;
        activator->activate(window, [&](WindowActivationResult delivered) { result = delivered; });
        runtime->runUntilIdle();
        return result;
    }

    ProcessIdentifier pid(const std::string& bundleIdentifier) const {
        return desktop->processNamed(bundleIdentifier).value();
    }

    WindowNumber window(const std::string& title) const {
        return desktop->windowTitled(title).value();
    }

    // The record the inventory would publish for a plain window.
    WindowModel modelOf(const std::string& bundleIdentifier, const std::string& title) const {
        const WindowNumber number = window(title);
        WindowModel model;
        model.identity = WindowIdentity{pid(bundleIdentifier), number, std::nullopt};
        if (AXElement element = desktop->windowElement(number)) {
            model.accessibilityElement = element;
        }
        model.captureWindowIdentifier = number;
        model.title = title;
        model.applicationName = bundleIdentifier;
        model.applicationBundleIdentifier = bundleIdentifier;
        model.frame = desktop->frame(number);
        if (desktop->isMinimized(number)) {
            model.state.insert(WindowState::minimized());
        } else if (!desktop->isOnScreen(number)) {
            // As the inventory marks a window it can read but does not see.
            model.state.insert(WindowState::otherSpace());
        }
        return model;
    }

    // Whether the window is what the user now sees in front: its application
    // frontmost, the window focused and on screen.
    bool isInFront(const std::string& bundleIdentifier, const std::string& title) const {
        const WindowNumber number = window(title);
        return desktop->frontmostProcess() == std::optional(pid(bundleIdentifier)) &&
               desktop->focusedWindow(pid(bundleIdentifier)) == std::optional(number) &&
               desktop->isOnScreen(number);
    }
};

}  // namespace vorsett::test
