#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/Accessibility.h"

namespace vorsett {

// The wrapped geometry values (points, sizes, rectangles) taken as one type, as a caller
// reads "AXPosition" or "AXSize" before unpacking the value it expects.
using AXGeometryValue = std::variant<Point, Size, Rect>;

// One counted attribute read, typed. Every failure (the element is gone, the application
// does not answer in time, the attribute is unsupported or has no value, the value has
// another type) gives nothing. They set no messaging time-out: callers set one on the
// element first.

// A number object, read as it is (a boolean is a number too); no conversion from text.
std::optional<AXNumber> accessibilityNumberAttribute(const std::string& attribute,
                                                     const AXElement& element);

std::optional<std::string> accessibilityStringAttribute(const std::string& attribute,
                                                        const AXElement& element);

// A value of the given type: AXElement, AXArray, AXURL, Point, Size, Rect or
// AXGeometryValue (any of the three geometry values).
template <class T>
std::optional<T> accessibilityAttribute(const std::string& attribute, const AXElement& element);

namespace detail {
// Counts the request, then copies the attribute; nothing on any error.
std::optional<AXValue> copyCountedAttribute(const std::string& attribute, const AXElement& element);
}  // namespace detail

template <class T>
std::optional<T> accessibilityAttribute(const std::string& attribute, const AXElement& element) {
    std::optional<AXValue> value = detail::copyCountedAttribute(attribute, element);
    if (!value) {
        return std::nullopt;
    }
    if constexpr (std::is_same_v<T, AXGeometryValue>) {
        if (const Point* point = value->get<Point>()) {
            return AXGeometryValue(*point);
        }
        if (const Size* size = value->get<Size>()) {
            return AXGeometryValue(*size);
        }
        if (const Rect* rect = value->get<Rect>()) {
            return AXGeometryValue(*rect);
        }
        return std::nullopt;
    } else {
        if (const T* typed = value->get<T>()) {
            return *typed;
        }
        return std::nullopt;
    }
}

}  // namespace vorsett
