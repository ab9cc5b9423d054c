#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/sim/SimulatedNode.h"

namespace vorsett {

class SimulatedDesktop;

// An accessibility observer of a simulated application. Its registrations
// are guarded by the desktop's lock; the desktop finds them when it posts a
// notification.
class SimulatedObserver : public AXObserver,
                          public std::enable_shared_from_this<SimulatedObserver> {
  public:
    SimulatedObserver(std::weak_ptr<SimulatedDesktop> desktop, ProcessIdentifier process,
                      AXObserverCallback callback)
        : desktop_(std::move(desktop)), process_(process), callback_(std::move(callback)) {}

    ProcessIdentifier processIdentifier() const override { return process_; }
    AXError addNotification(const AXElement& element, const std::string& notification,
                            std::weak_ptr<void> context) override;
    AXError removeNotification(const AXElement& element, const std::string& notification) override;
    void attachToMainRunLoop() override { attached_.store(true); }
    void detachFromMainRunLoop() override { attached_.store(false); }
    bool isAttachedToMainRunLoop() const override { return attached_.load(); }

    struct Registration {
        std::shared_ptr<SimulatedNode> node;
        std::string name;
        std::weak_ptr<void> context;
        // Cleared when the registration is removed, so that a notification
        // already on its way is not delivered.
        std::shared_ptr<std::atomic<bool>> active;
    };

    // Desktop lock held.
    std::vector<Registration> registrations;

    const AXObserverCallback& callback() const { return callback_; }

  private:
    std::weak_ptr<SimulatedDesktop> desktop_;
    ProcessIdentifier process_;
    AXObserverCallback callback_;
    std::atomic<bool> attached_{false};
};

}  // namespace vorsett
