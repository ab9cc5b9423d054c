#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"
#include "platform/MailComposer.h"

namespace vorsett {

class SerialQueue;

// One diagnostic report as the system hands it over: its JSON text and the
// time its period ended.
struct DiagnosticPayload {
    std::string json;
    std::chrono::system_clock::time_point timeStampEnd;
    // The crash record the report was read from, if any: removed once the
    // report is stored, and only then, so a report the store could not keep
    // (a full disk, a folder that is a link) is offered again next time.
    std::filesystem::path sourceRecord;
};

// The reports that the fatal-signal handler left in `pendingFolder` for
// crashed runs, as payloads for the store, each naming its record.
std::vector<DiagnosticPayload> pendingCrashPayloads(const std::filesystem::path& pendingFolder);

// Keeps the crash and hang reports of earlier runs in a private folder, each
// as a file named by the digest of its canonical content, the five newest
// only, and mails the newest to the developers on request.
//
// All file work runs on the store's serial queue; `reportAvailable` and
// `isSharing` are read and written under `lock_`; the mail state belongs to
// the main queue.
class CrashDiagnostics : public std::enable_shared_from_this<CrashDiagnostics> {
  public:
    // The mail's one recipient.
    static constexpr std::string_view supportAddress = "support@quorvell.app";
    static constexpr std::string_view attachmentFileName = "Vorsett-crash-report.json";
    // How many reports are kept.
    static constexpr std::size_t keptReportCount = 5;
    // Larger files in the folder are not ours and are never read whole.
    static constexpr std::size_t maximumReportSize = 4 * 1024 * 1024;

    using MailComposerFactory = std::function<std::shared_ptr<MailComposer>()>;

    enum class SendError { reportUnavailable, mailUnavailable };

    // One stored report, as the listing gives it.
    struct SavedFile {
        std::filesystem::path url;
        std::chrono::system_clock::time_point timestamp;
        std::string data;
    };

    // `queue` defaults to a utility queue of the runtime's own.
    static std::shared_ptr<CrashDiagnostics> make(std::filesystem::path directory,
                                                  MailComposerFactory makeMailService,
                                                  std::shared_ptr<SerialQueue> queue = nullptr);

    // "$XDG_DATA_HOME/vorsett/Diagnostics" (or "~/.local/share/…").
    static std::filesystem::path defaultDiagnosticsDirectory(
        const std::optional<std::string>& dataHome, const std::optional<std::string>& home);

    // Queues a listing and sets `reportAvailable` from it.
    void refresh();
    // Queues one save per payload, in order; an empty batch does nothing.
    void didReceive(std::vector<DiagnosticPayload> payloads);
    // Waits until everything queued so far has run. Not on the store's queue.
    void drain();
    // At the program's end (main queue): waits for the queued saves and
    // removes the attachments a mail program was still allowed to read.
    void shutdown();

    bool reportAvailable() const;
    bool isSharing() const;
    const std::filesystem::path& directoryURL() const { return directory_; }

    // Mails the newest report (main queue). `completion` runs once on the
    // main queue: with nothing when the mail was handed over or cancelled,
    // else with why not. While a report is being mailed a new request is
    // dropped and its completion never runs.
    void sendReport(std::function<void(std::optional<SendError>)> completion);

    // ---- Canonical form and names (any thread) --------------------------------
    // The payload written again with keys sorted at every level and no
    // spacing; nothing when it is not a valid report.
    static std::optional<std::string> validatedDiagnosticPayload(std::string_view bytes);
    // "diagnostic-" + the hexadecimal digest of `canonical` + ".json".
    static std::string diagnosticFileName(std::string_view canonical);

    // ---- On the store's queue -------------------------------------------------
    // The valid reports, newest first (equal times: the greater name first);
    // nothing when the folder cannot be listed.
    std::optional<std::vector<SavedFile>> savedDiagnosticFiles() const;
    std::optional<SavedFile> readDiagnosticFile(const std::filesystem::path& url) const;

  private:
    CrashDiagnostics(std::filesystem::path directory, MailComposerFactory makeMailService,
                     std::shared_ptr<SerialQueue> queue);

    void saveDiagnosticPayload(const DiagnosticPayload& payload);
    // Answers false after a failure, which it logs.
    bool storeCanonicalPayload(const std::string& canonical,
                               std::chrono::system_clock::time_point timeStampEnd);
    void setReportAvailable(bool available);

    // Mail (CrashDiagnosticsMail.cpp).
    // The attachment's path, or nothing when no report could be prepared.
    std::optional<std::filesystem::path> prepareCrashReportAttachment();
    void composeCrashReportMail(std::optional<std::filesystem::path> attachment,
                                std::function<void(std::optional<SendError>)> completion);
    void finishSharing(std::optional<SendError> error);

    const std::filesystem::path directory_;
    const MailComposerFactory makeMailService_;
    const std::shared_ptr<SerialQueue> queue_;
    const Logger log_{"CrashDiagnostics"};

    mutable std::mutex lock_;
    bool reportAvailable_ = false;
    bool isSharing_ = false;

    // Main queue.
    std::shared_ptr<MailComposer> mailService_;
    std::optional<std::filesystem::path> attachmentDirectory_;
    // Attachments of mails already handed over, kept until `shutdown`.
    std::vector<std::filesystem::path> handedOverAttachmentDirectories_;
    std::function<void(std::optional<SendError>)> sharingCompletion_;
};

}  // namespace vorsett
