#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vorsett {

// Moves a file of the program's own that it cannot use out of the way, under
// the first free name "<file>.damaged-<n>", so what it held is kept for the
// user. An earlier damaged copy is never replaced. The name it now has, or
// nothing when it could not be moved (the system's error number in `error`).
// A symbolic link is moved as the link, never the file it points to.
std::optional<std::filesystem::path> keepDamagedFileAside(const std::filesystem::path& file,
                                                          int* error = nullptr);

// What the program found wrong with files of its own (a settings file it kept
// aside, a statistics file it cannot read), in sentences for the user. Each is
// said once, on standard error when the program has asked for it, and the
// settings window lists them all.
class FileNotices {
  public:
    using Sink = std::function<void(const std::string& sentence)>;

    // The process-wide list.
    static FileNotices& shared();

    FileNotices() = default;
    FileNotices(const FileNotices&) = delete;
    FileNotices& operator=(const FileNotices&) = delete;

    // More than a user reads; later sentences are dropped.
    static constexpr std::size_t largestCount = 32;

    // Records a sentence and says it through the sink, if one is set; a sentence already
    // recorded is not said again. Any thread.
    void add(std::string sentence);
    // Every sentence recorded so far, oldest first.
    std::vector<std::string> all() const;
    // Says every sentence recorded so far through `sink`, and each later one
    // as it comes.
    void sayThrough(Sink sink);

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> sentences_;
    Sink sink_;
};

}  // namespace vorsett
