#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vorsett {

// Folders only the user may enter: the program's data, crash records, locks
// and scratch space hold things other users have no business reading or
// replacing.

// Makes `path` and every missing folder on the way to it with permissions
// 0700; folders that exist already are left as they are. Answers why not,
// in words for a log line, or nothing when the folder is there.
std::optional<std::string> createPrivateDirectories(const std::filesystem::path& path);

// Makes `path` (and missing folders on the way, 0700) when it is missing,
// then makes sure it is the user's own: a real folder, not a symbolic link,
// owned by this process's user, with no access for anyone else (a folder of
// the user's that others may enter is closed to them). Answers why it cannot
// be used, or nothing. Where another user could have made the folder first
// (the shared temporary folder), this is what keeps their files out of ours.
std::optional<std::string> ensurePrivateUserDirectory(const std::filesystem::path& path);

// A fresh private folder in the temporary folder, removed with everything in
// it when the object goes away.
class TemporaryPrivateDirectory {
  public:
    // Nothing when no folder could be made. `prefix` starts its name.
    static std::optional<TemporaryPrivateDirectory> make(const std::string& prefix);

    TemporaryPrivateDirectory(TemporaryPrivateDirectory&& other) noexcept;
    TemporaryPrivateDirectory& operator=(TemporaryPrivateDirectory&& other) noexcept;
    TemporaryPrivateDirectory(const TemporaryPrivateDirectory&) = delete;
    TemporaryPrivateDirectory& operator=(const TemporaryPrivateDirectory&) = delete;
    ~TemporaryPrivateDirectory();

    const std::filesystem::path& path() const { return path_; }

  private:
    explicit TemporaryPrivateDirectory(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace vorsett
