#pragma once

#include <functional>
#include <memory>

#include "integrations/DiscordServerTracking.h"
#include "integrations/SafariProfileTracking.h"
#include "integrations/SlackWorkspaceTracking.h"
#include "inventory/TrackerIntegrations.h"
#include "platform/ImageDataDecoder.h"

namespace vorsett {

// The window tracker's Slack workspaces, Discord servers and Safari profiles. The tracker
// lends it its queue and operations when it is made; each application's state is a class of
// its own, made then.
class ApplicationIntegrations final : public TrackerIntegrations {
  public:
    struct Configuration {
        SafariProfileStorage safariProfileStorage = SafariProfileStorage::transient();
        // The Slack workspace icons; none are shown while it is unset.
        std::function<SlackWorkspaceIconSource(const TrackerIntegrationHost&)> slackIconSource;
        // The Discord icon store; the real capture when unset.
        DiscordServerTracking::IconStoreFactory discordIconStore;
    };

    // The Slack icon store over Slack's own state file and this program's cache folder,
    // downloading with libcurl and decoding with `decoder`.
    static std::function<SlackWorkspaceIconSource(const TrackerIntegrationHost&)>
    standardSlackIcons(std::shared_ptr<ImageDataDecoder> decoder);

    ApplicationIntegrations();
    explicit ApplicationIntegrations(Configuration configuration);

    void attach(TrackerIntegrationHost host) override;

    void readSlackWorkspaces(const RunningApplication& application, int retries,
                             double timeout) override;
    void readDiscordServers(const RunningApplication& application, bool force) override;
    void readSafariProfileNames(const RunningApplication& application) override;
    void pruneSafariToolbarReads(ProcessIdentifier processIdentifier) override;
    bool hasSlackWorkspaceMenu(ProcessIdentifier processIdentifier) const override;
    bool hasSafariProfileNames(ProcessIdentifier processIdentifier) const override;
    std::optional<double> safariProfileNamesFailedAt(
        ProcessIdentifier processIdentifier) const override;
    void titleDidChange(const AXElement& element, ProcessIdentifier processIdentifier) override;
    DiscordServerIconAvailability discordServerIconAvailability() override;

    void dropSafariCaches() override;
    void dropSlackWorkspaces() override;
    void dropDiscordServers() override;
    void forgetProcess(ProcessIdentifier processIdentifier) override;

    WindowModel applySafariProfile(const WindowModel& model, bool readsToolbar) override;
    std::optional<std::vector<WindowModel>> discordServerEntries(const WindowModel& model,
                                                                 bool requestIcons) override;
    std::optional<std::vector<WindowModel>> slackWorkspaceEntries(
        const WindowModel& model) override;

  private:
    Configuration configuration_;
    std::shared_ptr<SlackWorkspaceTracking> slack_;
    std::shared_ptr<DiscordServerTracking> discord_;
    std::unique_ptr<SafariProfileTracking> safari_;
};

}  // namespace vorsett
