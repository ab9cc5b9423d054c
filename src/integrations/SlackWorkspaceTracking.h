#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integrations/SlackWorkspaceMenu.h"
#include "inventory/TrackerIntegrations.h"
#include "platform/Log.h"
#include "platform/RunningApplication.h"

namespace vorsett {

// The icons of workspaces by name, for the names whose image is available now; `update`
// is called on the tracker queue when more arrive.
using SlackWorkspaceIconSource = std::function<std::map<std::string, std::shared_ptr<const Image>>(
    const std::vector<std::string>& names, std::function<void()> update)>;

// The tracker's Slack state: the last workspace menu read of each Slack process with its
// icons, the workspace each window showed at the last look, and the rest of the title last
// seen for each workspace. Confined to the tracker queue.
class SlackWorkspaceTracking : public std::enable_shared_from_this<SlackWorkspaceTracking> {
  public:
    // `iconSource` is made when first needed.
    SlackWorkspaceTracking(TrackerIntegrationHost host,
                           std::function<SlackWorkspaceIconSource()> makeIconSource);

    void readSlackWorkspaces(const RunningApplication& application, int retries, double timeout);
    bool hasMenu(ProcessIdentifier processIdentifier) const;
    std::optional<std::vector<WindowModel>> slackWorkspaceEntries(const WindowModel& model);
    // The window's title changed: Slack may show another workspace now.
    void slackTitleDidChange(const AXElement& element, ProcessIdentifier processIdentifier);

    void drop();
    void forgetProcess(ProcessIdentifier processIdentifier);

  private:
    void retryRead(ProcessIdentifier processIdentifier, const RunningApplication& application,
                   int retries);
    void updateSlackWorkspaceIcons(ProcessIdentifier processIdentifier);
    void slackWorkspaceIconsDidUpdate(ProcessIdentifier processIdentifier);
    void assertOnQueue() const;

    static constexpr double retryDelay = 2.0;
    static constexpr float retryTimeout = 0.25f;

    TrackerIntegrationHost host_;
    std::function<SlackWorkspaceIconSource()> makeIconSource_;
    SlackWorkspaceIconSource iconSource_;
    Logger log_{"WindowTracker"};
    std::map<ProcessIdentifier, SlackWorkspaceMenu> menus_;
    std::map<ProcessIdentifier, std::string> activeNames_;
    std::map<ProcessIdentifier, std::map<std::string, std::string>> details_;
};

}  // namespace vorsett
