#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

#include "control/SwitchRecord.h"
#include "platform/Runtime.h"
#include "windows/SwitchStatistics.h"

namespace vorsett {

// The statistics file in the program's data folder
// ($XDG_DATA_HOME/vorsett/statistics.json); worked out once per process.
const std::filesystem::path& defaultStatisticsFileURL();
// The statistics file in this data folder, for a process that has no
// process-information port installed.
std::filesystem::path statisticsFileURLIn(const std::filesystem::path& dataFolder);

// Counts completed switches in memory and keeps the statistics file current.
// Counting happens under a lock on the caller's thread; the file is rewritten
// on a utility queue of the store's own, so a switch never waits for the disk.
class SwitchStatisticsStore {
  public:
    // Loads the file synchronously. A missing or unreadable file starts from
    // zero; a file that was read but does not decode is first moved aside
    // as "statistics.json.damaged-<n>", so the counts it held are kept.
    explicit SwitchStatisticsStore(std::filesystem::path fileURL);

    SwitchStatisticsStore(const SwitchStatisticsStore&) = delete;
    SwitchStatisticsStore& operator=(const SwitchStatisticsStore&) = delete;

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // Counts one switch and schedules the write of the new counters.
    void record(const SwitchRecord& record);

    // A copy of the counters; any thread.
    SwitchStatistics statistics() const;

    // Returns once every write scheduled before it has finished.
    void drain();

  private:
    const std::filesystem::path fileURL_;
    const std::shared_ptr<SerialQueue> queue_;
    mutable std::mutex lock_;
    SwitchStatistics storedStatistics_;
};

}  // namespace vorsett
