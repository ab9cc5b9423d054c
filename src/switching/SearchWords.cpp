#include "switching/SearchWords.h"

#include <unicode/uchar.h>

#include "platform/Text.h"
#include "switching/TargetSearch.h"

namespace vorsett {
namespace {

// Punctuation common in window titles that folding leaves a separator, that
// never joins a neighbour into one character, and that is neither a letter
// nor a number.
bool isPlainPunctuation(char32_t c) {
    switch (c) {
        case 0x00A0:  // no-break space
        case 0x00AB:  // «
        case 0x00B7:  // ·
        case 0x00BB:  // »
        case 0x2013:  // –
        case 0x2014:  // —
        case 0x2018:  // ‘
        case 0x2019:  // ’
        case 0x201C:  // “
        case 0x201D:  // ”
        case 0x2022:  // •
        case 0x2026:  // …
        case 0x2039:  // ‹
        case 0x203A:  // ›
            return true;
        default:
            return false;
    }
}

// Decodes one two- or three-byte UTF-8 sequence at `i`; 0 when it is not one.
char32_t decodeShort(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    if ((lead & 0xE0) == 0xC0 && i + 1 < text.size() && (byte(i + 1) & 0xC0) == 0x80) {
        const char32_t c = ((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F);
        i += 2;
        return c >= 0x80 ? c : 0;
    }
    if ((lead & 0xF0) == 0xE0 && i + 2 < text.size() && (byte(i + 1) & 0xC0) == 0x80 &&
        (byte(i + 2) & 0xC0) == 0x80) {
        const char32_t c =
            ((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        i += 3;
        return c >= 0x800 ? c : 0;
    }
    return 0;
}

// Prepend characters join the character after them into one.
bool isGraphemePrepend(char32_t c) {
    return c >= 0x80 && u_getIntPropertyValue(static_cast<UChar32>(c),
                                              UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_PREPEND;
}

// Characters that may vanish in folding (marks, joiners, ignorables) or that
// cling to the character before them, so that what comes before them still
// meets what comes after.
bool isTransparent(char32_t c) {
    if (c < 0x80) {
        return false;
    }
    const auto character = static_cast<UChar32>(c);
    const auto clusterBreak = u_getIntPropertyValue(character, UCHAR_GRAPHEME_CLUSTER_BREAK);
    const auto category = u_charType(character);
    return clusterBreak == U_GCB_EXTEND || clusterBreak == U_GCB_ZWJ ||
           clusterBreak == U_GCB_SPACING_MARK ||
           u_hasBinaryProperty(character, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
           category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK ||
           category == U_FORMAT_CHAR;
}

}  // namespace

bool SearchWords::plainWords(std::string_view name, std::vector<std::string>& words) {
    words.clear();
    std::string word;
    std::size_t i = 0;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            if (!isPlainPunctuation(decodeShort(name, i))) {
                return false;
            }
        } else if (c < 0x20 || c == 0x7F) {
            return false;  // control characters: leave them to the general path
        } else {
            ++i;
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                word.push_back(static_cast<char>(c));
                continue;
            }
            if (c >= 'A' && c <= 'Z') {
                word.push_back(static_cast<char>(c - 'A' + 'a'));
                continue;
            }
        }
        if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return true;
}

bool SearchWords::appendPlainWords(std::string_view name, std::string& packed) {
    const std::size_t mark = packed.size();
    bool inWord = false;
    std::size_t i = 0;
    while (i < name.size()) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 0x80) {
            if (!isPlainPunctuation(decodeShort(name, i))) {
                packed.resize(mark);
                return false;
            }
        } else if (c < 0x20 || c == 0x7F) {
            packed.resize(mark);
            return false;
        } else {
            ++i;
            if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
                packed.push_back(static_cast<char>(c));
                inWord = true;
                continue;
            }
            if (c >= 'A' && c <= 'Z') {
                packed.push_back(static_cast<char>(c - 'A' + 'a'));
                inWord = true;
                continue;
            }
        }
        if (inWord) {
            packed.push_back('\0');
            inWord = false;
        }
    }
    if (inWord) {
        packed.push_back('\0');
    }
    return true;
}

void SearchWords::appendPacked(std::string_view name, std::string& packed) {
    if (appendPlainWords(name, packed)) {
        return;
    }
    TargetSearch::appendPackedWords(packed, of(name));
}

namespace {

bool isPrintableAscii(unsigned char c) {
    return c >= 0x20 && c < 0x7F;
}

bool isSeparator(char32_t c) {
    if (c < 0x80) {
        return isPrintableAscii(static_cast<unsigned char>(c)) &&
               !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
    }
    return isPlainPunctuation(c);
}

// Decodes the UTF-8 sequence at `i`, moving past it; false for an invalid one.
bool decode(std::string_view text, std::size_t& i, char32_t& c) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    const unsigned char lead = byte(i);
    std::size_t length = lead < 0x80             ? 1
                         : (lead & 0xE0) == 0xC0 ? 2
                         : (lead & 0xF0) == 0xE0 ? 3
                         : (lead & 0xF8) == 0xF0 ? 4
                                                 : 0;
    if (length == 0 || i + length > text.size()) {
        return false;
    }
    c = length == 1   ? lead
        : length == 2 ? (lead & 0x1F)
        : length == 3 ? (lead & 0x0F)
                      : (lead & 0x07);
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return false;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += length;
    return true;
}

}  // namespace

const std::vector<std::string>& SearchWords::generalWords(std::string_view text) {
    auto [entry, inserted] = memo_.try_emplace(std::string(text));
    if (inserted) {
        entry->second = TargetSearch::words(TargetSearch::fold(text));
    }
    return entry->second;
}

bool SearchWords::segmentedWords(std::string_view name, std::vector<std::string>& words) {
    // A separator followed by a printable ASCII character (or the end) cuts
    // the name into parts that fold and split on their own: neither side
    // composes, joins a character or changes case across it. Each part that
    // is not plain takes the general path, remembered by part, since words
    // with accents or in other scripts repeat from title to title.
    words.clear();
    std::vector<std::string> part;
    std::size_t start = 0;
    std::size_t i = 0;
    bool afterPrepend = false;
    const auto emit = [&](std::size_t end) {
        const std::string_view piece = name.substr(start, end - start);
        if (piece.empty()) {
            return;
        }
        const std::vector<std::string>* pieceWords = &part;
        if (!plainWords(piece, part)) {
            pieceWords = &generalWords(piece);
        }
        words.insert(words.end(), pieceWords->begin(), pieceWords->end());
    };
    while (i < name.size()) {
        const std::size_t at = i;
        char32_t c = 0;
        if (!decode(name, i, c)) {
            return false;
        }
        const bool followedByAscii =
            i == name.size() || isPrintableAscii(static_cast<unsigned char>(name[i]));
        if (isSeparator(c) && followedByAscii && !afterPrepend) {
            emit(at);
            start = i;
        }
        afterPrepend = isGraphemePrepend(c) || (afterPrepend && isTransparent(c));
    }
    emit(name.size());
    return true;
}

std::vector<std::string> SearchWords::of(std::string_view name) {
    std::vector<std::string> words;
    if (!plainWords(name, words) && !segmentedWords(name, words)) {
        words = TargetSearch::words(TargetSearch::fold(name));
    }
    return words;
}

bool queryNarrows(const std::vector<std::string>& previous, const std::vector<std::string>& next) {
    for (const auto& word : previous) {
        bool covered = false;
        for (const auto& longer : next) {
            if (longer == word) {
                covered = true;
                break;
            }
            if (longer.size() > word.size() && longer.starts_with(word) &&
                graphemeCount(word) + graphemeCount(std::string_view(longer).substr(word.size())) ==
                    graphemeCount(longer)) {
                covered = true;
                break;
            }
        }
        if (!covered) {
            return false;
        }
    }
    return true;
}

}  // namespace vorsett
