#include "shell/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/Hashing.h"
#include "platform/PrivateDirectory.h"

namespace vorsett {

namespace {

std::string safeForFileName(const std::string& text) {
    std::string safe;
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        safe.push_back(plain ? c : '_');
    }
    return safe.empty() ? "default" : safe;
}

// The longest name a folder takes, and the longest path a socket's address
// holds (less its closing zero byte).
constexpr std::size_t longestFileName = 255;
constexpr std::size_t longestSocketPath = sizeof(sockaddr_un::sun_path) - 1;
// How much of a long server key a shortened name keeps readable.
constexpr std::size_t keptKeyLength = 24;

// A server key short enough for any of the program's file names: its start,
// for a person looking into the folder, and a hash of the whole key, so that
// every start on one server still comes to the same name.
std::string shortenedKey(const std::string& key) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(stableHash(key)));
    return key.substr(0, keptKeyLength) + "-" + hash;
}

bool allDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::string SingleInstanceLock::serverKey(const std::string& display) {
    // "[protocol/][host]:number[.screen]", as X clients read it.
    std::string rest = display;
    std::string protocol;
    const std::size_t slash = rest.find('/');
    if (slash != std::string::npos && slash < rest.rfind(':')) {
        protocol = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
    }
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string::npos) {
        return safeForFileName(display);
    }
    std::string host = rest.substr(0, colon);
    std::string number = rest.substr(colon + 1);
    const std::size_t dot = number.find('.');
    if (dot != std::string::npos && allDigits(number.substr(dot + 1))) {
        number = number.substr(0, dot);
    }
    if (!allDigits(number)) {
        return safeForFileName(display);
    }
    // The screen belongs to one server; "unix" and an empty host are its
    // local socket.
    const bool local = (host.empty() || host == "unix") && (protocol.empty() || protocol == "unix");
    std::transform(host.begin(), host.end(), host.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return safeForFileName((local ? std::string("local") : host) + "-" +
                           std::to_string(std::stoul(number)));
}

std::filesystem::path SingleInstanceLock::folder() {
    return std::filesystem::path("/tmp") / ("vorsett-" + std::to_string(::getuid()));
}

std::optional<std::string> SingleInstanceLock::preparePrivateFolder(
    const std::filesystem::path& folder) {
    return ensurePrivateUserDirectory(folder);
}

// Each name keeps the readable key wherever it fits, as every earlier
// version named it, so that an instance of one finds an instance of the
// other; only a key too long for the name (a long host name in DISPLAY) is
// shortened, where the readable name could not be made at all.
std::filesystem::path SingleInstanceLock::lockPath(const std::filesystem::path& folder,
                                                   const std::string& display) {
    const std::string key = serverKey(display);
    std::string name = "vorsett-" + key + ".lock";
    if (name.size() > longestFileName) {
        name = "vorsett-" + shortenedKey(key) + ".lock";
    }
    return folder / name;
}

std::filesystem::path SingleInstanceLock::channelPath(const std::filesystem::path& folder,
                                                      const std::string& display) {
    const std::string key = serverKey(display);
    std::filesystem::path path = folder / ("vorsett-" + key + ".socket");
    if (path.string().size() > longestSocketPath) {
        path = folder / ("vorsett-" + shortenedKey(key) + ".socket");
    }
    return path;
}

SingleInstanceLock::Attempt SingleInstanceLock::acquire(const std::filesystem::path& path,
                                                        Wait wait,
                                                        const std::function<bool()>& stopWaiting) {
    Attempt attempt;
    const int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        attempt.error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return attempt;
    }
    // Tried without blocking, and again while waiting, so that a wait can be
    // given up between tries.
    while (true) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
            // Kept from the cleaner of the temporary folder while the
            // instance lives; a folder that cannot be held so is no reason
            // not to run.
            int folderDescriptor =
                ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
            if (folderDescriptor >= 0 && ::flock(folderDescriptor, LOCK_SH | LOCK_NB) != 0) {
                ::close(folderDescriptor);
                folderDescriptor = -1;
            }
            attempt.lock = SingleInstanceLock(descriptor, folderDescriptor);
            return attempt;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK) {
            attempt.error = "cannot lock " + path.string() + ": " + std::strerror(errno);
            break;
        }
        if (wait == Wait::no) {
            attempt.heldByAnotherInstance = true;
            break;
        }
        if (!stopWaiting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } else if (stopWaiting()) {
            attempt.stopped = true;
            break;
        }
    }
    ::close(descriptor);
    return attempt;
}

SingleInstanceLock::SingleInstanceLock(SingleInstanceLock&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      folderDescriptor_(std::exchange(other.folderDescriptor_, -1)) {}

SingleInstanceLock& SingleInstanceLock::operator=(SingleInstanceLock&& other) noexcept {
    if (this != &other) {
        release();
        descriptor_ = std::exchange(other.descriptor_, -1);
        folderDescriptor_ = std::exchange(other.folderDescriptor_, -1);
    }
    return *this;
}

SingleInstanceLock::~SingleInstanceLock() {
    release();
}

void SingleInstanceLock::release() {
    for (int* descriptor : {&descriptor_, &folderDescriptor_}) {
        if (*descriptor >= 0) {
            ::close(*descriptor);
            *descriptor = -1;
        }
    }
}

}  // namespace vorsett
