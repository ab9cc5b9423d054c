#include "modes/MockupWorkspace.h"

#include "platform/Runtime.h"

namespace vorsett {

namespace {

Runtime& installedRuntime() {
    return runtime();
}

}  // namespace

MockupWorkspace::MockupWorkspace()
    : workspaceCenter_(installedRuntime),
      defaultCenter_(installedRuntime),
      distributedCenter_(installedRuntime) {}

}  // namespace vorsett
