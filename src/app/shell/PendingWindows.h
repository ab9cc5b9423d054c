#pragma once

#include "app/shell/ShellPorts.h"
#include "platform/Log.h"

namespace vorsett {

// The window-opening port until the welcome, settings and insights windows
// exist: a request is logged and opens nothing, so the menus and the launch
// sequence already reach their windows through the one port they will use.
class PendingWindows final : public WindowOpening {
  public:
    void showWelcome() override { log_.info("Welcome window requested"); }
    void showSettings() override { log_.info("Settings window requested"); }
    void showInsights() override { log_.info("Insights window requested"); }
    void stopShortcutRecording() override {}

  private:
    const Logger log_{"App"};
};

}  // namespace vorsett
