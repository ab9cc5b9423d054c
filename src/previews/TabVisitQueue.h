#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "inventory/WindowModel.h"
#include "platform/Runtime.h"

namespace vorsett {

// One request to capture the tab a host window shows.
struct TabVisitRequest {
    // The tabs of one host window, in the caller's order.
    std::vector<WindowModel> tabs;
    double minimumAge = 0;
    std::function<void(std::optional<WindowIdentity>)> completion;
};

// The tab-visit requests waiting on the preview queue, oldest first, and
// whether one is being captured. A host has at most one waiting request: a
// newer one for the same host replaces it and joins the end of the line.
// Confined to the preview queue.
class TabVisitQueue {
  public:
    explicit TabVisitQueue(SerialQueue& queue) : queue_(queue) {}

    void accept(TabVisitRequest request);

    // The oldest waiting request, taken out of the line, unless a capture is
    // in flight or nothing waits.
    std::optional<TabVisitRequest> takeNext();

    void markInFlight();
    void finish();

    bool isInFlight() const { return inFlight_; }
    std::size_t waitingCount() const { return waiting_.size(); }

  private:
    SerialQueue& queue_;
    std::deque<TabVisitRequest> waiting_;
    bool inFlight_ = false;
};

}  // namespace vorsett
