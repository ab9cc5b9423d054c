#include "platform/XdgEmailComposer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "platform/Confinement.h"
#include "platform/Runtime.h"

extern char** environ;

namespace vorsett {

XdgEmailComposer::XdgEmailComposer(std::filesystem::path program) : program_(std::move(program)) {}

std::shared_ptr<XdgEmailComposer> XdgEmailComposer::find(const std::optional<std::string>& path) {
    if (!path) {
        return nullptr;
    }
    std::stringstream folders(*path);
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // An empty entry would mean the current folder, which is no place to
        // take a program from.
        if (folder.empty() || folder.front() != '/') {
            continue;
        }
        const std::filesystem::path candidate = std::filesystem::path(folder) / "xdg-email";
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error) &&
            ::access(candidate.c_str(), X_OK) == 0) {
            return std::make_shared<XdgEmailComposer>(candidate);
        }
    }
    return nullptr;
}

std::vector<std::string> XdgEmailComposer::commandLine(const ComposedMail& mail) const {
    std::vector<std::string> arguments{program_.string(), "--utf8"};
    if (!mail.subject.empty()) {
        arguments.insert(arguments.end(), {"--subject", mail.subject});
    }
    if (!mail.body.empty()) {
        arguments.insert(arguments.end(), {"--body", mail.body});
    }
    for (const std::filesystem::path& attachment : mail.attachments) {
        arguments.insert(arguments.end(), {"--attach", attachment.string()});
    }
    arguments.insert(arguments.end(), mail.recipients.begin(), mail.recipients.end());
    return arguments;
}

bool XdgEmailComposer::canCompose(const ComposedMail& mail) {
    // The tool takes attachments only as files it can read, and reads the
    // recipients as addresses only when they cannot pass for options.
    for (const std::string& recipient : mail.recipients) {
        if (recipient.empty() || recipient.front() == '-') {
            return false;
        }
    }
    for (const std::filesystem::path& attachment : mail.attachments) {
        if (!attachment.is_absolute() || ::access(attachment.c_str(), R_OK) != 0) {
            return false;
        }
    }
    return ::access(program_.c_str(), X_OK) == 0;
}

void XdgEmailComposer::compose(const ComposedMail& mail,
                               std::function<void(MailComposeOutcome)> finished) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::vector<std::string> arguments = commandLine(mail);
    // The tool returns once the mail program has the mail, which may take a
    // moment when it has to start; the wait happens away from the main queue.
    std::shared_ptr<SerialQueue> queue =
        runtime().makeQueue("app.quorvell.Vorsett.mail", QualityOfService::userInitiated);
    queue->async(
        [arguments = std::move(arguments), finished = std::move(finished), queue]() mutable {
            std::vector<char*> argv;
            for (std::string& argument : arguments) {
                argv.push_back(argument.data());
            }
            argv.push_back(nullptr);
            pid_t child = 0;
            MailComposeOutcome outcome = MailComposeOutcome::failed;
            if (::posix_spawn(&child, argv.front(), nullptr, nullptr, argv.data(), environ) == 0) {
                int status = 0;
                pid_t waited = 0;
                do {
                    waited = ::waitpid(child, &status, 0);
                } while (waited < 0 && errno == EINTR);
                if (waited == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                    outcome = MailComposeOutcome::handedOver;
                }
            }
            runtime().mainQueue()->async(
                [finished = std::move(finished), outcome] { finished(outcome); });
        });
}

}  // namespace vorsett
