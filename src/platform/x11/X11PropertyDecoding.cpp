#include "platform/x11/X11PropertyDecoding.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/X11CompoundText.h"

namespace vorsett {

namespace {

// The STRING atom, which the protocol fixes for every server.
constexpr std::uint32_t stringType = 31;

}  // namespace

// Made valid so that everything downstream can count on valid text.
std::string validUTF8(std::string_view bytes, std::size_t byteLimit) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string result;
    result.reserve(std::min(bytes.size(), byteLimit));
    const auto* text = reinterpret_cast<const std::uint8_t*>(bytes.data());
    auto length = static_cast<std::int32_t>(bytes.size());
    std::int32_t index = 0;
    while (index < length) {
        std::int32_t start = index;
        UChar32 c = 0;
        U8_NEXT(text, index, length, c);
        const std::string_view character =
            c < 0 ? replacement
                  : bytes.substr(static_cast<std::size_t>(start),
                                 static_cast<std::size_t>(index - start));
        if (result.size() + character.size() > byteLimit) {
            break;
        }
        result.append(character);
    }
    return result;
}

void dropCutUTF8Sequence(std::string_view& text) {
    std::size_t lead = text.size();
    while (lead > 0 && text.size() - lead < 4 &&
           (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
    }
    if (lead == 0) {
        return;
    }
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t needed = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (text.size() - (lead - 1) < needed) {
        text = text.substr(0, lead - 1);
    }
}

namespace {

std::uint32_t premultiplied(std::uint32_t argb) {
    const std::uint32_t alpha = argb >> 24;
    auto scale = [alpha](std::uint32_t component) { return (component * alpha + 127) / 255; };
    return (alpha << 24) | (scale((argb >> 16) & 0xFF) << 16) | (scale((argb >> 8) & 0xFF) << 8) |
           scale(argb & 0xFF);
}

// Reads the fields of the settings value in the byte order it declares;
// every read fails once the data runs out.
class XSettingsReader {
  public:
    XSettingsReader(std::string_view data, bool mostSignificantFirst)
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

std::optional<std::vector<std::uint32_t>> decodeCardinalProperty(const X11PropertyReply& reply) {
    if (reply.type == 0 || reply.format != 32) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> values(reply.value.size() / 4);
    // The reply's buffer promises no alignment for 32-bit reads.
    if (!values.empty()) {
        std::memcpy(values.data(), reply.value.data(), values.size() * 4);
    }
    return values;
}

std::optional<std::string> decodeByteProperty(const X11PropertyReply& reply) {
    if (reply.type == 0 || reply.format != 8) {
        return std::nullopt;
    }
    return std::string(reply.value);
}

std::string decodeTitle(std::string_view bytes, X11TextEncoding encoding, std::size_t byteLimit) {
    if (encoding == X11TextEncoding::utf8) {
        if (bytes.size() >= byteLimit) {
            bytes = bytes.substr(0, byteLimit);
            dropCutUTF8Sequence(bytes);
        }
        return validUTF8(bytes, byteLimit);
    }
    if (encoding == X11TextEncoding::compoundText) {
        std::string title = decodeCompoundText(bytes, bytes.size() >= byteLimit);
        if (title.size() > byteLimit) {
            std::size_t end = byteLimit;
            while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80) {
                --end;  // the text is valid UTF-8: back to the start of a character
            }
            title.resize(end);
        }
        return title;
    }
    std::string title;
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (title.size() + 2 > byteLimit) {
            break;  // Latin-1 grows in UTF-8; the limit holds all the same
        }
        if (byte < 0x80) {
            title.push_back(c);
        } else {
            title += static_cast<char>(0xC0 | (byte >> 6));
            title += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return title;
}

std::optional<std::string> decodeWindowTitle(const X11PropertyReply& name,
                                             const X11PropertyReply& legacyName,
                                             std::uint32_t utf8StringType, std::size_t byteLimit) {
    std::optional<std::string> title;
    if (std::optional<std::string> bytes = decodeByteProperty(name)) {
        title = decodeTitle(*bytes, X11TextEncoding::utf8, byteLimit);
        if (!title->empty()) {
            return title;
        }
    }
    if (std::optional<std::string> bytes = decodeByteProperty(legacyName)) {
        const X11TextEncoding encoding = legacyName.type == utf8StringType ? X11TextEncoding::utf8
                                         : legacyName.type == stringType
                                             ? X11TextEncoding::latin1
                                             : X11TextEncoding::compoundText;
        return decodeTitle(*bytes, encoding, byteLimit);
    }
    return title;
}

std::pair<std::string, std::string> decodeWindowClass(std::string_view bytes) {
    const std::size_t instanceEnd = std::min(bytes.find('\0'), bytes.size());
    std::string_view instance = bytes.substr(0, instanceEnd);
    std::string_view className;
    if (instanceEnd < bytes.size()) {
        std::string_view rest = bytes.substr(instanceEnd + 1);
        className = rest.substr(0, std::min(rest.find('\0'), rest.size()));
    }
    return {validUTF8(instance), validUTF8(className)};
}

bool allowsMinimize(const std::optional<std::vector<std::uint32_t>>& allowedActions,
                    std::uint32_t minimizeAction,
                    const std::optional<std::vector<std::uint32_t>>& motifHints) {
    if (allowedActions) {
        return std::find(allowedActions->begin(), allowedActions->end(), minimizeAction) !=
               allowedActions->end();
    }
    constexpr std::uint32_t functionsGiven = 1u << 0;  // in the hints' flags
    constexpr std::uint32_t allFunctions = 1u << 0;    // all but those named
    constexpr std::uint32_t minimizeFunction = 1u << 3;
    if (!motifHints || motifHints->size() < 2 || ((*motifHints)[0] & functionsGiven) == 0) {
        return true;
    }
    const std::uint32_t functions = (*motifHints)[1];
    return ((functions & allFunctions) != 0) != ((functions & minimizeFunction) != 0);
}

X11FrameExtents decodeFrameExtents(const std::optional<std::vector<std::uint32_t>>& values) {
    if (!values || values->size() != 4) {
        return {};
    }
    const std::vector<std::uint32_t>& v = *values;
    // A window manager's mistake must not throw a window's frame off the
    // screen by billions of pixels.
    if (std::any_of(v.begin(), v.end(), [](std::uint32_t e) { return e > largestFrameExtent; })) {
        return {};
    }
    return X11FrameExtents{double(v[0]), double(v[1]), double(v[2]), double(v[3])};
}

std::shared_ptr<const Image> nearestWindowIcon(const std::vector<std::uint32_t>& values,
                                               int wantedPixels) {
    struct Entry {
        std::uint32_t width;
        std::uint32_t height;
        std::size_t offset;
    };
    std::optional<Entry> best;
    auto distance = [wantedPixels](const Entry& entry) {
        const auto side = static_cast<long long>(std::max(entry.width, entry.height));
        return std::llabs(side - wantedPixels);
    };
    std::size_t at = 0;
    // The values come from another program: every length is checked against
    // what is really there before a pixel is read.
    while (values.size() - at >= 2) {
        const std::uint32_t width = values[at];
        const std::uint32_t height = values[at + 1];
        if (width == 0 || height == 0) {
            break;
        }
        const std::uint64_t count = std::uint64_t{width} * height;
        if (count > values.size() - at - 2) {
            break;
        }
        const Entry entry{width, height, at + 2};
        at += 2 + static_cast<std::size_t>(count);
        if (width > largestWindowIconSide || height > largestWindowIconSide) {
            continue;
        }
        if (!best || distance(entry) < distance(*best) ||
            (distance(entry) == distance(*best) &&
             std::max(width, height) > std::max(best->width, best->height))) {
            best = entry;
        }
    }
    if (!best) {
        return nullptr;
    }
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t{best->width} * best->height);
    for (std::size_t index = 0; index < std::size_t{best->width} * best->height; ++index) {
        pixels.push_back(premultiplied(values[best->offset + index]));
    }
    return std::make_shared<const Image>(static_cast<int>(best->width),
                                         static_cast<int>(best->height), std::move(pixels));
}

std::map<std::string, std::string> decodeXSettingsStrings(std::string_view data) {
    std::map<std::string, std::string> strings;
    if (data.empty() || (data[0] != 0 && data[0] != 1)) {
        return strings;
    }
    XSettingsReader reader(data, data[0] == 1);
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

}  // namespace vorsett
