#include "integrations/DiscordServerTracking.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "integrations/IntegrationAttributeReaders.h"
#include "inventory/BackOff.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

constexpr float titleTimeout = 0.005f;

const DiscordServerList::Item* itemNamed(const DiscordServerList& list, const std::string& name) {
    for (const DiscordServerList::Item& item : list.items) {
        if (item.name == name) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

DiscordServerTracking::DiscordServerTracking(TrackerIntegrationHost host,
                                             IconStoreFactory makeIconStore)
    : host_(std::move(host)), makeIconStore_(std::move(makeIconStore)) {}

void DiscordServerTracking::assertOnQueue() const {
    VORSETT_ASSERT_ON_QUEUE(*host_.queue);
}

DiscordServerIconStore& DiscordServerTracking::iconStore() {
    if (!iconStore_) {
        iconStore_ = makeIconStore_ ? makeIconStore_(host_) : nullptr;
        if (!iconStore_) {
            DiscordServerIconStore::Configuration configuration;
            configuration.queue = host_.queue;
            configuration.hasCapturePermission = host_.canCaptureDiscordIcons;
            configuration.captureTimeout = 3.0;
            iconStore_ = DiscordServerIconStore::make(std::move(configuration));
        }
    }
    return *iconStore_;
}

void DiscordServerTracking::readDiscordServers(const RunningApplication& application, bool force) {
    assertOnQueue();
    if (application.bundleIdentifier != std::optional<std::string>(discordBundleIdentifier) ||
        application.isTerminated) {
        return;
    }
    const ProcessIdentifier pid = application.processIdentifier;
    const double now = host_.currentTime();
    if (auto readAt = readTimes_.find(pid);
        !force && readAt != readTimes_.end() && now - readAt->second < minimumReadInterval) {
        return;
    }
    readTimes_[pid] = now;
    if (force) {
        // A forced read lets a failed capture try again, and a good one be renewed after a
        // while.
        DiscordServerIconStore& store = iconStore();
        std::optional<double> lastAttempt = store.lastAttempt();
        if (store.availability() == DiscordServerIconAvailability::unavailable ||
            (lastAttempt && store.now() - *lastAttempt >= iconRetryAge)) {
            store.clearLastAttempt();
        }
        ReadRetry& retry = readRetries_[pid];
        retry.attempts = 0;
        retry.spentLogged = false;
    }
    auto retry = readRetries_.find(pid);
    const double budget =
        retry != readRetries_.end() ? retry->second.budget : DiscordServerReader::readBudget;
    // The quick read runs whole, as a refresh slice does; the time beyond it yields to a
    // switch that waits for the tracker queue.
    const double quickUntil = runtime().uptime() + DiscordServerReader::readBudget;
    DiscordServerReader::Outcome read = DiscordServerReader::read(
        pid, std::nullopt,
        [quickUntil, waiting = host_.switchIsWaiting] {
            return !waiting || runtime().uptime() < quickUntil || !waiting();
        },
        budget);
    std::optional<DiscordServerList>& list = read.list;
    noteReadResult(pid,
                   list            ? ReadResult::listed
                   : read.answered ? ReadResult::noSidebar
                                   : ReadResult::unanswered,
                   read);
    if (!list && !read.answered) {
        ReadRetry& slow = readRetries_[pid];
        slow.budget = std::min(slow.budget * 2, maximumReadBudget);
        // A busy client that answered too late still has its servers: the last good list
        // stays until a read finds the sidebar changed or gone.
        if (!lists_.contains(pid)) {
            scheduleReadRetry(application);
        }
        return;
    }
    if (!list) {
        lists_.erase(pid);
        shownPages_.erase(pid);
        iconStore().reset();
        activeNames_.erase(pid);
        details_.erase(pid);
        scheduleReadRetry(application);
        return;
    }
    readRetries_.erase(pid);
    if (auto details = details_.find(pid); details != details_.end()) {
        auto previous = lists_.find(pid);
        std::map<std::string, std::string> kept;
        if (previous != lists_.end()) {
            for (const auto& [name, detail] : details->second) {
                const DiscordServerList::Item* before = itemNamed(previous->second, name);
                const DiscordServerList::Item* after = itemNamed(*list, name);
                if (before != nullptr && after != nullptr && before->element == after->element) {
                    kept.emplace(name, detail);
                }
            }
        }
        details->second = std::move(kept);
    }
    lists_[pid] = std::move(*list);
}

void DiscordServerTracking::noteReadResult(ProcessIdentifier pid, ReadResult result,
                                           const DiscordServerReader::Outcome& read) {
    auto [last, added] = readResults_.try_emplace(pid, result);
    if (!added && last->second == result) {
        return;
    }
    last->second = result;
    auto retry = readRetries_.find(pid);
    const int attempts = retry != readRetries_.end() ? retry->second.attempts : 0;
    switch (result) {
        case ReadResult::listed:
            log_.info(fmt::format("Discord's server list read in pid {}: {} servers", pid,
                                  read.list ? read.list->items.size() : 0));
            break;
        case ReadResult::unanswered:
            log_.info(
                fmt::format("Discord's server list in pid {} not read: {} answers before "
                            "its time ran out, after {} retries",
                            pid, read.answers, attempts));
            break;
        case ReadResult::noSidebar:
            log_.info(
                fmt::format("Discord's window in pid {} shows no server sidebar, after {} "
                            "retries",
                            pid, attempts));
            break;
    }
}

void DiscordServerTracking::scheduleReadRetry(const RunningApplication& application) {
    ReadRetry& retry = readRetries_[application.processIdentifier];
    if (retry.pending) {
        return;
    }
    if (retry.attempts >= maximumReadRetries) {
        if (std::exchange(retry.spentLogged, true)) {
            return;
        }
        log_.info(
            fmt::format("Discord's server list in pid {} is not read again until its "
                        "window changes or comes to the front",
                        application.processIdentifier));
        return;
    }
    const uint64_t token = nextRetryToken_++;
    retry.pending = token;
    std::weak_ptr<DiscordServerTracking> weak = weak_from_this();
    hopAfter(*host_.queue, backOffDelay(retry.attempts + 1), weak,
             [application, token](DiscordServerTracking& tracking) {
                 tracking.retryRead(application, token);
             });
}

void DiscordServerTracking::retryRead(const RunningApplication& application, uint64_t token) {
    assertOnQueue();
    const ProcessIdentifier pid = application.processIdentifier;
    auto retry = readRetries_.find(pid);
    if (retry == readRetries_.end() || retry->second.pending != std::optional<uint64_t>(token)) {
        return;
    }
    retry->second.pending.reset();
    retry->second.attempts += 1;
    if (!host_.isTracking() || host_.refreshesSuspended() || lists_.contains(pid)) {
        return;
    }
    readDiscordServers(application, false);
    if (lists_.contains(pid)) {
        // The window's targets are built from the list when the tracker next looks at it.
        host_.invalidateAccessibilityCache(pid);
        host_.scheduleRefresh(false, 0);
    } else {
        // A read of the tracker's own a moment before makes this one wait its turn; the
        // next retry still comes.
        scheduleReadRetry(application);
    }
}

std::optional<DiscordServerTracking::ShownPage> DiscordServerTracking::readShownPage(
    ProcessIdentifier pid, const DiscordServerList& list) {
    auto last = shownPages_.find(pid);
    AXAttributeResult titleRead =
        accessibilityAttribute(list.windowElement, "AXTitle", titleTimeout);
    if (titleRead.error == AXError::cannotComplete) {
        return last != shownPages_.end() ? std::optional(last->second) : std::nullopt;
    }
    const std::string* title =
        titleRead.succeeded() && titleRead.value ? titleRead.value->get<std::string>() : nullptr;
    if (title == nullptr) {
        shownPages_.erase(pid);
        return std::nullopt;
    }
    AXAttributeResult addressRead =
        accessibilityAttribute(list.webElement, "AXURL", discordElementTimeout);
    if (addressRead.error == AXError::cannotComplete) {
        // Under the same title the window shows the same page.
        if (last != shownPages_.end() && last->second.title == *title) {
            return last->second;
        }
        return std::nullopt;
    }
    const AXURL* address =
        addressRead.succeeded() && addressRead.value ? addressRead.value->get<AXURL>() : nullptr;
    std::optional<DiscordServerSelection> selection =
        address != nullptr ? DiscordServerList::selectedServer(DiscordServerList::names(list.items),
                                                               address->text, *title)
                           : std::nullopt;
    if (!selection) {
        shownPages_.erase(pid);
        return std::nullopt;
    }
    ShownPage page{*title, std::move(*selection)};
    shownPages_[pid] = page;
    return page;
}

void DiscordServerTracking::setActiveName(ProcessIdentifier pid,
                                          const std::optional<std::string>& name) {
    if (name) {
        activeNames_[pid] = *name;
    } else {
        activeNames_.erase(pid);
    }
}

bool DiscordServerTracking::reportsServerChange(const std::optional<std::string>& now,
                                                const std::optional<std::string>& previous,
                                                ProcessIdentifier pid) const {
    if (now && previous) {
        return *now != *previous;
    }
    if (now) {
        // The first server seen counts as a switch only while the user is in Discord.
        std::optional<RunningApplication> front =
            Installed<Workspace>::get().frontmostApplication();
        return front && front->processIdentifier == pid;
    }
    return previous.has_value();
}

std::optional<std::vector<WindowModel>> DiscordServerTracking::discordServerEntries(
    const WindowModel& host, bool requestIcons) {
    assertOnQueue();
    const ProcessIdentifier pid = host.identity.processIdentifier;
    auto list = lists_.find(pid);
    if (host.applicationBundleIdentifier != std::optional<std::string>(discordBundleIdentifier) ||
        host.destinationKind != WindowDestinationKind::window || list == lists_.end() ||
        !host.accessibilityElement || !(*host.accessibilityElement == list->second.windowElement)) {
        return std::nullopt;
    }
    std::optional<ShownPage> page = readShownPage(pid, list->second);
    if (!page) {
        return std::nullopt;
    }
    const std::string& title = page->title;
    const DiscordServerSelection& selection = page->selection;
    if (selection.selectedServerName && selection.channelTitle) {
        details_[pid][*selection.selectedServerName] = *selection.channelTitle;
    }
    std::optional<std::string> previous;
    if (auto known = activeNames_.find(pid); known != activeNames_.end()) {
        previous = known->second;
    }
    setActiveName(pid, selection.selectedServerName);
    WindowModel titled = host.withTitle(title, std::nullopt);
    if (!host_.splitsDiscordByServer()) {
        // One target, titled with the channel and naming the server beside the application.
        std::optional<WindowProfile> profile;
        if (selection.selectedServerName) {
            profile = WindowProfile{*selection.selectedServerName, std::nullopt, false};
        }
        return std::vector<WindowModel>{
            host.withTitle(selection.channelTitle.value_or(title), profile)};
    }
    if (requestIcons) {
        requestDiscordServerIcons(titled, list->second);
    }
    auto details = details_.find(pid);
    std::map<uint64_t, std::shared_ptr<const Image>> icons;
    if (host_.showsDiscordServerIcons()) {
        icons = iconStore().icons(titled.identity, list->second.items);
    }
    std::optional<std::vector<WindowModel>> entries = DiscordServerList::serverWindows(
        titled, list->second.items, list->second.windowElement, selection,
        details != details_.end() ? details->second : std::map<std::string, std::string>{}, icons,
        true);
    if (!entries) {
        return std::nullopt;
    }
    if (reportsServerChange(selection.selectedServerName, previous, pid) && !entries->empty()) {
        // The first entry is what the window shows: the server on screen, or the window
        // itself on a page of no server.
        host_.store->noteFocusedWindow(entries->front().identity);
    }
    return entries;
}

void DiscordServerTracking::requestDiscordServerIcons(const WindowModel& host,
                                                      const DiscordServerList& serverList) {
    std::weak_ptr<DiscordServerTracking> weak = weak_from_this();
    hop(*host_.queue, weak, [host, serverList](DiscordServerTracking& tracking) {
        const TrackerIntegrationHost& tracker = tracking.host_;
        if (!tracker.isTracking() || tracker.refreshesSuspended() ||
            !tracker.splitsDiscordByServer()) {
            return;
        }
        auto list = tracking.lists_.find(host.identity.processIdentifier);
        if (list == tracking.lists_.end() ||
            !(list->second.windowElement == serverList.windowElement)) {
            return;
        }
        std::weak_ptr<DiscordServerTracking> owner = tracking.weak_from_this();
        const ProcessIdentifier pid = host.identity.processIdentifier;
        tracking.iconStore().requestIcons(host, serverList, tracker.showsDiscordServerIcons(),
                                          [owner, pid] {
                                              if (auto strong = owner.lock()) {
                                                  strong->discordServerIconsDidUpdate(pid);
                                              }
                                          });
    });
}

void DiscordServerTracking::discordServerIconsDidUpdate(ProcessIdentifier pid) {
    if (host_.isTracking()) {
        host_.invalidateAccessibilityCache(pid);
        host_.scheduleRefresh(false, 0);
    }
}

DiscordServerIconAvailability DiscordServerTracking::discordServerIconAvailability() {
    assertOnQueue();
    return iconStore().availability();
}

void DiscordServerTracking::discordTitleDidChange(const AXElement& element, ProcessIdentifier pid) {
    assertOnQueue();
    auto list = lists_.find(pid);
    if (list == lists_.end() || !(element == list->second.windowElement)) {
        return;
    }
    std::optional<ShownPage> page = readShownPage(pid, list->second);
    if (!page) {
        return;
    }
    const DiscordServerSelection& selection = page->selection;
    std::optional<std::string> previous;
    if (auto known = activeNames_.find(pid); known != activeNames_.end()) {
        previous = known->second;
    }
    setActiveName(pid, selection.selectedServerName);
    if (!host_.splitsDiscordByServer() ||
        !reportsServerChange(selection.selectedServerName, previous, pid)) {
        return;
    }
    std::optional<WindowNumber> number;
    for (const WindowModel& window : host_.store->orderedWindows()) {
        if (window.identity.processIdentifier != pid || window.accessibilityElement != element) {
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
    WindowIdentity reported{pid, *number, std::nullopt};
    if (selection.selectedServerName) {
        if (const DiscordServerList::Item* item =
                itemNamed(list->second, *selection.selectedServerName)) {
            reported.accessibilityIdentifier = item->key();
        }
    }
    host_.store->noteFocusedWindow(reported);
}

void DiscordServerTracking::drop() {
    assertOnQueue();
    lists_.clear();
    readTimes_.clear();
    activeNames_.clear();
    shownPages_.clear();
    details_.clear();
    readRetries_.clear();
    readResults_.clear();
    iconStore().reset();
}

void DiscordServerTracking::forgetProcess(ProcessIdentifier pid) {
    assertOnQueue();
    if (lists_.erase(pid) > 0) {
        iconStore().reset();
    }
    readTimes_.erase(pid);
    activeNames_.erase(pid);
    shownPages_.erase(pid);
    details_.erase(pid);
    readRetries_.erase(pid);
    readResults_.erase(pid);
}

}  // namespace vorsett
