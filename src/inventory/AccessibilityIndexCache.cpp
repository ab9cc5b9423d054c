#include "inventory/AccessibilityIndexCache.h"

#include <algorithm>
#include <utility>

#include "inventory/BackOff.h"

namespace vorsett {

namespace {

constexpr double indexWithWindowsInterval = 60.0;
constexpr double unqueriedProcessDelay = 0.2;

bool hasFailedTabRead(const AccessibilityWindowIndex& index) {
    return std::any_of(
        index.tabReadOutcomesByIdentifier.begin(), index.tabReadOutcomesByIdentifier.end(),
        [](const auto& entry) { return entry.second.kind == TabReadOutcome::Kind::failed; });
}

}  // namespace

const AccessibilityIndexCache::ProcessRecord* AccessibilityIndexCache::find(
    ProcessIdentifier pid) const {
    auto found = records_.find(pid);
    return found == records_.end() ? nullptr : &found->second;
}

std::optional<uint64_t> AccessibilityIndexCache::processToken(ProcessIdentifier pid) const {
    auto found = generations_.processTokens.find(pid);
    return found == generations_.processTokens.end() ? std::nullopt : std::optional(found->second);
}

bool AccessibilityIndexCache::isCurrent(uint64_t refreshEpoch,
                                        std::optional<uint64_t> processGeneration,
                                        ProcessIdentifier pid) const {
    return refreshEpoch == generations_.epoch && processGeneration == processToken(pid);
}

std::map<ProcessIdentifier, AccessibilityWindowIndex> AccessibilityIndexCache::indexes() const {
    std::map<ProcessIdentifier, AccessibilityWindowIndex> result;
    for (const auto& [pid, record] : records_) {
        if (record.index) {
            result.emplace(pid, *record.index);
        }
    }
    return result;
}

bool AccessibilityIndexCache::hasIndex(ProcessIdentifier pid) const {
    const ProcessRecord* record = find(pid);
    return record != nullptr && record->index.has_value();
}

std::optional<int64_t> AccessibilityIndexCache::queryFailureCount(ProcessIdentifier pid) const {
    const ProcessRecord* record = find(pid);
    return record ? record->queryFailureCount : std::nullopt;
}

std::optional<int64_t> AccessibilityIndexCache::recoveryFailureCount(ProcessIdentifier pid) const {
    const ProcessRecord* record = find(pid);
    return record ? record->recoveryFailureCount : std::nullopt;
}

std::optional<double> AccessibilityIndexCache::queryFailedAt(ProcessIdentifier pid) const {
    const ProcessRecord* record = find(pid);
    return record ? record->queryFailedAt : std::nullopt;
}

void AccessibilityIndexCache::store(const AccessibilityWindowIndex& index, ProcessIdentifier pid,
                                    std::optional<uint64_t> processGeneration,
                                    uint64_t refreshEpoch, double now,
                                    const ListedWindowTitles& listedWindows) {
    // Caches invalidated while the query was in flight: the result serves the refresh that
    // made it but is not kept.
    if (!isCurrent(refreshEpoch, processGeneration, pid)) {
        return;
    }
    ProcessRecord& record = records_[pid];
    int64_t failures = index.querySucceeded ? 0 : record.queryFailureCount.value_or(0) + 1;
    record.queryFailureCount = failures;
    if (!index.querySucceeded && failures < 2) {
        return;
    }
    if (index.querySucceeded) {
        // Windows the process no longer has take their last read tabs with them.
        if (auto read = readTabs_.find(pid); read != readTabs_.end()) {
            std::erase_if(read->second, [&](const auto& entry) {
                return !index.tabReadOutcomesByIdentifier.contains(entry.first);
            });
        }
        record.successfulQueryTime = now;
        record.listedWindowsAtQuery = listedWindows;
        record.emptyQueryCount = index.hasWindows() ? 0 : record.emptyQueryCount.value_or(0) + 1;
        record.failedTabReadCount =
            hasFailedTabRead(index) ? record.failedTabReadCount.value_or(0) + 1 : 0;
        record.queryFailedAt.reset();
        record.recoveryFailureCount.reset();
    }
    record.index = index;
    if (!index.querySucceeded) {
        record.queryFailedAt = now;
        record.recoveryFailureCount = record.recoveryFailureCount.value_or(0) + 1;
    }
}

double AccessibilityIndexCache::trustInterval(const AccessibilityWindowIndex& index,
                                              const ProcessRecord& record) const {
    if (hasFailedTabRead(index)) {
        return backOffDelay(record.failedTabReadCount.value_or(1));
    }
    return index.hasWindows() ? indexWithWindowsInterval
                              : backOffDelay(record.emptyQueryCount.value_or(1));
}

double AccessibilityIndexCache::failedIndexInterval(const ProcessRecord& record) const {
    return backOffDelay(record.recoveryFailureCount.value_or(1));
}

bool AccessibilityIndexCache::isConfirmable(const ProcessRecord& record,
                                            const ListedWindowTitles& listed) {
    return record.index && record.index->querySucceeded && record.index->hasWindows() &&
           !hasFailedTabRead(*record.index) && record.listedWindowsAtQuery &&
           *record.listedWindowsAtQuery == listed;
}

std::vector<IndexedAccessibilityWindow> AccessibilityIndexCache::wellReadWindows(
    const ProcessRecord& record, const ListedWindowTitles& listed) {
    std::vector<IndexedAccessibilityWindow> kept;
    if (!record.index || !record.listedWindowsAtQuery) {
        return kept;
    }
    const AccessibilityWindowIndex& index = *record.index;
    for (const auto& [number, element] : index.byIdentifier) {
        auto outcome = index.tabReadOutcomesByIdentifier.find(number);
        auto then = record.listedWindowsAtQuery->find(number);
        auto now = listed.find(number);
        if (outcome == index.tabReadOutcomesByIdentifier.end() ||
            outcome->second.kind != TabReadOutcome::Kind::success ||
            then == record.listedWindowsAtQuery->end() || now == listed.end() ||
            then->second != now->second) {
            continue;
        }
        kept.push_back({element, index.metadataByIdentifier.at(number),
                        index.tabTargetsByIdentifier.at(number), number, outcome->second});
    }
    return kept;
}

std::vector<IndexedAccessibilityWindow> AccessibilityIndexCache::takeWellReadWindows(
    ProcessIdentifier pid) {
    auto found = records_.find(pid);
    if (found == records_.end()) {
        return {};
    }
    return std::exchange(found->second.wellReadWindows, {});
}

namespace {

const ListedWindowTitles& listedOf(
    const std::map<ProcessIdentifier, ListedWindowTitles>& listedWindows, ProcessIdentifier pid) {
    static const ListedWindowTitles none;
    auto listed = listedWindows.find(pid);
    return listed == listedWindows.end() ? none : listed->second;
}

}  // namespace

bool AccessibilityIndexCache::confirmDueIndexes(
    double now, const std::map<ProcessIdentifier, ListedWindowTitles>& listedWindows) {
    std::vector<ProcessRecord*> confirmed;
    for (auto& [pid, record] : records_) {
        bool confirmable = isConfirmable(record, listedOf(listedWindows, pid));
        if (record.index && nextQueryTime(pid, now) <= now && !confirmable) {
            return false;
        }
        if (confirmable) {
            confirmed.push_back(&record);
        }
    }
    // Those not yet due are renewed too: what was just confirmed of them holds as well as at
    // their own time, and one look then serves every process.
    for (ProcessRecord* record : confirmed) {
        record->successfulQueryTime = now;
    }
    return true;
}

void AccessibilityIndexCache::dropDueIndexes(
    double now, const std::map<ProcessIdentifier, ListedWindowTitles>& listedWindows) {
    for (auto& [pid, record] : records_) {
        if (!record.index) {
            continue;
        }
        const AccessibilityWindowIndex& index = *record.index;
        bool keep = false;
        if (index.querySucceeded) {
            if (record.successfulQueryTime &&
                now - *record.successfulQueryTime < trustInterval(index, record)) {
                keep = true;
            } else {
                keep = isConfirmable(record, listedOf(listedWindows, pid));
                if (keep) {
                    // The window server shows exactly what the process had when asked: trust
                    // the index for another interval without asking the application.
                    record.successfulQueryTime = now;
                }
            }
        } else {
            keep =
                record.queryFailedAt && now - *record.queryFailedAt < failedIndexInterval(record);
        }
        // Only the windows whose tabs could not be read are worth asking again; the others
        // were read well and, with their titles unchanged, are what the retry would find.
        record.wellReadWindows.clear();
        if (!keep && index.querySucceeded && hasFailedTabRead(index)) {
            record.wellReadWindows = wellReadWindows(record, listedOf(listedWindows, pid));
        }
        if (!keep) {
            record.index.reset();
            record.queryFailureCount.reset();
            record.queryFailedAt.reset();
        }
    }
}

double AccessibilityIndexCache::nextQueryTime(ProcessIdentifier pid, double now) const {
    const ProcessRecord* record = find(pid);
    if (record == nullptr || !record->index) {
        return now + unqueriedProcessDelay;
    }
    if (!record->index->querySucceeded) {
        return record->queryFailedAt.value_or(now) + failedIndexInterval(*record);
    }
    return record->successfulQueryTime.value_or(now) + trustInterval(*record->index, *record);
}

void AccessibilityIndexCache::keepOnly(const std::set<ProcessIdentifier>& processIdentifiers) {
    std::erase_if(records_,
                  [&](const auto& entry) { return processIdentifiers.count(entry.first) == 0; });
    std::erase_if(readTabs_,
                  [&](const auto& entry) { return processIdentifiers.count(entry.first) == 0; });
}

std::vector<AccessibilityTabTarget> AccessibilityIndexCache::tabsAfterRead(
    ProcessIdentifier pid, uint32_t number, std::vector<AccessibilityTabTarget> read,
    const TabReadOutcome& outcome) {
    if (outcome.kind != TabReadOutcome::Kind::failed) {
        readTabs_[pid][number] = read;
        return read;
    }
    if (auto process = readTabs_.find(pid); process != readTabs_.end()) {
        if (auto window = process->second.find(number); window != process->second.end()) {
            return window->second;
        }
    }
    return read;
}

void AccessibilityIndexCache::invalidateAll() {
    generations_.epoch += 1;
    records_.clear();
}

void AccessibilityIndexCache::invalidate(ProcessIdentifier pid) {
    generations_.lastToken += 1;
    generations_.processTokens[pid] = generations_.lastToken;
    records_.erase(pid);
}

void AccessibilityIndexCache::invalidateIndexes() {
    generations_.epoch += 1;
    for (auto& [pid, record] : records_) {
        record.index.reset();
        record.successfulQueryTime.reset();
        record.listedWindowsAtQuery.reset();
        record.wellReadWindows.clear();
    }
}

void AccessibilityIndexCache::clear() {
    records_.clear();
    readTabs_.clear();
}

bool AccessibilityIndexCache::noteFailure(ProcessIdentifier pid) {
    return loggedQueryFailures_.insert(pid).second;
}

bool AccessibilityIndexCache::noteRecovery(ProcessIdentifier pid) {
    return loggedQueryFailures_.erase(pid) > 0;
}

}  // namespace vorsett
