#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/UserDefaults.h"
#include "settings/ApplicationPresentation.h"
#include "settings/Density.h"
#include "settings/KeyboardShortcut.h"
#include "settings/OverlayGeometry.h"
#include "settings/OverlayTheme.h"

namespace vorsett {

// The one typed facade over the program's settings in the user defaults.
//
// It keeps nothing but the defaults object: every getter reads anew and every
// setter writes at once, so a value written by one component is seen by all
// others at their next read. Values that need decoding, validation or a
// fallback have accessors here; the plain Boolean settings are read and
// written by key on `defaults()`, relying on the registered defaults.
//
// Nothing here reports an error: a stored value that cannot be decoded or
// breaks its rule reads as the accessor's fallback and stays stored as it is.
class AppSettings final {
  public:
    // The keys of the settings in the defaults domain.
    struct Key {
        static constexpr std::string_view completedWelcome = "completedWelcome";
        static constexpr std::string_view previewsEnabled = "previewsEnabled";
        static constexpr std::string_view tabVisitPreviewsEnabled = "tabVisitPreviewsEnabled";
        static constexpr std::string_view launchAtLogin = "launchAtLogin";
        static constexpr std::string_view density = "density";
        static constexpr std::string_view overlayAppearance = "overlayAppearance";
        static constexpr std::string_view overlayTheme = "overlayTheme";
        static constexpr std::string_view screenRecordingRelaunchPending =
            "screenRecordingRelaunchPending";
        static constexpr std::string_view welcomeRelaunchPending = "welcomeRelaunchPending";
        static constexpr std::string_view settingsRelaunchPending = "settingsRelaunchPending";
        static constexpr std::string_view forwardShortcut = "forwardShortcut";
        static constexpr std::string_view reverseShortcut = "reverseShortcut";
        static constexpr std::string_view currentApplicationShortcut = "currentApplicationShortcut";
        static constexpr std::string_view rowsCycleKey = "rowsCycleKey";
        static constexpr std::string_view numberedShortcutsEnabled = "numberedShortcutsEnabled";
        static constexpr std::string_view showMenuBarIcon = "showMenuBarIcon";
        // Whether the desktop's accessibility is turned on while the program
        // runs, so that applications that wait for it publish their tabs.
        static constexpr std::string_view asksApplicationsForTabs = "asksApplicationsForTabs";
        static constexpr std::string_view displayVisibility = "displayVisibility";
        static constexpr std::string_view groupsNonVisibleTargets = "groupsNonVisibleTargets";
        static constexpr std::string_view splitsSlackByWorkspace = "splitsSlackByWorkspace";
        static constexpr std::string_view splitsDiscordByServer = "splitsDiscordByServer";
        static constexpr std::string_view showsDiscordServerIcons = "showsDiscordServerIcons";
        static constexpr std::string_view showsSlackWorkspaceIcons = "showsSlackWorkspaceIcons";
        static constexpr std::string_view splitsSafariByProfile = "splitsSafariByProfile";
        static constexpr std::string_view showsSafariProfileIcons = "showsSafariProfileIcons";
        static constexpr std::string_view searchShortcut = "searchShortcut";
        static constexpr std::string_view groupToggleKey = "groupToggleKey";
        static constexpr std::string_view applicationKeys = "applicationKeys";
        static constexpr std::string_view collapsedApplications = "collapsedApplications";
        static constexpr std::string_view applicationPreferences = "applicationPreferences";
        static constexpr std::string_view overlayGeometry = "overlayGeometry";
        static constexpr std::string_view safariProfileSymbols = "safariProfileSymbols";
    };

    using Density = vorsett::Density;

    enum class OverlayAppearance { system, light, dark };

    enum class DisplayVisibility { allDisplays, focusedDisplay, mainDisplay, followMouseCursor };

    // The case named exactly `raw`; nothing for any other text.
    static std::optional<DisplayVisibility> displayVisibilityFromRawValue(std::string_view raw);

    // Where the program goes after relaunching itself; never stored as such.
    enum class RelaunchDestination { welcome, settings };

    // Per-application settings ------------------------------------------------

    // Identifies an application; the name is also the sort key of the
    // collapsed list.
    struct CollapsedApplication {
        std::string bundleIdentifier;
        std::string name;
        std::optional<std::string> path;

        nlohmann::json toJSON() const;
        static std::optional<CollapsedApplication> fromJSON(const nlohmann::json& json);

        friend bool operator==(const CollapsedApplication&, const CollapsedApplication&) = default;
    };

    // A key that jumps to the application while the overlay is open.
    struct ApplicationKey {
        CollapsedApplication application;
        std::optional<KeyboardShortcut> key;

        nlohmann::json toJSON() const;
        static std::optional<ApplicationKey> fromJSON(const nlohmann::json& json);

        friend bool operator==(const ApplicationKey&, const ApplicationKey&) = default;
    };

    enum class ApplicationGrouping { separate, grouped };
    using EligibleWindowTabPresentation = vorsett::EligibleWindowTabPresentation;

    struct ApplicationPreferences {
        std::optional<ApplicationGrouping> applicationGrouping;
        std::optional<EligibleWindowTabPresentation> eligibleWindowTabPresentation;

        bool isEmpty() const { return !applicationGrouping && !eligibleWindowTabPresentation; }

        nlohmann::json toJSON() const;
        static std::optional<ApplicationPreferences> fromJSON(const nlohmann::json& json);

        friend bool operator==(const ApplicationPreferences&,
                               const ApplicationPreferences&) = default;
    };

    using ApplicationLevel = vorsett::ApplicationLevel;

    static ApplicationLevel applicationLevel(bool grouped,
                                             EligibleWindowTabPresentation tabPresentation);
    static std::optional<ApplicationLevel> applicationLevelFromRawValue(std::string_view raw);
    // The localized text of "application_level_" followed by the raw value.
    static std::string localizedTitle(ApplicationLevel level);

    // Construction and the store ------------------------------------------------

    // Registers the defaults of the settings that have one (in memory only, so
    // building another instance over the same domain is harmless).
    explicit AppSettings(std::shared_ptr<UserDefaults> defaults);

    UserDefaults& defaults() const { return *defaults_; }
    const std::shared_ptr<UserDefaults>& sharedDefaults() const { return defaults_; }

    // The built-in shortcuts.
    static KeyboardShortcut defaultForwardShortcut();
    static KeyboardShortcut defaultReverseShortcut();
    static KeyboardShortcut defaultCurrentApplicationShortcut();
    static KeyboardShortcut defaultRowsCycleKey();

    // Enumerated settings; the first three are written by their users as raw
    // value strings on `defaults()`.
    Density density() const;
    OverlayAppearance overlayAppearance() const;
    OverlayTheme overlayTheme() const;
    DisplayVisibility displayVisibility() const;
    void setDisplayVisibility(DisplayVisibility visibility);

    // Opening shortcuts. Each read falls back when the stored shortcut cannot
    // be decoded or is not a valid opening shortcut.
    KeyboardShortcut forwardShortcut() const;
    void setForwardShortcut(const KeyboardShortcut& shortcut);
    KeyboardShortcut reverseShortcut() const;
    void setReverseShortcut(const KeyboardShortcut& shortcut);
    std::optional<KeyboardShortcut> searchShortcut() const;
    // Nothing removes the key.
    void setSearchShortcut(const std::optional<KeyboardShortcut>& shortcut);
    std::optional<KeyboardShortcut> currentApplicationShortcut() const;
    // Nothing stores an empty blob, which keeps the registered default hidden.
    void setCurrentApplicationShortcut(const std::optional<KeyboardShortcut>& shortcut);

    // Forward, reverse, then the search shortcut, the current-application
    // shortcut and its shift variant, each when it exists.
    std::vector<KeyboardShortcut> openingShortcuts() const;

    // Whether the reverse shortcut was chosen on its own rather than derived
    // from the forward one.
    bool hasCustomReverseShortcut() const;
    // Stores a new forward shortcut and, unless the reverse one was chosen on
    // its own or the new one holds shift, its shift variant as the reverse.
    void updateForwardShortcut(const KeyboardShortcut& shortcut);

    // Keys inside the open overlay; a stored key that is not an allowed
    // overlay key reads as nothing.
    std::optional<KeyboardShortcut> groupToggleKey() const;
    void setGroupToggleKey(const std::optional<KeyboardShortcut>& key);
    std::optional<KeyboardShortcut> rowsCycleKey() const;
    // Nothing stores an empty blob: the key is then off for good.
    void setRowsCycleKey(const std::optional<KeyboardShortcut>& key);

    // The rows cycle key unless another shortcut already uses its key code.
    std::optional<KeyboardShortcut> effectiveRowsCycleKey() const;

    // The stored geometry, clamped to its bounds; all parts absent when there
    // is none or it cannot be read.
    OverlayGeometry overlayGeometry() const;
    void setOverlayGeometry(const OverlayGeometry& geometry);

    // Safari profile name to the symbol shown for it.
    std::map<std::string, std::string> safariProfileSymbols() const;
    void setSafariProfileSymbol(const std::string& symbol, const std::string& profile);

    // Reads and clears the relaunch flags; called once at launch.
    std::optional<RelaunchDestination> consumeRelaunchDestination(bool screenRecordingGranted);

    // Puts every setting of this class back to its default; the welcome flag,
    // the relaunch flags and the Safari profile symbols stay.
    void restoreDefaults();

    // Application keys ----------------------------------------------------------

    // The stored list, with repeated applications dropped and keys that are
    // not allowed or already taken cleared (nothing is written back).
    std::vector<ApplicationKey> applicationKeys() const;
    // Stores the list as given.
    void setApplicationKeys(const std::vector<ApplicationKey>& keys);
    std::map<std::int64_t, std::string> applicationBundleIdentifiersByKeyCode() const;
    void addApplicationKey(const CollapsedApplication& application);
    void setApplicationKey(const std::optional<KeyboardShortcut>& key,
                           const std::string& bundleIdentifier);
    void removeApplicationKey(const std::string& bundleIdentifier);

    // Collapsed applications and grouping ---------------------------------------

    std::vector<CollapsedApplication> collapsedApplications() const;
    // Stores the list sorted by name in the order a file manager shows names.
    void setCollapsedApplications(std::vector<CollapsedApplication> applications);
    std::map<std::string, ApplicationPreferences> applicationPreferences() const;
    std::set<std::string> groupedApplicationBundleIdentifiers() const;
    bool isApplicationGrouped(const std::string& bundleIdentifier) const;
    void setApplicationGrouped(const CollapsedApplication& application, bool grouped);
    void updateApplicationGrouping(ApplicationGrouping grouping,
                                   const std::string& bundleIdentifier);

    // Tab presentation ------------------------------------------------------------

    void setEligibleWindowTabPresentation(EligibleWindowTabPresentation presentation,
                                          const std::string& bundleIdentifier);
    EligibleWindowTabPresentation eligibleWindowTabPresentation(
        const std::string& bundleIdentifier) const;
    static EligibleWindowTabPresentation defaultEligibleWindowTabPresentation(
        std::string_view bundleIdentifier);

    // Forgets the grouping and tab presentation of one application and puts
    // its integration switches back to their defaults. Its application key
    // stays.
    void resetApplicationSettings(const std::string& bundleIdentifier);

  private:
    std::optional<KeyboardShortcut> storedShortcut(
        std::string_view key, const std::function<bool(const KeyboardShortcut&)>& rule) const;
    void storeShortcut(std::string_view key, const KeyboardShortcut& shortcut);
    void storeApplicationPreferences(const std::map<std::string, ApplicationPreferences>& map);

    void setApplicationGrouping(ApplicationGrouping grouping, const std::string& bundleIdentifier);
    void clearApplicationGrouping(const std::string& bundleIdentifier);
    void removeApplicationGrouping(const std::string& bundleIdentifier);
    void clearEligibleWindowTabPresentation(const std::string& bundleIdentifier);
    void removeCollapsedApplication(const std::string& bundleIdentifier);

    std::shared_ptr<UserDefaults> defaults_;
};

// The stored forms of the enumerations: their case names.
std::string_view rawValue(AppSettings::OverlayAppearance appearance);
std::string_view rawValue(AppSettings::DisplayVisibility visibility);
std::string_view rawValue(AppSettings::ApplicationGrouping grouping);

}  // namespace vorsett

template <>
struct std::hash<vorsett::AppSettings::CollapsedApplication> {
    std::size_t operator()(const vorsett::AppSettings::CollapsedApplication& app) const noexcept;
};
