#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "inventory/AccessibilityWindowIndex.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// The window list's windows of one process at one moment: window number to title.
using ListedWindowTitles = std::map<uint32_t, std::string>;

// The accessibility window index of every process, with what decides when each process is
// asked again: the success and failure bookkeeping of its queries, and the cache tokens that
// tell whether a query that ran across slices may still be stored.
//
// Everything known about one process is one record, so forgetting a process is one erase.
// Confined to the tracker queue, like the tracker that owns it.
class AccessibilityIndexCache {
  public:
    // Tokens that change whenever cached indexes are dropped: the epoch for all processes at
    // once, a token per process for one.
    struct Generations {
        uint64_t epoch = 0;
        std::map<ProcessIdentifier, uint64_t> processTokens;
        uint64_t lastToken = 0;
    };

    const Generations& generations() const { return generations_; }
    std::optional<uint64_t> processToken(ProcessIdentifier processIdentifier) const;
    // True when a query made under `refreshEpoch` and `processGeneration` may still be
    // stored: nothing was invalidated while it ran.
    bool isCurrent(uint64_t refreshEpoch, std::optional<uint64_t> processGeneration,
                   ProcessIdentifier processIdentifier) const;

    // The cached index of every process that has one.
    std::map<ProcessIdentifier, AccessibilityWindowIndex> indexes() const;
    bool hasIndex(ProcessIdentifier processIdentifier) const;

    std::optional<int64_t> queryFailureCount(ProcessIdentifier processIdentifier) const;
    std::optional<int64_t> recoveryFailureCount(ProcessIdentifier processIdentifier) const;
    std::optional<double> queryFailedAt(ProcessIdentifier processIdentifier) const;

    // Stores what a finished or failed query found, unless the caches were invalidated while
    // it ran. A first failure in a row changes nothing but the count; the process keeps its
    // previous index.
    void store(const AccessibilityWindowIndex& index, ProcessIdentifier processIdentifier,
               std::optional<uint64_t> processGeneration, uint64_t refreshEpoch, double now,
               const ListedWindowTitles& listedWindows);

    // At the start of a refresh: drops every index that is due and cannot be confirmed
    // unchanged from the window list, so that the process is queried again.
    void dropDueIndexes(double now,
                        const std::map<ProcessIdentifier, ListedWindowTitles>& listedWindows);

    // The windows of a process that were read well when its index was last dropped to read
    // again the windows whose tabs could not be read, and that the window list still shows
    // with the title they had then. A retry takes them as they are and reads only the others.
    // Given once; empty when there are none.
    std::vector<IndexedAccessibilityWindow> takeWellReadWindows(ProcessIdentifier processIdentifier);

    // When the process should be asked again; `now` plus a short delay when it has no index.
    double nextQueryTime(ProcessIdentifier processIdentifier, double now) const;

    // Between refreshes, with the window list read at `now`: when every index due by then is
    // one that answered with windows and read all their tabs, and the window list still shows
    // exactly the windows and titles its process had when asked, trusts each such index, due
    // or not, for another interval and answers true. Otherwise changes nothing and answers
    // false: some process must be asked again, which takes a refresh.
    bool confirmDueIndexes(double now,
                           const std::map<ProcessIdentifier, ListedWindowTitles>& listedWindows);

    // Keeps only the records of `processIdentifiers`.
    void keepOnly(const std::set<ProcessIdentifier>& processIdentifiers);
    // Drops every record and moves the epoch on.
    void invalidateAll();
    // Drops the record of one process and gives it a new token.
    void invalidate(ProcessIdentifier processIdentifier);
    // Drops every index with its success time and window-list view, keeping the failure and
    // empty-answer counts so that back-off goes on; moves the epoch on.
    void invalidateIndexes();
    // Drops every record; the tokens keep counting.
    void clear();

    // The tabs to keep for window `number` after a read of them: what the read found when it
    // succeeded, and otherwise what the last successful read found. A read that timed out on
    // a busy application says nothing about the tabs, so the window keeps them until the
    // read is retried. What was read outlives invalidation; it goes with the process.
    std::vector<AccessibilityTabTarget> tabsAfterRead(ProcessIdentifier processIdentifier,
                                                      uint32_t number,
                                                      std::vector<AccessibilityTabTarget> read,
                                                      const TabReadOutcome& outcome);

    // Whether a failed query of the process is to be logged: true the first time only, until
    // the process answers again (`noteRecovery` is then true once).
    bool noteFailure(ProcessIdentifier processIdentifier);
    bool noteRecovery(ProcessIdentifier processIdentifier);

  private:
    struct ProcessRecord {
        std::optional<AccessibilityWindowIndex> index;
        std::optional<int64_t> queryFailureCount;
        std::optional<double> queryFailedAt;
        std::optional<int64_t> recoveryFailureCount;
        std::optional<double> successfulQueryTime;
        std::optional<ListedWindowTitles> listedWindowsAtQuery;
        std::optional<int64_t> emptyQueryCount;
        // Successful queries in a row that could not read some window's tabs.
        std::optional<int64_t> failedTabReadCount;
        // Kept from a dropped index for the retry of its failed tab reads.
        std::vector<IndexedAccessibilityWindow> wellReadWindows;
    };

    const ProcessRecord* find(ProcessIdentifier processIdentifier) const;
    // How long a successful index is trusted without looking at the window list. One that
    // could not read a window's tabs is asked again on the back-off, as the failure says
    // nothing about the tabs and a minute without them is long.
    double trustInterval(const AccessibilityWindowIndex& index, const ProcessRecord& record) const;
    double failedIndexInterval(const ProcessRecord& record) const;
    // Whether a due index may be trusted again without asking its process: it answered with
    // windows, read all their tabs, and the window list shows what the process had then.
    static bool isConfirmable(const ProcessRecord& record, const ListedWindowTitles& listed);
    // The windows of the record's index whose tabs were read and whose window-list title is
    // what it was when the process was asked.
    static std::vector<IndexedAccessibilityWindow> wellReadWindows(const ProcessRecord& record,
                                                                   const ListedWindowTitles& listed);

    std::map<ProcessIdentifier, ProcessRecord> records_;
    // The last successfully read tabs of each window, by process and window number.
    std::map<ProcessIdentifier, std::map<uint32_t, std::vector<AccessibilityTabTarget>>> readTabs_;
    // Logging state: it outlives invalidation, so a failure is logged once until recovery.
    std::set<ProcessIdentifier> loggedQueryFailures_;
    Generations generations_;
};

}  // namespace vorsett
