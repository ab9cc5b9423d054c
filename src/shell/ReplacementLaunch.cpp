#include "shell/ReplacementLaunch.h"

#include <spawn.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace vorsett {

std::optional<std::filesystem::path> currentExecutable() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) {
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> spawnReplacement(const ReplacementLaunch& launch) {
    if (launch.executable.empty()) {
        return std::string("the program's location is unknown");
    }
    std::vector<std::string> arguments = launch.arguments;
    if (arguments.empty()) {
        arguments.push_back(launch.executable.string());
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    const std::string prefix = std::string(replacementEnvironmentVariable) + "=";
    std::vector<std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, prefix.c_str(), prefix.size()) != 0) {
            variables.emplace_back(*entry);
        }
    }
    variables.push_back(prefix + std::to_string(::getpid()));
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    // posix_spawn reports a program that cannot be executed as its result,
    // so success means the new process runs the program.
    pid_t child = 0;
    const int result = ::posix_spawn(&child, launch.executable.c_str(), nullptr, nullptr,
                                     argv.data(), envp.data());
    if (result != 0) {
        return "cannot start " + launch.executable.string() + ": " + std::strerror(result);
    }
    return std::nullopt;
}

}  // namespace vorsett
