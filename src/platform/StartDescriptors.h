#pragma once

#include <filesystem>
#include <optional>

namespace vorsett {

// The descriptors the process was started with: its standard input, output
// and error, and any other the shell opened for it (`3>>log`). A path such
// as /dev/stdout or /dev/fd/3 names one of them rather than a file: writing
// to it means writing to the descriptor, as a shell's redirection set it up
// (appending, or into the file the shell opened), never replacing the file
// behind it.
class StartDescriptors {
  public:
    // Notes the descriptors open now; called first thing in `main`, before
    // the program opens any of its own. Until then none is known.
    static void note();

    // The descriptor the process was started with that `path` names,
    // directly or through links (/dev/stdout → /proc/self/fd/1); nothing for
    // any other path, and for a descriptor the program opened itself.
    static std::optional<int> namedBy(const std::filesystem::path& path);

    // Whether `descriptor` is open on the same file as standard output.
    static bool isStandardOutput(int descriptor);
};

}  // namespace vorsett
