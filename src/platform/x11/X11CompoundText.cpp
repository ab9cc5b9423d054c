#include "platform/x11/X11CompoundText.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <memory>

#include "platform/x11/X11PropertyDecoding.h"

namespace vorsett {

namespace {

constexpr char escape = 0x1B;
constexpr unsigned char controlSequenceIntroducer = 0x9B;
constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Appends text a converter or a UTF-8 segment gave, as UTF-8. ESC and the C1
// controls (CSI among them) start sequences in whatever reads the title next.
// The decoder reads them out of the raw bytes itself, but a segment's own
// bytes may still hold them (a segment whose length runs over the sequences
// after it, and the encodings built on ASCII and Latin-1 pass them on), so
// every converted piece of text comes through here, where each becomes U+FFFD.
void appendPlainText(std::string_view utf8, std::string& out) {
    std::size_t at = 0;
    while (at < utf8.size()) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte == static_cast<unsigned char>(escape)) {
            out.append(replacement);
            at += 1;
        } else if (byte == 0xC2 && at + 1 < utf8.size() &&
                   static_cast<unsigned char>(utf8[at + 1]) < 0xA0) {
            out.append(replacement);  // U+0080 to U+009F
            at += 2;
        } else {
            out.push_back(utf8[at]);
            at += 1;
        }
    }
}

// A character set that a sequence can put into GL or GR, and how iconv reads
// it: each character's bytes with their high bit set (or cleared), after a
// fixed prefix. That is the EUC form of the double-byte sets and the upper
// half of the single-byte ones, which is what their converters take.
struct CharacterSet {
    const char* converter = nullptr;  // nullptr: a set nobody can read
    int width = 1;                    // bytes per character in the text
    bool highBit = true;
    std::string_view prefix;
};

constexpr CharacterSet ascii{"", 1, false, {}};
constexpr CharacterSet latin1{"", 1, true, {}};
constexpr CharacterSet unknownSingle{nullptr, 1, true, {}};
constexpr CharacterSet unknownDouble{nullptr, 2, true, {}};

// "ESC ( F" and "ESC ) F": sets of 94 characters.
CharacterSet set94(char final) {
    switch (final) {
        case 'B':
            return ascii;
        case 'J':  // JIS X 0201, its Roman half
            return {"JIS_C6220-1969-RO", 1, false, {}};
        case 'I':  // JIS X 0201, its Katakana half
            return {"EUC-JP", 1, true, "\x8E"};
        default:
            return unknownSingle;
    }
}

// "ESC - F": the right halves of the ISO 8859 sets (96 characters).
CharacterSet set96(char final) {
    static constexpr std::array<std::pair<char, const char*>, 15> halves = {{
        {'A', "ISO-8859-1"},
        {'B', "ISO-8859-2"},
        {'C', "ISO-8859-3"},
        {'D', "ISO-8859-4"},
        {'F', "ISO-8859-7"},
        {'G', "ISO-8859-6"},
        {'H', "ISO-8859-8"},
        {'L', "ISO-8859-5"},
        {'M', "ISO-8859-9"},
        {'T', "TIS-620"},
        {'V', "ISO-8859-10"},
        {'Y', "ISO-8859-13"},
        {'_', "ISO-8859-14"},
        {'b', "ISO-8859-15"},
        {'f', "ISO-8859-16"},
    }};
    if (final == 'A') {
        return latin1;
    }
    for (const auto& [name, converter] : halves) {
        if (name == final) {
            return {converter, 1, true, {}};
        }
    }
    return unknownSingle;
}

// "ESC $ ( F" and "ESC $ ) F": sets of 94 by 94 characters.
CharacterSet set94x94(char final) {
    switch (final) {
        case 'A':
            return {"EUC-CN", 2, true, {}};  // GB 2312
        case '@':                            // JIS C 6226, JIS X 0208's first edition
        case 'B':
            return {"EUC-JP", 2, true, {}};
        case 'C':
            return {"EUC-KR", 2, true, {}};  // KS C 5601
        case 'D':
            return {"EUC-JP", 2, true, "\x8F"};  // JIS X 0212
        case 'G':
            return {"EUC-TW", 2, true, {}};  // CNS 11643, plane 1
        case 'H':
            return {"EUC-TW", 2, true, "\x8E\xA2"};  // plane 2
        default:
            return unknownDouble;
    }
}

// The encodings an extended segment ("ESC % / n M L name STX text") may name
// that this program reads. The name is another program's text: only names
// listed here ever reach iconv.
const char* extendedSegmentConverter(std::string_view name) {
    static constexpr std::array<std::pair<std::string_view, const char*>, 12> names = {{
        {"big5-0", "BIG5"},
        {"big5hkscs-0", "BIG5-HKSCS"},
        {"gbk-0", "GBK"},
        {"gb18030-0", "GB18030"},
        {"koi8-r", "KOI8-R"},
        {"koi8-u", "KOI8-U"},
        {"iso8859-11", "ISO-8859-11"},
        {"iso8859-14", "ISO-8859-14"},
        {"iso8859-15", "ISO-8859-15"},
        {"iso8859-16", "ISO-8859-16"},
        {"microsoft-cp1251", "CP1251"},
        {"microsoft-cp1255", "CP1255"},
    }};
    for (const auto& [known, converter] : names) {
        if (name.size() == known.size() &&
            std::equal(name.begin(), name.end(), known.begin(), [](char a, char b) {
                return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
            })) {
            return converter;
        }
    }
    return nullptr;
}

// One iconv conversion to UTF-8, closed with its owner.
class Converter {
  public:
    explicit Converter(const char* from) : descriptor_(iconv_open("UTF-8", from)) {}
    ~Converter() {
        if (valid()) {
            iconv_close(descriptor_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `characters`, each `width` bytes long, onto `out`; each one
    // the converter refuses becomes U+FFFD, and so does each control that
    // starts a sequence.
    void convert(std::string_view characters, std::size_t width, std::string& out) {
        std::string buffer(characters.size() * 4 + 8, '\0');
        std::size_t at = 0;
        while (at < characters.size()) {
            // iconv takes its input through a non-const pointer; it never
            // writes to it.
            char* input = const_cast<char*>(characters.data() + at);
            std::size_t inputLeft = characters.size() - at;
            char* output = buffer.data();
            std::size_t outputLeft = buffer.size();
            const std::size_t result = iconv(descriptor_, &input, &inputLeft, &output, &outputLeft);
            appendPlainText(std::string_view(buffer.data(), buffer.size() - outputLeft), out);
            at = characters.size() - inputLeft;
            if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
                continue;
            }
            // It stops at the start of a character it cannot take, which is
            // always on a character's boundary since all are of one width.
            out.append(replacement);
            at += width;
            iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        }
    }

  private:
    iconv_t descriptor_;
};

class CompoundTextDecoder {
  public:
    CompoundTextDecoder(std::string_view bytes, bool cut) : bytes_(bytes), cut_(cut) {}

    std::string decode() {
        while (at_ < bytes_.size()) {
            const auto byte = static_cast<unsigned char>(bytes_[at_]);
            if (byte == static_cast<unsigned char>(escape)) {
                escapeSequence();
            } else if (byte == controlSequenceIntroducer) {
                controlSequence();
            } else if ((byte > 0x20 && byte < 0x7F) || byte >= 0xA0) {
                run(byte >= 0xA0);
            } else if (byte >= 0x80) {
                out_.append(replacement);  // C1 controls have no place in a title
                ++at_;
            } else {
                out_.push_back(static_cast<char>(byte));  // space and C0 controls, as they are
                ++at_;
            }
        }
        return std::move(out_);
    }

  private:
    // Something broken off at the end of the text: dropped when the read cut
    // it, replaced otherwise.
    void brokenOff() {
        if (!cut_) {
            out_.append(replacement);
        }
        at_ = bytes_.size();
    }

    // The graphic characters from here on that are in the same half.
    void run(bool right) {
        const std::size_t start = at_;
        while (at_ < bytes_.size()) {
            const auto byte = static_cast<unsigned char>(bytes_[at_]);
            if (right ? byte < 0xA0 : (byte <= 0x20 || byte >= 0x7F)) {
                break;
            }
            ++at_;
        }
        const CharacterSet& set = right ? gr_ : gl_;
        std::string_view text = bytes_.substr(start, at_ - start);
        const auto width = static_cast<std::size_t>(set.width);
        const std::size_t whole = text.size() / width * width;
        convert(set, text.substr(0, whole));
        if (whole < text.size()) {
            if (at_ == bytes_.size()) {
                brokenOff();
            } else {
                out_.append(replacement);
            }
        }
    }

    void convert(const CharacterSet& set, std::string_view text) {
        const auto width = static_cast<std::size_t>(set.width);
        if (set.converter == nullptr) {
            for (std::size_t index = 0; index < text.size() / width; ++index) {
                out_.append(replacement);
            }
            return;
        }
        if (*set.converter == '\0') {  // ASCII and Latin-1 need no converter
            for (char c : text) {
                const auto byte = static_cast<unsigned char>(c);
                if (!set.highBit) {
                    out_.push_back(static_cast<char>(byte & 0x7F));
                } else {
                    const unsigned code = byte | 0x80;
                    out_.push_back(static_cast<char>(0xC0 | (code >> 6)));
                    out_.push_back(static_cast<char>(0x80 | (code & 0x3F)));
                }
            }
            return;
        }
        std::string characters;
        characters.reserve(text.size() / width * (width + set.prefix.size()));
        for (std::size_t index = 0; index < text.size(); index += width) {
            characters.append(set.prefix);
            for (std::size_t part = 0; part < width; ++part) {
                const auto byte = static_cast<unsigned char>(text[index + part]);
                characters.push_back(static_cast<char>(set.highBit ? byte | 0x80 : byte & 0x7F));
            }
        }
        Converter converter(set.converter);
        if (!converter.valid()) {
            convert(width == 1 ? unknownSingle : unknownDouble, text);
            return;
        }
        converter.convert(characters, width + set.prefix.size(), out_);
    }

    // ESC, intermediate bytes (0x20 to 0x2F), a final byte (0x30 to 0x7E).
    void escapeSequence() {
        std::size_t end = at_ + 1;
        while (end < bytes_.size() && bytes_[end] >= 0x20 && bytes_[end] <= 0x2F) {
            ++end;
        }
        if (end == bytes_.size()) {
            brokenOff();
            return;
        }
        const char final = bytes_[end];
        const std::string_view intermediates = bytes_.substr(at_ + 1, end - at_ - 1);
        at_ = end + 1;
        if (final < 0x30 || final > 0x7E) {
            out_.append(replacement);
            at_ = end;  // the byte that ended the sequence is read on its own
        } else if (intermediates == "(") {
            gl_ = set94(final);
        } else if (intermediates == ")") {
            gr_ = set94(final);
        } else if (intermediates == "-") {
            gr_ = set96(final);
        } else if (intermediates == "$(" ||
                   (intermediates == "$" && final >= '@' && final <= 'B')) {
            gl_ = set94x94(final);
        } else if (intermediates == "$)") {
            gr_ = set94x94(final);
        } else if (intermediates == "%" && final == 'G') {
            utf8Segment();
        } else if (intermediates == "%" && final == '@') {
            // The end of a UTF-8 segment that has already ended.
        } else if (intermediates == "%/" && final >= '0' && final <= '4') {
            extendedSegment(final == '2' ? 2 : 1);
        } else {
            out_.append(replacement);
        }
    }

    // UTF-8 up to "ESC % @" or the end. Another escape sequence inside the
    // segment is not text either: it ends the segment and is read as such.
    void utf8Segment() {
        const std::size_t end = bytes_.find(escape, at_);
        std::string_view text = bytes_.substr(at_, end == std::string_view::npos ? end : end - at_);
        if (end == std::string_view::npos && cut_) {
            dropCutUTF8Sequence(text);
        }
        appendPlainText(validUTF8(text), out_);
        at_ = end == std::string_view::npos ? bytes_.size() : end;
        if (bytes_.substr(at_, 3) == "\x1B%@") {
            at_ += 3;
        }
    }

    // "ESC % / n", two length bytes, then that many bytes: the encoding's
    // name, STX, the text.
    void extendedSegment(std::size_t width) {
        if (bytes_.size() - at_ < 2) {
            brokenOff();
            return;
        }
        const auto high = static_cast<unsigned char>(bytes_[at_]);
        const auto low = static_cast<unsigned char>(bytes_[at_ + 1]);
        if (high < 0x80 || low < 0x80) {
            out_.append(replacement);
            return;  // no segment after all: the bytes are read as text
        }
        const std::size_t length = std::size_t{high & 0x7Fu} * 128 + (low & 0x7Fu);
        at_ += 2;
        if (bytes_.size() - at_ < length) {
            brokenOff();
            return;
        }
        const std::string_view segment = bytes_.substr(at_, length);
        at_ += length;
        const std::size_t separator = segment.find('\x02');
        const char* converter = separator == std::string_view::npos
                                    ? nullptr
                                    : extendedSegmentConverter(segment.substr(0, separator));
        const std::string_view text =
            separator == std::string_view::npos ? segment : segment.substr(separator + 1);
        if (converter == nullptr) {
            if (!text.empty()) {
                out_.append(replacement);
            }
            return;
        }
        Converter conversion(converter);
        if (!conversion.valid()) {
            out_.append(replacement);
            return;
        }
        // The multi-byte encodings are read a byte at a time where they
        // break: the converter starts again at the next byte.
        conversion.convert(text, width == 2 ? 2 : 1, out_);
    }

    // CSI, parameter bytes, intermediate bytes, a final byte. Only the
    // direction changes ("CSI 1 ]", "CSI 2 ]", "CSI ]") belong here, and a
    // title has no use for them.
    void controlSequence() {
        std::size_t end = at_ + 1;
        while (end < bytes_.size() && bytes_[end] >= 0x20 && bytes_[end] <= 0x3F) {
            ++end;
        }
        if (end == bytes_.size()) {
            brokenOff();
            return;
        }
        const char final = bytes_[end];
        const std::string_view parameters = bytes_.substr(at_ + 1, end - at_ - 1);
        if (final >= 0x40 && final <= 0x7E) {
            at_ = end + 1;
            if (final != ']' || !(parameters.empty() || parameters == "1" || parameters == "2")) {
                out_.append(replacement);
            }
        } else {
            at_ = end;
            out_.append(replacement);
        }
    }

    std::string_view bytes_;
    bool cut_;
    std::size_t at_ = 0;
    CharacterSet gl_ = ascii;
    CharacterSet gr_ = latin1;
    std::string out_;
};

}  // namespace

std::string decodeCompoundText(std::string_view bytes, bool cut) {
    return CompoundTextDecoder(bytes, cut).decode();
}

}  // namespace vorsett
