#include "integrations/ApplicationIntegrations.h"

#include <cassert>

#include "integrations/SlackIconDownloader.h"
#include "integrations/SlackWorkspaceIconStore.h"

namespace vorsett {

std::function<SlackWorkspaceIconSource(const TrackerIntegrationHost&)>
ApplicationIntegrations::standardSlackIcons(std::shared_ptr<ImageDataDecoder> decoder) {
    return [decoder](const TrackerIntegrationHost& host) -> SlackWorkspaceIconSource {
        auto downloader = std::make_shared<SlackIconDownloader>();
        SlackWorkspaceIconStore::Configuration configuration;
        configuration.rootStateFiles = SlackStateFile::defaultCandidates();
        configuration.cacheDirectory = SlackWorkspaceIconStore::defaultCacheDirectory();
        configuration.queue = host.queue;
        configuration.fetch = [downloader](const std::string& url,
                                           SlackWorkspaceIconStore::FetchCompletion completion) {
            downloader->fetch(url, std::move(completion));
        };
        configuration.decoder = decoder;
        auto store = SlackWorkspaceIconStore::make(std::move(configuration));
        return [store](const std::vector<std::string>& names, std::function<void()> update) {
            return store->icons(names, std::move(update));
        };
    };
}

ApplicationIntegrations::ApplicationIntegrations() : ApplicationIntegrations(Configuration{}) {}

ApplicationIntegrations::ApplicationIntegrations(Configuration configuration)
    : configuration_(std::move(configuration)) {}

void ApplicationIntegrations::attach(TrackerIntegrationHost host) {
    assert(!slack_ && "integrations serve one tracker");
    std::function<SlackWorkspaceIconSource()> makeSlackIcons;
    if (configuration_.slackIconSource) {
        makeSlackIcons = [make = configuration_.slackIconSource, host] { return make(host); };
    }
    slack_ = std::make_shared<SlackWorkspaceTracking>(host, std::move(makeSlackIcons));
    discord_ = std::make_shared<DiscordServerTracking>(host, configuration_.discordIconStore);
    safari_ = std::make_unique<SafariProfileTracking>(host, configuration_.safariProfileStorage);
}

void ApplicationIntegrations::readSlackWorkspaces(const RunningApplication& application,
                                                  int retries, double timeout) {
    slack_->readSlackWorkspaces(application, retries, timeout);
}

void ApplicationIntegrations::readDiscordServers(const RunningApplication& application,
                                                 bool force) {
    discord_->readDiscordServers(application, force);
}

void ApplicationIntegrations::readSafariProfileNames(const RunningApplication& application) {
    safari_->readSafariProfileNames(application);
}

void ApplicationIntegrations::pruneSafariToolbarReads(ProcessIdentifier processIdentifier) {
    safari_->pruneSafariToolbarReads(processIdentifier);
}

bool ApplicationIntegrations::hasSlackWorkspaceMenu(ProcessIdentifier processIdentifier) const {
    return slack_->hasMenu(processIdentifier);
}

bool ApplicationIntegrations::hasSafariProfileNames(ProcessIdentifier processIdentifier) const {
    return safari_->hasProfileNames(processIdentifier);
}

std::optional<double> ApplicationIntegrations::safariProfileNamesFailedAt(
    ProcessIdentifier processIdentifier) const {
    return safari_->profileNamesFailedAt(processIdentifier);
}

void ApplicationIntegrations::titleDidChange(const AXElement& element,
                                             ProcessIdentifier processIdentifier) {
    slack_->slackTitleDidChange(element, processIdentifier);
    discord_->discordTitleDidChange(element, processIdentifier);
}

DiscordServerIconAvailability ApplicationIntegrations::discordServerIconAvailability() {
    return discord_->discordServerIconAvailability();
}

void ApplicationIntegrations::dropSafariCaches() {
    safari_->dropSafariCaches();
}

void ApplicationIntegrations::dropSlackWorkspaces() {
    slack_->drop();
}

void ApplicationIntegrations::dropDiscordServers() {
    discord_->drop();
}

void ApplicationIntegrations::forgetProcess(ProcessIdentifier processIdentifier) {
    slack_->forgetProcess(processIdentifier);
    discord_->forgetProcess(processIdentifier);
    safari_->forgetProcess(processIdentifier);
}

WindowModel ApplicationIntegrations::applySafariProfile(const WindowModel& model,
                                                        bool readsToolbar) {
    return safari_->applySafariProfile(model, readsToolbar);
}

std::optional<std::vector<WindowModel>> ApplicationIntegrations::discordServerEntries(
    const WindowModel& model, bool requestIcons) {
    return discord_->discordServerEntries(model, requestIcons);
}

std::optional<std::vector<WindowModel>> ApplicationIntegrations::slackWorkspaceEntries(
    const WindowModel& model) {
    return slack_->slackWorkspaceEntries(model);
}

}  // namespace vorsett
