#include "platform/x11/AtspiEnablement.h"

#include <gio/gio.h>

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

std::unique_ptr<AtspiEnablement> AtspiEnablement::turnOn(std::string& whyNot) {
    GDBusConnection* session = openSessionBus(whyNot);
    if (session == nullptr) {
        return nullptr;
    }
    std::unique_ptr<AtspiEnablement> enablement(new AtspiEnablement);
    std::optional<bool> was = readStatus(session, whyNot);
    if (!was) {
        closeBus(session);
        return nullptr;
    }
    enablement->wasOn_ = *was;
    if (!*was) {
        enablement->settings_ = desktopSetting();
        if (enablement->settings_ != nullptr) {
            GVariant* user = g_settings_get_user_value(enablement->settings_, keyName);
            enablement->userHadSetIt_ = user != nullptr;
            if (user != nullptr) {
                g_variant_unref(user);
            }
        }
        if (!writeStatus(session, true, whyNot)) {
            closeBus(session);
            return nullptr;
        }
    }
    closeBus(session);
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

}  // namespace vorsett
