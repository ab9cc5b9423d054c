#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "support/WindowTrackerTestApi.h"

namespace vorsett::test {

// A window of the given title, 600 by 400 points with its left edge at `x`.
inline WindowSpec titled(std::string title, double x = 100) {
    WindowSpec spec;
    spec.title = std::move(title);
    spec.frame = Rect{x, 100, 600, 400};
    return spec;
}

// A running application of the given name, with the bundle identifier
// "com.example.<name>" unless one is given.
inline ProcessIdentifier addApp(SimulatedDesktop& desktop, const std::string& name,
                                std::optional<std::string> bundle = std::nullopt,
                                ActivationPolicy policy = ActivationPolicy::regular) {
    ApplicationSpec spec;
    spec.bundleIdentifier = bundle ? *bundle : "com.example." + name;
    spec.name = name;
    spec.activationPolicy = policy;
    return desktop.addApplication(spec);
}

// A simulated desktop and a window tracker over it, run on a virtual runtime. Members are
// declared so that the tracker goes first and the installed ports last.
struct TrackerWorld {
    using Presentation = WindowTracker::TabPresentation;

    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    std::unique_ptr<SimulatedDesktop::Installation> ports = desktop->install();
    std::shared_ptr<MRUStore> store = std::make_shared<MRUStore>();
    WindowTracker::Settings settings;
    int windowsDidChangeCount = 0;
    std::shared_ptr<WindowTracker> tracker;

    // Builds the tracker (not started) with the desktop's private functions.
    WindowTracker& make(WindowTracker::Environment environment = {}) {
        if (!environment.privateBridge) {
            environment.privateBridge =
                std::make_shared<PrivateAPIBridge>(desktop->privateFunctions()->resolve());
        }
        tracker = WindowTracker::make(store, settings, std::move(environment));
        tracker->windowsDidChange = [this] { windowsDidChangeCount += 1; };
        return *tracker;
    }

    // Starts tracking and lets the first refresh run to its end.
    void start() {
        if (!tracker) {
            make();
        }
        tracker->startTracking();
        runtime->runUntilIdle();
        runtime->advance(0.25);
        settle();
    }

    // Lets everything due within a few slices run.
    void settle(double seconds = 0.5) { runtime->advance(seconds); }

    // Runs `body` on the tracker queue and waits for it.
    template <class F>
    void onQueue(F body) {
        tracker->queue()->sync([&] { body(*tracker); });
    }

    // Reads the tracker's queue-confined state on its queue.
    template <class F>
    auto read(F body) {
        decltype(body(*tracker)) value{};
        tracker->queue()->sync([&] { value = body(*tracker); });
        return value;
    }
    bool isTracking() { return read(WindowTrackerTestApi::isTracking); }
    bool isRefreshing() { return read(WindowTrackerTestApi::isRefreshing); }
    bool refreshesSuspended() { return read(WindowTrackerTestApi::refreshesSuspended); }
    bool needsFollowUpRefresh() { return read(WindowTrackerTestApi::needsFollowUpRefresh); }
    std::optional<double> wakeRecoveryUntil() {
        return read(WindowTrackerTestApi::wakeRecoveryUntil);
    }

    std::vector<WindowModel> windows() const { return store->orderedWindows(); }

    std::vector<std::string> titles() const {
        std::vector<std::string> result;
        for (const WindowModel& model : windows()) {
            result.push_back(model.title);
        }
        return result;
    }

    std::optional<WindowModel> windowTitled(const std::string& title) const {
        for (const WindowModel& model : windows()) {
            if (model.title == title) {
                return model;
            }
        }
        return std::nullopt;
    }

    bool has(const std::string& title) const { return windowTitled(title).has_value(); }
};

}  // namespace vorsett::test
