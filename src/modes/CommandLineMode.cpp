#include "modes/CommandLineMode.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/Confinement.h"
#include "platform/FileReplacement.h"
#include "platform/UserDefaults.h"

namespace vorsett {

const std::array<CommandLineModeEntry, 3>& commandLineModeTable() {
    static const std::array<CommandLineModeEntry, 3> table{{
        {CommandLineModeKind::benchmark, "--benchmark", "benchmark", true},
        {CommandLineModeKind::mockup, "--mockup", "mockup", false},
        {CommandLineModeKind::diagnostics, "--diagnostics", "diagnostics", true},
    }};
    return table;
}

const CommandLineModeEntry& commandLineModeEntry(CommandLineModeKind kind) {
    const auto& table = commandLineModeTable();
    auto found = std::find_if(table.begin(), table.end(),
                              [kind](const CommandLineModeEntry& e) { return e.kind == kind; });
    assert(found != table.end() && "every mode has a row in the table");
    return *found;
}

bool hasSwitch(const std::vector<std::string>& arguments, std::string_view switchText) {
    return std::find(arguments.begin(), arguments.end(), switchText) != arguments.end();
}

LaunchChoice chooseLaunch(const std::vector<std::string>& arguments, bool testHostVariableIsSet) {
    if (testHostVariableIsSet) {
        return LaunchChoice{LaunchChoice::Kind::testHost, std::nullopt};
    }
    for (const CommandLineModeEntry& entry : commandLineModeTable()) {
        if (hasSwitch(arguments, entry.switchText)) {
            return LaunchChoice{LaunchChoice::Kind::mode, entry.kind};
        }
    }
    return LaunchChoice{LaunchChoice::Kind::normalStart, std::nullopt};
}

std::optional<std::string> argumentValue(std::string_view option,
                                         const std::vector<std::string>& arguments) {
    auto found = std::find(arguments.begin(), arguments.end(), option);
    if (found == arguments.end() || std::next(found) == arguments.end()) {
        return std::nullopt;
    }
    return *std::next(found);
}

std::string modeSuiteName(CommandLineModeKind kind) {
    return std::string(UserDefaults::standardDomainName) + "." +
           std::string(commandLineModeEntry(kind).modeName);
}

std::shared_ptr<UserDefaults> makeModeSuite(CommandLineModeKind kind) {
    return UserDefaults::makeVolatile(modeSuiteName(kind));
}

bool writeLineToDescriptor(int descriptor, std::string_view line) {
    // One write call carries the whole line; only a write that a signal or
    // a full pipe cut short is resumed.
    std::string bytes(line);
    bytes.push_back('\n');
    return writeAllToDescriptor(descriptor, bytes);
}

void writeStandardError(std::string_view line) {
    writeLineToDescriptor(STDERR_FILENO, line);
}

namespace {

bool holdsOnlyFiniteNumbers(const nlohmann::json& value) {
    if (value.is_number_float()) {
        return std::isfinite(value.get<double>());
    }
    if (value.is_structured()) {
        return std::all_of(value.begin(), value.end(), holdsOnlyFiniteNumbers);
    }
    return true;
}

}  // namespace

std::optional<std::string> encodeJsonResult(const nlohmann::json& result) {
    if (!holdsOnlyFiniteNumbers(result)) {
        return std::nullopt;
    }
    // Objects keep their members ordered by key. A slash can only stand inside
    // a string of the dumped text, so escaping every one escapes exactly those.
    std::string text;
    try {
        text = result.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '/') {
            escaped += "\\/";
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}

JsonResultWrite writeJsonResult(const nlohmann::json& result, int descriptor) {
    std::optional<std::string> text = encodeJsonResult(result);
    if (!text) {
        return JsonResultWrite::notEncoded;
    }
    std::size_t written = 0;
    while (written < text->size()) {
        ssize_t n = ::write(descriptor, text->data() + written, text->size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return JsonResultWrite::notWritten;
        }
        written += static_cast<std::size_t>(n);
    }
    return writeLineToDescriptor(descriptor, "") ? JsonResultWrite::written
                                                 : JsonResultWrite::notWritten;
}

ModeOutput::ModeOutput(int descriptor) : descriptor_(descriptor) {}

bool ModeOutput::writeJsonResult(const nlohmann::json& result) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const JsonResultWrite outcome = vorsett::writeJsonResult(result, descriptor_);
    if (outcome == JsonResultWrite::notWritten) {
        noteFailure(errno);
    }
    return outcome == JsonResultWrite::written;
}

bool ModeOutput::writeLine(std::string_view line) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (writeLineToDescriptor(descriptor_, line)) {
        return true;
    }
    noteFailure(errno);
    return false;
}

void ModeOutput::noteFailure(int error) {
    if (!failed_) {
        writeStandardError("vorsett: write error: " + std::string(std::strerror(error)));
    }
    failed_ = true;
}

ModeCompletion::ModeCompletion(std::function<void()> action)
    : state_(std::make_shared<State>(State{std::move(action), false})) {}

void ModeCompletion::operator()() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (state_->hasRun) {
        return;
    }
    state_->hasRun = true;
    if (state_->action) {
        state_->action();
    }
}

}  // namespace vorsett
