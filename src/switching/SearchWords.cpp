#include "switching/SearchWords.h"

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

const std::vector<std::string>& SearchWords::of(std::string_view name) {
    auto [entry, inserted] = memo_.try_emplace(std::string(name));
    if (inserted && !plainWords(name, entry->second)) {
        entry->second = TargetSearch::words(TargetSearch::fold(name));
    }
    return entry->second;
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
