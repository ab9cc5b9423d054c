#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// The program's log, after the platform's unified log: every message belongs
// to a category under one subsystem and has a level. Messages are already
// formatted by the caller (with fmt); outside text such as window titles goes
// in as an argument of that formatting, never as the format itself.
//
// Where messages go: every installed `LogCapture` receives every record; and
// when the environment variable VORSETT_LOG names a level ("debug", "info",
// "default", "error", "fault"), records at or above it are printed to
// standard error. Unset or empty VORSETT_LOG prints nothing. The variable is
// read once, at the first record.
inline constexpr std::string_view logSubsystem = "app.quorvell.Vorsett";

// In increasing severity. `notice` is the platform's "default" level.
enum class LogLevel { debug, info, notice, error, fault };

// "debug", "info", "default", "error", "fault".
std::string_view logLevelName(LogLevel level);
// The inverse of `logLevelName` (exact, lower case); nothing for other text.
std::optional<LogLevel> logLevelNamed(std::string_view name);

// The level from which records are printed to standard error: from
// VORSETT_LOG on first use unless set here. Nothing means print nothing.
std::optional<LogLevel> logPrintThreshold();
void setLogPrintThreshold(std::optional<LogLevel> threshold);

// A signpost identifier distinguishes overlapping intervals of the same name.
struct SignpostID {
    std::uint64_t rawValue = 0;

    // For intervals of which only one can be open at a time.
    static constexpr SignpostID exclusive() { return SignpostID{0xEEEEB0B5B2B2EEEEull}; }
    bool operator==(const SignpostID&) const = default;
};

struct LogRecord {
    enum class Kind { message, intervalBegin, intervalEnd, event };

    Kind kind = Kind::message;
    std::string subsystem;
    std::string category;
    LogLevel level = LogLevel::notice;
    // Signposts only: the interval or event name and its identifier.
    std::string name;
    SignpostID signpostID;
    std::string message;
};

class Logger {
  public:
    explicit Logger(std::string category, std::string subsystem = std::string(logSubsystem));

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void write(LogLevel level, std::string_view message) const;
    void debug(std::string_view message) const { write(LogLevel::debug, message); }
    void info(std::string_view message) const { write(LogLevel::info, message); }
    void notice(std::string_view message) const { write(LogLevel::notice, message); }
    // At the default level, as `notice`.
    void log(std::string_view message) const { write(LogLevel::notice, message); }
    void error(std::string_view message) const { write(LogLevel::error, message); }
    void fault(std::string_view message) const { write(LogLevel::fault, message); }

  private:
    std::string subsystem_;
    std::string category_;
};

// The process-wide points-of-interest log on which components mark intervals
// (begin and end with the same name and identifier) and single events.
// Records have the category "PointsOfInterest" and the debug level, so they
// are printed only when VORSETT_LOG is "debug".
class SignpostLog {
  public:
    static SignpostLog& pointsOfInterest();

    // A fresh identifier, never handed out before in this process.
    SignpostID makeSignpostID();

    void beginInterval(std::string_view name, SignpostID id, std::string_view message = {});
    void endInterval(std::string_view name, SignpostID id, std::string_view message = {});
    void emitEvent(std::string_view name, SignpostID id = SignpostID::exclusive(),
                   std::string_view message = {});

  private:
    SignpostLog() = default;
};

// Collects every record written while it exists (in the order written, from
// any thread). Several captures may be installed at once; each sees all.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const;
    // The texts of plain messages, optionally of one category only.
    std::vector<std::string> messages(
        std::optional<std::string_view> category = std::nullopt) const;
    // Whether some plain message contains `text`.
    bool contains(std::string_view text) const;
    void clear();

    // The shared state the log writes into; opaque outside the log.
    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace vorsett
