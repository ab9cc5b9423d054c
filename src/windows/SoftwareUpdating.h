#pragma once

namespace vorsett {

// The program's updates as the settings window and the status menu see them.
class SoftwareUpdating {
  public:
    virtual ~SoftwareUpdating() = default;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    // Checks now and tells the user the outcome.
    virtual void checkForUpdates() = 0;
};

}  // namespace vorsett
