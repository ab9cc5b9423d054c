// The checks of what a user relies on, made after each step of a life, and what they
// remember of the life to make them.

#include <algorithm>
#include <filesystem>
#include <set>
#include <tuple>

#include "ChaosWorld.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "switching/SwitchModel.h"

namespace vorsett::chaos {
namespace {

// Seconds after waking, unlocking or an application's recovery before the
// inventory must have caught up with the desktop.
constexpr double catchUpSeconds = 6;
// How long a background tab's closing may go unseen: nothing reports it, so it
// waits for the application's next full read, which an index trusted for a minute
// and a refresh at most a minute away can put off for two.
constexpr double closedTabLagSeconds = 125;
// How long a changed title may lag: its notice asks for a refresh a fifth of a
// second later, which reads the application again, or, when the application was
// read for a rename less than a second before, a second after that reading.
constexpr double titleLagSeconds = 2;
// How long after the tracker's first good read of an application that had failed its
// refresh has published what it read.
constexpr double trackerRecoveryGrace = 2;

}  // namespace

// A release or Return commits the row highlighted when it comes; a click, the row
// clicked, which the step highlights first.
void ChaosWorld::noteCommitExpectation(const Step& step) {
    expectedCommit_.reset();
    if (step.kind == StepKind::releaseModifiers || step.kind == StepKind::returnKey) {
        expectCommitOfHighlightedRow();
    }
}

void ChaosWorld::expectCommitOfHighlightedRow() {
    expectedCommit_.reset();
    const SwitchSession* session = controller->session();
    if (!session) {
        return;
    }
    ExpectedCommit expected{records.size(), std::nullopt};
    if (std::optional<SwitchTarget> target = session->highlightedTarget()) {
        if (const WindowModel* window = targetWindow(*target)) {
            expected.window = window->hostIdentity();
        }
    }
    expectedCommit_ = expected;
}

// A quick Alt-Tab goes back to the window the user was on before the one they are on,
// which is second in the recency order (the recency checks hold the order to the user's
// focus). Where the rows do not follow that order one window to a row (an application
// grouped into one row, a window with tabs) the switch goes by the rows instead, and
// nothing is expected here.
void ChaosWorld::noteQuickSwitchExpectation() {
    if (!quiet() || controller->hasSession() || activationUnconfirmed_ || focusHistory_.empty()) {
        return;
    }
    const std::optional<ProcessIdentifier> front = desktop->frontmostProcess();
    const std::optional<WindowNumber> current =
        front ? desktop->focusedWindow(*front) : std::nullopt;
    if (!current || *current != focusHistory_.front() || !readable(*front)) {
        return;
    }
    std::vector<const WindowModel*> hosts;
    const std::vector<WindowModel> order = store->orderedWindows();
    for (const WindowModel& window : order) {
        const WindowNumber host = window.hostIdentity().windowIdentifier;
        if (host != 0 && std::none_of(hosts.begin(), hosts.end(), [host](const WindowModel* w) {
                return w->hostIdentity().windowIdentifier == host;
            })) {
            hosts.push_back(&window);
        }
        if (hosts.size() == 2) {
            break;
        }
    }
    if (hosts.size() < 2 || hosts[0]->hostIdentity().windowIdentifier != *current) {
        return;
    }
    // A window the inventory has yet to learn of takes its place in the order when the
    // switch's own look at the desktop finds it, which may be ahead of the one expected.
    std::set<WindowNumber> listed;
    for (const WindowModel& window : order) {
        listed.insert(window.hostIdentity().windowIdentifier);
        listed.insert(window.captureWindowIdentifier);
    }
    for (ProcessIdentifier process : alive_) {
        for (WindowNumber number : desktop->windowsOf(process)) {
            if (!tabbed_.count(number) && !listed.count(number)) {
                return;
            }
        }
    }
    const std::set<std::string> grouped = appSettings->groupedApplicationBundleIdentifiers();
    for (const WindowModel* window : hosts) {
        const WindowIdentity host = window->hostIdentity();
        if (tabbed_.count(host.windowIdentifier) || window->containerIdentity ||
            window->destinationKind != WindowDestinationKind::window ||
            !readable(host.processIdentifier) ||
            !windowExists(host.processIdentifier, host.windowIdentifier) ||
            (window->applicationBundleIdentifier &&
             grouped.count(*window->applicationBundleIdentifier))) {
            return;
        }
    }
    expectedQuickSwitch_ =
        ExpectedQuickSwitch{records.size(), *current, hosts[1]->hostIdentity().windowIdentifier};
}

// What the user focused last, as the desktop has it after each step.
void ChaosWorld::noteFocus() {
    std::optional<WindowNumber> focused;
    if (auto front = desktop->frontmostProcess()) {
        focused = desktop->focusedWindow(*front);
    }
    if (!focused || (!focusHistory_.empty() && focusHistory_.front() == *focused)) {
        return;
    }
    std::erase(focusHistory_, *focused);
    // An application that does not answer cannot tell which of its windows it focused:
    // where that window stands among the others is then not known until it is focused
    // again.
    if (const std::optional<ProcessIdentifier> owner = ownerOf(*focused);
        owner && readable(*owner)) {
        focusHistory_.insert(focusHistory_.begin(), *focused);
    }
}

void ChaosWorld::noteLog() {
    static const std::string failed = "Accessibility window query failed in pid ";
    static const std::string recovered = "Accessibility window query recovered in pid ";
    for (const std::string& message : log.messages("Switch")) {
        if (message.starts_with("Activation unconfirmed") ||
            message.starts_with("Activation failed")) {
            activationUnconfirmed_ = true;
        }
    }
    for (const std::string& message : log.messages("WindowTracker")) {
        if (message.starts_with(failed)) {
            trackerSeesFailure_.insert(std::stoi(message.substr(failed.size())));
        } else if (message.starts_with(recovered)) {
            const ProcessIdentifier process = std::stoi(message.substr(recovered.size()));
            trackerSeesFailure_.erase(process);
            trackerRecoveredAt_[process] = runtime->uptime();
        }
    }
    // Everything else the life logs is of no use here, and would pile up over a life.
    log.clear();
}

ChaosWorld::Broken ChaosWorld::check(const Step& step) {
    readFolding();
    if (auto broken = checkRecency()) {
        return broken;
    }
    if (auto broken = checkCommit()) {
        return broken;
    }
    if (auto broken = checkQuickSwitch()) {
        return broken;
    }
    // Right after each step, not only once things settled: a quick Alt-Tab made at once
    // goes by the order as it is then.
    if (auto broken = checkRecencyFollowsFocus()) {
        return broken;
    }
    if (auto broken = checkRows()) {
        return broken;
    }
    if (step.kind == StepKind::changeSetting) {
        if (auto broken = checkSettingsOnDisk()) {
            return broken;
        }
    }
    if (step.kind != StepKind::settle) {
        return std::nullopt;
    }
    coverage.settles += 1;
    if (!asleep_ && !locked_ && !displaysAsleep_) {
        coverage.awakeSettles += 1;
    }
    settledChecks += 1;
    if (auto broken = checkSessionAndOverlay()) {
        return broken;
    }
    if (auto broken = checkSessionTargets()) {
        return broken;
    }
    if (auto broken = checkSelection()) {
        return broken;
    }
    if (auto broken = checkSessionTitles()) {
        return broken;
    }
    if (auto broken = checkInventory()) {
        return broken;
    }
    if (auto broken = checkSearch(step)) {
        return broken;
    }
    noteDigest();
    return std::nullopt;
}

// Awake, unlocked and long enough since the last upset for the inventory
// to have caught up with the desktop.
bool ChaosWorld::quiet() const {
    return !asleep_ && !locked_ && !displaysAsleep_ &&
           runtime->uptime() - lastUpset_ >= catchUpSeconds;
}

bool ChaosWorld::answers(ProcessIdentifier process) const {
    return !hung_.count(process) && !failing_.count(process) && !timingOut_.count(process);
}

// The application answers, and the tracker, if it saw it fail, has read it again a moment
// ago: only then can the inventory be right about it. (A failing application is asked again
// after a back-off that grows with the failures; from its first good answer on, the tracker
// must keep up with it.)
bool ChaosWorld::readable(ProcessIdentifier process) const {
    if (!answers(process) || trackerSeesFailure_.count(process)) {
        return false;
    }
    auto recovered = trackerRecoveredAt_.find(process);
    return recovered == trackerRecoveredAt_.end() ||
           runtime->uptime() - recovered->second >= trackerRecoveryGrace;
}

// Whether the window was a tab that closed a short while ago. Tabs in the background
// have no element of their own, so nothing reports their closing: the tracker learns of
// it at its next full read of the application, up to a minute later.
bool ChaosWorld::recentlyClosedTab(WindowNumber window) const {
    auto closed = closedAt_.find(window);
    return tabbed_.count(window) && closed != closedAt_.end() &&
           runtime->uptime() - closed->second < closedTabLagSeconds;
}

// Whether the window's title may still lag behind the desktop's.
bool ChaosWorld::titleMayLag(WindowNumber window) const {
    auto changed = titleChangedAt_.find(window);
    return changed != titleChangedAt_.end() &&
           runtime->uptime() - changed->second < titleLagSeconds;
}

bool ChaosWorld::windowExists(std::int32_t process, std::uint32_t window) const {
    if (std::find(alive_.begin(), alive_.end(), process) == alive_.end()) {
        return false;
    }
    const std::vector<WindowNumber> windows = desktop->windowsOf(process);
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

// The living application that has the window.
std::optional<ProcessIdentifier> ChaosWorld::ownerOf(WindowNumber window) const {
    for (ProcessIdentifier process : alive_) {
        const std::vector<WindowNumber> windows = desktop->windowsOf(process);
        if (std::find(windows.begin(), windows.end(), window) != windows.end()) {
            return process;
        }
    }
    return std::nullopt;
}

// What the tracker is doing, for a failure's report.
std::string ChaosWorld::trackerState() const {
    auto& self = const_cast<ChaosWorld&>(*this);
    std::string state = " [at " + std::to_string(runtime->uptime()) + ", tracker:";
    state += self.refreshesSuspended() ? " refreshes suspended" : " refreshing freely";
    state += self.isRefreshing() ? ", a refresh under way" : ", no refresh under way";
    if (auto until = self.wakeRecoveryUntil()) {
        state += ", recovering from a wake until " + std::to_string(*until - runtime->uptime()) +
                 " s from now";
    }
    if (auto armed = self.read(WindowTrackerTestApi::scheduledDeadline)) {
        state += ", next slice due " + std::to_string(*armed - runtime->uptime()) + " s from now";
    } else {
        state += ", no slice due";
    }
    return state + "]";
}

// The recency order lists every tracked window once.
ChaosWorld::Broken ChaosWorld::checkRecency() const {
    std::set<std::tuple<std::int32_t, std::uint32_t, std::uint64_t, bool>> seen;
    for (const WindowModel& window : store->orderedWindows()) {
        const auto key =
            std::make_tuple(window.identity.processIdentifier, window.identity.windowIdentifier,
                            window.identity.accessibilityIdentifier.value_or(0),
                            window.identity.accessibilityIdentifier.has_value());
        if (!seen.insert(key).second) {
            return std::make_pair(std::string("recency-once"),
                                  "window " + std::to_string(window.identity.windowIdentifier) +
                                      " \"" + window.title + "\" is listed twice");
        }
    }
    return std::nullopt;
}

// The window the user is on heads the recency order, and the one they were on before it
// comes after it: what a quick Alt-Tab goes back to. (Tabs are left out: activating a tab
// brings its window's other tabs forward with it.)
ChaosWorld::Broken ChaosWorld::checkRecencyFollowsFocus() {
    if (!quiet() || controller->hasSession() || focusHistory_.empty() || activationUnconfirmed_) {
        return std::nullopt;
    }
    const std::optional<ProcessIdentifier> front = desktop->frontmostProcess();
    const std::optional<WindowNumber> current =
        front ? desktop->focusedWindow(*front) : std::nullopt;
    if (!current || *current != focusHistory_.front() || tabbed_.count(*current) ||
        !readable(*front)) {
        return std::nullopt;
    }
    std::vector<WindowNumber> expected{*current};
    for (auto it = std::next(focusHistory_.begin()); it != focusHistory_.end(); ++it) {
        const std::optional<ProcessIdentifier> process = ownerOf(*it);
        if (process && readable(*process) && !tabbed_.count(*it) && windowExists(*process, *it)) {
            expected.push_back(*it);
            break;
        }
    }
    std::vector<WindowNumber> order;
    for (const WindowModel& window : store->orderedWindows()) {
        const WindowNumber host = window.hostIdentity().windowIdentifier;
        if (std::find(expected.begin(), expected.end(), host) != expected.end() &&
            std::find(order.begin(), order.end(), host) == order.end()) {
            order.push_back(host);
        }
    }
    if (order.size() < expected.size()) {
        return std::nullopt;  // not listed yet: the inventory checks say why
    }
    coverage.recencyChecked += 1;
    if (order != expected) {
        const auto name = [this](WindowNumber window) {
            return std::to_string(window) + " \"" + desktop->title(window) + "\"";
        };
        return std::make_pair(
            std::string("recency-focus"),
            "the user is on window " + name(expected.front()) +
                (expected.size() > 1 ? ", and was on " + name(expected[1]) + " before it"
                                     : std::string()) +
                ", but the recency order puts " + name(order.front()) + " first");
    }
    return std::nullopt;
}

// A switch goes to the row that was highlighted when the user let go.
ChaosWorld::Broken ChaosWorld::checkCommit() {
    if (!expectedCommit_ || records.size() <= expectedCommit_->recordsBefore) {
        return std::nullopt;
    }
    const ExpectedCommit expected = *expectedCommit_;
    expectedCommit_.reset();
    // A tab's window shows the tab it is asked for through its own host, which the
    // desktop may report instead.
    if (!expected.window || expected.window->windowIdentifier == 0 ||
        tabbed_.count(expected.window->windowIdentifier) ||
        !readable(expected.window->processIdentifier) ||
        !windowExists(expected.window->processIdentifier, expected.window->windowIdentifier)) {
        return std::nullopt;
    }
    coverage.commitsChecked += 1;
    const std::optional<ProcessIdentifier> front = desktop->frontmostProcess();
    const std::optional<WindowNumber> focused =
        front ? desktop->focusedWindow(*front) : std::nullopt;
    if (focused != expected.window->windowIdentifier) {
        return std::make_pair(std::string("commit-highlighted"),
                              "the switch went to window " +
                                  (focused ? std::to_string(*focused) : "none") +
                                  ", but the highlighted row was window " +
                                  std::to_string(expected.window->windowIdentifier) + " \"" +
                                  desktop->title(expected.window->windowIdentifier) + "\"");
    }
    return std::nullopt;
}

// A quick Alt-Tab goes to the window the user was on before.
ChaosWorld::Broken ChaosWorld::checkQuickSwitch() {
    if (!expectedQuickSwitch_ || records.size() <= expectedQuickSwitch_->recordsBefore ||
        activationUnconfirmed_) {
        return std::nullopt;
    }
    const ExpectedQuickSwitch expected = *expectedQuickSwitch_;
    expectedQuickSwitch_.reset();
    const std::optional<ProcessIdentifier> owner = ownerOf(expected.to);
    if (!owner || !readable(*owner)) {
        return std::nullopt;
    }
    coverage.quickSwitchesChecked += 1;
    const std::optional<ProcessIdentifier> front = desktop->frontmostProcess();
    const std::optional<WindowNumber> focused =
        front ? desktop->focusedWindow(*front) : std::nullopt;
    if (focused != expected.to) {
        const auto name = [this](WindowNumber window) {
            return std::to_string(window) + " \"" + desktop->title(window) + "\"";
        };
        return std::make_pair(std::string("quick-switch"),
                              "a quick switch from window " + name(expected.from) +
                                  " went to window " +
                                  (focused ? name(*focused) : std::string("none")) +
                                  ", but the user was on window " + name(expected.to) + " before");
    }
    return std::nullopt;
}

// Once the desktop is quiet, an open session's rows are the inventory's windows: none
// that the inventory no longer holds, and, listing everything, every application with
// windows in the inventory has its rows. (Applications are compared rather than windows:
// how an application's windows fold into rows depends on settings the session read when
// it opened.)
ChaosWorld::Broken ChaosWorld::checkSessionTargets() {
    const SwitchSession* session = controller->session();
    if (!session || !quiet()) {
        return std::nullopt;
    }
    coverage.sessionsChecked += 1;
    const std::vector<WindowModel> inventory = store->orderedWindows();
    std::set<std::pair<std::int32_t, std::uint32_t>> held;
    for (const WindowModel& window : inventory) {
        held.insert({window.identity.processIdentifier, window.identity.windowIdentifier});
    }
    std::set<std::int32_t> shownProcesses;
    for (const SwitchTarget& target : session->targets()) {
        if (const ApplicationTarget* application = targetApplication(target)) {
            if (application->application.processIdentifier) {
                shownProcesses.insert(*application->application.processIdentifier);
            }
            continue;
        }
        const WindowModel* window = targetWindow(target);
        if (!window) {
            continue;
        }
        shownProcesses.insert(window->identity.processIdentifier);
        if (!held.count({window->identity.processIdentifier, window->identity.windowIdentifier}) &&
            readable(window->identity.processIdentifier) &&
            !recentlyClosedTab(window->hostIdentity().windowIdentifier)) {
            return std::make_pair(std::string("session-inventory"),
                                  "the overlay lists window " +
                                      std::to_string(window->identity.windowIdentifier) + " \"" +
                                      window->title + "\", which the inventory no longer holds");
        }
    }
    if (!session->scope().isRoot() || session->isSearching()) {
        return std::nullopt;
    }
    for (const WindowModel& window : inventory) {
        const std::int32_t process = window.identity.processIdentifier;
        if (readable(process) && !shownProcesses.count(process)) {
            return std::make_pair(std::string("session-inventory"),
                                  "the inventory holds window " +
                                      std::to_string(window.identity.windowIdentifier) + " \"" +
                                      window.title + "\" of process " + std::to_string(process) +
                                      ", which has no row in the overlay");
        }
    }
    return std::nullopt;
}

// No session without its overlay on screen, and no overlay without a session.
ChaosWorld::Broken ChaosWorld::checkSessionAndOverlay() const {
    const bool session = controller->hasSession();
    const bool visible = primary()->isVisible();
    if (session != visible) {
        return std::make_pair(std::string("session-overlay"),
                              std::string(session ? "a session outlives its overlay"
                                                  : "the overlay shows without a session"));
    }
    return std::nullopt;
}

// The selection and the hovered row name windows that still exist.
ChaosWorld::Broken ChaosWorld::checkSelection() const {
    const SwitchSession* session = controller->session();
    if (!session || !quiet()) {
        return std::nullopt;
    }
    for (const auto& target :
         {session->highlightedTarget(), session->resolvedHighlightedTarget()}) {
        if (!target) {
            continue;
        }
        if (const WindowModel* window = targetWindow(*target)) {
            const WindowIdentity host = window->hostIdentity();
            if (host.windowIdentifier != 0 && readable(host.processIdentifier) &&
                !windowExists(host.processIdentifier, host.windowIdentifier) &&
                !recentlyClosedTab(host.windowIdentifier)) {
                return std::make_pair(std::string("selection-gone"),
                                      "the selection names window " +
                                          std::to_string(host.windowIdentifier) + " \"" +
                                          window->title + "\", which is gone");
            }
        }
    }
    return std::nullopt;
}

// The overlay's rows show the windows' current titles, once a changed
// title has had time to reach the inventory.
ChaosWorld::Broken ChaosWorld::checkSessionTitles() const {
    const SwitchSession* session = controller->session();
    if (!session || !quiet()) {
        return std::nullopt;
    }
    for (const SwitchTarget& target : session->targets()) {
        const WindowModel* window = targetWindow(target);
        if (!window || window->destinationKind != WindowDestinationKind::window ||
            window->parentIdentity || tabbed_.count(window->identity.windowIdentifier) ||
            titleMayLag(window->identity.windowIdentifier) ||
            !readable(window->identity.processIdentifier) ||
            !windowExists(window->identity.processIdentifier, window->identity.windowIdentifier)) {
            continue;
        }
        const std::string shown = desktop->title(window->identity.windowIdentifier);
        if (window->title != shown) {
            return std::make_pair(std::string("session-title"),
                                  "the overlay lists window " +
                                      std::to_string(window->identity.windowIdentifier) + " as \"" +
                                      window->title + "\" but it is \"" + shown + "\"");
        }
    }
    return std::nullopt;
}

// Once the desktop is quiet, the inventory holds the windows of every
// answering application with their titles, and nothing else.
ChaosWorld::Broken ChaosWorld::checkInventory() const {
    if (!quiet() || controller->hasSession()) {
        return std::nullopt;
    }
    const std::vector<WindowModel> windows = store->orderedWindows();
    std::set<std::uint32_t> listed;
    for (const WindowModel& window : windows) {
        const WindowIdentity host = window.hostIdentity();
        listed.insert(host.windowIdentifier);
        listed.insert(window.captureWindowIdentifier);
        // An application that does not answer cannot confirm that its
        // window is gone, so the tracker may keep it; one that ended can.
        const bool answering = readable(host.processIdentifier);
        const bool ended =
            std::find(alive_.begin(), alive_.end(), host.processIdentifier) == alive_.end();
        if (host.windowIdentifier != 0 && (answering || ended) &&
            !windowExists(host.processIdentifier, host.windowIdentifier) &&
            !recentlyClosedTab(host.windowIdentifier)) {
            return std::make_pair(
                std::string("inventory-ghost"),
                "the inventory holds window " + std::to_string(host.windowIdentifier) + " \"" +
                    window.title + "\" of process " + std::to_string(host.processIdentifier) +
                    (ended ? " (ended)" : "") + ", which is gone" + trackerState());
        }
    }
    for (ProcessIdentifier process : alive_) {
        if (!readable(process)) {
            continue;
        }
        for (WindowNumber number : desktop->windowsOf(process)) {
            if (tabbed_.count(number)) {
                continue;
            }
            if (!listed.count(number)) {
                return std::make_pair(std::string("inventory-missing"),
                                      "window " + std::to_string(number) + " \"" +
                                          desktop->title(number) +
                                          "\" is missing from the inventory");
            }
            if (titleMayLag(number)) {
                continue;
            }
            for (const WindowModel& window : windows) {
                if (window.identity.windowIdentifier == number &&
                    window.destinationKind == WindowDestinationKind::window &&
                    window.title != desktop->title(number)) {
                    return std::make_pair(std::string("inventory-title"),
                                          "window " + std::to_string(number) + " is \"" +
                                              desktop->title(number) +
                                              "\" but the inventory says \"" + window.title + "\"");
                }
            }
        }
    }
    return std::nullopt;
}

// The settings file reads back, in a fresh store, as the values in force.
ChaosWorld::Broken ChaosWorld::checkSettingsOnDisk() {
    const auto file = defaults->filePath();
    if (!file) {
        return std::nullopt;
    }
    const std::filesystem::path copyFolder =
        folder_.path() / ("check-" + std::to_string(settingsChecks_++));
    std::filesystem::create_directories(copyFolder);
    if (std::filesystem::exists(*file)) {
        std::filesystem::copy_file(*file, copyFolder / file->filename());
    }
    auto reread = UserDefaults::suite(UserDefaults::standardDomainName, copyFolder);
    AppSettings decoded(reread);
    std::string difference;
    if (decoded.displayVisibility() != appSettings->displayVisibility()) {
        difference = "display visibility";
    } else if (!(decoded.overlayGeometry() == appSettings->overlayGeometry())) {
        difference = "overlay geometry";
    } else if (decoded.groupedApplicationBundleIdentifiers() !=
               appSettings->groupedApplicationBundleIdentifiers()) {
        difference = "grouped applications";
    }
    for (const auto& [process, bundle] : bundles_) {
        if (difference.empty() && decoded.eligibleWindowTabPresentation(bundle) !=
                                      appSettings->eligibleWindowTabPresentation(bundle)) {
            difference = "tab presentation of " + bundle;
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(copyFolder)) {
        if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
            difference = "the file was set aside as damaged";
        }
    }
    std::filesystem::remove_all(copyFolder);
    if (!difference.empty()) {
        return std::make_pair(std::string("settings-decode"),
                              "the settings on disk read back with another " + difference);
    }
    return std::nullopt;
}

void ChaosWorld::noteDigest() {
    auto mix = [this](const std::string& text) {
        for (unsigned char c : text) {
            digest = (digest ^ c) * 1099511628211ull;
        }
        digest = (digest ^ 0xff) * 1099511628211ull;
    };
    for (const WindowModel& window : store->orderedWindows()) {
        mix(window.title);
    }
    mix(std::to_string(controller->sessionSelectedIndex()));
    mix(focusedTitle().value_or("-"));
}

}  // namespace vorsett::chaos
