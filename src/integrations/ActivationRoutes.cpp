#include "integrations/ActivationRoutes.h"

#include "integrations/DiscordServerList.h"
#include "integrations/SlackWorkspaceMenu.h"

namespace vorsett {

WindowActivator::Configuration withIntegrationRoutes(WindowActivator::Configuration configuration) {
    if (!configuration.activateDiscordServer) {
        configuration.activateDiscordServer = &activateDiscordServer;
    }
    if (!configuration.pressFreshMenuItem) {
        configuration.pressFreshMenuItem = &pressFreshMenuItem;
    }
    return configuration;
}

}  // namespace vorsett
