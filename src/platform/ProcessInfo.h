#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemIdentifiers.h"

namespace vorsett {

// Facts about this process: how it was started and where it keeps its files.
class ProcessInfo {
  public:
    virtual ~ProcessInfo() = default;

    // The command line, the program's own path first.
    virtual std::vector<std::string> arguments() = 0;
    virtual std::map<std::string, std::string> environment() = 0;
    virtual std::optional<std::string> environmentValue(const std::string& name) = 0;
    virtual ProcessIdentifier processIdentifier() = 0;

    // This program's own folders; they need not exist yet.
    virtual std::filesystem::path applicationSupportDirectory() = 0;
    virtual std::filesystem::path cachesDirectory() = 0;
    virtual std::filesystem::path temporaryDirectory() = 0;
};

// The folders of a program named `programName` under the XDG base directory
// rules, given the environment and the home folder: Application Support is
// $XDG_DATA_HOME/<name> (default ~/.local/share/<name>), Caches is
// $XDG_CACHE_HOME/<name> (default ~/.cache/<name>), the temporary folder is
// $TMPDIR (default /tmp). Relative XDG paths are ignored, as the rules ask.
struct ProcessFolders {
    std::filesystem::path applicationSupport;
    std::filesystem::path caches;
    std::filesystem::path temporary;

    static ProcessFolders resolve(const std::map<std::string, std::string>& environment,
                                  const std::filesystem::path& home,
                                  const std::string& programName);
};

// Makes HOME name the user's home folder before anything reads it: HOME as
// it is when it holds an absolute path; otherwise (unset, empty, relative)
// the account's home from the password database, as the desktop's own
// libraries find it, which HOME is then set to, so that every part of the
// program and the toolkit agree on it. Without a home a settings folder
// would fall back to a shared one such as /tmp, where any local user could
// make it first; the answer then says why there is none, and the program
// does not start.
std::optional<std::string> settleHomeFolder();

// The running process as Linux describes it.
class SystemProcessInfo : public ProcessInfo {
  public:
    // Reads the command line from /proc/self/cmdline.
    SystemProcessInfo();
    explicit SystemProcessInfo(std::vector<std::string> arguments);

    std::vector<std::string> arguments() override;
    std::map<std::string, std::string> environment() override;
    std::optional<std::string> environmentValue(const std::string& name) override;
    ProcessIdentifier processIdentifier() override;
    std::filesystem::path applicationSupportDirectory() override;
    std::filesystem::path cachesDirectory() override;
    std::filesystem::path temporaryDirectory() override;

  private:
    ProcessFolders folders();

    std::vector<std::string> arguments_;
};

}  // namespace vorsett
