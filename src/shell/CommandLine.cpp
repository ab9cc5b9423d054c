#include "shell/CommandLine.h"

#include <algorithm>
#include <array>

#include "modes/benchmark/BenchmarkConfiguration.h"

namespace vorsett {

namespace {

// Options that stand alone, and options that take the next argument as their
// value. The values are read by the mode they belong to.
constexpr std::array<std::string_view, 15> flagOptions{"--help",
                                                       "-h",
                                                       "--version",
                                                       "--benchmark",
                                                       "--diagnostics",
                                                       "--probe-activation",
                                                       "--simulated-desktop",
                                                       "--capture-first-search-frame",
                                                       "--benchmark-maximum-geometry",
                                                       "--benchmark-list-only",
                                                       "--benchmark-memory-only",
                                                       "--benchmark-skip-idle",
                                                       "--benchmark-retain-hidden-surfaces",
                                                       "--benchmark-observe-graphics",
                                                       "--benchmark-include-non-visible-windows"};
constexpr std::array<std::string_view, 6> valueOptions{"--mockup",
                                                       "--output",
                                                       "--benchmark-target-counts",
                                                       "--benchmark-preview-count",
                                                       "--benchmark-display-visibility",
                                                       "--benchmark-theme"};

// The mode whose switch an option needs: a mode's option given without the
// mode would otherwise start the resident switcher and be ignored.
std::optional<std::string_view> modeOfOption(std::string_view option) {
    if (option == "--output" || option == "--capture-first-search-frame") {
        return "--mockup";
    }
    if (option == "--probe-activation") {
        return "--diagnostics";
    }
    if (option.rfind("--benchmark-", 0) == 0) {
        return "--benchmark";
    }
    return std::nullopt;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& options, std::string_view argument) {
    return std::find(options.begin(), options.end(), argument) != options.end();
}

CommandLineRequest usageError(std::string message) {
    CommandLineRequest request;
    request.kind = CommandLineRequest::Kind::usageError;
    request.message = std::move(message);
    return request;
}

}  // namespace

std::string_view programVersion() {
#ifdef VORSETT_VERSION
    return VORSETT_VERSION;
#else
    return "0.0";
#endif
}

std::string_view programBuild() {
#ifdef VORSETT_BUILD
    return VORSETT_BUILD;
#else
    return "";
#endif
}

CommandLineRequest readCommandLine(const std::vector<std::string>& arguments) {
    const auto begin = arguments.empty() ? arguments.end() : std::next(arguments.begin());
    if (std::any_of(begin, arguments.end(),
                    [](const std::string& a) { return a == "--help" || a == "-h"; })) {
        return CommandLineRequest{CommandLineRequest::Kind::help, false, {}, {}};
    }
    if (std::find(begin, arguments.end(), "--version") != arguments.end()) {
        return CommandLineRequest{CommandLineRequest::Kind::version, false, {}, {}};
    }
    CommandLineRequest request;
    if (!arguments.empty()) {
        request.arguments.push_back(arguments.front());
    }
    // The options given, without their values: "--mockup --benchmark" names
    // a scene file called "--benchmark" and starts no benchmark.
    std::vector<std::string> options;
    // A long option's value may also follow "=" in the same argument, as GNU
    // programs take it; the modes see the option and its value as two
    // arguments either way.
    for (auto it = begin; it != arguments.end(); ++it) {
        const std::string& argument = *it;
        const std::size_t equals =
            argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
        const std::string option = argument.substr(0, equals);
        if (contains(valueOptions, option)) {
            // Given twice, one value would be dropped without a word (the
            // first wins): which one was meant is the user's to say.
            if (std::find(options.begin(), options.end(), option) != options.end()) {
                return usageError("option '" + option + "' given more than once");
            }
            options.push_back(option);
            request.arguments.push_back(option);
            if (equals != std::string::npos) {
                request.arguments.push_back(argument.substr(equals + 1));
                continue;
            }
            if (std::next(it) == arguments.end()) {
                return usageError("option '" + option + "' requires an argument");
            }
            ++it;
            request.arguments.push_back(*it);
            continue;
        }
        if (contains(flagOptions, option)) {
            if (equals != std::string::npos) {
                return usageError("option '" + option + "' doesn't allow an argument");
            }
            options.push_back(option);
            request.arguments.push_back(option);
            request.simulatedDesktop = request.simulatedDesktop || option == "--simulated-desktop";
            continue;
        }
        if (!argument.empty() && argument.front() == '-') {
            return usageError("unrecognized option '" + option + "'");
        }
        return usageError("unexpected argument '" + argument + "'");
    }
    // One mode a run: given two, the one that runs would leave the other's
    // answer missing without a word.
    std::vector<std::string> modes;
    for (const std::string& option : options) {
        const bool isMode = std::any_of(
            commandLineModeTable().begin(), commandLineModeTable().end(),
            [&option](const CommandLineModeEntry& entry) { return entry.switchText == option; });
        if (isMode && std::find(modes.begin(), modes.end(), option) == modes.end()) {
            modes.push_back(option);
        }
    }
    if (modes.size() > 1) {
        return usageError("options '" + modes[0] + "' and '" + modes[1] +
                          "' cannot be used together");
    }
    for (const std::string& option : options) {
        const std::optional<std::string_view> mode = modeOfOption(option);
        if (mode && std::find(options.begin(), options.end(), *mode) == options.end()) {
            return usageError("option '" + option + "' needs " + std::string(*mode));
        }
    }
    // A target count the benchmark cannot measure would leave it measuring
    // other lists than the ones asked for, for minutes; it is refused before
    // anything starts.
    if (chooseLaunch(request.arguments, false).mode == CommandLineModeKind::benchmark) {
        const std::string reason =
            BenchmarkConfiguration::fromArguments(request.arguments).refusedTargetCountsReason();
        if (!reason.empty()) {
            return usageError("option '--benchmark-target-counts': " + reason);
        }
    }
    return request;
}

std::string usageText() {
    return "Usage: vorsett [option]\n"
           "A keyboard-driven window switcher. Without an option it starts the resident\n"
           "switcher: hold Alt and press Tab to switch windows. Started again while it\n"
           "runs, it opens its settings.\n"
           "\n"
           "Options:\n"
           "  --simulated-desktop   run the switcher on a built-in simulated desktop\n"
           "                        (for demonstrations and tests; it keeps no files)\n"
           "  --mockup SCENE [--output IMAGE] [--capture-first-search-frame]\n"
           "                        render the overlay of a scene file to an image\n"
           "  --benchmark [--benchmark-skip-idle] [--benchmark-target-counts N,N...]\n"
           "                        measure the switcher on the current desktop and print\n"
           "                        the figures as JSON; each N is 2 to 100000\n"
           "  --diagnostics [--probe-activation]\n"
           "                        check the integration with the desktop and print the\n"
           "                        findings as JSON; the probe activates the focused window\n"
           "  -h, --help            show this help and exit\n"
           "  --version             show the version and exit\n"
           "\n"
           "A value may also follow its option after '=' (--output=IMAGE).\n"
           "Quit the resident switcher from its status menu, with Ctrl+Q in its windows,\n"
           "or with Ctrl+C or kill.\n";
}

std::string usageErrorText(const CommandLineRequest& request) {
    return std::string(programName) + ": " + request.message + "\nTry '" +
           std::string(programName) + " --help' for more information.";
}

}  // namespace vorsett
