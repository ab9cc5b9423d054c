#include "support/desktop/AccessibleTree.h"

#include <gio/gio.h>

#include <functional>
#include <optional>
#include <utility>

namespace vorsett::test {

namespace {

// Each call's limit: applications on a busy machine answer late, not never.
constexpr int callMilliseconds = 2000;
constexpr const char* accessibleInterface = "org.a11y.atspi.Accessible";
constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";

using Path = AccessibleTree::Path;

GDBusConnection* connect(const std::string& address, std::string& whyNot) {
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection == nullptr) {
        whyNot = error != nullptr ? error->message : "no connection";
        g_clear_error(&error);
        return nullptr;
    }
    // A bus that ends with its session must not end this process too.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    return connection;
}

void close(GDBusConnection* connection) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

// The reply of one call, or null when it failed or had another shape.
GVariant* call(GDBusConnection* connection, const Path& element, const char* interface,
               const char* method, GVariant* arguments, const char* replyType) {
    return g_dbus_connection_call_sync(connection, element.first.c_str(), element.second.c_str(),
                                       interface, method, arguments, G_VARIANT_TYPE(replyType),
                                       G_DBUS_CALL_FLAGS_NONE, callMilliseconds, nullptr, nullptr);
}

std::vector<Path> children(GDBusConnection* connection, const Path& parent) {
    std::vector<Path> found;
    GVariant* reply =
        call(connection, parent, accessibleInterface, "GetChildren", nullptr, "(a(so))");
    if (reply == nullptr) {
        return found;
    }
    GVariantIter* iterator = nullptr;
    g_variant_get(reply, "(a(so))", &iterator);
    const gchar* busName = nullptr;
    const gchar* path = nullptr;
    while (g_variant_iter_next(iterator, "(&s&o)", &busName, &path)) {
        found.emplace_back(busName, path);
    }
    g_variant_iter_free(iterator);
    g_variant_unref(reply);
    return found;
}

std::optional<std::uint32_t> roleOf(GDBusConnection* connection, const Path& element) {
    GVariant* reply = call(connection, element, accessibleInterface, "GetRole", nullptr, "(u)");
    if (reply == nullptr) {
        return std::nullopt;
    }
    std::uint32_t role = 0;
    g_variant_get(reply, "(u)", &role);
    g_variant_unref(reply);
    return role;
}

std::string nameOf(GDBusConnection* connection, const Path& element) {
    GVariant* reply = call(connection, element, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", accessibleInterface, "Name"), "(v)");
    if (reply == nullptr) {
        return "";
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string name;
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
        name = g_variant_get_string(value, nullptr);
    }
    g_variant_unref(value);
    g_variant_unref(reply);
    return name;
}

std::optional<pid_t> processOf(GDBusConnection* connection, const std::string& busName) {
    GVariant* reply =
        call(connection, {"org.freedesktop.DBus", "/org/freedesktop/DBus"}, "org.freedesktop.DBus",
             "GetConnectionUnixProcessID", g_variant_new("(s)", busName.c_str()), "(u)");
    if (reply == nullptr) {
        return std::nullopt;
    }
    std::uint32_t pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

std::uint64_t statesOf(GDBusConnection* connection, const Path& element) {
    GVariant* reply = call(connection, element, accessibleInterface, "GetState", nullptr, "(au)");
    if (reply == nullptr) {
        return 0;
    }
    GVariantIter* iterator = nullptr;
    g_variant_get(reply, "(au)", &iterator);
    std::uint64_t states = 0;
    std::uint32_t word = 0;
    for (int shift = 0; shift < 64 && g_variant_iter_next(iterator, "u", &word); shift += 32) {
        states |= std::uint64_t{word} << shift;
    }
    g_variant_iter_free(iterator);
    g_variant_unref(reply);
    return states;
}

void readExtents(GDBusConnection* connection, const Path& element, AccessibleTree::Element& into) {
    constexpr std::uint32_t screenCoordinates = 0;
    GVariant* reply = call(connection, element, "org.a11y.atspi.Component", "GetExtents",
                           g_variant_new("(u)", screenCoordinates), "((iiii))");
    if (reply == nullptr) {
        return;
    }
    g_variant_get(reply, "((iiii))", &into.x, &into.y, &into.width, &into.height);
    g_variant_unref(reply);
}

}  // namespace

std::unique_ptr<AccessibleTree> AccessibleTree::open(const std::string& sessionBusAddress,
                                                     std::string& whyNot) {
    GDBusConnection* session = connect(sessionBusAddress, whyNot);
    if (session == nullptr) {
        return nullptr;
    }
    // The session bus's accessibility service starts the accessibility bus when it does not
    // run yet, which a busy machine can make slow.
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
        G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, 5 * callMilliseconds, nullptr, &error);
    close(session);
    if (reply == nullptr) {
        whyNot = std::string("no accessibility bus: ") +
                 (error != nullptr ? error->message : "no answer");
        g_clear_error(&error);
        return nullptr;
    }
    const gchar* address = nullptr;
    g_variant_get(reply, "(&s)", &address);
    GDBusConnection* accessibility = connect(address, whyNot);
    g_variant_unref(reply);
    if (accessibility == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<AccessibleTree>(new AccessibleTree(accessibility));
}

AccessibleTree::~AccessibleTree() {
    close(connection_);
}

bool AccessibleTree::closed() const {
    return g_dbus_connection_is_closed(connection_);
}

std::vector<std::string> AccessibleTree::names(pid_t pid, std::uint32_t role) {
    std::vector<std::string> found;
    walk(pid, role, [&](const Path& element) { found.push_back(nameOf(connection_, element)); });
    return found;
}

std::vector<AccessibleTree::Element> AccessibleTree::elements(pid_t pid, std::uint32_t role) {
    std::vector<Element> found;
    walk(pid, role, [&](const Path& path) {
        Element element;
        element.name = nameOf(connection_, path);
        element.states = statesOf(connection_, path);
        readExtents(connection_, path, element);
        found.push_back(std::move(element));
    });
    return found;
}

void AccessibleTree::walk(pid_t pid, std::uint32_t role,
                          const std::function<void(const Path&)>& visit) {
    std::function<void(const Path&, int, int&)> descend = [&](const Path& parent, int depth,
                                                              int& budget) {
        for (const Path& child : children(connection_, parent)) {
            if (budget-- <= 0) {
                return;
            }
            if (roleOf(connection_, child) == role) {
                visit(child);
            }
            if (depth < 16) {
                descend(child, depth + 1, budget);
            }
        }
    };
    for (const Path& application : children(connection_, {"org.a11y.atspi.Registry", rootPath})) {
        if (processOf(connection_, application.first) == pid) {
            int budget = 3000;
            descend(application, 0, budget);
        }
    }
}

}  // namespace vorsett::test
