#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/MainQueueNotificationCenter.h"

namespace vorsett {

// The simulated desktop's notification centre: delivers like any centre on
// the main queue and keeps every posted notification for tests.
class SimulatedNotificationCenter : public MainQueueNotificationCenter {
  public:
    using MainQueueNotificationCenter::MainQueueNotificationCenter;

    std::vector<Notification> postedNotifications() const;
    std::vector<std::string> postedNames() const;

  protected:
    void willPost(const Notification& notification) override;

  private:
    mutable std::mutex postedMutex_;
    std::vector<Notification> posted_;
};

}  // namespace vorsett
