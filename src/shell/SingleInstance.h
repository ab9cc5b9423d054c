#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace vorsett {

// One resident instance per user and X server: an exclusive lock on a file
// in the user's private folder of locks, held for the life of the process and
// released by the system when the process ends, however it ends. Beside the
// lock lies the instance's channel (`InstanceChannel`), by which a later
// start reaches it.
class SingleInstanceLock {
  public:
    // The name the lock and the channel have for the X server that `display`
    // reaches. Every spelling of one server gives one name: ":5", ":5.0",
    // "unix:5" and "unix/:5" all reach the local server 5 ("local-5"); a
    // server on the network keeps its host ("example.org-10" for
    // "example.org:10.1"). A display name of another form is kept as it is,
    // reduced to characters safe in a file name.
    static std::string serverKey(const std::string& display);

    // The folder of the locks and channels: "/tmp/vorsett-<uid>", which
    // `preparePrivateFolder` makes the user's own. Nothing of the environment
    // chooses it (neither XDG_RUNTIME_DIR nor TMPDIR, which a login script, a
    // terminal and a desktop's menu may each set differently), so that every
    // start of one user on one server finds the same lock.
    static std::filesystem::path folder();
    // Makes `folder` when it is missing and makes sure nobody but the user
    // can reach it; answers why it cannot be used. Another user may have
    // made the folder first; such a folder is refused.
    static std::optional<std::string> preparePrivateFolder(const std::filesystem::path& folder);

    // "<folder>/vorsett-<server key>.lock" and ".socket". A key too long
    // for the name (a file name's limit; a socket's address, which holds
    // little more than 100 bytes) is cut to its start and a hash of the
    // whole: "vorsett-<24 characters>-<16 hex digits>".
    static std::filesystem::path lockPath(const std::filesystem::path& folder,
                                          const std::string& display);
    static std::filesystem::path channelPath(const std::filesystem::path& folder,
                                             const std::string& display);

    enum class Wait {
        // Fail at once when another instance holds the lock.
        no,
        // Wait until the holder lets go (a replacement waiting for the
        // instance it replaces to finish quitting), or until `stopWaiting`
        // answers true.
        untilReleased,
    };

    struct Attempt;

    // The lock, or why there is none: another process holds it (with
    // `Wait::no`), the wait was given up, or the file cannot be opened or
    // locked. While waiting the lock is tried again and again; between two
    // tries `stopWaiting` is called, which pauses a moment (a tenth of a
    // second, say) and answers whether to give up. Without it the wait
    // pauses a tenth of a second between tries and is never given up.
    static Attempt acquire(const std::filesystem::path& path, Wait wait,
                           const std::function<bool()>& stopWaiting = nullptr);

    SingleInstanceLock(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock& operator=(SingleInstanceLock&& other) noexcept;
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    ~SingleInstanceLock();

  private:
    SingleInstanceLock(int descriptor, int folderDescriptor)
        : descriptor_(descriptor), folderDescriptor_(folderDescriptor) {}
    void release();

    int descriptor_ = -1;
    // The lock's folder, held with a shared lock: the temporary folder's
    // cleaner passes over a folder it cannot lock for itself, so the lock
    // file of an instance that has run for weeks is not aged away.
    int folderDescriptor_ = -1;
};

struct SingleInstanceLock::Attempt {
    std::optional<SingleInstanceLock> lock;
    bool heldByAnotherInstance = false;
    // The wait for the lock was given up (`stopWaiting`).
    bool stopped = false;
    // Why the file could not be locked; empty with a lock or when another
    // instance holds it.
    std::string error;
};

}  // namespace vorsett
