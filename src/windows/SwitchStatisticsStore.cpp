#include "windows/SwitchStatisticsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/BoundedFile.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"

namespace vorsett {

namespace fs = std::filesystem;

namespace {

// Far beyond any real file (one counter per application switched to); a
// larger file is not ours to decode.
constexpr std::size_t maximumStatisticsFileSize = 16 * 1024 * 1024;

// Keeps a file that does not decode under the first free name
// "<file>.damaged-<n>". Linking never replaces an existing file, so an
// earlier damaged copy survives too.
void moveDamagedFileAside(const fs::path& file) {
    for (int n = 1; n < 10000; ++n) {
        fs::path target = file;
        target += ".damaged-" + std::to_string(n);
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            return;
        }
        if (errno == EEXIST) {
            continue;
        }
        std::error_code error;
        if (!fs::exists(target, error) && !error) {
            ::rename(file.c_str(), target.c_str());
        }
        return;
    }
}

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
    std::optional<std::string> text = readBoundedFile(fileURL_, maximumStatisticsFileSize);
    if (!text) {
        return;
    }
    if (std::optional<SwitchStatistics> decoded = SwitchStatistics::decode(*text)) {
        storedStatistics_ = std::move(*decoded);
        return;
    }
    moveDamagedFileAside(fileURL_);
}

void SwitchStatisticsStore::record(const SwitchRecord& record) {
    SwitchStatistics snapshot;
    {
        std::lock_guard lock(lock_);
        storedStatistics_.record(record);
        snapshot = storedStatistics_;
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
