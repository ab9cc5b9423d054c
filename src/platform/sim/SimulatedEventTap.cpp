#include <atomic>
#include <future>

#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedKeyboard.h"

namespace vorsett {

class SimulatedKeyboard::Tap final : public KeyEventTap {
  public:
    Tap(std::uint64_t mask, Callback callback) : mask_(mask), callback_(std::move(callback)) {}

    void setEnabled(bool enabled) override { enabled_.store(enabled); }
    bool isEnabled() const override { return enabled_.load(); }

    bool takes(std::uint32_t type) const { return (mask_ & eventMaskBit(type)) != 0; }
    const Callback& callback() const { return callback_; }

    void setLoop(std::shared_ptr<RunLoop> loop) {
        std::lock_guard lock(mutex_);
        loop_ = loop;
    }
    std::shared_ptr<RunLoop> loop() const {
        std::lock_guard lock(mutex_);
        return loop_.lock();
    }

  private:
    const std::uint64_t mask_;
    const Callback callback_;
    std::atomic<bool> enabled_{true};
    mutable std::mutex mutex_;
    std::weak_ptr<RunLoop> loop_;
};

// The tap's port in a run loop: while scheduled, the tap's events run there.
class SimulatedKeyboard::Source final : public RunLoopSource {
  public:
    explicit Source(std::shared_ptr<Tap> tap) : tap_(std::move(tap)) {}

    void scheduled(const std::shared_ptr<RunLoop>& loop) override { tap_->setLoop(loop); }
    void cancelled(const std::shared_ptr<RunLoop>&) override { tap_->setLoop(nullptr); }

  private:
    std::shared_ptr<Tap> tap_;
};

SimulatedKeyboard::SimulatedKeyboard(std::shared_ptr<Runtime> runtime)
    : runtime_(std::move(runtime)) {}

SimulatedKeyboard::~SimulatedKeyboard() = default;

Runtime& SimulatedKeyboard::runtime() const {
    return runtime_ ? *runtime_ : vorsett::runtime();
}

std::shared_ptr<KeyEventTap> SimulatedKeyboard::createTap(std::uint64_t eventMask,
                                                          Callback callback) {
    std::lock_guard lock(mutex_);
    if (tapCreationFails_ || !callback) {
        return nullptr;
    }
    auto tap = std::make_shared<Tap>(eventMask, std::move(callback));
    taps_.push_back(tap);
    return tap;
}

std::shared_ptr<RunLoopSource> SimulatedKeyboard::createRunLoopSource(
    const std::shared_ptr<KeyEventTap>& tap) {
    std::lock_guard lock(mutex_);
    auto ours = std::dynamic_pointer_cast<Tap>(tap);
    if (sourceCreationFails_ || !ours) {
        return nullptr;
    }
    return std::make_shared<Source>(std::move(ours));
}

bool SimulatedKeyboard::isSecureEventInputEnabled() {
    std::lock_guard lock(mutex_);
    return secureEventInput_;
}

std::vector<std::shared_ptr<SimulatedKeyboard::Tap>> SimulatedKeyboard::liveTaps() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<Tap>> live;
    // The newest tap sits at the head of the chain and sees events first.
    for (auto it = taps_.rbegin(); it != taps_.rend(); ++it) {
        if (auto tap = it->lock()) {
            live.push_back(std::move(tap));
        }
    }
    return live;
}

std::optional<bool> SimulatedKeyboard::deliverToTap(const std::shared_ptr<Tap>& tap,
                                                    std::uint32_t type, const KeyEvent& event) {
    std::future<bool> verdict;
    {
        std::shared_ptr<RunLoop> loop = tap->loop();
        if (!loop) {
            return std::nullopt;
        }
        auto promise = std::make_shared<std::promise<bool>>();
        verdict = promise->get_future();
        loop->perform([held = std::shared_ptr<Tap>(tap), type, event, promise]() mutable {
            const bool swallowed = held->callback()(type, event);
            // Let go of the tap before the poster wakes up, so that what it
            // sees next (which taps are alive) no longer depends on this thread.
            held.reset();
            promise->set_value(swallowed);
        });
    }
    // A loop that goes away with the block unrun breaks the promise: the tap
    // never saw the event.
    try {
        return verdict.get();
    } catch (const std::future_error&) {
        return std::nullopt;
    }
}

bool SimulatedKeyboard::post(const KeyEvent& event) {
    const auto type = static_cast<std::uint32_t>(event.type);
    const bool keyEvent = event.type != KeyEvent::Type::flagsChanged;
    if (keyEvent && isSecureEventInputEnabled()) {
        if (event.type == KeyEvent::Type::keyDown && !event.isAutoRepeat) {
            std::optional<HotKeyID> pressed;
            {
                std::lock_guard lock(mutex_);
                const std::uint32_t modifiers = hotKeyModifiers(event.modifierFlags);
                for (const auto& [registration, hotKey] : registrations_) {
                    if (hotKey.keyCode == event.keyCode && hotKey.modifiers == modifiers) {
                        pressed = hotKey.id;
                        break;
                    }
                }
            }
            if (pressed) {
                pressHotKey(pressed);
                return false;
            }
        }
    } else {
        for (const auto& tap : liveTaps()) {
            if (!tap->isEnabled() || !tap->takes(type)) {
                continue;
            }
            if (deliverToTap(tap, type, event).value_or(false)) {
                return false;
            }
        }
    }
    std::lock_guard lock(mutex_);
    delivered_.push_back(event);
    return true;
}

void SimulatedKeyboard::disableTaps(std::uint32_t notice) {
    for (const auto& tap : liveTaps()) {
        if (!tap->isEnabled()) {
            continue;
        }
        tap->setEnabled(false);
        deliverToTap(tap, notice, KeyEvent{});
    }
}

void SimulatedKeyboard::setTapCreationFails(bool fails) {
    std::lock_guard lock(mutex_);
    tapCreationFails_ = fails;
}

void SimulatedKeyboard::setRunLoopSourceCreationFails(bool fails) {
    std::lock_guard lock(mutex_);
    sourceCreationFails_ = fails;
}

void SimulatedKeyboard::setSecureEventInput(bool enabled) {
    std::lock_guard lock(mutex_);
    secureEventInput_ = enabled;
}

std::vector<KeyEvent> SimulatedKeyboard::deliveredEvents() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

std::size_t SimulatedKeyboard::liveTapCount() const {
    return liveTaps().size();
}

// ---- The desktop's keyboard ------------------------------------------------------

std::shared_ptr<EventTap> SimulatedDesktop::eventTap() {
    return std::shared_ptr<EventTap>(shared_from_this(), keyboard_.get());
}

std::shared_ptr<HotKeys> SimulatedDesktop::hotKeys() {
    return std::shared_ptr<HotKeys>(shared_from_this(), keyboard_.get());
}

SimulatedKeyboard& SimulatedDesktop::keyboard() {
    return *keyboard_;
}

}  // namespace vorsett
