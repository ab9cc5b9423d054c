#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/SystemIdentifiers.h"
#include "platform/x11/AtspiWire.h"

// Only the opaque names: the GLib headers stay in the .cpp files.
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;
typedef struct _GDBusConnection GDBusConnection;

namespace vorsett {

// This process's link to the session's accessibility bus: one D-Bus
// connection driven by a thread and a GLib main context of its own, so
// nothing of it ever runs on another thread's loop (least of all the
// toolkit's). Every call to an application is sent without waiting for its
// answer; the answer comes back on the bus's thread, bounded by the call's
// time-out, so a stopped or slow application holds up nothing but the
// work that needs its answer, and many calls can be in flight at once.
//
// The bus's events (children added or removed, names and states changed)
// are delivered to the registered sinks on the bus's thread. Turning the
// applications' accessibility on is not this link's business: it only reads
// what they publish.
class AtspiBus : public std::enable_shared_from_this<AtspiBus> {
  public:
    // Connects to the session's accessibility bus and checks that its
    // registry answers. Nothing, and the reason in `whyNot`, when there is no
    // session bus, no accessibility bus or no registry.
    static std::shared_ptr<AtspiBus> open(std::string& whyNot);
    ~AtspiBus();
    // Stops the thread: no more events, calls or answers; the answers of
    // calls still out are delivered as failures first, and work posted after
    // is dropped. Not on the bus's thread.
    void stop();
    // Runs `gone` on the bus's thread once the connection closes without
    // `stop` (the bus ended or dropped this process); at once there when it
    // already has. Any thread; one handler, the last one given.
    void whenClosed(std::function<void()> gone);
    AtspiBus(const AtspiBus&) = delete;
    AtspiBus& operator=(const AtspiBus&) = delete;

    bool isOnThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    // Runs `work` on the bus's thread; at once when called there, never
    // once the bus was stopped.
    void post(std::function<void()> work);
    // Runs `work` on the bus's thread after `milliseconds`. Bus thread only.
    void postAfter(int milliseconds, std::function<void()> work);

    using Call = atspiWire::Call;
    using ReplyHandler = std::function<void(atspiWire::Reply)>;
    // Sends one call; `done` runs on the bus's thread with the answer, or
    // with a time-out after `milliseconds`. Bus thread only.
    void call(const Call& call, int milliseconds, ReplyHandler done);
    // Sends every call at once and runs `done` once all are answered, with
    // the replies in the order of the calls; `each`, when given, sees every
    // reply as it comes. Bus thread only.
    void callAll(const std::vector<Call>& calls, int milliseconds,
                 std::function<void(std::vector<atspiWire::Reply>)> done,
                 std::function<void(const atspiWire::Reply&)> each = {});

    // One event an application sent.
    struct Event {
        std::string sender;  // the application's bus name
        std::string path;    // the object it is about
        std::string member;  // "ChildrenChanged", "PropertyChange", "StateChanged", …
        std::string detail;  // "add", "accessible-name", "selected", …
        std::int32_t detail1 = 0;
        std::int32_t detail2 = 0;
        std::optional<atspiWire::ObjectRef> subject;  // the child added or removed
    };
    using EventSink = std::function<void(const Event&)>;
    std::uint64_t addEventSink(EventSink sink);
    void removeEventSink(std::uint64_t token);

    // The bus names of the applications on the bus, and each one's process,
    // once known; asked of the registry again only after it said its list
    // changed. Nothing when the registry did not answer in time: an unknown
    // list is not an empty one. Bus thread only.
    // A read of the list in flight answers everyone who asks meanwhile.
    using ApplicationList = std::vector<std::pair<std::string, ProcessIdentifier>>;
    void applications(std::function<void(std::optional<ApplicationList>)> done);
    // The process of an application, when a read of the list has told it.
    // Bus thread only.
    std::optional<ProcessIdentifier> processOf(const std::string& busName) const;

    // Calls sent to applications since the bus was opened, for measurements.
    std::uint64_t callCount() const { return callCount_.load(std::memory_order_relaxed); }

  private:
    AtspiBus() = default;
    void threadMain(const std::string& address, std::function<void(std::string)> started);
    bool connectOnThread(const std::string& address, std::string& whyNot);
    void deliver(const Event& event);
    void forget(const std::string& busName);
    // The applications of `names` whose process is known.
    ApplicationList listed(const std::vector<std::string>& names) const;
    void closedOnThread();

    std::thread thread_;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* connection_ = nullptr;  // the bus's thread only
    std::vector<unsigned> subscriptions_;    // the bus's thread only
    // Processes of the applications by bus name, and the applications on the
    // bus (until the registry or the bus says it changed); the bus's thread only.
    std::map<std::string, ProcessIdentifier> processes_;
    std::optional<std::vector<std::string>> applicationNames_;
    // The askers of each read of the list in flight, by the count of
    // changes it was sent at.
    std::map<std::uint64_t, std::vector<std::function<void(std::optional<ApplicationList>)>>>
        applicationReads_;
    std::uint64_t applicationsChanges_ = 0;
    std::atomic<std::uint64_t> callCount_{0};
    bool closed_ = false;             // the bus's thread only
    std::function<void()> whenGone_;  // the bus's thread only

    // Whether work may still be handed to the thread; guarded by postMutex_.
    std::mutex postMutex_;
    bool accepting_ = true;

    std::mutex sinksMutex_;
    std::uint64_t nextToken_ = 1;
    std::map<std::uint64_t, EventSink> sinks_;  // guarded by sinksMutex_
};

}  // namespace vorsett
