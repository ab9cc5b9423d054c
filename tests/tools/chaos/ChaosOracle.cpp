// The oracle of the rows: what an open overlay must list, in which order, with which
// numbers, selection and tab counts, and what a search must find, worked out from the
// desktop the life built and the inventory as it stood when the overlay opened rather
// than from the session's own indexes.

#include <algorithm>
#include <cctype>

#include "ChaosWorld.h"
#include "platform/UserDefaults.h"
#include "settings/AppSettings.h"
#include "switching/SwitchModel.h"

namespace vorsett::chaos {
namespace {

// How long after tabs were added their host's count may lag: the tracker reads a window's
// tabs at its next full read of the application.
constexpr double tabCountLagSeconds = 65;

// The words of a title as a search sees them, when it can be told without Unicode folding:
// runs of ASCII letters and digits, lower-cased. Nothing for a title with other letters
// (only the dash and the emoji of the life's titles are let through, as separators).
std::optional<std::vector<std::string>> asciiWords(std::string text) {
    for (const std::string separator : {"\u2014", "\U0001F642"}) {
        for (std::size_t at = text.find(separator); at != std::string::npos;
             at = text.find(separator)) {
            text.replace(at, separator.size(), " ");
        }
    }
    std::vector<std::string> words;
    std::string word;
    for (unsigned char c : text + " ") {
        if (c >= 0x80) {
            return std::nullopt;
        }
        if (std::isalnum(c)) {
            word += static_cast<char>(std::tolower(c));
        } else if (!word.empty()) {
            words.push_back(std::exchange(word, {}));
        }
    }
    return words;
}

// 0: a word is the query; 1: a word starts with it; 2: a word holds it; 3: not found.
int matchQuality(const std::string& query, const std::vector<std::string>& words) {
    int best = 3;
    for (const std::string& word : words) {
        best = std::min(best, word == query                   ? 0
                              : word.starts_with(query)       ? 1
                              : word.find(query) != word.npos ? 2
                                                              : 3);
    }
    return best;
}

// Seconds a window that opened or closed while the overlay was open may take to reach its
// rows: the inventory takes it in with its next refresh.
constexpr double openedLagSeconds = 6;

bool hiddenOrMinimized(const WindowModel& window) {
    return (window.state.rawValue & (WindowState::minimizedBit | WindowState::hiddenBit)) != 0;
}

std::string name(const WindowModel& window) {
    return std::to_string(window.identity.windowIdentifier) + " \"" + window.title + "\"";
}

}  // namespace

// The row that stands for a window: its application's one row when the application is
// grouped, a row of its own for a tab of an application whose tabs are listed apart, and
// otherwise the row of the physical window it is in (which the inventory tells for a
// native tab: it learns that windows are tabs of one at its next full read).
std::string ChaosWorld::rowKey(const WindowModel& window) const {
    const std::string bundle = window.applicationBundleIdentifier.value_or("");
    if (folding_.grouped.count(bundle)) {
        return "group " + bundle;
    }
    const WindowNumber number = window.identity.windowIdentifier;
    const bool tab =
        nativeTabs_.count(number) || window.destinationKind == WindowDestinationKind::nestedTab;
    if (tab && folding_.separateTabs.count(bundle)) {
        return "tab " + std::to_string(number) + ":" +
               std::to_string(window.identity.accessibilityIdentifier.value_or(0));
    }
    return "window " + std::to_string(window.hostIdentity().windowIdentifier);
}

// Reads the settings that decide how windows fold into rows, when the life has changed a
// setting since the last read (each read parses them).
void ChaosWorld::readFolding() {
    if (std::exchange(foldingRead_, true)) {
        return;
    }
    folding_.grouped = appSettings->groupedApplicationBundleIdentifiers();
    folding_.separateTabs.clear();
    // Read once for all applications: the life's applications have no presentation of
    // their own but the one it sets.
    for (const auto& [bundle, preferences] : appSettings->applicationPreferences()) {
        if (preferences.eligibleWindowTabPresentation.value_or(
                AppSettings::defaultEligibleWindowTabPresentation(bundle)) ==
            EligibleWindowTabPresentation::separate) {
            folding_.separateTabs.insert(bundle);
        }
    }
}

// Whether the window is a tab or has tabs: such rows are left out of the order, as the
// inventory folds tabs into their window only once it has read them.
bool ChaosWorld::isTabbed(const WindowModel& window) const {
    return tabbed_.count(window.identity.windowIdentifier) ||
           tabbed_.count(window.hostIdentity().windowIdentifier);
}

bool ChaosWorld::justClosed(WindowNumber window) const {
    auto closed = closedAt_.find(window);
    return closed != closedAt_.end() && runtime->uptime() - closed->second < openedLagSeconds;
}

bool ChaosWorld::justOpened(WindowNumber window) const {
    auto opened = openedAt_.find(window);
    return opened != openedAt_.end() && runtime->uptime() - opened->second < openedLagSeconds;
}

void ChaosWorld::noteOpeningInput(const Step& step, bool hadSession) {
    windowsBeforeStep_ = store->orderedWindowRecords();
    if (hadSession) {
        openingPresses_.clear();
        return;
    }
    const bool press = step.kind == StepKind::pressShortcut ||
                       step.kind == StepKind::pressReverse ||
                       (step.kind == StepKind::tabOn && held_ != 0);
    if (press && (openingPresses_.empty() || held_ == 0)) {
        openingPresses_.clear();
        openingPressesOnly_ = true;
        pressStartedOpening_ = true;
    }
    if (press) {
        openingPresses_.push_back(step.kind == StepKind::pressReverse ? SwitchDirection::backward
                                                                      : SwitchDirection::forward);
    } else if (step.kind != StepKind::wait && step.kind != StepKind::settle) {
        openingPressesOnly_ = false;
    }
}

void ChaosWorld::noteOverlay(bool hadSession) {
    if (held_ == 0 && !controller->hasSession()) {
        openingPresses_.clear();
    }
    if (std::exchange(pressStartedOpening_, false)) {
        windowsAtPress_ = store->orderedWindowRecords();
    }
    if (!controller->hasSession()) {
        overlay_.reset();
        return;
    }
    if (hadSession && overlay_) {
        overlay_->openedThisStep = false;
        return;
    }
    readFolding();
    OverlayAtOpen opened;
    opened.windows = store->orderedWindows();
    // The overlay was made from the windows as they were at the shortcut's first press, or
    // later, up to now, and brought up to date since: a window that came in between was
    // added at the end and one that turned visible or not has moved part, so neither has a
    // place to check; and where the others changed order the order it was made with is not
    // known.
    std::vector<std::shared_ptr<const MRUStore::OrderedRecords>> earlier{windowsBeforeStep_};
    if (!openingPresses_.empty() && windowsAtPress_) {
        earlier.push_back(windowsAtPress_);
    }
    for (const auto& before : earlier) {
        std::vector<std::size_t> places;
        for (const WindowModel& now : opened.windows) {
            auto found = std::find_if(before->begin(), before->end(), [&](const auto& window) {
                return window->identity == now.identity;
            });
            if (found == before->end() || hiddenOrMinimized(now) != hiddenOrMinimized(**found)) {
                opened.unplaced.push_back(now.identity);
            } else {
                places.push_back(static_cast<std::size_t>(found - before->begin()));
            }
        }
        opened.orderKnown = opened.orderKnown && std::is_sorted(places.begin(), places.end());
    }
    opened.folding = folding_;
    opened.openedThisStep = true;
    for (ProcessIdentifier process : alive_) {
        if (desktop->windowsOf(process).empty()) {
            opened.windowless.insert(process);
        }
    }
    if (openingPressesOnly_ && !openingPresses_.empty()) {
        opened.openingPress = openingPresses_.front();
        for (std::size_t i = 1; i < openingPresses_.size(); ++i) {
            opened.laterMoves += openingPresses_[i] == SwitchDirection::forward ? 1 : -1;
        }
    }
    openingPresses_.clear();
    overlay_ = std::move(opened);
}

ChaosWorld::Broken ChaosWorld::checkRows() {
    const SwitchSession* session = controller->session();
    if (!session || !overlay_ || !primary()->isVisible()) {
        return std::nullopt;
    }
    if (auto broken = checkRowNumbers(*session)) {
        return broken;
    }
    if (!(overlay_->folding == folding_)) {
        return std::nullopt;
    }
    if (overlay_->openedThisStep) {
        if (auto broken = checkFirstSelection(*session)) {
            return broken;
        }
    }
    if (!quiet() || !session->isBrowsingRoot()) {
        return std::nullopt;
    }
    coverage.rowListsChecked += 1;
    std::map<std::string, const WindowModel*> rows;
    std::set<std::int32_t> applicationRows;
    for (const SwitchTarget& target : session->targets()) {
        if (const WindowModel* window = targetWindow(target)) {
            rows.emplace(rowKey(*window), window);
            // No row names a window that is gone.
            const WindowIdentity host = window->hostIdentity();
            if (host.windowIdentifier != 0 && readable(host.processIdentifier) &&
                !windowExists(host.processIdentifier, host.windowIdentifier) &&
                !recentlyClosedTab(host.windowIdentifier) && !justClosed(host.windowIdentifier)) {
                return std::make_pair(
                    std::string("rows-closed"),
                    "the overlay lists window " + name(*window) + ", which is closed");
            }
        } else if (const ApplicationTarget* application = targetApplication(target)) {
            applicationRows.insert(application->application.processIdentifier.value_or(0));
        }
    }
    // Every window of an answering application is a row (a tab through its window's row),
    // and an application that had no window when the overlay opened and still has none is
    // a row of its own. (The rows follow the inventory, so an application that starts
    // without windows while the overlay is open gets its row at the next opening.)
    for (ProcessIdentifier process : alive_) {
        if (!readable(process)) {
            continue;
        }
        const std::vector<WindowNumber> windows = desktop->windowsOf(process);
        auto closed = lastClosedAt_.find(process);
        if (windows.empty() && overlay_->windowless.count(process) &&
            (closed == lastClosedAt_.end() ||
             runtime->uptime() - closed->second >= openedLagSeconds) &&
            !applicationRows.count(process)) {
            return std::make_pair(
                std::string("rows-missing"),
                "application " + bundles_.at(process) + " has no window and no row");
        }
        for (WindowNumber number : windows) {
            if (tabbed_.count(number) || justOpened(number)) {
                continue;
            }
            WindowModel probe;
            probe.identity.processIdentifier = process;
            probe.identity.windowIdentifier = number;
            probe.applicationBundleIdentifier = bundles_.at(process);
            if (!rows.count(rowKey(probe))) {
                return std::make_pair(std::string("rows-missing"),
                                      "window " + std::to_string(number) + " \"" +
                                          desktop->title(number) + "\" has no row");
            }
        }
    }
    if (overlay_->orderKnown) {
        if (auto broken = checkRowOrder(*session)) {
            return broken;
        }
    }
    return checkTabCounts(*session);
}

// Rows follow the recency order the overlay opened with, visible windows before minimized
// and hidden ones; a row stands where the most recent of its windows stood. (A window
// that turned visible or not while the overlay was open moves between the two parts, and
// windows that came later are added at the end, so neither is placed; nor is a window
// that opened just before, which the overlay may have been made without.)
ChaosWorld::Broken ChaosWorld::checkRowOrder(const SwitchSession& session) const {
    const auto text = [](const WindowIdentity& identity) {
        return std::to_string(identity.processIdentifier) + ":" +
               std::to_string(identity.windowIdentifier) + ":" +
               std::to_string(identity.accessibilityIdentifier.value_or(0));
    };
    std::map<std::string, bool> hiddenNow;
    for (const WindowModel& window : store->orderedWindows()) {
        hiddenNow[text(window.identity)] = hiddenOrMinimized(window);
    }
    // Each row's place: the first (minimized or hidden, recency) of its windows still there. A
    // row with a window that has no place to check (one that came since, or turned visible
    // or not) has none.
    std::map<std::string, std::pair<bool, std::size_t>> placeAtOpen;
    std::set<std::string> unplaced;
    std::set<std::string> atOpen;
    for (std::size_t i = 0; i < overlay_->windows.size(); ++i) {
        const WindowModel& window = overlay_->windows[i];
        atOpen.insert(text(window.identity));
        auto now = hiddenNow.find(text(window.identity));
        if (now == hiddenNow.end()) {
            continue;
        }
        const std::string key = rowKey(window);
        const auto place = std::make_pair(hiddenOrMinimized(window), i);
        auto [at, inserted] = placeAtOpen.emplace(key, place);
        at->second = std::min(at->second, place);
        if (isTabbed(window) || justOpened(window.identity.windowIdentifier) ||
            now->second != place.first ||
            std::find(overlay_->unplaced.begin(), overlay_->unplaced.end(), window.identity) !=
                overlay_->unplaced.end()) {
            unplaced.insert(key);
        }
    }
    for (const WindowModel& window : store->orderedWindows()) {
        if (!atOpen.count(text(window.identity))) {
            unplaced.insert(rowKey(window));
        }
    }
    const WindowModel* previous = nullptr;
    std::pair<bool, std::size_t> previousPlace;
    for (const SwitchTarget& target : session.targets()) {
        const WindowModel* window = targetWindow(target);
        if (!window) {
            continue;
        }
        const std::string key = rowKey(*window);
        auto place = placeAtOpen.find(key);
        if (place == placeAtOpen.end() || unplaced.count(key)) {
            continue;
        }
        if (previous && place->second < previousPlace) {
            return std::make_pair(std::string("rows-order"),
                                  "the overlay lists window " + name(*window) + " after " +
                                      name(*previous) + ", which was used less recently");
        }
        previous = window;
        previousPlace = place->second;
    }
    return std::nullopt;
}

// The first nine rows carry the numbers 1 to 9 (pressed with the modifier), the others none.
ChaosWorld::Broken ChaosWorld::checkRowNumbers(const SwitchSession& session) const {
    const SwitcherContentViewModel* model = primary()->lastModel();
    if (!model || !model->applicationKeyLabels.empty()) {
        return std::nullopt;
    }
    if (model->showsNumberShortcuts !=
        defaults->boolForKey(AppSettings::Key::numberedShortcutsEnabled)) {
        return std::make_pair(std::string("rows-numbers"),
                              std::string("the overlay ") +
                                  (model->showsNumberShortcuts ? "shows" : "hides") +
                                  " the row numbers against the setting");
    }
    if (!model->showsNumberShortcuts) {
        return std::nullopt;
    }
    if (model->targets != session.targets()) {
        return std::make_pair(std::string("rows-numbers"),
                              "the overlay shows " + std::to_string(model->targets.size()) +
                                  " rows other than the session's " +
                                  std::to_string(session.targets().size()));
    }
    for (std::size_t i = 0; i < model->targets.size(); ++i) {
        const std::optional<RowShortcut> shortcut = model->shortcut(static_cast<std::int64_t>(i));
        const int shown =
            shortcut && shortcut->kind == RowShortcut::Kind::number ? shortcut->number : 0;
        const int expected = i < 9 ? static_cast<int>(i) + 1 : 0;
        if (shown != expected) {
            return std::make_pair(
                std::string("rows-numbers"),
                "row " + std::to_string(i + 1) + " shows the number " + std::to_string(shown));
        }
    }
    return std::nullopt;
}

// The first press selects the row of the most recent window outside the row the user is
// on (a reverse press, the row of the least recent window); with the frontmost application
// without windows, the first row (a reverse press, the last).
ChaosWorld::Broken ChaosWorld::checkFirstSelection(const SwitchSession& session) {
    if (!overlay_->openingPress || !overlay_->orderKnown || !overlay_->unplaced.empty() ||
        !session.isBrowsingRoot() || session.hoveredIndex() ||
        !defaults->boolForKey(AppSettings::Key::groupsNonVisibleTargets)) {
        return std::nullopt;
    }
    const std::vector<SwitchTarget>& targets = session.targets();
    const int n = static_cast<int>(targets.size());
    if (n < 2) {
        return std::nullopt;
    }
    const bool forward = *overlay_->openingPress == SwitchDirection::forward;
    std::map<std::string, int> rowOf;
    std::optional<int> expected;
    const std::optional<ProcessIdentifier> front = desktop->frontmostProcess();
    for (int i = 0; i < n; ++i) {
        if (const WindowModel* window = targetWindow(targets[i])) {
            rowOf.emplace(rowKey(*window), i);
        } else if (const ApplicationTarget* application = targetApplication(targets[i]);
                   front && application->application.processIdentifier == *front && !expected) {
            expected = forward ? 0 : n - 1;
        }
    }
    std::vector<int> order;
    for (const WindowModel& window : overlay_->windows) {
        auto row = rowOf.find(rowKey(window));
        if (row != rowOf.end() &&
            std::find(order.begin(), order.end(), row->second) == order.end()) {
            order.push_back(row->second);
        }
    }
    if (!expected) {
        expected = order.empty()       ? 0
                   : order.size() == 1 ? (order.front() + (forward ? 1 : -1) + n) % n
                   : forward           ? order[1]
                                       : order.back();
    }
    // The presses that came before the overlay showed move the selection on from there.
    expected = ((*expected + overlay_->laterMoves) % n + n) % n;
    coverage.firstSelectionsChecked += 1;
    if (session.selectedIndex() != *expected) {
        const auto title = [&](int index) {
            const WindowModel* window = targetWindow(targets[index]);
            return std::to_string(index + 1) + (window ? " (" + name(*window) + ")" : "");
        };
        return std::make_pair(std::string("rows-first-selection"),
                              std::string(forward ? "opened forward" : "opened backward") +
                                  " and moved " + std::to_string(overlay_->laterMoves) +
                                  ", the overlay selected row " + title(session.selectedIndex()) +
                                  " instead of row " + title(*expected));
    }
    return std::nullopt;
}

// A window with tabs shows how many it has.
ChaosWorld::Broken ChaosWorld::checkTabCounts(const SwitchSession& session) {
    const SwitcherContentViewModel* model = primary()->lastModel();
    if (!model || model->targets != session.targets()) {
        return std::nullopt;
    }
    for (const SwitchTarget& target : model->targets) {
        const WindowModel* window = targetWindow(target);
        if (!window || window->collapsedWindowCount > 1 ||
            !readable(window->identity.processIdentifier)) {
            continue;
        }
        const std::string key = rowKey(*window);
        if (!key.starts_with("window ")) {
            continue;
        }
        const WindowNumber host = static_cast<WindowNumber>(std::stoul(key.substr(7)));
        // (Tabs drawn inside a window are not read for applications without tab rules of
        // their own, as the life's are, so only native tabs are counted.)
        std::size_t tabs = 0;
        if (auto set = nativeTabs_.find(host); set != nativeTabs_.end()) {
            for (WindowNumber tab : set->second) {
                if (recentlyClosedTab(tab)) {
                    tabs = SIZE_MAX;
                    break;
                }
                tabs += windowExists(window->identity.processIdentifier, tab) ? 1 : 0;
            }
            tabs = tabs == 1 ? 0 : tabs;
        } else {
            continue;
        }
        auto added = tabsAddedAt_.find(host);
        if (tabs == SIZE_MAX || (added != tabsAddedAt_.end() &&
                                 !(runtime->uptime() - added->second >= tabCountLagSeconds))) {
            continue;
        }
        coverage.tabCountsChecked += 1;
        const int shown = model->childCountsByIdentity.of(targetIdentity(target));
        if (shown != static_cast<int>(tabs)) {
            return std::make_pair(std::string("rows-tab-count"),
                                  "the row of window " + name(*window) + " counts " +
                                      std::to_string(shown) + " tabs, but it has " +
                                      std::to_string(tabs));
        }
    }
    return std::nullopt;
}

// A word of a listed title, or the start of one, finds every window whose title or
// application holds it, those with the word whole first, then those where a word starts
// with it, then those where it is inside a word, then those found by their application;
// the visible windows so, then the minimized and hidden ones so.
// Asked of a copy of the session, so the life goes on as it would have.
ChaosWorld::Broken ChaosWorld::checkSearch(const Step& step) {
    const SwitchSession* session = controller->session();
    if (!session || !overlay_ || !quiet() || !(overlay_->folding == folding_) ||
        !session->scope().isRoot()) {
        return std::nullopt;
    }
    std::vector<std::string> words;
    for (const SwitchTarget& target : session->targets()) {
        if (const WindowModel* window = targetWindow(target)) {
            if (auto titleWords = asciiWords(window->title)) {
                words.insert(words.end(), titleWords->begin(), titleWords->end());
            }
        }
    }
    if (words.empty()) {
        return std::nullopt;
    }
    // The word whole, and the start of it.
    const std::string word = words[step.a % words.size()];
    if (auto broken = checkSearchFor(*session, word)) {
        return broken;
    }
    return word.size() > 1
               ? checkSearchFor(*session, word.substr(0, 1 + step.b % (word.size() - 1)))
               : std::nullopt;
}

ChaosWorld::Broken ChaosWorld::checkSearchFor(const SwitchSession& session,
                                              const std::string& query) {
    SwitchSession probe = session;
    probe.beginSearch();
    probe.setSearchQuery(query);
    if (probe.searchDomain().kind != SearchDomain::Kind::global) {
        return std::nullopt;
    }
    coverage.searchesChecked += 1;
    // 0 to 2: the title's match; 3: the application's alone; 4: no match; nothing: not told.
    const auto expectedClass = [&](std::int32_t process,
                                   WindowNumber number) -> std::optional<int> {
        if (!readable(process) || tabbed_.count(number) || titleMayLag(number) ||
            justOpened(number) || !windowExists(process, number)) {
            return std::nullopt;
        }
        const auto titleWords = asciiWords(desktop->title(number));
        if (!titleWords) {
            return std::nullopt;
        }
        if (const int quality = matchQuality(query, *titleWords); quality < 3) {
            return quality;
        }
        const std::string bundle = bundles_.at(process);
        const std::string application = "chaos" + bundle.substr(bundle.rfind("chaos") + 5);
        return matchQuality(query, {application}) < 3 ? 3 : 4;
    };
    std::set<WindowNumber> listed;
    std::optional<int> previousClass;
    const WindowModel* previous = nullptr;
    for (const SwitchTarget& target : probe.targets()) {
        const WindowModel* window = targetWindow(target);
        if (!window) {
            continue;
        }
        listed.insert(window->identity.windowIdentifier);
        const auto found =
            expectedClass(window->identity.processIdentifier, window->identity.windowIdentifier);
        if (!found || window->destinationKind != WindowDestinationKind::window) {
            continue;
        }
        if (*found == 4) {
            return std::make_pair(std::string("search-finds"),
                                  "a search for \"" + query + "\" lists window " + name(*window) +
                                      ", which does not match");
        }
        // Minimized and hidden windows follow the others, each part in rank order.
        if (previous && hiddenOrMinimized(*window) != hiddenOrMinimized(*previous)) {
            if (!hiddenOrMinimized(*window)) {
                return std::make_pair(std::string("search-ranks"),
                                      "a search for \"" + query + "\" lists window " +
                                          name(*window) + " after the minimized or hidden " +
                                          name(*previous));
            }
            previousClass.reset();
        }
        if (previousClass && *found < *previousClass) {
            return std::make_pair(std::string("search-ranks"),
                                  "a search for \"" + query + "\" lists window " + name(*window) +
                                      " after " + name(*previous) + ", a weaker match");
        }
        previousClass = *found;
        previous = window;
    }
    for (ProcessIdentifier process : alive_) {
        for (WindowNumber number : desktop->windowsOf(process)) {
            const auto found = expectedClass(process, number);
            if (found && *found < 4 && !listed.count(number)) {
                return std::make_pair(std::string("search-finds"),
                                      "a search for \"" + query + "\" misses window " +
                                          std::to_string(number) + " \"" + desktop->title(number) +
                                          "\"");
            }
        }
    }
    return std::nullopt;
}

}  // namespace vorsett::chaos
