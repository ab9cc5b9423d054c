#include "inventory/AccessibilityReaders.h"

#include "inventory/AccessibilityAttributeReaders.h"
#include "platform/Installed.h"

namespace vorsett {

std::optional<Rect> accessibilityFrame(const AXElement& element) {
    std::optional<AXGeometryValue> position =
        accessibilityAttribute<AXGeometryValue>("AXPosition", element);
    if (!position) {
        return std::nullopt;
    }
    std::optional<AXGeometryValue> size =
        accessibilityAttribute<AXGeometryValue>("AXSize", element);
    if (!size) {
        return std::nullopt;
    }
    const Point* origin = std::get_if<Point>(&*position);
    if (!origin) {
        return std::nullopt;
    }
    const Size* extent = std::get_if<Size>(&*size);
    if (!extent) {
        return std::nullopt;
    }
    return Rect{*origin, *extent};
}

std::vector<std::string> accessibilityActionNames(const AXElement& element) {
    Accessibility& accessibility = Installed<Accessibility>::get();
    accessibility.setMessagingTimeout(element, elementMessagingTimeout);
    countAccessibilityRequest();
    AXActionNamesResult result = accessibility.copyActionNames(element);
    if (!result.succeeded() || !result.names) {
        return {};
    }
    return std::move(*result.names);
}

AccessibilityWindowIndexStart queryAccessibilityWindows(ProcessIdentifier processIdentifier) {
    Accessibility& accessibility = Installed<Accessibility>::get();
    AXElement application = accessibility.applicationElement(processIdentifier);
    accessibility.setMessagingTimeout(application, applicationQueryMessagingTimeout);
    countAccessibilityRequest();
    AXAttributeResult result = accessibility.copyAttributeValue(application, "AXWindows");
    if (!result.succeeded()) {
        return AccessibilityWindowIndexStart::failure(result.error);
    }
    const AXArray* list = result.value ? result.value->get<AXArray>() : nullptr;
    if (!list) {
        return AccessibilityWindowIndexStart::failure(AXError::illegalArgument);
    }
    std::vector<AXElement> windows;
    windows.reserve(list->size());
    for (const AXValue& item : *list) {
        const AXElement* window = item.get<AXElement>();
        if (!window) {
            return AccessibilityWindowIndexStart::failure(AXError::illegalArgument);
        }
        windows.push_back(*window);
    }
    return AccessibilityWindowIndexStart::success(std::move(windows));
}

bool isStandardAccessibilityWindow(const AXElement& window) {
    // Every read is made whatever the earlier ones gave, so the cost of the test does not
    // depend on the window.
    std::optional<std::string> role = accessibilityStringAttribute("AXRole", window);
    std::optional<std::string> subrole = accessibilityStringAttribute("AXSubrole", window);
    std::optional<AXElement> minimizeButton =
        accessibilityAttribute<AXElement>("AXMinimizeButton", window);
    bool modal = false;
    bool enabled = false;
    if (minimizeButton) {
        Installed<Accessibility>::get().setMessagingTimeout(*minimizeButton,
                                                            elementMessagingTimeout);
        std::optional<AXNumber> modalValue = accessibilityNumberAttribute("AXModal", window);
        modal = modalValue && modalValue->boolValue();
        std::optional<AXNumber> enabledValue =
            accessibilityNumberAttribute("AXEnabled", *minimizeButton);
        enabled = enabledValue && enabledValue->boolValue();
    } else {
        std::optional<AXNumber> modalValue = accessibilityNumberAttribute("AXModal", window);
        modal = modalValue && modalValue->boolValue();
    }

    if (!role) {
        return true;
    }
    if (*role != "AXWindow") {
        return false;
    }
    if (!subrole) {
        return true;
    }
    if (*subrole == "AXStandardWindow") {
        return true;
    }
    if (*subrole == "AXDialog") {
        // A dialog that is not modal and can be minimized behaves like a window.
        return !modal && enabled;
    }
    return false;
}

}  // namespace vorsett
