#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "modes/CrashDiagnostics.h"
#include "platform/Confinement.h"
#include "platform/Runtime.h"
#include "platform/Strings.h"

namespace vorsett {

namespace fs = std::filesystem;

namespace {

// A new folder of the user's own under the temporary folder, made in one
// step with a name nobody can guess, so no one else can put anything in it
// first.
std::optional<fs::path> makePrivateTemporaryFolder() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) {
        return std::nullopt;
    }
    std::string pattern = (base / "VorsettCrashReport-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return std::nullopt;
    }
    // mkdtemp makes the folder 0700 already; said again for clarity.
    ::chmod(pattern.c_str(), 0700);
    return fs::path(pattern);
}

// Writes the attachment into its new folder; the folder is fresh and
// private, so the file is made there directly.
bool writeNewFile(const fs::path& file, const std::string& bytes) {
    const int descriptor =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        ok = n > 0;
        written += ok ? static_cast<std::size_t>(n) : 0;
    }
    return ::close(descriptor) == 0 && ok;
}

}  // namespace

void CrashDiagnostics::sendReport(std::function<void(std::optional<SendError>)> completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    {
        std::lock_guard guard(lock_);
        if (isSharing_) {
            return;
        }
        isSharing_ = true;
    }
    queue_->async([self = shared_from_this(), completion = std::move(completion)]() mutable {
        std::optional<fs::path> attachment = self->prepareCrashReportAttachment();
        runtime().mainQueue()->async([self, attachment = std::move(attachment),
                                      completion = std::move(completion)]() mutable {
            self->composeCrashReportMail(std::move(attachment), std::move(completion));
        });
    });
}

std::optional<fs::path> CrashDiagnostics::prepareCrashReportAttachment() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::optional<std::vector<SavedFile>> files = savedDiagnosticFiles();
    if (!files) {
        return std::nullopt;
    }
    setReportAvailable(!files->empty());
    if (files->empty()) {
        return std::nullopt;
    }
    std::optional<fs::path> folder = makePrivateTemporaryFolder();
    if (!folder) {
        return std::nullopt;
    }
    const fs::path file = *folder / std::string(attachmentFileName);
    if (!writeNewFile(file, files->front().data)) {
        std::error_code ignored;
        fs::remove_all(*folder, ignored);
        return std::nullopt;
    }
    return file;
}

void CrashDiagnostics::composeCrashReportMail(
    std::optional<fs::path> attachment, std::function<void(std::optional<SendError>)> completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    sharingCompletion_ = std::move(completion);
    if (!attachment) {
        finishSharing(SendError::reportUnavailable);
        return;
    }
    attachmentDirectory_ = attachment->parent_path();
    ComposedMail mail;
    mail.recipients = {std::string(supportAddress)};
    mail.subject = localizedString("crash_report_mail_subject");
    mail.body = localizedString("crash_report_mail_body");
    mail.attachments = {*attachment};
    std::shared_ptr<MailComposer> service = makeMailService_ ? makeMailService_() : nullptr;
    if (!service || !service->canCompose(mail)) {
        finishSharing(SendError::mailUnavailable);
        return;
    }
    mailService_ = service;
    std::weak_ptr<CrashDiagnostics> weak = weak_from_this();
    std::weak_ptr<MailComposer> reporting = service;
    service->compose(mail, [weak, reporting](MailComposeOutcome outcome) {
        auto self = weak.lock();
        // Only the service of the mail in progress may end it.
        if (!self || !self->mailService_ || self->mailService_ != reporting.lock()) {
            return;
        }
        // A mail program that opens the attachment in its own time must
        // still find it, so the folder stays until the program quits.
        if (outcome == MailComposeOutcome::handedOver &&
            self->mailService_->readsAttachmentsLater() && self->attachmentDirectory_) {
            self->handedOverAttachmentDirectories_.push_back(*self->attachmentDirectory_);
            self->attachmentDirectory_.reset();
        }
        self->finishSharing(outcome == MailComposeOutcome::failed
                                ? std::optional<SendError>(SendError::mailUnavailable)
                                : std::nullopt);
    });
}

void CrashDiagnostics::shutdown() {
    VORSETT_ASSERT_MAIN_QUEUE();
    drain();
    for (const fs::path& folder : std::exchange(handedOverAttachmentDirectories_, {})) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

void CrashDiagnostics::finishSharing(std::optional<SendError> error) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (attachmentDirectory_) {
        std::error_code ignored;
        fs::remove_all(*attachmentDirectory_, ignored);
    }
    attachmentDirectory_.reset();
    mailService_.reset();
    {
        std::lock_guard guard(lock_);
        isSharing_ = false;
    }
    std::function<void(std::optional<SendError>)> completion =
        std::exchange(sharingCompletion_, {});
    if (completion) {
        completion(error);
    }
}

}  // namespace vorsett
