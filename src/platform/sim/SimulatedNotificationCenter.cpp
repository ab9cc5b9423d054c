#include "platform/sim/SimulatedNotificationCenter.h"

namespace vorsett {

void SimulatedNotificationCenter::willPost(const Notification& notification) {
    std::lock_guard lock(postedMutex_);
    posted_.push_back(notification);
}

std::vector<Notification> SimulatedNotificationCenter::postedNotifications() const {
    std::lock_guard lock(postedMutex_);
    return posted_;
}

std::vector<std::string> SimulatedNotificationCenter::postedNames() const {
    std::lock_guard lock(postedMutex_);
    std::vector<std::string> names;
    for (const auto& notification : posted_) {
        names.push_back(notification.name);
    }
    return names;
}

}  // namespace vorsett
