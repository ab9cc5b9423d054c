#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "integrations/SafariProfiles.h"
#include "inventory/TrackerIntegrations.h"
#include "inventory/WindowIdentity.h"
#include "platform/Log.h"
#include "platform/RunningApplication.h"

namespace vorsett {

// The tracker's Safari state: the profile names of each Safari process, the toolbar read of
// each Safari window, and the profiles seen in pickers. Confined to the tracker queue.
class SafariProfileTracking {
  public:
    SafariProfileTracking(TrackerIntegrationHost host, SafariProfileStorage storage);

    void readSafariProfileNames(const RunningApplication& application);
    bool hasProfileNames(ProcessIdentifier processIdentifier) const;
    std::optional<double> profileNamesFailedAt(ProcessIdentifier processIdentifier) const;
    // The model with its profile and its title without the profile's part, or unchanged.
    WindowModel applySafariProfile(const WindowModel& model, bool readsToolbar);
    void pruneSafariToolbarReads(ProcessIdentifier processIdentifier);

    void dropSafariCaches();
    void forgetProcess(ProcessIdentifier processIdentifier);

  private:
    void assertOnQueue() const;

    TrackerIntegrationHost host_;
    SafariProfileStorage storage_;
    Logger log_{"WindowTracker"};
    std::map<ProcessIdentifier, std::vector<std::string>> profileNames_;
    std::unordered_map<WindowIdentity, SafariToolbarRead> toolbarReads_;
    std::set<ProcessIdentifier> pickerSeen_;
    std::map<ProcessIdentifier, std::vector<std::string>> pickerProfileNames_;
    std::map<ProcessIdentifier, double> namesFailedAt_;
};

}  // namespace vorsett
