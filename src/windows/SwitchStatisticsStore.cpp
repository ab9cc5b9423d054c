#include "windows/SwitchStatisticsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <variant>

#include "platform/BoundedFile.h"
#include "platform/DamagedFiles.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"
#include "platform/Strings.h"

namespace vorsett {

namespace fs = std::filesystem;

namespace {

// Far beyond any real file (one counter per application switched to); a
// larger file is not ours to decode.
constexpr std::size_t maximumStatisticsFileSize = 16 * 1024 * 1024;

bool writeWholeText(int descriptor, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces `file` in one step: a temporary file in the same folder, then a
// rename over the old one.
void replaceFileAtomically(const fs::path& file, const std::string& text) {
    std::string pattern = file.string() + ".tmp-XXXXXX";
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        return;
    }
    bool ok = writeWholeText(descriptor, text) && ::fsync(descriptor) == 0;
    ok = ::close(descriptor) == 0 && ok;
    if (!ok || ::rename(pattern.c_str(), file.c_str()) != 0) {
        ::unlink(pattern.c_str());
    }
}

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
        replaceFileAtomically(file, snapshot.encoded());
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
