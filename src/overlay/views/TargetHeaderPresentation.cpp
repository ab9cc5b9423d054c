#include "overlay/views/TargetHeaderPresentation.h"

#include <algorithm>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "overlay/views/SwitcherSessionContent.h"
#include "platform/Strings.h"
#include "platform/Text.h"
#include "switching/SwitchSession.h"

namespace vorsett {

namespace {

TargetHeaderText windowSubtitle(const WindowModel& window, const SwitchSession& session,
                                const SwitcherSessionContent& content) {
    if (window.collapsedWindowCount >= 2) {
        auto current = session.currentWindow(window);
        std::optional<std::string> profileName;
        if (window.collapsedGroupTitle && window.profile) {
            profileName = window.profile->name;
        }
        return {
            TargetHeaderText::Group{current ? current->displayTitle() : window.title, profileName}};
    }
    if (content.isSearching && !trimmingWhitespace(content.searchQuery).empty()) {
        return {TargetHeaderText::Search{session.windowSubtitle(window)}};
    }
    if (auto tab = session.tabPresentation(window)) {
        return {TargetHeaderText::Tab{tab->ordinal, tab->position, tab->count}};
    }
    if (session.isScoped()) {
        if (auto ordinal = session.windowOrdinal(groupIdentity(window))) {
            return {TargetHeaderText::ScopedWindow{*ordinal}};
        }
    }
    ApplicationWindowCounts counts{1, 0};
    if (window.applicationBundleIdentifier) {
        auto entry =
            content.applicationCountsByBundleIdentifier.find(*window.applicationBundleIdentifier);
        if (entry != content.applicationCountsByBundleIdentifier.end()) {
            counts = entry->second;
        }
    }
    return {TargetHeaderText::Window{window.applicationName, counts}};
}

}  // namespace

TargetHeaderPresentation TargetHeaderPresentation::make(const SwitchTarget& target,
                                                        const SwitchSession& session,
                                                        const SwitcherSessionContent& content) {
    TargetHeaderPresentation presentation;
    if (const ApplicationTarget* application = targetApplication(target)) {
        presentation.title = application->application.name;
        presentation.subtitle = {TargetHeaderText::Application{application->source}};
        presentation.stateChips =
            WindowStatusPresentation::presentations(application->application.state);
        return presentation;
    }
    const WindowModel& window = *targetWindow(target);
    presentation.title = window.displayTitle();
    presentation.stateChips = WindowStatusPresentation::presentations(window.state);
    presentation.subtitle = windowSubtitle(window, session, content);
    if (!content.isSearching) {
        if (content.childCountsByIdentity.of(targetIdentity(target)) >= 1) {
            presentation.verbs.push_back(TargetHeaderVerb::open());
        }
        if (session.highlightedRootTargetHasBundle()) {
            if (auto level = session.highlightedApplicationLevel()) {
                presentation.verbs.push_back(TargetHeaderVerb::rows(*level));
            }
        }
    }
    return presentation;
}

bool TargetHeaderPresentation::offersOpen() const {
    return std::any_of(verbs.begin(), verbs.end(), [](const TargetHeaderVerb& verb) {
        return verb.kind == TargetHeaderVerb::Kind::open;
    });
}

std::string targetHeaderSubtitleText(const TargetHeaderText& subtitle) {
    struct Visitor {
        std::string operator()(const TargetHeaderText::Group& group) const {
            if (group.profileName) {
                return localizedFormat("target_profile_switches_to", *group.profileName,
                                       group.landingTitle);
            }
            return localizedFormat("target_switches_to", group.landingTitle);
        }
        std::string operator()(const TargetHeaderText::Window& window) const {
            std::vector<std::string> parts{window.context};
            for (auto& text : windowCountTexts(window.counts.windowCount, window.counts.tabCount)) {
                parts.push_back(std::move(text));
            }
            return joinedNonEmpty(parts, displaySeparator);
        }
        std::string operator()(const TargetHeaderText::ScopedWindow& scoped) const {
            return localizedFormat("window_ordinal", scoped.ordinal);
        }
        std::string operator()(const TargetHeaderText::Tab& tab) const {
            return localizedFormat("target_tab_position", tab.ordinal, tab.position, tab.count);
        }
        std::string operator()(const TargetHeaderText::Search& search) const {
            return search.context;
        }
        std::string operator()(const TargetHeaderText::Application& application) const {
            return localizedString(application.source == ApplicationTargetSource::searchResult
                                       ? "footer_installed_application"
                                       : "running_without_windows");
        }
    };
    return std::visit(Visitor{}, subtitle.value);
}

std::string targetHeaderVerbTitle(const TargetHeaderVerb& verb) {
    if (verb.kind == TargetHeaderVerb::Kind::open) {
        return localizedString("target_open");
    }
    return localizedFormat("footer_rows_action", AppSettings::localizedTitle(verb.level));
}

}  // namespace vorsett
