#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/Accessibility.h"
#include "platform/Installed.h"
#include "platform/PrivateFunctions.h"
#include "platform/ProcessInfo.h"
#include "platform/ThreadRuntime.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/x11/X11Accessibility.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11PrivateFunctions.h"
#include "platform/x11/X11ScreenLock.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett::test {

// A private X11 desktop with the backend installed behind the ports, as the
// program wires it, on a thread runtime whose main queue the test runs.
// Members are declared so that the ports go before the desktop they talk to.
struct X11DesktopPorts {
    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    ScopedInstall<ProcessInfo> processInfo{std::make_shared<SystemProcessInfo>()};
    std::unique_ptr<XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> events;
    std::shared_ptr<X11ScreenLock> screenLock;
    std::unique_ptr<ScopedInstall<WindowServer>> windowServer;
    std::unique_ptr<ScopedInstall<Workspace>> workspace;
    std::unique_ptr<ScopedInstall<Accessibility>> accessibility;
    std::unique_ptr<ScopedInstall<PrivateFunctions>> privateFunctions;

    // Starts the desktop and installs the ports; false (with the reason in
    // `whyNot`) when the desktop cannot be had.
    bool start(std::string& whyNot, std::function<xcb_timestamp_t()> userTime = nullptr) {
        desktop = XvfbDesktop::start(whyNot);
        if (!desktop) {
            return false;
        }
        connection = X11Connection::open(desktop->display());
        events = X11EventHub::start(desktop->display());
        if (!connection || !events) {
            whyNot = "no connection to " + desktop->display();
            return false;
        }
        auto runtimeOf = [runtime = runtime]() -> Runtime& { return *runtime; };
        screenLock = std::make_shared<X11ScreenLock>(connection, events);
        windowServer = std::make_unique<ScopedInstall<WindowServer>>(
            std::make_shared<X11WindowServer>(connection, screenLock, events));
        auto x11Workspace = std::make_shared<X11Workspace>(
            connection, runtimeOf, DesktopApplicationIndex::load({"/usr/share/applications"}, ""),
            events);
        workspace = std::make_unique<ScopedInstall<Workspace>>(x11Workspace);
        screenLock->setChangeHandler(
            [weak = std::weak_ptr<X11Workspace>(x11Workspace)](bool locked) {
                if (auto strong = weak.lock()) {
                    strong->postScreenLockChange(locked);
                }
            });
        accessibility = std::make_unique<ScopedInstall<Accessibility>>(
            std::make_shared<X11Accessibility>(connection, runtimeOf, events));
        privateFunctions = std::make_unique<ScopedInstall<PrivateFunctions>>(
            std::make_shared<X11PrivateFunctions>(connection, std::move(userTime)));
        return true;
    }

    // Uninstalls the ports, then ends the desktop and every process on it.
    void stop() {
        // Work a worker has begun (an activation still confirming the focus
        // when a test ends, a tracker's read) finishes first, as the program
        // lets it before it quits: the ports it reads through are still
        // there. Nothing runs on the runtime after.
        runtime->shutDown();
        privateFunctions.reset();
        accessibility.reset();
        if (screenLock) {
            screenLock->setChangeHandler(nullptr);
        }
        workspace.reset();
        windowServer.reset();
        screenLock.reset();
        if (events) {
            events->stop();
        }
        events.reset();
        connection.reset();
        desktop.reset();
    }

    ~X11DesktopPorts() { stop(); }

    std::optional<xcb_window_t> activeWindow() { return connection->activeWindow(); }
};

}  // namespace vorsett::test
