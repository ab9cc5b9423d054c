#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/CheckedMutex.h"
#include "platform/SystemAppearance.h"
#include "platform/SystemColorTable.h"

namespace vorsett {

// The system appearance of a Linux desktop session. The toolkit offers no
// query for the desktop's colour scheme or its accessibility display
// options, so they come from the environment when the program starts:
//
//   VORSETT_APPEARANCE            "dark" for the dark appearance; "light",
//                                 unset or anything else for the light one
//   VORSETT_INCREASE_CONTRAST     the display options, each on for "1",
//   VORSETT_REDUCE_TRANSPARENCY   "true", "yes" or "on" (any letter case)
//   VORSETT_REDUCE_MOTION         and off otherwise
//
// The program's own "overlayAppearance" setting is applied on top of this by
// the overlay (light and dark force an appearance; system follows this one).
//
// Every named appearance whose colours the table gives is offered. With
// increase contrast on, the current appearance is the increased-contrast
// form of the light or dark one when the table has it, as a desktop draws
// with its high-contrast colours then.
//
// The host may change the state later (`setPrefersDark`, `setDisplayOptions`);
// each real change sends its notice to the observers. Thread-safe.
class EnvironmentSystemAppearance : public SystemAppearance {
  public:
    struct Configuration {
        bool prefersDark = false;
        AccessibilityDisplayOptions options;

        friend bool operator==(const Configuration&, const Configuration&) = default;
    };

    // Reads a variable; nothing when it is unset.
    using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

    // The configuration the variables above give.
    static Configuration configurationFromEnvironment(const EnvironmentReader& read);
    // The same from the process environment.
    static Configuration configurationFromEnvironment();

    explicit EnvironmentSystemAppearance(
        Configuration configuration = configurationFromEnvironment(),
        const SystemColorTable& table = SystemColorTable::standard());

    AppearanceName currentAppearance() const override;
    AccessibilityDisplayOptions displayOptions() const override;
    std::optional<SystemColors> colors(AppearanceName name) const override;
    SystemColors currentColors() const override;

    std::uint64_t addChangeObserver(std::function<void(AppearanceChange)> observer) override;
    void removeChangeObserver(std::uint64_t token) override;

    // Switches between the light and dark appearance; a change sends
    // `AppearanceChange::systemColors`.
    void setPrefersDark(bool prefersDark);
    // Replaces the display options; a change sends
    // `AppearanceChange::displayOptions`, and also `systemColors` when it
    // changes the current appearance (increase contrast does).
    void setDisplayOptions(AccessibilityDisplayOptions options);

  private:
    AppearanceName appearanceLocked() const;
    void notify(AppearanceChange change);

    SystemColorTable table_;
    mutable CheckedMutex mutex_;
    Configuration configuration_;
    std::uint64_t nextToken_ = 1;
    // Ordered by token, so observers hear notices in the order they registered.
    std::map<std::uint64_t, std::function<void(AppearanceChange)>> observers_;
};

}  // namespace vorsett
