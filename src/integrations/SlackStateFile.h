#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorsett {

// Slack's own state file, which names every signed-in workspace with the addresses of its
// icons. Slack keeps it where its package puts its configuration (the distribution's package
// under the XDG configuration folder, Flatpak and snap under their own homes); of the places
// given, the most recently written file is the one of the Slack in use. The file runs to
// megabytes with many workspaces, so it is parsed again only when its modification time or
// its size changed, not at every request. Not thread-safe: its owner confines it.
class SlackStateFile {
  public:
    explicit SlackStateFile(std::vector<std::filesystem::path> candidates);

    // The places the distribution, Flatpak and snap packages keep the file, in that order.
    static std::vector<std::filesystem::path> defaultCandidates();

    // Workspace name to icon address, from the newest candidate; empty when none can be
    // read or parsed, or it is larger than the icon store reads.
    const std::map<std::string, std::string>& iconAddresses();

    // How many times the file was read and parsed, for tests and measurements.
    std::uint64_t parseCount() const { return parseCount_; }

  private:
    struct Stamp {
        std::filesystem::path path;
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::optional<Stamp> newestCandidate() const;

    std::vector<std::filesystem::path> candidates_;
    // What `addresses_` was parsed from; nothing when the last look found no readable file.
    std::optional<Stamp> parsed_;
    std::map<std::string, std::string> addresses_;
    std::uint64_t parseCount_ = 0;
};

}  // namespace vorsett
