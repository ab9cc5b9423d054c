#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/EventTap.h"
#include "platform/HotKeys.h"
#include "platform/KeyEvent.h"
#include "platform/Runtime.h"

namespace vorsett {

// The keyboard of a simulated desktop: the event taps, Secure Event Input and
// the registered hot keys. A test types with `post`, which hands the event to
// every enabled tap in its run loop's thread, waits for the verdicts and tells
// whether the frontmost application received it.
//
// Secure Event Input is modelled as the real one behaves: while it is on, key
// downs and key ups reach no tap; a key down that matches a registered hot key
// becomes a press of that hot key (delivered to the handlers on the main
// queue) and every other one goes to the application; flag changes still reach
// the taps.
//
// All calls are thread-safe, except that `post` and `disableTaps` must not be
// called on a thread whose run loop hosts a tap (they wait for that thread).
class SimulatedKeyboard : public EventTap,
                          public HotKeys,
                          public std::enable_shared_from_this<SimulatedKeyboard> {
  public:
    // Without a runtime, the installed runtime is used at each call.
    explicit SimulatedKeyboard(std::shared_ptr<Runtime> runtime = nullptr);
    ~SimulatedKeyboard() override;

    // ---- EventTap ---------------------------------------------------------
    std::shared_ptr<KeyEventTap> createTap(std::uint64_t eventMask, Callback callback) override;
    std::shared_ptr<RunLoopSource> createRunLoopSource(
        const std::shared_ptr<KeyEventTap>& tap) override;
    bool isSecureEventInputEnabled() override;

    // ---- HotKeys ------------------------------------------------------------
    HandlerToken installHandler(Handler handler) override;
    void removeHandler(HandlerToken token) override;
    std::optional<Registration> registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                               HotKeyID id) override;
    void unregisterHotKey(Registration registration) override;

    // ---- Typing -------------------------------------------------------------
    // Types one event; answers whether it reached the frontmost application
    // (no tap swallowed it and no hot key took it).
    bool post(const KeyEvent& event);
    // The system disables every enabled tap and sends it `notice`
    // (`EventTapType::tapDisabledByTimeout` or `...ByUserInput`); returns
    // after the callbacks ran.
    void disableTaps(std::uint32_t notice);
    // Delivers a press carrying `pressed` to the hot-key handlers, as another
    // program's hot key or a damaged event would arrive.
    void pressHotKey(std::optional<HotKeyID> pressed);

    // ---- Knobs --------------------------------------------------------------
    void setTapCreationFails(bool fails);
    void setRunLoopSourceCreationFails(bool fails);
    void setSecureEventInput(bool enabled);
    // The system refuses to register this combination.
    void refuseHotKey(std::uint32_t keyCode, std::uint32_t modifiers);

    // ---- Looking ------------------------------------------------------------
    // Events that reached the frontmost application, in order.
    std::vector<KeyEvent> deliveredEvents() const;
    // Taps created and not yet destroyed.
    std::size_t liveTapCount() const;
    struct RegisteredHotKey {
        std::uint32_t keyCode = 0;
        std::uint32_t modifiers = 0;
        HotKeyID id;
        friend bool operator==(const RegisteredHotKey&, const RegisteredHotKey&) = default;
    };
    // In registration order.
    std::vector<RegisteredHotKey> registeredHotKeys() const;
    std::size_t handlerCount() const;
    // What the handlers answered, press by press.
    std::vector<std::int32_t> hotKeyStatuses() const;

    // The hot-key modifier bits of key-event modifier flags.
    static std::uint32_t hotKeyModifiers(std::uint64_t modifierFlags);

  private:
    class Tap;
    class Source;

    Runtime& runtime() const;
    // Runs the tap's callback in its run loop and waits; nothing when the tap
    // has no live run loop.
    static std::optional<bool> deliverToTap(const std::shared_ptr<Tap>& tap, std::uint32_t type,
                                            const KeyEvent& event);
    std::vector<std::shared_ptr<Tap>> liveTaps() const;

    std::shared_ptr<Runtime> runtime_;
    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<Tap>> taps_;  // creation order
    bool tapCreationFails_ = false;
    bool sourceCreationFails_ = false;
    bool secureEventInput_ = false;
    std::vector<KeyEvent> delivered_;

    std::map<HandlerToken, Handler> handlers_;
    std::map<Registration, RegisteredHotKey> registrations_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> refused_;
    std::vector<std::int32_t> statuses_;
    std::uint64_t nextToken_ = 1;
};

}  // namespace vorsett
