#pragma once

#include <unistd.h>

#include <functional>
#include <memory>

#include "modes/IntegrationDiagnostics.h"
#include "shell/ShellPorts.h"

namespace vorsett {

class MarketingMockup;

// The command-line modes on Qt. The mock-up renders a scene offscreen; the
// self-test checks the desktop whose ports are installed; the benchmark is
// not part of this release and says so.
class QtModeRunner final : public ModeRunner {
  public:
    // What the self-test needs of the desktop besides its installed ports:
    // everything but the overlay's window system, which this runner adds.
    using DiagnosticsDependencies = std::function<IntegrationDiagnostics::Dependencies()>;

    QtModeRunner() = default;
    // `output` takes the modes' answers on standard output and keeps whether
    // one could not be written.
    QtModeRunner(DiagnosticsDependencies diagnostics, std::shared_ptr<ModeOutput> output)
        : diagnosticsDependencies_(std::move(diagnostics)), output_(std::move(output)) {}

    void run(CommandLineModeKind mode, const std::vector<std::string>& arguments,
             std::function<void()> completion) override;

  private:
    struct MockupRun;
    struct DiagnosticsRun;
    void runDiagnostics(const std::vector<std::string>& arguments,
                        std::function<void()> completion);

    DiagnosticsDependencies diagnosticsDependencies_;
    std::shared_ptr<ModeOutput> output_ = std::make_shared<ModeOutput>(STDOUT_FILENO);
    // Kept alive while the mode runs.
    std::shared_ptr<MockupRun> mockup_;
    std::shared_ptr<DiagnosticsRun> diagnostics_;
};

}  // namespace vorsett
