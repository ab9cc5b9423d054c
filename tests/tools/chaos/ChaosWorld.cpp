// One random life of the whole switcher on the simulated desktop: the world
// it starts from and what each step does to the desktop or to the switcher.

#include <algorithm>
#include <limits>

#include "ChaosWorld.h"
#include "platform/FaultInjection.h"
#include "platform/KeyEvent.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "switching/SwitchModel.h"

namespace vorsett::chaos {
namespace {

using test::cmd;
using test::shift;
using Type = KeyEvent::Type;

constexpr std::uint16_t sKey = 1, escapeKey = 53, returnKey = 36, leftKey = 123, rightKey = 124,
                        downKey = 125, upKey = 126;
// Bounds that keep a life's desktop the size of a real one.
constexpr std::size_t maximumApplications = 8;
constexpr std::size_t maximumWindowsPerApplication = 6;
// How long a settling step lets virtual time run.
constexpr double settleSeconds = 3;
// The shortest time an element's answer is waited for.
constexpr double answerTimeOut = 0.004;
// An awake machine goes to sleep (or locks, or turns its displays off) at one in
// `restChance` of those steps, and the user comes back to it at every other settling
// step, so that most of a life is lived awake, where every check applies, while it still
// sleeps and locks a few dozen times.
constexpr std::uint32_t restChance = 4;

const std::vector<std::string>& words() {
    static const std::vector<std::string> list{
        "Inbox",
        "Report",
        "notes.txt",
        "Résumé",
        "日本語のメモ",
        "Build 42",
        "Untitled",
        "a",
        "Q3 Plan — draft",
        "Ünïcödé",
        "Terminal",
        "Download (3)",
        "Chat",
        "🙂 Party",
        "Very long title that goes on and on past the width of any row in the overlay list"};
    return list;
}

std::string titleFrom(std::uint32_t value) {
    const auto& list = words();
    std::string title = list[value % list.size()];
    if ((value >> 8) % 3 == 0) {
        title += " " + std::to_string((value >> 12) % 100);
    }
    return title;
}

}  // namespace

ChaosWorld::ChaosWorld() {
    // The settings live in a file, as the program's do, so that every
    // change is written through and can be read back.
    defaults = UserDefaults::suite(UserDefaults::standardDomainName, folder_.path() / "config");
    appSettings = std::make_shared<AppSettings>(defaults);
    for (int i = 0; i < 3; ++i) {
        const ProcessIdentifier process = launchApplication();
        desktop->openWindow(process, windowSpec(static_cast<std::uint32_t>(i * 7919)));
        desktop->activate(process);
        desktop->focus(desktop->windowsOf(process).back());
        run();
    }
    startSwitcher();
}

void ChaosWorld::apply(const Step& step) {
    if (isUserInput(step.kind)) {
        coverage.typedSteps += 1;
        if (asleep_ || locked_) {
            // Nobody types into a locked or sleeping machine's switcher; an
            // overlay already open when it locks stays in the life.
            coverage.droppedTypedSteps += 1;
            return;
        }
        if (displaysAsleep_) {
            // A key press wakes dark displays before it reaches anything.
            desktop->wakeDisplays();
            displaysAsleep_ = false;
            run();
            upset();
        }
    }
    const bool hadSession = controller->hasSession();
    noteOpeningInput(step, hadSession);
    noteCommitExpectation(step);
    expectedQuickSwitch_.reset();
    switch (step.kind) {
        case StepKind::launch:
            if (alive_.size() < maximumApplications) {
                const ProcessIdentifier process = launchApplication();
                if (step.b % 2 == 0) {
                    openedAt_[desktop->openWindow(process, windowSpec(step.b))] = runtime->uptime();
                }
            }
            break;
        case StepKind::quit:
            if (auto process = pickProcess(step.a)) {
                for (WindowNumber window : desktop->windowsOf(*process)) {
                    close(window);
                    if (step.b % 2 == 0) {
                        run();
                    }
                }
                end(*process);
            }
            break;
        case StepKind::crash:
            if (auto process = pickProcess(step.a)) {
                end(*process);
            }
            break;
        case StepKind::hang:
            if (auto process = pickProcess(step.a)) {
                desktop->setUnresponsive(*process, true);
                hung_.insert(*process);
            }
            break;
        case StepKind::recover:
            if (!hung_.empty()) {
                auto at = std::next(hung_.begin(), static_cast<long>(step.a % hung_.size()));
                desktop->setUnresponsive(*at, false);
                hung_.erase(at);
                upset();
            }
            break;
        case StepKind::slowAnswers:
            if (auto process = pickProcess(step.a)) {
                // Slow answers within the tracker's time-outs, or answers that
                // come too late to count, which is an application timing out.
                const double latency = step.b % 2 == 0     ? 0.0
                                       : (step.b >> 1) % 2 ? 0.001 * (step.b % 5)
                                                           : 0.06 + 0.01 * (step.b % 10);
                desktop->setLatency(*process, latency);
                if (latency > answerTimeOut) {
                    timingOut_.insert(*process);
                } else {
                    timingOut_.erase(*process);
                }
                upset();
            }
            break;
        case StepKind::failAnswers:
            if (auto process = pickProcess(step.a)) {
                const bool fails = step.b % 3 == 0;
                desktop->failRequests(*process, fails ? AXError::cannotComplete : AXError::success);
                if (fails) {
                    failing_.insert(*process);
                } else {
                    failing_.erase(*process);
                }
                upset();
            }
            break;
        case StepKind::openWindow:
            if (auto process = pickProcess(step.a)) {
                if (desktop->windowsOf(*process).size() < maximumWindowsPerApplication) {
                    const WindowNumber window = desktop->openWindow(*process, windowSpec(step.b));
                    openedAt_[window] = runtime->uptime();
                    if (step.b % 4 == 0) {
                        desktop->focus(window);
                    }
                }
            }
            break;
        case StepKind::closeWindow:
            if (auto window = pickWindow(step.a, step.b)) {
                close(*window);
            }
            break;
        case StepKind::retitle:
            if (auto window = pickWindow(step.a, step.b)) {
                titleChangedAt_[*window] = runtime->uptime();
                desktop->setTitle(*window, titleFrom(step.b >> 4));
            }
            break;
        case StepKind::move:
            if (auto window = pickWindow(step.a, step.b)) {
                unsettleTabs(*window);
                desktop->moveWindow(*window,
                                    Point{static_cast<double>(step.b % 1700) - 200,
                                          static_cast<double>((step.b >> 11) % 1100) - 100});
            }
            break;
        case StepKind::minimize:
            if (auto window = pickWindow(step.a, step.b)) {
                unsettleTabs(*window);
                desktop->minimize(*window);
            }
            break;
        case StepKind::restore:
            if (auto window = pickWindow(step.a, step.b)) {
                unsettleTabs(*window);
                desktop->deminimize(*window);
            }
            break;
        case StepKind::changeSpace:
            if (auto window = pickWindow(step.a, step.b)) {
                unsettleTabs(*window);
                desktop->moveToSpace(*window, 1 + static_cast<int>((step.b >> 8) % 3));
            }
            break;
        case StepKind::switchSpace:
            desktop->switchToSpace(1 + static_cast<int>(step.a % 3));
            break;
        case StepKind::focusWindow:
            if (auto window = pickWindow(step.a, step.b)) {
                desktop->focus(*window);
            }
            break;
        case StepKind::addTabs:
            if (auto window = pickWindow(step.a, step.b); window && !tabbed_.count(*window)) {
                std::vector<std::string> titles;
                for (std::uint32_t i = 0; i < 2 + (step.b >> 8) % 3; ++i) {
                    titles.push_back(titleFrom(step.b + i * 37));
                }
                if ((step.b >> 16) % 2 == 0) {
                    const std::vector<WindowNumber> tabs = desktop->makeNativeTabs(*window, titles);
                    for (WindowNumber tab : tabs) {
                        tabbed_.insert(tab);
                        nativeTabs_[tab] = tabs;
                        tabsAddedAt_[tab] = runtime->uptime();
                    }
                } else {
                    desktop->addInWindowTabs(*window, titles);
                    tabbed_.insert(*window);
                }
                tabsAddedAt_[*window] = runtime->uptime();
            }
            break;
        case StepKind::selectTab:
            if (!tabbed_.empty()) {
                auto at = std::next(tabbed_.begin(), static_cast<long>(step.a % tabbed_.size()));
                desktop->selectTab(*at, step.b % 4);
            }
            break;
        case StepKind::disableTap:
            desktop->keyboard().disableTaps(step.a % 2 == 0 ? EventTapType::tapDisabledByTimeout
                                                            : EventTapType::tapDisabledByUserInput);
            break;
        case StepKind::sleepOrWake:
            if (asleep_ || step.a % restChance == 0) {
                asleep_ ? desktop->wakeSystem() : desktop->sleepSystem();
                asleep_ = !asleep_;
                upset();
            }
            break;
        case StepKind::lockOrUnlock:
            if (locked_ || step.a % restChance == 0) {
                locked_ ? desktop->unlockScreen() : desktop->lockScreen();
                locked_ = !locked_;
                upset();
            }
            break;
        case StepKind::displaysSleepOrWake:
            if (displaysAsleep_ || step.a % restChance == 0) {
                displaysAsleep_ ? desktop->wakeDisplays() : desktop->sleepDisplays();
                displaysAsleep_ = !displaysAsleep_;
                upset();
            }
            break;
        case StepKind::pressShortcut:
            hold(cmd);
            press(tabKey);
            break;
        case StepKind::pressReverse:
            hold(cmd | shift);
            press(tabKey);
            hold(cmd);
            break;
        case StepKind::tabOn:
            if (held_ != 0) {
                press(tabKey);
            }
            break;
        case StepKind::arrowKey: {
            static constexpr std::uint16_t arrows[] = {leftKey, rightKey, downKey, upKey};
            press(arrows[step.a % 4]);
            break;
        }
        case StepKind::releaseModifiers:
            hold(0);
            break;
        case StepKind::escape:
            press(escapeKey);
            break;
        case StepKind::returnKey:
            press(returnKey);
            break;
        case StepKind::searchKey:
            if (held_ != 0) {
                press(sKey);
            }
            break;
        case StepKind::typeSearch:
            if (const SwitchSession* session = controller->session();
                session && session->isSearching()) {
                std::string query = titleFrom(step.a);
                query.resize(std::min<std::size_t>(query.size(), step.b % 6));
                controller->searchTextDidChange(query);
            }
            break;
        case StepKind::hover:
            if (controller->sessionTargetCount() > 0) {
                if (step.b % 5 == 0) {
                    controller->setHoveredIndex(std::nullopt);
                } else {
                    controller->setHoveredIndex(
                        static_cast<std::int64_t>(step.a % controller->sessionTargetCount()));
                }
            }
            break;
        case StepKind::click:
            if (controller->sessionTargetCount() > 0) {
                controller->selectTarget(
                    static_cast<int>(step.a % controller->sessionTargetCount()));
                expectCommitOfHighlightedRow();
                controller->commitSelection();
            }
            break;
        case StepKind::quickSwitch:
            if (held_ == 0) {
                noteQuickSwitchExpectation();
                hold(cmd);
                press(tabKey);
                hold(0);
            }
            break;
        case StepKind::changeSetting:
            changeSetting(step.a, step.b);
            break;
        case StepKind::wait:
            runtime->advance(0.01 * (step.a % 120));
            break;
        case StepKind::settle:
            if ((asleep_ || locked_ || displaysAsleep_) && step.b % 2 == 0) {
                comeBack();
            }
            runtime->advance(settleSeconds);
            activationUnconfirmed_ = false;
            break;
    }
    run();
    noteFocus();
    noteLog();
    noteOverlay(hadSession);
}

// The user comes back to a machine left asleep, locked or dark, and wakes it.
void ChaosWorld::comeBack() {
    if (asleep_) {
        desktop->wakeSystem();
        asleep_ = false;
    }
    if (displaysAsleep_) {
        desktop->wakeDisplays();
        displaysAsleep_ = false;
    }
    if (locked_) {
        desktop->unlockScreen();
        locked_ = false;
    }
    run();
    upset();
}

bool ChaosWorld::isUserInput(StepKind kind) {
    switch (kind) {
        case StepKind::pressShortcut:
        case StepKind::pressReverse:
        case StepKind::tabOn:
        case StepKind::arrowKey:
        case StepKind::releaseModifiers:
        case StepKind::escape:
        case StepKind::returnKey:
        case StepKind::searchKey:
        case StepKind::typeSearch:
        case StepKind::hover:
        case StepKind::click:
        case StepKind::quickSwitch:
            return true;
        default:
            return false;
    }
}

ProcessIdentifier ChaosWorld::launchApplication() {
    const int number = nextApplication_++;
    ApplicationSpec spec;
    spec.name = "Chaos" + std::to_string(number);
    spec.bundleIdentifier = "com.example.chaos" + std::to_string(number);
    const ProcessIdentifier process = desktop->launch(spec);
    alive_.push_back(process);
    bundles_[process] = *spec.bundleIdentifier;
    return process;
}

WindowSpec ChaosWorld::windowSpec(std::uint32_t value) const {
    WindowSpec spec;
    spec.title = titleFrom(value);
    spec.frame = Rect{static_cast<double>(value % 900), static_cast<double>((value >> 10) % 500),
                      200.0 + (value >> 5) % 900, 150.0 + (value >> 15) % 600};
    spec.space = desktop->activeSpace();
    return spec;
}

std::optional<ProcessIdentifier> ChaosWorld::pickProcess(std::uint32_t value) const {
    if (alive_.empty()) {
        return std::nullopt;
    }
    return alive_[value % alive_.size()];
}

std::optional<WindowNumber> ChaosWorld::pickWindow(std::uint32_t a, std::uint32_t b) const {
    auto process = pickProcess(a);
    if (!process) {
        return std::nullopt;
    }
    const std::vector<WindowNumber> windows = desktop->windowsOf(*process);
    if (windows.empty()) {
        return std::nullopt;
    }
    return windows[b % windows.size()];
}

// A native tab moved, minimized or sent to another desktop on its own may leave its set,
// as the window list then shows it; its set's count is no longer told.
void ChaosWorld::unsettleTabs(WindowNumber window) {
    if (auto set = nativeTabs_.find(window); set != nativeTabs_.end()) {
        for (WindowNumber tab : std::vector<WindowNumber>(set->second)) {
            tabsAddedAt_[tab] = std::numeric_limits<double>::infinity();
        }
    }
}

void ChaosWorld::close(WindowNumber window) {
    closedAt_[window] = runtime->uptime();
    if (const std::optional<ProcessIdentifier> owner = ownerOf(window)) {
        lastClosedAt_[*owner] = runtime->uptime();
    }
    desktop->closeWindow(window);
}

void ChaosWorld::end(ProcessIdentifier process) {
    for (WindowNumber window : desktop->windowsOf(process)) {
        closedAt_[window] = runtime->uptime();
    }
    desktop->terminate(process);
    alive_.erase(std::find(alive_.begin(), alive_.end(), process));
    hung_.erase(process);
    failing_.erase(process);
    timingOut_.erase(process);
}

void ChaosWorld::hold(std::uint64_t flags) {
    held_ = flags;
    post(Type::flagsChanged, 0, flags);
}

void ChaosWorld::press(std::uint16_t key) {
    post(Type::keyDown, key, held_);
    post(Type::keyUp, key, held_);
}

void ChaosWorld::changeSetting(std::uint32_t a, std::uint32_t b) {
    foldingRead_ = false;
    switch (a % 4) {
        case 0:
            appSettings->setDisplayVisibility(static_cast<AppSettings::DisplayVisibility>(b % 4));
            break;
        case 1: {
            OverlayGeometry geometry;
            if (b % 2) {
                geometry.listWidth = 300.0 + b % 500;
            }
            if ((b >> 1) % 2) {
                geometry.rowCount = static_cast<std::int64_t>(3 + (b >> 2) % 20);
            }
            if ((b >> 7) % 2) {
                geometry.verticalOffset = static_cast<double>((b >> 8) % 200) / 100.0 - 1.0;
            }
            appSettings->setOverlayGeometry(geometry);
            break;
        }
        case 2:
            if (auto process = pickProcess(b)) {
                appSettings->setApplicationGrouped(
                    AppSettings::CollapsedApplication{bundles_.at(*process), "Chaos", std::nullopt},
                    (b >> 8) % 2 == 0);
            }
            break;
        default:
            if (auto process = pickProcess(b)) {
                appSettings->setEligibleWindowTabPresentation(
                    (b >> 8) % 2 ? EligibleWindowTabPresentation::nested
                                 : EligibleWindowTabPresentation::separate,
                    bundles_.at(*process));
            }
            break;
    }
}

LifeResult live(const std::vector<Step>& steps, std::size_t checkFrom) {
    LifeResult result;
    ChaosWorld world;
    if (!world.started) {
        result.failure = Failure{0, "start", "the shortcut interceptor did not start"};
        return result;
    }
    for (std::size_t index = 0; index < steps.size(); ++index) {
        world.apply(steps[index]);
        if (index < checkFrom) {
            continue;
        }
        if (auto broken = world.check(steps[index])) {
            result.failure = Failure{index, broken->first, broken->second};
            break;
        }
    }
    result.settledChecks = world.settledChecks;
    result.coverage = world.coverage;
    result.digest = world.digest;
    return result;
}

const std::vector<Mutant>& mutants() {
    static const std::vector<Mutant> list{
        {"the recency order ignores focus",
         static_cast<unsigned>(InjectedFault::recencyIgnoresFocus),
         {"recency-focus"}},
        {"a commit takes the first row",
         static_cast<unsigned>(InjectedFault::commitFirstRow),
         {"commit-highlighted"}},
        // Rows that ignore the inventory keep the titles they opened with, which the title
        // check can see first.
        {"an open session ignores the inventory",
         static_cast<unsigned>(InjectedFault::sessionIgnoresInventory),
         {"session-inventory", "session-title", "rows-missing", "rows-closed"}},
        {"a quick switch goes to the third most recent window",
         static_cast<unsigned>(InjectedFault::quickSwitchSkipsOne),
         {"quick-switch"}},
        {"a window keeps the title it was first seen with",
         static_cast<unsigned>(InjectedFault::titleKeptFromFirstSight),
         {"inventory-title", "session-title"}},
        {"the first selection stays in the front row when it holds the two most recent windows",
         static_cast<unsigned>(InjectedFault::firstSelectionRepeatsRow),
         {"rows-first-selection"}},
        {"an open overlay takes the new recency order",
         static_cast<unsigned>(InjectedFault::openListFollowsRecency),
         {"rows-order"}},
        {"a search ranks a word's start as a match inside it",
         static_cast<unsigned>(InjectedFault::searchPrefixAsInside),
         {"search-ranks"}},
        {"the overlay hides the row numbers",
         static_cast<unsigned>(InjectedFault::rowNumbersHidden),
         {"rows-numbers"}},
        {"an open overlay leaves out windows that came since it opened",
         static_cast<unsigned>(InjectedFault::openListDropsNewWindows),
         {"rows-missing", "session-inventory"}},
        {"a move of the selection goes two rows",
         static_cast<unsigned>(InjectedFault::moveGoesTwoRows),
         {"rows-first-selection"}},
    };
    return list;
}

bool canInjectFaults() {
#ifdef VORSETT_FAULT_INJECTION
    return true;
#else
    return false;
#endif
}

LifeResult liveWithFault(const std::vector<Step>& steps, unsigned fault) {
    injectedFaults().store(fault);
    LifeResult result = live(steps);
    injectedFaults().store(0);
    return result;
}

}  // namespace vorsett::chaos
