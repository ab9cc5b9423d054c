#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Accessibility.h"
#include "platform/Geometry.h"
#include "platform/x11/AtspiApplications.h"
#include "platform/x11/AtspiNode.h"

namespace vorsett {

// The accessibility port's reads and actions on one AT-SPI element: what an
// attribute, an action list, a press or a focus request means on the bus.
// Each is one job on the bus's thread whose calls go out together; its answer
// comes to `done` there.
struct AtspiElementReads {
    static AXAttributeResult answer(AXValue value) {
        return AXAttributeResult{AXError::success, std::move(value)};
    }
    static AXAttributeResult refusal(AXError error) {
        return AXAttributeResult{error, std::nullopt};
    }

    // The attribute as the element's facts give it; nothing when the facts
    // do not hold it (children, parent, geometry, windows) or when it is
    // no attribute the port knows.
    static std::optional<AXAttributeResult> fromFacts(const AtspiFacts& facts,
                                                      const std::string& attribute);

    // Whether `attribute` is read from the element's facts.
    static bool isFact(const std::string& attribute);

    // Bus thread. `origin` is subtracted from positions, as the port's
    // positions are relative to the main display. The parent of a top-level
    // window is answered as the application's own element by the caller.
    // `done` returns whether its asker still waited: an element's children,
    // facts and actions read for an asker who gave up are kept for the next.
    static void read(AtspiApplications& applications, const AtspiNode& node,
                     const std::string& attribute, Point origin,
                     std::function<bool(AXAttributeResult)> done);

    static void actionNames(AtspiApplications& applications, const AtspiNode& node,
                            std::function<bool(AXActionNamesResult)> done);
    // Presses (the action "AXPress", whatever the toolkit calls it; a tab
    // that its own action did not show, or that has none, is selected in its
    // tab bar) or runs the action of that name.
    static void perform(AtspiApplications& applications, const AtspiNode& node,
                        const std::string& action, std::function<void(AXError)> done);
    static void focus(AtspiApplications& applications, const AtspiNode& node,
                      std::function<void(AXError)> done);

    // The top-level window the element is in: the ancestor, or the element
    // itself, that is a child of its application; nothing for the application.
    static void topLevel(AtspiApplications& applications, const AtspiNode& node,
                         std::function<void(AXError, std::optional<atspiWire::ObjectRef>)> done);

  private:
    // Shows a tab: through its own action (`actionIndex`) when it has one,
    // confirmed by its state, else or failing that by selecting it in its
    // tab bar.
    static void pressTab(AtspiApplications& applications, const atspiWire::ObjectRef& tab,
                         std::optional<atspiWire::ObjectRef> bar, std::optional<int> actionIndex,
                         std::function<void(AXError)> done);
    static void readAddress(AtspiApplications& applications, const atspiWire::ObjectRef& ref,
                            std::function<void(AXAttributeResult)> done);
};

}  // namespace vorsett
