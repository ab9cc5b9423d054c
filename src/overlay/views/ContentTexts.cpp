#include "overlay/views/ContentTexts.h"

#include <algorithm>

#include "overlay/views/WindowStatusPresentation.h"
#include "platform/Strings.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

std::string withProfile(const WindowModel& window) {
    std::string text = window.applicationName;
    if (window.profile) {
        text += displaySeparator;
        text += window.profile->name;
    }
    return text;
}

std::string baseContext(const WindowModel& window, const SwitcherContentViewModel& model) {
    if (model.contextNameProvider) {
        return model.contextNameProvider(window);
    }
    auto entry = model.contextsByIdentity.find(window.identity);
    if (entry != model.contextsByIdentity.end()) {
        return entry->second;
    }
    return withProfile(window);
}

int childCount(const WindowModel& window, const SwitcherContentViewModel& model) {
    return model.childCountsByIdentity.of(window.identity);
}

bool isTab(const WindowModel& window, const SwitcherContentViewModel* model) {
    return window.destinationKind == WindowDestinationKind::nestedTab ||
           (model != nullptr && model->nativeTabIdentities.contains(window.identity));
}

std::string countText(const char* one, const char* many, std::int64_t count) {
    return localizedFormat(countedKey(one, many, count), count);
}

std::string shortcutPart(std::int64_t index, const SwitcherContentViewModel* model) {
    if (model == nullptr) {
        return {};
    }
    auto shortcut = model->shortcut(index);
    if (!shortcut) {
        return {};
    }
    if (shortcut->kind == RowShortcut::Kind::label) {
        return KeyboardShortcut(0, 0, shortcut->label).spokenDescription();
    }
    return KeyboardShortcut(
               0, model->overlaySearchShortcut.modifierRawValue & KeyboardShortcut::modifierMask,
               std::to_string(shortcut->number))
        .spokenDescription();
}

std::string positionPart(std::int64_t index, std::int64_t count) {
    return localizedFormat("window_position", index + 1, count);
}

}  // namespace

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            result += separator;
        }
        result += parts[i];
    }
    return result;
}

std::string joinedNonEmpty(const std::vector<std::string>& parts, std::string_view separator) {
    std::vector<std::string> kept;
    for (const auto& part : parts) {
        if (!part.empty()) {
            kept.push_back(part);
        }
    }
    return joined(kept, separator);
}

std::string tabCountText(std::int64_t count, bool showsDisclosure) {
    std::string text = countText("tab_count_one", "tab_count", count);
    return showsDisclosure ? localizedFormat("count_with_disclosure", text) : text;
}

std::string groupedCountText(std::int64_t windowCount, std::int64_t tabCount,
                             bool showsDisclosure) {
    std::vector<std::string> parts;
    if (windowCount > 1) {
        parts.push_back(localizedFormat("collapsed_window_count", windowCount));
    }
    if (tabCount >= 1) {
        parts.push_back(countText("tab_count_one", "tab_count", tabCount));
    }
    std::string text = joined(parts, displaySeparator);
    if (showsDisclosure && !text.empty()) {
        return localizedFormat("count_with_disclosure", text);
    }
    return text;
}

std::vector<std::string> windowCountTexts(std::int64_t windowCount, std::int64_t tabCount) {
    std::vector<std::string> texts{
        countText("window_count_one", "collapsed_window_count", windowCount)};
    if (tabCount >= 1) {
        texts.push_back(countText("tab_count_one", "tab_count", tabCount));
    }
    return texts;
}

WindowRowPresentation windowRowPresentation(const WindowModel& window,
                                            const SwitcherContentViewModel& model) {
    const int children = childCount(window, model);
    if (window.collapsedWindowCount > 1) {
        ApplicationWindowCounts counts{static_cast<int>(window.collapsedWindowCount), 0};
        auto grouped =
            model.groupedCountsByIdentity.find(SwitchTargetIdentity::forWindow(window.identity));
        if (grouped != model.groupedCountsByIdentity.end()) {
            counts = grouped->second;
        } else if (!window.collapsedGroupTitle && window.applicationBundleIdentifier) {
            auto entry =
                model.applicationCountsByBundleIdentifier.find(*window.applicationBundleIdentifier);
            if (entry != model.applicationCountsByBundleIdentifier.end()) {
                counts = entry->second;
            }
        }
        return {"", groupedCountText(counts.windowCount, counts.tabCount, !model.isSearching),
                false};
    }
    const std::string displayTitle = window.displayTitle();
    if (children >= 1) {
        std::string context = baseContext(window, model);
        if (context == displayTitle) {
            context.clear();
        }
        return {context, tabCountText(children, !model.isSearching), false};
    }
    if (model.isSearching && !model.searchScopePresentation && isTab(window, &model) &&
        window.containerTitle) {
        std::string context;
        if (model.contextNameProvider) {
            context = model.contextNameProvider(window);
        } else if (auto entry = model.contextsByIdentity.find(window.identity);
                   entry != model.contextsByIdentity.end()) {
            context = entry->second;
        } else {
            context = withProfile(window) + std::string(displaySeparator) + *window.containerTitle;
        }
        return {context, "", false};
    }
    if (model.showsGroupedScopeTree) {
        return {"", "", false};
    }
    if (!model.breadcrumbTitles.empty()) {
        std::string context;
        if (model.scopeWindowCount >= 2) {
            auto ordinal = model.windowOrdinalsByIdentity.find(groupIdentity(window));
            if (ordinal != model.windowOrdinalsByIdentity.end()) {
                context = localizedFormat("window_ordinal", ordinal->second);
            }
        }
        return {context, "", true};
    }
    std::string context = baseContext(window, model);
    if (context == displayTitle) {
        context.clear();
    }
    return {context, "", false};
}

std::string applicationDescription(const ApplicationTarget& application) {
    if (application.source == ApplicationTargetSource::searchResult) {
        return localizedFormat("open_application", application.application.name);
    }
    return application.application.name + std::string(spokenSeparator) +
           localizedString("running_without_windows");
}

std::string sectionLabel(const SwitchTargetSection& section) {
    struct Visitor {
        const SwitchTargetSection& section;
        std::string operator()(const SwitchTargetSectionKind::WindowTabs&) const {
            return section.title().value_or("");
        }
        std::string operator()(const SwitchTargetSectionKind::HiddenOrMinimized&) const {
            return localizedFormat("hidden_or_minimized_windows_label", section.count);
        }
        std::string operator()(const SwitchTargetSectionKind::Applications&) const {
            return localizedFormat("applications_label", section.count);
        }
        std::string operator()(const SwitchTargetSectionKind::NoVisibleWindow&) const {
            return localizedFormat("no_visible_window_label", section.count);
        }
    };
    return std::visit(Visitor{section}, section.kind.value);
}

std::string previewAccessibilityLabel(const SwitchTarget& target) {
    if (const WindowModel* window = targetWindow(target)) {
        return localizedFormat("window_preview_accessibility_label", window->displayTitle());
    }
    return applicationDescription(*targetApplication(target));
}

std::string accessibilityLabel(const SwitchTarget& target, std::int64_t index, bool omitsShortcut,
                               std::int64_t count, bool omitsPosition,
                               const SwitcherContentViewModel* model) {
    if (const WindowModel* window = targetWindow(target)) {
        return windowAccessibilityLabel(*window, index, omitsShortcut, count, omitsPosition, model);
    }
    std::vector<std::string> parts{applicationDescription(*targetApplication(target))};
    if (!omitsShortcut) {
        parts.push_back(shortcutPart(index, model));
    }
    if (!omitsPosition) {
        parts.push_back(positionPart(index, count));
    }
    return joinedNonEmpty(parts, spokenSeparator);
}

std::string windowAccessibilityLabel(const WindowModel& window, std::int64_t index,
                                     bool omitsShortcut, std::int64_t count, bool omitsPosition,
                                     const SwitcherContentViewModel* model) {
    std::vector<std::string> parts{window.displayTitle()};

    auto groupCounts = [&] {
        std::int64_t windowCount = window.collapsedWindowCount;
        std::int64_t tabCount = 0;
        bool speaksTabs = false;
        if (model != nullptr) {
            auto grouped = model->groupedCountsByIdentity.find(
                SwitchTargetIdentity::forWindow(window.identity));
            if (grouped != model->groupedCountsByIdentity.end()) {
                windowCount = grouped->second.windowCount;
                tabCount = grouped->second.tabCount;
                speaksTabs = true;
            } else if (window.applicationBundleIdentifier) {
                auto entry = model->applicationCountsByBundleIdentifier.find(
                    *window.applicationBundleIdentifier);
                if (entry != model->applicationCountsByBundleIdentifier.end()) {
                    windowCount = entry->second.windowCount;
                    tabCount = entry->second.tabCount;
                    speaksTabs = true;
                }
            }
        }
        parts.push_back(countText("window_count_one", "collapsed_window_count", windowCount));
        if (speaksTabs && tabCount > 0) {
            parts.push_back(countText("tab_count_one", "tab_count", tabCount));
        }
        parts.push_back(localizedString("expandable_application"));
    };
    auto singleCounts = [&] {
        if (model == nullptr) {
            return;
        }
        const int children = childCount(window, *model);
        if (children > 0) {
            parts.push_back(countText("tab_count_one", "tab_count", children));
            parts.push_back(localizedString("expandable"));
        }
    };

    if (isTab(window, model)) {
        if (model != nullptr && !model->showsGroupedScopeTree && !model->isSearching &&
            !model->breadcrumbTitles.empty()) {
            auto ordinal = model->windowOrdinalsByIdentity.find(groupIdentity(window));
            if (ordinal != model->windowOrdinalsByIdentity.end()) {
                parts.push_back(localizedFormat("window_ordinal", ordinal->second));
            }
        }
        parts.push_back(model != nullptr && model->contextNameProvider
                            ? model->contextNameProvider(window)
                            : withProfile(window));
        if (window.collapsedWindowCount >= 2) {
            groupCounts();
        } else {
            singleCounts();
        }
    } else if (window.collapsedWindowCount > 1) {
        groupCounts();
    } else {
        parts.push_back(withProfile(window));
        singleCounts();
    }
    for (const auto& state : WindowStatusPresentation::presentations(window.state)) {
        parts.push_back(state.localizedText());
    }
    if (!omitsShortcut) {
        parts.push_back(shortcutPart(index, model));
    }
    if (!omitsPosition) {
        parts.push_back(positionPart(index, count));
    }
    return joinedNonEmpty(parts, spokenSeparator);
}

const Logger& switcherContentLog() {
    static const Logger log("SwitcherContentView");
    return log;
}

std::string statusToolTipText(const std::vector<StatusToolTip>& toolTips, Point point) {
    for (const auto& toolTip : toolTips) {
        if (toolTip.rect.contains(point)) {
            return toolTip.text;
        }
    }
    return {};
}

std::string scopeTitle(const SwitcherContentViewModel& model) {
    if (model.isSearching && model.searchScopePresentation) {
        return model.searchScopePresentation->title;
    }
    if (!model.breadcrumbTitles.empty()) {
        return joined(model.breadcrumbTitles, pathSeparator);
    }
    if (model.applicationFilterTitle) {
        return *model.applicationFilterTitle;
    }
    return localizedString("all_windows");
}

EmptyStateTexts emptyStateTexts(const SwitcherContentViewModel& model) {
    if (!model.isSearching) {
        return {localizedString("no_windows"), localizedString("empty_windows_message")};
    }
    if (trimmingWhitespace(model.searchQuery).empty()) {
        return {localizedString("no_windows"), localizedString("empty_search_prompt")};
    }
    if (!model.searchScopePresentation) {
        return {localizedString("empty_search_title"), localizedString("empty_search_message")};
    }
    if (model.searchScopePresentation->kind == SearchScopeKind::window) {
        return {localizedString("empty_window_search_title"),
                localizedString("empty_window_search_message")};
    }
    return {localizedFormat("empty_scoped_search_title", model.searchScopePresentation->title),
            localizedString("empty_scoped_search_message")};
}

EmptyStateFrames emptyStateFrames(const Rect& rect) {
    const double width = std::max(rect.width() - 64, 0.0);
    return {{rect.minX() + 32, rect.midY() - 25, width, 24},
            {rect.minX() + 32, rect.midY() + 5, width, 20}};
}

}  // namespace vorsett
