#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Geometry.h"

namespace vorsett {

class PropertyValue;

using PropertyArray = std::vector<PropertyValue>;

// A dictionary from text keys to loosely typed values, as the window server
// hands out window descriptions and the session dictionary. A key may be
// missing or hold a value of an unexpected type; the typed reads answer
// absent in both cases, so callers decide what a missing value means.
class PropertyDictionary {
  public:
    PropertyDictionary() = default;

    void set(std::string key, PropertyValue value);
    void remove(const std::string& key);
    bool contains(const std::string& key) const;
    const PropertyValue* find(const std::string& key) const;

    // A number read as a whole number: integers and booleans (0 or 1), and
    // reals only when they hold a whole number.
    std::optional<std::int64_t> integer(const std::string& key) const;
    // Any number, booleans as 0 or 1.
    std::optional<double> real(const std::string& key) const;
    // A boolean, or an integer that is exactly 0 or 1.
    std::optional<bool> boolean(const std::string& key) const;
    std::optional<std::string> string(const std::string& key) const;
    const PropertyDictionary* dictionary(const std::string& key) const;
    const PropertyArray* array(const std::string& key) const;

    const std::map<std::string, PropertyValue>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    friend bool operator==(const PropertyDictionary&, const PropertyDictionary&);

  private:
    std::map<std::string, PropertyValue> entries_;
};

class PropertyValue {
  public:
    using Storage =
        std::variant<bool, std::int64_t, double, std::string, PropertyArray, PropertyDictionary>;

    PropertyValue() : storage_(false) {}
    PropertyValue(bool value) : storage_(value) {}
    PropertyValue(int value) : storage_(std::int64_t{value}) {}
    PropertyValue(std::int64_t value) : storage_(value) {}
    PropertyValue(std::uint32_t value) : storage_(std::int64_t{value}) {}
    PropertyValue(double value) : storage_(value) {}
    PropertyValue(const char* value) : storage_(std::string(value)) {}
    PropertyValue(std::string value) : storage_(std::move(value)) {}
    PropertyValue(PropertyArray value) : storage_(std::move(value)) {}
    PropertyValue(PropertyDictionary value) : storage_(std::move(value)) {}

    const Storage& storage() const { return storage_; }

    std::optional<std::int64_t> asInteger() const;
    std::optional<double> asReal() const;
    std::optional<bool> asBoolean() const;
    const std::string* asString() const { return std::get_if<std::string>(&storage_); }
    const PropertyArray* asArray() const { return std::get_if<PropertyArray>(&storage_); }
    const PropertyDictionary* asDictionary() const {
        return std::get_if<PropertyDictionary>(&storage_);
    }

    friend bool operator==(const PropertyValue& a, const PropertyValue& b) {
        return a.storage_ == b.storage_;
    }

  private:
    Storage storage_;
};

// The dictionary form of a rectangle ("X", "Y", "Width", "Height", all
// numbers), as window bounds are described.
PropertyDictionary dictionaryFromRect(const Rect& rect);

// The rectangle a dictionary describes, or absent when one of the four
// entries is missing or not a number.
std::optional<Rect> rectFromDictionary(const PropertyDictionary& dictionary);

}  // namespace vorsett
