#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/RunningApplication.h"

namespace vorsett {

// One posted notification. Workspace notifications about an application
// carry it (a snapshot taken when the notification was posted).
struct Notification {
    std::string name;
    std::optional<RunningApplication> application;

    friend bool operator==(const Notification&, const Notification&) = default;
};

// Identifies one observer of one centre; 0 is never handed out.
struct NotificationToken {
    std::uint64_t value = 0;

    explicit operator bool() const { return value != 0; }
    friend bool operator==(const NotificationToken&, const NotificationToken&) = default;
};

// A notification centre: observers are called on the runtime's main queue,
// in the order notifications were posted and, for one notification, in the
// order the observers were added. An observer removed before a notification
// reaches it is not called, even when the notification was already posted.
class NotificationCenter {
  public:
    using Observer = std::function<void(const Notification&)>;

    virtual ~NotificationCenter() = default;

    virtual NotificationToken addObserver(const std::string& name, Observer observer) = 0;
    virtual void removeObserver(NotificationToken token) = 0;
    virtual void post(Notification notification) = 0;
};

}  // namespace vorsett
