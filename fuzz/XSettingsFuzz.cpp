// The "_XSETTINGS_SETTINGS" value a desktop's settings daemon publishes to every client.
#include "FuzzCheck.h"
#include "platform/x11/X11PropertyDecoding.h"

namespace {

// An XSETTINGS value holding `strings`, in either byte order.
std::string encoded(const std::map<std::string, std::string>& strings, bool mostSignificantFirst) {
    std::string bytes;
    auto number = [&](std::uint32_t value, int width) {
        for (int index = 0; index < width; ++index) {
            const int shift = 8 * (mostSignificantFirst ? width - 1 - index : index);
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    };
    auto padded = [&](const std::string& text) {
        bytes += text;
        bytes.append((4 - text.size() % 4) % 4, '\0');
    };
    bytes.push_back(mostSignificantFirst ? 1 : 0);
    bytes.append(3, '\0');
    number(7, 4);  // the serial
    number(static_cast<std::uint32_t>(strings.size()), 4);
    for (const auto& [name, value] : strings) {
        number(1, 1);  // a string
        bytes.push_back('\0');
        number(static_cast<std::uint32_t>(name.size()), 2);
        padded(name);
        number(0, 4);  // the last change's serial
        number(static_cast<std::uint32_t>(value.size()), 4);
        padded(value);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    const std::string_view value = fuzz::text(data, size);
    const std::map<std::string, std::string> strings = decodeXSettingsStrings(value);
    for (const auto& [name, text] : strings) {
        // Nothing made up: every name and value is bytes of the value as it came.
        fuzz::require(value.find(name) != std::string_view::npos &&
                          value.find(text) != std::string_view::npos,
                      "a setting that is not in the value");
    }
    // What was read, written in either byte order, reads the same.
    for (bool mostSignificantFirst : {false, true}) {
        fuzz::require(decodeXSettingsStrings(encoded(strings, mostSignificantFirst)) == strings,
                      "the settings read do not read back the same");
    }
    return 0;
}
