#include "platform/PropertyValue.h"

#include <cmath>
#include <limits>

namespace vorsett {

std::optional<std::int64_t> PropertyValue::asInteger() const {
    if (const auto* integer = std::get_if<std::int64_t>(&storage_)) {
        return *integer;
    }
    if (const auto* boolean = std::get_if<bool>(&storage_)) {
        return *boolean ? 1 : 0;
    }
    if (const auto* real = std::get_if<double>(&storage_)) {
        // Only whole numbers within range convert; anything else would lose
        // information silently.
        if (std::isfinite(*real) && std::trunc(*real) == *real &&
            *real >= static_cast<double>(std::numeric_limits<std::int64_t>::min()) &&
            *real < static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(*real);
        }
    }
    return std::nullopt;
}

std::optional<double> PropertyValue::asReal() const {
    if (const auto* real = std::get_if<double>(&storage_)) {
        return *real;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&storage_)) {
        return static_cast<double>(*integer);
    }
    if (const auto* boolean = std::get_if<bool>(&storage_)) {
        return *boolean ? 1.0 : 0.0;
    }
    return std::nullopt;
}

std::optional<bool> PropertyValue::asBoolean() const {
    if (const auto* boolean = std::get_if<bool>(&storage_)) {
        return *boolean;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&storage_)) {
        if (*integer == 0 || *integer == 1) {
            return *integer == 1;
        }
    }
    return std::nullopt;
}

void PropertyDictionary::set(std::string key, PropertyValue value) {
    entries_.insert_or_assign(std::move(key), std::move(value));
}

void PropertyDictionary::remove(const std::string& key) {
    entries_.erase(key);
}

bool PropertyDictionary::contains(const std::string& key) const {
    return entries_.find(key) != entries_.end();
}

const PropertyValue* PropertyDictionary::find(const std::string& key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

std::optional<std::int64_t> PropertyDictionary::integer(const std::string& key) const {
    const PropertyValue* value = find(key);
    return value ? value->asInteger() : std::nullopt;
}

std::optional<double> PropertyDictionary::real(const std::string& key) const {
    const PropertyValue* value = find(key);
    return value ? value->asReal() : std::nullopt;
}

std::optional<bool> PropertyDictionary::boolean(const std::string& key) const {
    const PropertyValue* value = find(key);
    return value ? value->asBoolean() : std::nullopt;
}

std::optional<std::string> PropertyDictionary::string(const std::string& key) const {
    const PropertyValue* value = find(key);
    if (value == nullptr || value->asString() == nullptr) {
        return std::nullopt;
    }
    return *value->asString();
}

const PropertyDictionary* PropertyDictionary::dictionary(const std::string& key) const {
    const PropertyValue* value = find(key);
    return value ? value->asDictionary() : nullptr;
}

const PropertyArray* PropertyDictionary::array(const std::string& key) const {
    const PropertyValue* value = find(key);
    return value ? value->asArray() : nullptr;
}

bool operator==(const PropertyDictionary& a, const PropertyDictionary& b) {
    return a.entries_ == b.entries_;
}

PropertyDictionary dictionaryFromRect(const Rect& rect) {
    PropertyDictionary dictionary;
    dictionary.set("X", rect.origin.x);
    dictionary.set("Y", rect.origin.y);
    dictionary.set("Width", rect.size.width);
    dictionary.set("Height", rect.size.height);
    return dictionary;
}

std::optional<Rect> rectFromDictionary(const PropertyDictionary& dictionary) {
    auto x = dictionary.real("X");
    auto y = dictionary.real("Y");
    auto width = dictionary.real("Width");
    auto height = dictionary.real("Height");
    if (!x || !y || !width || !height) {
        return std::nullopt;
    }
    return Rect{*x, *y, *width, *height};
}

}  // namespace vorsett
