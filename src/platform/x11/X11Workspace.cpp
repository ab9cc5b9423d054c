#include "platform/x11/X11Workspace.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "platform/IntegrationApplicationIdentifiers.h"
#include "platform/Strings.h"
#include "platform/x11/X11StartupNotification.h"

namespace vorsett {

namespace {

// When the kernel started the process, in clock ticks since boot: the order
// of launch. Zero when the process is gone or unreadable.
unsigned long long processStartTicks(ProcessIdentifier pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return 0;
    }
    // The command name in parentheses may hold spaces and parentheses itself,
    // so fields are counted from the last closing one: the start time is the
    // twentieth field after it.
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    for (int index = 0; index < 20 && fields >> field; ++index) {
    }
    try {
        return std::stoull(field);
    } catch (...) {
        return 0;
    }
}

std::optional<std::string> executablePath(ProcessIdentifier pid) {
    std::error_code error;
    std::filesystem::path path =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (error) {
        return std::nullopt;
    }
    return path.string();
}

}  // namespace

X11Workspace::X11Workspace(std::shared_ptr<X11Connection> connection,
                           std::function<Runtime&()> runtime, DesktopApplicationIndex applications,
                           std::shared_ptr<X11EventHub> events,
                           std::shared_ptr<ThemedIcons> themedIcons)
    : connection_(std::move(connection)),
      installed_(std::move(applications)),
      icons_(connection_, applicationIconPixels),
      themedIcons_(std::move(themedIcons)),
      workspaceCenter_(runtime),
      defaultCenter_(runtime),
      distributedCenter_(runtime),
      events_(std::move(events)),
      atoms_{connection_->atom("_NET_CURRENT_DESKTOP"), connection_->atom("_NET_ACTIVE_WINDOW"),
             connection_->atom("_NET_CLIENT_LIST"), connection_->atom("_NET_CLIENT_LIST_STACKING"),
             connection_->atom("_NET_WM_ICON")},
      running_(std::make_shared<const Applications>()) {
    // The listener first: a change between the first reading and it would
    // otherwise go unseen. Both take `followMutex_`, so the first reading is
    // complete before the hub's first change is followed.
    std::lock_guard lock(followMutex_);
    listenerToken_ =
        events_->addListener([this](const X11EventHub::Event& event) { handle(event); });
    follow(*events_->clients().state(), XCB_WINDOW_NONE, true);
}

X11Workspace::~X11Workspace() {
    events_->removeListener(listenerToken_);
}

X11Workspace::Described X11Workspace::describe(ProcessIdentifier pid, xcb_window_t window,
                                               const X11ClientWindows::Client& client,
                                               unsigned long long started) {
    Described described;
    described.namingWindow = window;
    described.instance = client.instance;
    described.className = client.className;
    described.started = started;
    RunningApplication& application = described.application;
    application.processIdentifier = pid;
    application.executableLocation = executablePath(pid);
    const std::string& instance = client.instance;
    const std::string& className = client.className;
    std::string executableName =
        application.executableLocation
            ? std::filesystem::path(*application.executableLocation).filename().string()
            : std::string();
    const DesktopApplicationIndex::Application* installed =
        installed_.match(instance, className, executableName);
    if (installed != nullptr) {
        application.bundleIdentifier = installed->identifier;
        application.localizedName = installed->entry.name;
        application.bundleLocation = installed->path.string();
    } else if (!className.empty() || !instance.empty()) {
        application.localizedName = className.empty() ? instance : className;
    } else if (!executableName.empty()) {
        application.localizedName = executableName;
    }
    // The supported applications are known to the integrations by one identifier whatever package
    // they came from. The window's own class is asked first, since a client may run under
    // another program's executable (a Flatpak wrapper, an Electron runtime).
    const std::string* entry = installed != nullptr ? &installed->identifier : nullptr;
    const std::array<const std::string*, 3> names{&className, &instance, entry};
    for (const std::string* name : names) {
        if (name == nullptr || name->empty()) {
            continue;
        }
        if (std::optional<std::string> identifier = integrationBundleIdentifier(*name)) {
            application.bundleIdentifier = std::move(*identifier);
            break;
        }
    }
    application.icon = icons_.iconOf(window);
    if (!application.icon) {
        described.themedIconNames = themedIconNames(installed, instance, className);
    }
    return described;
}

std::vector<std::string> X11Workspace::themedIconNames(
    const DesktopApplicationIndex::Application* installed, const std::string& instance,
    const std::string& className) const {
    if (!themedIcons_) {
        return {};
    }
    std::vector<std::string> names;
    if (installed != nullptr && installed->entry.icon) {
        names.push_back(*installed->entry.icon);
    }
    // Programs without a desktop entry (or whose entry names an icon the
    // theme lacks) often install one under their class name.
    for (const std::string& name : {instance, className}) {
        std::string lowered = name;
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (!lowered.empty() && std::find(names.begin(), names.end(), lowered) == names.end()) {
            names.push_back(lowered);
        }
    }
    names.push_back(genericApplicationIconName);
    return names;
}

std::shared_ptr<const X11Workspace::Applications> X11Workspace::running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::optional<RunningApplication> X11Workspace::answer(const Applications& from,
                                                       ProcessIdentifier pid) const {
    auto found = from.catalog->byProcess.find(pid);
    if (found == from.catalog->byProcess.end()) {
        return std::nullopt;
    }
    RunningApplication application = found->second.application;
    application.isActive = from.active == pid;
    // The theme decodes its icons on a queue of its own: a name that was not
    // ready when the application was described may be by now.
    for (const std::string& name : found->second.themedIconNames) {
        if (application.icon) {
            break;
        }
        application.icon = themedIcons_->icon(name);
    }
    return application;
}

std::vector<RunningApplication> X11Workspace::runningApplications() {
    std::shared_ptr<const Applications> now = running();
    std::vector<RunningApplication> result;
    result.reserve(now->catalog->launchOrder.size());
    for (ProcessIdentifier pid : now->catalog->launchOrder) {
        result.push_back(*answer(*now, pid));
    }
    return result;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    std::shared_ptr<const Applications> now = running();
    return now->active ? answer(*now, *now->active) : std::nullopt;
}

std::optional<RunningApplication> X11Workspace::runningApplication(
    ProcessIdentifier processIdentifier) {
    return answer(*running(), processIdentifier);
}

bool X11Workspace::unhideApplication(ProcessIdentifier processIdentifier) {
    return running()->catalog->byProcess.contains(processIdentifier);
}

bool X11Workspace::activateApplication(ProcessIdentifier processIdentifier) {
    // The process's front window, by the hub's map: the server is asked
    // only to activate it.
    const std::vector<xcb_window_t> windows =
        events_->clients().state()->windowsOf(processIdentifier);
    return !windows.empty() && connection_->activate(windows.front(), XCB_CURRENT_TIME);
}

bool X11Workspace::activateApplicationThroughWindow(ProcessIdentifier processIdentifier,
                                                    WindowNumber window) {
    // The application's front window may be another one, minimized or on
    // another desktop: activating it would restore it and show its desktop
    // on the way to the window that was asked for.
    const std::shared_ptr<const X11ClientWindows::State> clients = events_->clients().state();
    const std::vector<xcb_window_t>& windows = clients->windowsOf(processIdentifier);
    const auto named = static_cast<xcb_window_t>(window);
    return std::find(windows.begin(), windows.end(), named) != windows.end() &&
           connection_->activate(named, XCB_CURRENT_TIME);
}

WorkspaceOpenResult X11Workspace::openURL(const std::string& url) {
    GError* error = nullptr;
    const gboolean opened = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
    if (error != nullptr) {
        // GIO's own words and number, kept for the log of whoever asked.
        WorkspaceOpenResult result = WorkspaceOpenResult::failed(
            error->code, error->message != nullptr ? error->message : "");
        g_error_free(error);
        return result;
    }
    if (opened == FALSE) {
        return WorkspaceOpenResult::failed(WorkspaceOpenError::unknownCode,
                                           "no handler opened the URL");
    }
    return WorkspaceOpenResult::opened();
}

namespace {

// The program an application's entry names that is not installed (its
// TryExec, else the first word of its Exec line), as the entry writes it;
// nothing when the entry cannot be read or every program it names is there.
std::optional<std::string> missingProgramOf(const std::string& location) {
    GKeyFile* file = g_key_file_new();
    std::optional<std::string> missing;
    if (g_key_file_load_from_file(file, location.c_str(), G_KEY_FILE_NONE, nullptr)) {
        const auto isMissing = [](const char* program) {
            gchar* found = g_find_program_in_path(program);
            g_free(found);
            return found == nullptr;
        };
        gchar* tryExec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP,
                                               G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, nullptr);
        gchar* exec = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP,
                                            G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr);
        gchar** words = nullptr;
        if (tryExec != nullptr && *tryExec != '\0' && isMissing(tryExec)) {
            missing = tryExec;
        } else if (exec != nullptr && g_shell_parse_argv(exec, nullptr, &words, nullptr) &&
                   words[0] != nullptr && isMissing(words[0])) {
            missing = words[0];
        }
        g_strfreev(words);
        g_free(exec);
        g_free(tryExec);
    }
    g_key_file_free(file);
    return missing;
}

}  // namespace

WorkspaceOpenResult X11Workspace::openApplication(const std::string& location) {
    // The entry is read and started by GIO as the desktop starts it: its
    // Exec line with its own field codes and quoting, never a command line
    // put together here.
    GDesktopAppInfo* entry = g_desktop_app_info_new_from_filename(location.c_str());
    if (entry == nullptr) {
        // Gone, not an application's entry, or a program it names is
        // missing: the user can do something about the last, given its name.
        if (std::optional<std::string> program = missingProgramOf(location)) {
            return WorkspaceOpenResult::failed(
                WorkspaceOpenError::unknownCode,
                localizedFormat("application_program_missing", *program));
        }
        return WorkspaceOpenResult::failed(WorkspaceOpenError::unknownCode,
                                           localizedString("application_entry_unusable"));
    }
    std::function<xcb_timestamp_t()> userTime;
    {
        std::lock_guard lock(mutex_);
        userTime = userTime_;
    }
    GAppLaunchContext* context =
        makeStartupLaunchContext(connection_, userTime ? userTime() : XCB_CURRENT_TIME);
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch(G_APP_INFO(entry), nullptr, context, &error);
    g_object_unref(context);
    g_object_unref(entry);
    if (error != nullptr) {
        WorkspaceOpenResult result = WorkspaceOpenResult::failed(
            error->code, error->message != nullptr ? error->message : "");
        g_error_free(error);
        return result;
    }
    if (launched == FALSE) {
        return WorkspaceOpenResult::failed(WorkspaceOpenError::unknownCode,
                                           localizedString("application_entry_unusable"));
    }
    return WorkspaceOpenResult::opened();
}

void X11Workspace::setUserTimeSource(std::function<xcb_timestamp_t()> userTime) {
    std::lock_guard lock(mutex_);
    userTime_ = std::move(userTime);
}

std::shared_ptr<const Image> X11Workspace::iconImage(const IconHandle& icon) const {
    if (std::shared_ptr<const Image> image = icons_.image(icon)) {
        return image;
    }
    return themedIcons_ ? themedIcons_->image(icon) : nullptr;
}

void X11Workspace::postScreenLockChange(bool locked) {
    distributedCenter_.post(Notification{locked ? DistributedNotification::screenIsLocked
                                                : DistributedNotification::screenIsUnlocked,
                                         std::nullopt});
}

void X11Workspace::handle(const X11EventHub::Event& event) {
    using Kind = X11EventHub::Event::Kind;
    xcb_window_t iconChanged = XCB_WINDOW_NONE;
    if (event.kind == Kind::destroyed) {
        icons_.windowDestroyed(event.window);
    } else if (event.kind != Kind::propertyChanged) {
        return;
    } else if (event.window == connection_->root()) {
        if (event.atom == atoms_.currentDesktop) {
            workspaceCenter_.post(Notification{WorkspaceNotification::activeSpaceDidChange, {}});
            return;
        }
        if (event.atom != atoms_.activeWindow && event.atom != atoms_.clientList &&
            event.atom != atoms_.clientListStacking) {
            return;
        }
    } else if (event.atom == atoms_.icon) {
        icons_.forget(event.window);
        iconChanged = event.window;
    } else if (!events_->clients().isFactProperty(event.atom)) {
        return;  // titles and the like: nothing an application is described by
    }
    std::lock_guard lock(followMutex_);
    follow(*events_->clients().state(), iconChanged, false);
}

bool X11Workspace::describesAlready(const Catalog& catalog, const X11ClientWindows::State& clients,
                                    xcb_window_t iconChanged) {
    if (catalog.byProcess.size() != clients.byProcess().size()) {
        return false;
    }
    for (const auto& [pid, windows] : clients.byProcess()) {
        auto known = catalog.byProcess.find(pid);
        const xcb_window_t naming = *clients.oldestWindowOf(pid);
        const X11ClientWindows::Client& client = *clients.client(naming);
        if (known == catalog.byProcess.end() || known->second.namingWindow != naming ||
            known->second.instance != client.instance ||
            known->second.className != client.className || naming == iconChanged) {
            return false;
        }
    }
    return true;
}

void X11Workspace::setInstalledApplications(DesktopApplicationIndex applications) {
    std::lock_guard lock(followMutex_);
    installed_ = std::move(applications);
    follow(*events_->clients().state(), XCB_WINDOW_NONE, false, true);
}

void X11Workspace::follow(const X11ClientWindows::State& clients, xcb_window_t iconChanged,
                          bool quietly, bool describeAgain) {
    std::shared_ptr<const Applications> before = running();
    std::shared_ptr<const Catalog> catalog = before->catalog;
    // Windows restacked or renamed, or only another window active: nothing
    // an application is described by.
    if (describeAgain || !describesAlready(*catalog, clients, iconChanged)) {
        auto next = std::make_shared<Catalog>();
        for (const auto& [pid, windows] : clients.byProcess()) {
            const xcb_window_t naming = *clients.oldestWindowOf(pid);
            const X11ClientWindows::Client& client = *clients.client(naming);
            auto known = catalog->byProcess.find(pid);
            if (!describeAgain && known != catalog->byProcess.end() &&
                known->second.namingWindow == naming && known->second.instance == client.instance &&
                known->second.className == client.className && naming != iconChanged) {
                next->byProcess.emplace(pid, known->second);
                continue;
            }
            const unsigned long long started =
                known != catalog->byProcess.end() ? known->second.started : processStartTicks(pid);
            next->byProcess.emplace(pid, describe(pid, naming, client, started));
        }
        if (connection_->failed()) {
            return;  // an empty answer, not every application quitting
        }
        for (const auto& [pid, described] : next->byProcess) {
            next->launchOrder.push_back(pid);
        }
        // Launch order; processes started in the same tick by number.
        std::stable_sort(next->launchOrder.begin(), next->launchOrder.end(),
                         [&](ProcessIdentifier a, ProcessIdentifier b) {
                             return next->byProcess.at(a).started < next->byProcess.at(b).started;
                         });
        catalog = std::move(next);
    }
    const std::optional<ProcessIdentifier> active = clients.activeProcess();
    if (catalog == before->catalog && active == before->active) {
        return;
    }
    auto after = std::make_shared<const Applications>(Applications{catalog, active});
    {
        std::lock_guard lock(mutex_);
        running_ = after;
    }
    if (!quietly) {
        postChanges(*before, *after);
    }
}

void X11Workspace::postChanges(const Applications& before, const Applications& after) {
    for (const auto& [pid, described] : after.catalog->byProcess) {
        if (!before.catalog->byProcess.contains(pid)) {
            workspaceCenter_.post(
                Notification{WorkspaceNotification::didLaunchApplication, answer(after, pid)});
        }
    }
    if (after.active != before.active) {
        if (before.active) {
            // As it is now, when it still runs; as it was last seen otherwise.
            std::optional<RunningApplication> deactivated = answer(after, *before.active);
            if (!deactivated) {
                deactivated = answer(before, *before.active);
                deactivated->isActive = false;
            }
            workspaceCenter_.post(
                Notification{WorkspaceNotification::didDeactivateApplication, deactivated});
        }
        if (after.active) {
            workspaceCenter_.post(Notification{WorkspaceNotification::didActivateApplication,
                                               answer(after, *after.active)});
        }
    }
    for (const auto& [pid, described] : before.catalog->byProcess) {
        if (!after.catalog->byProcess.contains(pid)) {
            std::optional<RunningApplication> gone = answer(before, pid);
            gone->isTerminated = true;
            gone->isActive = false;
            workspaceCenter_.post(
                Notification{WorkspaceNotification::didTerminateApplication, gone});
        }
    }
}

}  // namespace vorsett
