#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/NotificationCenter.h"
#include "platform/Runtime.h"

namespace vorsett {

// A notification centre in memory. Posting hands the notification to the
// runtime's main queue, where each observer still registered at that moment
// is called. Any thread may post, add or remove observers.
class MainQueueNotificationCenter : public NotificationCenter {
  public:
    explicit MainQueueNotificationCenter(std::function<Runtime&()> runtime);

    NotificationToken addObserver(const std::string& name, Observer observer) override;
    void removeObserver(NotificationToken token) override;
    void post(Notification notification) override;

    std::size_t observerCount() const;

  protected:
    // Called under the centre's lock for every notification posted, before it
    // is handed to the main queue.
    virtual void willPost(const Notification&) {}

  private:
    struct Entry {
        std::string name;
        Observer observer;
    };
    struct State {
        mutable std::mutex mutex;
        std::map<std::uint64_t, Entry> observers;  // by token, so in order added
        std::uint64_t nextToken = 1;
    };

    std::function<Runtime&()> runtime_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace vorsett
