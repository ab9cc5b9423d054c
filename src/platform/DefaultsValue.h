#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Data.h"

namespace vorsett {

// One value in the user defaults: a JSON-like tree whose leaves are Booleans,
// 64-bit integers, doubles, strings and data blobs. The type a value was
// stored with is kept exactly, so a reader asking for another type can treat
// the value as absent.
class DefaultsValue {
  public:
    using Array = std::vector<DefaultsValue>;
    using Dictionary = std::map<std::string, DefaultsValue, std::less<>>;
    using Storage = std::variant<bool, std::int64_t, double, std::string, Data, Array, Dictionary>;

    enum class Kind { boolean, integer, real, string, data, array, dictionary };

    DefaultsValue() : storage_(false) {}
    DefaultsValue(bool value) : storage_(value) {}
    template <std::integral Integer>
    requires(!std::same_as<Integer, bool>) DefaultsValue(Integer value)
        : storage_(static_cast<std::int64_t>(value)) {}
    DefaultsValue(double value) : storage_(value) {}
    DefaultsValue(std::string value) : storage_(std::move(value)) {}
    DefaultsValue(std::string_view value) : storage_(std::string(value)) {}
    DefaultsValue(const char* value) : storage_(std::string(value)) {}
    DefaultsValue(Data value) : storage_(std::move(value)) {}
    DefaultsValue(Array value) : storage_(std::move(value)) {}
    DefaultsValue(Dictionary value) : storage_(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(storage_.index()); }
    const Storage& storage() const { return storage_; }

    // The value when it holds exactly `T` (one of the Storage alternatives), else null.
    template <class T>
    const T* getIf() const {
        return std::get_if<T>(&storage_);
    }

    bool operator==(const DefaultsValue& other) const;

  private:
    Storage storage_;
};

using DefaultsDictionary = DefaultsValue::Dictionary;
using DefaultsArray = DefaultsValue::Array;

// The values of a stored domain as read from its file. A key whose value
// cannot be a defaults value (a malformed blob somewhere inside it) is not
// among `values`, so it reads as absent and its default applies; its JSON text
// is kept in `unreadable`, so that writing the domain back keeps it as it was.
struct DefaultsDocument {
    DefaultsDictionary values;
    std::map<std::string, std::string, std::less<>> unreadable;
};

// The JSON text of a stored domain: one object from key to value, a data blob
// written as {"$data": "<base64>"}. Strings that are not valid UTF-8 are
// written with U+FFFD in place of the broken sequences; non-finite doubles
// are written as null, and nulls are dropped when read back. The entries of
// `unreadable` are written as they were read, unless `values` has the key.
std::string encodeDefaultsDocument(
    const DefaultsDictionary& values,
    const std::map<std::string, std::string, std::less<>>& unreadable = {});

// Reads what `encodeDefaultsDocument` wrote. Nothing, with the reason in
// `error`, only when the text as a whole is not a domain: not JSON (or nested
// deeper than `maximumJsonDepth`), or not an object. One bad value leaves the
// other keys readable.
std::optional<DefaultsDocument> decodeDefaultsDocument(std::string_view text,
                                                       std::string* error = nullptr);

}  // namespace vorsett
