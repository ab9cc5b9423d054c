#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace vorsett {

// One resident instance per user and display: an exclusive lock on a file in
// the user's runtime folder, held for the life of the process and released by
// the system when the process ends, however it ends.
class SingleInstanceLock {
  public:
    // The lock file for this display: "$XDG_RUNTIME_DIR/vorsett-<display>.lock",
    // or a per-user file in the temporary folder when the runtime folder is
    // not set. The display name is reduced to characters safe in a file name.
    static std::filesystem::path lockPath(const std::optional<std::string>& runtimeDirectory,
                                          const std::string& display);

    enum class Wait {
        // Fail at once when another instance holds the lock.
        no,
        // Wait until the holder lets go (a replacement waiting for the
        // instance it replaces to finish quitting).
        untilReleased,
    };

    struct Attempt;

    // The lock, or why there is none: another process holds it (with
    // `Wait::no`), or the file cannot be opened or locked.
    static Attempt acquire(const std::filesystem::path& path, Wait wait);

    SingleInstanceLock(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock& operator=(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    ~SingleInstanceLock();

  private:
    explicit SingleInstanceLock(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;
};

struct SingleInstanceLock::Attempt {
    std::optional<SingleInstanceLock> lock;
    bool heldByAnotherInstance = false;
    // Why the file could not be locked; empty with a lock or when another
    // instance holds it.
    std::string error;
};

}  // namespace vorsett
