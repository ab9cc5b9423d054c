#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Installed.h"

namespace vorsett {

// Asks assistive technologies (a screen reader) to speak a text that is not
// the label of any element, such as "3 windows" after a search. The Qt host
// installs the implementation that reaches the desktop's accessibility bus;
// tests and headless runs install `RecordingAccessibilityAnnouncer`.
class AccessibilityAnnouncer {
  public:
    // Priorities as the desktop's announcement requests number them.
    static constexpr int lowPriority = 10;
    static constexpr int mediumPriority = 50;
    static constexpr int highPriority = 90;

    struct Announcement {
        std::string text;
        int priority = mediumPriority;

        friend bool operator==(const Announcement&, const Announcement&) = default;
    };

    virtual ~AccessibilityAnnouncer() = default;
    virtual void announce(const Announcement& announcement) = 0;
};

// Keeps every announcement in order, for tests and for runs without a desktop.
class RecordingAccessibilityAnnouncer final : public AccessibilityAnnouncer {
  public:
    void announce(const Announcement& announcement) override {
        std::lock_guard guard(mutex_);
        announcements_.push_back(announcement);
    }

    std::vector<Announcement> announcements() const {
        std::lock_guard guard(mutex_);
        return announcements_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Announcement> announcements_;
};

// Has the installed announcer speak `text` with medium priority. Called on
// the main thread.
inline void announceForAccessibility(const std::string& text) {
    Installed<AccessibilityAnnouncer>::get().announce(
        {text, AccessibilityAnnouncer::mediumPriority});
}

}  // namespace vorsett
