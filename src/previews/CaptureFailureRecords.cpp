#include "previews/CaptureFailureRecords.h"

namespace vorsett {

bool CaptureFailureRecords::failedRecently(const WindowIdentity& identity, double now) {
    auto found = failedAt_.find(identity);
    if (found == failedAt_.end()) {
        return false;
    }
    if (now - found->second < backoff) {
        return true;
    }
    failedAt_.erase(found);
    return false;
}

void CaptureFailureRecords::removeExpired(double now) {
    for (auto it = failedAt_.begin(); it != failedAt_.end();) {
        if (now - it->second < backoff) {
            ++it;
        } else {
            it = failedAt_.erase(it);
        }
    }
}

}  // namespace vorsett
