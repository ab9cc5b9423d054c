#include "integrations/IntegrationAttributeReaders.h"

#include "platform/Installed.h"

namespace vorsett {

namespace {

std::optional<AXValue> copyWithTimeout(const AXElement& element, const std::string& attribute,
                                       float timeout) {
    AXAttributeResult result = accessibilityAttribute(element, attribute, timeout);
    if (!result.succeeded()) {
        return std::nullopt;
    }
    return std::move(result.value);
}

}  // namespace

AXAttributeResult accessibilityAttribute(const AXElement& element, const std::string& attribute,
                                         float timeout) {
    Accessibility& accessibility = Installed<Accessibility>::get();
    accessibility.setMessagingTimeout(element, timeout);
    countAccessibilityRequest();
    return accessibility.copyAttributeValue(element, attribute);
}

std::optional<std::vector<AXElement>> accessibilityElementsAttribute(const AXElement& element,
                                                                     const std::string& attribute,
                                                                     float timeout) {
    std::optional<AXValue> value = copyWithTimeout(element, attribute, timeout);
    const AXArray* array = value ? value->get<AXArray>() : nullptr;
    if (array == nullptr) {
        return std::nullopt;
    }
    std::vector<AXElement> elements;
    elements.reserve(array->size());
    for (const AXValue& item : *array) {
        const AXElement* child = item.get<AXElement>();
        if (child == nullptr) {
            return std::nullopt;
        }
        elements.push_back(*child);
    }
    return elements;
}

std::optional<std::string> accessibilityStringAttribute(const AXElement& element,
                                                        const std::string& attribute,
                                                        float timeout) {
    std::optional<AXValue> value = copyWithTimeout(element, attribute, timeout);
    const std::string* text = value ? value->get<std::string>() : nullptr;
    if (text == nullptr) {
        return std::nullopt;
    }
    return *text;
}

std::optional<AXElement> accessibilityElementAttribute(const AXElement& element,
                                                       const std::string& attribute,
                                                       float timeout) {
    std::optional<AXValue> value = copyWithTimeout(element, attribute, timeout);
    const AXElement* found = value ? value->get<AXElement>() : nullptr;
    if (found == nullptr) {
        return std::nullopt;
    }
    return *found;
}

std::optional<AXElement> accessibilityOnlyChild(const AXElement& element, float timeout) {
    std::optional<std::vector<AXElement>> children =
        accessibilityElementsAttribute(element, "AXChildren", timeout);
    if (!children || children->size() != 1) {
        return std::nullopt;
    }
    return children->front();
}

bool performAccessibilityAction(const AXElement& element, const std::string& action,
                                float timeout) {
    Accessibility& accessibility = Installed<Accessibility>::get();
    accessibility.setMessagingTimeout(element, timeout);
    countAccessibilityRequest();
    return accessibility.performAction(element, action) == AXError::success;
}

}  // namespace vorsett
