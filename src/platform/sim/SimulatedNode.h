#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// One user-interface element of a simulated application. There is exactly
// one node per element for the element's whole life, so handles to it are
// equal by identity and its hash (derived from a serial number, never from an
// address) is stable and the same from run to run.
//
// Nodes are owned by the simulated desktop; all mutable fields are guarded
// by the desktop's lock.
class SimulatedNode : public AXNode {
  public:
    enum class Kind {
        application,
        window,  // also sheets
        minimizeButton,
        tabGroup,
        tabButton,
        custom,
    };

    SimulatedNode(std::uint64_t serial, ProcessIdentifier processIdentifier, Kind kind)
        : serial_(serial), processIdentifier_(processIdentifier), kind_(kind) {}

    std::uint64_t hashValue() const override;

    std::uint64_t serial() const { return serial_; }
    ProcessIdentifier processIdentifier() const { return processIdentifier_; }
    Kind kind() const { return kind_; }

    // The window this element belongs to (its own number for windows).
    WindowNumber window = 0;
    // For tab groups and tab buttons: the tab set.
    std::uint64_t tabSet = 0;

    bool destroyed = false;
    // Seconds; 0 means the system default.
    float messagingTimeout = 0;

    // Attributes set by the test. They take precedence over the attributes
    // the desktop derives from its model; an entry without a value is an
    // attribute that exists but has no value.
    std::map<std::string, std::optional<AXValue>> customAttributes;
    // Attributes that fail with a given error.
    std::map<std::string, AXError> failingAttributes;
    // Actions carried out but answered too late for the asker.
    std::set<std::string> lateActions;
    // Actions of custom elements, and extra actions of the others.
    std::vector<std::string> customActions;
    // Work the test wants done when an action is performed on the element.
    std::map<std::string, std::function<void()>> actionHandlers;
    // Child elements added by the test, in order.
    std::vector<std::shared_ptr<SimulatedNode>> customChildren;
    std::weak_ptr<SimulatedNode> customParent;

  private:
    std::uint64_t serial_;
    ProcessIdentifier processIdentifier_;
    Kind kind_;
};

}  // namespace vorsett
