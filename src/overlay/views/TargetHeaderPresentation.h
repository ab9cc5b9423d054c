#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "overlay/views/WindowStatusPresentation.h"
#include "settings/AppSettings.h"
#include "switching/SwitchModel.h"

namespace vorsett {

class SwitchSession;
struct SwitcherSessionContent;

// The subtitle of the target header: where a switch to the target lands.
struct TargetHeaderText {
    // A collapsed group: the switch lands on `landingTitle`, in the named
    // profile when there is one.
    struct Group {
        std::string landingTitle;
        std::optional<std::string> profileName;
        friend bool operator==(const Group&, const Group&) = default;
    };
    // A single window: its application and the application's counts.
    struct Window {
        std::string context;
        ApplicationWindowCounts counts;
        friend bool operator==(const Window&, const Window&) = default;
    };
    // A window inside a scope, by its ordinal in its group.
    struct ScopedWindow {
        int ordinal = 0;
        friend bool operator==(const ScopedWindow&, const ScopedWindow&) = default;
    };
    struct Tab {
        int ordinal = 0;
        int position = 0;
        int count = 0;
        friend bool operator==(const Tab&, const Tab&) = default;
    };
    // A window found by a search, with its search context.
    struct Search {
        std::string context;
        friend bool operator==(const Search&, const Search&) = default;
    };
    struct Application {
        ApplicationTargetSource source = ApplicationTargetSource::runningWithoutWindows;
        friend bool operator==(const Application&, const Application&) = default;
    };

    std::variant<Group, Window, ScopedWindow, Tab, Search, Application> value;

    friend bool operator==(const TargetHeaderText&, const TargetHeaderText&) = default;
};

// A verb of the header: change how the application's rows are grouped (at its
// current level), or open the target's children.
struct TargetHeaderVerb {
    enum class Kind { rows, open };
    Kind kind = Kind::open;
    AppSettings::ApplicationLevel level = AppSettings::ApplicationLevel::application;

    static TargetHeaderVerb rows(AppSettings::ApplicationLevel level) {
        return {Kind::rows, level};
    }
    static TargetHeaderVerb open() {
        return {Kind::open, AppSettings::ApplicationLevel::application};
    }

    // `open` carries no level, so only the kind counts for it.
    friend bool operator==(const TargetHeaderVerb& a, const TargetHeaderVerb& b) {
        return a.kind == b.kind && (a.kind == Kind::open || a.level == b.level);
    }
};

// What the header says about the highlighted target.
struct TargetHeaderPresentation {
    std::string title;
    TargetHeaderText subtitle;
    std::vector<WindowStatusPresentation> stateChips;
    std::vector<TargetHeaderVerb> verbs;

    // The presentation of `target` in `session`; `content` is what the render
    // read from the same session (searching, query and counts).
    static TargetHeaderPresentation make(const SwitchTarget& target, const SwitchSession& session,
                                         const SwitcherSessionContent& content);

    bool offersOpen() const;

    friend bool operator==(const TargetHeaderPresentation&,
                           const TargetHeaderPresentation&) = default;
};

std::string targetHeaderSubtitleText(const TargetHeaderText& subtitle);
std::string targetHeaderVerbTitle(const TargetHeaderVerb& verb);

}  // namespace vorsett
