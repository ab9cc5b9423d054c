#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Only the opaque names: the GLib and AT-SPI headers stay in the .cpp files.
typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace vorsett {

// This process's link to the session's accessibility bus. libatspi keeps
// process-wide state, dispatches its replies and events on one GLib main
// context and is not safe to call from several threads, so every call runs on
// one thread of this class's own, which also turns the bus's events into
// calls of the registered sinks. Callers on other threads hand work over and
// wait no longer than the work's time-out allows, so a stalled application or
// a busy bus never holds up a caller beyond its bound.
//
// One connection may exist in a process at a time.
class AtspiConnection : public std::enable_shared_from_this<AtspiConnection> {
  public:
    // Connects, marking accessibility enabled on the session's bus so that
    // toolkits which wait for that setting (and applications already
    // running, which watch it) publish their trees. Nothing, and the reason in
    // `whyNot`, when there is no session bus, no accessibility bus or no
    // registry, or when another connection is open.
    static std::shared_ptr<AtspiConnection> open(std::string& whyNot);
    ~AtspiConnection();
    AtspiConnection(const AtspiConnection&) = delete;
    AtspiConnection& operator=(const AtspiConnection&) = delete;

    // Runs `work` on the connection's thread with libatspi's reply time-out
    // set to `seconds`, and answers whether it ran to the end within the
    // bound (false when the thread was still busy with others' calls).
    // Called from the connection's own thread (an event sink), the work runs
    // at once.
    bool run(double seconds, const std::function<void()>& work);

    bool isOnThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // Drops a reference to an object on the connection's thread, where
    // libatspi's bookkeeping of it lives.
    void release(AtspiAccessible* object);

    // Sinks are called on the connection's thread for every event of the
    // kinds the connection listens to: children added or removed, names,
    // and the selected, focused and defunct states.
    using EventSink = std::function<void(const AtspiEvent& event)>;
    std::uint64_t addEventSink(EventSink sink);
    void removeEventSink(std::uint64_t token);

    // Pollers are called on the connection's thread once per poll interval,
    // for what toolkits change without telling the bus.
    static constexpr double pollInterval = 1.0;
    std::uint64_t addPoller(std::function<void()> poller);
    void removePoller(std::uint64_t token);

    // The smallest wait given to one call: a bus round trip to a healthy
    // application on a loaded machine can take a few milliseconds, and a
    // shorter bound would lose answers rather than guard against hangs.
    static constexpr double minimumReplySeconds = 0.05;

  private:
    AtspiConnection() = default;
    void threadMain(std::promise<std::string>* started);
    bool startOnThread(std::string& whyNot);
    void deliver(const AtspiEvent& event);
    static void onEvent(AtspiEvent* event, void* self);
    void poll();

    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    void* listener_ = nullptr;  // the AtspiEventListener, on the thread only

    std::mutex sinksMutex_;
    std::uint64_t nextToken_ = 1;
    std::map<std::uint64_t, EventSink> sinks_;                // guarded by sinksMutex_
    std::map<std::uint64_t, std::function<void()>> pollers_;  // guarded by sinksMutex_
};

}  // namespace vorsett
