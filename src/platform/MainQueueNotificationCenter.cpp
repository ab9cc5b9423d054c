#include "platform/MainQueueNotificationCenter.h"

#include <vector>

namespace vorsett {

MainQueueNotificationCenter::MainQueueNotificationCenter(std::function<Runtime&()> runtime)
    : runtime_(std::move(runtime)) {}

NotificationToken MainQueueNotificationCenter::addObserver(const std::string& name,
                                                           Observer observer) {
    std::lock_guard lock(state_->mutex);
    std::uint64_t token = state_->nextToken++;
    state_->observers.emplace(token, Entry{name, std::move(observer)});
    return NotificationToken{token};
}

void MainQueueNotificationCenter::removeObserver(NotificationToken token) {
    std::lock_guard lock(state_->mutex);
    state_->observers.erase(token.value);
}

void MainQueueNotificationCenter::post(Notification notification) {
    std::vector<std::uint64_t> recipients;
    {
        std::lock_guard lock(state_->mutex);
        willPost(notification);
        for (const auto& [token, entry] : state_->observers) {
            if (entry.name == notification.name) {
                recipients.push_back(token);
            }
        }
    }
    if (recipients.empty()) {
        return;
    }
    std::weak_ptr<State> weakState = state_;
    runtime_().mainQueue()->async([weakState, recipients, notification] {
        auto state = weakState.lock();
        if (!state) {
            return;
        }
        for (std::uint64_t token : recipients) {
            Observer observer;
            {
                // An observer removed after the post but before delivery is
                // not called: its owner may already be gone.
                std::lock_guard lock(state->mutex);
                auto found = state->observers.find(token);
                if (found == state->observers.end()) {
                    continue;
                }
                observer = found->second.observer;
            }
            observer(notification);
        }
    });
}

std::size_t MainQueueNotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

}  // namespace vorsett
