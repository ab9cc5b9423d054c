#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/shell/ShellPorts.h"
#include "control/ui/QtPanelSurface.h"
#include "platform/UserDefaults.h"

namespace vorsett {

// What the resident program needs of the desktop it runs on. Made after the
// Qt application and the runtime, with the desktop's ports installed for its
// lifetime, and gone before them. Main queue.
class ResidentDesktop {
  public:
    virtual ~ResidentDesktop() = default;
    // Where the settings live.
    virtual std::shared_ptr<UserDefaults> defaults() = 0;
    virtual std::shared_ptr<ScreenTimeSentinel> sentinel() = 0;
    virtual bool secureInputEnabled() = 0;
    virtual std::vector<std::string> applicationRoots() = 0;
    virtual QtPanelSurfaceFactory::IconImageProvider iconImages() { return {}; }
    // Whether applications' own accessibility trees can be read, which makes
    // their tabs targets.
    virtual bool tabsAvailable() { return false; }
    // Runs once the launch sequence has finished.
    virtual void didFinishLaunching(const std::shared_ptr<ApplicationHost>&) {}
};

}  // namespace vorsett
