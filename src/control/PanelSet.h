#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "control/PanelSurface.h"
#include "platform/Runtime.h"

namespace vorsett {

// The overlay's panels: the primary one, which lives as long as its owner,
// and those kept for the other displays by display number, which outlive a
// session so that the next opening can reuse them until their delayed
// release. The presented panels are the primary one and, in display order,
// the kept ones shown in the current presentation. Main queue only.
class PanelSet {
  public:
    PanelSet(std::shared_ptr<PanelSurface> primary, double releaseDelay);
    ~PanelSet();

    PanelSet(const PanelSet&) = delete;
    PanelSet& operator=(const PanelSet&) = delete;

    const std::shared_ptr<PanelSurface>& primary() const { return primary_; }
    // The presented panels other than the primary one, in display order.
    const std::vector<std::shared_ptr<PanelSurface>>& presentedAdditional() const {
        return presentedAdditional_;
    }
    // The primary panel, then the presented additional ones in order.
    std::vector<std::shared_ptr<PanelSurface>> presented() const;
    // Whether a presented panel has this window number.
    bool presents(std::int64_t windowNumber) const;

    // ---- Kept panels --------------------------------------------------------------

    std::vector<std::uint32_t> keptDisplays() const;
    std::shared_ptr<PanelSurface> kept(std::uint32_t display) const;
    bool keeps(std::uint32_t display) const { return additional_.contains(display); }
    // Takes the panel kept for `display` out of the set; none when there is
    // none.
    std::shared_ptr<PanelSurface> take(std::uint32_t display);
    void keep(std::uint32_t display, std::shared_ptr<PanelSurface> surface);
    // Forgets the panels of displays no longer attached.
    void keepOnly(const std::set<std::uint32_t>& attached);

    // ---- Presentation -------------------------------------------------------------

    // Orders every kept panel out and empties the presentation.
    void withdrawAdditional();
    // Shows `surface` (kept or not) in the presentation after the others.
    void present(std::shared_ptr<PanelSurface> surface);
    // Orders out and resets every presented panel, and empties the
    // presentation.
    void hideAll();
    // Orders out every kept panel that is not presented.
    void orderOutHidden();

    // ---- Delayed release ----------------------------------------------------------

    bool hasPendingRelease() const { return pendingRelease_ != nullptr; }
    void cancelPendingRelease();
    // Forgets the kept panels after the delay unless `stillNeeded` answers
    // true then; replaces a release already scheduled.
    void scheduleRelease(std::function<bool()> stillNeeded);

  private:
    std::shared_ptr<PanelSurface> primary_;
    std::map<std::uint32_t, std::shared_ptr<PanelSurface>> additional_;
    std::vector<std::shared_ptr<PanelSurface>> presentedAdditional_;
    double releaseDelay_ = 10;
    // Cancelled by the destructor, so it never outlives the set.
    std::shared_ptr<WorkItem> pendingRelease_;
};

}  // namespace vorsett
