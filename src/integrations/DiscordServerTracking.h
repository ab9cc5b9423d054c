#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "integrations/DiscordServerIconStore.h"
#include "integrations/DiscordServerList.h"
#include "inventory/TrackerIntegrations.h"
#include "platform/Log.h"
#include "platform/RunningApplication.h"

namespace vorsett {

// The tracker's Discord state: the last server list read of each Discord process and when
// it was read, the page and server each window showed at the last look, the channel last
// seen per server, and the icon store. Confined to the tracker queue.
class DiscordServerTracking : public std::enable_shared_from_this<DiscordServerTracking> {
  public:
    using IconStoreFactory =
        std::function<std::shared_ptr<DiscordServerIconStore>(const TrackerIntegrationHost& host)>;

    DiscordServerTracking(TrackerIntegrationHost host, IconStoreFactory makeIconStore);

    void readDiscordServers(const RunningApplication& application, bool force);
    std::optional<std::vector<WindowModel>> discordServerEntries(const WindowModel& host,
                                                                 bool requestIcons);
    void discordTitleDidChange(const AXElement& element, ProcessIdentifier processIdentifier);
    DiscordServerIconAvailability discordServerIconAvailability();

    void drop();
    void forgetProcess(ProcessIdentifier processIdentifier);

  private:
    static constexpr double minimumReadInterval = 0.2;
    static constexpr double iconRetryAge = 300;
    // Reads of a client without a known sidebar tried again after 1, 2, 4, 8 and 16 s.
    static constexpr int maximumReadRetries = 5;
    // A client that did not answer a read in time gets twice the time at the next, up to
    // this many seconds: a busy client, or a busy machine, can need more than the quick read
    // gives, and the reads stop for a switch that waits.
    static constexpr double maximumReadBudget = 1.0;

    // A client whose sidebar could not be read, busy or still loading its page, is read again
    // on a back-off: nothing else would ask while its window list stays the same.
    struct ReadRetry {
        int attempts = 0;
        // The token of the retry scheduled and not yet run; one that finds another token
        // (or none) was overtaken by a drop of the process and does nothing.
        std::optional<uint64_t> pending;
        // Whether the log said that the retries were spent.
        bool spentLogged = false;
        double budget = DiscordServerReader::readBudget;
    };

    // What a read of a client's sidebar found, logged when it differs from the last read's.
    enum class ReadResult { listed, unanswered, noSidebar };

    // What a window showed at the last read of its title and address that was answered.
    struct ShownPage {
        std::string title;
        DiscordServerSelection selection;
    };

    DiscordServerIconStore& iconStore();
    void noteReadResult(ProcessIdentifier processIdentifier, ReadResult result,
                        const DiscordServerReader::Outcome& read);
    void requestDiscordServerIcons(const WindowModel& host, const DiscordServerList& serverList);
    void discordServerIconsDidUpdate(ProcessIdentifier processIdentifier);
    // Whether a change of the server shown is a switch to report to the recency store.
    bool reportsServerChange(const std::optional<std::string>& now,
                             const std::optional<std::string>& previous,
                             ProcessIdentifier processIdentifier) const;
    void setActiveName(ProcessIdentifier processIdentifier, const std::optional<std::string>& name);
    // Reads what the window of `list` shows now. A client too busy to answer in time (or a
    // busy machine) tells nothing of its page: the page last read stands in for it, so that
    // its servers do not drop out of the list for a refresh.
    std::optional<ShownPage> readShownPage(ProcessIdentifier processIdentifier,
                                           const DiscordServerList& list);
    void scheduleReadRetry(const RunningApplication& application);
    void retryRead(const RunningApplication& application, uint64_t token);
    void assertOnQueue() const;

    TrackerIntegrationHost host_;
    IconStoreFactory makeIconStore_;
    std::shared_ptr<DiscordServerIconStore> iconStore_;
    std::map<ProcessIdentifier, DiscordServerList> lists_;
    std::map<ProcessIdentifier, double> readTimes_;
    std::map<ProcessIdentifier, std::string> activeNames_;
    std::map<ProcessIdentifier, ShownPage> shownPages_;
    std::map<ProcessIdentifier, std::map<std::string, std::string>> details_;
    std::map<ProcessIdentifier, ReadRetry> readRetries_;
    std::map<ProcessIdentifier, ReadResult> readResults_;
    uint64_t nextRetryToken_ = 0;
    Logger log_{"WindowTracker"};
};

}  // namespace vorsett
