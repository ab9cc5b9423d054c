#include "integrations/SlackStateFile.h"

#include <system_error>

#include "integrations/SlackWorkspaceIconStore.h"
#include "platform/BoundedFile.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"

namespace vorsett {

SlackStateFile::SlackStateFile(std::vector<std::filesystem::path> candidates)
    : candidates_(std::move(candidates)) {}

std::vector<std::filesystem::path> SlackStateFile::defaultCandidates() {
    ProcessInfo& process = Installed<ProcessInfo>::get();
    const std::filesystem::path home = process.environmentValue("HOME").value_or("/");
    std::filesystem::path config = home / ".config";
    if (auto xdg = process.environmentValue("XDG_CONFIG_HOME");
        xdg && std::filesystem::path(*xdg).is_absolute()) {
        config = *xdg;
    }
    const std::filesystem::path inside =
        std::filesystem::path("Slack") / "storage" / "root-state.json";
    return {
        config / inside,
        home / ".var/app/com.slack.Slack/config" / inside,
        home / "snap/slack/current/.config" / inside,
    };
}

std::optional<SlackStateFile::Stamp> SlackStateFile::newestCandidate() const {
    std::optional<Stamp> newest;
    for (const std::filesystem::path& candidate : candidates_) {
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(candidate, error);
        if (error || !std::filesystem::is_regular_file(status)) {
            continue;
        }
        Stamp stamp{candidate, std::filesystem::last_write_time(candidate, error), 0};
        if (error) {
            continue;
        }
        stamp.size = std::filesystem::file_size(candidate, error);
        if (error) {
            continue;
        }
        // Of two equally old files the earlier place wins.
        if (!newest || stamp.modified > newest->modified) {
            newest = std::move(stamp);
        }
    }
    return newest;
}

const std::map<std::string, std::string>& SlackStateFile::iconAddresses() {
    std::optional<Stamp> newest = newestCandidate();
    if (newest && newest == parsed_) {
        return addresses_;
    }
    parsed_.reset();
    addresses_.clear();
    if (!newest) {
        return addresses_;
    }
    std::optional<std::string> text =
        readBoundedFile(newest->path, SlackWorkspaceIconStore::largestStateFile);
    if (!text) {
        return addresses_;
    }
    ++parseCount_;
    addresses_ = SlackWorkspaceIconStore::iconAddresses(*text);
    // A file rewritten while it was read has a newer time by now, and is read again next time.
    parsed_ = std::move(newest);
    return addresses_;
}

}  // namespace vorsett
