#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"

namespace vorsett {

// Reads of one attribute of another application's element for the integrations. Each sets
// the element's messaging time-out to `timeout` seconds first and counts one accessibility
// request. This one keeps the error: `cannotComplete` says that the application did not
// answer in time, which tells nothing of the value.
AXAttributeResult accessibilityAttribute(const AXElement& element, const std::string& attribute,
                                         float timeout);
// These give nothing on any error or when the value has another type.
std::optional<std::vector<AXElement>> accessibilityElementsAttribute(const AXElement& element,
                                                                     const std::string& attribute,
                                                                     float timeout);
std::optional<std::string> accessibilityStringAttribute(const AXElement& element,
                                                        const std::string& attribute,
                                                        float timeout);
std::optional<AXElement> accessibilityElementAttribute(const AXElement& element,
                                                       const std::string& attribute, float timeout);
// The one child of an element that has exactly one.
std::optional<AXElement> accessibilityOnlyChild(const AXElement& element, float timeout);

// Performs an action with the given messaging time-out, counted; true on success.
bool performAccessibilityAction(const AXElement& element, const std::string& action, float timeout);

}  // namespace vorsett
