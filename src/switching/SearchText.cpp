#include "switching/SearchText.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace vorsett::SearchText {
namespace {

icu::UnicodeString fromUtf8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

const icu::Normalizer2* normalizer(UNormalization2Mode mode, const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getInstance(nullptr, name, mode, status);
    return U_SUCCESS(status) ? instance : nullptr;
}

icu::UnicodeString normalized(const icu::UnicodeString& text, const icu::Normalizer2* form) {
    if (form == nullptr) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = form->normalize(text, status);
    return U_SUCCESS(status) ? result : text;
}

// Replaces every full-width or half-width form by its ordinary form; other
// compatibility characters (ligatures, superscripts) stay as they are.
icu::UnicodeString widthFolded(const icu::UnicodeString& text) {
    const icu::Normalizer2* nfkd = normalizer(UNORM2_DECOMPOSE, "nfkc");
    icu::UnicodeString result;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString decomposition;
        if (nfkd != nullptr && (type == U_DT_WIDE || type == U_DT_NARROW) &&
            nfkd->getDecomposition(c, decomposition)) {
            result.append(decomposition);
        } else {
            result.append(c);
        }
    }
    return result;
}

icu::UnicodeString withoutNonSpacingMarks(const icu::UnicodeString& text) {
    icu::UnicodeString result;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i += U16_LENGTH(c);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            result.append(c);
        }
    }
    return result;
}

bool isWordCharacter(UChar32 firstScalar) {
    return u_hasBinaryProperty(firstScalar, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(firstScalar, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status) || !iterator) {
        return nullptr;
    }
    iterator->setText(text);
    return iterator;
}

}  // namespace

std::string fold(std::string_view text, FoldOptions options) {
    icu::UnicodeString value = fromUtf8(text);
    if (options.widthInsensitive) {
        value = widthFolded(value);
    }
    if (options.caseInsensitive) {
        value.foldCase(U_FOLD_CASE_DEFAULT);
    }
    if (options.diacriticInsensitive) {
        value = withoutNonSpacingMarks(normalized(value, normalizer(UNORM2_DECOMPOSE, "nfc")));
    }
    return toUtf8(normalized(value, normalizer(UNORM2_COMPOSE, "nfc")));
}

std::vector<std::string> words(std::string_view text) {
    const icu::UnicodeString value = fromUtf8(text);
    std::vector<std::string> result;
    auto iterator = characterIterator(value);
    if (!iterator) {
        return result;
    }
    int32_t wordStart = -1;
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        if (isWordCharacter(value.char32At(start))) {
            if (wordStart < 0) {
                wordStart = start;
            }
        } else if (wordStart >= 0) {
            result.push_back(toUtf8(icu::UnicodeString(value, wordStart, start - wordStart)));
            wordStart = -1;
        }
    }
    if (wordStart >= 0) {
        result.push_back(toUtf8(icu::UnicodeString(value, wordStart)));
    }
    return result;
}

std::size_t characterCount(std::string_view text) {
    const icu::UnicodeString value = fromUtf8(text);
    auto iterator = characterIterator(value);
    if (!iterator) {
        return static_cast<std::size_t>(value.countChar32());
    }
    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) {
        ++count;
    }
    return count;
}

std::string trimmed(std::string_view text) {
    const icu::UnicodeString value = fromUtf8(text);
    int32_t start = 0;
    int32_t end = value.length();
    while (start < end && u_isUWhiteSpace(value.char32At(start))) {
        start += U16_LENGTH(value.char32At(start));
    }
    while (end > start) {
        const int32_t last = value.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(value.char32At(last))) {
            break;
        }
        end = last;
    }
    return toUtf8(icu::UnicodeString(value, start, end - start));
}

int localizedStandardCompare(std::string_view a, std::string_view b) {
    // A collator is costly to make and not meant to be shared between threads
    // while in use, so each thread keeps its own.
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        // The POSIX locale's collation orders by code point, which is no
        // order for people; such a process gets the root collation instead.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getName()) == "en_US_POSIX" ||
            std::string_view(locale.getLanguage()).empty()) {
            locale = icu::Locale::getRoot();
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status) || !made) {
            return std::unique_ptr<icu::Collator>();
        }
        made->setStrength(icu::Collator::SECONDARY);
        made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        if (U_FAILURE(status)) {
            return std::unique_ptr<icu::Collator>();
        }
        return made;
    }();
    if (!collator) {
        return a < b ? -1 : (a == b ? 0 : 1);
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto order =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        return a < b ? -1 : (a == b ? 0 : 1);
    }
    return order == UCOL_LESS ? -1 : (order == UCOL_EQUAL ? 0 : 1);
}

}  // namespace vorsett::SearchText
