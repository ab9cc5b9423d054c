#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// What the program reads of an icon theme's "index.theme": the themes it
// inherits from and its folders of icons with the sizes they serve.
struct IconThemeIndex {
    enum class DirectoryType { fixed, scalable, threshold };

    // One folder of the theme ("48x48/apps", "scalable/apps") and the sizes
    // its icons are drawn for. Sizes are in units of `scale` pixels.
    struct Directory {
        std::string path;
        int size = 0;
        int scale = 1;
        DirectoryType type = DirectoryType::threshold;
        int minimumSize = 0;
        int maximumSize = 0;
        int threshold = 2;

        // Whether the folder serves icons of `pixels` pixels as they are.
        bool matches(int pixels) const;
        // How many pixels the folder's icons are away from `pixels`: zero
        // when it matches.
        int distance(int pixels) const;
    };

    std::vector<std::string> inherits;
    std::vector<Directory> directories;

    // index.theme files are small; anything larger than this is not read.
    static constexpr std::size_t maximumFileSize = 1024 * 1024;
    // Sizes outside 1...this are not believed.
    static constexpr int largestSize = 4096;

    // Parses the text of an index.theme. Nothing when it has no
    // "[Icon Theme]" group. Folders listed in "Directories" or
    // "ScaledDirectories" count only with a group of their own that gives a
    // sane Size; a folder whose path is absolute or climbs out of the theme
    // ("..") is left out, as is one listed twice.
    static std::optional<IconThemeIndex> parse(std::string_view text);

    // Reads and parses the regular file at `path`; nothing when it cannot
    // be read, is larger than `maximumFileSize` or is not an index.
    static std::optional<IconThemeIndex> read(const std::filesystem::path& path);
};

}  // namespace vorsett
