#include "integrations/SafariProfileTracking.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Confinement.h"
#include "platform/Strings.h"

namespace vorsett {

namespace {

constexpr std::string_view privateTitleSuffix = ", Private Browsing";
// A space, an em dash and a space: how Safari puts the profile in front of a title.
constexpr std::string_view profileSeparator = " \u2014 ";
constexpr const char* privateSymbol = "sunglasses.fill";

}  // namespace

SafariProfileTracking::SafariProfileTracking(TrackerIntegrationHost host,
                                             SafariProfileStorage storage)
    : host_(std::move(host)), storage_(std::move(storage)) {}

void SafariProfileTracking::assertOnQueue() const {
    VORSETT_ASSERT_ON_QUEUE(*host_.queue);
}

void SafariProfileTracking::readSafariProfileNames(const RunningApplication& application) {
    assertOnQueue();
    if (application.bundleIdentifier != std::optional<std::string>(safariBundleIdentifier)) {
        return;
    }
    const ProcessIdentifier pid = application.processIdentifier;
    std::optional<std::vector<std::string>> names = readSafariProfiles(pid);
    if (!names) {
        namesFailedAt_[pid] = host_.currentTime();
        log_.log("Safari profile menu read failed for process " + std::to_string(pid));
        return;
    }
    profileNames_[pid] = std::move(*names);
    namesFailedAt_.erase(pid);
}

bool SafariProfileTracking::hasProfileNames(ProcessIdentifier pid) const {
    return profileNames_.contains(pid);
}

std::optional<double> SafariProfileTracking::profileNamesFailedAt(ProcessIdentifier pid) const {
    auto failed = namesFailedAt_.find(pid);
    return failed != namesFailedAt_.end() ? std::optional(failed->second) : std::nullopt;
}

WindowModel SafariProfileTracking::applySafariProfile(const WindowModel& model, bool readsToolbar) {
    assertOnQueue();
    if (model.applicationBundleIdentifier != std::optional<std::string>(safariBundleIdentifier) ||
        model.profile || model.destinationKind != WindowDestinationKind::window) {
        return model;
    }
    const ProcessIdentifier pid = model.identity.processIdentifier;
    std::optional<SafariToolbarRead> read;
    bool locked = false;
    if (auto cached = toolbarReads_.find(model.identity); cached != toolbarReads_.end()) {
        read = cached->second;
    } else if (readsToolbar && model.accessibilityElement) {
        read = readSafariToolbar(*model.accessibilityElement);
        if (read) {
            toolbarReads_[model.identity] = *read;
        } else {
            toolbarReads_.erase(model.identity);
            locked = isLockedSafariPrivateWindow(*model.accessibilityElement);
        }
    }
    std::optional<SafariToolbarRead::Profile> picked = read ? read->profile() : std::nullopt;
    if (read && read->pickerIdentifier) {
        pickerSeen_.insert(pid);
        if (picked) {
            std::vector<std::string>& seen = pickerProfileNames_[pid];
            if (std::find(seen.begin(), seen.end(), picked->name) == seen.end()) {
                seen.push_back(picked->name);
            }
            if (picked->symbolName) {
                storage_.storeSymbol(picked->name, *picked->symbolName);
            }
        }
    }
    const bool showsIcons = storage_.showsIcons();
    const std::map<std::string, std::string> symbols =
        showsIcons ? storage_.symbols() : std::map<std::string, std::string>{};
    std::vector<std::string> names;
    if (auto known = profileNames_.find(pid); known != profileNames_.end()) {
        names = known->second;
    }
    if (auto seen = pickerProfileNames_.find(pid); seen != pickerProfileNames_.end()) {
        names.insert(names.end(), seen->second.begin(), seen->second.end());
    }
    const bool pickerSeen = pickerSeen_.contains(pid);

    const std::string& title = model.title;
    auto named = [&](const std::string& name) {
        std::string shortened = title;
        const std::string prefix = name + std::string(profileSeparator);
        if (shortened.rfind(prefix, 0) == 0) {
            shortened.erase(0, prefix.size());
        }
        std::optional<std::string> symbol;
        if (auto stored = symbols.find(name); stored != symbols.end()) {
            // Stored symbols are settings a user or another version may have written; they
            // name a symbol only through the same table as the picker's.
            symbol = safariProfileSymbol(stored->second);
        }
        return model.withTitle(shortened, WindowProfile{name, symbol, false});
    };
    auto byTitle = [&]() -> WindowModel {
        const std::size_t separator = title.find(profileSeparator);
        if (names.empty() || separator == std::string::npos) {
            return model;
        }
        const std::string prefix = title.substr(0, separator);
        if (std::find(names.begin(), names.end(), prefix) == names.end()) {
            return model;
        }
        return named(prefix);
    };

    bool isPrivate = false;
    if (!read) {
        isPrivate = locked;
    } else {
        isPrivate = !read->pickerIdentifier && read->hasSidebarButton &&
                    !read->hasNewTabGroupButton && pickerSeen;
    }
    if (isPrivate) {
        std::string shortened = title;
        if (shortened.size() >= privateTitleSuffix.size() &&
            shortened.compare(shortened.size() - privateTitleSuffix.size(),
                              privateTitleSuffix.size(), privateTitleSuffix) == 0) {
            shortened.erase(shortened.size() - privateTitleSuffix.size());
        }
        return model.withTitle(
            shortened,
            WindowProfile{localizedString("safari_private_browsing"),
                          showsIcons ? std::optional<std::string>(privateSymbol) : std::nullopt,
                          true});
    }
    if (picked) {
        return named(picked->name);
    }
    return byTitle();
}

void SafariProfileTracking::pruneSafariToolbarReads(ProcessIdentifier pid) {
    assertOnQueue();
    std::unordered_set<WindowIdentity> keep;
    for (const WindowModel& window : host_.store->orderedWindows()) {
        keep.insert(window.identity);
    }
    std::erase_if(toolbarReads_, [&](const auto& entry) {
        const auto& [identity, read] = entry;
        return identity.processIdentifier == pid &&
               (!read.pickerIdentifier || !keep.contains(identity));
    });
}

void SafariProfileTracking::dropSafariCaches() {
    assertOnQueue();
    profileNames_.clear();
    toolbarReads_.clear();
    pickerSeen_.clear();
    pickerProfileNames_.clear();
    namesFailedAt_.clear();
}

void SafariProfileTracking::forgetProcess(ProcessIdentifier pid) {
    assertOnQueue();
    profileNames_.erase(pid);
    namesFailedAt_.erase(pid);
    pickerSeen_.erase(pid);
    pickerProfileNames_.erase(pid);
    std::erase_if(toolbarReads_,
                  [&](const auto& entry) { return entry.first.processIdentifier == pid; });
}

}  // namespace vorsett
