#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ChaosLife.h"
#include "support/SwitchWorld.h"
#include "support/TemporaryFolder.h"

namespace vorsett::chaos {

// The whole switcher over a simulated desktop that a random life is lived on:
// the steps change the desktop or type at the switcher, and the checks after
// each step compare what the switcher shows with what the world knows it did.
class ChaosWorld : public test::SwitchWorld {
  public:
    ChaosWorld();

    // Lives one step of the life on the desktop or at the switcher.
    void apply(const Step& step);

    using Broken = std::optional<std::pair<std::string, std::string>>;
    // The broken invariant and what was seen; nothing when all hold.
    Broken check(const Step& step);

    std::size_t settledChecks = 0;
    Coverage coverage;
    std::uint64_t digest = 1469598103934665603ull;

  private:
    // The life's moves.
    static bool isUserInput(StepKind kind);
    ProcessIdentifier launchApplication();
    WindowSpec windowSpec(std::uint32_t value) const;
    std::optional<ProcessIdentifier> pickProcess(std::uint32_t value) const;
    std::optional<WindowNumber> pickWindow(std::uint32_t a, std::uint32_t b) const;
    void end(ProcessIdentifier process);
    void upset() { lastUpset_ = runtime->uptime(); }
    void hold(std::uint64_t flags);
    void press(std::uint16_t key);
    void changeSetting(std::uint32_t a, std::uint32_t b);
    void comeBack();
    // What the checks remember of the user's doing.
    void noteCommitExpectation(const Step& step);
    void expectCommitOfHighlightedRow();
    void noteQuickSwitchExpectation();
    void noteFocus();

    // What the checks ask of the world.
    bool quiet() const;
    bool answers(ProcessIdentifier process) const;
    bool readable(ProcessIdentifier process) const;
    // Follows what the tracker logs about failing and recovering applications, and the
    // switcher about activations that did not bring their window forward.
    void noteLog();
    bool titleMayLag(WindowNumber window) const;
    bool recentlyClosedTab(WindowNumber window) const;
    void close(WindowNumber window);
    void unsettleTabs(WindowNumber window);
    bool windowExists(std::int32_t process, std::uint32_t window) const;
    std::optional<ProcessIdentifier> ownerOf(WindowNumber window) const;
    std::string trackerState() const;

    // The invariants.
    Broken checkRecency() const;
    Broken checkRecencyFollowsFocus();
    Broken checkCommit();
    Broken checkQuickSwitch();
    Broken checkSessionTargets();
    Broken checkSessionAndOverlay() const;
    Broken checkSelection() const;
    Broken checkSessionTitles() const;
    Broken checkInventory() const;
    Broken checkSettingsOnDisk();
    // The oracle of the rows (ChaosOracle.cpp).
    std::string rowKey(const WindowModel& window) const;
    void readFolding();
    bool isTabbed(const WindowModel& window) const;
    bool justOpened(WindowNumber window) const;
    bool justClosed(WindowNumber window) const;
    void noteOpeningInput(const Step& step, bool hadSession);
    void noteOverlay(bool hadSession);
    Broken checkRows();
    Broken checkRowOrder(const SwitchSession& session) const;
    Broken checkRowNumbers(const SwitchSession& session) const;
    Broken checkFirstSelection(const SwitchSession& session);
    Broken checkTabCounts(const SwitchSession& session);
    Broken checkSearch(const Step& step);
    Broken checkSearchFor(const SwitchSession& session, const std::string& query);
    // Folds what the user could see into `digest`.
    void noteDigest();

    test::TemporaryFolder folder_;
    std::vector<ProcessIdentifier> alive_;
    std::map<ProcessIdentifier, std::string> bundles_;
    std::set<ProcessIdentifier> hung_;
    std::set<ProcessIdentifier> failing_;
    std::set<ProcessIdentifier> timingOut_;
    std::map<WindowNumber, double> titleChangedAt_;
    std::map<WindowNumber, double> closedAt_;
    std::set<WindowNumber> tabbed_;
    int nextApplication_ = 1;
    std::uint64_t held_ = 0;
    bool asleep_ = false;
    bool locked_ = false;
    bool displaysAsleep_ = false;
    double lastUpset_ = 0;
    int settingsChecks_ = 0;
    // The row a commit in the current step must activate: the switch records made before
    // it, and the host window of the highlighted row (nothing for an application row).
    struct ExpectedCommit {
        std::size_t recordsBefore = 0;
        std::optional<WindowIdentity> window;
    };
    std::optional<ExpectedCommit> expectedCommit_;
    // Where a quick switch made in the current step must go: the window the user was on
    // before the one they are on, as the recency order has it at the press.
    struct ExpectedQuickSwitch {
        std::size_t recordsBefore = 0;
        WindowNumber from = 0;
        WindowNumber to = 0;
    };
    std::optional<ExpectedQuickSwitch> expectedQuickSwitch_;
    // Applications whose failure the tracker logged and that it has not read since, and
    // when it last logged reading one again.
    std::set<ProcessIdentifier> trackerSeesFailure_;
    std::map<ProcessIdentifier, double> trackerRecoveredAt_;
    // An activation ended without the window coming forward: the recency order holds its
    // window in front until the tracker's next refresh sees where the focus is.
    bool activationUnconfirmed_ = false;
    // The windows the user was on, the latest first, each once.
    std::vector<WindowNumber> focusHistory_;
    // The settings that fold windows into rows: grouped applications, and those whose tabs
    // are rows of their own.
    struct Folding {
        std::set<std::string> grouped;
        std::set<std::string> separateTabs;
        friend bool operator==(const Folding&, const Folding&) = default;
    };
    Folding folding_;
    bool foldingRead_ = false;
    // The overlay open now, as the oracle of the rows saw it open: the inventory's windows
    // then, most recent first, those whose place it cannot tell (they came or turned visible
    // or not since the shortcut was pressed), the applications without windows, the folding
    // of rows, and the presses that opened it.
    struct OverlayAtOpen {
        std::vector<WindowModel> windows;
        std::vector<WindowIdentity> unplaced;
        bool orderKnown = true;
        std::set<ProcessIdentifier> windowless;
        Folding folding;
        bool openedThisStep = false;
        std::optional<SwitchDirection> openingPress;
        int laterMoves = 0;
    };
    std::optional<OverlayAtOpen> overlay_;
    // The presses of the shortcut (and of Tab on it) since it went down with no overlay
    // open, each a move of the selection once the overlay opens; broken off by any other
    // input or change of the desktop.
    std::vector<SwitchDirection> openingPresses_;
    bool openingPressesOnly_ = false;
    // The tabs the life made: each native tab's set, and when tabs came, by window.
    std::map<WindowNumber, std::vector<WindowNumber>> nativeTabs_;
    std::map<WindowNumber, double> tabsAddedAt_;
    std::map<WindowNumber, double> openedAt_;
    // When each application last closed a window.
    std::map<ProcessIdentifier, double> lastClosedAt_;
    // The inventory's windows when the shortcut was first pressed, and before this step.
    std::shared_ptr<const MRUStore::OrderedRecords> windowsAtPress_;
    std::shared_ptr<const MRUStore::OrderedRecords> windowsBeforeStep_;
    bool pressStartedOpening_ = false;
};

}  // namespace vorsett::chaos
