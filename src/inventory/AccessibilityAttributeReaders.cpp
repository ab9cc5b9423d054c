#include "inventory/AccessibilityAttributeReaders.h"

#include "platform/Installed.h"

namespace vorsett {

std::optional<AXValue> detail::copyCountedAttribute(const std::string& attribute,
                                                    const AXElement& element) {
    countAccessibilityRequest();
    AXAttributeResult result =
        Installed<Accessibility>::get().copyAttributeValue(element, attribute);
    if (!result.succeeded()) {
        return std::nullopt;
    }
    return std::move(result.value);
}

std::optional<AXNumber> accessibilityNumberAttribute(const std::string& attribute,
                                                     const AXElement& element) {
    return accessibilityAttribute<AXNumber>(attribute, element);
}

std::optional<std::string> accessibilityStringAttribute(const std::string& attribute,
                                                        const AXElement& element) {
    return accessibilityAttribute<std::string>(attribute, element);
}

}  // namespace vorsett
