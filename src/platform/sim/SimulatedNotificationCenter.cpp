#include "platform/sim/SimulatedNotificationCenter.h"

namespace vorsett {

SimulatedNotificationCenter::SimulatedNotificationCenter(std::function<Runtime&()> runtime)
    : runtime_(std::move(runtime)) {}

NotificationToken SimulatedNotificationCenter::addObserver(const std::string& name,
                                                           Observer observer) {
    std::lock_guard lock(state_->mutex);
    std::uint64_t token = state_->nextToken++;
    state_->observers.emplace(token, Entry{name, std::move(observer)});
    return NotificationToken{token};
}

void SimulatedNotificationCenter::removeObserver(NotificationToken token) {
    std::lock_guard lock(state_->mutex);
    state_->observers.erase(token.value);
}

void SimulatedNotificationCenter::post(Notification notification) {
    std::vector<std::uint64_t> recipients;
    {
        std::lock_guard lock(state_->mutex);
        state_->posted.push_back(notification);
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

std::vector<Notification> SimulatedNotificationCenter::postedNotifications() const {
    std::lock_guard lock(state_->mutex);
    return state_->posted;
}

std::vector<std::string> SimulatedNotificationCenter::postedNames() const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> names;
    for (const auto& notification : state_->posted) {
        names.push_back(notification.name);
    }
    return names;
}

std::size_t SimulatedNotificationCenter::observerCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->observers.size();
}

}  // namespace vorsett
