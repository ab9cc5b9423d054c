#include "previews/TabVisitQueue.h"

#include <algorithm>

#include "platform/Confinement.h"
#include "previews/PreviewImageSizing.h"

namespace vorsett {

namespace {

// Requests are told apart by the host of their first tab; two requests
// without one share the same (absent) key.
std::optional<WindowIdentity> requestKey(const TabVisitRequest& request) {
    if (request.tabs.empty()) {
        return std::nullopt;
    }
    return visitHostIdentity(request.tabs.front());
}

}  // namespace

void TabVisitQueue::accept(TabVisitRequest request) {
    VORSETT_ASSERT_ON_QUEUE(queue_);
    const std::optional<WindowIdentity> key = requestKey(request);
    waiting_.erase(
        std::remove_if(waiting_.begin(), waiting_.end(),
                       [&](const TabVisitRequest& waiting) { return requestKey(waiting) == key; }),
        waiting_.end());
    waiting_.push_back(std::move(request));
}

std::optional<TabVisitRequest> TabVisitQueue::takeNext() {
    VORSETT_ASSERT_ON_QUEUE(queue_);
    if (inFlight_ || waiting_.empty()) {
        return std::nullopt;
    }
    TabVisitRequest next = std::move(waiting_.front());
    waiting_.pop_front();
    return next;
}

void TabVisitQueue::markInFlight() {
    VORSETT_ASSERT_ON_QUEUE(queue_);
    inFlight_ = true;
}

void TabVisitQueue::finish() {
    VORSETT_ASSERT_ON_QUEUE(queue_);
    inFlight_ = false;
}

}  // namespace vorsett
