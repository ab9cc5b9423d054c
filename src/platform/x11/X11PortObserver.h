#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Runtime.h"

namespace vorsett {

// What the observers of the X11 desktop's accessibility ports share: the
// process watched, the registrations (one for each element and notification,
// each with its context and what the observer keeps beside it, `Extra`),
// whether the observer is attached, and the hand-over of a notice to the main
// queue, where it reaches the callback only if the observer is still there and
// still attached. Any thread; the callback runs on the main queue.
template <class Extra>
class X11PortObserver : public AXObserver {
  public:
    ProcessIdentifier processIdentifier() const final { return processIdentifier_; }

    AXError removeNotification(const AXElement& element, const std::string& notification) override {
        std::lock_guard lock(registrationsMutex_);
        auto found = std::find_if(
            registrations_.begin(), registrations_.end(), [&](const Registration& registration) {
                return registration.element == element && registration.notification == notification;
            });
        if (found == registrations_.end()) {
            return AXError::notificationNotRegistered;
        }
        registrations_.erase(found);
        return AXError::success;
    }

    void attachToMainRunLoop() override {
        std::lock_guard lock(registrationsMutex_);
        attached_ = true;
    }

    void detachFromMainRunLoop() override {
        std::lock_guard lock(registrationsMutex_);
        attached_ = false;
    }

    bool isAttachedToMainRunLoop() const final {
        std::lock_guard lock(registrationsMutex_);
        return attached_;
    }

  protected:
    struct Registration {
        AXElement element;
        std::string notification;
        std::weak_ptr<void> context;
        Extra extra{};
    };

    X11PortObserver(ProcessIdentifier processIdentifier, AXObserverCallback callback,
                    std::function<Runtime&()> runtime)
        : processIdentifier_(processIdentifier),
          callback_(std::move(callback)),
          runtime_(std::move(runtime)) {}

    // Adds `registration`, unless its element already has its notification.
    AXError addRegistration(Registration registration) {
        std::lock_guard lock(registrationsMutex_);
        for (const Registration& made : registrations_) {
            if (made.element == registration.element &&
                made.notification == registration.notification) {
                return AXError::notificationAlreadyRegistered;
            }
        }
        registrations_.push_back(std::move(registration));
        return AXError::success;
    }

    // The registrations `accept` takes, oldest first; none while detached.
    std::vector<Registration> attachedRegistrations(
        const std::function<bool(const Registration&)>& accept) const {
        std::lock_guard lock(registrationsMutex_);
        std::vector<Registration> found;
        if (!attached_) {
            return found;
        }
        for (const Registration& registration : registrations_) {
            if (accept(registration)) {
                found.push_back(registration);
            }
        }
        return found;
    }

    // Hands `notification` about `subject` to the callback on the main queue,
    // once for each of `contexts`. There `arrived` runs first, while the
    // observer is held, and nothing is handed on when the observer has gone or
    // has been detached meanwhile.
    void deliverOnMainQueue(std::weak_ptr<X11PortObserver> observer, AXElement subject,
                            std::string notification, std::vector<std::weak_ptr<void>> contexts,
                            std::function<void()> arrived) {
        runtime_().mainQueue()->async([observer = std::move(observer), subject = std::move(subject),
                                       notification = std::move(notification),
                                       contexts = std::move(contexts),
                                       arrived = std::move(arrived)] {
            std::shared_ptr<X11PortObserver> self = observer.lock();
            if (!self) {
                return;
            }
            arrived();
            if (!self->isAttachedToMainRunLoop()) {
                return;
            }
            for (const std::weak_ptr<void>& context : contexts) {
                self->callback_(*self, subject, notification, context);
            }
        });
    }

    // Hands a notice to the callback at once; the caller is on the main queue.
    void callBack(const AXElement& subject, const std::string& notification,
                  const std::weak_ptr<void>& context) {
        callback_(*this, subject, notification, context);
    }

  private:
    const ProcessIdentifier processIdentifier_;
    const AXObserverCallback callback_;
    const std::function<Runtime&()> runtime_;

    mutable std::mutex registrationsMutex_;
    bool attached_ = false;                    // guarded
    std::vector<Registration> registrations_;  // guarded
};

}  // namespace vorsett
