#include "platform/x11/AtspiBusWatch.h"

#include <gio/gio.h>
#include <pthread.h>

#include <string_view>

#include "platform/ProgramThread.h"
#include "platform/x11/AtspiWire.h"

namespace vorsett {

std::unique_ptr<AtspiBusWatch> AtspiBusWatch::start(std::function<void()> appeared,
                                                    std::string& whyNot) {
    std::unique_ptr<AtspiBusWatch> watch(new AtspiBusWatch(std::move(appeared)));
    watch->context_ = g_main_context_new();
    // The connection and the subscription are made with the watch's context
    // as the thread's default, so that the signals are delivered there and
    // nowhere else. Neither waits for the session bus.
    g_main_context_push_thread_default(watch->context_);
    watch->session_ = atspiWire::openSessionBus(whyNot);
    if (watch->session_ != nullptr) {
        g_dbus_connection_set_exit_on_close(watch->session_, FALSE);
        auto onOwnerChanged = [](GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                 const gchar*, GVariant* parameters, gpointer self) {
            const gchar* newOwner = nullptr;
            g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &newOwner);
            if (newOwner != nullptr && newOwner[0] != '\0') {
                static_cast<AtspiBusWatch*>(self)->appeared_();
            }
        };
        // The name as the first argument makes the session bus send this
        // connection that name's changes alone.
        watch->subscription_ = g_dbus_connection_signal_subscribe(
            watch->session_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
            "/org/freedesktop/DBus", serviceName, G_DBUS_SIGNAL_FLAGS_NONE, onOwnerChanged,
            watch.get(), nullptr);
    }
    g_main_context_pop_thread_default(watch->context_);
    if (watch->session_ == nullptr) {
        return nullptr;
    }
    watch->loop_ = g_main_loop_new(watch->context_, FALSE);
    watch->thread_ = startProgramThread([raw = watch.get()] { raw->threadMain(); });
    return watch;
}

void AtspiBusWatch::threadMain() {
    pthread_setname_np(pthread_self(), "atspi-bus-watch");
    g_main_context_push_thread_default(context_);
    // The bus answers a connection's calls in the order they were sent, so
    // an answer to one sent after the subscription means it is in place.
    g_dbus_connection_call(
        session_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer self) {
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (reply != nullptr) {
                g_variant_unref(reply);
                static_cast<AtspiBusWatch*>(self)->listening_ = true;
            }
        },
        this);
    g_main_loop_run(loop_);
    g_dbus_connection_signal_unsubscribe(session_, subscription_);
    atspiWire::closeBus(session_);
    session_ = nullptr;
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
}

AtspiBusWatch::~AtspiBusWatch() {
    if (thread_.joinable()) {
        // A source of the loop's own context quits it from inside, so it
        // ends even when it had not started running yet.
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) -> gboolean {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(quit, context_);
        g_source_unref(quit);
        thread_.join();
    }
    if (loop_ != nullptr) {
        g_main_loop_unref(loop_);
    }
    if (context_ != nullptr) {
        g_main_context_unref(context_);
    }
}

}  // namespace vorsett
