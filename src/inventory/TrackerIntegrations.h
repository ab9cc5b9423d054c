#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "inventory/MRUStore.h"
#include "inventory/WindowModel.h"
#include "platform/RunningApplication.h"
#include "platform/Runtime.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// The status of the Discord server icons that the settings window shows: a capture is in
// flight, icons are available, or they are not.
enum class DiscordServerIconAvailability { checking, available, unavailable };

// What the tracker lends its integrations: its queue and clock, its recency store, its
// settings and the few of its operations an integration calls back. The operations hold
// the tracker weakly and do nothing once it is gone; all but the queue and the clock are
// called on the tracker queue only.
struct TrackerIntegrationHost {
    std::shared_ptr<SerialQueue> queue;
    std::function<double()> currentTime;
    std::shared_ptr<MRUStore> store;
    std::function<bool()> splitsSlackByWorkspace;
    std::function<bool()> showsSlackWorkspaceIcons;
    std::function<bool()> splitsDiscordByServer;
    std::function<bool()> showsDiscordServerIcons;
    std::function<bool()> canCaptureDiscordIcons;
    std::function<bool()> isTracking;
    std::function<bool()> refreshesSuspended;
    std::function<void(ProcessIdentifier)> invalidateAccessibilityCache;
    std::function<void(bool followUp, double delay)> scheduleRefresh;
    // Whether a switch waits for the tracker queue; callable from any thread. A read that
    // may take longer than a refresh slice stops for it.
    std::function<bool()> switchIsWaiting;
    // The window number of a window element, when it can be read.
    std::function<std::optional<WindowNumber>(const AXElement&)> windowNumber;
};

// The per-application extras of the window tracker: Slack workspaces, Discord servers and
// Safari profiles. The tracker calls these at its read triggers (start of tracking, an
// accessibility reset, an inventory invalidation, an application activation) and passes
// every window record through the three record steps while it builds a refresh. All calls
// come on the tracker queue, one at a time.
//
// This base class is the tracker without extras: it reads nothing and leaves every record as
// it is. The integrations subclass it and keep their own per-process state, which the drop
// and forget calls empty when the tracker drops its caches.
class TrackerIntegrations {
  public:
    virtual ~TrackerIntegrations() = default;

    // Called once, when the tracker is made, before any other call.
    virtual void attach(TrackerIntegrationHost /*host*/) {}

    // Read triggers.
    virtual void readSlackWorkspaces(const RunningApplication& /*application*/, int /*retries*/,
                                     double /*timeout*/) {}
    virtual void readDiscordServers(const RunningApplication& /*application*/, bool /*force*/) {}
    virtual void readSafariProfileNames(const RunningApplication& /*application*/) {}
    virtual void pruneSafariToolbarReads(ProcessIdentifier /*processIdentifier*/) {}
    // What a switch snapshot asks before reading again: whether a Slack menu of the process
    // is known, whether its Safari profile names are, and when reading them last failed.
    virtual bool hasSlackWorkspaceMenu(ProcessIdentifier /*processIdentifier*/) const {
        return false;
    }
    virtual bool hasSafariProfileNames(ProcessIdentifier /*processIdentifier*/) const {
        return false;
    }
    virtual std::optional<double> safariProfileNamesFailedAt(
        ProcessIdentifier /*processIdentifier*/) const {
        return std::nullopt;
    }
    // A window's title changed: Slack and Discord windows show another workspace or server.
    virtual void titleDidChange(const AXElement& /*element*/,
                                ProcessIdentifier /*processIdentifier*/) {}

    // The Discord server icons' status; the icon store is made when first asked.
    virtual DiscordServerIconAvailability discordServerIconAvailability() {
        return DiscordServerIconAvailability::unavailable;
    }

    // Dropping what was read: all Safari caches; the Slack menus with their active names
    // and details; the Discord server lists with their read times, names, details and the
    // icon store; and everything of one process that has gone.
    virtual void dropSafariCaches() {}
    virtual void dropSlackWorkspaces() {}
    virtual void dropDiscordServers() {}
    virtual void forgetProcess(ProcessIdentifier /*processIdentifier*/) {}

    // Record steps, in the order the tracker applies them. The Safari step may change a
    // record's title and profile; the Discord and Slack steps answer the entries that stand
    // in for a window, or nothing when the window is not theirs to split.
    virtual WindowModel applySafariProfile(const WindowModel& model, bool /*readsToolbar*/) {
        return model;
    }
    virtual std::optional<std::vector<WindowModel>> discordServerEntries(
        const WindowModel& /*model*/, bool /*requestIcons*/) {
        return std::nullopt;
    }
    virtual std::optional<std::vector<WindowModel>> slackWorkspaceEntries(
        const WindowModel& /*model*/) {
        return std::nullopt;
    }
};

}  // namespace vorsett
