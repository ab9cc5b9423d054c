#include "platform/x11/AtspiEnablement.h"

#include <gio/gio.h>

#include <algorithm>
#include <chrono>

#include "platform/x11/AtspiWire.h"

namespace vorsett {

namespace {

using atspiWire::closeBus;
using atspiWire::messageOf;
using atspiWire::openSessionBus;

constexpr const char* schemaName = "org.gnome.desktop.interface";
constexpr const char* keyName = "toolkit-accessibility";
// The accessibility service is the desktop's own and answers at once.
constexpr int replyMilliseconds = 2000;

std::optional<bool> readStatus(GDBusConnection* session, std::string& whyNot) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, replyMilliseconds, nullptr, &error);
    if (reply == nullptr) {
        whyNot = "no accessibility service: " + messageOf(error);
        return std::nullopt;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::optional<bool> on;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN)) {
        on = g_variant_get_boolean(value) != FALSE;
    }
    g_variant_unref(value);
    g_variant_unref(reply);
    return on;
}

bool writeStatus(GDBusConnection* session, bool on, std::string& whyNot) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        g_variant_new("(ssv)", "org.a11y.Status", "IsEnabled", g_variant_new_boolean(on)), nullptr,
        G_DBUS_CALL_FLAGS_NONE, replyMilliseconds, nullptr, &error);
    if (reply == nullptr) {
        whyNot = "the accessibility service refused: " + messageOf(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

// The desktop's setting the launcher keeps the status in, when installed.
GSettings* desktopSetting() {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema =
        source != nullptr ? g_settings_schema_source_lookup(source, schemaName, TRUE) : nullptr;
    if (schema == nullptr) {
        return nullptr;
    }
    GSettings* settings = nullptr;
    if (g_settings_schema_has_key(schema, keyName)) {
        settings = g_settings_new_full(schema, nullptr, nullptr);
    }
    g_settings_schema_unref(schema);
    return settings;
}

}  // namespace

std::optional<bool> AtspiEnablement::isOn(std::string& whyNot) {
    GDBusConnection* session = openSessionBus(whyNot);
    if (session == nullptr) {
        return std::nullopt;
    }
    std::optional<bool> on = readStatus(session, whyNot);
    closeBus(session);
    return on;
}

std::unique_ptr<AtspiEnablement> AtspiEnablement::turnOn(std::string& whyNot,
                                                         std::optional<Before>& before) {
    GDBusConnection* session = openSessionBus(whyNot);
    if (session == nullptr) {
        return nullptr;
    }
    std::unique_ptr<AtspiEnablement> enablement(new AtspiEnablement);
    if (!before) {
        std::optional<bool> was = readStatus(session, whyNot);
        if (!was) {
            closeBus(session);
            return nullptr;
        }
        before = Before{*was, false};
        if (!*was) {
            if (GSettings* settings = desktopSetting()) {
                GVariant* user = g_settings_get_user_value(settings, keyName);
                before->userHadSetIt = user != nullptr;
                if (user != nullptr) {
                    g_variant_unref(user);
                }
                g_object_unref(settings);
            }
        }
    }
    enablement->wasOn_ = before->wasOn;
    enablement->userHadSetIt_ = before->userHadSetIt;
    if (!before->wasOn) {
        enablement->settings_ = desktopSetting();
        if (!writeStatus(session, true, whyNot)) {
            closeBus(session);
            return nullptr;
        }
    }
    closeBus(session);
    return enablement;
}

std::unique_ptr<AtspiEnablement> AtspiEnablement::undoing(const Before& before) {
    std::unique_ptr<AtspiEnablement> enablement(new AtspiEnablement);
    enablement->wasOn_ = before.wasOn;
    enablement->userHadSetIt_ = before.userHadSetIt;
    if (!before.wasOn) {
        enablement->settings_ = desktopSetting();
    }
    return enablement;
}

AtspiEnablement::~AtspiEnablement() {
    if (wasOn_) {
        return;  // it was on before, and stays as it was
    }
    if (settings_ != nullptr && !userHadSetIt_) {
        // The launcher follows the desktop's setting: resetting it turns the
        // status off and leaves the setting as the user had it, unset.
        g_settings_reset(settings_, keyName);
        g_settings_sync();
    } else {
        std::string ignored;
        if (GDBusConnection* session = openSessionBus(ignored)) {
            writeStatus(session, false, ignored);
            closeBus(session);
        }
        if (settings_ != nullptr) {
            g_settings_sync();
        }
    }
    if (settings_ != nullptr) {
        g_object_unref(settings_);
    }
}

AtspiEnablementHolder::AtspiEnablementHolder(std::function<void(const std::string&)> failed)
    : failed_(std::move(failed)), thread_([this] { run(); }) {}

AtspiEnablementHolder::~AtspiEnablementHolder() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void AtspiEnablementHolder::ask(bool on) {
    {
        std::lock_guard lock(mutex_);
        asked_ = on;
    }
    changed_.notify_all();
}

bool AtspiEnablementHolder::isHeld() const {
    std::lock_guard lock(mutex_);
    return held_ != nullptr;
}

void AtspiEnablementHolder::run() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    double pause = firstPause;
    // What was there before the first attempt, once an attempt read it.
    std::optional<AtspiEnablement::Before> before;
    // After a failed attempt, when the next is made.
    bool retrying = false;
    Clock::time_point nextAttempt;
    while (!ending_) {
        if (asked_ && !held_) {
            if (retrying && Clock::now() < nextAttempt) {
                changed_.wait_until(lock, nextAttempt, [&] { return ending_ || !asked_; });
                continue;
            }
            lock.unlock();
            std::string whyNot;
            std::unique_ptr<AtspiEnablement> enablement = AtspiEnablement::turnOn(whyNot, before);
            if (!enablement && !retrying && failed_) {
                failed_(whyNot);
            }
            lock.lock();
            if (enablement) {
                held_ = std::move(enablement);
                before.reset();
                retrying = false;
                pause = firstPause;
            } else {
                retrying = true;
                nextAttempt = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(pause));
                pause = std::min(pause * 2, longestPause);
            }
            continue;
        }
        retrying = false;
        pause = firstPause;
        if (!asked_ && (held_ || before)) {
            // An attempt that failed may still have turned it on (the service
            // acting on a request whose answer came too late), so what was
            // there before it is put back too. Outside the lock: it asks the
            // service.
            std::unique_ptr<AtspiEnablement> released =
                held_ ? std::move(held_) : AtspiEnablement::undoing(*before);
            before.reset();
            lock.unlock();
            released.reset();
            lock.lock();
            continue;
        }
        changed_.wait(lock, [&] { return ending_ || asked_ != (held_ != nullptr); });
    }
    std::unique_ptr<AtspiEnablement> released =
        held_ || !before ? std::move(held_) : AtspiEnablement::undoing(*before);
    lock.unlock();
    released.reset();
}

}  // namespace vorsett
