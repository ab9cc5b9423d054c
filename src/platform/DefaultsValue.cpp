#include "platform/DefaultsValue.h"

#include "platform/BoundedJson.h"

#include <nlohmann/json.hpp>

namespace vorsett {

namespace {

using Json = nlohmann::json;

constexpr const char* dataMarker = "$data";

Json toJson(const DefaultsValue& value) {
    return std::visit(
        [](const auto& held) -> Json {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, Data>) {
                return Json{{dataMarker, base64Encoded(held)}};
            } else if constexpr (std::is_same_v<T, DefaultsArray>) {
                Json array = Json::array();
                for (const DefaultsValue& element : held) {
                    array.push_back(toJson(element));
                }
                return array;
            } else if constexpr (std::is_same_v<T, DefaultsDictionary>) {
                Json object = Json::object();
                for (const auto& [key, element] : held) {
                    object[key] = toJson(element);
                }
                return object;
            } else {
                return Json(held);
            }
        },
        value.storage());
}

// Converts one JSON value; nothing for null (dropped by the caller) and an
// error text for what cannot be a defaults value.
std::optional<DefaultsValue> fromJson(const Json& json, std::string& error) {
    switch (json.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return std::nullopt;
        case Json::value_t::boolean:
            return DefaultsValue(json.get<bool>());
        case Json::value_t::number_integer:
            return DefaultsValue(json.get<std::int64_t>());
        case Json::value_t::number_unsigned: {
            auto number = json.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(INT64_MAX)) {
                return DefaultsValue(static_cast<std::int64_t>(number));
            }
            return DefaultsValue(static_cast<double>(number));
        }
        case Json::value_t::number_float:
            return DefaultsValue(json.get<double>());
        case Json::value_t::string:
            return DefaultsValue(json.get<std::string>());
        case Json::value_t::binary:
            return DefaultsValue(Data(json.get_binary().begin(), json.get_binary().end()));
        case Json::value_t::array: {
            DefaultsArray array;
            for (const Json& element : json) {
                std::optional<DefaultsValue> converted = fromJson(element, error);
                if (!error.empty()) {
                    return std::nullopt;
                }
                if (converted) {
                    array.push_back(std::move(*converted));
                }
            }
            return DefaultsValue(std::move(array));
        }
        case Json::value_t::object: {
            if (json.size() == 1 && json.contains(dataMarker)) {
                const Json& encoded = json[dataMarker];
                std::optional<Data> data;
                if (encoded.is_string()) {
                    data = base64Decoded(encoded.get_ref<const std::string&>());
                }
                if (!data) {
                    error = "malformed data blob";
                    return std::nullopt;
                }
                return DefaultsValue(std::move(*data));
            }
            DefaultsDictionary dictionary;
            for (const auto& [key, element] : json.items()) {
                std::optional<DefaultsValue> converted = fromJson(element, error);
                if (!error.empty()) {
                    return std::nullopt;
                }
                if (converted) {
                    dictionary.emplace(key, std::move(*converted));
                }
            }
            return DefaultsValue(std::move(dictionary));
        }
    }
    error = "unknown JSON value";
    return std::nullopt;
}

}  // namespace

bool DefaultsValue::operator==(const DefaultsValue& other) const {
    return storage_ == other.storage_;
}

std::string encodeDefaultsDocument(
    const DefaultsDictionary& values,
    const std::map<std::string, std::string, std::less<>>& unreadable) {
    Json document = Json::object();
    for (const auto& [key, text] : unreadable) {
        if (!values.contains(key)) {
            document[key] = parseBoundedJson(text);
        }
    }
    for (const auto& [key, value] : values) {
        document[key] = toJson(value);
    }
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::optional<DefaultsDocument> decodeDefaultsDocument(std::string_view text, std::string* error) {
    auto fail = [&](std::string reason) -> std::optional<DefaultsDocument> {
        if (error != nullptr) {
            *error = std::move(reason);
        }
        return std::nullopt;
    };
    Json document = parseBoundedJson(text);
    if (document.is_discarded()) {
        return fail("not JSON, or nested too deeply");
    }
    if (!document.is_object()) {
        return fail("not a JSON object");
    }
    // Each key on its own: a value the program cannot read is that key's
    // problem, and every other setting keeps what the user chose.
    DefaultsDocument decoded;
    for (const auto& [key, element] : document.items()) {
        std::string reason;
        std::optional<DefaultsValue> converted = fromJson(element, reason);
        if (!reason.empty()) {
            decoded.unreadable.emplace(
                key, element.dump(-1, ' ', false, Json::error_handler_t::replace));
        } else if (converted) {
            decoded.values.emplace(key, std::move(*converted));
        }
    }
    return decoded;
}

}  // namespace vorsett
