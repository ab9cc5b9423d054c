#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// One crash that a fatal signal ended, as the next launch reads it.
struct CrashSignalReport {
    int signal = 0;
    int signalCode = 0;
    std::uint64_t faultAddress = 0;
    int processIdentifier = 0;
    std::chrono::system_clock::time_point time;
    std::string programVersion;
    std::string operatingSystem;
    // Where the program's own code was loaded, so that the frames can be
    // turned into places in the code.
    std::uint64_t imageBase = 0;
    std::vector<std::uint64_t> frames;

    // The report as a diagnostic payload: a JSON object with "timeStampEnd"
    // and one entry in "crashDiagnostics".
    std::string payloadJson() const;
};

// Linux keeps no crash reports of a program for it. The program keeps its
// own: a handler of the fatal signals (segmentation fault, bus error, illegal
// instruction, arithmetic error, abort, trap) writes a small record into a
// private folder and lets the signal end the process as it would have; the
// next normal launch reads the records as crash payloads.
//
// The handler uses only calls that are safe in a signal handler: the file's
// path and the record's fixed part are made at installation, and at the
// crash it only formats numbers into a buffer of its own, opens, writes and
// closes. It runs on a stack of its own (one per thread), so an overflowed
// stack is reported too.
class CrashSignalReports {
  public:
    // The folder of the records not yet read: "$XDG_DATA_HOME/vorsett/PendingCrashes".
    static std::filesystem::path defaultPendingDirectory(const std::optional<std::string>& dataHome,
                                                         const std::optional<std::string>& home);

    // Installs the handler for this process, its records going into
    // `folder` (made 0700 when missing), for each fatal signal that still
    // has its default action. Nothing is installed when the folder cannot
    // be made or is a symbolic link. Answers whether it was.
    // Call once, early, from the main thread.
    static bool install(const std::filesystem::path& folder, const std::string& programVersion,
                        const std::string& operatingSystem);
    // Puts the signals' previous handling back.
    static void uninstall();

    // The calling thread's own signal stack while this lives: the handler
    // runs on it, so an overflow of that thread's stack is recorded too.
    // Every thread the program starts holds one (`startProgramThread`);
    // nothing is done while the handler is not installed, or for a thread
    // that has a signal stack already.
    class ThreadSignalStack {
      public:
        ThreadSignalStack();
        ~ThreadSignalStack();
        ThreadSignalStack(const ThreadSignalStack&) = delete;
        ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

      private:
        std::unique_ptr<char[]> memory_;
    };

    // A record read back, with the file it came from.
    struct PendingRecord {
        CrashSignalReport report;
        std::filesystem::path file;
    };

    // Reads the records in `folder`, in name order. A record stays until the
    // caller has stored its report and removes its file, so a report that
    // could not be stored is read again at the next launch. Records that
    // cannot be read are removed here: they are ours and would otherwise
    // stay for good. Files of other names are left alone.
    static std::vector<PendingRecord> readPending(const std::filesystem::path& folder);

    // One record's text as the report it holds; none when it is not a
    // complete record.
    static std::optional<CrashSignalReport> readRecord(std::string_view text);

    // The record's file name for a process.
    static std::string recordFileName(int processIdentifier);
};

}  // namespace vorsett
