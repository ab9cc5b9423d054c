#include "switching/ApplicationCatalog.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>
#include <utility>

#include "platform/Confinement.h"
#include "platform/DesktopEntry.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

bool hasDesktopExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".desktop";
}

// The bundle identifier of an entry: its desktop-file id without ".desktop".
std::string bundleIdentifierOf(std::string desktopFileID) {
    if (hasDesktopExtension(desktopFileID)) {
        desktopFileID.resize(desktopFileID.size() - std::string_view(".desktop").size());
    }
    return desktopFileID;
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
        std::error_code error;
        if (!fs::exists(canonical, error) || error) {
            return;
        }
        const auto entry = DesktopEntry::read(canonical, locale_);
        if (!entry || !entry->isVisibleApplication()) {
            return;
        }
        entries_.emplace_back(entry->name, url.string(), canonical, std::nullopt,
                              bundleIdentifierOf(desktopFileID), std::nullopt, WindowState());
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

void ApplicationCatalog::preload() {
    VORSETT_ASSERT_MAIN_QUEUE();
    hop(*queue_, weak_from_this(),
        [](ApplicationCatalog& catalog) { catalog.loadInstalledApplications(); });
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
