#include "platform/x11/X11DesktopSettings.h"

#include <cstdint>
#include <cstdlib>

#include "platform/IconTheme.h"

namespace vorsett {

namespace {

// Reads the fields of the settings value in the byte order it declares;
// every read fails once the data runs out.
class Reader {
  public:
    Reader(std::string_view data, bool mostSignificantFirst)
        : data_(data), mostSignificantFirst_(mostSignificantFirst) {}

    bool skip(std::size_t count) {
        if (count > data_.size() - offset_) {
            return false;
        }
        offset_ += count;
        return true;
    }
    std::optional<std::uint32_t> number(std::size_t width) {
        if (width > data_.size() - offset_) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (std::size_t index = 0; index < width; ++index) {
            const std::size_t at = mostSignificantFirst_ ? index : width - 1 - index;
            value = (value << 8) | static_cast<unsigned char>(data_[offset_ + at]);
        }
        offset_ += width;
        return value;
    }
    // `length` bytes, then the padding to a multiple of four.
    std::optional<std::string_view> text(std::uint32_t length) {
        const std::size_t padded = (std::size_t{length} + 3) / 4 * 4;
        if (padded > data_.size() - offset_) {
            return std::nullopt;
        }
        std::string_view value = data_.substr(offset_, length);
        offset_ += padded;
        return value;
    }

  private:
    std::string_view data_;
    bool mostSignificantFirst_;
    std::size_t offset_ = 0;
};

}  // namespace

std::map<std::string, std::string> X11DesktopSettings::parseStrings(std::string_view data) {
    std::map<std::string, std::string> strings;
    if (data.empty() || (data[0] != 0 && data[0] != 1)) {
        return strings;
    }
    Reader reader(data, data[0] == 1);
    std::optional<std::uint32_t> count;
    if (!reader.skip(4) || !reader.number(4) || !(count = reader.number(4))) {
        return strings;
    }
    for (std::uint32_t index = 0; index < *count; ++index) {
        const std::optional<std::uint32_t> type = reader.number(1);
        std::optional<std::uint32_t> nameLength;
        if (!type || !reader.skip(1) || !(nameLength = reader.number(2))) {
            break;
        }
        const std::optional<std::string_view> name = reader.text(*nameLength);
        if (!name || !reader.number(4)) {
            break;
        }
        if (*type == 0) {  // an integer
            if (!reader.skip(4)) {
                break;
            }
        } else if (*type == 1) {  // a string
            const std::optional<std::uint32_t> length = reader.number(4);
            const std::optional<std::string_view> value =
                length ? reader.text(*length) : std::nullopt;
            if (!value) {
                break;
            }
            strings.emplace(*name, *value);
        } else if (*type == 2) {  // a colour: four 16-bit components
            if (!reader.skip(8)) {
                break;
            }
        } else {
            break;  // an unknown type has an unknown length
        }
    }
    return strings;
}

std::optional<std::string> X11DesktopSettings::publishedIconThemeName(X11Connection& connection) {
    xcb_connection_t* raw = connection.raw();
    const xcb_atom_t selection =
        connection.atom("_XSETTINGS_S" + std::to_string(connection.screenNumber()));
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(raw, xcb_get_selection_owner(raw, selection), nullptr);
    if (reply == nullptr) {
        return std::nullopt;
    }
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    if (owner == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    const xcb_atom_t property = connection.atom("_XSETTINGS_SETTINGS");
    std::optional<std::string> data = connection.bytes(owner, property, property);
    if (!data) {
        return std::nullopt;
    }
    std::map<std::string, std::string> strings = parseStrings(*data);
    const auto found = strings.find("Net/IconThemeName");
    if (found == strings.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string X11DesktopSettings::iconThemeName(X11Connection& connection,
                                              const std::map<std::string, std::string>& environment,
                                              const std::filesystem::path& home) {
    if (std::optional<std::string> published = publishedIconThemeName(connection);
        published && IconTheme::isPlainName(*published)) {
        return *published;
    }
    return IconTheme::themeNameFromSettings(environment, home);
}

}  // namespace vorsett
