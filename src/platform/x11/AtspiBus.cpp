#include "platform/x11/AtspiBus.h"

#include <gio/gio.h>
#include <pthread.h>

#include <cassert>
#include <future>

#include "platform/ProgramThread.h"

namespace vorsett {

namespace {

using atspiWire::messageOf;

// The kinds of event that tell what applications change in their windows:
// tabs and windows added or removed, renamed, selected, shown or gone.
constexpr const char* listenedEvents[] = {
    "object:children-changed",
    "object:property-change:accessible-name",
    "object:state-changed",
};

// How long opening waits for the session's services; they are the
// desktop's own, and answer at once unless the bus has to start them.
constexpr int startupMilliseconds = 5000;

// The accessibility bus's address, from the session bus's accessibility
// service (which starts the accessibility bus when it is not running yet).
std::optional<std::string> accessibilityBusAddress(std::string& whyNot) {
    GDBusConnection* session = atspiWire::openSessionBus(whyNot);
    if (session == nullptr) {
        return std::nullopt;
    }
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, startupMilliseconds, nullptr, &error);
    std::optional<std::string> found;
    if (reply == nullptr) {
        whyNot = "no accessibility bus: " + messageOf(error);
    } else {
        const gchar* text = nullptr;
        g_variant_get(reply, "(&s)", &text);
        found = text;
        g_variant_unref(reply);
    }
    atspiWire::closeBus(session);
    return found;
}

struct Gathering {
    std::vector<atspiWire::Reply> replies;
    std::size_t outstanding = 0;
    std::function<void(std::vector<atspiWire::Reply>)> done;
    std::function<void(const atspiWire::Reply&)> each;
};

}  // namespace

std::shared_ptr<AtspiBus> AtspiBus::open(std::string& whyNot) {
    std::optional<std::string> address = accessibilityBusAddress(whyNot);
    if (!address) {
        return nullptr;
    }
    std::shared_ptr<AtspiBus> bus(new AtspiBus);
    std::promise<std::string> started;
    std::future<std::string> outcome = started.get_future();
    bus->thread_ = startProgramThread([raw = bus.get(), address = *address, &started] {
        raw->threadMain(address, [&started](std::string why) { started.set_value(why); });
    });
    whyNot = outcome.get();
    if (!whyNot.empty()) {
        bus->thread_.join();
        return nullptr;
    }
    return bus;
}

void AtspiBus::threadMain(const std::string& address, std::function<void(std::string)> started) {
    pthread_setname_np(pthread_self(), "atspi-bus");
    context_ = g_main_context_new();
    // Owning the context from the start keeps work handed over early from
    // running on the caller's thread instead of this one, and makes the
    // connection's answers and signals come here.
    g_main_context_acquire(context_);
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    std::string whyNot;
    const bool connected = connectOnThread(address, whyNot);
    started(whyNot);
    if (connected) {
        g_main_loop_run(loop_);
        // Closing it here is the owner's doing, not the bus going away.
        closed_ = true;
        whenGone_ = nullptr;
        for (unsigned subscription : subscriptions_) {
            g_dbus_connection_signal_unsubscribe(connection_, subscription);
        }
        g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    }
    if (connection_ != nullptr) {
        g_signal_handlers_disconnect_by_data(connection_, this);
        g_object_unref(connection_);
        connection_ = nullptr;
    }
    // Work handed over after the loop stopped, and the answers of calls
    // still in flight, hold references; let them run so that nothing leaks.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_release(context_);
    // The context itself lives as long as the bus: `post` may still name it.
}

bool AtspiBus::connectOnThread(const std::string& address, std::string& whyNot) {
    GError* error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection_ == nullptr) {
        whyNot = "cannot connect to the accessibility bus: " + messageOf(error);
        return false;
    }
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
    // The bus can end under this process (its launcher stopped, the session
    // ended); the owner then drops what it knows and waits for the next one.
    g_signal_connect(connection_, "closed",
                     G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer self) {
                         static_cast<AtspiBus*>(self)->closedOnThread();
                     }),
                     this);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
        "org.a11y.atspi.Accessible", "GetChildren", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE,
        startupMilliseconds, nullptr, &error);
    if (reply == nullptr) {
        whyNot = "no accessibility registry: " + messageOf(error);
        return false;
    }
    g_variant_unref(reply);

    auto onSignal = [](GDBusConnection*, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* member, GVariant* parameters,
                       gpointer self) {
        auto& bus = *static_cast<AtspiBus*>(self);
        if (std::string_view(interface) == "org.freedesktop.DBus") {
            // An application that leaves the bus: its name loses its owner.
            const gchar* name = nullptr;
            const gchar* newOwner = nullptr;
            g_variant_get(parameters, "(&s&s&s)", &name, nullptr, &newOwner);
            if (name != nullptr && name[0] == ':' && newOwner != nullptr && newOwner[0] == '\0') {
                bus.forget(name);
            }
            return;
        }
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(siiv*)")) &&
            !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(siiv)"))) {
            return;
        }
        Event event;
        event.sender = sender != nullptr ? sender : "";
        event.path = path != nullptr ? path : "";
        event.member = member != nullptr ? member : "";
        const gchar* detail = nullptr;
        GVariant* subject = nullptr;
        g_variant_get_child(parameters, 0, "&s", &detail);
        g_variant_get_child(parameters, 1, "i", &event.detail1);
        g_variant_get_child(parameters, 2, "i", &event.detail2);
        g_variant_get_child(parameters, 3, "v", &subject);
        event.detail = detail != nullptr ? detail : "";
        if (subject != nullptr && g_variant_is_of_type(subject, G_VARIANT_TYPE("(so)"))) {
            const gchar* name = nullptr;
            const gchar* object = nullptr;
            g_variant_get(subject, "(&s&o)", &name, &object);
            event.subject = atspiWire::ObjectRef{name, object};
        }
        if (subject != nullptr) {
            g_variant_unref(subject);
        }
        bus.deliver(event);
    };
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_, nullptr, "org.a11y.atspi.Event.Object", nullptr, nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr));
    subscriptions_.push_back(g_dbus_connection_signal_subscribe(
        connection_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
        "/org/freedesktop/DBus", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onSignal, this, nullptr));
    // Applications send only the events someone asked the registry for; the
    // registry forgets the request when this connection closes.
    for (const char* kind : listenedEvents) {
        g_dbus_connection_call(connection_, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                               "org.a11y.atspi.Registry", "RegisterEvent",
                               g_variant_new("(s)", kind), nullptr, G_DBUS_CALL_FLAGS_NONE,
                               startupMilliseconds, nullptr, nullptr, nullptr);
    }
    return true;
}

AtspiBus::~AtspiBus() {
    stop();
    if (context_ != nullptr) {
        g_main_context_unref(context_);
    }
}

void AtspiBus::stop() {
    assert(!isOnThread() && "the bus is stopped by its owner, never by its own work");
    {
        std::lock_guard lock(postMutex_);
        accepting_ = false;
    }
    if (thread_.joinable()) {
        g_main_context_invoke(
            context_,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_);
        thread_.join();
    }
}

void AtspiBus::post(std::function<void()> work) {
    if (isOnThread()) {
        work();
        return;
    }
    // Held while handing over, so that `stop` cannot end the thread between
    // the check and the hand-over; handing over never waits.
    std::lock_guard lock(postMutex_);
    if (!accepting_) {
        return;
    }
    auto* held = new std::function<void()>(std::move(work));
    g_main_context_invoke_full(
        context_, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void AtspiBus::whenClosed(std::function<void()> gone) {
    post([self = shared_from_this(), gone = std::move(gone)]() mutable {
        if (self->closed_) {
            gone();
            return;
        }
        self->whenGone_ = std::move(gone);
    });
}

void AtspiBus::closedOnThread() {
    assert(isOnThread() && "the connection closes on the bus's thread");
    if (closed_) {
        return;
    }
    closed_ = true;
    if (whenGone_) {
        std::function<void()> gone = std::move(whenGone_);
        gone();
    }
}

void AtspiBus::postAfter(int milliseconds, std::function<void()> work) {
    assert(isOnThread() && "timers are set from the bus's thread");
    GSource* timer = g_timeout_source_new(static_cast<guint>(milliseconds));
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(timer, context_);
    g_source_unref(timer);
}

void AtspiBus::call(const Call& call, int milliseconds, ReplyHandler done) {
    assert(isOnThread() && "calls are sent from the bus's thread");
    callCount_.fetch_add(1, std::memory_order_relaxed);
    auto* held = new ReplyHandler(std::move(done));
    // The arguments are passed without a reference of their own: the message
    // takes one for as long as it lives, and one handed over here would never
    // be given back.
    g_dbus_connection_call(
        connection_, call.busName.c_str(), call.path.c_str(), call.interface.c_str(),
        call.method.c_str(), call.arguments.get(), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
        milliseconds, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<ReplyHandler> handler(static_cast<ReplyHandler*>(data));
            GError* error = nullptr;
            GVariant* value =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            (*handler)(atspiWire::replyOf(value, error));
        },
        held);
}

void AtspiBus::callAll(const std::vector<Call>& calls, int milliseconds,
                       std::function<void(std::vector<atspiWire::Reply>)> done,
                       std::function<void(const atspiWire::Reply&)> each) {
    assert(isOnThread() && "calls are sent from the bus's thread");
    if (calls.empty()) {
        done({});
        return;
    }
    auto gathering = std::make_shared<Gathering>();
    gathering->replies.resize(calls.size());
    gathering->outstanding = calls.size();
    gathering->done = std::move(done);
    gathering->each = std::move(each);
    for (std::size_t index = 0; index < calls.size(); ++index) {
        call(calls[index], milliseconds, [gathering, index](atspiWire::Reply reply) {
            if (gathering->each) {
                gathering->each(reply);
            }
            gathering->replies[index] = std::move(reply);
            if (--gathering->outstanding == 0) {
                gathering->done(std::move(gathering->replies));
            }
        });
    }
}

std::uint64_t AtspiBus::addEventSink(EventSink sink) {
    std::lock_guard lock(sinksMutex_);
    const std::uint64_t token = nextToken_++;
    sinks_.emplace(token, std::move(sink));
    return token;
}

void AtspiBus::removeEventSink(std::uint64_t token) {
    std::lock_guard lock(sinksMutex_);
    sinks_.erase(token);
}

void AtspiBus::deliver(const Event& event) {
    assert(isOnThread() && "events arrive on the bus's thread");
    // The registry lists the applications as its root's children. An
    // application's own root has the same path; a change there costs one more
    // read of the list, no more.
    if (event.member == "ChildrenChanged" && event.path == atspiWire::rootPath) {
        applicationNames_.reset();
        applicationsChanges_ += 1;
    }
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

void AtspiBus::forget(const std::string& busName) {
    applicationNames_.reset();
    applicationsChanges_ += 1;
    if (processes_.erase(busName) > 0) {
        Event gone;
        gone.sender = busName;
        gone.member = "Gone";
        deliver(gone);
    }
}

void AtspiBus::applications(std::function<void(std::optional<ApplicationList>)> done) {
    assert(isOnThread() && "calls are sent from the bus's thread");
    if (applicationNames_) {
        done(listed(*applicationNames_));
        return;
    }
    // A read sent since the list last changed answers this asker too; one
    // sent before may miss what changed, so another read goes out.
    const std::uint64_t asked = applicationsChanges_;
    std::vector<std::function<void(std::optional<ApplicationList>)>>& waiting =
        applicationReads_[asked];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1) {
        return;
    }
    constexpr int milliseconds = 2000;
    auto answer = [self = shared_from_this(), asked](std::optional<ApplicationList> found) {
        auto waiting = std::move(self->applicationReads_[asked]);
        self->applicationReads_.erase(asked);
        for (const auto& done : waiting) {
            done(found);
        }
    };
    call({"org.a11y.atspi.Registry",
          atspiWire::rootPath,
          "org.a11y.atspi.Accessible",
          "GetChildren",
          {}},
         milliseconds, [self = shared_from_this(), answer, asked](atspiWire::Reply reply) {
             if (!reply.succeeded()) {
                 answer(std::nullopt);
                 return;
             }
             std::vector<std::string> names;
             std::vector<std::string> unknown;
             for (const atspiWire::ObjectRef& application : atspiWire::objectRefs(reply.value)) {
                 names.push_back(application.busName);
                 if (!self->processes_.contains(application.busName)) {
                     unknown.push_back(application.busName);
                 }
             }
             // The bus itself knows every connection's process.
             std::vector<Call> asks;
             for (const std::string& name : unknown) {
                 asks.push_back({"org.freedesktop.DBus", "/org/freedesktop/DBus",
                                 "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                 atspiWire::Variant(g_variant_new("(s)", name.c_str()))});
             }
             self->callAll(
                 asks, milliseconds,
                 [self, unknown, names, answer, asked](std::vector<atspiWire::Reply> replies) {
                     for (std::size_t i = 0; i < replies.size(); ++i) {
                         if (auto pid = atspiWire::unsignedValue(replies[i].value)) {
                             self->processes_[unknown[i]] = static_cast<ProcessIdentifier>(*pid);
                         }
                     }
                     // Kept unless the list changed while it was read.
                     if (self->applicationsChanges_ == asked) {
                         self->applicationNames_ = names;
                     }
                     answer(self->listed(names));
                 });
         });
}

AtspiBus::ApplicationList AtspiBus::listed(const std::vector<std::string>& names) const {
    ApplicationList found;
    for (const std::string& name : names) {
        if (auto process = processes_.find(name); process != processes_.end()) {
            found.emplace_back(name, process->second);
        }
    }
    return found;
}

std::optional<ProcessIdentifier> AtspiBus::processOf(const std::string& busName) const {
    assert(isOnThread() && "the processes are kept on the bus's thread");
    auto found = processes_.find(busName);
    return found == processes_.end() ? std::nullopt : std::optional(found->second);
}

}  // namespace vorsett
