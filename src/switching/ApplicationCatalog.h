#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/RunningApplicationOwners.h"
#include "platform/RunningApplication.h"
#include "platform/Runtime.h"
#include "switching/InstalledApplication.h"

namespace vorsett {

struct WindowModel;

// An installed application with the forms of its name that a search compares.
struct PreparedApplication {
    InstalledApplication application;
    std::string normalizedName;                // the folded name
    std::vector<std::string> normalizedWords;  // the words of the folded name
    std::size_t normalizedNameLength = 0;      // in characters (grapheme clusters)

    static PreparedApplication prepare(InstalledApplication application);
};

// The installed applications of the machine and the search over them while
// the user types. On Linux an installed application is a visible desktop
// entry below one of the application folders; its desktop-file id (without
// ".desktop") is its bundle identifier. Scanning, ranking and icon loading run
// on the catalog's own serial queue; results come back on the main queue, and
// only for the latest request.
//
// Made with `std::make_shared`: scheduled work holds the catalog weakly, so a
// catalog that is gone runs and delivers nothing more.
class ApplicationCatalog : public std::enable_shared_from_this<ApplicationCatalog> {
  public:
    using Clock = std::function<double()>;
    using IconLoader = std::function<std::optional<IconHandle>(const std::string& url)>;
    using Completion = std::function<void(std::vector<InstalledApplication>)>;

    // How long one scan stays in use, in seconds.
    static constexpr double scanLifetime = 300;

    // `now` defaults to the runtime's continuous clock; `iconLoader` to none
    // (delivered applications then carry no icon).
    ApplicationCatalog(
        std::shared_ptr<SerialQueue> queue, std::vector<std::string> applicationRoots,
        Clock now = {}, IconLoader iconLoader = {},
        std::vector<std::string> additionalApplications = additionalApplicationURLs());

    ApplicationCatalog(const ApplicationCatalog&) = delete;
    ApplicationCatalog& operator=(const ApplicationCatalog&) = delete;

    // Entries every scan offers after the roots. Linux file managers install
    // ordinary desktop entries in the application folders, so there is none.
    static const std::vector<std::string>& additionalApplicationURLs();

    // The XDG application folders: $XDG_DATA_HOME/applications (by default
    // ~/.local/share/applications), then <dir>/applications for each folder
    // of $XDG_DATA_DIRS (by default /usr/local/share and /usr/share).
    // Relative folders are ignored, as the base directory rules ask.
    static std::vector<std::string> defaultApplicationRoots(
        const std::map<std::string, std::string>& environment, const std::filesystem::path& home);

    // The desktop-file id of this program's own entry, never listed.
    static constexpr std::string_view ownDesktopFileID = "app.quorvell.Vorsett.desktop";

    // The installed application whose bundle identifier (desktop-file id
    // without ".desktop") is `bundleIdentifier`, by the scan's rules: the
    // first root holding an entry with that id decides, and a hidden or
    // unreadable entry there means none. A supported application the
    // integrations know is also found by its packages' entries
    // ("slack.desktop" for the Slack identifier). Reads the entry now,
    // without the scan, and asks the icon loader for its icon; any thread.
    std::optional<InstalledApplication> installedApplication(
        const std::string& bundleIdentifier) const;

    // Every installed application by the scan's rules, each with its icon,
    // read now rather than from the scan in use; any thread.
    std::vector<InstalledApplication> installedApplications() const;

    // Main queue. Schedules a scan on the catalog's queue and returns.
    void preload();

    // Main queue. The desktop says that entries of the application folders
    // were added, removed or changed: the catalog scans again now, whatever
    // the age of its list, so the next search finds what is installed.
    void installedApplicationsChanged();

    // Main queue. Later calls `completion` on the main queue with at most
    // `limit` matching applications, best first, unless a newer request or a
    // cancellation comes before the work passes its last test.
    void requestApplications(std::string query, int limit, Completion completion);

    // Main queue. No request made before this delivers, except one that has
    // already passed its last test.
    void cancelApplicationRequests();

    // The ranked search over a prepared list; pure.
    static std::vector<InstalledApplication> searchApplications(
        std::string_view query, const std::vector<PreparedApplication>& applications, int limit);

    // The running regular applications that have no window among `windows`,
    // the active one first, then by name. Reads the workspace; main queue.
    static std::vector<InstalledApplication> snapshotRunningApplications(
        const std::vector<WindowModel>& windows);
    static std::vector<InstalledApplication> snapshotRunningApplications(
        const std::vector<std::shared_ptr<const WindowModel>>& windows);

    // The same from given snapshots, leaving out `excludingProcessIdentifier`.
    // An application is left out as soon as any window belongs to its
    // process or to any process with its bundle identifier; two snapshots of
    // one bundle give one row.
    static std::vector<InstalledApplication> windowlessApplications(
        const std::vector<RunningApplicationSnapshot>& snapshots,
        const std::vector<WindowModel>& windows, std::int32_t excludingProcessIdentifier);

  private:
    // The entry with this desktop-file id (without ".desktop"), by the
    // scan's rules.
    std::optional<InstalledApplication> installedEntry(const std::string& identifier) const;
    // Catalog queue only.
    void loadInstalledApplications();
    std::vector<InstalledApplication> scanApplications() const;
    // What a scan finds; any thread.
    std::vector<InstalledApplication> readApplications() const;
    bool isLatestRequest(std::int64_t number);

    std::shared_ptr<SerialQueue> queue_;
    std::vector<std::string> applicationRoots_;
    Clock now_;
    IconLoader iconLoader_;
    std::vector<std::string> additionalApplications_;

    // Touched only on `queue_`.
    std::optional<std::vector<PreparedApplication>> applications_;
    std::optional<double> loadedAt_;

    // Shared between the main queue and `queue_`; nothing else is done under
    // the lock.
    std::mutex latestRequestLock_;
    std::int64_t latestRequest_ = 0;
};

}  // namespace vorsett
