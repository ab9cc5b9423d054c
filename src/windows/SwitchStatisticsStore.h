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
    // Loads the file synchronously. A missing file starts from zero. A file
    // that is not a statistics document (one that does not decode, is larger
    // than the reader takes, or is not a regular file) is moved aside as
    // "statistics.json.damaged-<n>", and counting starts from zero. A file
    // that cannot be read is left as it is and never written: the counts it
    // holds are the user's, so this run counts in memory only. Both are told
    // to the user (`FileNotices`).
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
    // False when the file is there but could not be read, or could not be
    // moved aside: writing would replace it.
    bool writable_ = true;
};

}  // namespace vorsett
