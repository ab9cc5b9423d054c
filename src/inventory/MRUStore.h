#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "platform/CheckedMutex.h"

namespace vorsett {

// Where an application's most recent activation falls among the windows: the window
// that is next older than the activation, absent when every window is more recent.
struct ApplicationRecency {
    int32_t processIdentifier = 0;
    std::optional<WindowIdentity> nextOlderWindowIdentity;

    friend bool operator==(const ApplicationRecency&, const ApplicationRecency&) = default;
};

// The most-recently-used order of the inventory's windows and the order in which
// applications were activated, in memory only.
//
// A logical clock orders everything: each promotion of a window and each activation of an
// application takes the next tick, so a larger tick is more recent. Windows that leave the
// inventory for a moment are remembered with their place and tick so that they come back
// where they were instead of at the end.
//
// Thread-safe: one lock guards all state; every public operation holds it for its whole run
// and never calls out of the store while holding it.
class MRUStore {
  public:
    MRUStore() = default;
    MRUStore(const MRUStore&) = delete;
    MRUStore& operator=(const MRUStore&) = delete;

    // The windows, most recently used first, as shared immutable records:
    // one list is made after each change and handed to every reader until
    // the next, so that reading the order copies no window.
    using OrderedRecords = std::vector<std::shared_ptr<const WindowModel>>;
    std::shared_ptr<const OrderedRecords> orderedWindowRecords() const;
    // The same windows as plain values, for callers that change them.
    std::vector<WindowModel> orderedWindows() const;
    void reconcileWindows(const std::vector<WindowModel>& windows,
                          const std::optional<WindowIdentity>& focused);
    // The same for a store whose order is not yet worth keeping (before the inventory has
    // read every window once): the windows nobody has focused since take the order given,
    // as the window server stacks them, instead of the order in which they were first read.
    void reconcileWindowsInGivenOrder(const std::vector<WindowModel>& windows,
                                      const std::optional<WindowIdentity>& focused);
    void noteFocusedWindow(const WindowIdentity& identity);
    // A window about to be activated goes to the front at once. While its activation is
    // pending, only its own window is promoted by focus reports: another window focused on
    // the way (the window a window manager falls back to while it switches desktops), or
    // reported late, is not one the user chose. The switch stays pending until its window
    // has kept the focus for a moment; a focus that stays is read again when it ends (the
    // switcher asks the tracker to look), and counts then.
    void beginWindowActivation(const WindowIdentity& identity);
    // Its activation landed (or is not known not to have).
    void endWindowActivation(const WindowIdentity& identity);
    // Its activation did not land: unless the window was reported focused
    // meanwhile, it and its parent go back where they stood before it began,
    // so a switch that failed leaves the order as it was.
    void abandonWindowActivation(const WindowIdentity& identity);
    void noteApplicationActivated(int32_t processIdentifier);
    void forgetApplication(int32_t processIdentifier);
    void removeWindow(const WindowIdentity& identity);
    std::vector<ApplicationRecency> applicationRecencyList() const;

    // Beyond these sizes the memories of dropped windows and of focus reports for unknown
    // windows are emptied, so that neither grows with the time the program runs.
    static constexpr size_t droppedWindowsLimit = 512;
    static constexpr size_t unknownFocusActivationsLimit = 16;

  private:
    struct DroppedWindow {
        int64_t position = 0;
        std::optional<uint64_t> activation;
    };
    using IdentityMap = std::unordered_map<WindowIdentity, uint64_t>;

    void reconcile(const std::vector<WindowModel>& windows,
                   const std::optional<WindowIdentity>& focused, bool adoptsGivenOrder);
    // All of these run with the lock held, and check that they do.
    void adoptOrder(const std::vector<WindowModel>& windows);
    uint64_t nextTick();
    size_t insertionPoint(uint64_t tick) const;
    void removeFromOrder(const WindowIdentity& identity);
    void forgetOrderedRecords();
    std::shared_ptr<const OrderedRecords> makeOrderedRecords() const;
    void promoteWindow(const WindowIdentity& identity);
    void promoteWindowAndParent(const WindowIdentity& identity);
    // The window and its parent, as promoting them moves them.
    std::vector<WindowIdentity> promotedWith(const WindowIdentity& identity) const;
    void clearPendingActivation();
    // Whether a focus report of this window must leave the order alone: an activation
    // of another window is pending.
    bool holdsFocusReportBack(const WindowIdentity& identity) const;

    mutable CheckedMutex lock_;
    std::vector<WindowIdentity> order_;
    // Records are shared with the lists handed out, so they are never
    // changed in place: a reconcile replaces them.
    std::unordered_map<WindowIdentity, std::shared_ptr<const WindowModel>> windowsByIdentity_;
    // Every record of the last reconcile. The lists hand out records that
    // share this one owner, so that copying a list, or a record out of it,
    // counts references in one place instead of in each record: at a
    // hundred thousand windows, touching every record is what a copy costs.
    std::shared_ptr<const std::vector<std::shared_ptr<const WindowModel>>> generation_;
    // The list last handed out; reset by every change of the order or of
    // the windows, and made again on the next read.
    mutable std::shared_ptr<const OrderedRecords> orderedRecords_;
    // When only promotions followed the last list, that list and the
    // windows promoted since (each once): the next list is those windows,
    // now at the front of the order, followed by the last list without them,
    // which spares a lookup per window.
    mutable std::shared_ptr<const OrderedRecords> recordsBeforePromotions_;
    mutable std::vector<WindowIdentity> promotedSinceRecords_;
    static constexpr std::size_t promotionsWorthReusing = 32;
    std::optional<WindowIdentity> pendingActivation_;
    // Where the pending window and its parent stood before their promotion,
    // in the order they were promoted, and whether a focus report of the
    // window has since confirmed it.
    struct FormerPlace {
        WindowIdentity identity;
        size_t position = 0;
        std::optional<uint64_t> activation;
    };
    std::vector<FormerPlace> pendingFormerPlaces_;
    bool pendingWasFocused_ = false;
    uint64_t activationCount_ = 0;
    IdentityMap windowActivations_;
    std::unordered_map<int32_t, uint64_t> applicationActivations_;
    std::unordered_map<WindowIdentity, DroppedWindow> droppedWindows_;
    IdentityMap unknownFocusActivations_;
};

}  // namespace vorsett
