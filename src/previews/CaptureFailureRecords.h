#pragma once

#include <unordered_map>

#include "inventory/WindowIdentity.h"

namespace vorsett {

// When the last window capture of each identity failed, so that a window that
// cannot be captured is not tried again at every redraw. A record holds back
// new captures for `backoff` seconds and is forgotten once older.
//
// Not thread-safe: the preview cache changes it under its state lock.
class CaptureFailureRecords {
  public:
    static constexpr double backoff = 5.0;

    void record(const WindowIdentity& identity, double now) { failedAt_[identity] = now; }

    // True while the identity's record is younger than the back-off; an
    // expired record is removed on the way.
    bool failedRecently(const WindowIdentity& identity, double now);

    void remove(const WindowIdentity& identity) { failedAt_.erase(identity); }
    void removeExpired(double now);
    void removeAll() { failedAt_.clear(); }

    bool contains(const WindowIdentity& identity) const { return failedAt_.count(identity) > 0; }

  private:
    std::unordered_map<WindowIdentity, double> failedAt_;
};

}  // namespace vorsett
