#include "platform/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vorsett {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogRecord> records;
};

namespace {

constexpr std::string_view signpostCategory = "PointsOfInterest";

struct LogSinks {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogCapture::State>> captures;
    bool thresholdKnown = false;
    std::optional<LogLevel> threshold;
};

LogSinks& sinks() {
    static LogSinks instance;
    return instance;
}

std::optional<LogLevel> thresholdFromEnvironment() {
    const char* value = std::getenv("VORSETT_LOG");
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    std::optional<LogLevel> level = logLevelNamed(value);
    if (!level) {
        std::fprintf(stderr, "vorsett: VORSETT_LOG=%s is not a log level; logging nothing\n",
                     value);
    }
    return level;
}

std::optional<LogLevel> currentThreshold(LogSinks& all) {
    if (!all.thresholdKnown) {
        all.threshold = thresholdFromEnvironment();
        all.thresholdKnown = true;
    }
    return all.threshold;
}

void print(const LogRecord& record) {
    std::string line = "vorsett [";
    line += record.category;
    line += "] ";
    line += logLevelName(record.level);
    line += ": ";
    switch (record.kind) {
        case LogRecord::Kind::message:
            break;
        case LogRecord::Kind::intervalBegin:
            line += "begin ";
            break;
        case LogRecord::Kind::intervalEnd:
            line += "end ";
            break;
        case LogRecord::Kind::event:
            line += "event ";
            break;
    }
    if (record.kind != LogRecord::Kind::message) {
        line += record.name;
        line += " #" + std::to_string(record.signpostID.rawValue);
        if (!record.message.empty()) {
            line += " ";
        }
    }
    line += record.message;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Delivers a record to every capture and, at or above the threshold, to
// standard error. One lock keeps lines whole and captures in one order.
void deliver(const LogRecord& record) {
    LogSinks& all = sinks();
    std::lock_guard lock(all.mutex);
    for (const auto& capture : all.captures) {
        std::lock_guard captureLock(capture->mutex);
        capture->records.push_back(record);
    }
    std::optional<LogLevel> threshold = currentThreshold(all);
    if (threshold && record.level >= *threshold) {
        print(record);
    }
}

LogRecord signpostRecord(LogRecord::Kind kind, std::string_view name, SignpostID id,
                         std::string_view message) {
    LogRecord record;
    record.kind = kind;
    record.subsystem = std::string(logSubsystem);
    record.category = std::string(signpostCategory);
    record.level = LogLevel::debug;
    record.name = std::string(name);
    record.signpostID = id;
    record.message = std::string(message);
    return record;
}

}  // namespace

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::notice:
            return "default";
        case LogLevel::error:
            return "error";
        case LogLevel::fault:
            return "fault";
    }
    return "default";
}

std::optional<LogLevel> logLevelNamed(std::string_view name) {
    for (LogLevel level :
         {LogLevel::debug, LogLevel::info, LogLevel::notice, LogLevel::error, LogLevel::fault}) {
        if (logLevelName(level) == name) {
            return level;
        }
    }
    return std::nullopt;
}

std::optional<LogLevel> logPrintThreshold() {
    LogSinks& all = sinks();
    std::lock_guard lock(all.mutex);
    return currentThreshold(all);
}

void setLogPrintThreshold(std::optional<LogLevel> threshold) {
    LogSinks& all = sinks();
    std::lock_guard lock(all.mutex);
    all.threshold = threshold;
    all.thresholdKnown = true;
}

Logger::Logger(std::string category, std::string subsystem)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::write(LogLevel level, std::string_view message) const {
    LogRecord record;
    record.subsystem = subsystem_;
    record.category = category_;
    record.level = level;
    record.message = std::string(message);
    deliver(record);
}

SignpostLog& SignpostLog::pointsOfInterest() {
    static SignpostLog log;
    return log;
}

SignpostID SignpostLog::makeSignpostID() {
    // Identifiers start at 1 and never reach the exclusive one in practice.
    static std::atomic<std::uint64_t> next{1};
    return SignpostID{next.fetch_add(1, std::memory_order_relaxed)};
}

void SignpostLog::beginInterval(std::string_view name, SignpostID id, std::string_view message) {
    deliver(signpostRecord(LogRecord::Kind::intervalBegin, name, id, message));
}

void SignpostLog::endInterval(std::string_view name, SignpostID id, std::string_view message) {
    deliver(signpostRecord(LogRecord::Kind::intervalEnd, name, id, message));
}

void SignpostLog::emitEvent(std::string_view name, SignpostID id, std::string_view message) {
    deliver(signpostRecord(LogRecord::Kind::event, name, id, message));
}

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
    LogSinks& all = sinks();
    std::lock_guard lock(all.mutex);
    all.captures.push_back(state_);
}

LogCapture::~LogCapture() {
    LogSinks& all = sinks();
    std::lock_guard lock(all.mutex);
    std::erase(all.captures, state_);
}

std::vector<LogRecord> LogCapture::records() const {
    std::lock_guard lock(state_->mutex);
    return state_->records;
}

std::vector<std::string> LogCapture::messages(std::optional<std::string_view> category) const {
    std::lock_guard lock(state_->mutex);
    std::vector<std::string> texts;
    for (const LogRecord& record : state_->records) {
        if (record.kind == LogRecord::Kind::message &&
            (!category || record.category == *category)) {
            texts.push_back(record.message);
        }
    }
    return texts;
}

bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->records.begin(), state_->records.end(), [&](const LogRecord& r) {
        return r.kind == LogRecord::Kind::message && r.message.find(text) != std::string::npos;
    });
}

void LogCapture::clear() {
    std::lock_guard lock(state_->mutex);
    state_->records.clear();
}

}  // namespace vorsett
