#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/Runtime.h"

namespace vorsett {

// A notification centre in memory. Posting hands the notification to the
// runtime's main queue, where each observer still registered at that moment
// is called. It also keeps every posted notification for tests.
class SimulatedNotificationCenter : public NotificationCenter {
  public:
    explicit SimulatedNotificationCenter(std::function<Runtime&()> runtime);

    NotificationToken addObserver(const std::string& name, Observer observer) override;
    void removeObserver(NotificationToken token) override;
    void post(Notification notification) override;

    std::vector<Notification> postedNotifications() const;
    std::vector<std::string> postedNames() const;
    std::size_t observerCount() const;

  private:
    struct Entry {
        std::string name;
        Observer observer;
    };
    struct State {
        std::mutex mutex;
        std::map<std::uint64_t, Entry> observers;  // by token, so in order added
        std::uint64_t nextToken = 1;
        std::vector<Notification> posted;
    };

    std::function<Runtime&()> runtime_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vorsett
