#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integrations/ApplicationIntegrations.h"
#include "platform/sim/SimulatedChatApplications.h"
#include "support/TrackerWorld.h"

namespace vorsett::test {

// A tracker world whose tracker has the application integrations.
struct IntegrationWorld : TrackerWorld {
    std::shared_ptr<ApplicationIntegrations> integrations;

    WindowTracker& makeTracker() { return makeTracker(ApplicationIntegrations::Configuration{}); }
    WindowTracker& makeTracker(ApplicationIntegrations::Configuration configuration) {
        integrations = std::make_shared<ApplicationIntegrations>(std::move(configuration));
        WindowTracker::Environment environment;
        environment.integrations = integrations;
        return make(std::move(environment));
    }

    void startTracker() { startTracker(ApplicationIntegrations::Configuration{}); }
    void startTracker(ApplicationIntegrations::Configuration configuration) {
        makeTracker(std::move(configuration));
        start();
    }

    ProcessIdentifier addSlack() {
        return addApp(*desktop, "Slack", std::string("com.tinyspeck.slackmacgap"));
    }
    ProcessIdentifier addDiscord() {
        return addApp(*desktop, "Discord", std::string("com.hnc.Discord"));
    }
    ProcessIdentifier addSafari() {
        return addApp(*desktop, "Safari", std::string("com.apple.Safari"));
    }

    std::vector<WindowModel> windowsOf(ProcessIdentifier process) const {
        std::vector<WindowModel> result;
        for (const WindowModel& model : windows()) {
            if (model.identity.processIdentifier == process) {
                result.push_back(model);
            }
        }
        return result;
    }

    std::vector<std::string> titlesOf(ProcessIdentifier process) const {
        std::vector<std::string> result;
        for (const WindowModel& model : windowsOf(process)) {
            result.push_back(model.title);
        }
        return result;
    }
};

}  // namespace vorsett::test
