#include "inventory/TabDiscovery.h"

#include "platform/Text.h"

namespace vorsett {
namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::optional<std::string> usableText(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::string trimmed = trimmingWhitespace(*text);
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
