#pragma once

#include <functional>
#include <string>

#include "windows/SoftwareUpdating.h"

namespace vorsett {

// On Linux the distribution's package manager updates the program, so the
// updater downloads nothing: it never checks by itself, and a check asked for
// tells the user plainly where updates come from.
class SoftwareUpdater final : public SoftwareUpdating {
  public:
    // Shows a title and a message to the user.
    using Inform = std::function<void(const std::string& title, const std::string& message)>;

    explicit SoftwareUpdater(Inform inform);

    // Starts the updater once; there is nothing to schedule, so it only
    // notes that it started.
    void start();
    bool hasStarted() const { return started_; }

    // Always false: nothing would be checked.
    bool automaticallyChecksForUpdates() const override { return false; }
    // The program cannot check by itself, so the switch stays off.
    void setAutomaticallyChecksForUpdates(bool) override {}
    void checkForUpdates() override;

  private:
    Inform inform_;
    bool started_ = false;
};

}  // namespace vorsett
