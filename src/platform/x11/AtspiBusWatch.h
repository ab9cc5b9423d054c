#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Only the opaque names: the GLib headers stay in the .cpp files.
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GDBusConnection GDBusConnection;

namespace vorsett {

// Tells when the session's accessibility bus gets a new owner: the service
// that starts the accessibility bus has come (or come back), so its address
// can be asked for at once instead of at the next retry. The session bus
// sends the watch nothing else, so it costs no wake-ups while nothing
// changes.
class AtspiBusWatch {
  public:
    // Follows the session bus's owner changes of the accessibility service;
    // `appeared` runs on the watch's own thread each time the service gets an
    // owner. Nothing, and the reason in `whyNot`, without a session bus.
    static std::unique_ptr<AtspiBusWatch> start(std::function<void()> appeared,
                                                std::string& whyNot);
    ~AtspiBusWatch();
    AtspiBusWatch(const AtspiBusWatch&) = delete;
    AtspiBusWatch& operator=(const AtspiBusWatch&) = delete;

    // Whether the session bus is known to send the watch the changes: its
    // request for them was answered. Any thread.
    bool listening() const { return listening_.load(); }

    // The session bus name whose owner is followed.
    static constexpr const char* serviceName = "org.a11y.Bus";

  private:
    explicit AtspiBusWatch(std::function<void()> appeared) : appeared_(std::move(appeared)) {}
    void threadMain();

    const std::function<void()> appeared_;
    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* session_ = nullptr;
    unsigned subscription_ = 0;
    std::atomic<bool> listening_{false};
};

}  // namespace vorsett
