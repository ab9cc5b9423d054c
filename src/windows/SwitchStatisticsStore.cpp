#include "windows/SwitchStatisticsStore.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <variant>

#include "platform/BoundedFile.h"
#include "platform/DamagedFiles.h"
#include "platform/FileReplacement.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"
#include "platform/Strings.h"

namespace vorsett {

namespace fs = std::filesystem;

namespace {

// Far beyond any real file (one counter per application switched to); a
// larger file is not ours to decode.
constexpr std::size_t maximumStatisticsFileSize = 16 * 1024 * 1024;

}  // namespace

fs::path statisticsFileURLIn(const fs::path& dataFolder) {
    return dataFolder / "statistics.json";
}

const fs::path& defaultStatisticsFileURL() {
    static const fs::path url =
        statisticsFileURLIn(Installed<ProcessInfo>::get().applicationSupportDirectory());
    return url;
}

SwitchStatisticsStore::SwitchStatisticsStore(fs::path fileURL)
    : fileURL_(std::move(fileURL)),
      queue_(runtime().makeQueue("app.quorvell.Vorsett.statistics", QualityOfService::utility)) {
    auto read = readBoundedFileOrFailure(fileURL_, maximumStatisticsFileSize);
    std::string reason;
    if (const auto* failure = std::get_if<BoundedFileFailure>(&read)) {
        if (failure->kind == BoundedFileFailure::Kind::system) {
            if (failure->error != ENOENT && failure->error != ENOTDIR) {
                // Perhaps only for now (no permission, an I/O error): the
                // counts it holds are the user's, so it is never overwritten,
                // and this run counts in memory.
                writable_ = false;
                FileNotices::shared().add(localizedFormat(
                    "statistics_file_unreadable", fileURL_.string(), failure->description()));
            }
            return;
        }
        reason = failure->description();
    } else if (std::optional<SwitchStatistics> decoded =
                   SwitchStatistics::decode(std::get<std::string>(read))) {
        storedStatistics_ = std::move(*decoded);
        return;
    } else {
        reason = "it is not a statistics document";
    }
    if (const std::optional<fs::path> keptAs = keepDamagedFileAside(fileURL_)) {
        FileNotices::shared().add(localizedFormat("statistics_file_kept_aside", fileURL_.string(),
                                                  reason, keptAs->filename().string()));
    } else {
        writable_ = false;
        FileNotices::shared().add(
            localizedFormat("statistics_file_not_moved_aside", fileURL_.string(), reason));
    }
}

void SwitchStatisticsStore::record(const SwitchRecord& record) {
    SwitchStatistics snapshot;
    {
        std::lock_guard lock(lock_);
        storedStatistics_.record(record);
        snapshot = storedStatistics_;
    }
    if (!writable_) {
        return;
    }
    // The store lives until the process ends (its owner drains it at exit),
    // but a write must not reach through a store a test has already dropped,
    // so it carries what it needs.
    queue_->async([file = fileURL_, snapshot = std::move(snapshot)] {
        std::error_code error;
        // A folder that cannot be made is left to the write to report.
        fs::create_directories(file.parent_path(), error);
        if (std::optional<int> failed = replaceFileAtomically(file, snapshot.encoded())) {
            // A full disk or a read-only folder: the counts live on in
            // memory, and the user learns they do not last (once: the
            // notices say each sentence once).
            FileNotices::shared().add(localizedFormat("statistics_file_unwritable", file.string(),
                                                      std::string(std::strerror(*failed))));
        }
    });
}

SwitchStatistics SwitchStatisticsStore::statistics() const {
    std::lock_guard lock(lock_);
    return storedStatistics_;
}

void SwitchStatisticsStore::drain() {
    queue_->sync([] {});
}

}  // namespace vorsett
