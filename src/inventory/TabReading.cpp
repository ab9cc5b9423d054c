#include "inventory/TabReading.h"
#include "platform/Text.h"

#include <map>
#include <optional>
#include <set>

#include "inventory/AccessibilityAttributeReaders.h"
#include "inventory/AccessibilityReaders.h"
#include "platform/Installed.h"

namespace vorsett {

namespace {

TabCandidateSource tabBarSource(TabApplicationKind kind) {
    switch (kind) {
        case TabApplicationKind::finder:
        case TabApplicationKind::terminal:
        case TabApplicationKind::other:
            return TabCandidateSource::windowTabBar;
        case TabApplicationKind::intelliJ:
            return TabCandidateSource::projectWindowTabBar;
        case TabApplicationKind::fork:
            return TabCandidateSource::repositoryTabBar;
        case TabApplicationKind::iTerm2:
            return TabCandidateSource::terminalTabBar;
    }
    return TabCandidateSource::windowTabBar;
}

// One counted attribute copy with its error, for the reads whose error matters.
AXAttributeResult copyCounted(const AXElement& element, const std::string& attribute) {
    countAccessibilityRequest();
    return Installed<Accessibility>::get().copyAttributeValue(element, attribute);
}

std::vector<AXElement> elementsOf(const std::optional<AXValue>& value) {
    std::vector<AXElement> elements;
    if (!value) {
        return elements;
    }
    if (const AXArray* array = value->get<AXArray>()) {
        for (const AXValue& item : *array) {
            if (const AXElement* element = item.get<AXElement>()) {
                elements.push_back(*element);
            }
        }
    }
    return elements;
}

}  // namespace

std::string accessibilityElementKey(const AXElement& element) {
    return std::to_string(element.hashValue());
}

std::pair<std::vector<AccessibilityTabTarget>, TabReadOutcome> readTabTargets(
    const AXElement& window, const std::string& bundleIdentifier,
    EligibleWindowTabPresentation tabPresentation, bool hasNativeTabEvidence) {
    TabApplicationKind kind = supportedTabApplicationKind(bundleIdentifier);
    // An application without rules of its own shows tabs either as native window tabs in the
    // window list or, on a desktop whose windows show the tab bars applications draw, as a
    // tab group among the window's children; anything else in its tree is not a tab.
    if (kind == TabApplicationKind::other && !hasNativeTabEvidence &&
        !Installed<Accessibility>::get().windowsShowTheirTabBars()) {
        return {{}, TabReadOutcome::success()};
    }
    TabCandidateSource source = tabBarSource(kind);

    AXAttributeResult tabs = copyCounted(window, "AXTabs");
    if (tabs.succeeded()) {
        if (tabs.value && tabs.value->holds<AXArray>()) {
            return {
                makeAccessibilityTabTargets(elementsOf(tabs.value), bundleIdentifier,
                                            tabPresentation, TabCandidateSource::explicitAXTabs, 0),
                TabReadOutcome::success()};
        }
        return {{}, TabReadOutcome::success()};
    }
    if (tabs.error != AXError::noValue && tabs.error != AXError::attributeUnsupported) {
        return {{}, TabReadOutcome::failed(tabs.error)};
    }

    AXAttributeResult children = copyCounted(window, "AXChildren");
    if (!children.succeeded()) {
        return {{}, TabReadOutcome::failed(children.error)};
    }
    std::optional<AXError> groupError;
    for (const AXElement& child : elementsOf(children.value)) {
        Installed<Accessibility>::get().setMessagingTimeout(child, elementMessagingTimeout);
        if (accessibilityStringAttribute("AXRole", child) !=
            std::optional<std::string>("AXTabGroup")) {
            continue;
        }
        AXAttributeResult groupChildren = copyCounted(child, "AXChildren");
        std::vector<AXElement> candidates;
        if (groupChildren.succeeded()) {
            candidates = elementsOf(groupChildren.value);
        } else {
            groupError = groupChildren.error;
        }
        std::vector<AccessibilityTabTarget> targets =
            makeAccessibilityTabTargets(candidates, bundleIdentifier, tabPresentation, source, 1);
        if (targets.size() >= 2) {
            return {std::move(targets), TabReadOutcome::success()};
        }
    }
    if (groupError) {
        return {{}, TabReadOutcome::failed(*groupError)};
    }
    return {{}, TabReadOutcome::success()};
}

std::vector<AccessibilityTabTarget> makeAccessibilityTabTargets(
    const std::vector<AXElement>& elements, const std::string& bundleIdentifier,
    EligibleWindowTabPresentation tabPresentation, TabCandidateSource source, int64_t sourceDepth) {
    Accessibility& accessibility = Installed<Accessibility>::get();
    for (const AXElement& element : elements) {
        accessibility.setMessagingTimeout(element, elementMessagingTimeout);
    }
    std::map<std::string, AXElement> elementsByKey;
    std::map<std::string, std::optional<std::string>> identifiersByKey;
    for (const AXElement& element : elements) {
        elementsByKey.emplace(accessibilityElementKey(element), element);
    }
    for (const AXElement& element : elements) {
        std::optional<std::string> identifier;
        if (std::optional<std::string> raw =
                accessibilityStringAttribute("AXIdentifier", element)) {
            std::string trimmed = trimmingWhitespace(*raw);
            if (!trimmed.empty()) {
                identifier = std::move(trimmed);
            }
        }
        identifiersByKey.emplace(accessibilityElementKey(element), std::move(identifier));
    }
    std::vector<TabCandidate> candidates;
    for (const AXElement& element : elements) {
        TabCandidate candidate;
        candidate.role = accessibilityStringAttribute("AXRole", element).value_or("");
        candidate.subrole = accessibilityStringAttribute("AXSubrole", element);
        candidate.title = accessibilityStringAttribute("AXTitle", element);
        candidate.description = accessibilityStringAttribute("AXDescription", element);
        std::vector<std::string> actions = accessibilityActionNames(element);
        candidate.actions = std::set<std::string>(actions.begin(), actions.end());
        if (std::optional<AXNumber> value = accessibilityNumberAttribute("AXValue", element)) {
            candidate.isSelected = value->boolValue();
        }
        candidate.stableElementKey = accessibilityElementKey(element);
        candidate.sourceDepth = sourceDepth;
        candidate.source = source;
        candidates.push_back(std::move(candidate));
    }

    TabApplicationKind kind = supportedTabApplicationKind(bundleIdentifier);
    std::optional<std::vector<TabDiscoveryRecord>> records;
    if (kind == TabApplicationKind::other) {
        if (source != TabCandidateSource::explicitAXTabs) {
            records = windowTabBarRecords(candidates);
        }
    } else {
        records =
            applicationTabRecords(candidates, kind, source != TabCandidateSource::explicitAXTabs);
    }
    std::vector<AccessibilityTabTarget> targets;
    if (!records) {
        return targets;
    }
    bool nested = tabPresentation == EligibleWindowTabPresentation::nested;
    for (const TabDiscoveryRecord& record : *records) {
        auto element = elementsByKey.find(record.stableElementKey);
        if (element == elementsByKey.end()) {
            continue;
        }
        AccessibilityTabTarget target;
        target.element = element->second;
        target.title = record.label;
        target.isSelected = record.isSelected.value_or(false);
        target.level = nested ? TabTargetLevel::nested : TabTargetLevel::window;
        target.appProvidedIdentifier = identifiersByKey[record.stableElementKey];
        targets.push_back(std::move(target));
    }
    return targets;
}

}  // namespace vorsett
