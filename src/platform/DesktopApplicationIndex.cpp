#include "platform/DesktopApplicationIndex.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <system_error>

#include "platform/Text.h"

namespace vorsett {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view desktopSuffix = ".desktop";

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return !a.empty() && lowercased(a) == lowercased(b);
}

std::string_view lastDottedPart(std::string_view identifier) {
    const auto dot = identifier.rfind('.');
    return dot == std::string_view::npos ? identifier : identifier.substr(dot + 1);
}

// Programs that run other programs: the window of a script or an archive
// they run belongs to that program, not to the runtime that happens to be
// its executable. Version suffixes ("python3.11", "electron25") are ignored.
bool isRuntime(std::string_view executableName) {
    static constexpr std::string_view runtimes[] = {
        "python", "pypy", "java",   "node", "nodejs", "electron", "perl",   "ruby", "gjs",
        "cjs",    "mono", "dotnet", "wish", "tclsh",  "lua",      "luajit", "php",
    };
    std::string name = lowercased(executableName);
    while (!name.empty() && (std::isdigit(static_cast<unsigned char>(name.back())) ||
                             name.back() == '.' || name.back() == '-' || name.back() == '_')) {
        name.pop_back();
    }
    return std::find(std::begin(runtimes), std::end(runtimes), name) != std::end(runtimes);
}

// A window whose class names a program of its own, not the runtime it runs
// under; a runtime's own window (a class naming the runtime, or none) does not.
bool namesItsOwnProgram(std::string_view windowInstance, std::string_view windowClass,
                        std::string_view executableName) {
    if (windowInstance.empty() && windowClass.empty()) {
        return false;
    }
    return !equalIgnoringCase(windowInstance, executableName) &&
           !equalIgnoringCase(windowClass, executableName);
}

}  // namespace

DesktopApplicationIndex DesktopApplicationIndex::load(const std::vector<std::string>& folders,
                                                      std::string_view messagesLocale) {
    std::map<std::string, Application> byIdentifier;
    std::map<std::string, bool> seen;  // ids decided by an earlier folder, even when unusable
    for (const std::string& folder : folders) {
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                            error);
        if (error) {
            continue;
        }
        std::vector<fs::path> files;
        for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (error) {
                break;
            }
            const fs::path& path = it->path();
            if (path.extension() == desktopSuffix) {
                files.push_back(path);
            }
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& path : files) {
            std::string id = DesktopEntry::desktopFileID(path.lexically_relative(folder));
            id.resize(id.size() - desktopSuffix.size());
            if (!seen.emplace(id, true).second) {
                continue;
            }
            std::optional<DesktopEntry> entry = DesktopEntry::read(path, messagesLocale);
            if (!entry || entry->type != "Application" || entry->hidden) {
                continue;
            }
            byIdentifier.emplace(id, Application{id, std::move(*entry), path});
        }
    }
    DesktopApplicationIndex index;
    for (auto& [id, application] : byIdentifier) {
        index.applications_.push_back(std::move(application));
    }
    return index;
}

const DesktopApplicationIndex::Application* DesktopApplicationIndex::match(
    std::string_view windowInstance, std::string_view windowClass,
    std::string_view executableName) const {
    using Rule = std::function<bool(const Application&)>;
    // Every program a runtime runs shares its executable: matching by it
    // would list them all as one application, the runtime's.
    const bool matchesByExecutable =
        !executableName.empty() &&
        !(isRuntime(executableName) &&
          namesItsOwnProgram(windowInstance, windowClass, executableName));
    const std::vector<Rule> rules = {
        [&](const Application& a) { return a.entry.startupWMClass == windowClass; },
        [&](const Application& a) { return a.entry.startupWMClass == windowInstance; },
        [&](const Application& a) {
            std::string_view id = a.identifier;
            return equalIgnoringCase(windowClass, id) || equalIgnoringCase(windowInstance, id) ||
                   equalIgnoringCase(windowClass, lastDottedPart(id)) ||
                   equalIgnoringCase(windowInstance, lastDottedPart(id));
        },
        [&](const Application& a) {
            return matchesByExecutable && a.entry.executableName() == executableName;
        },
    };
    for (const Rule& rule : rules) {
        const Application* best = nullptr;
        for (const Application& application : applications_) {
            if (!rule(application)) {
                continue;
            }
            if (best == nullptr || (best->entry.noDisplay && !application.entry.noDisplay)) {
                best = &application;
            }
        }
        if (best != nullptr) {
            return best;
        }
    }
    return nullptr;
}

}  // namespace vorsett
