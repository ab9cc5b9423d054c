#include "modes/CrashDiagnostics.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <regex>
#include <utility>

#include <nlohmann/json.hpp>

#include "integrations/Sha256.h"
#include "platform/BoundedFile.h"
#include "platform/BoundedJson.h"
#include "platform/Confinement.h"
#include "platform/CrashSignalReports.h"
#include "platform/PrivateDirectory.h"
#include "platform/Runtime.h"

namespace vorsett {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

constexpr std::string_view saveFailedMessage = "Could not save crash diagnostic payload";

// The kinds of report, in the order they are looked for.
constexpr std::array<std::string_view, 4> diagnosticKeys = {"crashDiagnostics", "hangDiagnostics",
                                                            "cpuExceptionDiagnostics",
                                                            "diskWriteExceptionDiagnostics"};

bool isSymbolicLink(const fs::path& path, bool& readable) {
    struct stat status {};
    readable = ::lstat(path.c_str(), &status) == 0;
    return readable && S_ISLNK(status.st_mode);
}

timespec timespecOf(Clock::time_point time) {
    const auto since = time.time_since_epoch();
    auto seconds = std::chrono::floor<std::chrono::seconds>(since);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

Clock::time_point timePointOf(const timespec& time) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec)));
}

// Writes `bytes` to a new file beside `target` and moves it into place, so a
// reader sees the old file or the whole new one. The new file is never
// opened through a link.
bool writeAtomically(const fs::path& target, const std::string& bytes) {
    std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        written += ok ? static_cast<std::size_t>(n) : 0;
    }
    ok = ::fsync(descriptor) == 0 && ok;
    ok = ::close(descriptor) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::vector<DiagnosticPayload> pendingCrashPayloads(const fs::path& pendingFolder) {
    std::vector<DiagnosticPayload> payloads;
    for (const CrashSignalReports::PendingRecord& record :
         CrashSignalReports::readPending(pendingFolder)) {
        payloads.push_back({record.report.payloadJson(), record.report.time, record.file});
    }
    return payloads;
}

std::shared_ptr<CrashDiagnostics> CrashDiagnostics::make(fs::path directory,
                                                         MailComposerFactory makeMailService,
                                                         std::shared_ptr<SerialQueue> queue) {
    if (!queue) {
        queue = runtime().makeQueue("app.quorvell.Vorsett.crash-diagnostics",
                                    QualityOfService::utility);
    }
    return std::shared_ptr<CrashDiagnostics>(
        new CrashDiagnostics(std::move(directory), std::move(makeMailService), std::move(queue)));
}

CrashDiagnostics::CrashDiagnostics(fs::path directory, MailComposerFactory makeMailService,
                                   std::shared_ptr<SerialQueue> queue)
    : directory_(std::move(directory)),
      makeMailService_(std::move(makeMailService)),
      queue_(std::move(queue)) {}

fs::path CrashDiagnostics::defaultDiagnosticsDirectory(const std::optional<std::string>& dataHome,
                                                       const std::optional<std::string>& home) {
    // The XDG rule: a relative value does not count.
    if (dataHome && !dataHome->empty() && dataHome->front() == '/') {
        return fs::path(*dataHome) / "vorsett" / "Diagnostics";
    }
    return fs::path(home.value_or("")) / ".local" / "share" / "vorsett" / "Diagnostics";
}

bool CrashDiagnostics::reportAvailable() const {
    std::lock_guard guard(lock_);
    return reportAvailable_;
}

bool CrashDiagnostics::isSharing() const {
    std::lock_guard guard(lock_);
    return isSharing_;
}

void CrashDiagnostics::setReportAvailable(bool available) {
    std::lock_guard guard(lock_);
    reportAvailable_ = available;
}

void CrashDiagnostics::refresh() {
    queue_->async([self = shared_from_this()] {
        std::optional<std::vector<SavedFile>> files = self->savedDiagnosticFiles();
        self->setReportAvailable(files && !files->empty());
    });
}

void CrashDiagnostics::didReceive(std::vector<DiagnosticPayload> payloads) {
    for (DiagnosticPayload& payload : payloads) {
        queue_->async([self = shared_from_this(), payload = std::move(payload)] {
            self->saveDiagnosticPayload(payload);
        });
    }
}

void CrashDiagnostics::drain() {
    queue_->sync([] {});
}

std::optional<std::string> CrashDiagnostics::validatedDiagnosticPayload(std::string_view bytes) {
    // Bounded: the canonical form is written by a recursive walk.
    nlohmann::json payload = parseBoundedJson(bytes);
    if (payload.is_discarded() || !payload.is_object()) {
        return std::nullopt;
    }
    auto end = payload.find("timeStampEnd");
    if (end == payload.end() || !end->is_string()) {
        return std::nullopt;
    }
    const bool hasDiagnostics =
        std::any_of(diagnosticKeys.begin(), diagnosticKeys.end(), [&](std::string_view key) {
            auto found = payload.find(key);
            return found != payload.end() && found->is_array() && !found->empty() &&
                   std::all_of(found->begin(), found->end(),
                               [](const nlohmann::json& element) { return element.is_object(); });
        });
    if (!hasDiagnostics) {
        return std::nullopt;
    }
    // Objects keep their members sorted by key at every level, so the text is
    // the same whatever order or spacing the payload came in.
    try {
        return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string CrashDiagnostics::diagnosticFileName(std::string_view canonical) {
    std::string name = "diagnostic-";
    for (const std::string& text : hexByteStrings(sha256Digest(canonical))) {
        name += text;
    }
    return name + ".json";
}

void CrashDiagnostics::saveDiagnosticPayload(const DiagnosticPayload& payload) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::optional<std::string> canonical = validatedDiagnosticPayload(payload.json);
    if (!canonical || !storeCanonicalPayload(*canonical, payload.timeStampEnd)) {
        log_.error(saveFailedMessage);
        return;
    }
    if (!payload.sourceRecord.empty()) {
        std::error_code ignored;
        fs::remove(payload.sourceRecord, ignored);
    }
}

bool CrashDiagnostics::storeCanonicalPayload(const std::string& canonical,
                                             Clock::time_point timeStampEnd) {
    std::error_code error;
    if (createPrivateDirectories(directory_)) {
        return false;
    }
    // The reports are the user's own; a folder that is a link may lead
    // anywhere, so nothing is written through it.
    bool readable = false;
    if (isSymbolicLink(directory_, readable) || !readable) {
        return false;
    }
    if (::chmod(directory_.c_str(), 0700) != 0) {
        return false;
    }
    const fs::path file = directory_ / diagnosticFileName(canonical);
    if (isSymbolicLink(file, readable)) {
        return false;
    }
    std::optional<std::string> current = readBoundedFile(file, maximumReportSize);
    if (!current || *current != canonical) {
        if (!writeAtomically(file, canonical)) {
            return false;
        }
        const timespec times[2] = {timespecOf(Clock::now()), timespecOf(timeStampEnd)};
        if (::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
            return false;
        }
    }
    if (::chmod(file.c_str(), 0600) != 0) {
        return false;
    }
    std::optional<std::vector<SavedFile>> files = savedDiagnosticFiles();
    if (!files) {
        return false;
    }
    for (std::size_t index = keptReportCount; index < files->size(); ++index) {
        if (!fs::remove((*files)[index].url, error) || error) {
            return false;
        }
    }
    setReportAvailable(!files->empty());
    return true;
}

std::optional<std::vector<CrashDiagnostics::SavedFile>> CrashDiagnostics::savedDiagnosticFiles()
    const {
    std::error_code error;
    struct stat status {};
    if (::lstat(directory_.c_str(), &status) != 0 && errno == ENOENT) {
        return std::vector<SavedFile>{};
    }
    std::vector<fs::path> items;
    for (fs::directory_iterator it(directory_, error), end; !error && it != end;
         it.increment(error)) {
        items.push_back(it->path());
    }
    if (error) {
        return std::nullopt;
    }
    std::vector<SavedFile> files;
    for (const fs::path& item : items) {
        if (std::optional<SavedFile> file = readDiagnosticFile(item)) {
            files.push_back(std::move(*file));
        }
    }
    std::sort(files.begin(), files.end(), [](const SavedFile& a, const SavedFile& b) {
        if (a.timestamp != b.timestamp) {
            return a.timestamp > b.timestamp;
        }
        return a.url.filename().string() > b.url.filename().string();
    });
    return files;
}

std::optional<CrashDiagnostics::SavedFile> CrashDiagnostics::readDiagnosticFile(
    const fs::path& url) const {
    static const std::regex pattern("^diagnostic-[0-9a-f]{64}\\.json$");
    const std::string name = url.filename().string();
    if (!std::regex_match(name, pattern)) {
        return std::nullopt;
    }
    struct stat status {};
    if (::lstat(url.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    std::optional<std::string> bytes = readBoundedFile(url, maximumReportSize);
    if (!bytes) {
        return std::nullopt;
    }
    std::optional<std::string> canonical = validatedDiagnosticPayload(*bytes);
    // A file whose name is not the digest of its content was changed or cut
    // short after it was written, or is not ours.
    if (!canonical || diagnosticFileName(*canonical) != name) {
        return std::nullopt;
    }
    return SavedFile{url, timePointOf(status.st_mtim), std::move(*canonical)};
}

}  // namespace vorsett
