#include "integrations/SlackWorkspaceTracking.h"

#include "integrations/IntegrationAttributeReaders.h"
#include "platform/Confinement.h"

namespace vorsett {

namespace {

constexpr float titleTimeout = 0.005f;

}  // namespace

SlackWorkspaceTracking::SlackWorkspaceTracking(
    TrackerIntegrationHost host, std::function<SlackWorkspaceIconSource()> makeIconSource)
    : host_(std::move(host)), makeIconSource_(std::move(makeIconSource)) {}

void SlackWorkspaceTracking::assertOnQueue() const {
    VORSETT_ASSERT_ON_QUEUE(*host_.queue);
}

void SlackWorkspaceTracking::readSlackWorkspaces(const RunningApplication& application, int retries,
                                                 double timeout) {
    assertOnQueue();
    if (!host_.splitsSlackByWorkspace() ||
        application.bundleIdentifier != std::optional<std::string>(slackBundleIdentifier) ||
        application.isTerminated) {
        return;
    }
    const ProcessIdentifier pid = application.processIdentifier;
    if (std::optional<SlackWorkspaceMenu> menu =
            SlackWorkspaceMenu::read(pid, static_cast<float>(timeout))) {
        menus_[pid] = std::move(*menu);
        updateSlackWorkspaceIcons(pid);
        return;
    }
    // A failed read never drops a menu read before: Slack answers slowly at times.
    const bool cached = menus_.contains(pid);
    log_.log("Slack workspace menu read failed for process " + std::to_string(pid) +
             ", kept cached " + (cached ? "true" : "false"));
    if (!cached && retries > 0) {
        std::weak_ptr<SlackWorkspaceTracking> weak = weak_from_this();
        hopAfter(*host_.queue, retryDelay, weak,
                 [pid, application, retries](SlackWorkspaceTracking& tracking) {
                     tracking.retryRead(pid, application, retries);
                 });
    }
}

void SlackWorkspaceTracking::retryRead(ProcessIdentifier pid, const RunningApplication& application,
                                       int retries) {
    if (!host_.isTracking() || menus_.contains(pid)) {
        return;
    }
    readSlackWorkspaces(application, retries - 1, retryTimeout);
    if (menus_.contains(pid)) {
        host_.invalidateAccessibilityCache(pid);
        host_.scheduleRefresh(false, 0);
    }
}

bool SlackWorkspaceTracking::hasMenu(ProcessIdentifier processIdentifier) const {
    assertOnQueue();
    return menus_.contains(processIdentifier);
}

void SlackWorkspaceTracking::updateSlackWorkspaceIcons(ProcessIdentifier pid) {
    auto menu = menus_.find(pid);
    if (menu == menus_.end()) {
        return;
    }
    std::map<std::string, std::shared_ptr<const Image>> icons;
    if (host_.showsSlackWorkspaceIcons()) {
        if (!iconSource_ && makeIconSource_) {
            iconSource_ = makeIconSource_();
        }
        if (iconSource_) {
            std::vector<std::string> names;
            for (const SlackWorkspaceMenu::Item& item : menu->second.items) {
                names.push_back(item.name);
            }
            std::weak_ptr<SlackWorkspaceTracking> weak = weak_from_this();
            icons = iconSource_(names, [weak, pid] {
                if (auto tracking = weak.lock()) {
                    tracking->slackWorkspaceIconsDidUpdate(pid);
                }
            });
        }
    }
    menu->second.icons = std::move(icons);
}

void SlackWorkspaceTracking::slackWorkspaceIconsDidUpdate(ProcessIdentifier pid) {
    assertOnQueue();
    updateSlackWorkspaceIcons(pid);
    host_.invalidateAccessibilityCache(pid);
    host_.scheduleRefresh(false, 0);
}

std::optional<std::vector<WindowModel>> SlackWorkspaceTracking::slackWorkspaceEntries(
    const WindowModel& model) {
    assertOnQueue();
    const ProcessIdentifier pid = model.identity.processIdentifier;
    auto menu = menus_.find(pid);
    if (!host_.splitsSlackByWorkspace() || menu == menus_.end()) {
        return std::nullopt;
    }
    std::optional<std::string> previous;
    if (auto known = activeNames_.find(pid); known != activeNames_.end()) {
        previous = known->second;
    }
    std::optional<SlackWorkspaceMenu::ActiveWorkspace> active =
        menu->second.activeWorkspace(model.title, previous);
    if (!active) {
        return std::nullopt;
    }
    if (active->rest) {
        details_[pid][active->workspace] = *active->rest;
    }
    auto details = details_.find(pid);
    std::optional<std::vector<WindowModel>> entries = SlackWorkspaceMenu::workspaceWindows(
        model, menu->second.items, menu->second.icons, previous,
        details != details_.end() ? details->second : std::map<std::string, std::string>{}, true);
    if (!entries || entries->empty()) {
        return std::nullopt;
    }
    if (previous == active->workspace) {
        return entries;
    }
    activeNames_[pid] = active->workspace;
    // The first look at a process only learns its workspace; a later change is a switch
    // the user made inside Slack.
    if (previous) {
        host_.store->noteFocusedWindow(entries->front().identity);
    }
    return entries;
}

void SlackWorkspaceTracking::slackTitleDidChange(const AXElement& element, ProcessIdentifier pid) {
    assertOnQueue();
    auto menu = menus_.find(pid);
    if (!host_.splitsSlackByWorkspace() || menu == menus_.end()) {
        return;
    }
    std::optional<std::string> title =
        accessibilityStringAttribute(element, "AXTitle", titleTimeout);
    if (!title) {
        return;
    }
    std::optional<SlackWorkspaceMenu::ActiveWorkspace> active =
        menu->second.activeWorkspace(*title, std::nullopt);
    if (!active) {
        return;
    }
    if (auto known = activeNames_.find(pid);
        known != activeNames_.end() && known->second == active->workspace) {
        return;
    }
    std::optional<WindowNumber> number = host_.windowNumber(element);
    if (!number) {
        for (const WindowModel& window : host_.store->orderedWindows()) {
            if (window.identity.processIdentifier != pid ||
                window.accessibilityElement != element) {
                continue;
            }
            number = window.containerIdentity ? window.containerIdentity->windowIdentifier
                     : window.parentIdentity  ? window.parentIdentity->windowIdentifier
                                              : window.identity.windowIdentifier;
            break;
        }
        if (!number) {
            return;
        }
    }
    activeNames_[pid] = active->workspace;
    host_.store->noteFocusedWindow(
        WindowIdentity{pid, *number, slackWorkspaceIdentifier(active->workspace)});
}

void SlackWorkspaceTracking::drop() {
    assertOnQueue();
    menus_.clear();
    activeNames_.clear();
    details_.clear();
}

void SlackWorkspaceTracking::forgetProcess(ProcessIdentifier pid) {
    assertOnQueue();
    menus_.erase(pid);
    activeNames_.erase(pid);
    details_.erase(pid);
}

}  // namespace vorsett
