// An icon theme's index.theme.
#include "FuzzCheck.h"
#include "platform/IconThemeIndex.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    std::optional<IconThemeIndex> index = IconThemeIndex::parse(fuzz::text(data, size));
    if (!index) {
        return 0;
    }
    for (const IconThemeIndex::Directory& directory : index->directories) {
        fuzz::require(!directory.path.empty() && directory.path.front() != '/',
                      "a folder outside the theme was accepted");
        // No step up out of the theme: ".." as any component of the path.
        std::string_view rest = directory.path;
        while (!rest.empty()) {
            const std::size_t slash = rest.find('/');
            fuzz::require(rest.substr(0, slash) != "..", "a folder that climbs out of the theme");
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        fuzz::require(directory.size >= 1 && directory.size <= IconThemeIndex::largestSize,
                      "a folder with an insane size was accepted");
        for (int pixels : {1, 16, 48, 256, IconThemeIndex::largestSize}) {
            fuzz::require(directory.matches(pixels) == (directory.distance(pixels) == 0),
                          "a folder matches a size it is some distance from");
            fuzz::require(directory.distance(pixels) >= 0, "a negative distance");
        }
    }
    return 0;
}
