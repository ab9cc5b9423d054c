#include "platform/DamagedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace vorsett {

namespace fs = std::filesystem;

std::optional<fs::path> keepDamagedFileAside(const fs::path& file, int* error) {
    for (int n = 1; n < 10000; ++n) {
        fs::path target = file;
        target += ".damaged-" + std::to_string(n);
        // Linking refuses to replace an existing file, so the first free name
        // is found without a race against another process doing the same.
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            return target;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links, or a folder at the file's name:
        // renamed to the name found free.
        struct stat taken {};
        if (::lstat(target.c_str(), &taken) != 0 && errno == ENOENT &&
            ::rename(file.c_str(), target.c_str()) == 0) {
            return target;
        }
        break;
    }
    if (error != nullptr) {
        *error = errno;
    }
    return std::nullopt;
}

FileNotices& FileNotices::shared() {
    static FileNotices notices;
    return notices;
}

void FileNotices::add(std::string sentence) {
    std::lock_guard lock(mutex_);
    if (sentences_.size() >= largestCount ||
        std::find(sentences_.begin(), sentences_.end(), sentence) != sentences_.end()) {
        return;
    }
    if (sink_) {
        sink_(sentence);
    }
    sentences_.push_back(std::move(sentence));
}

std::vector<std::string> FileNotices::all() const {
    std::lock_guard lock(mutex_);
    return sentences_;
}

void FileNotices::sayThrough(Sink sink) {
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    if (sink_) {
        for (const std::string& sentence : sentences_) {
            sink_(sentence);
        }
    }
}

}  // namespace vorsett
