#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vorsett {

class UserDefaults;

// The scripted, short-lived tools the program turns into when started with one
// of their switches, instead of the resident switcher.
enum class CommandLineModeKind { benchmark, mockup, diagnostics };

// One row of the mode table: the switch that selects the mode, the name of its
// private defaults suite (after the program's identifier and a dot), and
// whether the suite is wiped again once the mode has written its result.
struct CommandLineModeEntry {
    CommandLineModeKind kind;
    std::string_view switchText;
    std::string_view modeName;
    bool wipesSuiteAfterRun;
};

// The modes in the order their switches are tested: the first present wins.
const std::array<CommandLineModeEntry, 3>& commandLineModeTable();
const CommandLineModeEntry& commandLineModeEntry(CommandLineModeKind kind);

// The environment variable that marks a process started as a test host; such a
// process runs neither a mode nor the normal start.
inline constexpr std::string_view testHostEnvironmentVariable = "XCTestConfigurationFilePath";

// What the launch does with a given command line.
struct LaunchChoice {
    enum class Kind { testHost, mode, normalStart };
    Kind kind = Kind::normalStart;
    // Set only for `mode`.
    std::optional<CommandLineModeKind> mode;

    friend bool operator==(const LaunchChoice&, const LaunchChoice&) = default;
};

// Whether any element of `arguments` (the program path included) is exactly
// `switchText`: whole argument, case-sensitive.
bool hasSwitch(const std::vector<std::string>& arguments, std::string_view switchText);

// The launch's choice: nothing at all under a test host; else the first mode
// of the table whose switch is present; else the normal start.
LaunchChoice chooseLaunch(const std::vector<std::string>& arguments, bool testHostVariableIsSet);

// The element right after the first element equal to `option`; nothing when
// no element equals it or the first that does is the last one. The value is
// not inspected: it may itself look like an option.
std::optional<std::string> argumentValue(std::string_view option,
                                         const std::vector<std::string>& arguments);

// "app.quorvell.Vorsett." followed by the mode's name.
std::string modeSuiteName(CommandLineModeKind kind);

// The mode's own defaults suite, empty. It lives in memory only: a mode
// neither sees settings of an earlier run nor shares storage with the user's
// settings, and leaves no file behind (not even the configuration folder).
std::shared_ptr<UserDefaults> makeModeSuite(CommandLineModeKind kind);

// Writes `line` and a line feed to the descriptor in one write. Answers
// whether every byte was written.
bool writeLineToDescriptor(int descriptor, std::string_view line);

// One line on standard error, with no prefix of its own: callers pass the
// whole line.
void writeStandardError(std::string_view line);

// The text of a JSON result: pretty-printed, members of every object ordered
// by key, forward slashes escaped. Nothing when the value holds a number that
// is not finite, which JSON cannot carry.
std::optional<std::string> encodeJsonResult(const nlohmann::json& result);

// What became of a result handed to the JSON writer.
enum class JsonResultWrite {
    written,
    // The value cannot be carried as JSON; nothing was written.
    notEncoded,
    // The descriptor refused the bytes (a full disk, a closed pipe); `errno`
    // says why.
    notWritten,
};

// Writes the encoded result to the descriptor in one write and a line feed in
// a second. When the result cannot be encoded nothing at all is written.
JsonResultWrite writeJsonResult(const nlohmann::json& result, int descriptor = 1);

// A mode's answer on standard output. A mode exists to print it, so an answer
// that cannot be written (a full disk, a closed pipe) is a failure: it is said
// on standard error, once, and the process ends with status 1 once the mode
// has run its course. Main queue.
class ModeOutput {
  public:
    explicit ModeOutput(int descriptor);

    // Each answers whether the answer was written. A result JSON cannot carry
    // is not written and is no failure of the output.
    bool writeJsonResult(const nlohmann::json& result);
    bool writeLine(std::string_view line);

    bool failed() const { return failed_; }
    // The process's status after a run that ended with `runStatus`.
    int exitStatus(int runStatus) const { return failed_ ? 1 : runStatus; }

  private:
    void noteFailure(int error);

    int descriptor_;
    bool failed_ = false;
};

// The closure that ends a mode. A mode may reach its end by more than one road
// (a session that ends after the result was already written), so the wrapped
// action runs on the first call only; later calls do nothing. Main queue.
class ModeCompletion {
  public:
    explicit ModeCompletion(std::function<void()> action);

    void operator()();
    bool hasRun() const { return state_->hasRun; }

  private:
    struct State {
        std::function<void()> action;
        bool hasRun = false;
    };
    // Shared so that copies handed to several closures stay one completion.
    std::shared_ptr<State> state_;
};

}  // namespace vorsett
