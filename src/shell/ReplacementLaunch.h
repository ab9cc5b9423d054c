#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// Set in the environment of an instance started to replace a running one: it
// waits for the old instance to let go of the single-instance lock (and with
// it the shortcut and the system hot keys) before it starts.
inline constexpr std::string_view replacementEnvironmentVariable = "VORSETT_REPLACING_INSTANCE";

// The same program with the same arguments (`arguments[0]` is passed as the
// new process's name).
struct ReplacementLaunch {
    std::filesystem::path executable;
    std::vector<std::string> arguments;
};

// The running program's own executable ("/proc/self/exe" resolved); nothing
// when it cannot be read.
std::optional<std::filesystem::path> currentExecutable();

// Starts the replacement with this process's environment plus the marker.
// Answers the failure's text, or nothing once the new process runs the
// program.
std::optional<std::string> spawnReplacement(const ReplacementLaunch& launch);

}  // namespace vorsett
