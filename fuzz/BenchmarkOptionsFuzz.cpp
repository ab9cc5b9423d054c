// The benchmark's options: the command line, one argument per line.
#include <algorithm>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "modes/benchmark/BenchmarkConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    const std::string_view text = fuzz::text(data, size);
    std::vector<std::string> arguments{"vorsett"};
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }

    const BenchmarkConfiguration configuration = BenchmarkConfiguration::fromArguments(arguments);
    // Every count that is kept can number its generated windows; every
    // refused one is reported.
    fuzz::require(!configuration.targetCounts.empty(), "no target count left");
    fuzz::require(std::all_of(configuration.targetCounts.begin(), configuration.targetCounts.end(),
                              [](std::int64_t count) {
                                  return count >= 2 &&
                                         count <= BenchmarkConfiguration::largestTargetCount;
                              }),
                  "a target count outside the window numbers was kept");
    fuzz::require(
        std::none_of(
            configuration.refusedTargetCounts.begin(), configuration.refusedTargetCounts.end(),
            [](const std::string& piece) {
                const std::optional<std::int64_t> count = parseDecimalInteger(piece);
                return count && *count >= 2 && *count <= BenchmarkConfiguration::largestTargetCount;
            }),
        "a usable target count was refused");
    fuzz::require(
        configuration.refusedTargetCountsReason().empty() ==
            (configuration.refusedTargetCounts.empty() && !configuration.noTargetCountGiven),
        "refused target counts without their reason");
    fuzz::require(configuration.previewCount >= 1 && configuration.previewCount <= 12,
                  "a preview count outside 1 to 12");
    // Reading the same line twice gives the same options.
    fuzz::require(BenchmarkConfiguration::fromArguments(arguments) == configuration,
                  "the same arguments read differently");
    return 0;
}
