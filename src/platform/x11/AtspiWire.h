#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"

// Only the opaque names: the GLib headers stay in the .cpp files.
typedef struct _GVariant GVariant;
typedef struct _GError GError;
typedef struct _GDBusConnection GDBusConnection;

namespace vorsett {

// The values AT-SPI sends over D-Bus, unpacked: object references, state
// sets, property bags and extents, and what a failed call means to the
// accessibility port.
namespace atspiWire {

// A reference to one accessible object: the application's bus name and the
// object's path.
struct ObjectRef {
    std::string busName;
    std::string path;
    bool isNull() const;  // the protocol's "no object"
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
    friend auto operator<=>(const ObjectRef&, const ObjectRef&) = default;
};

// An owned reference to a GVariant (null for none).
class Variant {
  public:
    Variant() = default;
    // Adopts one reference (a floating one is sunk).
    explicit Variant(GVariant* value);
    Variant(const Variant& other);
    Variant& operator=(const Variant& other);
    Variant(Variant&& other) noexcept : value_(std::exchange(other.value_, nullptr)) {}
    Variant& operator=(Variant&& other) noexcept;
    ~Variant();
    GVariant* get() const { return value_; }
    explicit operator bool() const { return value_ != nullptr; }

  private:
    GVariant* value_ = nullptr;
};

// One method call to an object of an application.
struct Call {
    std::string busName;
    std::string path;
    std::string interface;
    std::string method;
    Variant arguments;  // a tuple, or none
};

// The path of every application's own top element.
inline constexpr const char* rootPath = "/org/a11y/atspi/accessible/root";

// The calls the port makes most: a method of the Accessible interface
// without arguments; one Accessible property ("Name", "Description",
// "AccessibleId", "Parent"); the screen extents; the number of actions and
// one action's name. Properties are asked for one by one, and actions' names
// each by its index: asking for all at once takes some toolkits down or
// answers empty names.
Call accessibleCall(const ObjectRef& object, const char* method);
Call propertyCall(const ObjectRef& object, const char* property);
Call extentsCall(const ObjectRef& object);
Call actionCountCall(const ObjectRef& object);
Call actionNameCall(const ObjectRef& object, int index);

// One reply: the value, or what went wrong.
struct Reply {
    Variant value;
    AXError error = AXError::success;
    // The application did not answer in time (as opposed to answering with an error).
    bool timedOut = false;
    bool succeeded() const { return error == AXError::success; }
};
// A failed call: an object or application that is gone is an invalid element;
// a missing reply could not complete; anything else the application refused.
Reply replyOf(GVariant* value, GError* error);

// Readers of a reply's value; nothing when it has another shape.
std::optional<ObjectRef> objectRef(const Variant& reply);          // "((so))"
std::vector<ObjectRef> objectRefs(const Variant& reply);           // "(a(so))"
std::optional<std::uint32_t> unsignedValue(const Variant& reply);  // "(u)"
std::optional<std::int32_t> integerValue(const Variant& reply);    // "(i)"
std::optional<bool> booleanValue(const Variant& reply);            // "(b)"
std::optional<std::string> stringValue(const Variant& reply);      // "(s)" or "(v)" of s
// A state set ("(au)") as one 64-bit mask of AtspiStateType bits.
std::optional<std::uint64_t> states(const Variant& reply);
// "(iiii)"; nothing for an empty or negative size.
std::optional<Rect> extents(const Variant& reply);

bool hasState(std::uint64_t states, int state);

// The text of a GLib error, which it frees.
std::string messageOf(GError* error);

// A connection of this process's own to the session bus (the shared one is
// left to whoever else uses it), and the closing of it; nothing (and the
// reason in `whyNot`) without a session bus.
GDBusConnection* openSessionBus(std::string& whyNot);
void closeBus(GDBusConnection* connection);

}  // namespace atspiWire

}  // namespace vorsett
