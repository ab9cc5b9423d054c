#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modes/CommandLineMode.h"

namespace vorsett {

// The program's name and version as the command line and the about panel
// show them.
inline constexpr std::string_view programName = "vorsett";
std::string_view programVersion();
// The build's own mark (a packager's build number), empty when the build
// was given none.
std::string_view programBuild();

// What the command line asks of the process before anything else starts.
struct CommandLineRequest {
    enum class Kind {
        // Start as the launch choice decides (resident switcher or a mode).
        launch,
        help,
        version,
        // Not understood: `message` says why; the process exits with status 2.
        usageError,
    };
    Kind kind = Kind::launch;
    // Whether the switcher should run on the built-in simulated desktop.
    bool simulatedDesktop = false;
    std::string message;
    // For `launch`: the arguments as the modes read them, the program path
    // first, with every "--option=value" split into the option and its value.
    std::vector<std::string> arguments;
};

// Exit status of a command line the program does not understand.
inline constexpr int usageErrorStatus = 2;

// Reads the arguments (the program path first). Any "--help" or "-h" asks
// for help and any "--version" for the version, ahead of everything else; an
// option the program does not know, a missing option value, a value given to
// a flag, an option with a value given twice, two modes, an option of a
// mode given without that mode ("--output" without "--mockup"), a benchmark
// target count outside 2 to 100000 or a stray argument is a usage error, so
// a typo never starts the switcher (or another run than the one asked for)
// silently. A value follows its option as the next argument or after "=".
CommandLineRequest readCommandLine(const std::vector<std::string>& arguments);

// The text "--help" prints, ending in a line feed.
std::string usageText();

// The lines a usage error prints on standard error.
std::string usageErrorText(const CommandLineRequest& request);

}  // namespace vorsett
