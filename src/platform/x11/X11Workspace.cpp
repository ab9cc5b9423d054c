#include "platform/x11/X11Workspace.h"

#include <gio/gio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/IntegrationApplicationIdentifiers.h"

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
      applications_(std::move(applications)),
      icons_(connection_, applicationIconPixels),
      themedIcons_(std::move(themedIcons)),
      workspaceCenter_(runtime),
      defaultCenter_(runtime),
      distributedCenter_(runtime),
      events_(std::move(events)) {
    if (events_) {
        before_ = snapshot();
        applicationsBefore_ = runningApplications();
        listenerToken_ =
            events_->addListener([this](const X11EventHub::Event& event) { handle(event); });
    }
}

X11Workspace::~X11Workspace() {
    if (events_) {
        events_->removeListener(listenerToken_);
    }
}

std::optional<RunningApplication> X11Workspace::describe(ProcessIdentifier pid, xcb_window_t window,
                                                         std::optional<ProcessIdentifier> active) {
    RunningApplication application;
    application.processIdentifier = pid;
    application.executableLocation = executablePath(pid);
    auto windowClass = connection_->windowClass(window);
    std::string instance = windowClass ? windowClass->first : std::string();
    std::string className = windowClass ? windowClass->second : std::string();
    std::string executableName =
        application.executableLocation
            ? std::filesystem::path(*application.executableLocation).filename().string()
            : std::string();
    const DesktopApplicationIndex::Application* installed =
        applications_.match(instance, className, executableName);
    if (installed != nullptr) {
        application.bundleIdentifier = installed->identifier;
        application.localizedName = installed->entry.name;
        application.bundleLocation = installed->path.string();
    } else if (!className.empty() || !instance.empty()) {
        application.localizedName = className.empty() ? instance : className;
    } else if (!executableName.empty()) {
        application.localizedName = executableName;
    }
    // The chat applications are known to the integrations by one identifier whatever package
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
        application.icon = themedIconOf(installed, instance, className);
    }
    application.isActive = active == pid;
    return application;
}

std::optional<IconHandle> X11Workspace::themedIconOf(
    const DesktopApplicationIndex::Application* installed, const std::string& instance,
    const std::string& className) {
    if (!themedIcons_) {
        return std::nullopt;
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
    for (const std::string& name : names) {
        if (std::optional<IconHandle> icon = themedIcons_->icon(name)) {
            return icon;
        }
    }
    return std::nullopt;
}

std::vector<RunningApplication> X11Workspace::runningApplications() {
    std::optional<ProcessIdentifier> active;
    if (auto window = connection_->activeWindow()) {
        if (auto pid = connection_->windowPID(*window)) {
            active = static_cast<ProcessIdentifier>(*pid);
        }
    }
    // The first window of each process names it.
    std::map<ProcessIdentifier, xcb_window_t> firstWindow;
    for (xcb_window_t window : connection_->clientListStacking()) {
        if (auto pid = connection_->windowPID(window)) {
            firstWindow.emplace(static_cast<ProcessIdentifier>(*pid), window);
        }
    }
    struct Launched {
        unsigned long long started;
        RunningApplication application;
    };
    std::vector<Launched> launched;
    for (const auto& [pid, window] : firstWindow) {
        if (auto application = describe(pid, window, active)) {
            launched.push_back({processStartTicks(pid), std::move(*application)});
        }
    }
    std::stable_sort(launched.begin(), launched.end(),
                     [](const Launched& a, const Launched& b) { return a.started < b.started; });
    std::vector<RunningApplication> result;
    result.reserve(launched.size());
    for (Launched& item : launched) {
        result.push_back(std::move(item.application));
    }
    return result;
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() {
    for (RunningApplication& application : runningApplications()) {
        if (application.isActive) {
            return std::move(application);
        }
    }
    return std::nullopt;
}

std::optional<RunningApplication> X11Workspace::runningApplication(
    ProcessIdentifier processIdentifier) {
    for (RunningApplication& application : runningApplications()) {
        if (application.processIdentifier == processIdentifier) {
            return std::move(application);
        }
    }
    return std::nullopt;
}

bool X11Workspace::unhideApplication(ProcessIdentifier processIdentifier) {
    return runningApplication(processIdentifier).has_value();
}

bool X11Workspace::activateApplication(ProcessIdentifier processIdentifier) {
    std::vector<xcb_window_t> stacking = connection_->clientListStacking();
    for (auto window = stacking.rbegin(); window != stacking.rend(); ++window) {
        if (connection_->windowPID(*window) == static_cast<std::uint32_t>(processIdentifier)) {
            return connection_->activate(*window, XCB_CURRENT_TIME);
        }
    }
    return false;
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

X11Workspace::Snapshot X11Workspace::snapshot() {
    Snapshot result;
    for (xcb_window_t window : connection_->clientListStacking()) {
        if (auto pid = connection_->windowPID(window)) {
            result.processes.insert(static_cast<ProcessIdentifier>(*pid));
        }
    }
    if (auto window = connection_->activeWindow()) {
        if (auto pid = connection_->windowPID(*window)) {
            result.active = static_cast<ProcessIdentifier>(*pid);
        }
    }
    return result;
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
    if (event.kind == X11EventHub::Event::Kind::destroyed) {
        icons_.windowDestroyed(event.window);
    } else if (event.kind == X11EventHub::Event::Kind::propertyChanged &&
               event.atom == connection_->atom("_NET_WM_ICON")) {
        icons_.forget(event.window);
    }
    if (event.kind != X11EventHub::Event::Kind::propertyChanged ||
        event.window != connection_->root()) {
        return;
    }
    if (event.atom == connection_->atom("_NET_CURRENT_DESKTOP")) {
        workspaceCenter_.post(Notification{WorkspaceNotification::activeSpaceDidChange, {}});
        return;
    }
    if (event.atom != connection_->atom("_NET_ACTIVE_WINDOW") &&
        event.atom != connection_->atom("_NET_CLIENT_LIST")) {
        return;
    }
    Snapshot after = snapshot();
    if (connection_->failed()) {
        return;  // an empty answer, not every application quitting
    }
    postChanges(before_, after, applicationsBefore_);
    if (after.processes != before_.processes || after.active != before_.active) {
        applicationsBefore_ = runningApplications();
    }
    before_ = std::move(after);
}

void X11Workspace::postChanges(const Snapshot& before, const Snapshot& after,
                               const std::vector<RunningApplication>& applicationsBefore) {
    auto known = [&](ProcessIdentifier pid) -> std::optional<RunningApplication> {
        for (const RunningApplication& application : applicationsBefore) {
            if (application.processIdentifier == pid) {
                return application;
            }
        }
        RunningApplication bare;
        bare.processIdentifier = pid;
        return bare;
    };
    for (ProcessIdentifier pid : after.processes) {
        if (!before.processes.contains(pid)) {
            workspaceCenter_.post(
                Notification{WorkspaceNotification::didLaunchApplication, runningApplication(pid)});
        }
    }
    if (after.active != before.active) {
        if (before.active) {
            workspaceCenter_.post(Notification{WorkspaceNotification::didDeactivateApplication,
                                               known(*before.active)});
        }
        if (after.active) {
            workspaceCenter_.post(Notification{WorkspaceNotification::didActivateApplication,
                                               runningApplication(*after.active)});
        }
    }
    for (ProcessIdentifier pid : before.processes) {
        if (!after.processes.contains(pid)) {
            std::optional<RunningApplication> gone = known(pid);
            gone->isTerminated = true;
            gone->isActive = false;
            workspaceCenter_.post(
                Notification{WorkspaceNotification::didTerminateApplication, gone});
        }
    }
}

}  // namespace vorsett
