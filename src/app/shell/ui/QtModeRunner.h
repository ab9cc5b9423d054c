#pragma once

#include <memory>

#include "app/shell/ShellPorts.h"

namespace vorsett {

class MarketingMockup;

// The command-line modes on Qt. The mock-up renders a scene offscreen; the
// benchmark and the self-test are not part of this release and say so.
class QtModeRunner final : public ModeRunner {
  public:
    void run(CommandLineModeKind mode, const std::vector<std::string>& arguments,
             std::function<void()> completion) override;

  private:
    struct MockupRun;
    // Kept alive while the mode runs.
    std::shared_ptr<MockupRun> mockup_;
};

}  // namespace vorsett
