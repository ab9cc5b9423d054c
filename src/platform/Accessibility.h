#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Geometry.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// Result codes of the accessibility client interface. The numbers are the
// platform's own: stored data, logs and callers compare them as numbers.
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

constexpr std::int32_t rawValue(AXError error) {
    return static_cast<std::int32_t>(error);
}

// The backend's private representation of one user-interface element of
// another application. Backends derive from it; callers only see `AXElement`.
class AXNode {
  public:
    virtual ~AXNode() = default;

    // Equal nodes stand for the same user-interface element. The default is
    // object identity, which suits backends that keep one node per element.
    virtual bool isEqual(const AXNode& other) const { return this == &other; }

    // A hash that agrees with `isEqual` and stays the same while the element
    // lives. Backends derive it from something other than an address so that
    // runs are reproducible.
    virtual std::uint64_t hashValue() const = 0;
};

// A shared handle to one element of another application. Copies share the
// element; two handles are equal when they name the same element, whichever
// read produced them. A default-constructed handle names nothing.
class AXElement {
  public:
    AXElement() = default;
    explicit AXElement(std::shared_ptr<const AXNode> node) : node_(std::move(node)) {}

    bool isNull() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }

    // 0 for the null handle.
    std::uint64_t hashValue() const { return node_ ? node_->hashValue() : 0; }

    const std::shared_ptr<const AXNode>& node() const { return node_; }

    friend bool operator==(const AXElement& a, const AXElement& b) {
        if (a.node_ == b.node_) {
            return true;
        }
        if (!a.node_ || !b.node_) {
            return false;
        }
        return a.node_->isEqual(*b.node_);
    }

  private:
    std::shared_ptr<const AXNode> node_;
};

struct AXElementHash {
    std::size_t operator()(const AXElement& element) const {
        return static_cast<std::size_t>(element.hashValue());
    }
};

// A number attribute: an integer, a real or a boolean, as the platform's
// number objects are. A boolean is a number too.
class AXNumber {
  public:
    static AXNumber integer(std::int64_t value) { return AXNumber(Storage(value)); }
    static AXNumber real(double value) { return AXNumber(Storage(value)); }
    static AXNumber boolean(bool value) { return AXNumber(Storage(value)); }

    bool isBoolean() const { return std::holds_alternative<bool>(storage_); }
    // Non-zero numbers are true.
    bool boolValue() const;
    double doubleValue() const;
    std::int64_t int64Value() const;

    friend bool operator==(const AXNumber&, const AXNumber&) = default;

  private:
    using Storage = std::variant<bool, std::int64_t, double>;
    explicit AXNumber(Storage storage) : storage_(storage) {}
    Storage storage_;
};

struct AXURL {
    std::string text;
    friend bool operator==(const AXURL&, const AXURL&) = default;
};

class AXValue;
using AXArray = std::vector<AXValue>;

// One attribute value. Points, sizes and rectangles are the platform's
// wrapped geometry values; reading them needs no further request.
class AXValue {
  public:
    using Storage =
        std::variant<AXElement, AXArray, std::string, AXNumber, Point, Size, Rect, AXURL>;

    AXValue(AXElement value) : storage_(std::move(value)) {}
    AXValue(AXArray value) : storage_(std::move(value)) {}
    AXValue(std::string value) : storage_(std::move(value)) {}
    AXValue(const char* value) : storage_(std::string(value)) {}
    AXValue(AXNumber value) : storage_(value) {}
    AXValue(Point value) : storage_(value) {}
    AXValue(Size value) : storage_(value) {}
    AXValue(Rect value) : storage_(value) {}
    AXValue(AXURL value) : storage_(std::move(value)) {}

    static AXValue boolean(bool value) { return AXValue(AXNumber::boolean(value)); }
    static AXValue integer(std::int64_t value) { return AXValue(AXNumber::integer(value)); }
    static AXValue real(double value) { return AXValue(AXNumber::real(value)); }

    const Storage& storage() const { return storage_; }

    template <class T>
    const T* get() const {
        return std::get_if<T>(&storage_);
    }
    template <class T>
    bool holds() const {
        return std::holds_alternative<T>(storage_);
    }

    friend bool operator==(const AXValue& a, const AXValue& b) { return a.storage_ == b.storage_; }

  private:
    Storage storage_;
};

// The outcome of an attribute copy: an error code and, on success, the value
// when the attribute has one. A success without a value is possible.
struct AXAttributeResult {
    AXError error = AXError::success;
    std::optional<AXValue> value;

    bool succeeded() const { return error == AXError::success; }
};

struct AXActionNamesResult {
    AXError error = AXError::success;
    std::optional<std::vector<std::string>> names;

    bool succeeded() const { return error == AXError::success; }
};

class AXObserver;

// Called on the main queue for each delivered notification. `context` is the
// handle given at registration; it is empty once its owner is gone, and the
// callback must then do nothing.
using AXObserverCallback =
    std::function<void(AXObserver& observer, const AXElement& element,
                       const std::string& notification, const std::weak_ptr<void>& context)>;

// Watches one process for accessibility notifications. Registrations are
// made per element and notification name. Notifications reach the callback
// only while the observer is attached to the main run loop, and always on
// the runtime's main queue.
class AXObserver {
  public:
    virtual ~AXObserver() = default;

    virtual ProcessIdentifier processIdentifier() const = 0;

    // The context is held weakly: a registration never keeps its owner alive
    // and never reaches it after it is gone.
    virtual AXError addNotification(const AXElement& element, const std::string& notification,
                                    std::weak_ptr<void> context) = 0;
    virtual AXError removeNotification(const AXElement& element,
                                       const std::string& notification) = 0;

    // The observer's run-loop source in the main run loop's common modes.
    virtual void attachToMainRunLoop() = 0;
    virtual void detachFromMainRunLoop() = 0;
    virtual bool isAttachedToMainRunLoop() const = 0;
};

struct AXObserverResult {
    AXError error = AXError::success;
    std::shared_ptr<AXObserver> observer;
};

// The accessibility client interface: this process reading and driving the
// user interface of other applications. Every call may be made on any thread
// and blocks until the other application answers or the element's messaging
// time-out passes (then the call fails with `cannotComplete`).
class Accessibility {
  public:
    virtual ~Accessibility() = default;

    // Whether this process is trusted for accessibility. With `prompt` the
    // system asks the user once to grant it when it is not.
    virtual bool isProcessTrusted() = 0;
    virtual bool isProcessTrustedWithPrompt(bool prompt) = 0;

    // The top-level element of an application. Creating it sends nothing to
    // the application; the same process gives an equal element every time.
    virtual AXElement applicationElement(ProcessIdentifier processIdentifier) = 0;

    // The process an element belongs to; absent for the null or a foreign handle.
    virtual std::optional<ProcessIdentifier> processIdentifier(const AXElement& element) = 0;

    // How long calls on this element wait for the application, in seconds;
    // 0 restores the system default. Not a request to the application.
    virtual AXError setMessagingTimeout(const AXElement& element, float seconds) = 0;

    virtual AXAttributeResult copyAttributeValue(const AXElement& element,
                                                 const std::string& attribute) = 0;
    virtual AXError setAttributeValue(const AXElement& element, const std::string& attribute,
                                      const AXValue& value) = 0;
    virtual AXActionNamesResult copyActionNames(const AXElement& element) = 0;
    virtual AXError performAction(const AXElement& element, const std::string& action) = 0;

    virtual AXObserverResult createObserver(ProcessIdentifier processIdentifier,
                                            AXObserverCallback callback) = 0;

    // Whether every application's window element has the tab bars the
    // application draws among its children, so a window's own tree is the
    // evidence that it has tabs. Where it is not, tabs of applications the
    // switcher knows nothing about are looked for only when the window list
    // shows native window tabs.
    virtual bool windowsShowTheirTabBars() const { return false; }
};

// The process-wide count of accessibility requests sent to other
// applications. Callers raise it immediately before each attribute copy or
// set, action-name copy and action; creating elements, setting time-outs and
// unpacking values are not counted. It never wraps: at its maximum it stays.
void countAccessibilityRequest();
std::int64_t accessibilityRequestCount();

}  // namespace vorsett
