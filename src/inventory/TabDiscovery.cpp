#include "inventory/TabDiscovery.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace vorsett {
namespace {

bool isWhitespaceOrNewline(UChar32 c) {
    // White space in the Unicode sense already covers the line separators and the
    // C0/C1 line breaks; ill-formed bytes (negative) are kept as content.
    return c >= 0 && u_isUWhiteSpace(c);
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> usableText(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::string trimmed = trimmedWhitespaceAndNewlines(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

bool passesApplicationFilter(const TabCandidate& candidate, TabApplicationKind kind,
                             bool fromTabBar) {
    if (!tabCandidateRoles().contains(candidate.role) || candidate.sourceDepth < 0) {
        return false;
    }
    if (!fromTabBar) {
        return candidate.source == TabCandidateSource::explicitAXTabs;
    }
    if (candidate.role != "AXRadioButton") {
        return false;
    }
    const int64_t depth = candidate.sourceDepth;
    switch (kind) {
        case TabApplicationKind::finder:
            return depth == 1 && candidate.source == TabCandidateSource::windowTabBar;
        case TabApplicationKind::intelliJ:
            return depth == 1 && candidate.source == TabCandidateSource::projectWindowTabBar;
        case TabApplicationKind::fork:
            return depth <= 2 && candidate.source == TabCandidateSource::repositoryTabBar;
        case TabApplicationKind::iTerm2:
            return depth <= 2 && candidate.source == TabCandidateSource::terminalTabBar;
        case TabApplicationKind::terminal:
        case TabApplicationKind::other:
            return depth == 1 && candidate.source == TabCandidateSource::windowTabBar;
    }
    return false;
}

}  // namespace

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = static_cast<int32_t>(text.size());
    int32_t begin = 0;
    while (begin < length) {
        int32_t next = begin;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isWhitespaceOrNewline(c)) {
            break;
        }
        begin = next;
    }
    int32_t end = length;
    while (end > begin) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, begin, previous, c);
        if (!isWhitespaceOrNewline(c)) {
            break;
        }
        end = previous;
    }
    return std::string(text.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin)));
}

const std::set<std::string>& tabCandidateRoles() {
    static const std::set<std::string> roles{"AXButton", "AXRadioButton", "AXTab"};
    return roles;
}

TabApplicationKind supportedTabApplicationKind(std::string_view bundleIdentifier) {
    if (bundleIdentifier == "com.apple.finder") {
        return TabApplicationKind::finder;
    }
    if (bundleIdentifier == "com.jetbrains.intellij" ||
        startsWith(bundleIdentifier, "com.jetbrains.intellij.")) {
        return TabApplicationKind::intelliJ;
    }
    if (bundleIdentifier == "com.DanPristupov.Fork") {
        return TabApplicationKind::fork;
    }
    if (bundleIdentifier == "com.googlecode.iterm2") {
        return TabApplicationKind::iTerm2;
    }
    if (bundleIdentifier == "com.apple.Terminal") {
        return TabApplicationKind::terminal;
    }
    return TabApplicationKind::other;
}

std::optional<std::vector<TabDiscoveryRecord>> makeTabDiscoveryRecords(
    const std::vector<TabCandidate>& candidates, TabTargetLevel level) {
    if (candidates.empty()) {
        return std::nullopt;
    }
    std::vector<TabDiscoveryRecord> records;
    records.reserve(candidates.size());
    for (const TabCandidate& candidate : candidates) {
        if (!candidate.actions.contains("AXPress")) {
            return std::nullopt;
        }
        std::optional<std::string> key = usableText(candidate.stableElementKey);
        if (!key) {
            return std::nullopt;
        }
        std::optional<std::string> label = usableText(candidate.title);
        if (!label) {
            label = usableText(candidate.description);
        }
        if (!label) {
            return std::nullopt;
        }
        records.push_back(
            TabDiscoveryRecord{std::move(*key), std::move(*label), candidate.isSelected, level});
    }
    return records;
}

std::optional<std::vector<TabDiscoveryRecord>> windowTabBarRecords(
    const std::vector<TabCandidate>& candidates) {
    std::vector<TabCandidate> kept;
    for (const TabCandidate& candidate : candidates) {
        if (candidate.role == "AXRadioButton" && candidate.subrole == "AXTabButton" &&
            candidate.sourceDepth == 1 && candidate.source == TabCandidateSource::windowTabBar) {
            kept.push_back(candidate);
        }
    }
    return makeTabDiscoveryRecords(kept, TabTargetLevel::nested);
}

std::optional<std::vector<TabDiscoveryRecord>> applicationTabRecords(
    const std::vector<TabCandidate>& candidates, TabApplicationKind kind, bool fromTabBar) {
    std::vector<TabCandidate> kept;
    for (const TabCandidate& candidate : candidates) {
        if (passesApplicationFilter(candidate, kind, fromTabBar)) {
            kept.push_back(candidate);
        }
    }
    const bool windowLevel =
        kind == TabApplicationKind::finder || kind == TabApplicationKind::intelliJ;
    return makeTabDiscoveryRecords(kept,
                                   windowLevel ? TabTargetLevel::window : TabTargetLevel::nested);
}

}  // namespace vorsett
