#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/Runtime.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// Decides when a tab is worth photographing. It watches the front tabs of
// the frontmost application as the inventory changes and asks for a
// tab-visit capture of a host a quarter of a second after one of its tabs
// came to the front (once the overlay is gone, and only if the tab is still
// in front), and at once for the tabs an application was showing when the
// user leaves it. Everything it knows of the rest of the program comes
// through the closures it is built with. Main queue only.
class TabVisitSnapshots : public std::enable_shared_from_this<TabVisitSnapshots> {
  public:
    static constexpr double captureDelay = 0.25;

    struct Closures {
        // Whether tab-visit previews are wanted at all.
        std::function<bool()> isEnabled;
        std::function<bool()> overlayIsVisible;
        std::function<std::optional<ProcessIdentifier>()> frontmostProcessIdentifier;
        // The inventory, most recently used first.
        std::function<std::vector<WindowModel>()> currentWindows;
        // Asks for the capture of one host's tabs (front tab first).
        std::function<void(std::vector<WindowModel>)> capture;
        // Runs the work item after the delay; by default on the main queue.
        std::function<void(double, std::shared_ptr<WorkItem>)> schedule;
    };

    static std::shared_ptr<TabVisitSnapshots> make(Closures closures);

    TabVisitSnapshots(const TabVisitSnapshots&) = delete;
    TabVisitSnapshots& operator=(const TabVisitSnapshots&) = delete;

    // After every change of the inventory.
    void update();

    // Whether a model is a tab whose visit is worth a picture: the front tab,
    // drawn inside its host's window, previews allowed, and neither
    // minimized, hidden, on another Space, in the Stage Manager strip nor
    // kept off screen by Screen Time (a full-screen host qualifies).
    static bool isVisitCandidate(const WindowModel& model);

  private:
    explicit TabVisitSnapshots(Closures closures);

    void scheduleTabVisitCapture();
    void captureVisitedTabs();
    void captureHosts(const std::vector<WindowIdentity>& hosts,
                      const std::vector<WindowModel>& windows);
    // The candidates of the frontmost application, in inventory order.
    std::vector<WindowModel> frontmostCandidates(const std::vector<WindowModel>& candidates);

    Closures closures_;
    std::unordered_set<WindowIdentity> frontTabs_;
    std::unordered_set<WindowIdentity> visitedHosts_;
    std::shared_ptr<WorkItem> pendingCapture_;
};

}  // namespace vorsett
