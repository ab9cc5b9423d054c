#include "platform/x11/AtspiConnection.h"
#include "platform/ProgramThread.h"

#include <atspi/atspi.h>
#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <vector>

namespace vorsett {

namespace {

// libatspi's state is process-wide: a second connection would share and then
// tear down the first one's.
std::atomic<bool> connectionOpen{false};

// The kinds of event the observers turn into notifications.
constexpr const char* listenedEvents[] = {
    "object:children-changed",       "object:property-change:accessible-name",
    "object:state-changed:selected", "object:state-changed:focused",
    "object:state-changed:defunct",
};

std::string messageOf(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "";
    g_clear_error(&error);
    return text;
}

// Marks accessibility enabled on the session bus's accessibility service,
// which starts the accessibility bus when it is not running yet, and checks
// that the service can name that bus. Toolkits that publish their trees only
// while accessibility is on watch this property, so applications that are
// already running start publishing too.
bool enableAccessibilityBus(std::string& whyNot) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address == nullptr) {
        whyNot = "no session bus: " + messageOf(error);
        return false;
    }
    GDBusConnection* session = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (session == nullptr) {
        whyNot = "no session bus: " + messageOf(error);
        return false;
    }
    constexpr int replyMilliseconds = 5000;
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(TRUE)),
        nullptr, G_DBUS_CALL_FLAGS_NONE, replyMilliseconds, nullptr, &error);
    bool enabled = reply != nullptr;
    if (reply != nullptr) {
        g_variant_unref(reply);
        reply = g_dbus_connection_call_sync(
            session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
            G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, replyMilliseconds, nullptr, &error);
    }
    if (reply == nullptr) {
        whyNot = std::string(enabled ? "no accessibility bus: " : "accessibility not enabled: ") +
                 messageOf(error);
    } else {
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(session, nullptr, nullptr);
    g_object_unref(session);
    return reply != nullptr;
}

struct Job {
    std::function<void()> work;
    int milliseconds = 0;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
};

int replyMilliseconds(double seconds) {
    return static_cast<int>(std::max(seconds, AtspiConnection::minimumReplySeconds) * 1000.0);
}

}  // namespace

std::shared_ptr<AtspiConnection> AtspiConnection::open(std::string& whyNot) {
    if (connectionOpen.exchange(true)) {
        whyNot = "another accessibility-bus connection is open in this process";
        return nullptr;
    }
    if (!enableAccessibilityBus(whyNot)) {
        connectionOpen = false;
        return nullptr;
    }
    std::shared_ptr<AtspiConnection> connection(new AtspiConnection);
    std::promise<std::string> started;
    std::future<std::string> outcome = started.get_future();
    connection->thread_ =
        startProgramThread([raw = connection.get(), &started] { raw->threadMain(&started); });
    whyNot = outcome.get();
    if (!whyNot.empty()) {
        connection->thread_.join();
        connectionOpen = false;
        connection.reset();
    }
    return connection;
}

void AtspiConnection::threadMain(std::promise<std::string>* started) {
    context_ = g_main_context_new();
    // Owning the context from the start keeps work handed over early from
    // running on the caller's thread instead of this one.
    g_main_context_acquire(context_);
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    std::string whyNot;
    if (!startOnThread(whyNot)) {
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_release(context_);
        g_main_context_unref(context_);
        loop_ = nullptr;
        context_ = nullptr;
        started->set_value(whyNot);
        return;
    }
    started->set_value(std::string());
    g_main_loop_run(loop_);

    // Stopping: no more events, then libatspi's own state.
    auto* listener = static_cast<AtspiEventListener*>(listener_);
    for (const char* kind : listenedEvents) {
        atspi_event_listener_deregister(listener, kind, nullptr);
    }
    g_object_unref(listener);
    listener_ = nullptr;
    // Work handed over after the loop stopped still holds its callers'
    // references; let it run so that nothing leaks.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    atspi_exit();
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_release(context_);
    g_main_context_unref(context_);
}

bool AtspiConnection::startOnThread(std::string& whyNot) {
    if (int status = atspi_init(); status != 0 && status != 1) {
        whyNot = "cannot connect to the accessibility bus";
        return false;
    }
    atspi_set_main_context(context_);
    atspi_set_timeout(1000, 1000);
    AtspiAccessible* desktop = atspi_get_desktop(0);
    GError* error = nullptr;
    atspi_accessible_get_child_count(desktop, &error);
    g_object_unref(desktop);
    if (error != nullptr) {
        whyNot = "no accessibility registry: " + messageOf(error);
        atspi_exit();
        return false;
    }
    AtspiEventListener* listener =
        atspi_event_listener_new(&AtspiConnection::onEvent, this, nullptr);
    for (const char* kind : listenedEvents) {
        atspi_event_listener_register(listener, kind, nullptr);
    }
    listener_ = listener;
    GSource* timer = g_timeout_source_new(static_cast<guint>(pollInterval * 1000));
    g_source_set_callback(
        timer,
        [](gpointer self) -> gboolean {
            static_cast<AtspiConnection*>(self)->poll();
            return G_SOURCE_CONTINUE;
        },
        this, nullptr);
    g_source_attach(timer, context_);
    g_source_unref(timer);
    return true;
}

AtspiConnection::~AtspiConnection() {
    assert(!isOnThread() && "the connection is let go by its owner, never by its own work");
    if (thread_.joinable()) {
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
        connectionOpen = false;
    }
}

bool AtspiConnection::run(double seconds, const std::function<void()>& work) {
    const int milliseconds = replyMilliseconds(seconds);
    if (isOnThread()) {
        atspi_set_timeout(milliseconds, milliseconds);
        work();
        return true;
    }
    auto job = std::make_shared<Job>();
    job->work = work;
    job->milliseconds = milliseconds;
    auto* held = new std::shared_ptr<Job>(job);
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            Job& job = **static_cast<std::shared_ptr<Job>*>(data);
            atspi_set_timeout(job.milliseconds, job.milliseconds);
            job.work();
            std::lock_guard lock(job.mutex);
            job.finished = true;
            job.done.notify_all();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::shared_ptr<Job>*>(data); });
    // The work itself is bounded by the reply time-out; the allowance covers
    // handing it over and the calls of other callers queued before it.
    constexpr auto handOverAllowance = std::chrono::milliseconds(250);
    std::unique_lock lock(job->mutex);
    return job->done.wait_for(lock, std::chrono::milliseconds(milliseconds) + handOverAllowance,
                              [&] { return job->finished; });
}

void AtspiConnection::release(AtspiAccessible* object) {
    if (object == nullptr) {
        return;
    }
    if (isOnThread()) {
        g_object_unref(object);
        return;
    }
    g_main_context_invoke(
        context_,
        [](gpointer data) -> gboolean {
            g_object_unref(data);
            return G_SOURCE_REMOVE;
        },
        object);
}

std::uint64_t AtspiConnection::addEventSink(EventSink sink) {
    std::lock_guard lock(sinksMutex_);
    std::uint64_t token = nextToken_++;
    sinks_.emplace(token, std::move(sink));
    return token;
}

void AtspiConnection::removeEventSink(std::uint64_t token) {
    std::lock_guard lock(sinksMutex_);
    sinks_.erase(token);
}

std::uint64_t AtspiConnection::addPoller(std::function<void()> poller) {
    std::lock_guard lock(sinksMutex_);
    std::uint64_t token = nextToken_++;
    pollers_.emplace(token, std::move(poller));
    return token;
}

void AtspiConnection::removePoller(std::uint64_t token) {
    std::lock_guard lock(sinksMutex_);
    pollers_.erase(token);
}

void AtspiConnection::poll() {
    assert(isOnThread() && "polls run on the connection's thread");
    std::vector<std::function<void()>> pollers;
    {
        std::lock_guard lock(sinksMutex_);
        for (const auto& [token, poller] : pollers_) {
            pollers.push_back(poller);
        }
    }
    for (const std::function<void()>& poller : pollers) {
        atspi_set_timeout(replyMilliseconds(minimumReplySeconds),
                          replyMilliseconds(minimumReplySeconds));
        poller();
    }
}

void AtspiConnection::onEvent(AtspiEvent* event, void* self) {
    static_cast<AtspiConnection*>(self)->deliver(*event);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtspiConnection::deliver(const AtspiEvent& event) {
    assert(isOnThread() && "events arrive on the connection's thread");
    std::vector<EventSink> sinks;
    {
        std::lock_guard lock(sinksMutex_);
        for (const auto& [token, sink] : sinks_) {
            sinks.push_back(sink);
        }
    }
    for (const EventSink& sink : sinks) {
        sink(event);
    }
}

}  // namespace vorsett
