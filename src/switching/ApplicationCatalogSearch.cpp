#include <algorithm>
#include <set>

#include "platform/Text.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {
namespace {

// Names and queries lose case and diacritics; full-width and half-width forms
// stay distinct here.
std::string folded(std::string_view text) {
    return foldedCaseAndDiacritics(text);
}

struct Match {
    const PreparedApplication* prepared;
    int tier;
    std::size_t lengthDifference;
};

int tierOf(const PreparedApplication& prepared, std::string_view query) {
    if (prepared.normalizedName == query) {
        return 0;
    }
    if (startsWithWholeCharacters(prepared.normalizedName, query)) {
        return 1;
    }
    for (const auto& word : prepared.normalizedWords) {
        if (startsWithWholeCharacters(word, query)) {
            return 2;
        }
    }
    if (containsWholeCharacters(prepared.normalizedName, query)) {
        return 3;
    }
    return -1;
}

}  // namespace

PreparedApplication PreparedApplication::prepare(InstalledApplication application) {
    PreparedApplication prepared;
    prepared.normalizedName = folded(application.name);
    prepared.normalizedWords = alphanumericWords(prepared.normalizedName);
    prepared.normalizedNameLength = graphemeCount(prepared.normalizedName);
    prepared.application = std::move(application);
    return prepared;
}

std::vector<InstalledApplication> ApplicationCatalog::searchApplications(
    std::string_view query, const std::vector<PreparedApplication>& applications, int limit) {
    const std::string q = folded(trimmingWhitespace(query));
    if (q.empty() || limit < 1) {
        return {};
    }
    const std::size_t length = graphemeCount(q);
    std::vector<Match> matches;
    for (const auto& prepared : applications) {
        const int tier = tierOf(prepared, q);
        if (tier < 0) {
            continue;
        }
        const std::size_t difference =
            prepared.normalizedNameLength > length ? prepared.normalizedNameLength - length : 0;
        matches.push_back(Match{&prepared, tier, difference});
    }
    std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        if (a.tier != b.tier) {
            return a.tier < b.tier;
        }
        if (a.lengthDifference != b.lengthDifference) {
            return a.lengthDifference < b.lengthDifference;
        }
        return localizedStandardCompare(a.prepared->application.name,
                                        b.prepared->application.name) < 0;
    });
    std::vector<InstalledApplication> result;
    std::set<std::string_view> seenNames;
    for (const auto& match : matches) {
        if (result.size() >= static_cast<std::size_t>(limit)) {
            break;
        }
        if (seenNames.insert(match.prepared->normalizedName).second) {
            result.push_back(match.prepared->application);
        }
    }
    return result;
}

}  // namespace vorsett
