#include "platform/Text.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>

namespace vorsett {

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

const icu::Normalizer2* normalizer(const char* name, UNormalization2Mode mode) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* instance = icu::Normalizer2::getInstance(nullptr, name, mode, status);
    return U_SUCCESS(status) ? instance : nullptr;
}

// Normalizes with one of ICU's built-in forms; on the (unexpected) failure of
// ICU's data the text is returned as it was rather than lost.
icu::UnicodeString normalized(const icu::UnicodeString& text, const char* name,
                              UNormalization2Mode mode) {
    const icu::Normalizer2* form = normalizer(name, mode);
    if (form == nullptr) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString result = form->normalize(text, status);
    return U_SUCCESS(status) ? result : text;
}

// Replaces every full-width or half-width form by its ordinary form. Other
// compatibility characters (roman numerals, fractions, superscripts) and
// invisible format characters stay as they are: they are what the user sees.
icu::UnicodeString widthFolded(const icu::UnicodeString& text) {
    const icu::Normalizer2* compatibility = normalizer("nfkc", UNORM2_DECOMPOSE);
    icu::UnicodeString result;
    for (int32_t i = 0; i < text.length();) {
        const UChar32 c = text.char32At(i);
        i = text.moveIndex32(i, 1);
        const auto type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        icu::UnicodeString decomposition;
        if (compatibility != nullptr && (type == U_DT_WIDE || type == U_DT_NARROW) &&
            compatibility->getDecomposition(c, decomposition)) {
            result.append(decomposition);
        } else {
            result.append(c);
        }
    }
    return result;
}

// Case folded (full folding, so "ß" becomes "ss" and "ﬁ" becomes "fi") and
// non-spacing marks dropped after canonical decomposition; returned in NFC.
icu::UnicodeString caseAndDiacriticsFolded(icu::UnicodeString text) {
    text.foldCase(U_FOLD_CASE_DEFAULT);
    icu::UnicodeString decomposed = normalized(text, "nfc", UNORM2_DECOMPOSE);
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            stripped.append(c);
        }
        i = decomposed.moveIndex32(i, 1);
    }
    return normalized(stripped, "nfc", UNORM2_COMPOSE);
}

// Which locale names are ordered for: a test's override, else the user's.
// Every change raises the generation, so each thread's cached collator knows
// when to be made again.
struct CollationLocaleState {
    std::mutex mutex;
    std::optional<std::string> override;
    std::atomic<std::uint64_t> generation{0};
};

CollationLocaleState& collationLocaleState() {
    static CollationLocaleState state;
    return state;
}

std::string currentCollationLocale() {
    // Like the platform, the process takes the user's locale as it started.
    static const std::string user = collationLocaleFromEnvironment(
        std::getenv("LC_ALL"), std::getenv("LC_COLLATE"), std::getenv("LANG"));
    CollationLocaleState& state = collationLocaleState();
    std::lock_guard lock(state.mutex);
    return state.override ? *state.override : user;
}

std::unique_ptr<icu::Collator> makeStandardCollator(const std::string& localeId) {
    const icu::Locale locale =
        localeId.empty() ? icu::Locale::getRoot() : icu::Locale(localeId.c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> made(
        icu::Collator::createInstance(locale.isBogus() ? icu::Locale::getRoot() : locale, status));
    if (U_FAILURE(status) || made == nullptr) {
        return nullptr;
    }
    // Secondary strength: letters and accents count, case does not.
    made->setStrength(icu::Collator::SECONDARY);
    made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return U_SUCCESS(status) ? std::move(made) : nullptr;
}

// ICU objects are cheap to use and costly to make, and are not shared across
// threads: each thread keeps its own.
icu::Collator* standardCollator() {
    struct Cached {
        std::uint64_t generation = UINT64_MAX;
        std::unique_ptr<icu::Collator> collator;
    };
    thread_local Cached cached;
    const std::uint64_t generation =
        collationLocaleState().generation.load(std::memory_order_acquire);
    if (cached.generation != generation) {
        cached.collator = makeStandardCollator(currentCollationLocale());
        cached.generation = generation;
    }
    return cached.collator.get();
}

icu::BreakIterator* wordIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : std::unique_ptr<icu::BreakIterator>();
    }();
    return iterator.get();
}

icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        return U_SUCCESS(status) ? std::move(made) : std::unique_ptr<icu::BreakIterator>();
    }();
    return iterator.get();
}

}  // namespace

std::string trimmingWhitespace(std::string_view text) {
    icu::UnicodeString unicode = fromUtf8(text);
    int32_t start = 0;
    int32_t end = unicode.length();
    while (start < end && u_isUWhiteSpace(unicode.char32At(start))) {
        start = unicode.moveIndex32(start, 1);
    }
    while (end > start) {
        int32_t previous = unicode.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(unicode.char32At(previous))) {
            break;
        }
        end = previous;
    }
    return toUtf8(icu::UnicodeString(unicode, start, end - start));
}

std::string singleLine(std::string_view text) {
    const auto isLineBreak = [](UChar32 c) {
        return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    };
    const icu::UnicodeString unicode = fromUtf8(text);
    icu::UnicodeString joined;
    bool inBreak = false;
    for (int32_t index = 0; index < unicode.length(); index = unicode.moveIndex32(index, 1)) {
        const UChar32 c = unicode.char32At(index);
        if (isLineBreak(c)) {
            inBreak = true;
            continue;
        }
        if (inBreak) {
            joined.append(static_cast<UChar32>(' '));
            inBreak = false;
        }
        joined.append(c);
    }
    return trimmingWhitespace(toUtf8(joined));
}

std::string uppercased(std::string_view text) {
    return toUtf8(fromUtf8(text).toUpper(icu::Locale::getRoot()));
}

std::string lowercased(std::string_view text) {
    return toUtf8(fromUtf8(text).toLower(icu::Locale::getRoot()));
}

int localizedStandardCompare(std::string_view left, std::string_view right) {
    icu::Collator* collator = standardCollator();
    if (collator == nullptr) {
        return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = collator->compareUTF8(
        icu::StringPiece(left.data(), static_cast<int32_t>(left.size())),
        icu::StringPiece(right.data(), static_cast<int32_t>(right.size())), status);
    if (U_FAILURE(status)) {
        return left.compare(right) < 0 ? -1 : (left == right ? 0 : 1);
    }
    return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

bool localizedStandardLess(std::string_view left, std::string_view right) {
    return localizedStandardCompare(left, right) < 0;
}

std::string collationLocaleFromEnvironment(const char* lcAll, const char* lcCollate,
                                           const char* lang) {
    std::string_view chosen;
    for (const char* variable : {lcAll, lcCollate, lang}) {
        if (variable != nullptr && *variable != '\0') {
            chosen = variable;
            break;
        }
    }
    // "language_TERRITORY.codeset@modifier": the codeset says nothing about
    // order, and ICU does not read the modifier in this form.
    chosen = chosen.substr(0, chosen.find_first_of(".@"));
    if (chosen == "C" || chosen == "POSIX") {
        return "";
    }
    return std::string(chosen);
}

ScopedCollationLocale::ScopedCollationLocale(std::string localeId) {
    CollationLocaleState& state = collationLocaleState();
    std::lock_guard lock(state.mutex);
    previous_ = std::exchange(state.override, std::move(localeId));
    state.generation.fetch_add(1, std::memory_order_acq_rel);
}

ScopedCollationLocale::~ScopedCollationLocale() {
    CollationLocaleState& state = collationLocaleState();
    std::lock_guard lock(state.mutex);
    state.override = std::move(previous_);
    state.generation.fetch_add(1, std::memory_order_acq_rel);
}

std::string foldedForSearch(std::string_view text) {
    // Width first, so that a half-width voiced sound mark becomes the
    // combining mark the diacritic folding then drops.
    return toUtf8(caseAndDiacriticsFolded(widthFolded(fromUtf8(text))));
}

bool containsFolded(std::string_view text, std::string_view query) {
    return foldedForSearch(text).find(foldedForSearch(query)) != std::string::npos;
}

std::string normalizedNFC(std::string_view text) {
    return toUtf8(normalized(fromUtf8(text), "nfc", UNORM2_COMPOSE));
}

std::string normalizedNFD(std::string_view text) {
    return toUtf8(normalized(fromUtf8(text), "nfc", UNORM2_DECOMPOSE));
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    icu::BreakIterator* iterator = wordIterator();
    if (iterator == nullptr) {
        return result;
    }
    icu::UnicodeString unicode = fromUtf8(text);
    iterator->setText(unicode);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        if (iterator->getRuleStatus() != UBRK_WORD_NONE) {
            result.push_back(toUtf8(icu::UnicodeString(unicode, start, end - start)));
        }
    }
    return result;
}

std::size_t graphemeCount(std::string_view text) {
    icu::BreakIterator* iterator = characterIterator();
    icu::UnicodeString unicode = fromUtf8(text);
    if (iterator == nullptr) {
        return static_cast<std::size_t>(unicode.countChar32());
    }
    iterator->setText(unicode);
    std::size_t count = 0;
    iterator->first();
    while (iterator->next() != icu::BreakIterator::DONE) {
        ++count;
    }
    return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
    icu::UnicodeString unicode = fromUtf8(text);
    icu::BreakIterator* iterator = characterIterator();
    std::int32_t end = 0;
    if (iterator == nullptr) {
        end = unicode.moveIndex32(0, static_cast<std::int32_t>(count));
    } else {
        iterator->setText(unicode);
        iterator->first();
        for (std::size_t i = 0; i < count; ++i) {
            const std::int32_t next = iterator->next();
            if (next == icu::BreakIterator::DONE) {
                break;
            }
            end = next;
        }
    }
    return toUtf8(icu::UnicodeString(unicode, 0, end));
}

}  // namespace vorsett

namespace vorsett {

std::string foldedCaseAndDiacritics(std::string_view text) {
    return toUtf8(caseAndDiacriticsFolded(fromUtf8(text)));
}

std::vector<std::string> alphanumericWords(std::string_view text) {
    std::vector<std::string> result;
    icu::BreakIterator* iterator = characterIterator();
    if (iterator == nullptr) {
        return result;
    }
    const icu::UnicodeString unicode = fromUtf8(text);
    iterator->setText(unicode);
    const auto isWordCharacter = [](UChar32 first) {
        return u_hasBinaryProperty(first, UCHAR_ALPHABETIC) ||
               u_getIntPropertyValue(first, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    };
    int32_t wordStart = -1;
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        if (isWordCharacter(unicode.char32At(start))) {
            if (wordStart < 0) {
                wordStart = start;
            }
        } else if (wordStart >= 0) {
            result.push_back(toUtf8(icu::UnicodeString(unicode, wordStart, start - wordStart)));
            wordStart = -1;
        }
    }
    if (wordStart >= 0) {
        result.push_back(toUtf8(icu::UnicodeString(unicode, wordStart)));
    }
    return result;
}

namespace {

// Whether a grapheme cluster ends at byte `offset` of the UTF-8 `text`. Names
// are mostly ASCII, and between two ASCII characters there is always a
// boundary except inside CR LF, so ICU is asked only for other text.
bool isCharacterBoundary(std::string_view text, std::size_t offset) {
    if (offset == 0 || offset >= text.size()) {
        return true;
    }
    const auto before = static_cast<unsigned char>(text[offset - 1]);
    const auto after = static_cast<unsigned char>(text[offset]);
    if (before < 0x80 && after < 0x80) {
        return !(before == '\r' && after == '\n');
    }
    icu::BreakIterator* iterator = characterIterator();
    if (iterator == nullptr) {
        // Without ICU's data, at least never split a code point.
        return (after & 0xC0) != 0x80;
    }
    UErrorCode status = U_ZERO_ERROR;
    // Over UTF-8 text the iterator's indexes are byte offsets.
    UText* utf8 = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status)) {
        utext_close(utf8);
        return (after & 0xC0) != 0x80;
    }
    iterator->setText(utf8, status);
    const bool boundary = U_SUCCESS(status) && iterator->isBoundary(static_cast<int32_t>(offset));
    // The iterator keeps a shallow clone that still points into `text`; like
    // every use of the shared iterators, the next one sets new text first.
    utext_close(utf8);
    return boundary;
}

}  // namespace

bool startsWithWholeCharacters(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix) && isCharacterBoundary(text, prefix.size());
}

bool containsWholeCharacters(std::string_view text, std::string_view part) {
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1)) {
        if (isCharacterBoundary(text, at) && isCharacterBoundary(text, at + part.size())) {
            return true;
        }
    }
    return false;
}

}  // namespace vorsett
