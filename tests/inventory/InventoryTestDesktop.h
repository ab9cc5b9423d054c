#pragma once

#include <memory>

#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"

namespace vorsett::test {

// A simulated desktop on a virtual runtime, installed behind the desktop ports for the
// lifetime of the object.
struct InventoryTestDesktop {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    std::shared_ptr<SimulatedDesktop> desktop = SimulatedDesktop::make(runtime);
    std::unique_ptr<SimulatedDesktop::Installation> installation = desktop->install();
};

}  // namespace vorsett::test
