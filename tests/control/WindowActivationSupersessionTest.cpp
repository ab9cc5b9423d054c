#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/FakeActivationSystem.h"
#include "control/WindowActivatorTestApi.h"
#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"

namespace vorsett {
namespace {

using Result = WindowActivationResult;
using ActivatorApi = WindowActivatorTestApi;

// A plain window "Old" (number 7) of process 501, with no elements.
WindowModel olderPlainWindow() {
    WindowModel model;
    model.identity = WindowIdentity{501, 7, std::nullopt};
    model.title = "Old";
    model.applicationBundleIdentifier = "com.example.Notes";
    return model;
}

// A target pressed through its own element, with no host window.
WindowModel olderPressedTarget() {
    WindowModel model = olderPlainWindow();
    model.accessibilityActionElement = AXElement{};
    return model;
}

// A target inside the window "Host" (number 6).
WindowModel olderHostedTarget() {
    WindowModel model = olderPlainWindow();
    model.identity.accessibilityIdentifier = 1;
    model.destinationKind = WindowDestinationKind::windowLevelDestination;
    model.parentIdentity = WindowIdentity{501, 6, std::nullopt};
    model.containerTitle = "Host";
    return model;
}

WindowModel olderChatServer() {
    WindowModel model = olderHostedTarget();
    model.applicationBundleIdentifier = WindowModel::discordBundleIdentifier;
    model.countsAsSeparateWindow = true;
    return model;
}

WindowModel olderWorkspace() {
    WindowModel model = olderHostedTarget();
    model.activatesThroughMenuItem = true;
    return model;
}

void hostIsConfirmedAtOnce(test::FakeActivationSystem& system) {
    system.scriptFocus("Host", {Result::activated});
}

// The call during which the newer request is made, and which one of its kind.
using NewerRequestArrival = std::pair<std::string, int>;

std::optional<NewerRequestArrival> arrivingDuring(const std::string& call, int occurrence = 1) {
    return NewerRequestArrival{call, occurrence};
}

struct SupersessionCase {
    const char* name;
    WindowModel target;
    // Without one the newer request comes before the run starts.
    std::optional<NewerRequestArrival> arrival;
    std::function<void(test::FakeActivationSystem&)> script;
};

// One row for every place where the steps look for a newer request: each row makes that
// request inside the call just before one such place, so a place that stopped looking
// lets the older window get another call or another result.
std::vector<SupersessionCase> supersessionCases() {
    return {
        {"before the run starts", olderPlainWindow(), std::nullopt, {}},
        {"while the application is unhidden", olderPlainWindow(), arrivingDuring("unhide:501"), {}},
        {"while the Window menu is searched in vain",
         olderPlainWindow(),
         arrivingDuring("press:Old"),
         {}},
        {"while the window is made key", olderPlainWindow(), arrivingDuring("makeKey:7"), {}},
        {"while the made-key window is raised",
         olderPlainWindow(),
         arrivingDuring("raise:Old"),
         {}},
        {"during a focus query", olderPlainWindow(), arrivingDuring("focus:Old"), {}},
        {"during the last focus query after the make-key call",
         olderPlainWindow(),
         arrivingDuring("focus:Old", 4),
         {}},
        {"during the last focus query of the public fallback",
         olderPlainWindow(),
         arrivingDuring("focus:Old", 8),
         {}},
        {"while the application of a pressed target is activated",
         olderPressedTarget(),
         arrivingDuring("activate:501"),
         {}},
        {"while a target's element is pressed in vain", olderPressedTarget(),
         arrivingDuring("press:Old"),
         [](test::FakeActivationSystem& system) { system.setPresses(false); }},
        {"while the host's application is unhidden",
         olderHostedTarget(),
         arrivingDuring("unhide:501"),
         {}},
        {"while the host's application is activated",
         olderHostedTarget(),
         arrivingDuring("activate:501"),
         {}},
        {"while the host is made key", olderHostedTarget(), arrivingDuring("makeKey:6"), {}},
        {"during the last focus query of the host",
         olderHostedTarget(),
         arrivingDuring("focus:Host", 4),
         {}},
        {"during the focus query that confirms the host", olderHostedTarget(),
         arrivingDuring("focus:Host"), hostIsConfirmedAtOnce},
        {"while the chat server is switched", olderChatServer(), arrivingDuring("server:Old"),
         hostIsConfirmedAtOnce},
        {"while a stale workspace item is pressed", olderWorkspace(), arrivingDuring("press:Old"),
         hostIsConfirmedAtOnce},
        {"while a destination is pressed in vain", olderHostedTarget(), arrivingDuring("press:Old"),
         hostIsConfirmedAtOnce},
    };
}

TEST(WindowActivationSupersession, ANewerRequestStopsTheOlderActivationAtItsNextStep) {
    for (const SupersessionCase& c : supersessionCases()) {
        SCOPED_TRACE(c.name);
        auto runtime = std::make_shared<VirtualRuntime>();
        ScopedInstall<Runtime> installedRuntime{runtime};
        auto system = std::make_shared<test::FakeActivationSystem>();
        if (c.script) {
            c.script(*system);
        }
        WindowActivator::Configuration configuration;
        configuration.system = system;
        configuration.activateDiscordServer = system->serverRoute();
        configuration.pressFreshMenuItem = system->freshMenuItemRoute();
        std::shared_ptr<WindowActivator> activator = WindowActivator::make(configuration);

        const std::uint64_t token = ActivatorApi::makeRequest(*activator);
        // How many calls were made when the newer request came.
        std::optional<std::size_t> callsBefore;
        int seen = 0;
        if (!c.arrival) {
            ActivatorApi::makeRequest(*activator);
            callsBefore = 0;
        } else {
            system->onCall([&](const std::string& call) {
                if (call == c.arrival->first && ++seen == c.arrival->second) {
                    ActivatorApi::makeRequest(*activator);
                    callsBefore = system->calls().size();
                }
            });
        }

        const Result result = ActivatorApi::performWindowActivation(*activator, c.target, token);
        ASSERT_TRUE(callsBefore.has_value()) << "the activation never made that call";
        EXPECT_EQ(result, Result::superseded);
        const std::vector<std::string> calls = system->calls();
        EXPECT_EQ(std::vector<std::string>(
                      calls.begin() + static_cast<std::ptrdiff_t>(*callsBefore), calls.end()),
                  std::vector<std::string>{})
            << "calls made for the older window after the newer request";
    }
}

}  // namespace
}  // namespace vorsett
