#include "switching/ApplicationCatalog.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>
#include <utility>

#include "platform/Confinement.h"
#include "platform/DesktopEntry.h"
#include "platform/IntegrationApplicationIdentifiers.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

bool hasDesktopExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".desktop";
}

// The bundle identifier of an entry: its desktop-file id without ".desktop", or the
// identifier the integrations know a supported application by, whichever package installed it,
// so that the installed copy and the running one are the same application.
std::string bundleIdentifierOf(std::string desktopFileID) {
    if (hasDesktopExtension(desktopFileID)) {
        desktopFileID.resize(desktopFileID.size() - std::string_view(".desktop").size());
    }
    return integrationBundleIdentifier(desktopFileID).value_or(desktopFileID);
}

// The application the entry at `url` stands for: an entry that can't be read
// or is not shown in launchers stands for none.
std::optional<InstalledApplication> entryApplication(const fs::path& url,
                                                     const std::string& canonical,
                                                     const std::string& desktopFileID,
                                                     const std::string& locale) {
    std::error_code error;
    if (!fs::exists(canonical, error) || error) {
        return std::nullopt;
    }
    const auto entry = DesktopEntry::read(canonical, locale);
    if (!entry || !entry->isVisibleApplication()) {
        return std::nullopt;
    }
    return InstalledApplication(entry->name, url.string(), canonical, std::nullopt,
                                bundleIdentifierOf(desktopFileID), std::nullopt, WindowState());
}

// The places below a root where an entry with this id can be, the plain file
// first: an id's dashes may stand for subfolders ("kde-calligra" is
// kde/calligra.desktop). Hidden names are never looked into, as the scan
// skips them.
std::vector<fs::path> entryCandidates(const std::string& identifier) {
    std::vector<fs::path> candidates;
    if (identifier.empty() || identifier.starts_with('.') ||
        identifier.find('/') != std::string::npos) {
        return candidates;
    }
    candidates.emplace_back(identifier + ".desktop");
    for (std::size_t dash = identifier.find('-'); dash != std::string::npos;
         dash = identifier.find('-', dash + 1)) {
        std::string relative = identifier;
        for (std::size_t i = 0; i <= dash; ++i) {
            relative[i] = identifier[i] == '-' ? '/' : identifier[i];
        }
        fs::path path(relative + ".desktop");
        const bool hidden = std::any_of(path.begin(), path.end(), [](const fs::path& part) {
            return part.empty() || part.string().starts_with('.');
        });
        if (!hidden) {
            candidates.push_back(std::move(path));
        }
    }
    return candidates;
}

// Whether every folder between `root` and `relative`'s file is a real folder:
// the scan follows no symbolic link to a folder.
bool hasPlainFolders(const fs::path& root, const fs::path& relative) {
    fs::path folder = root;
    for (const fs::path& part : relative.parent_path()) {
        folder /= part;
        std::error_code error;
        if (!fs::is_directory(fs::symlink_status(folder, error)) || error) {
            return false;
        }
    }
    return true;
}

// One scan: the entries offered so far and what they have claimed.
class Scan {
  public:
    explicit Scan(std::string locale) : locale_(std::move(locale)) {}

    // Visits `folder` and its subfolders in name order. Hidden items are
    // skipped, symbolic links to folders are not followed, an entry is never
    // looked into, and a folder that can't be read adds nothing.
    void enumerate(const fs::path& root, const fs::path& folder) {
        std::error_code error;
        fs::directory_iterator iterator(folder, error);
        if (error) {
            return;
        }
        std::vector<fs::path> items;
        for (const fs::directory_iterator end; iterator != end; iterator.increment(error)) {
            if (error) {
                break;
            }
            items.push_back(iterator->path());
        }
        std::sort(items.begin(), items.end());
        for (const auto& item : items) {
            if (item.filename().string().starts_with('.')) {
                continue;
            }
            if (hasDesktopExtension(item)) {
                offer(item, DesktopEntry::desktopFileID(item.lexically_relative(root)));
                continue;
            }
            const auto status = fs::symlink_status(item, error);
            if (!error && fs::is_directory(status)) {
                enumerate(root, item);
            }
        }
    }

    void offer(const fs::path& url, const std::string& desktopFileID) {
        const std::string canonical = canonicalFileURL(url.string());
        if (desktopFileID == ApplicationCatalog::ownDesktopFileID) {
            return;
        }
        if (!offeredLocations_.insert(canonical).second) {
            return;
        }
        // An entry hides every later one with the same id, whether or not it
        // is itself shown: that is how a user's copy overrides or removes a
        // system-wide application.
        if (!offeredIDs_.insert(desktopFileID).second) {
            return;
        }
        if (auto application = entryApplication(url, canonical, desktopFileID, locale_)) {
            entries_.push_back(std::move(*application));
        }
    }

    std::vector<InstalledApplication> take() { return std::move(entries_); }

  private:
    std::string locale_;
    std::set<std::string> offeredLocations_;
    std::set<std::string> offeredIDs_;
    std::vector<InstalledApplication> entries_;
};

}  // namespace

ApplicationCatalog::ApplicationCatalog(std::shared_ptr<SerialQueue> queue,
                                       std::vector<std::string> applicationRoots, Clock now,
                                       IconLoader iconLoader,
                                       std::vector<std::string> additionalApplications)
    : queue_(std::move(queue)),
      applicationRoots_(std::move(applicationRoots)),
      now_(now ? std::move(now) : Clock([] { return runtime().continuousTime(); })),
      iconLoader_(std::move(iconLoader)),
      additionalApplications_(std::move(additionalApplications)) {}

const std::vector<std::string>& ApplicationCatalog::additionalApplicationURLs() {
    static const std::vector<std::string> urls;
    return urls;
}

std::vector<std::string> ApplicationCatalog::defaultApplicationRoots(
    const std::map<std::string, std::string>& environment, const fs::path& home) {
    return DesktopEntry::applicationFolders(environment, home);
}

std::optional<InstalledApplication> ApplicationCatalog::installedApplication(
    const std::string& bundleIdentifier) const {
    // A supported application the integrations know is installed under its packages' own
    // entries; each is looked for as the identifier itself would be.
    std::vector<std::string> identifiers{bundleIdentifier};
    for (std::string& entry : integrationDesktopEntries(bundleIdentifier)) {
        identifiers.push_back(std::move(entry));
    }
    for (const std::string& identifier : identifiers) {
        if (std::optional<InstalledApplication> found = installedEntry(identifier)) {
            // The same icon as the search's rows show for it.
            if (iconLoader_) {
                found->icon = iconLoader_(found->url);
            }
            return found;
        }
    }
    return std::nullopt;
}

std::optional<InstalledApplication> ApplicationCatalog::installedEntry(
    const std::string& identifier) const {
    const std::string desktopFileID = identifier + ".desktop";
    if (desktopFileID == ownDesktopFileID) {
        return std::nullopt;
    }
    const std::vector<fs::path> candidates = entryCandidates(identifier);
    for (const auto& root : applicationRoots_) {
        for (const fs::path& relative : candidates) {
            const fs::path url = fs::path(root) / relative;
            std::error_code error;
            if (!fs::exists(url, error) || error || fs::is_directory(url, error) ||
                !hasPlainFolders(root, relative)) {
                continue;
            }
            // The first entry with the id decides, shown or not: a user's
            // Hidden copy removes the system's application.
            return entryApplication(url, canonicalFileURL(url.string()), desktopFileID,
                                    DesktopEntry::currentMessagesLocale());
        }
    }
    for (const auto& url : additionalApplications_) {
        if (fs::path(url).filename().string() == desktopFileID) {
            return entryApplication(url, canonicalFileURL(url), desktopFileID,
                                    DesktopEntry::currentMessagesLocale());
        }
    }
    return std::nullopt;
}

void ApplicationCatalog::preload() {
    VORSETT_ASSERT_MAIN_QUEUE();
    hop(*queue_, weak_from_this(),
        [](ApplicationCatalog& catalog) { catalog.loadInstalledApplications(); });
}

void ApplicationCatalog::installedApplicationsChanged() {
    VORSETT_ASSERT_MAIN_QUEUE();
    hop(*queue_, weak_from_this(), [](ApplicationCatalog& catalog) {
        catalog.loadedAt_.reset();
        catalog.loadInstalledApplications();
    });
}

void ApplicationCatalog::requestApplications(std::string query, int limit, Completion completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::int64_t number = 0;
    {
        std::lock_guard lock(latestRequestLock_);
        number = ++latestRequest_;
    }
    hop(*queue_, weak_from_this(),
        [query = std::move(query), limit, number,
         completion = std::move(completion)](ApplicationCatalog& catalog) {
            if (!catalog.isLatestRequest(number)) {
                return;
            }
            catalog.loadInstalledApplications();
            if (!catalog.isLatestRequest(number)) {
                return;
            }
            const auto ranked = searchApplications(
                query, catalog.applications_.value_or(std::vector<PreparedApplication>()), limit);
            std::vector<InstalledApplication> delivered;
            for (const auto& application : ranked) {
                if (!catalog.isLatestRequest(number)) {
                    return;
                }
                std::error_code error;
                if (!fs::exists(application.url, error) || error) {
                    continue;
                }
                delivered.emplace_back(
                    application.name, application.url, application.canonicalURL,
                    catalog.iconLoader_ ? catalog.iconLoader_(application.url) : std::nullopt,
                    application.bundleIdentifier, std::nullopt, WindowState());
            }
            runtime().mainQueue()->async([completion, delivered = std::move(delivered)]() mutable {
                completion(std::move(delivered));
            });
        });
}

void ApplicationCatalog::cancelApplicationRequests() {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::lock_guard lock(latestRequestLock_);
    ++latestRequest_;
}

bool ApplicationCatalog::isLatestRequest(std::int64_t number) {
    std::lock_guard lock(latestRequestLock_);
    return latestRequest_ == number;
}

void ApplicationCatalog::loadInstalledApplications() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    // A clock that went back also counts as fresh.
    if (loadedAt_ && now_() - *loadedAt_ < scanLifetime) {
        return;
    }
    std::vector<PreparedApplication> prepared;
    for (auto& application : scanApplications()) {
        prepared.push_back(PreparedApplication::prepare(std::move(application)));
    }
    applications_ = std::move(prepared);
    loadedAt_ = now_();
}

std::vector<InstalledApplication> ApplicationCatalog::scanApplications() const {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    return readApplications();
}

std::vector<InstalledApplication> ApplicationCatalog::installedApplications() const {
    std::vector<InstalledApplication> applications = readApplications();
    if (iconLoader_) {
        for (InstalledApplication& application : applications) {
            application.icon = iconLoader_(application.url);
        }
    }
    return applications;
}

std::vector<InstalledApplication> ApplicationCatalog::readApplications() const {
    Scan scan(DesktopEntry::currentMessagesLocale());
    for (const auto& root : applicationRoots_) {
        scan.enumerate(root, root);
    }
    for (const auto& url : additionalApplications_) {
        scan.offer(url, fs::path(url).filename().string());
    }
    return scan.take();
}

}  // namespace vorsett
