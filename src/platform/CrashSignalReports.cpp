#include "platform/CrashSignalReports.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/BoundedFile.h"
#include "platform/PrivateDirectory.h"

namespace vorsett {

namespace fs = std::filesystem;

namespace {

constexpr std::array<int, 6> fatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int maximumFrames = 64;
constexpr std::string_view recordFirstLine = "vorsett-crash-record 1";
// The year 2200: far later than any crash, far earlier than the clock's end.
constexpr std::int64_t latestRecordSecond = 7'258'118'400;

// Everything the handler needs is made before any crash, at installation.
char recordPath[PATH_MAX];
char recordHeader[2048];
std::size_t recordHeaderLength = 0;
struct sigaction previousActions[fatalSignals.size()];
// Read by threads as they start, so that each takes a signal stack of its own.
std::atomic<bool> installed{false};
constexpr std::size_t signalStackSize = 64 * 1024;
alignas(16) char alternateStack[signalStackSize];
volatile sig_atomic_t handling = 0;

// A small buffer the handler fills without allocating.
struct RecordBuffer {
    char bytes[8192];
    std::size_t length = 0;

    void append(const char* text, std::size_t count) {
        for (std::size_t i = 0; i < count && length < sizeof(bytes); ++i) {
            bytes[length++] = text[i];
        }
    }
    void append(const char* text) { append(text, std::strlen(text)); }
    void appendNumber(std::uint64_t value) {
        char digits[24];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) {
            append(&digits[--count], 1);
        }
    }
    void appendLine(const char* name, std::uint64_t value) {
        append(name);
        append(" ");
        appendNumber(value);
        append("\n");
    }
    // Signal codes below zero say the signal was sent by a process.
    void appendSignedLine(const char* name, std::int64_t value) {
        append(name);
        append(value < 0 ? " -" : " ");
        appendNumber(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                               : static_cast<std::uint64_t>(value));
        append("\n");
    }
};

void writeAll(int descriptor, const char* bytes, std::size_t length) {
    std::size_t written = 0;
    while (written < length) {
        const ssize_t n = ::write(descriptor, bytes + written, length - written);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return;
        }
        written += static_cast<std::size_t>(n);
    }
}

void handleFatalSignal(int signal, siginfo_t* info, void*) {
    // A crash inside the handler itself goes straight to the default action,
    // which SA_RESETHAND has put back already.
    if (handling == 0) {
        handling = 1;
        const int savedErrno = errno;
        RecordBuffer record;
        record.append(recordHeader, recordHeaderLength);
        record.appendLine("signal", static_cast<std::uint64_t>(signal));
        record.appendSignedLine("code", info != nullptr ? info->si_code : 0);
        record.appendLine("address",
                          info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        record.appendLine("seconds", static_cast<std::uint64_t>(now.tv_sec));
        record.appendLine("nanoseconds", static_cast<std::uint64_t>(now.tv_nsec));
        // The unwinder was loaded and run once at installation, so this call
        // neither loads a library nor allocates.
        void* frames[maximumFrames];
        const int count = ::backtrace(frames, maximumFrames);
        for (int index = 0; index < count; ++index) {
            record.appendLine("frame", reinterpret_cast<std::uintptr_t>(frames[index]));
        }
        record.append("end\n");
        const int descriptor =
            ::open(recordPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor >= 0) {
            writeAll(descriptor, record.bytes, record.length);
            ::close(descriptor);
        }
        errno = savedErrno;
    }
    // The signal is blocked while the handler runs; once it returns, the
    // default action ends the process with this signal, as without us.
    ::raise(signal);
}

int mainImageBase(dl_phdr_info* info, std::size_t, void* data) {
    // The first object listed is the program itself.
    *static_cast<std::uint64_t*>(data) = info->dlpi_addr;
    return 1;
}

// Text the record carries on one line.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

std::string timeStampText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    ::gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text) + " +0000";
}

std::string hexText(std::uint64_t value) {
    std::ostringstream text;
    text << "0x" << std::hex << value;
    return text.str();
}

std::optional<CrashSignalReport> parseRecord(std::string_view text) {
    std::istringstream lines{std::string(text)};
    std::string line;
    if (!std::getline(lines, line) || line != recordFirstLine) {
        return std::nullopt;
    }
    CrashSignalReport report;
    bool hasSignal = false;
    bool hasTime = false;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
    while (std::getline(lines, line)) {
        const std::size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        try {
            if (name == "version") {
                report.programVersion = value;
            } else if (name == "system") {
                report.operatingSystem = value;
            } else if (name == "pid") {
                report.processIdentifier = std::stoi(value);
            } else if (name == "imageBase") {
                report.imageBase = std::stoull(value);
            } else if (name == "signal") {
                report.signal = std::stoi(value);
                hasSignal = true;
            } else if (name == "code") {
                report.signalCode = static_cast<int>(std::stoll(value));
            } else if (name == "address") {
                report.faultAddress = std::stoull(value);
            } else if (name == "seconds") {
                seconds = std::stoll(value);
                hasTime = true;
            } else if (name == "nanoseconds") {
                nanoseconds = std::stoll(value);
            } else if (name == "frame") {
                report.frames.push_back(std::stoull(value));
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    // A time the handler cannot have written (it writes the clock as it
    // was) would overflow the time point; such a record is damaged.
    if (!hasSignal || !hasTime || seconds < 0 || seconds > latestRecordSecond || nanoseconds < 0 ||
        nanoseconds >= 1'000'000'000) {
        return std::nullopt;
    }
    report.time = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(seconds) + std::chrono::nanoseconds(nanoseconds)));
    return report;
}

}  // namespace

std::string CrashSignalReport::payloadJson() const {
    const char* name = ::sigabbrev_np(signal);
    nlohmann::json frameTexts = nlohmann::json::array();
    for (std::uint64_t frame : frames) {
        frameTexts.push_back(hexText(frame));
    }
    nlohmann::json diagnostic = {
        {"diagnosticMetaData",
         {
             {"signal", signal},
             {"signalName", name != nullptr ? std::string("SIG") + name : std::to_string(signal)},
             {"signalCode", signalCode},
             {"processID", processIdentifier},
             {"appVersion", programVersion},
             {"osVersion", operatingSystem},
             {"imageBase", hexText(imageBase)},
         }},
        {"callStackFrames", frameTexts},
    };
    // Only a fault the processor raised has an address; a signal sent by a
    // process carries the sender there instead.
    if (signalCode > 0) {
        diagnostic["diagnosticMetaData"]["faultAddress"] = hexText(faultAddress);
    }
    const std::string stamp = timeStampText(time);
    nlohmann::json payload = {
        {"timeStampBegin", stamp},
        {"timeStampEnd", stamp},
        {"crashDiagnostics", nlohmann::json::array({diagnostic})},
    };
    // The version and system texts come from a file on disk; bytes that are
    // not UTF-8 are replaced rather than losing the whole report.
    return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

fs::path CrashSignalReports::defaultPendingDirectory(const std::optional<std::string>& dataHome,
                                                     const std::optional<std::string>& home) {
    if (dataHome && !dataHome->empty() && dataHome->front() == '/') {
        return fs::path(*dataHome) / "vorsett" / "PendingCrashes";
    }
    return fs::path(home.value_or("")) / ".local" / "share" / "vorsett" / "PendingCrashes";
}

std::optional<CrashSignalReport> CrashSignalReports::readRecord(std::string_view text) {
    return parseRecord(text);
}

std::string CrashSignalReports::recordFileName(int processIdentifier) {
    return "crash-" + std::to_string(processIdentifier) + ".record";
}

bool CrashSignalReports::install(const fs::path& folder, const std::string& programVersion,
                                 const std::string& operatingSystem) {
    if (installed) {
        return true;
    }
    struct stat status {};
    if (createPrivateDirectories(folder) || ::lstat(folder.c_str(), &status) != 0 ||
        !S_ISDIR(status.st_mode) || ::chmod(folder.c_str(), 0700) != 0) {
        return false;
    }
    const std::string path = (folder / recordFileName(::getpid())).string();
    if (path.size() >= sizeof(recordPath)) {
        return false;
    }
    std::memcpy(recordPath, path.c_str(), path.size() + 1);

    std::uint64_t imageBase = 0;
    ::dl_iterate_phdr(mainImageBase, &imageBase);
    std::ostringstream header;
    header << recordFirstLine << "\n"
           << "version " << oneLine(programVersion) << "\n"
           << "system " << oneLine(operatingSystem) << "\n"
           << "pid " << ::getpid() << "\n"
           << "imageBase " << imageBase << "\n";
    const std::string text = header.str();
    recordHeaderLength = std::min(text.size(), sizeof(recordHeader));
    std::memcpy(recordHeader, text.data(), recordHeaderLength);

    // Loads the unwinder now, while allocating is still allowed.
    void* frames[4];
    ::backtrace(frames, 4);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    ::sigaltstack(&stack, nullptr);

    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (std::size_t index = 0; index < fatalSignals.size(); ++index) {
        // A handler someone else installed first (a sanitizer's, say) knows
        // more about the crash than this one, so it keeps its signal.
        ::sigaction(fatalSignals[index], nullptr, &previousActions[index]);
        if ((previousActions[index].sa_flags & SA_SIGINFO) == 0 &&
            previousActions[index].sa_handler == SIG_DFL) {
            ::sigaction(fatalSignals[index], &action, nullptr);
        }
    }
    installed = true;
    return true;
}

CrashSignalReports::ThreadSignalStack::ThreadSignalStack() {
    if (!installed.load()) {
        return;
    }
    // A thread that has one already (a sanitizer gives each thread its own)
    // keeps it.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE) == 0) {
        return;
    }
    // Left unwritten: a stack only a crash ever uses costs no memory until
    // then, where zeroing it would make every thread carry its pages.
    memory_ = std::make_unique_for_overwrite<char[]>(signalStackSize);
    stack_t stack{};
    stack.ss_sp = memory_.get();
    stack.ss_size = signalStackSize;
    if (::sigaltstack(&stack, nullptr) != 0) {
        memory_.reset();
    }
}

CrashSignalReports::ThreadSignalStack::~ThreadSignalStack() {
    if (memory_) {
        stack_t stack{};
        stack.ss_flags = SS_DISABLE;
        ::sigaltstack(&stack, nullptr);
    }
}

void CrashSignalReports::uninstall() {
    if (!installed) {
        return;
    }
    for (std::size_t index = 0; index < fatalSignals.size(); ++index) {
        ::sigaction(fatalSignals[index], &previousActions[index], nullptr);
    }
    stack_t stack{};
    stack.ss_flags = SS_DISABLE;
    ::sigaltstack(&stack, nullptr);
    installed = false;
}

std::vector<CrashSignalReports::PendingRecord> CrashSignalReports::readPending(
    const fs::path& folder) {
    static const std::regex pattern("^crash-[0-9]+\\.record$");
    std::vector<PendingRecord> reports;
    std::vector<fs::path> records;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (std::regex_match(it->path().filename().string(), pattern)) {
            records.push_back(it->path());
        }
    }
    // In name order, so that the same folder gives the same list.
    std::sort(records.begin(), records.end());
    for (const fs::path& record : records) {
        struct stat status {};
        if (::lstat(record.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            if (std::optional<std::string> text = readBoundedFile(record, 64 * 1024)) {
                if (std::optional<CrashSignalReport> report = readRecord(*text)) {
                    reports.push_back({std::move(*report), record});
                    continue;
                }
            }
        }
        fs::remove(record, error);
    }
    return reports;
}

}  // namespace vorsett
