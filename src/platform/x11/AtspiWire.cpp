#include "platform/x11/AtspiWire.h"

#include <atspi/atspi-constants.h>
#include <gio/gio.h>

#include <string_view>

namespace vorsett::atspiWire {

namespace {

constexpr std::string_view nullPath = "/org/a11y/atspi/null";

bool named(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view candidate : names) {
        if (name == candidate) {
            return true;
        }
    }
    return false;
}

// The value inside a one-element reply tuple, unboxed from a variant if it
// came as a property.
GVariant* onlyChild(const Variant& reply) {
    if (!reply || !g_variant_is_of_type(reply.get(), G_VARIANT_TYPE_TUPLE) ||
        g_variant_n_children(reply.get()) < 1) {
        return nullptr;
    }
    GVariant* child = g_variant_get_child_value(reply.get(), 0);
    if (g_variant_is_of_type(child, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(child);
        g_variant_unref(child);
        return inner;
    }
    return child;
}

ObjectRef refOf(GVariant* pair) {
    const gchar* name = nullptr;
    const gchar* path = nullptr;
    g_variant_get(pair, "(&s&o)", &name, &path);
    return {name, path};
}

}  // namespace

bool ObjectRef::isNull() const {
    return path.empty() || path == nullPath;
}

Variant::Variant(GVariant* value) : value_(value) {
    if (value_ != nullptr && g_variant_is_floating(value_)) {
        g_variant_ref_sink(value_);  // the floating reference becomes the one adopted
    }
}

Variant::Variant(const Variant& other)
    : value_(other.value_ != nullptr ? g_variant_ref(other.value_) : nullptr) {}

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) {
        Variant copy(other);
        std::swap(value_, copy.value_);
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this != &other) {
        if (value_ != nullptr) {
            g_variant_unref(value_);
        }
        value_ = std::exchange(other.value_, nullptr);
    }
    return *this;
}

Variant::~Variant() {
    if (value_ != nullptr) {
        g_variant_unref(value_);
    }
}

Call accessibleCall(const ObjectRef& object, const char* method) {
    return {object.busName, object.path, "org.a11y.atspi.Accessible", method, {}};
}

Call propertyCall(const ObjectRef& object, const char* property) {
    return {object.busName, object.path, "org.freedesktop.DBus.Properties", "Get",
            Variant(g_variant_new("(ss)", "org.a11y.atspi.Accessible", property))};
}

Call extentsCall(const ObjectRef& object) {
    return {object.busName, object.path, "org.a11y.atspi.Component", "GetExtents",
            Variant(g_variant_new("(u)", static_cast<guint32>(ATSPI_COORD_TYPE_SCREEN)))};
}

Call actionCountCall(const ObjectRef& object) {
    return {object.busName, object.path, "org.freedesktop.DBus.Properties", "Get",
            Variant(g_variant_new("(ss)", "org.a11y.atspi.Action", "NActions"))};
}

Call actionNameCall(const ObjectRef& object, int index) {
    return {object.busName, object.path, "org.a11y.atspi.Action", "GetName",
            Variant(g_variant_new("(i)", index))};
}

Reply replyOf(GVariant* value, GError* error) {
    Reply reply;
    if (error == nullptr) {
        reply.value = Variant(value);
        return reply;
    }
    if (value != nullptr) {
        g_variant_unref(value);
    }
    gchar* remote = g_dbus_error_get_remote_error(error);
    const std::string name = remote != nullptr ? remote : "";
    g_free(remote);
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
        name == "org.freedesktop.DBus.Error.NoReply" ||
        name == "org.freedesktop.DBus.Error.Timeout") {
        reply.error = AXError::cannotComplete;
        reply.timedOut = true;
    } else if (named(name, {"org.freedesktop.DBus.Error.UnknownObject",
                            "org.freedesktop.DBus.Error.ServiceUnknown",
                            "org.freedesktop.DBus.Error.NameHasNoOwner",
                            "org.freedesktop.DBus.Error.Disconnected"}) ||
               g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED)) {
        reply.error = AXError::invalidUIElement;
    } else if (named(name, {"org.freedesktop.DBus.Error.UnknownMethod",
                            "org.freedesktop.DBus.Error.UnknownInterface",
                            "org.freedesktop.DBus.Error.UnknownProperty",
                            "org.freedesktop.DBus.Error.InvalidArgs",
                            "org.freedesktop.DBus.Error.NotSupported"})) {
        reply.error = AXError::attributeUnsupported;
    } else {
        reply.error = AXError::cannotComplete;
    }
    g_error_free(error);
    return reply;
}

std::optional<ObjectRef> objectRef(const Variant& reply) {
    GVariant* child = onlyChild(reply);
    if (child == nullptr) {
        return std::nullopt;
    }
    std::optional<ObjectRef> ref;
    if (g_variant_is_of_type(child, G_VARIANT_TYPE("(so)"))) {
        ref = refOf(child);
    }
    g_variant_unref(child);
    return ref;
}

std::vector<ObjectRef> objectRefs(const Variant& reply) {
    std::vector<ObjectRef> refs;
    GVariant* child = onlyChild(reply);
    if (child == nullptr) {
        return refs;
    }
    if (g_variant_is_of_type(child, G_VARIANT_TYPE("a(so)"))) {
        const gsize count = g_variant_n_children(child);
        refs.reserve(count);
        for (gsize index = 0; index < count; ++index) {
            GVariant* pair = g_variant_get_child_value(child, index);
            refs.push_back(refOf(pair));
            g_variant_unref(pair);
        }
    }
    g_variant_unref(child);
    return refs;
}

namespace {

template <class T>
std::optional<T> basic(const Variant& reply, const GVariantType* type, T (*get)(GVariant*)) {
    GVariant* child = onlyChild(reply);
    if (child == nullptr) {
        return std::nullopt;
    }
    std::optional<T> value;
    if (g_variant_is_of_type(child, type)) {
        value = get(child);
    }
    g_variant_unref(child);
    return value;
}

}  // namespace

std::optional<std::uint32_t> unsignedValue(const Variant& reply) {
    return basic<std::uint32_t>(reply, G_VARIANT_TYPE_UINT32, [](GVariant* v) -> std::uint32_t {
        return g_variant_get_uint32(v);
    });
}

std::optional<std::int32_t> integerValue(const Variant& reply) {
    return basic<std::int32_t>(reply, G_VARIANT_TYPE_INT32,
                               [](GVariant* v) -> std::int32_t { return g_variant_get_int32(v); });
}

std::optional<bool> booleanValue(const Variant& reply) {
    return basic<bool>(reply, G_VARIANT_TYPE_BOOLEAN,
                       [](GVariant* v) -> bool { return g_variant_get_boolean(v) != FALSE; });
}

std::optional<std::string> stringValue(const Variant& reply) {
    return basic<std::string>(reply, G_VARIANT_TYPE_STRING, [](GVariant* v) -> std::string {
        return g_variant_get_string(v, nullptr);
    });
}

std::optional<std::uint64_t> states(const Variant& reply) {
    GVariant* child = onlyChild(reply);
    if (child == nullptr) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> mask;
    if (g_variant_is_of_type(child, G_VARIANT_TYPE("au"))) {
        std::uint64_t bits = 0;
        const gsize count = std::min<gsize>(g_variant_n_children(child), 2);
        for (gsize index = 0; index < count; ++index) {
            guint32 word = 0;
            g_variant_get_child(child, index, "u", &word);
            bits |= static_cast<std::uint64_t>(word) << (32 * index);
        }
        mask = bits;
    }
    g_variant_unref(child);
    return mask;
}

std::optional<Rect> extents(const Variant& reply) {
    GVariant* child = onlyChild(reply);
    if (child == nullptr) {
        return std::nullopt;
    }
    std::optional<Rect> rect;
    if (g_variant_is_of_type(child, G_VARIANT_TYPE("(iiii)"))) {
        gint32 x = 0, y = 0, width = 0, height = 0;
        g_variant_get(child, "(iiii)", &x, &y, &width, &height);
        if (width > 0 && height > 0) {
            rect = Rect{{double(x), double(y)}, {double(width), double(height)}};
        }
    }
    g_variant_unref(child);
    return rect;
}

std::string messageOf(GError* error) {
    std::string text = error != nullptr && error->message != nullptr ? error->message : "";
    g_clear_error(&error);
    return text;
}

GDBusConnection* openSessionBus(std::string& whyNot) {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address == nullptr) {
        whyNot = "no session bus: " + messageOf(error);
        return nullptr;
    }
    GDBusConnection* session = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_free(address);
    if (session == nullptr) {
        whyNot = "no session bus: " + messageOf(error);
    }
    return session;
}

void closeBus(GDBusConnection* connection) {
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
}

bool hasState(std::uint64_t states, int state) {
    return state >= 0 && state < 64 && (states & (std::uint64_t{1} << state)) != 0;
}

}  // namespace vorsett::atspiWire
