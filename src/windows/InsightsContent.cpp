#include "windows/InsightsContent.h"

#include <algorithm>
#include <memory>

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include "platform/Strings.h"

namespace vorsett {

namespace {

class InsightsNumberFormats {
  public:
    explicit InsightsNumberFormats(const std::string& localeName) {
        const icu::Locale locale = localeName.empty()
                                       ? icu::Locale::getDefault()
                                       : icu::Locale::createFromName(localeName.c_str());
        UErrorCode status = U_ZERO_ERROR;
        integer_.reset(icu::NumberFormat::createInstance(locale, status));
        if (U_FAILURE(status)) {
            integer_.reset();
        }
        status = U_ZERO_ERROR;
        percent_.reset(icu::NumberFormat::createPercentInstance(locale, status));
        if (U_FAILURE(status)) {
            percent_.reset();
        } else {
            percent_->setMinimumFractionDigits(0);
            percent_->setMaximumFractionDigits(0);
        }
    }

    std::string integer(std::int64_t value) const {
        if (!integer_) {
            return std::to_string(value);
        }
        icu::UnicodeString text;
        integer_->format(static_cast<int64_t>(value), text);
        return utf8(text);
    }

    std::string percent(double fraction) const {
        if (!percent_) {
            return std::to_string(static_cast<long long>(fraction * 100 + 0.5)) + "%";
        }
        icu::UnicodeString text;
        percent_->format(fraction, text);
        return utf8(text);
    }

  private:
    static std::string utf8(const icu::UnicodeString& text) {
        std::string result;
        text.toUTF8String(result);
        return result;
    }

    std::unique_ptr<icu::NumberFormat> integer_;
    std::unique_ptr<icu::NumberFormat> percent_;
};

std::string withoutAppSuffixes(std::string name) {
    static const std::string suffix = ".app";
    for (std::size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at)) {
        name.erase(at, suffix.size());
    }
    return name;
}

}  // namespace

InsightsContent makeInsightsContent(const SwitchStatistics& statistics,
                                    const ApplicationNameLookup& nameOf,
                                    const std::string& localeName) {
    const InsightsNumberFormats formats(localeName);
    InsightsContent content;
    content.total = formats.integer(statistics.total);
    content.totalCaption =
        localizedString(countedKey("insights_total_one", "insights_total", statistics.total));
    if (statistics.total > 0) {
        const double total = static_cast<double>(statistics.total);
        content.beyondCommandTabFraction = static_cast<double>(statistics.beyondCommandTab) / total;
        content.searchFraction = static_cast<double>(statistics.fromSearch) / total;
    }
    content.beyondCommandTabShare = formats.percent(content.beyondCommandTabFraction);
    content.searchShare = formats.percent(content.searchFraction);

    const auto top = statistics.topApplications(5);
    const double largest = top.empty() ? 0 : static_cast<double>(top.front().second);
    for (const auto& [bundleIdentifier, count] : top) {
        std::optional<std::string> name = nameOf ? nameOf(bundleIdentifier) : std::nullopt;
        content.topApplications.push_back({
            bundleIdentifier,
            name ? withoutAppSuffixes(*name) : bundleIdentifier,
            formats.integer(count),
            largest > 0 ? static_cast<double>(count) / largest : 0,
        });
    }
    return content;
}

double shareBarFillWidth(double fraction, double width, double height) {
    // NaN fails every comparison and ends up as an empty bar.
    if (!(fraction > 0)) {
        return 0;
    }
    fraction = std::min(fraction, 1.0);
    return std::max(fraction * width, height);
}

}  // namespace vorsett
