#include "platform/ProcessInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

extern char** environ;

namespace vorsett {

namespace {

constexpr const char* programFolderName = "vorsett";

std::filesystem::path absoluteOr(const std::map<std::string, std::string>& environment,
                                 const std::string& name, const std::filesystem::path& fallback) {
    auto found = environment.find(name);
    if (found != environment.end() && !found->second.empty()) {
        std::filesystem::path path(found->second);
        if (path.is_absolute()) {
            return path;
        }
    }
    return fallback;
}

}  // namespace

ProcessFolders ProcessFolders::resolve(const std::map<std::string, std::string>& environment,
                                       const std::filesystem::path& home,
                                       const std::string& programName) {
    ProcessFolders folders;
    folders.applicationSupport =
        absoluteOr(environment, "XDG_DATA_HOME", home / ".local" / "share") / programName;
    folders.caches = absoluteOr(environment, "XDG_CACHE_HOME", home / ".cache") / programName;
    folders.temporary = absoluteOr(environment, "TMPDIR", "/tmp");
    return folders;
}

SystemProcessInfo::SystemProcessInfo() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string current;
    for (char c : contents) {
        if (c == '\0') {
            arguments_.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) {
        arguments_.push_back(current);
    }
}

SystemProcessInfo::SystemProcessInfo(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)) {}

std::vector<std::string> SystemProcessInfo::arguments() {
    return arguments_;
}

std::map<std::string, std::string> SystemProcessInfo::environment() {
    std::map<std::string, std::string> result;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        result.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return result;
}

std::optional<std::string> settleHomeFolder() {
    const char* given = std::getenv("HOME");
    if (given != nullptr && given[0] == '/') {
        return std::nullopt;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 16384));
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < (std::size_t{1} << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    const std::string what = given == nullptr ? "HOME is not set" : "HOME is not an absolute path";
    if (error != 0 || found == nullptr) {
        return what + ", and the password database has no entry for user " +
               std::to_string(::getuid());
    }
    if (entry.pw_dir == nullptr || entry.pw_dir[0] != '/') {
        return what + ", and the password database gives user " + std::to_string(::getuid()) +
               " no home folder";
    }
    ::setenv("HOME", entry.pw_dir, 1);
    return std::nullopt;
}

std::optional<std::string> SystemProcessInfo::environmentValue(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

ProcessIdentifier SystemProcessInfo::processIdentifier() {
    return static_cast<ProcessIdentifier>(::getpid());
}

ProcessFolders SystemProcessInfo::folders() {
    std::filesystem::path home = environmentValue("HOME").value_or("");
    if (home.empty() || !home.is_absolute()) {
        home = "/tmp";
    }
    return ProcessFolders::resolve(environment(), home, programFolderName);
}

std::filesystem::path SystemProcessInfo::applicationSupportDirectory() {
    return folders().applicationSupport;
}

std::filesystem::path SystemProcessInfo::cachesDirectory() {
    return folders().caches;
}

std::filesystem::path SystemProcessInfo::temporaryDirectory() {
    return folders().temporary;
}

}  // namespace vorsett
