#pragma once

#include "control/WindowActivator.h"

namespace vorsett {

// Gives the window activator its routes into the chat applications: switching a Discord
// window to a server, and pressing a Slack workspace's menu item read afresh. Routes the
// configuration already has are kept.
WindowActivator::Configuration withIntegrationRoutes(WindowActivator::Configuration configuration);

}  // namespace vorsett
