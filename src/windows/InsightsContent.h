#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "windows/SwitchStatistics.h"

namespace vorsett {

// What the insights window shows, as display strings and bar fractions.
struct InsightsContent {
    struct Application {
        std::string bundleIdentifier;
        std::string name;
        std::string count;
        // Its count relative to the most used application's count.
        double fraction = 0;

        friend bool operator==(const Application&, const Application&) = default;
    };

    std::string total;
    // The words under the total, in the singular for one switch.
    std::string totalCaption;
    std::string beyondCommandTabShare;
    double beyondCommandTabFraction = 0;
    std::string searchShare;
    double searchFraction = 0;
    // At most five, most used first.
    std::vector<Application> topApplications;

    friend bool operator==(const InsightsContent&, const InsightsContent&) = default;
};

// An installed application's display name by bundle identifier; none when no
// application has that identifier.
using ApplicationNameLookup = std::function<std::optional<std::string>(const std::string&)>;

// Formats the statistics with the locale's digit grouping and percent format
// (no fraction digits). `localeName` is an ICU locale name; empty means the
// user's locale. Applications without an installed name show their bundle
// identifier; every ".app" in a name is dropped.
InsightsContent makeInsightsContent(const SwitchStatistics& statistics,
                                    const ApplicationNameLookup& nameOf,
                                    const std::string& localeName = {});

// A bar's filled width: `fraction` (clamped to 0...1) of `width`, but never
// thinner than the bar is high, so a small share stays visible; 0 for none.
double shareBarFillWidth(double fraction, double width, double height);

}  // namespace vorsett
